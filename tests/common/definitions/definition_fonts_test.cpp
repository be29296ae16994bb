/*
 * Checks how a printer definition becomes the font, width, format, picture and template tables of
 * a PrinterDefinition. Most tests load the shared fixture or a small text definition altered by a
 * few ini keys, then read the loaded structure or the error that came back; the last ones call the
 * text parsers directly. Which fonts are stored depends on the definition, the device mode and a
 * build define together, so these must be in place before the load. Tests of refused input that
 * use LeakGuard let the file and definition go out of scope before checking it.
 */
#include "common/definitions/definition_fonts.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/definitions/definition_test_support.h"
#include "tests/support/fixture_build_defines.h"
#include "tests/support/test_support.h"

namespace pella {
namespace {

using test::Definition;
using test::DriverDevMode;
using test::IniKey;
using test::LeakGuard;
using test::LoadFullFixture;
using test::ScopedBuildDefine;
using test::TextDefinition;
using test::TextDefinitionFile;

// Takes the number of records from kParamNumFonts, so with 0 the loop does not touch
// resolution.fonts, which is null after a counts-only load. Names come back in table order, so
// comparing the result also checks the order of the fonts.
std::vector<std::string> FamilyNames(const PrinterDefinition* d) {
  std::vector<std::string> names;
  std::int32_t count = GetPrinterConstant(d, kParamNumFonts);
  for (int i = 0; i < count; ++i) names.emplace_back(d->resolution.fonts[i].family);
  return names;
}

// The faces the engine will build: one per font with vector fonts, else one per Y step.
std::int32_t FacesOf(const PrinterDefinition* d) {
  // Counted afresh from the stored records, to be held against the device_font_count the loader
  // worked out. For the fixture without a device mode: 2 steps of Sans Bold + 1 of West Uni = 3.
  std::int32_t faces = 0;
  bool vector = GetPrinterConstant(d, kParamUseVector) != 0;
  for (int i = 0; i < GetPrinterConstant(d, kParamNumFonts); ++i)
    faces += vector ? 1 : d->resolution.fonts[i].y_expansion_count;
  return faces;
}

TEST(DefinitionFonts, CharacterTablesOfTheFixture) {
  Definition d = LoadFullFixture();
  // ASSERT rather than EXPECT, since it leaves the test at once and the lines below dereference d.
  ASSERT_TRUE(d);
  // AnsiToOem: lower case prints as capitals; 0-31 and the characters after the map are kept.
  ASSERT_EQ(d->ansi_to_oem_count, 1);
  const AnsiToOemMap& map = d->ansi_to_oem[0];
  EXPECT_EQ(map.table_number, 0);
  EXPECT_EQ(map.map[0], 0);
  EXPECT_EQ(map.map[31], 31);
  // The cast keeps the index from going negative for characters above 127 where char is signed.
  auto of = [&](char c) { return map.map[static_cast<unsigned char>(c)]; };
  EXPECT_EQ(of(' '), ' ');
  EXPECT_EQ(of('A'), 'A');
  EXPECT_EQ(of('a'), 'A');
  EXPECT_EQ(of('z'), 'Z');
  EXPECT_EQ(of('{'), '{');
  EXPECT_EQ(map.map[255], 255);

  // Width tables: table 1 from its binary value, table 2 from hex rows.
  ASSERT_EQ(d->proportional_table_count, 2);
  EXPECT_EQ(d->proportional_table_resolution, 300);
  const ProportionalWidthTable& binary = d->proportional_tables[0];
  const ProportionalWidthTable& rows = d->proportional_tables[1];
  // The width of code c sits at index c + 1, so code 255 is at index 256. Codes below 32 are
  // outside both kinds of table and get the default width.
  for (int c : {0, 10, 31}) {
    EXPECT_EQ(binary.widths[c + 1], kDefaultCharWidth) << c;
    EXPECT_EQ(rows.widths[c + 1], kDefaultCharWidth) << c;
  }
  // The two tables hold different widths for the same code, so mixing them up shows. Code 255 has
  // 68 + 255 = 323 in the binary table, which does not fit one byte: both bytes of a stored width
  // have to be read.
  for (int c : {32, 65, 200, 255}) {
    EXPECT_EQ(binary.widths[c + 1], 68 + c) << c;
    EXPECT_EQ(rows.widths[c + 1], c) << c;
  }
  ASSERT_EQ(d->unicode_table_count, 1);
  // The expected widths repeat after 97 codes, which makes a shifted table visible: 96 gives 97,
  // 97 starts again at 1, and 500 gives 500 % 97 + 1 = 16.
  for (int c : {0, 96, 97, 500, 1023})
    EXPECT_EQ(d->unicode_tables[0].widths[c + 1], c % 97 + 1) << c;

  // Format tables: codes 10, 13 and 32-255; and the digits.
  ASSERT_EQ(d->format_table_count, 2);
  const FormatTable& latin = d->format_tables[0];
  EXPECT_EQ(latin.id, 1000);
  EXPECT_STREQ(latin.name, "Latin");
  const std::uint8_t latin_bits[32] = {0x00, 0x24, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, std::memcmp(latin.bitmap, latin_bits, 32));
  const FormatTable& digits = d->format_tables[1];
  EXPECT_EQ(digits.id, 1001);
  for (int c = 0; c < 256; ++c) {
    // The highest bit of a byte stands for its lowest code. Code 10 is in byte 1 at shift 7 - 2 =
    // 5 (0x20) and code 13 in the same byte at shift 7 - 5 = 2 (0x04), which together make the
    // 0x24 seen in latin_bits.
    bool set = (digits.bitmap[c / 8] >> (7 - c % 8)) & 1;
    EXPECT_EQ(set, c == 10 || c == 13 || (c >= '0' && c <= '9')) << c;
  }

  // Pictures.
  ASSERT_EQ(d->date_pictures.count, 2);
  EXPECT_STREQ(d->date_pictures.entries[0].text, "DD/MM/YYYY|%d/%m/%Y~");
  EXPECT_STREQ(d->date_pictures.entries[1].text, "YYYY-MM-DD|%Y-%m-%d~");
  ASSERT_EQ(d->time_pictures.count, 1);
  EXPECT_STREQ(d->time_pictures.entries[0].text, "HH:MM|%H:%M~");
}

TEST(DefinitionFonts, FontRecordsOfTheFixture) {
  Definition d = LoadFullFixture();
  ASSERT_TRUE(d);
  // Without a device mode only the code-page-independent font and the one on the default
  // (Western) page are stored: the Cyrillic one needs its page selected.
  EXPECT_EQ(FamilyNames(d.get()), (std::vector<std::string>{"Sans Bold", "West Uni"}));
  // Only stored fonts count here; the Cyrillic font left out above adds no face.
  EXPECT_EQ(d->resolution.device_font_count, 3);  // 2 Y steps + 1

  const FontRecord& sans = d->resolution.fonts[0];
  EXPECT_EQ(sans.font_number, 0);
  EXPECT_EQ(sans.memory_card_slot, -1);
  EXPECT_EQ(sans.barcode_font_number, -1);
  EXPECT_EQ(sans.command_font_number, -1);
  EXPECT_STREQ(sans.original_face, "Arial");
  EXPECT_STREQ(sans.selection, "^A0");
  EXPECT_EQ(sans.height, 30);
  EXPECT_EQ(sans.width, 20);
  EXPECT_EQ(sans.min_height, 10);
  EXPECT_EQ(sans.min_width, 8);
  EXPECT_EQ(sans.external_leading, 2);
  EXPECT_EQ(sans.internal_leading, 3);
  EXPECT_EQ(sans.descent, 5);
  // The six factors are followed by 255 up to the end. Comparing the whole array also catches
  // leftover bytes behind the first end mark.
  const std::uint8_t x_steps[15] = {1, 2, 3, 4, 6, 8, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(0, std::memcmp(sans.x_expansions, x_steps, 15));
  EXPECT_EQ(sans.y_expansion_count, 2);
  EXPECT_EQ(sans.bold, 1);
  EXPECT_EQ(sans.italic, 0);
  EXPECT_EQ(sans.font_family, 34);
  EXPECT_EQ(sans.width_table, 2);
  EXPECT_EQ(sans.min_pitch, 1);
  EXPECT_EQ(sans.max_pitch, 9);
  EXPECT_EQ(sans.format_id, 1000);  // default
  EXPECT_EQ(sans.code_page, -1);    // default

  const FontRecord& west = d->resolution.fonts[1];
  // The font number is not the index in the table: this record is at index 1 but keeps number 2,
  // because font 1 was left out.
  EXPECT_EQ(west.font_number, 2);
  EXPECT_EQ(west.code_page, 0);
  EXPECT_EQ(west.unicode, 1);
  EXPECT_EQ(west.unicode_encoding, 2);
  EXPECT_EQ(west.width_table, 1);  // the Unicode table, not ProportTable=2
}

TEST(DefinitionFonts, PackedFontLine) {
  // Selecting slot 2 is what brings the Cyrillic font into the table; with no device mode it would
  // not be stored.
  auto devmode = DriverDevMode({{kParamCPSel2, 1}});
  Definition d = LoadFullFixture(devmode.data());
  ASSERT_TRUE(d);
  const FontRecord* cyr = nullptr;
  // Searched by number, because a font's index depends on which other fonts were stored before it.
  for (int i = 0; i < GetPrinterConstant(d.get(), kParamNumFonts); ++i)
    if (d->resolution.fonts[i].font_number == 1) cyr = &d->resolution.fonts[i];
  ASSERT_NE(cyr, nullptr);
  // A copy made for a selected code page gets the page's name in brackets after its family. The
  // original face name stays without it.
  EXPECT_STREQ(cyr->family, "Cyrillic Mono (Cyrillic)");
  EXPECT_STREQ(cyr->original_face, "OrigCyr");
  EXPECT_STREQ(cyr->selection, "^A1");
  EXPECT_EQ(cyr->width, 16);
  EXPECT_EQ(cyr->height, 24);
  EXPECT_EQ(cyr->descent, 4);
  EXPECT_EQ(cyr->x_expansions[0], 1);
  EXPECT_EQ(cyr->x_expansions[1], 2);
  EXPECT_EQ(cyr->x_expansions[2], 255);
  EXPECT_EQ(cyr->y_expansion_count, 1);
  EXPECT_EQ(cyr->vector_font, 1);
  EXPECT_EQ(cyr->font_family, 49);
  EXPECT_EQ(cyr->width_table, 1);
  EXPECT_EQ(cyr->format_id, 1001);
  EXPECT_EQ(cyr->code_page, 204);
}

TEST(DefinitionFonts, CodePageCopiesAndFontCount) {
  // One load of the fixture: the device mode settings and build define 107 going in, the stored
  // families in table order coming out.
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::int32_t>> settings;  // null device mode when empty
    const char* family_107;
    std::vector<std::string> families;
  };
  // Being on the default page and being on a selected page count separately. West Uni is on the
  // default Western page and so is stored under its own name; selecting slot 0 as well adds a
  // second record, "West Uni (Western)". An out-of-range default slot gives the same fonts as no
  // device mode.
  const Case kCases[] = {
      {"no device mode", {}, "340", {"Sans Bold", "West Uni"}},
      {"Cyrillic selected",
       {{kParamCPSel2, 1}},
       "340",
       {"Sans Bold", "Cyrillic Mono (Cyrillic)", "West Uni"}},
      {"Western selected too",
       {{kParamCPSel0, 1}, {kParamCPSel2, 1}},
       "340",
       {"Sans Bold", "Cyrillic Mono (Cyrillic)", "West Uni", "West Uni (Western)"}},
      // With Cyrillic as the default page the Cyrillic font stands as itself, the Western
      // one is left out.
      {"Cyrillic default", {{kParamCPDefault, 2}}, "340", {"Sans Bold", "Cyrillic Mono"}},
      {"default slot out of range", {{kParamCPDefault, 40}}, "340", {"Sans Bold", "West Uni"}},
      // Family 319 with Switch2: a Roreraziz copy of each font stored as itself.
      {"Roreraziz",
       {{kParamSwitch2, 1}},
       "319",
       {"Sans Bold", "RorerazizBold", "West Uni", "RorerazizUni"}},
      {"Switch2 in another family", {{kParamSwitch2, 1}}, "340", {"Sans Bold", "West Uni"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Has to be set before the load, as the result depends on it: the same Switch2 setting gives
    // the extra copies with 319 and none with 340.
    ScopedBuildDefine family(107, c.family_107);
    auto devmode = DriverDevMode(c.settings);
    // A null pointer and a device mode that selects nothing are different inputs: with null, the
    // definition's own defaults choose the code pages.
    Definition d = LoadFullFixture(c.settings.empty() ? nullptr : devmode.data());
    ASSERT_TRUE(d);
    EXPECT_EQ(FamilyNames(d.get()), c.families);
    EXPECT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), static_cast<int>(c.families.size()));
    // Copies add their own faces to the count. With Cyrillic selected it is 2 + 1 + 1 = 4, against
    // 3 without.
    EXPECT_EQ(d->resolution.device_font_count, FacesOf(d.get()));
  }
}

TEST(DefinitionFonts, CodePageCopyNamesAreCutTo31Characters) {
  // With no record for fonts stored as themselves and one for code-page copies, the copy is the
  // only font and sits at index 0.
  TextDefinitionFile file(TextDefinition({{"Face", "Family", "A Rather Long Family Name"},
                                          {"Face", "Codepage", "238"},
                                          {"ConstParams", "NumFontsNoCP", "0"},
                                          {"ConstParams", "NumFontsCP", "1"}}));
  auto devmode = DriverDevMode({{kParamCPSel1, 1}});
  DefinitionLoadError error{};
  Definition d(file.Load(&error, 1, devmode.data()));
  ASSERT_TRUE(d) << error.reason;
  ASSERT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), 1);
  // "A Rather Long Family Name (Central European)" cut to 31 characters.
  EXPECT_STREQ(d->resolution.fonts[0].family, "A Rather Long Family Name (Cent");
}

