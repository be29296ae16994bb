#include "config/sheets/secondary_pages.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/about_page.h"
#include "config/sheets/import_export_page.h"
#include "config/language_resources.h"
#include "config/sheets/main_page.h"
#include "config/sheets/options_page.h"
#include "config/sheets/property_sheets.h"
#include "config/tools/tool_plugins.h"
#include "tests/config/config_fixture.h"
#include "win/spooler.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

// A modal dialog played by a lambda.
struct Play {
  std::function<void(HWND)> act;
};
void RunPlay(HWND dialog, void* context) {
  static_cast<Play*>(context)->act(dialog);
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

class SecondaryPages : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
    platform::TakeUiEvents();
  }
  void TearDown() override {
    platform::ResetUi();
    if (session_) DestroySession(session_, false);
    printer_.reset();
    test::ConfigTest::TearDown();
  }
  UiData* ui() { return &session_->ui; }
  std::uint8_t* devmode() { return session_->ui.working_devmode; }
  PrinterDefinition* definition() { return session_->definition; }
  void SetConstant(int id, std::int32_t value) {
    definition()->resolution.printer_constants[id - 800] = value;
  }
  void SetSetting(int id, std::int32_t value) { SetDevModeSetting(devmode(), id, value); }
  std::int32_t Setting(int id) { return GetDevModeSetting(devmode(), id); }
  // Plays the dialog of the template with `act` when the opener shows it.
  void OnDialog(int template_id, std::function<void(HWND)> act) {
    plays_.push_back(std::make_unique<Play>(Play{std::move(act)}));
    platform::SetModalScript(template_id, RunPlay, plays_.back().get());
  }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
  static std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  // OK of a page shown as a dialog (page templates have no OK button of their own).
  static void PressOk(HWND dialog) { SendMessageW(dialog, WM_COMMAND, MakeWParam(IDOK, 0), 0); }
  static int MessageBoxes() {
    int count = 0;
    for (const platform::UiEvent& event : platform::TakeUiEvents())
      count += event.kind == "message-box";
    return count;
  }

  std::unique_ptr<ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
  std::vector<std::unique_ptr<Play>> plays_;
};

// ---- Code pages ----

TEST_F(SecondaryPages, CodePageSlotsNotOfferedKeepTheirValues) {
  // Slots 0 and 3 are offered (a name and a code-page text); slot 5 has a name only and slot 9
  // nothing: both keep whatever the settings held.
  for (CodepageSlot& slot : definition()->codepages) slot.printer_code_page[0] = '\0';
  std::strcpy(definition()->codepages[0].printer_code_page, "27");
  std::strcpy(definition()->codepages[3].name, "Greek");
  std::strcpy(definition()->codepages[3].printer_code_page, "28");
  std::strcpy(definition()->codepages[5].name, "Turkish");
  SetSetting(kParamCPSel0, 0);
  SetSetting(kParamCPSel0 + 3, 1);
  SetSetting(kParamCPSel0 + 5, 7);
  SetSetting(kParamCPSel0 + 9, 1);
  SetSetting(kParamCPDefault, 3);
  OnDialog(kCodePagesTemplate, [&](HWND dialog) {
    const std::vector<std::u16string> names{u"Western", u"Greek"};
    EXPECT_EQ(platform::ControlItems(dialog, 102), names);
    EXPECT_EQ(platform::ControlItems(dialog, 101), names);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 101, LB_GETSEL, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 101, LB_GETSEL, 1, 0), 1);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 102, CB_GETCURSEL, 0, 0), 1);  // Greek, slot 3
    EXPECT_TRUE(platform::UserSelect(dialog, 101, 0));                   // Western on
    EXPECT_TRUE(platform::UserSelect(dialog, 101, 1));                   // Greek off
    EXPECT_TRUE(platform::UserSelect(dialog, 102, 0));
    platform::UserClick(dialog, IDOK);
  });
  EXPECT_EQ(OpenCodePageDialog(nullptr, ui()), IDOK);
  EXPECT_EQ(Setting(kParamCPDefault), 0);
  EXPECT_EQ(Setting(kParamCPSel0), 1);
  EXPECT_EQ(Setting(kParamCPSel0 + 3), 0);
  EXPECT_EQ(Setting(kParamCPSel0 + 5), 7);
  EXPECT_EQ(Setting(kParamCPSel0 + 9), 1);
}

