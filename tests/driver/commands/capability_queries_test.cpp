// Answers of the capability and setting queries, compared with answer records built here from
// the printer's settings.
#include "driver/commands/capability_queries.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/job_values.h"
#include "tests/driver/commands/command_job.h"

namespace pella::driver {
namespace {

using test::CommandJob;
using test::CommandRecord;
using test::PutWord;
using test::WordAt;

// The payload of a record (after the header).
std::vector<std::uint8_t> Payload(const std::vector<std::uint8_t>& record) {
  return {record.begin() + 6, record.end()};
}
void PutLong(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  PutWord(bytes, at, value & 0xFFFF);
  PutWord(bytes, at + 2, (value >> 16) & 0xFFFF);
}
void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(CapabilityQueries, BoxLimitsOfZeroReportThePage) {
  CommandJob job({{"TavoInfo", "BoxEnabled", "1"},
                  {"TavoInfo", "BoxMinWidth", "3"},
                  {"TavoInfo", "BoxMinHeight", "4"},
                  {"TavoInfo", "BoxMaxHeight", "500"},
                  {"TavoInfo", "BoxMaxThickY", "9"},
                  {"TavoInfo", "TransparentFill", "1"},
                  {"TavoInfo", "FillStyleFlags", "6"}});
  job.Setting(kParamPageWidth, 800);
  job.Setting(kParamPageHeight, 1200);
  std::vector<std::uint8_t> record = CommandRecord(10, 32);
  ASSERT_EQ(job.Result(record), 1);
  std::vector<std::uint8_t> expected(32, 0);
  PutWord(expected, 0, 32);
  PutWord(expected, 2, 1);
  PutWord(expected, 4, 3);
  PutWord(expected, 6, 800);  // BoxMaxWidth 0: the page width
  PutWord(expected, 8, 4);
  PutWord(expected, 10, 500);
  PutWord(expected, 12, 400);  // BoxMaxThickX 0: half the page width
  PutWord(expected, 14, 9);
  PutLong(expected, 16, 1);  // no line styles named: the plain one
  PutWord(expected, 20, 1);
  PutLong(expected, 28, 6);
  EXPECT_EQ(Payload(record), expected);

  // The short form: the style words are not written even when the caller's length word asks.
  std::vector<std::uint8_t> short_form = CommandRecord(10, 16);
  PutWord(short_form, 6, 32);
  ASSERT_EQ(job.Result(short_form), 1);
  expected.resize(16);
  PutWord(expected, 0, 32);
  EXPECT_EQ(Payload(short_form), expected);
}

TEST(CapabilityQueries, DrawModeMappedAndShortFormWritesOneWord) {
  CommandJob job({{"ConstParams", "SendEmptyElements", "1"}});
  job.Setting(kParamDrawMode, 4);
  std::vector<std::uint8_t> four = CommandRecord(4, 4);
  ASSERT_EQ(job.Result(four), 1);
  EXPECT_EQ(Payload(four), (std::vector<std::uint8_t>{4, 0, 2, 0}));
  std::vector<std::uint8_t> six = CommandRecord(4, 6);
  ASSERT_EQ(job.Result(six), 1);
  EXPECT_EQ(Payload(six), (std::vector<std::uint8_t>{6, 0, 2, 0, 1, 0}));
}

TEST(CapabilityQueries, CutterOptionsOfAFamilyWithFourRows) {
  CommandJob job({{"ConstParams", "AdvancedDlg", "209"}, {"ConstParams", "CutMultiply", "1"}});
  job.Setting(kParamPauseLabel, 3);
  job.Setting(kParamSwitch7, 1);
  // Without payload only the count.
  std::vector<std::uint8_t> count(6, 0);
  PutWord(count, 0, 6);
  PutWord(count, 2, 6132);
  EXPECT_EQ(job.Send(count), 6u);
  EXPECT_EQ(WordAt(count, 4), 4);

  std::vector<std::uint8_t> record = CommandRecord(6132, 104);
  ASSERT_EQ(job.Result(record), 4);
  std::vector<std::uint8_t> expected(104, 0);
  const struct {
    const char* name;
    int cutter, id, value;
  } rows[] = {{"Cutter", 1, 306, GetJobValue(job.state(), kParamCutter)},
              {"Pause Printer", 0, 320, 3},
              {"Material Feed", 0, 383, 0},
              {"Feed with Cut", 0, 384, 1}};
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = 26u * i;
    PutWord(expected, at, 26);
    PutText(expected, at + 2, rows[i].name);
    PutWord(expected, at + 18, rows[i].cutter);
    PutWord(expected, at + 20, rows[i].id);
    PutWord(expected, at + 22, rows[i].value);
    PutWord(expected, at + 24, 1);
  }
  EXPECT_EQ(Payload(record), expected);

