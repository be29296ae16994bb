#include "common/definitions/memory_cards.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "tests/common/definitions/definition_test_support.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

using test::Definition;
using test::DriverDevMode;
using test::LeakGuard;
using test::TempDir;

// A stand-in root (for the common application-data folder) and a folder with the data file.
class MemoryCards : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformSetRoot(root_.path().c_str());
    ReleaseIniCache(true);
  }
  void TearDown() override {
    ReleaseIniCache(true);
    PlatformSetRoot(nullptr);
  }
  std::string GlyphatorFolder() const { return root_.path() + "/drives/c/ProgramData/Glyphator"; }
  void MakeGlyphatorFolder() const { std::filesystem::create_directories(GlyphatorFolder()); }
  void WriteGlyphator(const std::string& name, const std::string& text) const {
    MakeGlyphatorFolder();
    ReleaseIniCache(true);
    if (FILE* f = std::fopen((GlyphatorFolder() + "/" + name).c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  void WriteData(const std::string& name, const std::string& text) const {
    ReleaseIniCache(true);
    data_.Write(name, text);
  }
  std::string DataPath(const std::string& name) const {
    return platform::ToWindowsPath(data_.path() + "/" + name);
  }
  // A driver device mode naming the card of slot 0 (and of slot 2 when given).
  static std::vector<std::uint8_t> DevModeWithCards(const char* slot0,
                                                    const char* slot2 = nullptr) {
    std::vector<std::uint8_t> devmode = DriverDevMode({});
    EXPECT_TRUE(SetDevModeCardName(devmode.data(), 0, slot0));
    if (slot2) {
      EXPECT_TRUE(SetDevModeCardName(devmode.data(), 2, slot2));
    }
    return devmode;
  }
  std::string SlotPath(const std::vector<std::uint8_t>& devmode, int slot = 0,
                       int* result = nullptr) const {
    char path[kCardPathSize];
    std::string data_file = DataPath("FULLDEF.DAT");
    int r = GetMemoryCardFileForSlot(devmode.data(), slot, data_file.c_str(), path, sizeof path);
    if (result) *result = r;
    return path;
  }

  TempDir root_;
  TempDir data_;
};

TEST_F(MemoryCards, TheCardFileIsFoundInTheGlyphatorFolderOrBesideTheDataFile) {
  const std::string glyphator = "C:\\ProgramData\\Glyphator\\";
  struct Case {
    const char* name;
    bool folder;        // the Glyphator folder exists
    bool glyph_file;    // Labels.MMF exists there
    bool in_glyphator;  // the path names the Glyphator folder, else the data folder
  };
  const Case kCases[] = {
      {"Labels", true, true, true},       {"Labels", true, false, false},
      {"Labels(1)", true, false, true},    // named there even while it is missing
      {"Labels(0)", true, true, false},    // never looked for there
      {"Labels(1)", false, false, false},  // no folder: beside the data file
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + (c.folder ? " folder" : "") + (c.glyph_file ? " file" : ""));
    std::filesystem::remove_all(GlyphatorFolder());
    if (c.folder) MakeGlyphatorFolder();
    if (c.glyph_file) WriteGlyphator("Labels.MMF", "[CARD]\nCardSize=1\n");
    int result = 0;
    std::string path = SlotPath(DevModeWithCards(c.name), 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(path, c.in_glyphator ? glyphator + "Labels.MMF" : DataPath("Labels.MMF"));
  }
}

TEST_F(MemoryCards, FileNamesAreFoundInAnyLetterCase) {
  WriteGlyphator("labels.mmf", "[CARD]\nCardSize=64\nDescription=lower case\n");
  std::vector<std::uint8_t> devmode = DevModeWithCards("Labels");
  std::string path = SlotPath(devmode);
  EXPECT_EQ(path, "C:\\ProgramData\\Glyphator\\Labels.MMF");
  int formats = -1, fonts = -1, graphics = -1, unicode = -1;
  WriteGlyphator("labels.mmf", "[CARD]\nCardSize=64\n[FONT0]\nDownloaded=1\n");
  CountMemoryCardContents(devmode.data(), DataPath("FULLDEF.DAT").c_str(), &formats, &fonts,
                          &graphics, &unicode, 0);
  EXPECT_EQ(fonts, 1);
}

TEST_F(MemoryCards, NamesThatCouldLeaveTheCardFoldersAreNoCard) {
  MakeGlyphatorFolder();
  const std::string kNames[] = {
      "..\\evil",  "..",        "a/b",
      "C:evil",    "sub\\card", "dots..name",
      "tab\tname", "bell\x07",  std::string(80, 'x'),  // fills the field without a terminator
  };
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> devmode = DriverDevMode({});
    std::memcpy(devmode.data() + kPdmCardNames, name.data(),
                std::min<std::size_t>(name.size(), 80));
    int result = 0;
    EXPECT_EQ(SlotPath(devmode, 0, &result), "");
    EXPECT_EQ(result, 1);
  }
  EXPECT_TRUE(IsPlainCardName(std::string(79, 'n').c_str()));
  EXPECT_FALSE(IsPlainCardName(std::string(80, 'n').c_str()));
  EXPECT_FALSE(IsPlainCardName(""));
  EXPECT_TRUE(IsPlainCardName("Fonts (1).v2"));

  // Not a driver device mode, or a slot outside 0-3: no path can be built.
  std::vector<std::uint8_t> devmode = DevModeWithCards("Labels");
  int result = 1;
  SlotPath(devmode, 4, &result);
  EXPECT_EQ(result, 0);
  devmode[70] = 0;  // dmDriverExtra
  SlotPath(devmode, 0, &result);
  EXPECT_EQ(result, 0);
  // An empty name is a slot without a card.
  EXPECT_EQ(SlotPath(DriverDevMode({}), 1, &result), "");
  EXPECT_EQ(result, 1);
}

TEST_F(MemoryCards, RunsOfSectionsStopAtTheFirstMissingOne) {
  WriteData("Fonts.MMF",
            "[CARD]\nCardSize=128\nUnicodeProportTables=2\n"
            "[FORMAT1]\nId=1200\n[FORMAT2]\nId=1201\n[FORMAT4]\nId=1203\n"
            "[FONT0]\nDownloaded=1\n[FONT1]\nDownloaded=0\n[FONT2]\nDownloaded=1\n"
            "[FONT4]\nDownloaded=1\n"
            "[GRAPHIC0]\nName=no Downloaded key\n[GRAPHIC1]\nDownloaded=1\n");
  WriteData("Other.MMF", "[CARD]\nCardSize=64\n[FONT0]\nDownloaded=3\n[GRAPHIC0]\nDownloaded=1\n");
  WriteData("Invalid.MMF", "[CARD]\nDescription=no CardSize\n[FONT0]\nDownloaded=1\n");
  std::string file = DataPath("Fonts.MMF");
  EXPECT_EQ(CountIndexedSections(file.c_str(), "FONT", "Downloaded", 1, 0), 2);
  EXPECT_EQ(CountIndexedSections(file.c_str(), "FONT", "Downloaded", 0, 0), 3);
  EXPECT_EQ(CountIndexedSections(file.c_str(), "FORMAT", "Id", 0, 1), 2);
  EXPECT_EQ(CountIndexedSections(file.c_str(), "GRAPHIC", "Downloaded", 1, 0), 0);

  std::vector<std::uint8_t> devmode = DevModeWithCards("Fonts", "Other");
  SetDevModeCardName(devmode.data(), 3, "Invalid");
  // Formats, fonts, graphics and Unicode tables on all the cards.
  auto counts = [&](int custom_fonts) {
    std::vector<int> out(4, -1);
    EXPECT_EQ(CountMemoryCardContents(devmode.data(), DataPath("FULLDEF.DAT").c_str(), &out[0],
                                      &out[1], &out[2], &out[3], custom_fonts),
              1);
    return out;
  };
  EXPECT_EQ(counts(0), (std::vector<int>{2, 3, 1, 2}));
  // With custom fonts only CUSTOM.MMC counts, and it has no Unicode tables.
  WriteData("custom.mmc", "[CARD]\nCardSize=1\nUnicodeProportTables=4\n[FONT0]\nDownloaded=1\n");
  EXPECT_EQ(counts(1), (std::vector<int>{0, 1, 0, 0}));
}

// Width rows of a card font: character c is `base` + c wide.
std::string WidthRows(const char* key, int rows, int first_character, int base) {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    text += std::string(key) + "_" + std::to_string(row) + "=";
    for (int i = 0; i < 32; ++i) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%04X", base + first_character + 32 * (row - 1) + i);
      text += digits;
    }
    text += "\n";
  }
  return text;
}

