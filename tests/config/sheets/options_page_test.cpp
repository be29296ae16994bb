#include "config/sheets/options_page.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "config/language_resources.h"
#include "config/sheets/binding_tables.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

class OptionsPage : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    std::string path = platform::ToWindowsPath(test::FixturePath("config/options_pack.res"));
    pack_ = LoadLibraryA(path.c_str());
    ASSERT_NE(pack_, nullptr);
    printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    platform::ResetUi();
    if (session_) DestroySession(session_, false);
    printer_.reset();
    FreeLibrary(pack_);
    test::ConfigTest::TearDown();
  }
  UiData* ui() { return &session_->ui; }
  void* devmode() { return session_->ui.working_devmode; }
  void SetConstant(int id, std::int32_t value) {
    session_->definition->resolution.printer_constants[id - 800] = value;
  }
  void SetSetting(int id, std::int32_t value) { SetDevModeSetting(devmode(), id, value); }
  std::int32_t Setting(int id) { return GetDevModeSetting(devmode(), id); }
  // The options page of template t from the test pack, as the sheet makes it.
  HWND Open(int t) {
    SetConstant(kParamAdvancedDlg, t);
    record_ = PROPSHEETPAGEW{};
    record_.dwSize = sizeof record_;
    record_.lParam = reinterpret_cast<LPARAM>(ui());
    return CreateDialogParamW(pack_, MakeIntResourceW(static_cast<WORD>(t)), nullptr,
                              OptionsPageProc, reinterpret_cast<LPARAM>(&record_));
  }
  static std::string Text(HWND page, int id) {
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
  }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }

  HMODULE pack_ = nullptr;
  std::unique_ptr<ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
  PROPSHEETPAGEW record_{};
};

TEST_F(OptionsPage, CutterGroupFollowsCutEnabledAndTheTemplate) {
  struct Case {
    const char* name;
    int t, cut_enabled;
    std::int32_t cutter, batch, advanced;
    int checked;        // the one of 301, 302, 303, 312 that is checked, 0 none
    const char* count;  // null: the count field is the binding tables' own
    bool count_enabled;
    std::int32_t advanced_after;
  };
  const Case kCases[] = {
      {"batch turns the advanced cut on", 203, 2, 0, 1, 0, 312, "0", false, 1},
      {"a count", 218, 2, 5, 0, 0, 302, "5", true, 0},
      {"per batch", 218, 2, 0, 1, 0, 301, "0", false, 0},
      {"nothing", 203, 2, 0, 0, 0, 303, "0", false, 0},
      {"one's count, no cut", 243, 1, 0, 0, 0, 303, "0", false, 0},
      {"one's count", 243, 1, -3, 0, 0, 302, "-3", true, 0},
      {"one's advanced cut", 218, 1, 4, 0, 1, 312, "0", false, 1},
      {"no cutter", 203, 0, 7, 0, 0, 303, nullptr, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetConstant(kParamCutEnabled, c.cut_enabled);
    SetConstant(kParamCutValue, 0);
    SetSetting(kParamCutter, c.cutter);
    SetSetting(kParamBatchCut, c.batch);
    SetSetting(kParamAdvancedCut, c.advanced);
    HWND page = Open(c.t);
    ASSERT_NE(page, nullptr);
    for (int id : {301, 302, 303, 312}) EXPECT_EQ(Checked(page, id), id == c.checked) << id;
    if (c.count) {
      EXPECT_EQ(Text(page, 304), c.count);
    }
    EXPECT_EQ(Enabled(page, 304), c.count_enabled);
    EXPECT_EQ(Setting(kParamAdvancedCut), c.advanced_after);
    DestroyWindow(page);
  }
}

TEST_F(OptionsPage, StoredCutSettings) {
  struct Case {
    const char* name;
    int t, cut_enabled;
    int click;  // a control clicked after the page opened, 0 none
    const char* count;
    std::int32_t cutter, batch, used;
  };
  const Case kCases[] = {
      {"a count", 203, 2, 302, "12", 12, 0, 1},
      {"per batch", 203, 2, 301, "12", 0, 1, 1},
      {"a sensing box cuts nothing whatever the count", 218, 2, 126, "12", 0, 0, 0},
      {"a negative count is none", 218, 2, 302, "-4", 0, 0, 0},
      {"one's count", 243, 1, 302, "3", 3, 0, 1},
      {"one's none", 243, 1, 303, "3", 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetConstant(kParamCutEnabled, c.cut_enabled);
    SetConstant(kParamCutValue, 0);
    SetSetting(kParamCutter, 0);
    SetSetting(kParamBatchCut, 0);
    SetSetting(kParamAdvancedCut, 0);
    HWND page = Open(c.t);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(platform::UserClick(page, c.click));
    SetDlgItemTextA(page, 304, c.count);
    EXPECT_EQ(ReadModelPageControls(page, devmode(), session_->definition), 1);
    EXPECT_EQ(Setting(kParamCutter), c.cutter);
    EXPECT_EQ(Setting(kParamBatchCut), c.batch);
    EXPECT_EQ(Setting(kParamCutterUsed), c.used);
    // Template 203 prints in the mode of its cut.
    if (c.t == 203) {
      EXPECT_EQ(Setting(kParamPrintMode), c.cutter);
    }
    DestroyWindow(page);
  }
}

TEST_F(OptionsPage, PrintModeComboFollowsTheTable) {
  struct Case {
    std::int32_t media, mode;
    std::vector<std::u16string> names;
    int shown;
  };
  const Case kCases[] = {
      {2, 4, {u"Tear off", u"Peel off", u"Rewind"}, 2},
      {2, 2, {u"Tear off", u"Peel off", u"Rewind"}, 0},
      {3, 8, {u"Tear off", u"Cutter"}, 1},
      {4, 5, {u"Tear off", u"Rewind"}, 0},
      {0, 6, {u"Tear off"}, 0},  // not in the row: the first entry
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.media * 10 + c.mode);
    SetSetting(kParamPauseLabel, c.media);
    SetSetting(kParamPrintMode, c.mode);
    HWND page = Open(217);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SendDlgItemMessageW(page, 152, CB_GETCURSEL, 0, 0), c.media);
    EXPECT_EQ(platform::ControlItems(page, 150), c.names);
    EXPECT_EQ(SendDlgItemMessageW(page, 150, CB_GETCURSEL, 0, 0), c.shown);
    DestroyWindow(page);
  }
}

