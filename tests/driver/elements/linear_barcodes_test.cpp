// Linear barcodes: what each symbology takes, the ratio and height sent, and the data shaped for
// the printer family as the barcode template receives it.
#include "driver/elements/linear_barcodes.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/elements/barcode_elements.h"
#include "driver/elements/date_time_fields.h"
#include "tests/driver/support/test_job.h"
#include "tests/driver/support/test_variables.h"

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
  EXPECT_EQ(LinearBarHeight(500, 0, 0, 1), 500);  // a definition without a limit
  EXPECT_EQ(LinearBarHeight(10, 100, 3, 2), 1);
}

// A 400 x 600 page with the given definition changes, on which linear records are emitted.
struct BarcodePageJob : test::TestJob {
  explicit BarcodePageJob(const std::vector<test::IniKey>& keys) : TestJob(keys) {
    Setting(kParamPageWidth, 400);
    Setting(kParamPageHeight, 600);
    Setting(kParamOrientation, 0);
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
  }
  // A long record (bar height 80, ratio bytes 1:3, module 2) over 10,20-210,120; what the
  // printer got, or "refused".
  std::string Emit(int id, const std::string& data, int check_word = 1, int readable = 0,
                   int option_bits = 0) {
    std::vector<unsigned char> r(29, 0);
    r[23] = static_cast<unsigned char>(option_bits);
    r[0] = 30, r[2] = static_cast<unsigned char>(id), r[4] = 80;
    r[6] = r[8] = 1, r[7] = r[9] = 3, r[10] = 2, r[12] = static_cast<unsigned char>(readable);
    r[13] = static_cast<unsigned char>(check_word);
    r[27] = static_cast<unsigned char>(data.size());
    r.insert(r.end(), data.begin(), data.end());
    if (EmitBarcodeElement(state(), 10, 20, 210, 120, r.data(), r.size()) != 1) return "refused";
    FlushCommandQueue(state(), 0xFF, false);
    return Output();
  }
};