  // Room for one row and a half: the second row is cut at the payload's end.
  std::vector<std::uint8_t> cut = CommandRecord(6132, 40);
  ASSERT_EQ(job.Result(cut), 4);
  expected.resize(40);  // the rows start at offset 0, over the length word
  EXPECT_EQ(Payload(cut), expected);
}

// Each field of the answer by its own value: the type, the two 8-byte names (a name of 8 or
// more characters fills its field without terminator), the build's driver generation, 1, the
// synchronous-print support (3 here) and 0.
TEST(CapabilityQueries, PrinterLanguageAnswerFieldByField) {
  struct Case {
    int bidir;
    int switch1;
    int type;
    const char* name;
    const char* family;
  };
  const Case cases[] = {
      {21, 0, 21, "MARKEMXM", "MARKEMXM"}, {12, 1, 2, "SATENH\0\0", "SATEN\0\0\0"},
      {12, 0, 12, "SATGT\0\0\0", "SATGT\0\0\0"}, {7, 0, 7, "SATMB\0\0\0", "\0\0\0\0\0\0\0\0"},
      {13, 0, 13, "ZPL\0\0\0\0\0", "ZPL\0\0\0\0\0"}, {24, 0, 24, "\0\0\0\0\0\0\0\0", "\0\0\0\0\0\0\0\0"},
  };
  const int generation = ParseDecimal(GetInstallDefine(111));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bidir);
    const std::string bidir = std::to_string(c.bidir);
    CommandJob job({{"ConstParams", "BiDir", bidir.c_str()},
                    {"ConstParams", "SupportSynchPrint", "3"}});
    job.Setting(kParamSwitch1, c.switch1);
    std::vector<std::uint8_t> record = CommandRecord(6133, 30, {{26, 0x7777}, {28, 0x6666}});
    ASSERT_EQ(job.Result(record), 1);
    const std::vector<std::uint8_t> payload = Payload(record);
    EXPECT_EQ(WordAt(payload, 2), c.type);
    EXPECT_EQ(std::string(payload.begin() + 4, payload.begin() + 12), std::string(c.name, 8));
    EXPECT_EQ(std::string(payload.begin() + 12, payload.begin() + 20), std::string(c.family, 8));
    EXPECT_EQ(WordAt(payload, 20), generation);
    EXPECT_EQ(WordAt(payload, 22), 1);
    EXPECT_EQ(WordAt(payload, 24), 3);
    EXPECT_EQ(WordAt(payload, 26), 0);
    EXPECT_EQ(WordAt(payload, 28), 0x6666) << "beyond the answer";
  }
}

// The font capabilities; a custom-font card turns on its bit 9, and without an inverse-on text
// also takes the inverse bit 3 away and sets bit 0. The card's texts are those a custom-font card
// file leaves in the definition (its loading is tested with the memory cards).
TEST(CapabilityQueries, FontCapsWithACustomFontCard) {
  struct Case {
    const char* what;
    std::int32_t card_height;  // DefFontHeight, 0 without a card
    const char* inverse_on;
    int enabled;
  };
  const Case cases[] = {
      {"no card", 0, "", 0x0C},
      {"a card with an inverse text", 24, "<I>", 0x20C},
      {"a card without one", 24, "", 0x205},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandJob job({{"TavoInfo", "FntEnabled", "12"}, {"TavoInfo", "FntHWInc", "5"}});
    job.state()->definition->default_font_height = c.card_height;
    std::snprintf(job.state()->definition->inverse_on, kCustomFontTextSize, "%s", c.inverse_on);
    std::vector<std::uint8_t> record = CommandRecord(6, 8, {{6, 0x4444}});
    ASSERT_EQ(job.Result(record), 1);
    EXPECT_EQ(Payload(record), (std::vector<std::uint8_t>{8, 0, static_cast<std::uint8_t>(c.enabled),
                                                          static_cast<std::uint8_t>(c.enabled >> 8),
                                                          5, 0, 0x44, 0x44}));
  }
}

