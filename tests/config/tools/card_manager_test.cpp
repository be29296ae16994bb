#include "config/tools/card_manager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "config/language_resources.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"
#include "tests/support/test_support.h"
#include "win/profile.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ControlText;
using test::Press;
using test::Select;

constexpr char kCard[] = "[CARD]\r\nCARDSIZE=2048\r\nDESCRIPTION=Labels\r\n";

// A printer whose data file lies in a fresh folder, under a stand-in root of its own (so the
// Glyphator folder of the common application-data folder is the test's own).
class CardManager : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    PlatformSetRoot(root_.path().c_str());
    printer_ = std::make_unique<test::ConfigPrinter>("PLZ203.DAT");
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    platform::ClearModalScripts();
    if (session_) DestroySession(session_, false);
    printer_.reset();
    ReleaseIniCache(true);
    PlatformSetRoot(nullptr);
    test::ConfigTest::TearDown();
  }
  UiData* ui() { return &session_->ui; }
  std::string DataFolder() const { return printer_->folder(); }
  std::string GlyphatorFolder() const { return root_.path() + "/drives/c/ProgramData/Glyphator"; }
  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ReleaseIniCache(true);
  }
  static std::string Read(const std::string& path) {
    return std::filesystem::exists(path) ? test::ReadFileBytes(path) : "<none>";
  }
  static std::string Win(const std::string& path) { return platform::ToWindowsPath(path); }
  static std::string Value(const std::string& path, const char* section, const char* key) {
    char text[400] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, Win(path).c_str());
    return text;
  }
  // Plays `look` on the card manager while it is open.
  void RunManager(const std::function<void(HWND)>& look) {
    EXPECT_NE(
        test::WhileOpen(kCardManagerTemplate, look, [&] { return ShowCardManager(nullptr, ui()); }),
        -1);
  }

  test::TempDir root_;
  test::TempDir sources_;
  std::unique_ptr<test::ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
};

TEST_F(CardManager, ImportCopiesTheFileAsACardAndReplacesOneOnlyAfterYes) {
  const std::string old_card = std::string(kCard) + "ORGNAME=old\r\n";
  const std::string source = sources_.path() + "/Card.bin";
  struct Case {
    const char* name;
    bool card_exists;  // Card.MMF lies beside the data file before the import
    int ask;
    int answer;
    int result;
    bool replaced;  // the card file holds the source afterwards
    int questions;  // replace questions asked
  };
  const Case kCases[] = {
      {"a new card is copied without a question", false, 1, IDNO, 1, true, 0},
      // The question is judged by the file, not by a list: a call without the manager's list
      // still asks before an existing card is overwritten.
      {"an existing card is kept when the user says No", true, 1, IDNO, 0, false, 1},
      {"an existing card is replaced after Yes", true, 1, IDYES, 1, true, 1},
      {"without asking the card is replaced", true, 0, IDNO, 1, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string card = DataFolder() + "/Card.MMF";
    std::filesystem::remove(card);
    if (c.card_exists) Write(card, old_card);
    Write(source, "[CARD]\r\nCARDSIZE=1024\r\nDESCRIPTION=New\r\n");
    platform::TakeUiEvents();
    platform::SetMessageBoxAnswer(c.answer);
    EXPECT_EQ(ImportMemoryCard(nullptr, Win(source).c_str(), ui(), c.ask), c.result);
    EXPECT_EQ(test::MessageBoxesShown().size(), static_cast<std::size_t>(c.questions));
    if (c.replaced) {
      EXPECT_EQ(Value(card, "CARD", "DESCRIPTION"), "New");
      EXPECT_EQ(Value(card, "CARD", "ORGNAME"), Win(source));
    } else {
      EXPECT_EQ(Read(card), old_card);
    }
  }
}

TEST_F(CardManager, ImportRefusesNamesThatCannotNameACardAndKeepsTheCardItsOwnSource) {
  // The card file imported from itself, however its path is spelt: nothing is copied (a copy
  // onto itself would empty it), and it is a success.
  const std::string card = DataFolder() + "/Self.MMF";
  Write(card, kCard);
  platform::SetMessageBoxAnswer(IDYES);
  for (const std::string& spelling :
       {Win(card), Win(DataFolder()) + "\\.\\Self.MMF", Win(DataFolder()) + "\\\\Self.MMF",
        Win(DataFolder()) + "\\sub\\..\\SELF.mmf"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(ImportMemoryCard(nullptr, spelling.c_str(), ui(), 1), 1);
    EXPECT_EQ(Read(card), kCard);
  }
  EXPECT_TRUE(test::MessageBoxesShown().empty());

  const std::string long_name(80, 'n');
  const std::string refused[] = {
      "Card(1).bin",       // the list would read (1) as the Glyphator folder's mark
      "Card(0).mmf",       // and (0) as the data folder's
      long_name + ".bin",  // longer than a slot's card name
      "Tab\tName.bin",     // a control character
      "x..y.bin",          // ".." in the name
  };
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    Write(sources_.path() + "/" + name, kCard);
    const std::size_t before = std::distance(std::filesystem::directory_iterator(DataFolder()),
                                             std::filesystem::directory_iterator());
    EXPECT_EQ(ImportMemoryCard(nullptr, Win(sources_.path() + "/" + name).c_str(), ui(), 1), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DataFolder()),
                            std::filesystem::directory_iterator()),
              static_cast<std::ptrdiff_t>(before));
  }

  // A source that cannot be read: a failure with the file error, and no card.
  platform::TakeUiEvents();
  EXPECT_EQ(ImportMemoryCard(nullptr, Win(sources_.path() + "/Missing.bin").c_str(), ui(), 1), 0);
  EXPECT_EQ(Read(DataFolder() + "/Missing.MMF"), "<none>");
  EXPECT_EQ(test::MessageBoxesShown(), std::vector<std::string>{"Warning: File not found !!\n"});
}

