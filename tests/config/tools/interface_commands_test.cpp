#include "config/tools/interface_commands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/binding_tables.h"
#include "config/language_resources.h"
#include "config/sheets/options_page.h"
#include "config/sheets/page_toolkit.h"
#include "config/printer_tools.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

// The printer-settings command in its two forms, built from their parts.
std::string TextForm(const std::string& fields) {
  return "\x1b"
         "A\x1bPG" +
         fields + "\x1bZ";
}
std::string BinaryForm(const std::vector<int>& data) {
  std::string bytes =
      "\x1b"
      "A\r\n\x1bPG";
  for (int byte : data) bytes += static_cast<char>(byte);
  return bytes + "\r\n\x1bZ";
}

// One thing the user does on a dialog; false when it cannot be done.
using Act = std::function<bool(HWND)>;
Act Press(int id) {
  return [id](HWND d) { return platform::UserClick(d, id); };
}
Act Choose(int id, int index) {
  return [id, index](HWND d) { return platform::UserSelect(d, id, index); };
}
Act Type(int id, const char16_t* text) {
  return [id, text](HWND d) { return platform::UserType(d, id, text); };
}
void PlayActs(HWND dialog, void* context) {
  int step = 0;
  for (const Act& act : *static_cast<const std::vector<Act>*>(context))
    EXPECT_TRUE(act(dialog)) << "act " << step++;
}

class InterfaceCommands : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    std::string path = platform::ToWindowsPath(test::FixturePath("config/interface_pack.res"));
    pack_ = LoadLibraryA(path.c_str());
    ASSERT_NE(pack_, nullptr);
    printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
    // The definition whose lists the dialog's combos show, in place of the model's.
    std::string text = platform::ToWindowsPath(test::FixturePath("config/INTERFACE.ini"));
    DefinitionLoadError error{};
    PrinterDefinition* definition =
        LoadPrinterDefinitionFromText(nullptr, text.c_str(), nullptr, 0, &error);
    ASSERT_NE(definition, nullptr) << error.reason;
    FreePrinterDefinition(session_->definition);
    session_->definition = definition;
    session_->ui.definition = definition;
    StartSettings();
  }
  // The settings every case starts from: 203 dpi, a 100 x 50 mm label, offsets of both signs.
  void StartSettings() {
    struct Start {
      int id;
      std::int32_t value;
    };
    const Start kStart[] = {
        {kParamHDPI, 203},       {kParamVDPI, 203},    {kParamPageWidth, 1000},
        {kParamPageHeight, 500}, {kParamSpeed, 4},     {kParamDarkness, 3},
        {kParamSensorType, 1},   {kParamMediaType, 0}, {kParamYOffset, -25},
        {kParamXOffset, 50},     {kParamPeelOff, 30},  {kParamUnit1, 10},
        {kParamUnit2, 0},        {kParamUnit3, -10},   {kParamUnit4, 20},
        {kParamUnit7, 50},       {kParamSwitch4, 7},   {kParamSwitch6, 1},
        {kParamSwitch7, 0},      {kParamSwitch8, 1},   {kParamSwitch9, 0},
        {kParamPauseLabel, 0},   {kParamGapLen, 100},  {kParamGapOffset, -30},
        {kParamUnitMM, 1},
    };
    for (const Start& s : kStart) SetSetting(s.id, s.value);
  }
  void TearDown() override {
    platform::RemoveFakePrinter();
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
  // A dialog or page of this pack or the language library, made as the sheet makes a page.
  HWND Open(HMODULE module, int template_id, DLGPROC procedure) {
    records_.push_back(std::make_unique<PROPSHEETPAGEW>());
    records_.back()->dwSize = sizeof(PROPSHEETPAGEW);
    records_.back()->lParam = reinterpret_cast<LPARAM>(ui());
    return CreateDialogParamW(module, MakeIntResourceW(static_cast<WORD>(template_id)), nullptr,
                              procedure, reinterpret_cast<LPARAM>(records_.back().get()));
  }
  HWND OpenPage(int t) {
    SetConstant(kParamAdvancedDlg, t);
    return Open(pack_, t, OptionsPageProc);
  }
  // The raw jobs the printer received.
  std::vector<test::RawJob> Jobs() { return test::RawJobs(printer_->handle()); }
  // Runs a modal dialog of the language library with a script of acts.
  INT_PTR RunModal(int template_id, DLGPROC procedure, const std::vector<Act>& acts) {
    platform::SetModalScript(template_id, PlayActs, const_cast<std::vector<Act>*>(&acts));
    INT_PTR result = ShowSubDialog(template_id, nullptr, procedure, ui());
    platform::ClearModalScripts();
    return result;
  }

  HMODULE pack_ = nullptr;
  std::unique_ptr<ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
  std::vector<std::unique_ptr<PROPSHEETPAGEW>> records_;
};