// A job that brings no device mode gets the code-page faces the definition's defaults select,
// as the device mode the driver makes for it would; a device mode's own choice still holds.
TEST(DefinitionFonts, CodePageCopiesFollowTheDefaultsWithoutADeviceMode) {
  // The three cases separate the default given in the definition from the choice made in a device
  // mode.
  struct Case {
    const char* what;
    const char* default_selected;  // [Defaults] CPSel1, null: not given
    bool devmode;                  // a device mode that selects no code page
    std::int32_t fonts;
  };
  const Case kCases[] = {
      {"no device mode, selected by default", "1", false, 1},
      {"no device mode, not selected", nullptr, false, 0},
      {"a device mode that selects none", "1", true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<test::IniKey> keys = {{"Face", "Codepage", "238"},
                                      {"ConstParams", "NumFontsNoCP", "0"},
                                      {"ConstParams", "NumFontsCP", "1"}};
    // Added only when the case gives a value, so that the second case tests a definition without
    // the key rather than one that says 0.
    if (c.default_selected) keys.push_back({"Defaults", "CPSel1", c.default_selected});
    TextDefinitionFile file(TextDefinition(keys));
    // Sets CPSel1 to 0 explicitly. Passed to the load only in the third case, where this 0 must
    // win over the definition's default of 1.
    auto devmode = DriverDevMode({{kParamCPSel1, 0}});
    DefinitionLoadError error{};
    Definition d(file.Load(&error, 1, c.devmode ? devmode.data() : nullptr));
    ASSERT_TRUE(d) << error.reason;
    ASSERT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), c.fonts);
    // Without a stored font there is no fonts[0] to read.
    if (c.fonts) {
      // "Plain" is the family TextDefinition gives its font when the changes do not name another;
      // at 24 characters the full name stays uncut.
      EXPECT_STREQ(d->resolution.fonts[0].family, "Plain (Central European)");
    }
  }
}