TEST(CapabilityQueries, ColorSelectionsCountAtMostFiveAndWrittenWithinTheRecord) {
  CommandJob job({{"ConstParams", "NumColorsSide2", "7"}});
  std::vector<std::uint8_t> count = CommandRecord(6135, 10, {{2, 1}});
  ASSERT_EQ(job.Result(count), 1);
  EXPECT_EQ(WordAt(count, 10), 5);

  job.Setting(kParamTCSel5, 11);
  job.Setting(kParamTCSel9, 99);
  std::vector<std::uint8_t> full = CommandRecord(6135, 26, {{2, 1}, {4, 1}});
  ASSERT_EQ(job.Result(full), 1);
  EXPECT_EQ(test::LongAt(full, 12), 11);
  EXPECT_EQ(test::LongAt(full, 28), 99);
  // A caller with room for two selections gets two.
  std::vector<std::uint8_t> two = CommandRecord(6135, 14, {{2, 1}, {4, 1}});
  ASSERT_EQ(job.Result(two), 1);
  EXPECT_EQ(test::LongAt(two, 12), 11);
}

TEST(CapabilityQueries, ParameterByIdAndByName) {
  CommandJob job;
  SetJobValue(job.state(), kParamQuantity, 42);
  std::vector<std::uint8_t> by_id = CommandRecord(6118, 40, {{2, kParamQuantity}});
  ASSERT_EQ(job.Result(by_id), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(by_id.data() + 10)), "Quantity");
  EXPECT_EQ(test::LongAt(by_id, 42), 42);

  std::vector<std::uint8_t> by_name = CommandRecord(6119, 40);
  std::string name = "Quantity";
  std::copy(name.begin(), name.end(), by_name.begin() + 10);
  ASSERT_EQ(job.Result(by_name), 1);
  EXPECT_EQ(WordAt(by_name, 8), kParamQuantity);
  EXPECT_EQ(test::LongAt(by_name, 42), 42);

  // A name that fills its whole field without terminator is read within the field.
  std::vector<std::uint8_t> unterminated = CommandRecord(6119, 40);
  std::fill(unterminated.begin() + 10, unterminated.end(), 'Q');
  ASSERT_EQ(job.Result(unterminated), 1);
  EXPECT_EQ(WordAt(unterminated, 8), -1);
}

// A record without payload: the header alone.
std::vector<std::uint8_t> BareRecord(int code) {
  std::vector<std::uint8_t> record(6, 0);
  PutWord(record, 0, 6);
  PutWord(record, 2, code);
  return record;
}