TEST_F(InterfaceCommands, TheSendButtonSendsEachVariantsPrinterSettings) {
  // Lengths at 203 dpi: the label 799 x 399 dots (0x031F, 0x018F), YOffset -25 -> -19 (0xFFED),
  // XOffset 50 -> 39 (0x27), PeelOff 30 -> 23, Unit1 10 -> 7, Unit3 -10 -> -7 (0xF9),
  // Unit4 20 -> 15, Unit7 50 -> 39.
  struct Case {
    const char* name;
    int variant;
    std::vector<std::pair<int, std::int32_t>> settings;
    std::vector<Act> acts;
    std::string bytes;
  };
  const std::vector<int> kLabel = {0x01, 0x8F, 0x03, 0x1F, 0xFF, 0xED, 0x00, 0x27};
  auto binary = [&](std::vector<int> head, std::vector<int> tail) {
    head.insert(head.end(), kLabel.begin(), kLabel.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return BinaryForm(head);
  };
  const Case kCases[] = {
      {"variant 1: media letter, gap copies, distance formatted from Switch4",
       1,
       {},
       {Choose(201, 2), Choose(113, 1), Choose(115, 6), Press(178)},
       TextForm("43C20001"
                "0399"
                "0799"
                "+079"
                "-023"
                "07"
                "-19"
                "39"
                "007"
                "40"
                "1")},
      {"variant 2: code set letter, a typed distance sent with three digits",
       2,
       {},
       {Choose(116, 1), Choose(113, 0), Type(110, u"7"), Choose(115, 3), Press(178)},
       TextForm("43B10001"
                "0399"
                "0799"
                "-019"
                "+039"
                "07"
                "00"
                "-07"
                "007"
                "11"
                "1")},
      {"variant 3: the short binary form",
       3,
       {},
       {Press(178)},
       binary({1, 0, 2, 1, 0, 1, 0, 'A', 3, 1, 1, 0, 0, 0, 1}, {7, 0, 15, 0xF9, 0, 0, 0})},
      {"variant 4: six code sets, the priority byte, peel-off and length copies",
       4,
       {},
       {Choose(116, 5), Choose(208, 1), Press(178)},
       binary({0, 0, 2, 0, 0, 1, 0, 'F', 3, 1, 1, 0, 1, 0, 1}, {23, 0, 15, 0xF9, 0, 39, 0, 1})},
      {"variant 10: darkness as sign and magnitude",
       10,
       {{kParamDarkness, -3}},
       {Press(178)},
       binary({1, 0, 2, 1, 0, 1, 0, 0, 3, 1, 1, 0, 0, 0, 1}, {7, 0, 15, 0xF9, 0, 0, 0})},
      {"variant 11: speed in steps of 5, three media kinds apart",
       11,
       {{kParamSpeed, 10}},
       {Press(178)},
       binary({1, 0, 0xFE, 3, 0, 1, 0, 'A', 3, 1, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0})},
      {"variant 14: sensor 3 sent as 4, media kinds from the media list",
       14,
       {},
       {Choose(200, 3), Press(178)},
       binary({1, 0, 2, 1, 0, 1, 0, 'A', 3, 4, 1, 0, 0, 0, 1}, {23, 0, 15, 0xF9, 0, 0, 0, 0})},
      {"variant 15: the length raised to a twentieth of an inch",
       15,
       {{kParamUnit7, 0}},
       {Press(178)},
       binary({1, 0, 2, 1, 0, 1, 0, 'A', 3, 1, 1, 0, 0, 0, 1}, {23, 0, 15, 0xF9, 0, 7, 0, 0})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StartSettings();
    SetConstant(kParamConstPar8, c.variant);
    for (auto [id, value] : c.settings) SetSetting(id, value);
    EXPECT_EQ(RunModal(kInterfaceSettingsTemplate, InterfaceSettingsDialogProc, c.acts), IDCANCEL);
    std::vector<test::RawJob> jobs = Jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().name, "SET RS232");
    EXPECT_EQ(platform::EscapeBytes(jobs.back().bytes), platform::EscapeBytes(c.bytes));
  }
}

TEST_F(InterfaceCommands, EachDialogKeepsItsOwnMeasurementLimits) {
  // Variant 14 takes offsets of up to 396 dots and a top adjustment down to -60 dots; other
  // variants keep the table's 299 and -99. In 0.1 mm at 203 dpi: 495, -75; 374, -124.
  struct Case {
    int variant;
    std::int32_t offset, top;
  };
  const Case kCases[] = {{14, 495, -75}, {3, 374, -124}, {14, 495, -75}, {2, 374, -124}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.variant);
    StartSettings();
    SetConstant(kParamConstPar8, c.variant);
    const std::vector<Act> acts = {Type(175, u"60.00"), Type(173, u"-50.00"),
                                   Type(174, u"0"),  // each left for the next
                                   [&](HWND) {
                                     EXPECT_EQ(Setting(kParamUnit5), c.offset);
                                     EXPECT_EQ(Setting(kParamUnit2), c.top);
                                     return true;
                                   }};
    RunModal(kInterfaceSettingsTemplate, InterfaceSettingsDialogProc, acts);
  }
}

