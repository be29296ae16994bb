#include "config/sheets/page_toolkit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "config/language_resources.h"
#include "tests/config/config_fixture.h"
#include "win/profile.h"

namespace pella::config {
namespace {

// What the page heard of WM_COMMAND, as ids.
std::vector<int>* g_commands = nullptr;
UiData* g_page_ui = nullptr;

INT_PTR ToolkitPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(page, message, lparam);
  if (message == WM_INITDIALOG) {
    g_page_ui = ui;
    SubclassGroupBoxes(page);
    return TRUE;
  }
  if (message == WM_COMMAND && g_commands) g_commands->push_back(LoWord(wparam));
  if (message == WM_NOTIFY)
    return HandlePageNotify(page, reinterpret_cast<const NMHDR*>(lparam), ui, 200);
  return FALSE;
}

class PageToolkit : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    // WIN.INI lives under the stand-in's root: each test has its own.
    PlatformSetRoot(root_.path().c_str());
    std::filesystem::create_directories(root_.path() + "/drives/c/Windows");
    std::string path = platform::ToWindowsPath(test::FixturePath("config/toolkit_pack.res"));
    pack_ = LoadLibraryA(path.c_str());
    ASSERT_NE(pack_, nullptr);
    BuildDefaultDevMode(devmode_, u"PLZ203", nullptr);
    ui_.magic = kUiDataMagic;
  }
  void TearDown() override {
    platform::ResetUi();
    FreeLibrary(pack_);
    PlatformSetRoot(nullptr);
    test::ConfigTest::TearDown();
  }
  HWND OpenPage(UiData* ui) {
    PROPSHEETPAGEW record{};
    record.lParam = reinterpret_cast<LPARAM>(ui);
    return CreateDialogParamW(pack_, MakeIntResourceW(200), nullptr, ToolkitPageProc,
                              reinterpret_cast<LPARAM>(&record));
  }
  void SetIntl(const char* key, const char* value) {
    ASSERT_TRUE(WriteProfileStringA("intl", key, value));
  }
  test::TempDir root_;
  HMODULE pack_ = nullptr;
  std::uint8_t devmode_[kDriverDevModeSize] = {};
  UiData ui_{};
};

TEST_F(PageToolkit, MeasurementsShownInTheUsersUnit) {
  struct Case {
    std::int32_t unit;
    const char* separator;
    std::int32_t value;  // 0.1 mm
    const char* shown;
  };
  const Case kCases[] = {
      {1, ".", 5, "0.05"},   {1, ".", 1234, "12.34"}, {1, ".", -5, "-0.05"},
      {0, ".", 254, "1.00"}, {0, ".", 127, "0.50"},   {3, ",", 125, "12,50"},
      {3, ".", 0, "0.00"},   {0, ".", -381, "-1.50"},
  };
  HWND page = OpenPage(&ui_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown);
    SetIntl("sDecimal", c.separator);
    SetDevModeSetting(devmode_, kParamUnitMM, c.unit);
    ShowMeasurement(page, devmode_, 16, c.value);
    char text[16] = {};
    GetDlgItemTextA(page, 16, text, sizeof text);
    EXPECT_STREQ(text, c.shown);
    // What is shown reads back as the same length.
    EXPECT_EQ(ParseMeasurement(page, devmode_, 16), c.value);
  }
}

TEST_F(PageToolkit, MeasurementsTypedInTheUsersUnit) {
  struct Case {
    std::int32_t unit;
    const char* separator;
    const char* typed;
    std::int32_t stored;  // 0.1 mm
  };
  const Case kCases[] = {
      {0, ".", "1", 254},          // an inch
      {3, ",", "12,5", 125},       // millimetres with a comma
      {1, ".", "-0.05", -5},       // a negative length
      {1, ".", "99999", 32767},    // clamped
      {1, ".", "-99999", -32767},  // clamped, then the sign
      {1, ".", "  3.2", 320},      // leading blanks
      {1, ".", "1.2.3", 123},      // a second separator is skipped: 1.23
      {1, ".", "1.234", 123},      // further decimals become a fraction, cut towards zero
      {1, ".", "7cm", 700},        // anything else ends the number
      {1, ".", "abc", 0},          // no digits
      {1, ".", "", 0},
      {3, ".", "0.05", 0},   // half a tenth of a millimetre is cut to 0
      {0, ".", "0.5", 127},  // 127.0000001 cut to 127
  };
  HWND page = OpenPage(&ui_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    SetIntl("sDecimal", c.separator);
    SetDevModeSetting(devmode_, kParamUnitMM, c.unit);
    SetDlgItemTextA(page, 16, c.typed);
    EXPECT_EQ(ParseMeasurement(page, devmode_, 16), c.stored);
    StoreSettingMeasurement(page, devmode_, 16, kParamXOffset);
    EXPECT_EQ(GetDevModeSetting(devmode_, kParamXOffset), c.stored);
  }
}