TEST(CapabilityQueries, FormatTablesCountedAndCopiedWithinThePayload) {
  const std::string digits = std::string(48, '0') + std::string(10, '1') + std::string(198, '0');
  CommandJob job({{"FormatTables", "FormatTablesNum", "2"},
                  {"FormatTables", "Name0", "Digits"},
                  {"FormatTables", "FormatTable0", digits.c_str()},
                  {"FormatTables", "Name1", "Nothing"},
                  {"FormatTables", "FormatTable1", std::string(256, '0').c_str()}});
  std::vector<std::uint8_t> count = BareRecord(5);
  EXPECT_EQ(job.Send(count), 6u);
  EXPECT_EQ(WordAt(count, 4), 2);

  // Each record: i16 flag 0, the name in 16 bytes, i16 id, the bitmap of the printable codes
  // (the loader adds line feed and carriage return).
  std::vector<std::uint8_t> expected(104, 0);
  const struct {
    const char* name;
    int id;
    std::vector<int> codes;
  } tables[] = {{"Digits", 1000, {10, 13, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
                {"Nothing", 1001, {10, 13}}};
  for (int i = 0; i < 2; ++i) {
    const std::size_t at = 52u * i;
    PutText(expected, at + 2, tables[i].name);
    PutWord(expected, at + 18, tables[i].id);
    for (int c : tables[i].codes)
      expected[at + 20 + c / 8] |= static_cast<std::uint8_t>(128 >> (c % 8));
  }
  std::vector<std::uint8_t> record = CommandRecord(5, 104);
  ASSERT_EQ(job.Result(record), 2);
  EXPECT_EQ(Payload(record), expected);

  // Room for one record and a piece of the next: copied up to the payload's end.
  std::vector<std::uint8_t> cut = CommandRecord(5, 60);
  ASSERT_EQ(job.Result(cut), 2);
  expected.resize(60);
  EXPECT_EQ(Payload(cut), expected);
}

TEST(CapabilityQueries, PictureNamesInSixteenByteSlots) {
  CommandJob job({{"TavoInfo", "ClkEnabled", "1"},
                  {"TimePictures", "NumPictures", "2"},
                  {"TimePictures", "Picture0", "HH:MM|%H:%M~"},
                  {"TimePictures", "Picture1", "HH:MM:SS AM-PM 12|%I~"},
                  {"DatePictures", "NumPictures", "1"},
                  {"DatePictures", "Picture0", "DD/MM/YYYY|%d/%m/%Y~"}});
  std::vector<std::uint8_t> clock = CommandRecord(14, 8);
  ASSERT_EQ(job.Result(clock), 1);
  EXPECT_EQ(Payload(clock), (std::vector<std::uint8_t>{8, 0, 1, 0, 2, 0, 1, 0}));

  std::vector<std::uint8_t> bare = BareRecord(15);
  EXPECT_EQ(job.Send(bare), 0u);  // no payload: no names, result 0

  std::vector<std::uint8_t> times = CommandRecord(15, 32);
  ASSERT_EQ(job.Result(times), 2);
  std::vector<std::uint8_t> expected(32, 0);
  PutText(expected, 0, "HH:MM");
  PutText(expected, 16, "HH:MM:SS AM-PM ");  // cut to 15 characters and terminated
  EXPECT_EQ(Payload(times), expected);

  // Room for one name and a half: the second is cut at the payload's end.
  std::vector<std::uint8_t> cut = CommandRecord(15, 20);
  ASSERT_EQ(job.Result(cut), 2);
  expected.resize(20);
  EXPECT_EQ(Payload(cut), expected);

  std::vector<std::uint8_t> dates = CommandRecord(16, 16);
  ASSERT_EQ(job.Result(dates), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dates.data() + 6)), "DD/MM/YYYY");
}

// The base definition's font "Plain" (10 x 8 dots) with magnifications and pitch limits.
const std::vector<test::IniKey> kFontKeys = {{"Face", "XExpansions", "1,2,4"},
                                             {"Face", "YExpansions", "1..3"},
                                             {"Face", "MinWidth", "5"},
                                             {"Face", "MinHeight", "6"},
                                             {"Face", "IntLeading", "2"},
                                             {"Face", "MinPitch", "3"},
                                             {"Face", "MaxPitch", "9"},
                                             {"Face", "Format", "1007"},
                                             {"Face", "bVectorFont", "2"},
                                             {"Face", "OrigFaceName", "Helvetica"},
                                             {"TavoInfo", "FntXYIndep", "1"},
                                             {"TavoInfo", "FntHWInc", "4"},
                                             {"TavoInfo", "FntPitchExpands", "5"},
                                             {"ConstParams", "HDPIRatio", "3"}};

std::vector<std::uint8_t> FontQuery(int length, const std::string& name) {
  std::vector<std::uint8_t> record = CommandRecord(7, length);
  std::copy(name.begin(), name.end(), record.begin() + 10);
  return record;
}