TEST_F(InterfaceCommands, SerialSetupSendsTheChosenSpeedAndParity) {
  auto serial = [](const std::string& command) {
    return "\x1b"
           "A\r\n\x1b" +
           command + "\r\n\x1bZ\r\n";
  };
  auto disabled = [](int id) { return [id](HWND d) { return !platform::UserClick(d, id); }; };
  struct Case {
    const char* name;
    std::vector<Act> acts;
    std::string bytes;
  };
  const Case kCases[] = {
      {"19200 with even parity",
       {disabled(127), Choose(120, 2), disabled(127), Press(122), Press(127)},
       serial("I12200")},
      {"4800 with odd parity", {Press(121), Choose(120, 0), Press(127)}, serial("I10100")},
      {"9600 without parity", {Press(119), Choose(120, 1), Press(127)}, serial("I11000")},
      {"the fast port at 57600", {disabled(128), Choose(123, 3), Press(128)}, serial("I34000")},
  };
  SetConstant(kParamAdvancedDlg, 227);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RunModal(kSerialSetupTemplate, SerialSetupDialogProc, c.acts);
    std::vector<test::RawJob> jobs = Jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().name, "SET RS232");
    EXPECT_EQ(platform::EscapeBytes(jobs.back().bytes), platform::EscapeBytes(c.bytes));
  }
}

