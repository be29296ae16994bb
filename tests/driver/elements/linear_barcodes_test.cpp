// Linear barcodes: what each symbology takes, the ratio and height sent, and the data shaped for
// the printer family as the barcode template receives it.
#include "driver/elements/linear_barcodes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/elements/barcode_elements.h"
#include "tests/driver/support/test_job.h"

namespace pella::driver {
namespace {

TEST(CheckLinearData, LengthsAndDigits) {
  struct Row {
    int id;
    std::string data;
    bool exporting;
    int printer_type;
    LinearDataCheck expected;
  } rows[] = {
      {1, "590123412345", false, 200, kLinearDataWrongLength},  // EAN-13 of 12 digits
      {1, "590123412345", true, 200, kLinearDataOk},            // exported variable field
      {1, "590123412345", false, 700, kLinearDataOk},           // the printer takes it
      {1, "5901234123457", false, 200, kLinearDataOk},
      {2, "9638507A", false, 200, kLinearDataNotDigits},  // EAN-8 with a letter
      {3, "03600029145", false, 200, kLinearDataWrongLength},
      {4, "1234565", false, 200, kLinearDataOk},
      {5, "12A4", false, 200, kLinearDataNotDigits},
      {5, "12A4", true, 200, kLinearDataOk},
      {6, "ABC-12", false, 200, kLinearDataOk},  // Code 39 takes letters
      {39, "590123412345712", false, 200, kLinearDataOk},
      {39, "59012341234571X", false, 200, kLinearDataNotDigits},
  };
  for (const Row& row : rows)
    EXPECT_EQ(CheckLinearData(row.id, reinterpret_cast<const unsigned char*>(row.data.data()),
                              static_cast<std::int32_t>(row.data.size()), row.exporting,
                              row.printer_type),
              row.expected)
        << row.id << " " << row.data;
}

TEST(ComputeLinearRatio, PresetOrRecordBytes) {
  struct Row {
    int preset;
    std::uint8_t bytes[4];
    std::int32_t narrow, wide;
  } rows[] = {
      {0, {1, 3, 1, 3}, 1, 3},     {0, {2, 5, 3, 5}, 0x302, 5},
      {1, {2, 5, 2, 5}, 1, 3},      // the preset wins over other bytes
      {1, {1, 3, 2, 3}, 0x201, 3},  // bytes equal to the preset: the record's, high byte too
      {9, {1, 2, 1, 2}, 3, 7},
  };
  for (const Row& row : rows) {
    const LinearRatio r = ComputeLinearRatio(row.preset, row.bytes);
    EXPECT_EQ(r.narrow, row.narrow) << row.preset;
    EXPECT_EQ(r.wide, row.wide) << row.preset;
  }
}

TEST(LinearBarHeight, LimitAndResolutionRatio) {
  EXPECT_EQ(LinearBarHeight(50, 1000, 0, 2), 57);
  EXPECT_EQ(LinearBarHeight(50, 1000, 1, 2), 34);
  EXPECT_EQ(LinearBarHeight(500, 100, 0, 1), 100);
  EXPECT_EQ(LinearBarHeight(10, 100, 3, 2), 1);
}

// A 400 x 600 page whose barcode templates print the data as the printer gets it.
struct LinearJob : test::TestJob {
  explicit LinearJob(const char* printer_type)
      : TestJob({{"Codes", "BarcodeNum", "4"},
                 {"Codes", "Barcode0", "1,0,EAN,0,1,500,0,0,1,10,0"},
                 {"Codes", "Barcode1", "3,0,UPCA,0,1,500,0,0,1,10,0"},
                 {"Codes", "Barcode2", "6,0,C39,0,1,500,0,0,1,10,0"},
                 {"Codes", "Barcode3", "8,0,C128,2,1,500,0,0,1,10,1"},
                 {"ConstParams", "PrinterType", printer_type},
                 {"TavoInfo", "BarEnabled", "3"},
                 {"Escapes", "Barcode", "<{ID} {loRat}:{hiRat} f{Flag}"},
                 {"Escapes", "Barcode2", "|[{Data}]>"}}) {
    Setting(kParamPageWidth, 400);
    Setting(kParamPageHeight, 600);
    Setting(kParamOrientation, 0);
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
  }
  std::string Emit(int id, const std::string& data, int check_word = 1) {
    std::vector<unsigned char> r(29, 0);
    r[0] = 30, r[2] = static_cast<unsigned char>(id), r[4] = 80;
    r[6] = r[8] = 1, r[7] = r[9] = 3, r[10] = 2, r[13] = static_cast<unsigned char>(check_word);
    r[27] = static_cast<unsigned char>(data.size());
    r.insert(r.end(), data.begin(), data.end());
    if (EmitBarcodeElement(state(), 10, 20, 210, 120, r.data(), r.size()) != 1) return "refused";
    FlushCommandQueue(state(), 0xFF, false);
    return Output();
  }
};

TEST(EmitLinearBarcode, ShapedForThePrinterFamily) {
  struct Row {
    const char* printer_type;
    int id;
    std::string data;
    std::string expected;
  } rows[] = {
      {"200", 3, "036000291452", "<3 1:3 f0|[036000291452]>"},
      {"2", 3, "036000291452", "<3 1:3 f0|[0036000291452]>"},  // SATO: leading 0
      {"2", 6, "ABC", "<6 1:3 f0|[*ABC*]>"},                   // SATO: stars
      {"200", 6, "ABC", "<6 1:3 f0|[ABC]>"},
      {"200", 1, "590123412345", "refused"},  // EAN-13 of 12 digits
      // Code 128 values (start B, "AB", check) in the invocation codes; the preset ratio.
      {"200", 8, std::string("\x68\x21\x22\x0C", 4), "<8 1:2 f0|[>:AB]>"},
      // A value above 105 is encoded by no set: refused, never sent.
      {"200", 8, std::string("\x68\x21\x7F\x0C", 4), "refused"},
      {"200", 8, std::string("\x21\x22", 2), "refused"},  // no start value
  };
  for (const Row& row : rows) {
    LinearJob job(row.printer_type);
    EXPECT_EQ(job.Emit(row.id, row.data), row.expected) << row.printer_type << " " << row.id;
  }
  LinearJob job("200");
  EXPECT_EQ(job.Emit(6, "ABC", 0), "<6 1:3 f4|[ABC]>");  // no check digit asked: Flag bit 2
}

}  // namespace
}  // namespace pella::driver