TEST_F(CardManager, DeleteAsksForTheCardAndForEachSlotThatUsesIt) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    bool deleted;
    const char* slot2;  // slot 2's card name afterwards
  };
  const Case kCases[] = {
      {"No to deleting keeps everything", {IDNO}, false, "Shop"},
      {"No for the slot keeps the card and the slot's name", {IDYES, IDNO}, false, "Shop"},
      {"Yes to both deletes the card and clears the slot", {IDYES, IDYES}, true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string card = DataFolder() + "/Shop.MMF";
    Write(card, kCard);
    ASSERT_TRUE(SetDevModeCardName(ui()->working_devmode, 2, "Shop"));
    ASSERT_TRUE(SetDevModeCardName(ui()->working_devmode, 0, "shop"));  // another case: not it
    platform::TakeUiEvents();
    platform::SetMessageBoxAnswers(c.answers);
    EXPECT_EQ(DeleteMemoryCard(nullptr, ui(), "Shop"), c.deleted ? 1 : 0);
    EXPECT_EQ(test::MessageBoxesShown().size(), c.answers.size());
    EXPECT_EQ(std::filesystem::exists(card), !c.deleted);
    char name[kDevModeCardNameSize] = {};
    GetDevModeCardName(ui()->working_devmode, 2, name, sizeof name);
    EXPECT_STREQ(name, c.slot2);
    GetDevModeCardName(ui()->working_devmode, 0, name, sizeof name);
    EXPECT_STREQ(name, "shop");
  }
}

TEST_F(CardManager, DeleteReachesOnlyTheCardFileTheNameStandsFor) {
  Write(GlyphatorFolder() + "/Both.MMF", kCard);
  Write(DataFolder() + "/Both.MMF", kCard);
  Write(DataFolder() + "/Other.MMF", kCard);
  platform::SetMessageBoxAnswer(IDYES);
  // "(1)" is the Glyphator folder's card; the data folder's stays.
  EXPECT_EQ(DeleteMemoryCard(nullptr, ui(), "Both(1)"), 1);
  EXPECT_FALSE(std::filesystem::exists(GlyphatorFolder() + "/Both.MMF"));
  EXPECT_TRUE(std::filesystem::exists(DataFolder() + "/Both.MMF"));
  // Names that are no plain card name delete nothing and ask nothing.
  platform::TakeUiEvents();
  for (const char* name : {"..\\Other", "sub\\Other", "", " Other"})
    EXPECT_EQ(DeleteMemoryCard(nullptr, ui(), name), 0) << name;
  EXPECT_TRUE(test::MessageBoxesShown().empty());
  EXPECT_TRUE(std::filesystem::exists(DataFolder() + "/Other.MMF"));
}

