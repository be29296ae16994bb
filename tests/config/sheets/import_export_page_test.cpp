#include "config/sheets/import_export_page.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/label_size.h"
#include "config/sheets/property_sheets.h"
#include "config/sheets/secondary_pages.h"
#include "tests/config/config_fixture.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

constexpr char kGoodFile[] =
    "[FileInfo]\nType=Driver Configuration File\nPrinter Type=201\n"
    "[Parameters]\nPageWidth=600\nQuantity=7\n";

// The document sheet of a printer in millimetres, open on its import/export page.
class SettingsPage : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
    input_ = test::PrinterDefaultDevMode(*printer_);
    SetDevModeSetting(input_.data(), kParamUnitMM, kUnitMillimetre);
    sheet_ = std::make_unique<test::DocumentSheet>(*printer_, input_);
    ASSERT_NE(sheet_->sheet(), nullptr);
    for (int i = 0; i < platform::SheetPageCount(sheet_->sheet()); ++i)
      if (platform::SheetPageTemplate(sheet_->sheet(), i) == kImportExportTemplate) page_index_ = i;
    ASSERT_GE(page_index_, 0);
    ASSERT_TRUE(platform::SheetSwitchPage(sheet_->sheet(), page_index_));
    platform::TakeUiEvents();
  }
  void TearDown() override {
    sheet_.reset();
    printer_.reset();
    test::ConfigTest::TearDown();
  }
  HWND Page() { return platform::SheetPageWindow(sheet_->sheet(), page_index_); }
  std::string Native(const std::string& name) { return printer_->folder() + "/" + name; }
  std::string Windows(const std::string& name) { return platform::ToWindowsPath(Native(name)); }
  // Presses a button of the page with the file dialog answering `file` (empty: cancelled).
  void Press(int button, const std::string& file) {
    platform::SetFileDialogAnswer(file.empty() ? "" : Windows(file));
    ASSERT_TRUE(platform::UserClick(Page(), button));
    platform::DrainPostedMessages();
  }
  std::vector<platform::UiEvent> MessageBoxes() {
    std::vector<platform::UiEvent> boxes;
    for (auto& event : platform::TakeUiEvents())
      if (event.kind == "message-box") boxes.push_back(event);
    return boxes;
  }
  // OK; the committed setting.
  std::int32_t CommitAndRead(int setting) {
    EXPECT_TRUE(platform::SheetOk(sheet_->sheet()));
    return sheet_->Committed(setting);
  }

  std::unique_ptr<ConfigPrinter> printer_;
  std::vector<std::uint8_t> input_;
  std::unique_ptr<test::DocumentSheet> sheet_;
  int page_index_ = -1;
};

TEST_F(SettingsPage, EachPathOfThePageDoesWhatTheUserSees) {
  struct Case {
    const char* name;
    int button;
    std::string file;      // the file dialog's answer, empty when cancelled
    std::string contents;  // written into the file first (import)
    std::string box;       // part of the one message shown, empty for none
    bool imported;         // the file's Quantity 7 is committed afterwards
  };
  const std::string header = "[FileInfo]\nType=Driver Configuration File\n";
  const Case kCases[] = {
      {"export cancelled", kExportSettingsButton, "", "", "", false},
      {"export", kExportSettingsButton, "out.drs", "", "", false},
      {"export into a folder", kExportSettingsButton, "folder", "", "!!", false},
      {"import cancelled", kImportSettingsButton, "", "", "", false},
      {"import", kImportSettingsButton, "in.drs", kGoodFile, "", true},
      {"import without a printer type", kImportSettingsButton, "in.drs",
       header + "[Parameters]\nQuantity=7\n", "", true},
      {"import of another family", kImportSettingsButton, "in.drs",
       header + "Printer Type=999\n[Parameters]\nQuantity=7\n",
       "Settings being imported do not belong to the same type of printers!", false},
      {"import of no settings file", kImportSettingsButton, "in.drs", "[Parameters]\nQuantity=7\n",
       "not a driver settings file", false},
      {"import naming a file elsewhere", kImportSettingsButton, "in.drs",
       header + "[Parameters]\nQuantity=7\n[Custom Escape]\nStartPageFile=C:\\elsewhere.cmd\n",
       "outside the printer's folder", true},
      {"import of a value the printer does not take", kImportSettingsButton, "in.drs",
       header + "[Parameters]\nQuantity=7\nDarkness=99\n",
       "Refused, outside what the printer takes: Darkness=99", true},
      {"import of a file cut short", kImportSettingsButton, "in.drs",
       header + "[Parameters]\nQuantity=7", "Nothing was imported", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::filesystem::create_directory(Native("folder"));
    if (!c.contents.empty()) printer_->dir().Write(c.file, c.contents);
    // What the sheet had to apply before is set aside: the press alone decides it.
    SendMessageW(GetParent(Page()), PSM_UNCHANGED, reinterpret_cast<WPARAM>(Page()), 0);
    Press(c.button, c.file);
    // An import leaves the sheet something to apply; the other paths add nothing to apply.
    EXPECT_EQ(platform::SheetChanged(sheet_->sheet()), c.imported);
    std::vector<platform::UiEvent> boxes = MessageBoxes();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(c.box), std::string::npos) << boxes[0].text;
    }
    if (c.button == kExportSettingsButton && !c.file.empty() && c.box.empty()) {
      std::string text = test::ReadFileBytes(Native(c.file));
      EXPECT_NE(text.find("Type=Driver Configuration File"), std::string::npos);
      EXPECT_NE(text.find("Printer Type=201"), std::string::npos);
    }
    EXPECT_EQ(CommitAndRead(kParamQuantity),
              c.imported ? 7 : GetDevModeSetting(input_.data(), kParamQuantity));
  }
}