TEST_F(SecondaryPages, CodePagesWithoutOfferedSlotsStoreNoDefault) {
  for (CodepageSlot& slot : definition()->codepages) slot.printer_code_page[0] = '\0';
  SetConstant(kParamCPSupport, 1);
  SetSetting(kParamCPDefault, 2);
  OnDialog(kCodePagesTemplate, [&](HWND dialog) {
    EXPECT_TRUE(platform::ControlItems(dialog, 102).empty());
    EXPECT_FALSE(Enabled(dialog, 101));  // CPSupport 1: the default only
    platform::UserClick(dialog, IDOK);
  });
  EXPECT_EQ(OpenCodePageDialog(nullptr, ui()), IDOK);
  EXPECT_EQ(Setting(kParamCPDefault), -1);  // an empty combo's item data
}

// ---- TC positions ----

// Types a position in millimetres with the type radio and presses a button of the TC dialog.
void EnterTc(HWND dialog, int radio, const char* x, const char* y, int button) {
  if (radio) {
    EXPECT_TRUE(platform::UserClick(dialog, radio));
  }
  EXPECT_TRUE(platform::UserType(dialog, 161, Wide(x)));
  EXPECT_TRUE(platform::UserType(dialog, 162, Wide(y)));
  EXPECT_TRUE(platform::UserClick(dialog, button));
}

TEST_F(SecondaryPages, TcListShowsTheStoredPositionsOnceWithTheirTypes) {
  SetSetting(kParamUnitMM, 3);
  SetSetting(kParamVDPI, 203);  // 203 dots are 25.4 mm
  SetSetting(kParamTCSel0, static_cast<std::int32_t>(PackTcPosition(2, 203, 406)));
  SetSetting(kParamTCSel0 + 1, static_cast<std::int32_t>(PackTcPosition(2, 203, 406)));
  SetSetting(kParamTCSel0 + 2, 0);
  SetSetting(kParamTCSel0 + 3, static_cast<std::int32_t>(PackTcPosition(0, 0, 203)));
  OnDialog(kTcListTemplate, [&](HWND dialog) {
    EXPECT_EQ(platform::ControlItems(dialog, 157),
              (std::vector<std::u16string>{u"Type 2: 25.40, 50.80", u": 0.00, 25.40"}));
    EXPECT_EQ(Text(dialog, 127), "mm");
    EXPECT_TRUE(Checked(dialog, 160));
    // Choosing an entry shows it: its coordinates and its type's radio alone.
    EXPECT_TRUE(platform::UserSelect(dialog, 157, 0));
    EXPECT_EQ(Text(dialog, 161), "25.40");
    EXPECT_EQ(Text(dialog, 162), "50.80");
    EXPECT_TRUE(Checked(dialog, 158));
    EXPECT_FALSE(Checked(dialog, 160));
    EXPECT_TRUE(platform::UserSelect(dialog, 157, 1));
    EXPECT_FALSE(Checked(dialog, 158) || Checked(dialog, 159) || Checked(dialog, 160));
    platform::UserClick(dialog, IDOK);
  });
  EXPECT_EQ(OpenTcListDialog(nullptr, ui()), IDOK);
  // OK packs the list: the duplicate and the empty slot are gone.
  EXPECT_EQ(static_cast<std::uint32_t>(Setting(kParamTCSel0)), PackTcPosition(2, 203, 406));
  EXPECT_EQ(static_cast<std::uint32_t>(Setting(kParamTCSel0 + 1)), PackTcPosition(0, 0, 203));
  for (int i = 2; i < kTcMostEntries; ++i) EXPECT_EQ(Setting(kParamTCSel0 + i), 0) << i;
}