TEST(DefinitionFonts, FontsBeyondTheirRecordsAreDroppedAndTheRestLoads) {
  // Three printer fonts where NumFontsNoCP allows two records: the first two load, the third
  // is left out of the table and of the device-font count.
  TextDefinitionFile file(TextDefinition({{"ConstParams", "NumFonts", "3"},
                                          {"ConstParams", "NumFontsNoCP", "2"},
                                          {"Resolution0", "Font1", "Second,1"},
                                          {"Resolution0", "Font2", "Third,1"},
                                          {"Second", "Family", "Second"},
                                          {"Second", "Height", "10"},
                                          {"Second", "Width", "8"},
                                          {"Second", "YExpansions", "1..2"},
                                          {"Third", "Family", "Third"},
                                          {"Third", "Height", "10"},
                                          {"Third", "Width", "8"},
                                          {"Third", "YExpansions", "1..4"}}));
  DefinitionLoadError error{};
  Definition d(file.Load(&error));
  ASSERT_TRUE(d) << error.reason;
  EXPECT_EQ(FamilyNames(d.get()), (std::vector<std::string>{"Plain", "Second"}));
  // After the load the constant tells how many records were stored, not the 3 written in the
  // definition, so loops over the fonts stay within the table.
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), 2);
  // Plain has one Y step and Second has two. Counting the dropped third font with its four steps
  // would give 7.
  EXPECT_EQ(d->resolution.device_font_count, 1 + 2);
  // With no record allowed at all, the definition still loads, without printer fonts.
  TextDefinitionFile none(TextDefinition({{"ConstParams", "NumFontsNoCP", "0"}}));
  Definition empty(none.Load(&error));
  ASSERT_TRUE(empty) << error.reason;
  EXPECT_EQ(GetPrinterConstant(empty.get(), kParamNumFonts), 0);
}