TEST(CapabilityQueries, FontByNameShortAndLongForm) {
  CommandJob job(kFontKeys);
  std::vector<std::uint8_t> record = FontQuery(68, "pLAIN");  // names compare without case
  ASSERT_EQ(job.Result(record), 1);
  std::vector<std::uint8_t> expected(68, 0);
  PutWord(expected, 0, 68);
  PutWord(expected, 2, 1);  // the first font
  PutText(expected, 4, "pLAIN");
  PutWord(expected, 20, 1007);
  PutWord(expected, 22, 1);
  PutWord(expected, 24, 4);
  PutWord(expected, 26, 2);
  PutWord(expected, 28, 2);  // the last valid x magnification: the third
  std::fill(expected.begin() + 30, expected.begin() + 45, 255);
  expected[30] = 1, expected[31] = 2, expected[32] = 4;
  PutWord(expected, 45, 2);
  std::fill(expected.begin() + 47, expected.begin() + 62, 255);
  expected[47] = 1, expected[48] = 2, expected[49] = 3;
  PutWord(expected, 62, 3);
  PutWord(expected, 64, 9);
  PutWord(expected, 66, 5);
  EXPECT_EQ(Payload(record), expected);

  // The long form on a landscape page: heights measured across the printer's dots.
  StoreU16(job.state()->devmode + kDmOrientation, 2);
  std::vector<std::uint8_t> long_form = FontQuery(128, "Plain");
  ASSERT_EQ(job.Result(long_form), 1);
  const std::vector<std::uint8_t> p = Payload(long_form);
  EXPECT_EQ(WordAt(p, 2), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 36)), "Helvetica");
  EXPECT_EQ(WordAt(p, 68), 1007);
  EXPECT_EQ(WordAt(p, 70), 0);  // a font of vector kind 2 scales together
  EXPECT_EQ(WordAt(p, 72), 4);
  EXPECT_EQ(WordAt(p, 74), 2);
  EXPECT_EQ(WordAt(p, 76), 3);  // the number of x magnifications
  EXPECT_EQ(p[80], 4);
  EXPECT_EQ(WordAt(p, 93), 3);
  EXPECT_EQ(p[97], 3);
  EXPECT_EQ(WordAt(p, 110), 3);
  EXPECT_EQ(WordAt(p, 112), 9);
  EXPECT_EQ(WordAt(p, 114), 5);
  EXPECT_EQ(WordAt(p, 116), 5);
  EXPECT_EQ(WordAt(p, 118), 18);  // 6 x HDPIRatio
  EXPECT_EQ(WordAt(p, 120), 6);   // 2 x HDPIRatio
  EXPECT_EQ(WordAt(p, 122), 0);
  EXPECT_EQ(WordAt(p, 124), 0);

  // An unknown name, and a name that runs to the payload's end without terminator.
  std::vector<std::uint8_t> unknown = FontQuery(68, "Other");
  EXPECT_EQ(job.Result(unknown), -1);
  std::vector<std::uint8_t> unterminated = FontQuery(68, std::string(64, 'P'));
  EXPECT_EQ(job.Result(unterminated), -1);
}

struct BarcodeCase {
  const char* what;
  std::vector<test::IniKey> keys;  // the barcode line and the printer
  int id;
  int length;                          // payload length
  int count;                           // ratio rows
  std::vector<std::vector<int>> rows;  // narrow, wide, then the module widths of each row
};

const BarcodeCase kBarcodeCases[] = {
    {"ratio type 7 on printer type 980: seven rows of the fixed widths",
     {{"Codes", "Barcode0", "1,0,EAN13,7,2,3,4,5,6,7,1"}, {"ConstParams", "PrinterType", "980"}},
     1,
     152,
     7,
     {{1, 2, 1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99},
      {1, 3, 1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99},
      {2, 5, 1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99},
      {3, 8, 1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99},
      {5, 13, 1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99},
      {4, 11, 1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99},
      {3, 7, 1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99}}},
    {"ratio type 4 on printer type 401: widths by the wide part",
     {{"Codes", "Barcode0", "6,0,CODE39,4,2,3,4,5,6,7,1"}, {"ConstParams", "PrinterType", "401"}},
     6,
     152,
     3,
     {{1, 2, 2, 3, 4, 5, 6}, {1, 3, 2, 3, 4}, {2, 5, 1, 2}}},
    {"other printers: the multiples of HDPIRatio from field 9 to field 10",
     {{"Codes", "Barcode0", "6,0,CODE39,2,2,3,4,5,1,10,1"}, {"ConstParams", "HDPIRatio", "3"}},
     6,
     152,
     1,
     {{1, 2, 3, 6, 9}}},
    {"size table of Code 39 at 203 dpi: widths joined by ratio",
     {{"Codes", "Barcode0", "6,0,CODE39,8,2,3,4,5,6,7,1"}, {"Defaults", "HDPI", "203"}},
     6,
     152,
     3,
     {{1, 3, 1, 2, 3}, {2, 5, 1, 2, 4, 5}, {1, 2, 4}}},
    {"size table of Code 39 at other resolutions",
     {{"Codes", "Barcode0", "33,0,CODE39X,8,2,3,4,5,6,7,1"}, {"Defaults", "HDPI", "300"}},
     33,
     152,
     4,
     {{3, 7, 1, 4}, {1, 3, 2, 3, 4}, {2, 5, 3}, {1, 2, 6}}},
    {"QR: one row whatever its ratio type",
     {{"Codes", "Barcode0", "28,0,QR,4,2,3,4,5,1,2,1"}},
     28,
     152,
     1,
     {{1, 2, 1, 2}}},
    {"ratio type 9 names no ratio",
     {{"Codes", "Barcode0", "6,0,CODE39,9,2,3,4,5,1,3,1"}},
     6,
     152,
     0,
     {}},
};