const char kCardText[] =
    "[CARD]\nCardSize=512\nDescription=Main fonts card with a long description\n"
    "UnicodeProportTables=1\n"
    "[FORMAT1]\nId=1200\nName=Digits only\nCodes=48..57\n"
    "[FONT0]\nDownloaded=1\nName=Card Sans\nOrigFaceName=Helvetica\nDownloadID=55\n"
    "RecallEsc=^A@{ID}\nAveWidth=12\nHeight=0\nXExpansions=1..2\nYExpansions=1..3\n"
    "Family=50\nBold=1\nCharSet=238\n";

TEST_F(MemoryCards, ACardsFormatsFontsAndGraphicsFollowThePrintersOwn) {
  std::string card = kCardText + WidthRows("ProportTable", 7, 32, 100) +
                     "[FONT1]\nDownloaded=0\nName=Not on the card\n"
                     "[FONT2]\nDownloaded=1\nName=Card Uni\nDownloadID=56\nUnicode=1\n"
                     "UnicodeEncoding=2\nDBCharWidth=24\nFormatID=1200\n" +
                     WidthRows("ProportTable", 7, 32, 0) +
                     WidthRows("UnicodeProportTable", 31, 0, 1) +
                     "[FONT4]\nDownloaded=1\nName=After a gap\n"
                     "[GRAPHIC0]\nDownloaded=1\nDownloadID=7\nName=Logo\nWidth=100\n"
                     "RecallEsc=^XGLOGO.GRF\n";
  WriteData("Fonts.MMF", card);
  std::vector<std::uint8_t> devmode = DevModeWithCards("Fonts");
  Definition plain = test::LoadFullFixture(DriverDevMode({}).data());
  ASSERT_TRUE(plain);
  std::int32_t printer_fonts = GetPrinterConstant(plain.get(), kParamNumFonts);

  DefinitionLoadError error{};
  std::u16string data_file = platform::Utf8ToWide(DataPath("FULLDEF.DAT"));
  Definition d(LoadPrinterDefinition(nullptr, data_file.c_str(), devmode.data(), 1, &error));
  ASSERT_TRUE(d) << error.reason;
  const ResolutionRecord& r = d->resolution;
  ASSERT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), printer_fonts + 2);
  EXPECT_STREQ(r.memory_card_descriptions[0], "Main fonts card with a long de");

  // The card's format table follows the definition's two.
  ASSERT_EQ(d->format_table_count, 3);
  const FormatTable& format = d->format_tables[2];
  EXPECT_EQ(format.id, 1200);
  EXPECT_STREQ(format.name, "Digits only");
  EXPECT_EQ(format.bitmap['0' / 8], 0xFF);  // 48-55
  EXPECT_EQ(format.bitmap['8' / 8], 0xC0);  // 56, 57
  EXPECT_EQ(format.bitmap[1], 0x24);        // 10 and 13 always

  const FontRecord& sans = r.fonts[printer_fonts];
  EXPECT_STREQ(sans.family, "Card Sans");
  EXPECT_STREQ(sans.original_face, "Helvetica");
  EXPECT_EQ(sans.font_number, 55);
  EXPECT_EQ(sans.memory_card_slot, 0);
  EXPECT_EQ(sans.barcode_font_number, -1);
  EXPECT_EQ(sans.command_font_number, -1);
  EXPECT_STREQ(StringPoolAt(&d->recall_templates, sans.recall_template), "^A@{ID}");
  EXPECT_EQ(sans.width, 12);
  EXPECT_EQ(sans.height, 10);  // a zero height becomes 10
  EXPECT_EQ(sans.min_width, 12);
  EXPECT_EQ(sans.min_height, 10);
  EXPECT_EQ(sans.x_expansions[1], 2);
  EXPECT_EQ(sans.y_expansion_count, 3);
  EXPECT_EQ(sans.bold, 1);
  EXPECT_EQ(sans.font_family, 48);  // 50 with its low four bits cleared
  EXPECT_EQ(sans.code_page, 238);
  EXPECT_EQ(sans.format_id, 0);
  // Its width table follows the definition's two: character c is 100 + c wide.
  ASSERT_EQ(sans.width_table, 3);
  EXPECT_EQ(d->proportional_tables[2].widths['A' + 1], 100 + 'A');

  // A Unicode font names its Unicode width table, which follows the definition's one.
  const FontRecord& uni = r.fonts[printer_fonts + 1];
  EXPECT_STREQ(uni.family, "Card Uni");
  EXPECT_EQ(uni.unicode, 1);
  EXPECT_EQ(uni.unicode_encoding, 2);
  EXPECT_EQ(uni.double_byte_width, 24);
  EXPECT_EQ(uni.format_id, 1200);
  ASSERT_EQ(uni.width_table, 2);
  EXPECT_EQ(d->unicode_tables[1].widths[0x3A0 + 1], 0x3A1);
  EXPECT_EQ(d->unicode_tables[1].widths[1000 + 1], 10);  // beyond the rows
  EXPECT_EQ(uni.y_expansion_count, 1);                   // no YExpansions and no MCYExp: one step

  ASSERT_EQ(r.memory_card_graphic_count, 1);
  const MemoryCardGraphic& graphic = r.memory_card_graphics[0];
  EXPECT_EQ(graphic.slot, 0);
  EXPECT_EQ(graphic.download_id, 7);
  EXPECT_STREQ(graphic.name, "Logo");
  EXPECT_EQ(graphic.width, 100);
  EXPECT_EQ(graphic.height, 1);
  EXPECT_STREQ(graphic.recall_template, "^XGLOGO.GRF");

  EXPECT_EQ(r.device_font_count, plain->resolution.device_font_count + 3 + 1);

  // Counting without font tables gives the same faces for the card.
  Definition counted(LoadPrinterDefinition(nullptr, data_file.c_str(), devmode.data(), 0, &error));
  Definition counted_plain(
      LoadPrinterDefinition(nullptr, data_file.c_str(), DriverDevMode({}).data(), 0, &error));
  ASSERT_TRUE(counted && counted_plain);
  EXPECT_EQ(counted->resolution.device_font_count,
            counted_plain->resolution.device_font_count + 3 + 1);
}