TEST_F(InterfaceCommands, EachFamilyHasItsModelSetupDialog) {
  struct Case {
    int t, const_par1;
    int dialog;
    ModelSetupKind kind;
  };
  const Case kCases[] = {
      {244, 0, 294, ModelSetupKind::kFieldCodes},
      {227, 0, 277, ModelSetupKind::kSerialSetup},
      {220, 2, 320, ModelSetupKind::kExtraSettings},
      {201, 0, 251, ModelSetupKind::kExtraSettings},
      {217, 0, 267, ModelSetupKind::kExtraSettings},
      {206, 0, 256, ModelSetupKind::kPrinterSetup},
      {246, 0, 296, ModelSetupKind::kPrinterSetup},
      {502, 0, 552, ModelSetupKind::kPrinterSetup},
      // A multiple that names no 16-bit template names none (0), never a wrapped one.
      {220, 1310, 0, ModelSetupKind::kExtraSettings},  // 65720: would wrap to 184
      {220, -5, 0, ModelSetupKind::kExtraSettings},
      {220, INT32_MAX, 0, ModelSetupKind::kExtraSettings},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    SetConstant(kParamAdvancedDlg, c.t);
    SetConstant(kParamConstPar1, c.const_par1);
    ModelSetupDialog setup = FindModelSetupDialog(session_->definition);
    EXPECT_EQ(setup.template_id, c.dialog);
    EXPECT_EQ(setup.kind, c.kind);
  }
  SetConstant(kParamAdvancedDlg, 220);
  EXPECT_EQ(OpenModelSetupDialog(nullptr, ui()), -1);  // ConstPar1 is still INT32_MAX
  // The printer set-up families find their templates in the language library.
  for (int t : {206, 230, 246, 502}) {
    SCOPED_TRACE(t);
    SetConstant(kParamAdvancedDlg, t);
    EXPECT_EQ(OpenModelSetupDialog(nullptr, ui()), IDCANCEL);
  }
  SetConstant(kParamAdvancedDlg, 227);
  EXPECT_EQ(OpenModelSetupDialog(nullptr, ui()), IDCANCEL);
}

TEST_F(InterfaceCommands, TheMediaQueryShowsOnlyAMediaTheComboHas) {
  // Media kinds: String12 has three entries; the printer's flag 0 means printing with ribbon.
  struct Case {
    const char* printer;
    int selection;
    bool answered;
  };
  const Case kCases[] = {
      {"media 0 2\n", 2, true},
      {"media 1 0\n", 0, true},
      {"media 0 4\n", 1, false},  // a media of the printer's list the combo does not have
      {"media 0 3\n", 1, false},  // one past the combo's last entry
      {"", 1, false},             // no answer
  };
  SetConstant(kParamAdvancedDlg, 223);
  SetConstant(kParamConstPar5, 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.printer);
    StartSettings();
    SetConstant(kParamConstPar8, 3);
    std::string error;
    ASSERT_TRUE(platform::InstallFakePrinter(
        std::string(platform::kFakePrinterMagic) + "\n" + c.printer, &error))
        << error;
    bool flag_zero = std::string(c.printer).starts_with("media 0");
    const std::vector<Act> acts = {
        Press(311), [&](HWND d) {
          EXPECT_EQ(SendDlgItemMessageW(d, 202, CB_GETCURSEL, 0, 0), c.selection);
          EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 202)) == 0, c.answered);
          EXPECT_EQ(IsDlgButtonChecked(d, 108) == BST_CHECKED, c.answered && flag_zero);
          return true;
        }};
    platform::TakeUiEvents();
    RunModal(kInterfaceSettingsTemplate, InterfaceSettingsDialogProc, acts);
    EXPECT_EQ(test::CursorsShown(), (std::vector<std::string>{"wait", "arrow"}));
    platform::RemoveFakePrinter();
  }
}