TEST_F(SecondaryPages, TcListTakesTenPositionsAndRefusesDuplicates) {
  SetSetting(kParamUnitMM, 3);
  SetSetting(kParamVDPI, 203);
  for (int i = 0; i < kTcMostEntries; ++i) SetSetting(kParamTCSel0 + i, 0);
  OnDialog(kTcListTemplate, [&](HWND dialog) {
    for (int i = 1; i <= 11; ++i)
      EnterTc(dialog, 159,
              (std::to_string(i * 254 / 10) + "." + std::to_string(i * 254 % 10) + "0").c_str(),
              "25.40", 163);
    EXPECT_EQ(platform::ControlItems(dialog, 157).size(), 10u);  // the eleventh is not added
    // A position already listed is not added again, even below ten.
    EXPECT_TRUE(platform::UserSelect(dialog, 157, 9));
    EXPECT_TRUE(platform::UserClick(dialog, 165));
    EnterTc(dialog, 0, "25.40", "25.40", 163);
    EXPECT_EQ(platform::ControlItems(dialog, 157).size(), 9u);
    // Replacing may make a duplicate: it neither counts nor compares.
    EXPECT_TRUE(platform::UserSelect(dialog, 157, 1));
    EnterTc(dialog, 160, "25.40", "25.40", 164);
    EXPECT_EQ(platform::ControlItems(dialog, 157).size(), 9u);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 157, LB_GETCURSEL, 0, 0), 8);  // the new entry
    platform::UserClick(dialog, IDOK);
  });
  EXPECT_EQ(OpenTcListDialog(nullptr, ui()), IDOK);
  EXPECT_EQ(static_cast<std::uint32_t>(Setting(kParamTCSel0)), PackTcPosition(1, 203, 203));
  EXPECT_EQ(static_cast<std::uint32_t>(Setting(kParamTCSel0 + 1)), PackTcPosition(1, 609, 203));
  EXPECT_EQ(static_cast<std::uint32_t>(Setting(kParamTCSel0 + 8)), PackTcPosition(3, 203, 203));
  EXPECT_EQ(Setting(kParamTCSel0 + 9), 0);
}

TEST_F(SecondaryPages, TcPositionsOutsideFifteenBitsAreRefused) {
  SetSetting(kParamUnitMM, 3);
  SetSetting(kParamVDPI, 600);  // 32767 dots are 1387 mm
  struct Case {
    const char* name;
    const char* x;
    const char* y;
    bool added;
  };
  const Case kCases[] = {
      {"within", "1371.60", "1371.60", true},
      {"x beyond 32767 dots", "1390.00", "10.00", false},
      {"y beyond 32767 dots", "10.00", "2000.00", false},
      {"x negative", "-1.00", "10.00", false},
      {"y negative", "10.00", "-0.10", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kTcMostEntries; ++i) SetSetting(kParamTCSel0 + i, 0);
    OnDialog(kTcListTemplate, [&](HWND dialog) {
      EnterTc(dialog, 159, c.x, c.y, 163);
      EXPECT_EQ(platform::ControlItems(dialog, 157).size(), c.added ? 1u : 0u);
      // Replacing the chosen entry with a position out of range keeps the entry.
      if (c.added) {
        EXPECT_TRUE(platform::UserSelect(dialog, 157, 0));
        EnterTc(dialog, 159, "-1.00", "-1.00", 164);
        EXPECT_EQ(platform::ControlItems(dialog, 157).size(), 1u);
      }
      platform::UserClick(dialog, IDOK);
    });
    OpenTcListDialog(nullptr, ui());
    const auto stored = static_cast<std::uint32_t>(Setting(kParamTCSel0));
    if (c.added) {
      EXPECT_EQ(stored >> 30, 1u);  // the type bits stay the type's
      EXPECT_GT((stored >> 15) & 0x7FFF, 32000u);
      EXPECT_EQ((stored >> 15) & 0x7FFF, stored & 0x7FFF);
    } else {
      EXPECT_EQ(stored, 0u);
    }
    EXPECT_EQ(MessageBoxes(), 1);  // the refused position (or replacement) is explained
  }
}

