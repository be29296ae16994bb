#include "config/language_resources.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "common/definitions/resource_string_offset.h"
#include "config/sheets/ui_data.h"
#include "tests/config/config_fixture.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

constexpr char kGermanPack[] =
    "PELLA-RESOURCE-PACK 1\n"
    "string 405 Deutsch\n"
    "string 403 Slowenisch\n";

class LanguageResources : public test::ConfigTest {
 protected:
  // A printer whose folder holds the English pack and, when asked, the German one, and whose
  // language file (when a stored value is given) chooses the language.
  void SetUpPrinter(int stored_language, bool german) {
    printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
    printer_->dir().Write("QLXENG50.DLL",
                          test::ReadFileBytes(PELLA_SOURCE_DIR "/data/resources/QLXENG50.DLL"));
    if (german) printer_->dir().Write("QLXGER50.DLL", kGermanPack);
    if (stored_language) WriteLanguage(stored_language);
    PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer_->handle());
    ASSERT_NE(definition, nullptr);  // reads the language file
    FreePrinterDefinition(definition);
    ui_.magic = kUiDataMagic;
    ui_.printer = printer_->handle();
  }
  void WriteLanguage(int stored) {
    std::string bytes = {1, 0, static_cast<char>(stored), 0};
    printer_->dir().Write("ZKLANG.DAT", bytes);
  }
  std::string LanguageFile() const {
    std::string path = printer_->folder() + "/ZKLANG.DAT";
    return std::filesystem::exists(path) ? test::ReadFileBytes(path) : "";
  }
  std::string ResString(UINT id) {
    char text[64] = {};
    LoadResString(id, text, sizeof text);
    return text;
  }
  std::unique_ptr<ConfigPrinter> printer_;
  UiData ui_{};
};

TEST_F(LanguageResources, GermanIsLoadedBesideEnglishAndFallsBackToIt) {
  SetUpPrinter(4, true);  // stored 4: language 5
  EXPECT_EQ(CurrentLanguageIndex(), 5);
  EXPECT_EQ(LoadResourceLibraries(&ui_), 1);
  EXPECT_NE(PrimaryLibrary(), EnglishLibrary());
  EXPECT_NE(EnglishLibrary(), test::ConfigTestModule());
  EXPECT_EQ(ResString(405), "Deutsch");
  EXPECT_EQ(ResString(153), "cm");  // missing in German: the English text
  EXPECT_STREQ(GetResString(9999), "<UNKNOWN>");
  // The German pack has no templates: the language dialog comes from the English one (and,
  // with no script to play it, is cancelled rather than failing with -1).
  EXPECT_EQ(OpenLanguageDialog(nullptr, &ui_), IDCANCEL);
  FreeResourceLibraries();
  EXPECT_EQ(PrimaryLibrary(), nullptr);
}

TEST_F(LanguageResources, EnglishAndLanguagesWithoutARowUseEnglishAlone) {
  SetUpPrinter(1, true);
  EXPECT_EQ(CurrentLanguageIndex(), 1);
  EXPECT_EQ(LoadResourceLibraries(&ui_), 0);
  EXPECT_EQ(PrimaryLibrary(), EnglishLibrary());
  FreeResourceLibraries();
  SetResourceStringOffset(1000);  // language 2 has no row
  EXPECT_EQ(LoadResourceLibraries(&ui_), 0);
  EXPECT_EQ(PrimaryLibrary(), EnglishLibrary());
  EXPECT_EQ(ResString(405), "German");
  FreeResourceLibraries();
  // A language whose library is missing uses English as its primary library.
  SetResourceStringOffset(6000);  // language 7, French
  EXPECT_EQ(LoadResourceLibraries(&ui_), 1);
  EXPECT_EQ(PrimaryLibrary(), EnglishLibrary());
  FreeResourceLibraries();
}

TEST_F(LanguageResources, SheetsShareThePairUntilTheLastLetsGo) {
  SetUpPrinter(4, true);
  LoadResourceLibraries(&ui_);
  HMODULE german = PrimaryLibrary();
  LoadResourceLibraries(&ui_);
  EXPECT_EQ(PrimaryLibrary(), german);
  FreeResourceLibraries();
  EXPECT_EQ(PrimaryLibrary(), german);
  EXPECT_EQ(ResString(405), "Deutsch");
  FreeResourceLibraries();
  EXPECT_EQ(PrimaryLibrary(), nullptr);
}

TEST_F(LanguageResources, WithoutADataFileTheLibrarysOwnResourcesServe) {
  UiData ui{};
  ui.magic = kUiDataMagic;
  EXPECT_EQ(LoadResourceLibraries(&ui), 0);
  EXPECT_EQ(PrimaryLibrary(), test::ConfigTestModule());
  EXPECT_EQ(EnglishLibrary(), test::ConfigTestModule());
  EXPECT_EQ(ResString(287), "Invalid DEVMODE size.");
  FreeResourceLibraries();
  EXPECT_EQ(PrimaryLibrary(), nullptr);
}