TEST_F(CardManager, StatusComparesTheCardWithItsSource) {
  const std::string source = sources_.path() + "/Src.bin";
  Write(source, "x");
  const auto now = std::filesystem::file_time_type::clock::now();
  struct Case {
    const char* name;
    const char* card_name;
    const char* card;        // card file text, null for no file
    int source_age_seconds;  // the source's age against the card's (negative: newer)
    int status;
  };
  const std::string with_source = std::string(kCard) + "ORGNAME=" + Win(source) + "\r\n";
  const std::string with_missing = std::string(kCard) + "ORGNAME=" + Win(source) + ".gone\r\n";
  const Case kCases[] = {
      {"no name", "", nullptr, 0, kCardNotChosen},
      {"a name beginning with a blank", " Card", kCard, 0, kCardNotChosen},
      {"no card file", "Card", nullptr, 0, kCardUnreadable},
      {"no source noted", "Card", kCard, 0, kCardSourceUnknown},
      {"the source is gone", "Card", with_missing.c_str(), 0, kCardSourceUnknown},
      {"the source changed after the import", "Card", with_source.c_str(), -60, kCardSourceNewer},
      {"the card is newer than its source", "Card", with_source.c_str(), 60, kCardUpToDate},
      {"the source as old as the card", "Card", with_source.c_str(), 0, kCardUpToDate},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string card = DataFolder() + "/Card.MMF";
    std::filesystem::remove(card);
    if (c.card) {
      Write(card, c.card);
      std::filesystem::last_write_time(card, now);
      std::filesystem::last_write_time(source, now - std::chrono::seconds(c.source_age_seconds));
    }
    EXPECT_EQ(GetCardStatus(ui(), c.card_name), c.status);
  }
}

TEST_F(CardManager, TheManagerListsBothFoldersAndReimportsAChangedCard) {
  const std::string source = sources_.path() + "/Fresh.bin";
  Write(source, "[CARD]\r\nCARDSIZE=1024\r\nDESCRIPTION=Newer\r\n");
  Write(DataFolder() + "/Fresh.MMF", std::string(kCard) + "ORGNAME=" + Win(source) + "\r\n");
  std::filesystem::last_write_time(
      source,
      std::filesystem::last_write_time(DataFolder() + "/Fresh.MMF") + std::chrono::seconds(60));
  Write(DataFolder() + "/abc.MMF", kCard);
  Write(GlyphatorFolder() + "/ABC.mmf", kCard);
  Write(GlyphatorFolder() + "/Tool.MMF", kCard);
  std::filesystem::create_directories(DataFolder() + "/Folder.MMF");  // not a card
  // Names the list could not resolve back to their own file: "(1)" would read as the Glyphator
  // folder's card, and ".." is no plain name.
  Write(DataFolder() + "/Marked(1).MMF", kCard);
  Write(DataFolder() + "/a..b.MMF", kCard);
  Write(GlyphatorFolder() + "/Marked(0).MMF", kCard);

  std::vector<std::string> listed;
  RunManager([&](HWND dialog) {
    listed = test::ItemTexts(dialog, kCardList);
    ASSERT_TRUE(test::PlayActs(dialog, {Select(kCardList, "Fresh")}));
    EXPECT_EQ(ControlText(dialog, kCardSourceText), Win(source));
    EXPECT_EQ(ControlText(dialog, kCardStatusText), GetResString(kCardSourceNewer));
    // The update re-imports the card from its source without a question.
    platform::SetMessageBoxAnswer(IDNO);
    EXPECT_TRUE(test::PlayActs(dialog, {Press(kCardUpdateButton)}));
    ASSERT_TRUE(test::PlayActs(dialog, {Select(kCardList, "Tool")}));
    EXPECT_EQ(ControlText(dialog, kCardSourceText), "?");
    EXPECT_EQ(ControlText(dialog, kCardStatusText), GetResString(kCardSourceUnknown));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kCardUpdateButton)));
    SendMessageW(dialog, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
  });
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"ABC(1)", "Fresh", "Tool", "abc(0)"}));
  EXPECT_EQ(Value(DataFolder() + "/Fresh.MMF", "CARD", "DESCRIPTION"), "Newer");
  EXPECT_EQ(Value(DataFolder() + "/Fresh.MMF", "CARD", "ORGNAME"), Win(source));
}