TEST_F(InterfaceCommands, ColourButtonsAreDrawnInTheirColours) {
  const std::int32_t kColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0, 0xABCDEF};
  for (int i = 0; i < 6; ++i) SetSetting(kParamTCSel0 + i, kColours[i]);
  HWND page = OpenPage(237);
  ASSERT_NE(page, nullptr);
  platform::TakeDrawingRecord();
  platform::PaintDialog(page);
  // Button c shows setting c + 218: 138-141 TCSel0-TCSel3, 143 TCSel5.
  EXPECT_EQ(platform::TakeDrawingRecord(),
            (std::vector<std::string>{"rectangle 0,0,20,10 pen=1 #000000 brush=#FF0000",
                                      "rectangle 0,0,20,10 pen=1 #000000 brush=#00FF00",
                                      "rectangle 0,0,20,10 pen=1 #000000 brush=#0000FF",
                                      "rectangle 0,0,20,10 pen=1 #000000 brush=#563412",
                                      "rectangle 0,0,20,10 pen=1 #000000 brush=#EFCDAB"}));
  // A chosen colour is stored and the button, which now has the focus, drawn again in it.
  platform::SetColourDialogAnswer(true, 0x00A0B0C0);
  ASSERT_TRUE(platform::UserClick(page, 139));
  EXPECT_EQ(Setting(kParamTCSel1), 0x00A0B0C0);
  EXPECT_EQ(platform::TakeDrawingRecord(),
            (std::vector<std::string>{"invalidate 139",
                                      "rectangle 1,1,20,10 pen=2 #000000 brush=#C0B0A0"}));
  // A cancelled colour dialog keeps the colour.
  platform::SetColourDialogAnswer(false, 0);
  ASSERT_TRUE(platform::UserClick(page, 140));
  EXPECT_EQ(Setting(kParamTCSel2), 0xFF0000);
  EXPECT_EQ(platform::TakeDrawingRecord(),
            (std::vector<std::string>{"invalidate 140",
                                      "rectangle 1,1,20,10 pen=2 #000000 brush=#0000FF"}));
  // A family without colour buttons draws nothing.
  DestroyWindow(page);
  page = OpenPage(217);
  ASSERT_NE(page, nullptr);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = 139;
  EXPECT_EQ(SendMessageW(page, WM_DRAWITEM, 139, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_TRUE(platform::TakeDrawingRecord().empty());
  DestroyWindow(page);
}

TEST_F(InterfaceCommands, TheInterfaceButtonOfTheSerialFamilyCopiesItsEditsBack) {
  SetConstant(kParamConstPar8, 1);
  HWND page = OpenPage(227);
  ASSERT_NE(page, nullptr);
  // Variant 1 edits the gap length through Unit6 and the standalone number through Switch10.
  // Settings the page shows that the dialog's own controls do not hold change while it is open:
  // the page shows them too when the dialog closes.
  const std::vector<Act> acts = {Type(174, u"2.00"), Type(110, u"12"),
                                 [&](HWND) {
                                   SetSetting(kParamCutterTime, 1);
                                   SetSetting(kParamSlashedZero, 1);
                                   return true;
                                 },
                                 Press(IDOK)};
  platform::SetModalScript(kInterfaceSettingsTemplate, PlayActs,
                           const_cast<std::vector<Act>*>(&acts));
  ASSERT_TRUE(platform::UserClick(page, 181));
  platform::ClearModalScripts();
  EXPECT_EQ(Setting(kParamGapLen), 200);
  EXPECT_EQ(Setting(kParamSwitch4), 12);
  EXPECT_EQ(IsDlgButtonChecked(page, 116), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(page, 118), static_cast<UINT>(BST_CHECKED));
  char text[32] = {};
  GetDlgItemTextA(page, 174, text, sizeof text);
  EXPECT_STREQ(text, "2.00");
  GetDlgItemTextA(page, 110, text, sizeof text);
  EXPECT_STREQ(text, "12");
  DestroyWindow(page);
  // Without an interface variant the family has no interface button.
  SetConstant(kParamConstPar8, 0);
  page = OpenPage(227);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(platform::UserClick(page, 181));
  DestroyWindow(page);
}

TEST_F(InterfaceCommands, OptionsPagesSendTheirOwnPrinterSettings) {
  // The media choice's print mode and gap offset (-30 -> -23, 0xE9) go into its bytes.
  struct Case {
    const char* name;
    int t, alternative;
    int media, mode;  // the combos' selections
    std::vector<int> head, tail;
  };
  const Case kCases[] = {
      {"template 217, media 2",
       217,
       0,
       2,
       2,
       {0, 0, 2, 0, 2, 0, 0, 'A', 3, 1, 0, 0, 0, 0, 0},
       {23, 0xE9, 0, 0, 0, 0, 0}},
      {"template 223 by Switch8, media 3 without ribbon",
       223,
       1,
       3,
       1,
       {1, 0, 2, 3, 0, 1, 0, 'A', 3, 1, 0, 0, 0, 0, 0},
       {23, 0, 0xE9, 0, 0, 0, 0}},
  };
  const std::vector<int> kLabel = {0x01, 0x8F, 0x03, 0x1F, 0xFF, 0xED, 0x00, 0x27};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StartSettings();
    SetConstant(kParamConstPar5, c.alternative);
    SetSetting(kParamPauseLabel, c.media);
    SetSetting(kParamPrintMode, kPrintModeTable[c.media][c.mode]);
    HWND page = OpenPage(c.t);
    ASSERT_NE(page, nullptr);
    if (c.t == 223) {
      FillCombo(page, kMediaChoiceCombo, "Gap|Continuous|Mark|Notched|Fan", c.media);
      FillCombo(page, kPrintModeCombo, "Tear off|Cutter", c.mode);
    }
    ApplyAndSendPrinterSettings(page, ui());
    std::vector<int> data = c.head;
    data.insert(data.end(), kLabel.begin(), kLabel.end());
    data.insert(data.end(), c.tail.begin(), c.tail.end());
    std::vector<test::RawJob> jobs = Jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().name, "SET RS232");
    EXPECT_EQ(platform::EscapeBytes(jobs.back().bytes), platform::EscapeBytes(BinaryForm(data)));
    DestroyWindow(page);
  }
}