TEST_F(MemoryCards, AFontWithoutItsWidthTableFailsTheLoad) {
  LeakGuard guard;
  {
    WriteData("Broken.MMF", "[CARD]\nCardSize=1\n[FONT0]\nDownloaded=1\nName=No widths\n" +
                                WidthRows("ProportTable", 6, 32, 0));
    std::vector<std::uint8_t> devmode = DevModeWithCards("Broken");
    DefinitionLoadError error{};
    std::u16string data_file = platform::Utf8ToWide(DataPath("FULLDEF.DAT"));
    Definition d(LoadPrinterDefinition(nullptr, data_file.c_str(), devmode.data(), 1, &error));
    EXPECT_FALSE(d);
    EXPECT_NE(std::string(error.reason).find("memory card of slot 0"), std::string::npos)
        << error.reason;
  }
  guard.Check();
}

TEST_F(MemoryCards, TheCustomFontCardBuildsItsRecallTemplates) {
  test::TextDefinitionFile model(test::TextDefinition({{"ConstParams", "CustomFonts", "1"}}));
  std::string native;
  ASSERT_TRUE(platform::MapWindowsPath(model.path(), &native));
  std::string folder = native.substr(0, native.rfind('/'));
  ReleaseIniCache(true);
  if (FILE* f = std::fopen((folder + "/custom.mmc").c_str(), "wb")) {
    const char text[] =
        "[CARD]\nCardSize=1\nDefFont=\\e(s1P\nDefFontHeight=24\nEndOfLine=\\r\\n\n"
        "EndOfLabel=\\014\nInvOn=<I>\nInvOff=</I>\nDescription=Custom\n"
        "[FONT0]\nDownloaded=0\n"
        "[FONT1]\nDownloaded=1\nName=Custom One\nRecallEsc=\\e(1X\nAveWidth=30\nHeight=40\n"
        "YExpansions=1..2\n";
    std::fwrite(text, 1, sizeof text - 1, f);
    std::fclose(f);
  }
  std::vector<std::uint8_t> devmode = DriverDevMode({});
  DefinitionLoadError error{};
  Definition d(model.Load(&error, 1, devmode.data()));
  ASSERT_TRUE(d) << error.reason;
  EXPECT_STREQ(d->default_font, "\x1B(s1P");
  EXPECT_EQ(d->default_font_height, 24);
  EXPECT_STREQ(d->end_of_line, "\r\n");
  EXPECT_STREQ(d->end_of_label, "\f");
  EXPECT_STREQ(d->inverse_on, "<I>");
  EXPECT_STREQ(d->inverse_off, "</I>");
  EXPECT_STREQ(d->resolution.memory_card_descriptions[0], "Custom");

  ASSERT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), 2);
  const FontRecord& font = d->resolution.fonts[1];
  EXPECT_STREQ(font.family, "Custom One");
  EXPECT_EQ(font.font_number, 101);
  EXPECT_EQ(font.memory_card_slot, 0);
  EXPECT_EQ(font.xy_independent, 1);
  EXPECT_EQ(font.width_table, 0);
  EXPECT_EQ(font.min_pitch, 0);
  EXPECT_EQ(font.max_pitch, 1);
  EXPECT_EQ(font.format_id, 1000);
  EXPECT_EQ(font.width, 30);
  EXPECT_EQ(font.height, 40);
  EXPECT_EQ(font.y_expansion_count, 2);
  EXPECT_STREQ(StringPoolAt(&d->recall_templates, font.recall_template),
               "{x#4}\\000{y#4}\\000{xThick#4}\\000{yThick#4}\\000{width#4}\\000{ID#3}\\000"
               "\\e(1X\\000{Flag&2048?\"<I>\":\"\"}{Data}{Flag&2048?\"</I>\":\"\"}\\000");
  EXPECT_EQ(d->resolution.device_font_count, 1 + 2);  // the text model's font has one step
}