TEST_F(CardManager, UpdateAsksBeforeItWouldReplaceAnotherCard) {
  // The card Mine notes a source named Theirs: re-importing it lands on Theirs.MMF.
  const std::string source = sources_.path() + "/Theirs.bin";
  Write(source, kCard);
  Write(DataFolder() + "/Mine.MMF", std::string(kCard) + "ORGNAME=" + Win(source) + "\r\n");
  const std::string theirs = std::string(kCard) + "DESCRIPTION=Keep\r\n";
  Write(DataFolder() + "/Theirs.MMF", theirs);
  std::filesystem::last_write_time(
      source,
      std::filesystem::last_write_time(DataFolder() + "/Mine.MMF") + std::chrono::seconds(60));
  RunManager([&](HWND dialog) {
    ASSERT_TRUE(test::PlayActs(dialog, {Select(kCardList, "Mine")}));
    platform::TakeUiEvents();
    platform::SetMessageBoxAnswer(IDNO);
    EXPECT_TRUE(test::PlayActs(dialog, {Press(kCardUpdateButton)}));
    EXPECT_EQ(test::MessageBoxesShown().size(), 1u);
  });
  EXPECT_EQ(Read(DataFolder() + "/Theirs.MMF"), theirs);
}

TEST_F(CardManager, TheContentsViewListsTheRunOfDownloadedFontsAndGraphics) {
  Write(DataFolder() + "/Fonts.MMF",
        std::string(kCard) +
            "ORGNAME=C:\\cards\\fonts.bin\r\n"
            "[FONT0]\r\nDownloaded=1\r\nDownloadId=7\r\nName=Small\r\n"
            "[FONT1]\r\nDownloaded=0\r\nName=Large\r\n"
            "[FONT2]\r\nName=Not in the run\r\n"
            "[FONT3]\r\nDownloaded=1\r\nName=After the end\r\n"
            "[GRAPHIC0]\r\nDownloaded=1\r\nDownloadId=3\r\n"
            "Name=C:\\pictures\\logo.pcx\r\nWidth=120\r\nHeight=40\r\n");
  bool shown = false;
  platform::SetModalScript(
      kCardContentsTemplate,
      [](HWND dialog, void* context) {
        *static_cast<bool*>(context) = true;
        EXPECT_EQ(test::ItemTexts(dialog, kCardFontList),
                  (std::vector<std::string>{"Small", "Large"}));
        EXPECT_EQ(test::ItemTexts(dialog, kCardGraphicList), std::vector<std::string>{"logo.pcx"});
        EXPECT_EQ(ControlText(dialog, kCardSizeText), "2 KB");
        EXPECT_EQ(ControlText(dialog, kCardDescriptionText), "Labels");
        EXPECT_EQ(ControlText(dialog, kCardSourcePathText), "C:\\cards\\fonts.bin");
        EXPECT_EQ(ControlText(dialog, kCardFontState), std::string(GetResString(173)) + ", ID = 7");
        EXPECT_EQ(ControlText(dialog, kCardPreviewText), "ABCabc");
        EXPECT_EQ(ControlText(dialog, kCardGraphicName), "C:\\pictures\\logo.pcx");
        EXPECT_EQ(ControlText(dialog, kCardGraphicWidth), std::string("120 ") + GetResString(175));
        ASSERT_TRUE(test::PlayActs(
            dialog, {test::Choose(kCardFontList, 1), test::Type(kCardSampleEdit, "Zz")}));
        EXPECT_EQ(ControlText(dialog, kCardFontState), GetResString(174));
        EXPECT_EQ(ControlText(dialog, kCardPreviewText), "Zz");
      },
      &shown);
  EXPECT_EQ(ShowCardContents(nullptr, ui(), "Fonts"), IDCANCEL);
  EXPECT_TRUE(shown);
  // A name that is no plain card name opens nothing.
  EXPECT_EQ(ShowCardContents(nullptr, ui(), "..\\Fonts"), -1);
}

}  // namespace
}  // namespace pella::config