TEST(DefinitionFonts, VectorFontsCountOneFacePerFont) {
  TextDefinitionFile file(
      TextDefinition({{"Face", "YExpansions", "1..5"}, {"ConstParams", "UseVector", "1"}}));
  Definition d(file.Load());
  ASSERT_TRUE(d);
  // UseVector changes only how faces are counted; the record still keeps its five Y steps.
  EXPECT_EQ(d->resolution.fonts[0].y_expansion_count, 5);
  EXPECT_EQ(d->resolution.device_font_count, 1);
  // The same font list without UseVector, where each of the five steps is a face of its own.
  TextDefinitionFile steps(TextDefinition({{"Face", "YExpansions", "1..5"}}));
  Definition s(steps.Load());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->resolution.device_font_count, 5);
}

// With 0 as the second argument the tables are counted but not built. A count above 0 therefore
// does not mean that its pointer can be followed.
TEST(DefinitionFonts, CountsOnlyWithoutFullLoad) {
  Definition d = LoadFullFixture(nullptr, 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->ansi_to_oem_count, 1);
  EXPECT_EQ(d->ansi_to_oem, nullptr);
  EXPECT_EQ(d->proportional_table_count, 2);
  EXPECT_EQ(d->proportional_tables, nullptr);
  EXPECT_EQ(d->unicode_tables, nullptr);
  EXPECT_EQ(d->format_table_count, 2);
  EXPECT_EQ(d->format_tables, nullptr);
  EXPECT_EQ(d->resolution.fonts, nullptr);
  // Unlike the table counts above, this one drops to 0 along with the null array.
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), 0);
  // UseVector 0: the counts written on the Font lines (2 + 1 + 1).
  EXPECT_EQ(d->resolution.device_font_count, 4);
  // Templates and pictures serve the configuration pages too.
  EXPECT_STREQ(GetTemplateText(d.get(), kTemplateString1), "low|mid|high");
  EXPECT_EQ(d->date_pictures.count, 2);
}