TEST_F(MemoryCards, PathHelpers) {
  char buffer[64];
  EXPECT_EQ(GetDirectoryOfPath("C:\\a\\b.dat", buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "C:\\a\\");
  EXPECT_EQ(GetDirectoryOfPath("b.dat", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetDirectoryOfPath("C:\\a\\b.dat", buffer, 5), 0);
  EXPECT_EQ(MakeDataDirFilePath("C:\\a\\b.dat", buffer, sizeof buffer, "Card"), 13);
  EXPECT_STREQ(buffer, "C:\\a\\Card.MMF");
  EXPECT_EQ(MakeDataDirFilePath("C:\\a\\b.dat", buffer, 13, "Card"), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetMemoryCardFilePath(nullptr, 0, "C:\\a\\b.dat", buffer, sizeof buffer, 1), 1);
  EXPECT_STREQ(buffer, "C:\\a\\CUSTOM.MMC");
  EXPECT_EQ(GetGlyphatorFolder(buffer, sizeof buffer), 0);
  MakeGlyphatorFolder();
  EXPECT_EQ(GetGlyphatorFolder(buffer, sizeof buffer), 24);
  EXPECT_STREQ(buffer, "C:\\ProgramData\\Glyphator");
}

}  // namespace
}  // namespace pella