TEST(CapabilityQueries, BarcodeRatiosAndModuleWidths) {
  for (const BarcodeCase& c : kBarcodeCases) {
    SCOPED_TRACE(c.what);
    CommandJob job(c.keys);
    std::vector<std::uint8_t> record = CommandRecord(9, c.length, {{2, c.id}});
    ASSERT_EQ(job.Result(record), 1);
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(c.length), 0);
    PutWord(expected, 0, c.length);
    PutWord(expected, 2, c.id);
    PutWord(expected, 4, 2);  // field 5
    PutWord(expected, 6, 3);  // field 6
    expected[8] = 0;          // flag bits "1": nothing above bit 3
    PutWord(expected, 10, c.count);
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      for (std::size_t k = 0; k < c.rows[r].size(); ++k)
        expected[12 + 14 * r + k] = static_cast<std::uint8_t>(c.rows[r][k]);
    EXPECT_EQ(Payload(record), expected);
  }
}

TEST(CapabilityQueries, BarcodeLongFormExtrasAndRows) {
  // Flag bits 0, 8, 9 and 12 set; bit 1 clear.
  CommandJob job({{"Codes", "Barcode0", "6,0,CODE39,2,2,3,4,5,1,30,1001100000001"},
                  {"TavoInfo", "BarEnabled", "6"}});
  std::vector<std::uint8_t> record = CommandRecord(9, 436, {{2, 6}});
  ASSERT_EQ(job.Result(record), 1);
  const std::vector<std::uint8_t> p = Payload(record);
  EXPECT_EQ(p[8], 0);  // (flags >> 4) & 15
  EXPECT_EQ(p[9], 0);  // (flags >> 2) & 3
  EXPECT_EQ(WordAt(p, 152), 17);
  EXPECT_EQ(WordAt(p, 154), 3);
  EXPECT_EQ(test::LongAt(p, 156), 0);
  EXPECT_EQ(test::LongAt(p, 160), 0x1301 | 0x200000);  // with the readable-line notation bit
  EXPECT_EQ(WordAt(p, 164), 1);
  // The short row holds 12 widths, the long one all 25 of 1 ... 30 that fit.
  EXPECT_EQ(p[12], 1);
  EXPECT_EQ(p[13], 2);
  EXPECT_EQ(p[14 + 11], 12);
  EXPECT_EQ(p[166], 1);
  EXPECT_EQ(p[167], 2);
  for (int k = 0; k < 25; ++k) EXPECT_EQ(p[168 + k], k + 1) << k;
  EXPECT_EQ(p[193], 0);  // the second long row is empty

  // A 164-byte payload gets the extras but no long rows.
  std::vector<std::uint8_t> middle = CommandRecord(9, 164, {{2, 6}});
  ASSERT_EQ(job.Result(middle), 1);
  EXPECT_EQ(WordAt(middle, 6 + 152), 17);
  EXPECT_EQ(test::LongAt(middle, 6 + 160), 0x201301);
}

TEST(CapabilityQueries, TwoDimensionalBarcodeRanges) {
  // PDF417: fields 4-5 (1 to 30) over rows 0-4, fields 6-7 (3 to 5) over rows 5-9.
  CommandJob job({{"Codes", "Barcode0", "22,0,PDF417,1,30,3,5,8,9,1110000"}});
  std::vector<std::uint8_t> record = CommandRecord(9, 436, {{2, 22}});
  ASSERT_EQ(job.Result(record), 1);
  const std::vector<std::uint8_t> p = Payload(record);
  EXPECT_EQ(WordAt(p, 4), 8);
  EXPECT_EQ(WordAt(p, 6), 9);
  EXPECT_EQ(p[8], 7);  // (0b1110000 >> 4) & 15
  EXPECT_EQ(WordAt(p, 10), 10);
  auto short_value = [&p](int row, int k) { return p[12 + 14 * row + 2 + k]; };
  auto long_value = [&p](int row, int k) { return p[166 + 27 * row + 2 + k]; };
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(short_value(0, k), k + 1);
    EXPECT_EQ(short_value(1, k), k + 13);
    EXPECT_EQ(short_value(2, k), k + 25 <= 30 ? k + 25 : 0);
    EXPECT_EQ(short_value(5, k), k < 3 ? k + 3 : 0);
  }
  for (int k = 0; k < 25; ++k) {
    EXPECT_EQ(long_value(0, k), k + 1);
    EXPECT_EQ(long_value(1, k), k + 26 <= 30 ? k + 26 : 0);
  }
  EXPECT_EQ(WordAt(p, 164), 10);
  EXPECT_EQ(test::LongAt(p, 160), 0x70);

  // An id the printer does not list, and the id of disabled entries.
  for (int id : {24, -1}) {
    std::vector<std::uint8_t> missing = CommandRecord(9, 152, {{2, id}});
    EXPECT_EQ(job.Result(missing), -1) << id;
  }
}