TEST_F(SecondaryPages, OptionsButtonOpensTheTcListAndLocksTheTransferChoices) {
  SetConstant(kParamTCSupport, 1);
  SetConstant(kParamAdvancedDlg, 201);
  SetSetting(kParamUnitMM, 3);
  for (int i = 0; i < kTcMostEntries; ++i) SetSetting(kParamTCSel0 + i, 0);
  PROPSHEETPAGEW record{};
  record.lParam = reinterpret_cast<LPARAM>(ui());
  HWND page = CreateDialogParamW(test::ConfigTestModule(), MakeIntResourceW(201), nullptr,
                                 OptionsPageProc, reinterpret_cast<LPARAM>(&record));
  ASSERT_NE(page, nullptr);
  OnDialog(kTcListTemplate, [&](HWND dialog) {
    EnterTc(dialog, 159, "10.00", "10.00", 163);
    platform::UserClick(dialog, IDOK);
  });
  SendMessageW(page, WM_COMMAND, MakeWParam(149, BN_CLICKED), 0);
  EXPECT_NE(Setting(kParamTCSel0), 0);
  EXPECT_EQ(ui()->current_subdialog, kTcListTemplate);
  DestroyWindow(page);
}

// ---- Text entry ----

TEST_F(SecondaryPages, TextEntryGivesBackTheWholeTextOnOkAndNothingOnCancel) {
  // A caller's buffer larger than the dialog's own default keeps all it holds.
  std::string long_text(100, 'x');
  char buffer[128] = {};
  std::memcpy(buffer, long_text.data(), long_text.size());
  OnDialog(kTextEntryTemplate, [](HWND dialog) { platform::UserClick(dialog, IDOK); });
  EXPECT_EQ(EditTextInDialog(nullptr, buffer, sizeof buffer), IDOK);
  EXPECT_EQ(std::string(buffer), long_text);

  // Typing is limited to what the buffer holds; OK writes it back.
  char field[80] = "old";
  OnDialog(kTextEntryTemplate, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 101), "old");
    platform::UserType(dialog, 101, std::u16string(90, u'y'));
    EXPECT_EQ(Text(dialog, 101), std::string(79, 'y'));  // the edit itself stops at the limit
    platform::UserClick(dialog, IDOK);
  });
  EXPECT_EQ(EditTextInDialog(nullptr, field, sizeof field), IDOK);
  EXPECT_EQ(std::string(field), std::string(79, 'y'));

  // Cancel after typing leaves the caller's text as it was.
  OnDialog(kTextEntryTemplate, [](HWND dialog) {
    platform::UserType(dialog, 101, u"new");
    platform::UserClick(dialog, IDCANCEL);
  });
  EXPECT_EQ(EditTextInDialog(nullptr, field, sizeof field), IDCANCEL);
  EXPECT_EQ(std::string(field), std::string(79, 'y'));
}

// ---- File choice ----

TEST_F(SecondaryPages, BrowseForFileFillsTheControlAndTheBuffer) {
  char path[kBrowsePathChars] = "unchanged";
  EXPECT_EQ(BrowseForFile(nullptr, nullptr, 0, false, false, path), FALSE);  // no UiData
  EXPECT_TRUE(platform::TakeUiEvents().empty());
  platform::SetFileDialogAnswer("");  // the user cancels
  EXPECT_EQ(BrowseForFile(nullptr, ui(), 0, true, true, path), FALSE);
  EXPECT_STREQ(path, "unchanged");
  std::vector<platform::UiEvent> events = platform::TakeUiEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "save-file");
  platform::SetFileDialogAnswer("C:\\settings\\shop.drs");
  EXPECT_EQ(BrowseForFile(nullptr, ui(), 0, false, true, path), TRUE);
  EXPECT_STREQ(path, "C:\\settings\\shop.drs");
  EXPECT_EQ(platform::TakeUiEvents().at(0).kind, "open-file");
}

// ---- Custom commands ----

// The block's layout, written out from the stored format: modes of events 0 and 2 at 236, their
// fields at 244; modes of events 1 and 3 at 564, their fields at 572.
std::int16_t ModeAt(const std::uint8_t* devmode, int offset) {
  return LoadI16(devmode + offset);
}
std::string FieldAt(const std::uint8_t* devmode, int offset) {
  return std::string(reinterpret_cast<const char*>(devmode + offset),
                     strnlen(reinterpret_cast<const char*>(devmode + offset), 80));
}