TEST_F(InterfaceCommands, OkWritesBackExactlyTheOffsetsTheDialogShowed) {
  // Every variant from 2 on shows YOffset and XOffset in 174 and 175 and gets them back on OK:
  // an untouched field keeps its setting (not an old copy), a typed one is stored.
  struct Case {
    int variant;
    const char16_t* typed;  // into 174, null for none
    std::int32_t y_offset;
  };
  const Case kCases[] = {{10, nullptr, -25}, {11, u"1.00", 100}, {3, u"-0.50", -50}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.variant);
    StartSettings();
    SetSetting(kParamUnit6, 500);  // a copy left over from before
    SetConstant(kParamConstPar8, c.variant);
    std::vector<Act> acts;
    if (c.typed) acts.push_back(Type(174, c.typed));
    acts.push_back(Press(IDOK));
    EXPECT_EQ(RunModal(kInterfaceSettingsTemplate, InterfaceSettingsDialogProc, acts), IDOK);
    EXPECT_EQ(Setting(kParamYOffset), c.y_offset);
    EXPECT_EQ(Setting(kParamXOffset), 50);
  }
}

TEST_F(InterfaceCommands, TheInterfaceButtonOfTemplate217SendsAndShowsTheOffsets) {
  SetConstant(kParamConstPar8, 3);
  HWND page = OpenPage(217);
  ASSERT_NE(page, nullptr);
  // The page's own offset field is stored before the dialog opens, which sends it.
  ASSERT_TRUE(platform::UserType(page, 119, u"-0.40"));
  const std::vector<Act> acts = {Press(178), Press(IDOK)};
  platform::SetModalScript(kInterfaceSettingsTemplate, PlayActs,
                           const_cast<std::vector<Act>*>(&acts));
  ASSERT_TRUE(platform::UserClick(page, 178));
  platform::ClearModalScripts();
  EXPECT_EQ(Setting(kParamYOffset), -40);
  char text[32] = {};
  GetDlgItemTextA(page, 119, text, sizeof text);
  EXPECT_STREQ(text, "-0.40");
  std::vector<test::RawJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].name, "SET RS232");
  // Bytes 19-20: the offset typed on the page, -40 (0.1 mm) -> -31 dots.
  EXPECT_EQ(jobs[0].bytes.substr(7 + 19, 2), "\xFF\xE1");
  DestroyWindow(page);
}