TEST_F(OptionsPage, MediaAndPrintModeStoredFromTheCombos) {
  SetSetting(kParamPauseLabel, 0);
  SetSetting(kParamPrintMode, 0);
  HWND page = Open(217);
  ASSERT_NE(page, nullptr);
  // A new media choice refills the print modes.
  ASSERT_TRUE(platform::UserSelect(page, 152, 2));
  ASSERT_EQ(platform::ControlItems(page, 150).size(), 3u);
  ASSERT_TRUE(platform::UserSelect(page, 150, 2));
  ReadMediaTypeCombos(page, devmode(), session_->definition);
  EXPECT_EQ(Setting(kParamPauseLabel), 2);
  EXPECT_EQ(Setting(kParamPrintMode), 4);
  // A cell without a print mode stores -1.
  ASSERT_TRUE(platform::UserSelect(page, 152, 3));
  SendDlgItemMessageW(page, 150, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Extra"));
  SendDlgItemMessageW(page, 150, CB_SETCURSEL, 2, 0);
  ReadMediaTypeCombos(page, devmode(), session_->definition);
  EXPECT_EQ(Setting(kParamPauseLabel), 3);
  EXPECT_EQ(Setting(kParamPrintMode), -1);
  DestroyWindow(page);
}

TEST_F(OptionsPage, ScrollBarsStepAndShowTheirTexts) {
  enum : int { kLineLeft, kLineRight, kPageLeft, kPageRight, kThumb, kTrack, kLeft, kRight };
  struct Case {
    int bar, minimum, maximum, start, code, position;
    int moved;
    int text_control;
    const char* text;  // "" when no text is written
  };
  const Case kCases[] = {
      {113, 0, 5, 2, kPageRight, 0, 3, 116, "60%"},  // a page is at least 1
      {113, 0, 100, 50, kPageLeft, 0, 40, 116, "40%"},
      {113, 0, 0, 0, kLineRight, 0, 0, 116, "0%"},
      {113, 50, 150, 60, kThumb, 100, 100, 116, "100%"},  // the position, not its distance
      {113, 0, 10, 10, kLineRight, 0, 10, 116, "100%"},   // clamped
      {502, 0, 20, 7, kLineLeft, 0, 6, 504, "6"},
      {502, 0, 20, 7, kRight, 0, 20, 504, "20"},
      {120, 0, 200, 30, kLeft, 0, 0, 117, "0%"},
      {113, 0, 100, 50, kTrack, 90, 50, 116, ""},  // tracking moves nothing
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bar * 1000 + c.code);
    HWND page = Open(217);
    ASSERT_NE(page, nullptr);
    HWND bar = GetDlgItem(page, c.bar);
    SetScrollRange(bar, SB_CTL, c.minimum, c.maximum, FALSE);
    SetScrollPos(bar, SB_CTL, c.start, FALSE);
    SetDlgItemTextA(page, c.text_control, "");
    SendMessageW(page, WM_HSCROLL,
                 MakeWParam(static_cast<WORD>(c.code), static_cast<WORD>(c.position)),
                 reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.moved);
    EXPECT_EQ(Text(page, c.text_control), c.text);
    DestroyWindow(page);
  }
}