TEST(CapabilityQueries, MemoryCardCapsAndExpansions) {
  CommandJob job({{"TavoInfo", "MCFontEnabled", "5"},
                  {"TavoInfo", "MCGraphEnabled", "1"},
                  {"TavoInfo", "MCMaxGraphs", "9"},
                  {"TavoInfo", "MCMaxExpansions", "3"},
                  {"TavoInfo", "MCRotFlag", "9"},
                  {"TavoInfo", "MCVMirror", "1"}});
  // The slots' flag words (the build may move the definition's into the defaults).
  const std::int32_t flags[4] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) job.state()->definition->memory_card_slots[i].flags = flags[i];
  std::vector<std::uint8_t> caps = CommandRecord(6099, 30);
  ASSERT_EQ(job.Result(caps), 1);
  std::vector<std::uint8_t> expected(30, 0);
  PutWord(expected, 0, 30);
  PutWord(expected, 2, 1);  // enabled, as 0 or 1
  PutWord(expected, 4, 1);
  PutWord(expected, 16, 9);
  PutWord(expected, 20, 2);  // slots 2 and 3 hold usable cards
  PutWord(expected, 22, 1);
  PutWord(expected, 24, 2);  // the first usable slot, counted from 1
  EXPECT_EQ(Payload(caps), expected);

  std::vector<std::uint8_t> expansions = CommandRecord(6112, 62);
  ASSERT_EQ(job.Result(expansions), 1);
  expected.assign(62, 0);
  PutWord(expected, 0, 62);
  PutWord(expected, 2, 1);
  for (int list : {4, 30}) {
    PutWord(expected, list, 3);
    for (int i = 0; i < 3; ++i) PutWord(expected, list + 2 + 2 * i, i + 1);
  }
  PutWord(expected, 56, 0x19);  // portrait: the rotation set as it is, and 0x10
  PutWord(expected, 60, 1);
  EXPECT_EQ(Payload(expansions), expected);

  // Landscape turns the set by one; more expansions than the lists hold are reported as 12.
  StoreU16(job.state()->devmode + kDmOrientation, 2);
  job.Constant(kParamRotateOrient, 0);
  CommandJob many({{"TavoInfo", "MCMaxExpansions", "40"}});
  std::vector<std::uint8_t> full = CommandRecord(6112, 62);
  ASSERT_EQ(many.Result(full), 1);
  EXPECT_EQ(WordAt(full, 6 + 4), 12);
  EXPECT_EQ(WordAt(full, 6 + 28), 12);
  EXPECT_EQ(WordAt(full, 6 + 30), 12);
  EXPECT_EQ(WordAt(full, 6 + 54), 12);
  std::vector<std::uint8_t> turned = CommandRecord(6112, 62);
  ASSERT_EQ(job.Result(turned), 1);
  EXPECT_EQ(WordAt(turned, 6 + 56), 0x12);  // 9 << 1, low four bits
}

// DescribeSetting: the answer fields of one setting.
struct SettingCase {
  const char* what;
  int id;
  int buffer;  // the caller's text-buffer size at offset 10
  int kind;
  int text_length;  // -1: not written (the caller's size stays)
  std::int32_t value;
  int distance;
  std::string unit;
  std::string text;  // at offset 42
};