// Barcode templates that print the data as the printer gets it.
struct LinearJob : BarcodePageJob {
  explicit LinearJob(const char* printer_type, const std::vector<test::IniKey>& more = {})
      : BarcodePageJob(With(more, {{"Codes", "BarcodeNum", "6"},
                        {"Codes", "Barcode0", "1,0,EAN,0,1,500,0,0,1,10,0"},
                        {"Codes", "Barcode1", "3,0,UPCA,0,1,500,0,0,1,10,0"},
                        {"Codes", "Barcode2", "6,0,C39,0,1,500,0,0,1,10,0"},
                        {"Codes", "Barcode3", "8,0,C128,2,1,500,0,0,1,10,1"},
                        {"Codes", "Barcode4", "7,0,C128A,2,1,500,0,0,1,10,1"},
                        {"Codes", "Barcode5", "12,0,UCC128,2,1,500,0,0,1,10,1"},
                        {"ConstParams", "PrinterType", printer_type},
                        {"TavoInfo", "BarEnabled", "3"},
                        {"Escapes", "Barcode", "<{ID} {loRat}:{hiRat} f{Flag}"},
                        {"Escapes", "Barcode2", "|[{Data}]>"}})) {}
  static std::vector<test::IniKey> With(const std::vector<test::IniKey>& more,
                                        std::vector<test::IniKey> keys) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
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

TEST(EmitLinearBarcode, Code128TextOnSbplPrinterTypesGetsItsStartCode) {
  // Option bit 0: the data is text. The SBPL types write Code 128 in their own notation, whose
  // start and shift codes come from symbol values: text is made into them first (set B for
  // Code 128 B), never refused for lacking a start value.
  struct Row {
    const char* printer_type;
    std::string data;
    std::string expected;
  } rows[] = {
      {"2", "AB", "<8 1:2 f256|[>HAB]>"},
      {"9", "Ab-1", "<8 1:2 f256|[>HAb-1]>"},
      // Values as before: the notation of the stream the application built.
      {"2", std::string("\x68\x21\x22\x0C", 4), "<8 1:2 f0|[>HAB]>"},
      // Other printer types keep text as it is.
      {"200", "AB", "<8 1:2 f256|[AB]>"},
  };
  for (const Row& row : rows) {
    LinearJob job(row.printer_type);
    const int text = row.expected.find("f256") != std::string::npos ? 1 : 0;
    EXPECT_EQ(job.Emit(8, row.data, 1, 0, text), row.expected) << row.printer_type;
  }
  // The set the id names, not the one the text would choose; UCC-128 starts with FNC1 once;
  // empty text is refused.
  const struct {
    int id;
    std::string data;
    std::string expected;
  } sets[] = {
      {8, "123456", "<8 1:2 f256|[>H123456]>"},
      {7, "AB", "<7 1:2 f256|[>GAB]>"},
      {8, "", "refused"},  // no data: nothing to send, not a bare start code
      {12, "", "refused"},
      {12, "0012345678", "<12 1:2 f256|[>I>F0012345678]>"},
      {12, "\xBC" + std::string("0012345678"), "<12 1:2 f256|[>I>F0012345678]>"},
      {12, "\x80" + std::string("0012345678"), "<12 1:2 f256|[>I>F0012345678]>"},  // older FNC1
  };
  for (const auto& row : sets) {
    LinearJob job("2");
    EXPECT_EQ(job.Emit(row.id, row.data, 1, 0, 1), row.expected) << row.id << " " << row.data;
  }
}

TEST(EmitLinearBarcode, Ean128LosesTheFnc1OfItsValuesButNoCharacterOfItsText) {
  // EAN-128 symbol values carry FNC1 after the start value, which the printer adds itself: it is
  // taken out before the values are written (here in the & notation: start C, then digit pairs).
  // Text (option bit 0) has no such value: every character of it is sent.
  const std::vector<test::IniKey> dpl = {{"Codes", "BarcodeNum", "1"},
                                         {"Codes", "Barcode0", "26,0,E,2,1,500,0,0,1,10,1"},
                                         {"ConstParams", "PrinterType", "100"},
                                         {"TavoInfo", "BarEnabled", "2"},
                                         {"Escapes", "Barcode", "[{Data}]"}};
  BarcodePageJob values(dpl);
  EXPECT_EQ(values.Emit(26, std::string("\x69\x66\x01\x0C\x22\x30", 6)), "[C011234]");
  BarcodePageJob text(dpl);
  EXPECT_EQ(text.Emit(26, "0112345678901231", 1, 0, 1), "[0112345678901231]");
}

TEST(EmitLinearBarcode, BoundVariableGivesTheData) {
  // Row: kind at 4, id at 9, default value (the current one) at 43.
  std::vector<unsigned char> row(kVariableRowSize, 0);
  row[kVariableRowKind] = kVariablePrompted & 0xFF;
  row[kVariableRowKind + 1] = kVariablePrompted >> 8;
  row[kVariableRowId] = 7;
  std::memcpy(row.data() + kVariableRowDefault, "XYZ", 3);
  LinearJob job("200");
  job.state()->variables.block = row.data();
  job.state()->variables.rows = 1;
  job.state()->element_descriptor.variable_id = 7;
  EXPECT_EQ(job.Emit(6, "ABC"), "<6 1:3 f0|[XYZ]>");
  // Without a value the record's data stays.
  std::memset(row.data() + kVariableRowDefault, 0, 3);
  LinearJob empty("200");
  empty.state()->variables.block = row.data();
  empty.state()->variables.rows = 1;
  empty.state()->element_descriptor.variable_id = 7;
  EXPECT_EQ(empty.Emit(6, "ABC"), "<6 1:3 f0|[ABC]>");
  empty.state()->variables.block = nullptr;
  empty.state()->variables.rows = 0;
  job.state()->variables.block = nullptr;
  job.state()->variables.rows = 0;
}

// A barcode bound to a label variable: the value replaces the data; family 209's expression goes
// unescaped as its data text; printer type 700 sends the prefix and suffix with the value, once;
// while a variable field is exported its data is the printer's to fill in (no length check; Code
// 128 keeps its tag and gets the C12 attribute); a job printed into a stored form writes the
// barcode into the form (Flag 304).
TEST(EmitLinearBarcode, BoundVariablesExportAndStoredForms) {
  struct Case {
    const char* name;
    const char* printer_type;
    std::int32_t family;
    test::TestVariable variable;
    int id;
    std::string data;
    bool exporting;
    bool form;
    std::string want;
  };
  const std::string tag = "\x1B\x1B#003";
  const Case kCases[] = {
      {"the value", "200", 0, {4, 310, "CODE-1"}, 6, "X", false, false, "<6 1:3 f0|[CODE-1]>"},
      {"a value Code 39 cannot hold", "200", 0, {4, 310, "CODE^1"}, 6, "X", false, false,
       "refused"},
      {"an EAN-13 value that is not 13 digits", "200", 0, {4, 310, "123"}, 1, "5901234123457",
       false, false, "refused"},
      {"209 expression: its data text, unescaped", "200", 209,
       {4, 321, "V", "N", "\"A^\"+B"}, 6, "X", false, false, "<6 1:3 f32768|[\"A^\"+B]>"},
      {"700: prefix, value and suffix", "700", 0, {4, 310, "MID", "N", "", "(", ")"}, 8, "X",
       false, false, "<8 1:2 f0|[(MID)]>"},
      {"exported EAN-13 field: not checked", "200", 0, {4, 310, ""}, 1, tag + "12", true, false,
       "<1 1:3 f0|[" + tag + "12]>"},
      {"exported Code 128 field: tagged C12", "200", 0, {4, 310, ""}, 8, tag + "ABC", true, false,
       "<8 1:2 f0|[\x1B\x1B#009ABCC12003]>"},
      {"a stored form", "200", 0, {4, 310, "V1"}, 6, "X", false, true, "<R304:V1>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LinearJob job(c.printer_type, {{"Escapes", "RecallElement", "<R{Flag}:{Data}>"}});
    job.Constant(kParamAdvancedDlg, c.family);
    job.Constant(kParamEscapingType, 1);
    test::StoreVariables(job.state(), {c.variable});
    job.state()->element_descriptor.variable_id = c.variable.id;
    job.state()->export_mode = c.exporting ? 1 : 0;
    if (c.form) StoreU16(job.state()->form_job + kFormJobFlagsOffset, 1);
    EXPECT_EQ(job.Emit(c.id, c.data), c.want);
  }
}

// A printer whose readable-line font is its "Monarch Standard" (cells 18 x 21) and which labels
// only EAN and UPC-A itself (HumanBC 2).
struct ReadableLineJob : BarcodePageJob {
  explicit ReadableLineJob(const std::vector<test::IniKey>& more = {})
      : BarcodePageJob([&] {
          std::vector<test::IniKey> keys = {{"Codes", "BarcodeNum", "2"},
                                            {"Codes", "Barcode0", "1,0,EAN,0,1,500,0,0,1,10,0"},
                                            {"Codes", "Barcode1", "8,0,C128,2,1,500,0,0,1,10,1"},
                                            {"Face", "Family", "Monarch Standard"},
                                            {"ConstParams", "PrinterType", "1110"},
                                            {"ConstParams", "HumanBC", "2"},
                                            {"TavoInfo", "BarEnabled", "1"},
                                            {"Escapes", "Barcode", "<B{ID}>"},
                                            {"Escapes", "Text", "<T{xExp},{yExp}:{Data}>"}};
          keys.insert(keys.end(), more.begin(), more.end());
          return keys;
        }()) {}
};

TEST(EmitLinearBarcode, ReadableLineOnlyWhereThePrinterDrawsNone) {
  // The printer labels EAN-13: the barcode alone.
  EXPECT_EQ(ReadableLineJob().Emit(1, "5901234123457", 1, 1), "<B1>");
  // Code 128 (start B, "AB", check): the data characters under the bars, in the font whose
  // cells fill half the barcode's 200 dots best (two 18-dot cells twice as wide).
  EXPECT_EQ(ReadableLineJob().Emit(8, std::string("\x68\x21\x22\x0C", 4), 1, 1), "<B8><T2,1:AB>");
  // Where the parts go: 2 dots under the 80-dot bars of the barcode at 10,20; Code 128 a
  // quarter of the 200-dot length along; the EAN-13 digit groups at 0, 11 m and 57 m, each
  // group after the first moved by half the width left over, and never left of its modules: a
  // 6 x 18-dot line in 39 m = 78 dots leaves -30, which would put the second group over the
  // first digit.
  const std::vector<test::IniKey> placed = {{"ConstParams", "HumanBC", "0"},
                                            {"Escapes", "Text", "<T{x},{y}:{Data}>"}};
  EXPECT_EQ(ReadableLineJob(placed).Emit(8, std::string("\x68\x21\x22\x0C", 4), 1, 1),
            "<B8><T60,102:AB>");
  EXPECT_EQ(ReadableLineJob(placed).Emit(1, "5901234123457", 1, 1),
            "<B1><T10,102:5><T32,102:901234><T124,102:123457>");
}

// Code 128 given as text (option bit 0) shows that text; a stream of symbol values its data
// characters.
TEST(EmitLinearBarcode, ReadableLineOfCode128Text) {
  const std::vector<test::IniKey> text = {{"ConstParams", "HumanBC", "0"}};
  EXPECT_EQ(ReadableLineJob(text).Emit(8, "AB12", 1, 1, 1), "<B8><T1,1:AB12>");
  EXPECT_EQ(ReadableLineJob(text).Emit(8, std::string("\x68\x21\x22\x0C", 4), 1, 1),
            "<B8><T2,1:AB>");
}

// A readable line the printer does not draw and no font of the printer can draw refuses the
// barcode: nothing is sent, rather than a barcode without the line the application asked for.
// Without a readable line the same barcode prints.
TEST(EmitLinearBarcode, ReadableLineWithoutAFontRefusesTheBarcode) {
  const std::vector<test::IniKey> no_font = {{"ConstParams", "HumanBC", "0"},
                                             {"Face", "Family", "Other"}};
  EXPECT_EQ(ReadableLineJob(no_font).Emit(8, "AB12", 1, 1, 1), "refused");
  EXPECT_EQ(ReadableLineJob(no_font).Emit(8, "AB12", 1, 0, 1), "<B8>");
}

// An exported EAN-13 variable field: the printer fills the digits in, so the readable line's
// parts refer to their places in the value (SUB, start and count) instead of showing digits.
TEST(EmitLinearBarcode, ExportedFieldReadableLineRefersToTheValue) {
  ReadableLineJob job({{"ConstParams", "HumanBC", "0"},
                       {"Escapes", "Text", "<T:{Data}>"},
                       {"Escapes", "Barcode", "<B{ID}>"}});
  test::StoreVariables(job.state(), {{4, 310, "", "N", "", "", "", 13}});
  job.state()->element_descriptor.variable_id = 4;
  job.state()->export_mode = 1;
  const std::string tag = "\x1B\x1B#003ABC";
  const std::string out = job.Emit(1, tag, 1, 1);
  EXPECT_EQ(out, "<B1><T:" + std::string("\x1B\x1B#012ABCSUB000001") + "><T:" +
                     std::string("\x1B\x1B#012ABCSUB001006") + "><T:" +
                     std::string("\x1B\x1B#012ABCSUB007006") + ">");
}

TEST(ChooseHumanReadableFont, FillsTheWidthWithCellsAndSpacing) {
  ReadableLineJob job;
  const HumanReadableFont font = ChooseHumanReadableFont(job.state(), 100, 20, 2, 0, true);
  EXPECT_EQ(font.font_index, 1);
  EXPECT_EQ(font.x_mag, 2);     // 2 x 18 dots fit 100 twice
  EXPECT_EQ(font.y_mag, 1);     // a 21-dot cell does not fit 20 twice
  EXPECT_EQ(font.spacing, 13);  // (13 + 36) x 2 = 98 < 100
  EXPECT_EQ(font.remaining, 2);
  // Nothing to show: the printer's smallest font, no spacing.
  const HumanReadableFont none = ChooseHumanReadableFont(job.state(), 0, 20, 2, 0, true);
  EXPECT_EQ(none.spacing, 0);
  EXPECT_EQ(none.x_mag, 1);
}

}  // namespace
}  // namespace pella::driver