TEST(DefinitionFonts, WidthRowsFromHexText) {
  // Unicode rows _1 to _31: row i holds characters 32 (i - 1) on; 992-1023 keep 10.
  std::vector<std::string> rows;
  // One table of each kind, so that the rows built below are the ones read.
  std::vector<IniKey> changes = {{"UnicodeProportTables", "UnicodeProportTableNum", "1"},
                                 {"ProportTables", "ProportTableNum", "1"}};
  // 31 rows of 32 characters cover 0 to 991. Row 1 starts with character 0, whose width 1000 is
  // written as 03E8.
  for (int i = 1; i <= 31; ++i) {
    std::string row;
    char digits[16];
    for (int c = 32 * (i - 1); c < 32 * i; ++c) {
      std::snprintf(digits, sizeof digits, "%04X", c + 1000);
      row += digits;
    }
    rows.push_back(row);
  }
  // Here row 1 starts at character 32, not 0, so seven rows reach 255 and codes 0 to 31 have no
  // row.
  for (int i = 1; i <= 7; ++i) {
    std::string row;
    char digits[16];
    for (int c = 32 * i; c < 32 * i + 32; ++c) {
      std::snprintf(digits, sizeof digits, "%04x", 2 * c);  // lower-case hex is hex too
      row += digits;
    }
    rows.push_back(row);
  }
  // Pushed in the same order as rows, so one index fits both: 0 to 30 are Unicode rows and 31 is
  // ProportTable1_1. All strings are in place before c_str() is taken, since growing the vector
  // later could leave such pointers dangling.
  std::vector<std::string> keys;
  for (int i = 1; i <= 31; ++i) keys.push_back("UnicodeProportTable1_" + std::to_string(i));
  for (int i = 1; i <= 7; ++i) keys.push_back("ProportTable1_" + std::to_string(i));
  for (std::size_t i = 0; i < 31; ++i)
    changes.push_back({"UnicodeProportTables", keys[i].c_str(), rows[i].c_str()});
  for (std::size_t i = 31; i < 38; ++i)
    changes.push_back({"ProportTables", keys[i].c_str(), rows[i].c_str()});
  TextDefinitionFile file(TextDefinition(changes));
  DefinitionLoadError error{};
  Definition d(file.Load(&error));
  ASSERT_TRUE(d) << error.reason;
  // 31 and 32 are the last character of row 1 and the first of row 2, where an offset error
  // between rows would show; 991 is the last one with a row.
  for (int c : {0, 31, 32, 500, 991}) EXPECT_EQ(d->unicode_tables[0].widths[c + 1], c + 1000) << c;
  for (int c : {992, 1023}) EXPECT_EQ(d->unicode_tables[0].widths[c + 1], 10) << c;
  for (int c : {32, 100, 255}) EXPECT_EQ(d->proportional_tables[0].widths[c + 1], 2 * c) << c;
  // Index 1 is character 0, which has no row in this kind of table and keeps the default.
  EXPECT_EQ(d->proportional_tables[0].widths[1], 10);
}