TEST_F(InterfaceCommands, SettingsAtTheEndsOfTheirRangeAreSentWithoutOverflow) {
  // Stored settings come from a device mode and may hold any 32-bit value: every form is still
  // built (each byte wraps), and a length too long for 32 bits of dots is sent at its largest.
  EXPECT_EQ(DotsFromTenthMm(INT32_MAX, 32767), INT32_MAX);
  EXPECT_EQ(DotsFromTenthMm(INT32_MIN, 32767), -INT32_MAX);
  EXPECT_EQ(DotsFromTenthMm(-25, 203), -19);
  for (std::int32_t extreme : {INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(extreme);
    for (int id : {kParamSpeed, kParamDarkness, kParamSensorType, kParamMediaType, kParamUnit1,
                   kParamUnit2, kParamUnit3, kParamUnit4, kParamUnit5, kParamUnit6, kParamUnit7,
                   kParamPeelOff, kParamGapOffset})
      SetSetting(id, extreme);
    SetSetting(kParamVDPI, 32767);
    SetSetting(kParamHDPI, 32767);
    EXPECT_FALSE(BuildPrinterSettingsBasic(nullptr, devmode(), 2).empty());
    for (int v = 3; v <= 15; ++v)
      EXPECT_FALSE(BuildPrinterSettingsExtended(nullptr, devmode(), v).empty()) << v;
    EXPECT_FALSE(BuildPrinterSettingsFromPage(nullptr, devmode(), session_->definition).empty());
  }
  // The basic form's offsets are a sign and the magnitude, here of the largest length.
  const std::string basic = BuildPrinterSettingsBasic(nullptr, devmode(), 2);
  EXPECT_NE(basic.find("+2147483647"), std::string::npos) << platform::EscapeBytes(basic);
}

TEST_F(InterfaceCommands, ToolsShowEachTemplateWithItsOwnDialog) {
  SetConstant(kParamAdvancedDlg, 244);
  EXPECT_EQ(PellaSetupDialogTemplate(session_), 294);
  SetConstant(kParamAdvancedDlg, 220);
  SetConstant(kParamConstPar1, 2);
  EXPECT_EQ(PellaSetupDialogTemplate(session_), 320);
  // The serial set-up of family 227, asked by its template, fills its speeds and waits for a
  // parity before its first button sends.
  SetConstant(kParamAdvancedDlg, 227);
  LRESULT speeds = -1;
  bool send_enabled = true;
  const std::vector<Act> acts = {[&](HWND d) {
                                   speeds = SendDlgItemMessageW(d, 120, CB_GETCOUNT, 0, 0);
                                   send_enabled = IsWindowEnabled(GetDlgItem(d, 127)) != 0;
                                   return true;
                                 },
                                 Press(IDCANCEL)};
  platform::SetModalScript(kSerialSetupTemplate, PlayActs, const_cast<std::vector<Act>*>(&acts));
  EXPECT_EQ(PellaShowSetupDialog(session_, kSerialSetupTemplate), IDCANCEL);
  platform::ClearModalScripts();
  EXPECT_EQ(speeds, 4);
  EXPECT_FALSE(send_enabled);
  // The interface settings asked by their template, whatever the family's own set-up dialog.
  SetConstant(kParamAdvancedDlg, 206);
  SetConstant(kParamConstPar8, 3);
  LRESULT kanji_codes = -1;
  const std::vector<Act> look = {[&](HWND d) {
                                   kanji_codes = SendDlgItemMessageW(d, 203, CB_GETCOUNT, 0, 0);
                                   return true;
                                 },
                                 Press(IDCANCEL)};
  platform::SetModalScript(kInterfaceSettingsTemplate, PlayActs,
                           const_cast<std::vector<Act>*>(&look));
  EXPECT_EQ(PellaShowSetupDialog(session_, kInterfaceSettingsTemplate), IDCANCEL);
  platform::ClearModalScripts();
  EXPECT_EQ(kanji_codes, 2);  // "JIS code", "Shift JIS code"
}

}  // namespace
}  // namespace pella::config
