// Two-dimensional barcode elements from application records: the sizes the printer gets (clamps
// and mappings), the data escaped or refused, and records that must not be read refused.
#include "driver/elements/barcode_elements.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "tests/driver/support/test_job.h"

namespace pella::driver {
namespace {

using test::TestJob;

// A 400 x 600 portrait page whose barcode templates print their parameters as text.
struct BarcodeJob : TestJob {
  explicit BarcodeJob(std::vector<test::IniKey> more = {})
      : TestJob([&] {
          std::vector<test::IniKey> keys = {
              {"Codes", "BarcodeNum", "5"},
              // PDF417: module width 2-4, row height 3-6, data 1-100 bytes.
              {"Codes", "Barcode0", "22,0,PDF,2,4,3,6,1,100,0"},
              {"Codes", "Barcode1", "48,0,MPDF,1,4,2,5,0,0,0"},
              {"Codes", "Barcode2", "24,0,DM,2,8,2,8,0,0,0"},
              {"Codes", "Barcode3", "25,0,MAXI,0,0,0,0,0,0,0"},
              {"Codes", "Barcode4", "28,0,QR,0,0,0,0,0,0,0,0,0"},
              {"Escapes", "PDF417",
               "<P{ID} {x},{y} {width}x{height} {xExp}/{yExp} s{PDFsecurity} c{PDFcolumns} "
               "r{PDFrows} f{Flag} [{Data}]>"},
              {"Escapes", "Barcode", "<B{ID} {x},{y} {xExp} m{QRModel} {QRCorrection}/{QRMask}"},
              {"Escapes", "Barcode2", "|[{Data}]>"}};
          keys.insert(keys.end(), more.begin(), more.end());
          return keys;
        }()) {
    Setting(kParamPageWidth, 400);
    Setting(kParamPageHeight, 600);
    Setting(kParamOrientation, 0);
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
  }
  int Emit(const std::vector<unsigned char>& record) {
    return EmitBarcodeElement(state(), 10, 20, 110, 120, record.data(), record.size());
  }
  std::string Flushed() {
    FlushCommandQueue(state(), 0xFF, false);
    return Output();
  }
};

// A record: words little-endian at their offsets, then the data with its length word.
std::vector<unsigned char> Record(std::size_t header,
                                  std::vector<std::pair<std::size_t, int>> words,
                                  std::size_t length_at, const std::string& data) {
  std::vector<unsigned char> r(header, 0);
  words.push_back({length_at, static_cast<int>(data.size())});
  for (const auto& [at, value] : words) {
    r[at] = static_cast<unsigned char>(value & 0xFF);
    r[at + 1] = static_cast<unsigned char>(value >> 8 & 0xFF);
  }
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<unsigned char> Pdf417(int width, int security, int columns, const std::string& data) {
  return Record(84, {{0, 85}, {2, 22}, {4, width}, {6, 4}, {8, security}, {10, columns}, {12, 10}},
                82, data);
}

TEST(EmitBarcodeElement, Pdf417SizesLimitedAndLongDataRefused) {
  BarcodeJob job;
  // Module width 9 is above the range: the minimum; security 9 becomes 4, 40 columns 0.
  EXPECT_EQ(job.Emit(Pdf417(9, 9, 40, "HELLO")), 1);
  EXPECT_EQ(job.Flushed(), "<P22 10,20 100x100 2/4 s4 c0 r10 f0 [HELLO]>");

  BarcodeJob limit;
  EXPECT_EQ(limit.Emit(Pdf417(3, 2, 5, std::string(100, 'A'))), 1);
  EXPECT_NE(limit.Flushed().find("[" + std::string(100, 'A') + "]"), std::string::npos);
  // One byte more than the printer takes: refused whole, never cut to 100.
  BarcodeJob over;
  EXPECT_EQ(over.Emit(Pdf417(3, 2, 5, std::string(101, 'A'))), 0);
  EXPECT_EQ(over.Flushed(), "");
}

TEST(EmitBarcodeElement, MicroPdfVariantGivesRowsAndColumns) {
  BarcodeJob job;
  EXPECT_EQ(job.Emit(Record(18, {{0, 19}, {2, 48}, {4, 2}, {6, 3}, {8, 6}}, 16, "M1")), 1);
  EXPECT_EQ(job.Flushed(), "<P48 10,20 100x100 2/3 s0 c8 r2 f0 [M1]>");
}

TEST(EmitBarcodeElement, DataMatrixEccAndMacroHeader) {
  BarcodeJob job({{"TavoInfo", "BarEnabled", "2"}});
  const std::string macro =
      "[)>\x1E"
      "05\x1D"
      "ABC\x1E\x04";
  EXPECT_EQ(
      job.Emit(Record(28, {{0, 29}, {2, 24}, {4, 9}, {6, 4}, {8, 16}, {10, 16}, {14, 1}, {16, 100}},
                      26, macro)),
      1);
  // Width 9 above the range: the minimum 2; ECC 100 sent as 102.
  EXPECT_EQ(job.Flushed(), "<P24 10,20 2x4 100/100 s102 c16 r16 f1 [~5ABC]>");
}

TEST(EmitBarcodeElement, QrCorrectionForItsPrinterType) {
  BarcodeJob job({{"ConstParams", "PrinterType", "500"}, {"TavoInfo", "BarTopPos", "1"}});
  std::vector<unsigned char> qr =
      Record(16, {{0, 17}, {2, 28}, {4, 5}, {6, 0}, {8, 2}, {10, 'M'}, {12, '9'}}, 14, "QR");
  EXPECT_EQ(job.Emit(qr), 1);
  EXPECT_EQ(job.Flushed(), "<B28 10,20 5 m2 50/48|[QR]>");
}

TEST(EmitBarcodeElement, QrAnchoredAtTheBottomWhenBarTopPosIsZero) {
  BarcodeJob job({{"ConstParams", "PrinterType", "100"}, {"TavoInfo", "BarTopPos", "0"}});
  EXPECT_EQ(
      job.Emit(Record(16, {{0, 17}, {2, 28}, {4, 5}, {8, 2}, {10, 'M'}, {12, '1'}}, 14, "QR")), 1);
  // The anchor moves down by the rectangle's 100 dots.
  EXPECT_EQ(job.Flushed(), "<B28 10,120 5 m2 77/49|[QR]>");
}

TEST(EmitBarcodeElement, QrDataEscapedOnlyForAPrinterThatReadsHexEscapes) {
  const std::vector<unsigned char> qr =
      Record(16, {{0, 17}, {2, 28}, {4, 5}, {8, 2}, {10, 'M'}, {12, '1'}}, 14, "a^b");
  BarcodeJob plain({{"ConstParams", "PrinterType", "100"}, {"TavoInfo", "BarTopPos", "1"}});
  EXPECT_EQ(plain.Emit(qr), 1);
  EXPECT_EQ(plain.Flushed(), "<B28 10,20 5 m2 77/49|[a^b]>");
  // A bare caret would end the field and start a command.
  BarcodeJob hex({{"ConstParams", "PrinterType", "100"},
                  {"ConstParams", "EscapingType", "1"},
                  {"TavoInfo", "BarTopPos", "1"}});
  EXPECT_EQ(hex.Emit(qr), 1);
  EXPECT_EQ(hex.Flushed(), "<B28 10,20 5 m2 77/49|[a\\5Eb]>");
}

TEST(EmitBarcodeElement, DataMatrixModuleSizeSwappedForPrinterType970) {
  BarcodeJob job({{"ConstParams", "PrinterType", "970"}});
  EXPECT_EQ(
      job.Emit(Record(28, {{0, 29}, {2, 24}, {4, 3}, {6, 4}, {8, 16}, {10, 16}, {16, 0}}, 26, "D")),
      1);
  EXPECT_EQ(job.Flushed(), "<P24 10,20 100x100 3/4 s0 c16 r16 f0 [D]>");
}

TEST(EmitBarcodeElement, MaxiCodeTextsAsNumbers) {
  BarcodeJob job;
  std::vector<unsigned char> r(26, 0);
  r[0] = 165, r[2] = 25, r[6] = 2;
  const std::string texts = std::string("123456789\0", 10) + std::string("840\0", 4) +
                            std::string("001\0", 4) + std::string("MSG\0", 4);
  r.resize(8 + texts.size());
  std::copy(texts.begin(), texts.end(), r.begin() + 8);
  EXPECT_EQ(job.Emit(r), 1);
  EXPECT_EQ(job.Flushed(), "<P25 10,20 100x100 0/0 s123456789 c840 r1 f2 [MSG]>");
}

TEST(EmitBarcodeElement, RefusedRecords) {
  BarcodeJob job;
  const std::vector<unsigned char> good = Pdf417(3, 2, 5, "DATA");
  // Cut inside the fixed fields and inside the data.
  EXPECT_EQ(job.Emit(std::vector<unsigned char>(good.begin(), good.begin() + 40)), 0);
  EXPECT_EQ(job.Emit(std::vector<unsigned char>(good.begin(), good.end() - 1)), 0);
  // A data length past the record.
  std::vector<unsigned char> oversized = good;
  oversized[82] = 0xFF;
  EXPECT_EQ(job.Emit(oversized), 0);
  // A QR record sent for the Data Matrix id.
  EXPECT_EQ(job.Emit(Record(16, {{0, 17}, {2, 24}}, 14, "X")), 0);
  // No entry for Micro QR in this definition.
  EXPECT_EQ(job.Emit(Record(16, {{0, 17}, {2, 56}}, 14, "X")), 0);
  // DataBar of type 1 needs 13 data bytes.
  EXPECT_EQ(job.Emit(Record(14, {{0, 15}, {2, 49}, {9, 1}}, 12, std::string(12, '1'))), 0);
  EXPECT_EQ(job.Emit({}), 0);
  EXPECT_EQ(job.Flushed(), "");
}

}  // namespace
}  // namespace pella::driver