TEST_F(PageToolkit, TheSystemsUnitFollowsTheMeasurementSystem) {
  struct Case {
    const char* measure;  // WIN.INI iMeasure, null when missing
    std::int32_t unit;
    const char* name;
  };
  const Case kCases[] = {{"0", 1, "cm"}, {"1", 0, "inch"}, {nullptr, 0, "inch"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.measure)
      SetIntl("iMeasure", c.measure);
    else
      WriteProfileStringA("intl", "iMeasure", nullptr);
    SetDevModeSetting(devmode_, kParamUnitMM, 2);
    char name[32] = {};
    LoadUnitName(devmode_, name, sizeof name);
    EXPECT_EQ(GetDevModeSetting(devmode_, kParamUnitMM), c.unit);
    EXPECT_STREQ(name, c.name);
  }
  SetDevModeSetting(devmode_, kParamUnitMM, 3);
  char name[32] = {};
  LoadUnitName(devmode_, name, sizeof name);
  EXPECT_STREQ(name, "mm");
}

TEST_F(PageToolkit, GroupBoxesDrawAHeadingAndAnEtchedLine) {
  HWND page = OpenPage(&ui_);
  platform::TakeDrawingRecord();
  SendMessageW(GetDlgItem(page, 14), WM_PAINT, 0, 0);
  // "Group  caption" is 14 characters (98 units), "a" 7 x 13; the box is 120 x 30.
  EXPECT_EQ(platform::TakeDrawingRecord(),
            (std::vector<std::string>{"fill 105,6,119,7 #FFFFFF", "fill 105,6,106,7 #FFFFFF",
                                      "fill 120,6,119,8 #A0A0A0", "fill 105,8,120,7 #A0A0A0",
                                      "text 0,0 \"Group  caption\""}));
  // A centred group box (low style word 0x307) keeps the standard drawing.
  SendMessageW(GetDlgItem(page, 15), WM_PAINT, 0, 0);
  EXPECT_TRUE(platform::TakeDrawingRecord().empty());
  // Other messages still reach the button's own procedure.
  SendMessageW(GetDlgItem(page, 14), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"New"));
  char text[8] = {};
  GetDlgItemTextA(page, 14, text, sizeof text);
  EXPECT_STREQ(text, "New");
  EXPECT_EQ(SendMessageW(GetDlgItem(page, 14), WM_UPDATEUISTATE, 0, 0), 0);
}

TEST_F(PageToolkit, PagesBindOnlyABlockWithTheMagic) {
  HWND page = OpenPage(&ui_);
  EXPECT_EQ(g_page_ui, &ui_);
  EXPECT_EQ(BindPageContext(page, WM_COMMAND, 0), &ui_);
  UiData bad{};
  HWND other = OpenPage(&bad);
  EXPECT_EQ(g_page_ui, &bad);  // returned at WM_INITDIALOG in any case
  EXPECT_EQ(BindPageContext(other, WM_COMMAND, 0), nullptr);  // but not kept
  EXPECT_EQ(BindDialogContext(other, WM_INITDIALOG, 77), reinterpret_cast<UiData*>(77));
  EXPECT_EQ(BindDialogContext(other, WM_COMMAND, 0), reinterpret_cast<UiData*>(77));
}

// The sheet's callback as the page toolkit reaches it.
std::vector<std::string>* g_callback_calls = nullptr;
LONG_PTR RecordingCallback(HANDLE, WORD function, LPARAM lparam1, LPARAM lparam2) {
  g_callback_calls->push_back(std::to_string(function) + " " + std::to_string(lparam1) + " " +
                              std::to_string(lparam2));
  return 1;
}

TEST_F(PageToolkit, NotificationsStoreTheControlsAndApplyReportsOk) {
  std::vector<int> commands;
  std::vector<std::string> calls;
  g_commands = &commands;
  g_callback_calls = &calls;
  PropertySheetSession session{};
  session.callback = RecordingCallback;
  session.about_page = 12;
  session.start_page = 3;  // the result goes on the start page, with or without an About page
  ui_.page_session = &session;
  HWND page = OpenPage(&ui_);
  struct Case {
    UINT code;
    int stores;  // WM_COMMAND 1002 heard
    LRESULT result;
  };
  const Case kCases[] = {{PSN_KILLACTIVE, 1, 0},
                         {PSN_APPLY, 1, 1},
                         {PSN_RESET, 0, 0},
                         {PSN_QUERYCANCEL, 0, 0},
                         {PSN_SETACTIVE, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    commands.clear();
    NMHDR header{nullptr, 0, c.code};
    EXPECT_EQ(HandlePageNotify(page, &header, &ui_, 200), c.result);
    EXPECT_EQ(static_cast<int>(commands.size()), c.stores);
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), 0);
  }
  EXPECT_EQ(calls, std::vector<std::string>{"9 3 1"});
  g_commands = nullptr;
  g_callback_calls = nullptr;
}

