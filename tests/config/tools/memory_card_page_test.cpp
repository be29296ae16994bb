#include "config/tools/memory_card_page.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Under a stand-in root of its own, so that the tool's folder of the common application-data
// folder, which the tests fill, is not shared with tests running beside them.
class MemoryCardPage : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    PlatformSetRoot(root_.path().c_str());
    ASSERT_TRUE(platform::MapWindowsPath("C:\\ProgramData\\Glyphator", &tool_folder_));
    ASSERT_EQ(tool_folder_.rfind(root_.path(), 0), 0u);
  }
  void TearDown() override {
    ReleaseIniCache(true);  // a card file read under this root is not read again from the cache
    PlatformSetRoot(nullptr);
    test::ConfigTest::TearDown();
  }
  void ToolCard(const std::string& file, const std::string& text = "[CARD]\nCardSize=2048\n") {
    std::filesystem::create_directories(tool_folder_);
    WriteFile(tool_folder_ + "/" + file, text);
  }
  test::TempDir root_;
  std::string tool_folder_;
};

TEST_F(MemoryCardPage, CardListNamesMarkTheFolderOfACardInBoth) {
  ConfigPrinter printer("PLZ203.DAT");
  printer.dir().Write("abc.MMF", "[CARD]\nCardSize=1\n");
  printer.dir().Write("Only.v2.MMF", "[CARD]\nCardSize=1\n");
  printer.dir().Write("bad..name.MMF", "[CARD]\nCardSize=1\n");
  std::filesystem::create_directories(printer.folder() + "/folder.MMF");
  const std::string data_file = platform::ToWindowsPath(printer.folder() + "/PLZ203.DAT");
  EXPECT_EQ(ListCardNames(data_file.c_str()), (std::vector<std::string>{"Only.v2", "abc"}));
  ToolCard("ABC.MMF");
  ToolCard("Tool.MMF");
  EXPECT_EQ(ListCardNames(data_file.c_str()),
            (std::vector<std::string>{"Only.v2", "abc(0)", "ABC(1)", "Tool"}));
}

TEST_F(MemoryCardPage, TheReturnFileIsNeverTheDataFile) {
  const struct {
    const char* data_file;
    const char* return_file;
  } kCases[] = {
      {"C:\\d\\P.DAT", "C:\\d\\P.ini"},
      {"C:\\d\\P.ini", "C:\\d\\P.ini.ini"},
      {"C:\\d\\P.INI", "C:\\d\\P.INI.ini"},
      {"C:\\d\\settings.drs", "C:\\d\\settings.ini"},
      {"P.x", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(CardReturnFile(c.data_file), c.return_file) << c.data_file;
}

// The document sheet's memory-card page of a model with three card slots: a card chosen in a
// slot is stored by its list name, which the driver's rule resolves to the tool's folder; the
// download tool's return file fills the card slots in order, a name that is not a plain card
// name is ignored, and the file is deleted afterwards.
TEST_F(MemoryCardPage, ChosenAndReturnedCardsReachTheDeviceMode) {
  ConfigPrinter printer("PLZ203.DAT");
  printer.dir().Write("abc.MMF", "[CARD]\nCardSize=1024\n");
  ToolCard("abc.MMF", "[CARD]\nCardSize=3072\n");
  std::vector<std::uint8_t> input = test::PrinterDefaultDevMode(printer);
  std::vector<std::uint8_t> output(kDriverDevModeSize);
  DOCUMENTPROPERTYHEADER header{sizeof header,
                                0,
                                printer.handle(),
                                printer.wide_name(),
                                reinterpret_cast<const DEVMODEW*>(input.data()),
                                reinterpret_cast<DEVMODEW*>(output.data()),
                                kDriverDevModeSize,
                                DM_UPDATE | DM_COPY};
  platform::PropertySheetHost* sheet =
      platform::OpenPropertySheet(DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header));
  ASSERT_NE(sheet, nullptr);
  int page = -1;
  for (int i = 0; i < platform::SheetPageCount(sheet); ++i)
    if (platform::SheetPageTemplate(sheet, i) == kMemoryCardTemplate) page = i;
  ASSERT_GE(page, 0);
  ASSERT_TRUE(platform::SheetSwitchPage(sheet, page));
  HWND window = platform::SheetPageWindow(sheet, page);
  EXPECT_EQ(platform::ControlItems(window, kSlotCardCombo).size(), 3u);  // no card, abc(0), abc(1)
  ASSERT_TRUE(platform::UserSelectText(window, kSlotUseCombo, u"Card contents"));
  ASSERT_TRUE(platform::UserSelectText(window, kSlotCardCombo, u"abc(1)"));
  EXPECT_EQ(test::ControlText(window, kSlotSizeEdit), "3");  // the tool folder's card: 3 KB

  // The tool made two cards; its second name tries to leave the card folders.
  printer.dir().Write("Made one.MMF", "[CARD]\nCardSize=1024\n");
  const std::string return_file = printer.folder() + "/PLZ203.ini";
  WriteFile(return_file,
            "[Memory Card]\nFilename0=Made one\nFilename1=..\\..\\evil\n"
            "Filename2=abc(1)\n");
  SendMessageW(window, WM_COMMAND, MakeWParam(kReadReturnFileCommand, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(return_file));
  ASSERT_TRUE(platform::SheetOk(sheet));
  platform::CloseSheet(sheet);

  char name[kDevModeCardNameSize] = {};
  ASSERT_TRUE(IsDriverDevMode(output.data()));
  GetDevModeCardName(output.data(), 0, name, sizeof name);
  EXPECT_STREQ(name, "Made one");
  GetDevModeCardName(output.data(), 1, name, sizeof name);
  EXPECT_STREQ(name, "");
  GetDevModeCardName(output.data(), 2, name, sizeof name);
  EXPECT_STREQ(name, "abc(1)");
  EXPECT_EQ(GetDevModeSetting(output.data(), kParamMCSlotType1), 2);
  EXPECT_EQ(GetDevModeSetting(output.data(), kParamMCSlotType3), 2);
  EXPECT_NE(GetDevModeSetting(output.data(), kParamMCSlotType2), 2);  // its name was refused
}

}  // namespace
}  // namespace pella::config