TEST(CapabilityQueries, DescribeSettingByKind) {
  const SettingCase cases[] = {
      {"darkness: its choices", 308, 40, 1, 11, 2, 1689 - 4 * 308, "", "0|0|1|1|2|2"},
      {"darkness: choices cut to the buffer", 308, 4, 1, 11, 2, 1689 - 4 * 308, "", "0|0"},
      {"speed: the unit", 309, 40, 1, 3, 4, 1689 - 4 * 309, "ips", "4|4"},
      {"switch: the head levels fit", 370, 8, 1, 5, 1, 1689 - 4 * 370, "", "A|B|C"},
      {"switch: the head levels need 6 bytes", 383, 5, 1, 6, 0, 1689 - 4 * 383, "", ""},
      {"orientation: the rotation field", 304, 40, 4, 0, 1, 1479, "", ""},
      {"cutter", 306, 40, 2, 0, 3, 1689 - 4 * 306, "", ""},
      {"rotation constant", 251, 40, 2, 0, 5, 0, "", ""},
      {"unwind direction: 0, inverted on the turned page", 291, 40, 2, 0, 1, 0, "", ""},
      {"a capability", 650, 40, 2, 0, 7, 0, "", ""},
      {"quantity: nothing to say", 305, 40, 0, -1, 0, 0, "", ""},
      {"a string constant", 502, 40, 0, -1, 0, 0, "", ""},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.what);
    CommandJob job({{"ConstParams", "DarknessLimits", "0..2"},
                    {"ConstParams", "SpeedLimits", "4"},
                    {"ConstParams", "SpeedUnit", "ips"},
                    {"ConstParams", "MultiHeadDarkness", "A|B|C"},
                    {"ConstParams", "RotateOrient", "5"},
                    {"ConstParams", "HorzUAMode", "2"},
                    {"ConstParams", "OppositeHanded", "1"},
                    {"ConstParams", "HWRotGR", "0"},
                    {"TavoInfo", "MCFontDel", "7"}});
    job.Setting(kParamDarkness, 2);
    job.Setting(kParamSpeed, 4);
    job.Setting(kParamSwitch1, 1);
    job.Setting(kParamCutter, 3);
    StoreU16(job.state()->devmode + kDevmodeRotationFlag, 1);
    std::vector<std::uint8_t> record = CommandRecord(6127, 42 + 40, {{2, c.id}, {10, c.buffer}});
    std::fill(record.begin() + 6 + 18, record.end(), 0xEE);  // what the answer must clear
    ASSERT_EQ(job.Result(record), 1);
    const std::vector<std::uint8_t> p = Payload(record);
    EXPECT_EQ(WordAt(p, 4), c.kind);
    EXPECT_EQ(WordAt(p, 10), c.text_length == -1 ? c.buffer : c.text_length);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 34, p.begin() + 42),
              std::vector<std::uint8_t>(8, 0));
    if (c.kind == 0) continue;
    EXPECT_EQ(test::LongAt(p, 12), c.value);
    EXPECT_EQ(WordAt(p, 16), c.distance);
    if (c.kind == 1) {
      std::vector<std::uint8_t> unit(16, 0);
      PutText(unit, 0, c.unit);
      EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 18, p.begin() + 34), unit);
    }
    if (!c.text.empty()) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 42)), c.text);
      EXPECT_EQ(p[42 + c.text.size() + 1], 0xEE);  // nothing written past the text
    }
  }
}

// A text-buffer size that claims more than the record holds: the text stays in the record.
TEST(CapabilityQueries, DescribeSettingTextBufferSizeIsNotTrustedBeyondTheRecord) {
  CommandJob job({{"ConstParams", "DarknessLimits", "0..30"},
                  {"ConstParams", "MultiHeadDarkness", "Low|Middle|High"}});
  std::vector<std::uint8_t> choices = CommandRecord(6127, 50, {{2, 308}, {10, 4000}});
  ASSERT_EQ(job.Result(choices), 1);
  EXPECT_EQ(std::string(choices.begin() + 48, choices.end() - 1), "0|0|1|1");
  EXPECT_EQ(choices.back(), 0);
  std::vector<std::uint8_t> levels = CommandRecord(6127, 50, {{2, 371}, {10, 4000}});
  ASSERT_EQ(job.Result(levels), 1);
  EXPECT_EQ(WordAt(levels, 16), 16);  // the size it would need
  EXPECT_EQ(std::vector<std::uint8_t>(levels.begin() + 48, levels.end()),
            std::vector<std::uint8_t>(8, 0));
}

}  // namespace
}  // namespace pella::driver