TEST_F(PageToolkit, HelpTopicsContextsAndTheHelpButton) {
  test::ConfigPrinter printer("PLZ203.DAT");
  ui_.printer = printer.handle();
  PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer.handle());  // binds
  FreePrinterDefinition(definition);
  char path[300] = {};
  ASSERT_EQ(GetHelpFilePath(path, &ui_, sizeof path), 1);
  std::string expected = platform::ToWindowsPath(printer.folder()) + "\\BRALIMOX.CHM";
  EXPECT_EQ(path, expected);
  char cut[10];
  std::fill(std::begin(cut), std::end(cut), '#');
  ASSERT_EQ(GetHelpFilePath(cut, &ui_, 8), 1);  // cut to the buffer, its NUL inside
  EXPECT_EQ(std::string(cut, 9), expected.substr(0, 7) + std::string(1, '\0') + "#");
  HWND page = OpenPage(&ui_);
  ShowHelpButton(page, &ui_);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kHelpButton)));
  platform::TakeUiEvents();
  ShowHelp(page, &ui_, 1, 205);
  ShowHelp(page, &ui_, 1, 259);
  ShowHelp(page, &ui_, 1, 4242);
  ShowHelp(page, &ui_, 2, 0);
  ShowHelp(page, &ui_, 3, 113);  // other modes show nothing
  std::vector<platform::UiEvent> events = platform::TakeUiEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].text, expected);
  EXPECT_EQ(events[0].value, HH_DISPLAY_TOPIC);
  EXPECT_EQ(events[0].caption, "Advanced_setup/overview3.htm");
  EXPECT_EQ(
      events[1].caption,
      "Custom_printer_commands/Syntax_of_user_custom_commands/Syntaxofusercustomcommands.htm");
  EXPECT_EQ(events[2].value, HH_HELP_CONTEXT);
  EXPECT_EQ(events[2].data, 4242u);
  EXPECT_EQ(events[3].value, HH_CLOSE_ALL);
  HELPINFO info{};
  info.iCtrlId = 0x12345;
  EXPECT_EQ(OnContextHelp(page, &ui_, 113, &info), (113 << 16) | 0x2345);
}

TEST_F(PageToolkit, CombosFromListsAndTextHelpers) {
  HWND page = OpenPage(&ui_);
  FillComboFromList(page, 17, "one|two|three", 1, 2, true);
  EXPECT_EQ(platform::ControlItems(page, 17), (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_EQ(SendDlgItemMessageW(page, 17, CB_GETCURSEL, 0, 0), 1);
  FillCombo(page, 17, "a|b|c", 2);
  EXPECT_EQ(platform::ControlItems(page, 17).size(), 3u);

  char padded[16] = "name   ";
  TrimTrailingBlanks(padded);
  EXPECT_STREQ(padded, "name");
  char path[32] = "C:\\a\\b\\file.ini";
  EXPECT_STREQ(CutToDirectory(path), "C:\\a\\b\\");
  char bare[8] = "file";
  EXPECT_STREQ(CutToDirectory(bare), "");
  WCHAR field[6];
  std::fill(std::begin(field), std::end(field), u'#');
  CopyWideFixed(field, u"abcdefgh", 5);
  EXPECT_EQ(std::u16string(field, 6), std::u16string(u"abcd\0#", 6));
  char chars[8] = "AB";
  std::uint32_t packed = 0;
  PackChars(chars, &packed, 4);
  EXPECT_EQ(packed, 0x41420000u);

  ShowFileError(5, "saving");
  ShowFileError(2, nullptr);
  ShowFileError(31, nullptr);
  std::vector<platform::UiEvent> events = platform::TakeUiEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].text,
            "Access denied !!\nYou need administrative privileges (Run as administrator...) for "
            "saving.\n ");
  EXPECT_EQ(events[1].text, "File not found !!\n");
  EXPECT_EQ(events[2].text, "Error: 31 !!");
  EXPECT_EQ(events[2].value, MB_ICONWARNING);
}

TEST_F(PageToolkit, ColourSettingsAndSwatches) {
  std::memcpy(ui_.working_devmode, devmode_, kDriverDevModeSize);
  SetColorSetting(&ui_, 138, 0x123456);
  EXPECT_EQ(GetDevModeSetting(ui_.working_devmode, kParamTCSel0), 0x123456);
  EXPECT_EQ(GetColorSetting(&ui_, 138), 0x123456);
  HDC dc = GetDC(nullptr);
  DrawColorSwatch(dc, RECT{10, 10, 30, 20}, 2, 0x0000FF);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(platform::TakeDrawingRecord(),
            std::vector<std::string>{"rectangle 11,11,30,20 pen=2 #000000 brush=#FF0000"});
}

}  // namespace
}  // namespace pella::config