// The user's acts on the language dialog, chosen by the test.
struct LanguageActs {
  std::u16string choice;
  bool leave_then_ok = false;  // the save command, then the file removed, then OK
  std::string* file_between = nullptr;
  std::string folder;
};

void PlayLanguageDialog(HWND dialog, void* context) {
  auto* acts = static_cast<LanguageActs*>(context);
  ASSERT_TRUE(platform::UserSelectText(dialog, kLanguageCombo, acts->choice));
  if (acts->leave_then_ok) {
    SendMessageW(dialog, WM_COMMAND, MakeWParam(kStoreControlsCommand, 0), 0);
    std::string path = acts->folder + "/ZKLANG.DAT";
    if (acts->file_between && std::filesystem::exists(path)) {
      *acts->file_between = test::ReadFileBytes(path);
      std::filesystem::remove(path);
    }
  }
  platform::UserClick(dialog, IDOK);
}

TEST_F(LanguageResources, TheLanguageFileIsWrittenOnceAndOnlyForAChange) {
  struct Case {
    const char* what;
    int stored;  // language file before (0 none)
    std::u16string choice;
    std::string written;  // the file after OK, empty when not written
  };
  const Case kCases[] = {
      {"Slovenian", 1, u"Slovenian", std::string("\x01\x00\x02\x00", 4)},
      {"English after German", 4, u"English", std::string("\x01\x00\x01\x00", 4)},
      {"Japanese", 0, u"Japanese", std::string("\x01\x00\x1A\x00", 4)},
      {"the language in effect", 4, u"German", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SetUpPrinter(c.stored, false);
    std::filesystem::remove(printer_->folder() + "/ZKLANG.DAT");
    LoadResourceLibraries(&ui_);
    LanguageActs acts{c.choice, false, nullptr, ""};
    platform::SetModalScript(kLanguagePageTemplate, PlayLanguageDialog, &acts);
    EXPECT_EQ(OpenLanguageDialog(nullptr, &ui_), IDOK);
    EXPECT_EQ(ui_.current_subdialog, kLanguagePageTemplate);
    EXPECT_EQ(LanguageFile(), c.written);
    EXPECT_FALSE(std::filesystem::exists(printer_->folder() + "/ZKLANG.DAT.new"));
    FreeResourceLibraries();
    platform::ClearModalScripts();
  }
}

TEST_F(LanguageResources, LeavingThePageSavesAndOkDoesNotSaveAgain) {
  SetUpPrinter(1, false);
  LoadResourceLibraries(&ui_);
  std::string between;
  LanguageActs acts{u"Slovenian", true, &between, printer_->folder()};
  platform::SetModalScript(kLanguagePageTemplate, PlayLanguageDialog, &acts);
  EXPECT_EQ(OpenLanguageDialog(nullptr, &ui_), IDOK);
  EXPECT_EQ(between, std::string("\x01\x00\x02\x00", 4));
  EXPECT_EQ(LanguageFile(), "");  // removed after the save; OK wrote nothing more
  FreeResourceLibraries();
}

TEST_F(LanguageResources, ABadBlockEndsTheDialogAndAFolderWithoutRightsWarns) {
  SetUpPrinter(1, false);
  LoadResourceLibraries(&ui_);
  UiData bad{};
  EXPECT_EQ(OpenLanguageDialog(nullptr, &bad), IDCANCEL);
  FreeResourceLibraries();
  // The file cannot be created: a folder stands in its place, which refuses the superuser too.
  std::filesystem::remove(printer_->folder() + "/ZKLANG.DAT");
  std::filesystem::create_directory(printer_->folder() + "/ZKLANG.DAT");
  EXPECT_EQ(WriteLanguageFile(printer_->handle(), 3), 0);
  EXPECT_TRUE(std::filesystem::is_directory(printer_->folder() + "/ZKLANG.DAT"));
  std::vector<platform::UiEvent> events = platform::TakeUiEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].caption, "Warning");
  EXPECT_EQ(events[0].text.rfind("Access denied !!\n", 0), 0u);
}

// A later English sheet shares the German pair the first sheet loaded; the German library is
// released with the last sheet, not lost.
TEST_F(LanguageResources, ALaterEnglishSheetKeepsTheLoadedPair) {
  SetUpPrinter(4, true);
  EXPECT_EQ(LoadResourceLibraries(&ui_), 1);
  HMODULE german = PrimaryLibrary();
  SetResourceStringOffset(0);  // the language is English now
  LoadResourceLibraries(&ui_);
  EXPECT_EQ(PrimaryLibrary(), german);
  EXPECT_EQ(ResString(405), "Deutsch");
  FreeResourceLibraries();
  FreeResourceLibraries();
  EXPECT_EQ(PrimaryLibrary(), nullptr);
  // Freed: the German library's texts are gone with it.
  char text[32] = {};
  EXPECT_EQ(LoadStringA(german, 405, text, sizeof text), 0);
}

}  // namespace
}  // namespace pella::config