TEST_F(SecondaryPages, CustomCommandsReachTheirBytesInTheDeviceMode) {
  std::memset(devmode() + 236, 0, 656);
  platform::SetFileDialogAnswer("C:\\commands\\end.txt");
  OnDialog(kTextEntryTemplate, [](HWND dialog) {
    platform::UserType(dialog, 101, u"^XA^PR2^XZ");
    platform::UserClick(dialog, IDOK);
  });
  OnDialog(kCustomCommandsTemplate, [&](HWND dialog) {
    EXPECT_EQ(platform::ControlItems(dialog, 109),
              (std::vector<std::u16string>{u"None", u"File", u"Text", u"Template"}));
    EXPECT_FALSE(Enabled(dialog, 104));
    // Event 0: a text typed at the start, a file chosen at the end.
    EXPECT_TRUE(platform::UserSelect(dialog, 109, 2));
    EXPECT_TRUE(Enabled(dialog, 104));
    EXPECT_TRUE(platform::UserType(dialog, 100, u"^XA^LH0,0^XZ"));
    EXPECT_TRUE(platform::UserSelect(dialog, 110, 1));
    EXPECT_TRUE(platform::UserClick(dialog, 105));
    EXPECT_EQ(Text(dialog, 101), "C:\\commands\\end.txt");
    // Event 3 (data pages): the start text edited in the text-entry dialog.
    EXPECT_TRUE(platform::UserSelect(dialog, 102, 3));
    EXPECT_EQ(Text(dialog, 100), "");
    EXPECT_TRUE(platform::UserSelect(dialog, 109, 2));
    EXPECT_TRUE(platform::UserClick(dialog, 104));
    EXPECT_EQ(Text(dialog, 100), "^XA^PR2^XZ");
    // Its end a template, which the driver expands.
    EXPECT_TRUE(platform::UserSelect(dialog, 110, 3));
    EXPECT_TRUE(platform::UserType(dialog, 101, u"^FX\\n"));
    // Back on event 0 the stored commands show again, each under its own mode.
    EXPECT_TRUE(platform::UserSelect(dialog, 102, 0));
    EXPECT_EQ(Text(dialog, 100), "^XA^LH0,0^XZ");
    EXPECT_EQ(SendDlgItemMessageW(dialog, 109, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 110, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(platform::UserSelect(dialog, 102, 3));
    EXPECT_EQ(SendDlgItemMessageW(dialog, 110, CB_GETCURSEL, 0, 0), 3);
    platform::UserClick(dialog, IDOK);
  });
  EXPECT_EQ(OpenCustomCommandsDialog(nullptr, ui()), IDOK);
  const std::uint8_t* d = devmode();
  EXPECT_EQ(ModeAt(d, 236), 3);  // StartDocument: text, sent as it stands
  EXPECT_EQ(ModeAt(d, 238), 1);  // EndDocument: file
  EXPECT_EQ(FieldAt(d, 244), "^XA^LH0,0^XZ");
  EXPECT_EQ(FieldAt(d, 324), "C:\\commands\\end.txt");
  EXPECT_EQ(ModeAt(d, 568), 3);  // StartDatPage: text
  EXPECT_EQ(FieldAt(d, 732), "^XA^PR2^XZ");
  EXPECT_EQ(ModeAt(d, 570), 2);  // EndDatPage: template
  EXPECT_EQ(FieldAt(d, 812), "^FX\\n");
  for (int offset : {240, 242, 564, 566}) EXPECT_EQ(ModeAt(d, offset), 0) << offset;
  // The slots as the driver reads them: event × 2 + entry.
  EXPECT_STREQ(GetCustomCommandString(ui(), 0), "^XA^LH0,0^XZ");
  EXPECT_STREQ(GetCustomCommandString(ui(), 6), "^XA^PR2^XZ");
  EXPECT_EQ(GetCustomCommandString(ui(), 8), nullptr);
}

TEST_F(SecondaryPages, CustomCommandOfEmptiedTextGetsNoMode) {
  std::memset(devmode() + 236, 0, 656);
  StoreU16(devmode() + 240, 2);  // StartPage: text
  std::memcpy(devmode() + 404, "^FX", 3);
  StoreU16(devmode() + 242, 1);  // EndPage: a file with no path
  OnDialog(kCustomCommandsTemplate, [&](HWND dialog) {
    EXPECT_TRUE(platform::UserSelect(dialog, 102, 2));
    EXPECT_EQ(Text(dialog, 100), "^FX");
    EXPECT_EQ(SendDlgItemMessageW(dialog, 110, CB_GETCURSEL, 0, 0), 0);  // cleared on opening
    EXPECT_TRUE(platform::UserType(dialog, 100, u""));
    platform::UserClick(dialog, IDOK);
  });
  EXPECT_EQ(OpenCustomCommandsDialog(nullptr, ui()), IDOK);
  EXPECT_EQ(ModeAt(devmode(), 240), 0);
  EXPECT_EQ(ModeAt(devmode(), 242), 0);
}

TEST_F(SecondaryPages, CustomCommandFieldsShowAtMostTheirCharacters) {
  // A device mode from outside: the StartPage field fills its 80 bytes with no terminator, and
  // the EndPage field holds text with no mode.
  std::memset(devmode() + 236, 0, 656);
  StoreU16(devmode() + 240, 2);
  std::memset(devmode() + 404, 'A', 80);
  std::memcpy(devmode() + 484, "^FX", 3);
  OnDialog(kCustomCommandsTemplate, [&](HWND dialog) {
    EXPECT_TRUE(platform::UserSelect(dialog, 102, 2));
    EXPECT_EQ(Text(dialog, 100), std::string(79, 'A'));
    EXPECT_EQ(Text(dialog, 101), "");
    // Choosing a mode shows the stored field, cut the same way.
    EXPECT_TRUE(platform::UserSelect(dialog, 109, 1));
    EXPECT_EQ(Text(dialog, 100), std::string(79, 'A'));
    EXPECT_TRUE(platform::UserSelect(dialog, 110, 2));
    EXPECT_EQ(Text(dialog, 101), "^FX");
  });
  OpenCustomCommandsDialog(nullptr, ui());
}

TEST_F(SecondaryPages, CustomCommandFilePathThatDoesNotFitIsRefused) {
  std::memset(devmode() + 236, 0, 656);
  const std::string fits = "C:\\" + std::string(76, 'f');      // 79 characters
  const std::string too_long = "C:\\" + std::string(77, 'f');  // 80
  OnDialog(kCustomCommandsTemplate, [&](HWND dialog) {
    EXPECT_TRUE(platform::UserSelect(dialog, 109, 1));
    platform::SetFileDialogAnswer(fits);
    EXPECT_TRUE(platform::UserClick(dialog, 104));
    EXPECT_EQ(Text(dialog, 100), fits);
    EXPECT_EQ(MessageBoxes(), 0);
    platform::SetFileDialogAnswer(too_long);
    EXPECT_TRUE(platform::UserClick(dialog, 104));
    EXPECT_EQ(Text(dialog, 100), fits);  // the field keeps the path it had
    EXPECT_EQ(MessageBoxes(), 1);
    platform::UserClick(dialog, IDOK);
  });
  EXPECT_EQ(OpenCustomCommandsDialog(nullptr, ui()), IDOK);
  EXPECT_EQ(FieldAt(devmode(), 244), fits);
}

TEST_F(SecondaryPages, DataPageStartCommandIsOffForOneFamily) {
  for (int family : {201, 236}) {
    SCOPED_TRACE(family);
    SetConstant(kParamAdvancedDlg, family);
    OnDialog(kCustomCommandsTemplate, [&](HWND dialog) {
      EXPECT_TRUE(Enabled(dialog, 109));
      EXPECT_TRUE(platform::UserSelect(dialog, 102, 3));
      EXPECT_EQ(Enabled(dialog, 109), family != 236);
      EXPECT_TRUE(Enabled(dialog, 110));
    });
    OpenCustomCommandsDialog(nullptr, ui());
  }
}

// ---- Dithering ----

TEST_F(SecondaryPages, DitheringShowsStoresAndPreviewsTheChoice) {
  SetSetting(kParamDitherType, 2);
  platform::TakeDrawingRecord();
  OnDialog(kDitheringTemplate, [&](HWND dialog) {
    EXPECT_TRUE(Checked(dialog, 103));
    EXPECT_TRUE(platform::UserClick(dialog, 104));
    // The preview of the choice, at its own size centred in the 150 x 100 control.
    EXPECT_EQ(
        platform::TakeDrawingRecord(),
        (std::vector<std::string>{"invalidate 121", "bitmap 10110 15,10,135,90 from 120,80"}));
    EXPECT_TRUE(platform::UserClick(dialog, 101));
    EXPECT_EQ(platform::TakeDrawingRecord().back(), "bitmap 10109 15,10,135,90 from 120,80");
    EXPECT_TRUE(platform::UserClick(dialog, 102));
    PressOk(dialog);
  });
  EXPECT_EQ(ShowSubDialog(kDitheringTemplate, nullptr, DitheringDialogProc, ui()), IDOK);
  EXPECT_EQ(Setting(kParamDitherType), 1);
}

// ---- Driver options ----

void SetDword(HANDLE printer, const char16_t* name, std::int32_t value) {
  std::uint8_t data[4];
  StoreU32(data, static_cast<std::uint32_t>(value));
  SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, data, sizeof data);
}

std::int32_t Dword(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  std::uint8_t data[4] = {};
  EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data, sizeof data, &needed),
            ERROR_SUCCESS)
      << "value missing";
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  return static_cast<std::int32_t>(LoadU32(data));
}