TEST(DefinitionFonts, WidthRowsMustHoldThirtyTwoWidths) {
  // 32 widths of four hex digits each make 128 digits, the exact length of a valid row.
  std::string full(128, 'A');
  struct Case {
    const char* what;
    std::string row;
  };
  // The last case has the right length, 124 + 4 digits, so only the check of the digits themselves
  // can refuse it. The others are made of valid hex digits and fail by length alone.
  const Case kCases[] = {
      {"sixteen digits", "000A000B000C000D"},  // four widths: short of its row
      {"one digit too many", full + "0"},
      {"one digit short", full.substr(1)},
      {"not hex", full.substr(4) + "00G0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<IniKey> changes = {{"ProportTables", "ProportTableNum", "1"}};
    std::vector<std::string> keys;
    for (int i = 1; i <= 7; ++i) keys.push_back("ProportTable1_" + std::to_string(i));
    // The bad row is the fourth of seven, with valid rows on both sides, so the error must name
    // ProportTable1_4 and not just the table.
    for (int i = 0; i < 7; ++i)
      changes.push_back({"ProportTables", keys[i].c_str(), i == 3 ? c.row.c_str() : full.c_str()});
    // The inner block destroys the definition and the file before Check runs, so what is left then
    // would come from the refused load.
    LeakGuard guard;
    {
      TextDefinitionFile file(TextDefinition(changes));
      DefinitionLoadError error{};
      Definition d(file.Load(&error));
      EXPECT_FALSE(d);
      EXPECT_EQ(error.status, DefinitionLoadStatus::kBadValue);
      EXPECT_NE(std::strstr(error.reason, "ProportTable1_4"), nullptr) << error.reason;
    }
    guard.Check();
  }
}

TEST(DefinitionFonts, BinaryWidthValuesMustHaveTheirSize) {
  DefinitionSource source = static_cast<DefinitionSource>(DefinitionIndexByName("WIDTHBIN"));
  ASSERT_NE(source, 0u);
  ProportionalWidthTable proportional;
  UnicodeWidthTable unicode;
  DefinitionLoadError error{};
  // A binary table holds two bytes for each of the 224 codes from 32 to 255, hence 448. This one
  // is a single width short.
  EXPECT_EQ(LoadProportionalTable("ProportTable1", &proportional, "ProportTables", source, &error),
            0);
  EXPECT_NE(std::strstr(error.reason, "holds 446 bytes instead of 448"), nullptr) << error.reason;
  // Cleared so that the next message cannot be one left over from the call before.
  error = {};
  EXPECT_EQ(LoadProportionalTable("ProportTable2", &proportional, "ProportTables", source, &error),
            0);
  EXPECT_NE(std::strstr(error.reason, "holds more than 448 bytes"), nullptr) << error.reason;
  EXPECT_EQ(LoadProportionalTable("ProportTable3", &proportional, "ProportTables", source), 1);
  // Indexes 33 and 256 are codes 32 and 255, the first and last stored ones. Index 32 is code 31,
  // just below the stored range, so it has the default.
  EXPECT_EQ(proportional.widths[33], 7);
  EXPECT_EQ(proportional.widths[256], 7);
  EXPECT_EQ(proportional.widths[32], 10);
  EXPECT_EQ(LoadUnicodeProportionalTable("UnicodeProportTable1", &unicode, "ProportTables", source),
            0);
}

TEST(DefinitionFonts, TemplatePoolMustStayBelow32768Bytes) {
  // Six templates of 5399 characters take 1 + 6 * 5400 = 32401 bytes; a seventh of 365
  // characters makes 32767, the most a pool may hold; one more character fails.
  std::string big(5399, 'T');
  const char* names[] = {"Text", "Text2", "Barcode", "Barcode2", "PDF417", "MCText"};
  for (int extra : {365, 366}) {
    SCOPED_TRACE(extra);
    std::string last(static_cast<std::size_t>(extra), 'L');
    // StartPage is given no text, so that it adds nothing to the sum; the seven templates alone
    // account for the expected 32767 bytes.
    std::vector<IniKey> changes = {{"Escapes", "StartPage", nullptr},
                                   {"Escapes", "Rect", last.c_str()}};
    for (const char* name : names) changes.push_back({"Escapes", name, big.c_str()});
    LeakGuard guard;
    {
      TextDefinitionFile file(TextDefinition(changes));
      DefinitionLoadError error{};
      Definition d(file.Load(&error));
      if (extra == 365) {
        ASSERT_TRUE(d) << error.reason;
        EXPECT_EQ(d->resolution.template_pool_size, 32767);
        // Reads templates back from the full pool, to show that their text arrives whole and not
        // only that the size is right.
        EXPECT_EQ(GetTemplateText(d.get(), kTemplateRect), last);
        EXPECT_EQ(GetTemplateText(d.get(), kTemplateMCText), big);
      } else {
        EXPECT_FALSE(d);
        EXPECT_EQ(error.status, DefinitionLoadStatus::kTemplatePoolTooLarge);
      }
    }
    guard.Check();
  }
}

TEST(DefinitionFonts, TemplatesLongerThanTheReadAreRefused) {
  // One character more than the longest accepted template. The load fails instead of cutting the
  // text, and the error names both section and key.
  std::string too_long(5400, 'T');
  TextDefinitionFile file(TextDefinition({{"Escapes", "Text", too_long.c_str()}}));
  DefinitionLoadError error{};
  Definition d(file.Load(&error));
  EXPECT_FALSE(d);
  EXPECT_NE(std::strstr(error.reason, "[Escapes] Text is longer than 5399"), nullptr)
      << error.reason;
}

TEST(DefinitionFonts, ExpansionLists) {
  // result is 1 for a readable list and 0 for a malformed one. An empty text is readable and gives
  // a list without factors.
  struct Case {
    const char* text;
    int result;
    std::vector<int> factors;  // before the 255 end mark
  };
  const Case kCases[] = {
      {"1..4,6,8", 1, {1, 2, 3, 4, 6, 8}},
      {"", 1, {}},
      {"3", 1, {3}},
      {"1..20", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},  // 13 at the most
      {"1;2", 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::uint8_t list[kExpansionListSize];
    ASSERT_EQ(ParseExpansionList(list, c.text), c.result);
    // The content of the list is compared only when the parse succeeded.
    if (!c.result) continue;
    // Goes through the whole array, so the slots behind the last factor must hold 255 too, not
    // just the first of them.
    for (std::size_t i = 0; i < kExpansionListSize; ++i)
      EXPECT_EQ(list[i], i < c.factors.size() ? c.factors[i] : 255) << i;
  }
}

TEST(DefinitionFonts, CodeBitmaps) {
  std::uint8_t bitmap[kCodeBitmapSize];
  // 300 and -5 lie outside 0 to 255: they set no bit and do not stop the other entries from being
  // read. 10 and 13 are set without being listed.
  ParseCodeBitmap(bitmap, "32..34,65,300,-5");
  for (int c = 0; c < 256; ++c) {
    bool set = (bitmap[c / 8] >> (7 - c % 8)) & 1;
    EXPECT_EQ(set, c == 10 || c == 13 || c == 32 || c == 33 || c == 34 || c == 65) << c;
  }
  // A text without any number still yields the two codes that are set regardless.
  ParseCodeBitmap(bitmap, "x");
  EXPECT_EQ(bitmap[1], 0x24);  // 10 and 13 always
}

TEST(DefinitionFonts, UnescapedText) {
  struct Case {
    const char* text;
    std::string decoded;
  };
  // The literals double their backslashes, so the decoder sees \101\0619: 101 octal is 65, 'A';
  // 061 is 49, '1'; the 9 is a fourth character and stays as it is. \477 is 319, and 319 - 256 =
  // 63 = 0x3F.
  const Case kCases[] = {
      {"plain", "plain"},
      {"\\e(s\\n\\r\\t", "\x1B(s\n\r\t"},
      {"a\\\\b", "a\\b"},
      {"\\101\\0619", "A19"},             // three octal digits at the most
      {"\\7x", "\x07x"},                  // fewer digits before another character
      {"\\477", std::string(1, '\x3F')},  // modulo 256
      {"\\q", "\\q"},                     // other characters keep the backslash
      {"end\\", "end\\"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    char buffer[32];
    int length = DecodeEscapedText(c.text, buffer, sizeof buffer);
    // The string is built from the returned length, so a wrong length fails the comparison even
    // when the bytes are right.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), c.decoded);
  }
  char small[4];
  // Five escapes decode to five characters, but a buffer of 4 takes three and the terminator. The
  // result is the number stored, not the number the full text would need.
  EXPECT_EQ(DecodeEscapedText("\\e\\e\\e\\e\\e", small, sizeof small), 3);
  EXPECT_EQ(small[3], '\0');
}

}  // namespace
}  // namespace pella