TEST_F(OptionsPage, ABlockThatIsNoUiDataEndsThePageUnread) {
  // Bytes that are not a UiData: its fields would point anywhere.
  auto block = std::make_unique<std::uint8_t[]>(sizeof(UiData));
  std::memset(block.get(), 0xAB, sizeof(UiData));
  EXPECT_EQ(ShowSubDialog(201, nullptr, OptionsPageProc, reinterpret_cast<UiData*>(block.get())),
            IDCANCEL);
}

TEST_F(OptionsPage, TheSetUpProgramGetsTheModelNameAsOneArgument) {
  const char kName[] = "Shop \"A\" & B; x";  // blanks, quotes and shell characters
  std::strncpy(session_->definition->model_name, kName, sizeof session_->definition->model_name);
  HWND page = Open(213);
  ASSERT_NE(page, nullptr);
  platform::TakeUiEvents();
  SendMessageW(page, WM_COMMAND, MakeWParam(127, BN_CLICKED), 0);
  std::vector<platform::UiEvent> events = platform::TakeUiEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "launch");
  EXPECT_EQ(events[0].text, "CABSETUP.EXE");
  EXPECT_EQ(events[0].arguments, std::vector<std::string>{kName});
  // The folder of the printer's data file, with its last backslash.
  EXPECT_EQ(events[0].directory, platform::ToWindowsPath(printer_->folder()) + "\\");
  DestroyWindow(page);
}

// The ZPL family's page as a modal dialog: its buttons reach the printer at once; the dialog's
// OK (the page has no button of its own for it) stores the page.
struct Presses {
  std::vector<int> ids;
};
void PressAllThenOk(HWND dialog, void* context) {
  for (int id : static_cast<Presses*>(context)->ids)
    EXPECT_TRUE(platform::UserClick(dialog, id)) << id;
  SendMessageW(dialog, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
}

TEST_F(OptionsPage, CalibrateSendsItsJobAndOkStoresThePage) {
  SetConstant(kParamAdvancedDlg, 201);
  SetSetting(kParamSwitch6, 0);
  SetSetting(kParamPrintMode, 0);
  // 316 last: the printer's own settings turn the page's print-mode radios off.
  Presses presses{{313, 103, 316}};
  platform::SetModalScript(201, PressAllThenOk, &presses);
  EXPECT_EQ(ShowSubDialog(201, nullptr, OptionsPageProc, ui()), IDOK);
  platform::ClearModalScripts();
  EXPECT_EQ(Setting(kParamSwitch6), 1);
  EXPECT_EQ(Setting(kParamPrintMode), 2);
  EXPECT_EQ(ui()->options_dialog, nullptr);
  platform::JobOutputLog log;
  ASSERT_TRUE(platform::GetJobOutput(printer_->handle(), &log));
  ASSERT_EQ(log.jobs.size(), 1u);
  EXPECT_EQ(log.jobs[0].document, "Calibrate");
  EXPECT_EQ(std::string(log.bytes.begin() + log.jobs[0].first_byte,
                        log.bytes.begin() + log.jobs[0].end_byte),
            "~JC\n");
}

// The options templates of the DPL, Direct Protocol, cab and Domino families in the library's
// English pack hold each control their binding rows and rules name, so that every setting of
// the template is shown and stored (Direct Protocol leaves out the details of a paper, which
// the page would show for papers that have none).
TEST_F(OptionsPage, FamilyTemplatesHoldTheControlsTheirRowsName) {
  const std::vector<int> left_out = {115, 116, 137, 138};
  for (int t : {202, 213, 216, 244}) {
    SCOPED_TRACE(t);
    HWND page = CreateDialogParamW(
        test::ConfigTestModule(), MakeIntResourceW(static_cast<WORD>(t)), nullptr,
        [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
    ASSERT_NE(page, nullptr);
    std::vector<int> named;
    for (int i = FindMeasureField(0, t); i; i = FindMeasureField(i, t))
      named.insert(named.end(), {MeasureFieldAt(i).control, MeasureFieldAt(i).unit_label});
    for (int i = FindIntField(0, t); i; i = FindIntField(i, t)) named.push_back(IntFieldAt(i).control);
    for (int i = FindButtonValue(0, t); i; i = FindButtonValue(i, t))
      named.push_back(ButtonValueAt(i).button);
    for (int i = FindComboField(0, t); i; i = FindComboField(i, t))
      named.push_back(ComboFieldAt(i).combo);
    for (int i = FindControlRule(0, t); i; i = FindControlRule(i, t))
      named.insert(named.end(), {ControlRuleAt(i).trigger, ControlRuleAt(i).target});
    EXPECT_FALSE(named.empty());
    for (int id : named) {
      if (t != 216 || std::count(left_out.begin(), left_out.end(), id) == 0) {
        EXPECT_NE(GetDlgItem(page, id), nullptr) << id;
      }
    }
    DestroyWindow(page);
  }
}

}  // namespace
}  // namespace pella::config