TEST_F(SecondaryPages, DriverOptionsShowOnlyFourByteNumbers) {
  struct Case {
    const char* name;
    DWORD type;
    std::int32_t value;
    int shown;  // the UseVectorFonts radio checked
  };
  const Case kCases[] = {
      {"missing", 0, 0, 102},          {"zero", REG_DWORD, 0, 103},
      {"positive", REG_DWORD, 5, 104}, {"negative", REG_DWORD, -3, 102},
      {"text", REG_SZ, 1, 102},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.type == REG_DWORD) SetDword(printer_->handle(), u"UseVectorFonts", c.value);
    if (c.type == REG_SZ)
      SetPrinterDataW(printer_->handle(), const_cast<LPWSTR>(u"UseVectorFonts"), REG_SZ,
                      reinterpret_cast<const BYTE*>(u"1\0"), 4);
    OnDialog(kDriverOptionsTemplate, [&](HWND dialog) {
      for (int id : {102, 103, 104}) EXPECT_EQ(Checked(dialog, id), id == c.shown) << id;
    });
    ShowSubDialog(kDriverOptionsTemplate, nullptr, DriverOptionsPageProc, ui());
  }
}

TEST_F(SecondaryPages, DriverOptionsStoreTheirValuesAndClampTheZeros) {
  SetConstant(kParamNumZeros, 5);
  struct Case {
    const char* name;
    const char* typed;
    bool off;
    std::int32_t stored;
  };
  const Case kCases[] = {
      {"zero becomes one", "0", false, 1},
      {"above the most", "5000", false, 2048},
      {"off keeps the number negative", "12", true, -12},
      {"not a number", "abc", false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OnDialog(kDriverOptionsTemplate, [&](HWND dialog) {
      EXPECT_TRUE(platform::UserClick(dialog, 115));
      EXPECT_TRUE(Enabled(dialog, 116));
      EXPECT_TRUE(platform::UserType(dialog, 116, Wide(c.typed)));
      if (c.off) {
        EXPECT_TRUE(platform::UserClick(dialog, 114));
      }
      EXPECT_EQ(Enabled(dialog, 116), !c.off);
      EXPECT_TRUE(platform::UserClick(dialog, 103));
      EXPECT_TRUE(platform::UserClick(dialog, 107));
      EXPECT_TRUE(platform::UserClick(dialog, 112));
      EXPECT_TRUE(platform::UserCheck(dialog, 118, BST_CHECKED));
      EXPECT_TRUE(platform::UserCheck(dialog, 120, BST_UNCHECKED));
      PressOk(dialog);
    });
    EXPECT_EQ(ShowSubDialog(kDriverOptionsTemplate, nullptr, DriverOptionsPageProc, ui()), IDOK);
    EXPECT_EQ(Dword(printer_->handle(), u"NumZeros"), c.stored);
    EXPECT_EQ(Dword(printer_->handle(), u"UseVectorFonts"), 0);
    EXPECT_EQ(Dword(printer_->handle(), u"SubstituteLines"), 1);
    EXPECT_EQ(Dword(printer_->handle(), u"SpoolMode"), 1);
    EXPECT_EQ(Dword(printer_->handle(), u"OptimizeTextOutput"), 1);
    EXPECT_EQ(Dword(printer_->handle(), u"ForceDriverSettings"), 0);
  }
  // A stored negative count shows its magnitude with the zeros off.
  OnDialog(kDriverOptionsTemplate, [&](HWND dialog) {
    EXPECT_EQ(Text(dialog, 116), "1");
    EXPECT_TRUE(Checked(dialog, 115));
  });
  ShowSubDialog(kDriverOptionsTemplate, nullptr, DriverOptionsPageProc, ui());
  SetDword(printer_->handle(), u"NumZeros", -12);
  OnDialog(kDriverOptionsTemplate, [&](HWND dialog) {
    EXPECT_EQ(Text(dialog, 116), "12");
    EXPECT_TRUE(Checked(dialog, 114));
    EXPECT_FALSE(Enabled(dialog, 116));
  });
  ShowSubDialog(kDriverOptionsTemplate, nullptr, DriverOptionsPageProc, ui());
  // Without the printer constant the zeros are not offered, and OK leaves the value alone.
  SetConstant(kParamNumZeros, 0);
  OnDialog(kDriverOptionsTemplate, [&](HWND dialog) {
    EXPECT_FALSE(Enabled(dialog, 115));
    PressOk(dialog);
  });
  ShowSubDialog(kDriverOptionsTemplate, nullptr, DriverOptionsPageProc, ui());
  EXPECT_EQ(Dword(printer_->handle(), u"NumZeros"), -12);
}

TEST_F(SecondaryPages, MainPageButtonsOpenTheirDialogs) {
  SetConstant(kParamAboutDlg, kAboutTemplate);
  PROPSHEETPAGEW record{};
  record.lParam = reinterpret_cast<LPARAM>(ui());
  HWND page = CreateDialogParamW(test::ConfigTestModule(), MakeIntResourceW(kMainPageTemplate),
                                 nullptr, MainPageProc, reinterpret_cast<LPARAM>(&record));
  ASSERT_NE(page, nullptr);
  std::vector<int> opened;
  for (int id : {kCodePagesTemplate, kCustomCommandsTemplate, kAboutTemplate})
    OnDialog(id, [&opened, id](HWND) { opened.push_back(id); });
  SetAboutInSheet(1);  // a sheet with an About page is open
  for (int button : {136, 137, 112}) EXPECT_TRUE(platform::UserClick(page, button)) << button;
  EXPECT_EQ(opened,
            (std::vector<int>{kCodePagesTemplate, kCustomCommandsTemplate, kAboutTemplate}));
  EXPECT_EQ(IsAboutInSheet(), 1);  // marked back after the modal About
  SetAboutInSheet(0);
  DestroyWindow(page);
}

TEST_F(SecondaryPages, PagesRefuseAUiDataWithoutItsMagic) {
  ui()->magic = 0;
  for (auto [id, procedure] :
       {std::pair<int, DLGPROC>{kCodePagesTemplate, CodePageDialogProc},
        std::pair<int, DLGPROC>{kCustomCommandsTemplate, CustomCommandsDialogProc},
        std::pair<int, DLGPROC>{kDitheringTemplate, DitheringDialogProc},
        std::pair<int, DLGPROC>{kDriverOptionsTemplate, DriverOptionsPageProc},
        std::pair<int, DLGPROC>{kTcListTemplate, TcListDialogProc},
        std::pair<int, DLGPROC>{kImportExportTemplate, ImportExportPageProc},
        std::pair<int, DLGPROC>{kToolsPageTemplate, ToolsPageProc}}) {
    OnDialog(id, [](HWND) { ADD_FAILURE() << "the dialog was left open"; });
    EXPECT_EQ(ShowSubDialog(id, nullptr, procedure, ui()), IDCANCEL) << id;
  }
  ui()->magic = kUiDataMagic;
}

}  // namespace
}  // namespace pella::config