// A card file of the printer's folder that exists with other contents is replaced only when the
// user says yes to the page's question.
TEST_F(SettingsPage, ACardFileOthersMayShareIsReplacedOnlyWithAYes) {
  const std::string theirs = "[CARD]\r\nCardSize=4096\r\n";
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    printer_->dir().Write("Shared.MMF", theirs);
    printer_->dir().Write("in.drs", std::string(kGoodFile) +
                                        "[MemoryCard0]\nFileName=Shared\nCardSize=1024\n");
    platform::SetMessageBoxAnswers({answer, IDOK});
    Press(kImportSettingsButton, "in.drs");
    std::vector<platform::UiEvent> boxes = MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].text.find("Shared"), std::string::npos) << boxes[0].text;
    const std::string card = test::ReadFileBytes(Native("Shared.MMF"));
    if (answer == IDYES)
      EXPECT_NE(card.find("CardSize=1024"), std::string::npos) << card;
    else
      EXPECT_EQ(card, theirs);
  }
}

TEST_F(SettingsPage, ImportedSettingsReachTheCommitThroughTheOpenPages) {
  printer_->dir().Write("in.drs", kGoodFile);
  Press(kImportSettingsButton, "in.drs");
  // The main page, open since the sheet started, shows the imported width and commits it.
  char width[32] = {};
  GetDlgItemTextA(platform::SheetPageWindow(sheet_->sheet(), 0), kWidthField, width, sizeof width);
  EXPECT_STREQ(width, "60.00");
  EXPECT_TRUE(platform::SheetChanged(sheet_->sheet()));
  EXPECT_EQ(CommitAndRead(kParamPageWidth), 600);
}

TEST_F(SettingsPage, ExportLeavesEditsOfAnotherPageUnsavedAndKept) {
  // On the custom commands page a command for the start of each page is being typed; the export
  // is pressed on the import/export page meanwhile (as another program could).
  int commands = -1;
  for (int i = 0; i < platform::SheetPageCount(sheet_->sheet()); ++i)
    if (platform::SheetPageTemplate(sheet_->sheet(), i) == kCustomCommandsTemplate) commands = i;
  ASSERT_TRUE(platform::SheetSwitchPage(sheet_->sheet(), commands));
  HWND page = platform::SheetPageWindow(sheet_->sheet(), commands);
  ASSERT_TRUE(platform::UserSelect(page, 102, 2));  // the page's start and end
  ASSERT_TRUE(platform::UserSelect(page, 109, 2));  // a text at its start
  ASSERT_TRUE(platform::UserType(page, 100, u"^FXtyped"));
  Press(kExportSettingsButton, "out.drs");
  std::string text = test::ReadFileBytes(Native("out.drs"));
  EXPECT_NE(text.find("[Custom Escape]"), std::string::npos) << text;
  EXPECT_EQ(text.find("typed"), std::string::npos) << text;
  // The edit is still the page's, and OK commits it.
  EXPECT_TRUE(platform::SheetOk(sheet_->sheet()));
  const std::uint8_t* committed = sheet_->output().data();
  EXPECT_EQ(LoadI16(committed + CustomCommandModeOffset(2, 0)), kCommandText);
  EXPECT_STREQ(reinterpret_cast<const char*>(committed + CustomCommandFieldOffset(2, 0)),
               "^FXtyped");
}

// Without open pages (a session whose main page never opened) the import alone brings the main
// page's values of the UiData to the imported settings, which the commit then writes.
class SettingsPageAlone : public test::ConfigTest {};

TEST_F(SettingsPageAlone, AnImportIsCommittedWithoutTheMainPage) {
  ConfigPrinter printer("PLZ203.DAT");
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  printer.dir().Write("in.drs", kGoodFile);
  platform::SetFileDialogAnswer(platform::ToWindowsPath(printer.folder() + "/in.drs"));
  EXPECT_EQ(ImportFromPage(nullptr, &session->ui), SettingsPageOutcome::kDone);
  std::vector<std::uint8_t> committed(kDriverDevModeSize);
  UiDataToDevmode(session->definition, &session->ui, committed.data(), printer.handle());
  EXPECT_EQ(GetDevModeSetting(committed.data(), kParamPageWidth), 600);
  EXPECT_EQ(GetDevModeSetting(committed.data(), kParamQuantity), 7);
  DestroySession(session, false);
}

}  // namespace
}  // namespace pella::config
