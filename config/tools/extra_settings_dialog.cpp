// The extra-settings, RFID options and RFID set-up dialogs of the printer options page. Their
// commands go to the printer as raw jobs named after what they do; the RFID tools of family 248
// ask the printer through the language monitor and read only what its reply carried.
#include "config/tools/extra_settings_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/sheets/binding_tables.h"
#include "config/tools/interface_commands.h"
#include "config/language_resources.h"
#include "config/sheets/options_page.h"
#include "config/sheets/page_toolkit.h"
#include "config/tools/printer_channel.h"
#include "win/profile.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr int kHelpOffset = 50;                  // help topics of the dialogs: AdvancedDlg + 50
constexpr int kRfidOptionsHelpOffset = 150;      // the RFID options dialog's: AdvancedDlg + 150
constexpr DWORD kColourDialogFlags = 0x1 | 0x2;  // the initial colour, fully open

// RFID tool limits of family 248.
struct EditLimit {
  int control, minimum, maximum, fallback;
};
constexpr EditLimit kRfidRetries{kRfidRetriesEdit, 1, 10, 3};
constexpr EditLimit kRfidAttempts{kRfidAttemptsEdit, 1, 5, 2};
constexpr EditLimit kRfidPower{kRfidPowerEdit, 0, 30, 15};

// The printer's RFID language (CR ends each command).
constexpr char kRfidSettingsCommand[] = ">RFS,5,%d,%d,%d\r";
constexpr char kRfidCalibrateCommand[] = ">RFCP\r";
constexpr char kRfidReadTagCommand[] = ">RFR,H,4,12,S\r";
struct InfoRead {
  const char* command;
  int control;
};
constexpr InfoRead kRfidInfoReads[] = {
    {">RFI,2\r", kRfidPowerEdit},
    {">RFI,3\r", kRfidInfoText},
    {">RFI,4\r", kRfidRetriesEdit},
    {">RFI,5\r", kRfidAttemptsEdit},
};
constexpr std::size_t kTagChars = 24;  // the tag's hex characters in the reply
constexpr DWORD kTagMinimumBytes = 24;
constexpr DWORD kUsbTagReads = 1, kUsbTagMs = 500;
constexpr DWORD kTagReads = 999, kTagMs = 15000;

constexpr char kTagClass[] = "EPC Class 1 Generation 2";
constexpr int kTagClassCombo = 129;
constexpr int kTagClassBox = 156;

// Pass-through markers of families 201, 203, 231 and 508 (Switch8 and Switch9).
constexpr int kStartMarkerEdit = 174;
constexpr int kEndMarkerEdit = 175;
constexpr int kMarkerChars = 4;
constexpr char kDefaultStartMarker[] = "${";
constexpr char kDefaultEndMarker[] = "}$";
constexpr int kControlCharsCombo = 180;
constexpr int kControlCharsText = 581;
constexpr int kListChars = 255;

// Family 508: the length fields of template 608 limited by the printer.
constexpr int kLimitedLengthTemplate = 608;
constexpr int kLengthField1 = 200;  // up to ConstPar1
constexpr int kLengthField2 = 198;  // up to ConstPar2

// Family 209: the peripheral combo and its command.
constexpr int kPeripheralCombo = 142;
constexpr int kPeripheralText = 580;
constexpr int kPeripheralCountControl = 546;
constexpr int kDecimalControl = 139;  // on the options page
constexpr int kDecimalChangedText = 351;
constexpr int kDecimalChangedCaption = 352;

// RFID set-up dialog (template 250).
enum : int {
  kUnitNameText = 127,
  kSendSetupButton = 145,
  kTagBitsCombo = 184,
  kErrorCountEdit = 185,
  kErrorDetectBox = 186,
  kErrorOutputBox = 188,
  kPowerCombo = 189,
  kRetriesCombo = 190,
  kTagPositionEdit = 191,
  kErrorStopBox = 192,
};
constexpr int kAntennaBoxes[] = {197, 196, 195, 194, 193};  // antennas 0 to 4
constexpr const char* kRetryCounts[] = {"1", "2", "4", "8", "16", "32", "64", "128"};
constexpr const char* kPowerLevels[] = {"100", "200", "300", "400", "500"};
constexpr const char* kTagBits[] = {"64", "96"};
constexpr std::int32_t kTagPositionMinimum = 260;   // 0.1 mm
constexpr std::int32_t kTagPositionMaximum = 1600;  // 0.1 mm

// The RFID options dialog (template 370): boxes bound to settings.
struct OptionBox {
  int box;
  int setting;
  bool inverted;  // the box shows "not set"; OK stores 1 when it is unchecked
};
constexpr OptionBox kOptionBoxes[] = {
    {144, kParamImmediatePrint, false}, {145, kParamDualBuffer, false},
    {146, kParamSwitch8, true},         {147, kParamSwitch8, false},
    {148, kParamSwitch9, true},         {149, kParamSwitch9, false},
    {150, kParamSwitch10, true},        {151, kParamSwitch10, false},
    {154, kParamRibbonSaver, true},     {155, kParamRibbonSaver, false},
    {156, kParamSlashedZero, true},     {157, kParamSlashedZero, false},
};
constexpr int kDualBufferBox = 145;
constexpr int kBufferChoiceBoxes[] = {146, 147};
constexpr int kOptionsImmediateBox = 115;  // on the options page
constexpr int kOptionsDualBufferBox = 116;
constexpr int kGroupCountEdit = 152;
constexpr int kCutterTimeEdit = 153;

int Template(const UiData* ui) {
  return ui && ui->definition ? GetPrinterConstant(ui->definition, kParamAdvancedDlg) : 0;
}
std::int32_t Setting(const UiData* ui, int id) {
  return GetDevModeSetting(ui->working_devmode, id);
}
bool OneOf(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}
bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
void Check(HWND dialog, int id, bool checked) {
  SetCheckBox(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}
int Selection(HWND dialog, int combo) {
  return static_cast<int>(SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0));
}
void ShowNumber(HWND dialog, int control, std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetDlgItemTextA(dialog, control, text);
}
std::int32_t ControlNumber(HWND dialog, int control, int chars) {
  char text[128] = {};
  GetDlgItemTextA(dialog, control, text, std::min(chars + 1, static_cast<int>(sizeof text)));
  return ParseDecimal(text);
}

// The number with at least `digits` digits (every caller's number is positive).
std::string Padded(std::int32_t value, int digits) {
  char text[32];
  FormatDecimalPadded(value, text, digits);
  return text;
}

int ClampEdit(HWND dialog, const EditLimit& limit, bool empty_allowed) {
  return ClampEditInt(dialog, limit.control, limit.minimum, limit.maximum, limit.fallback,
                      empty_allowed);
}

// ---- Extra-settings dialog ----

// The four characters a marker setting packs (big-endian, the first in the highest byte), or
// the default marker when the setting is 0.
std::string UnpackMarker(std::int32_t value, const char* fallback) {
  if (value == 0) return fallback;
  std::string marker;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFF);
    if (c == '\0') break;
    marker.push_back(c);
  }
  return marker;
}

// The marker's first four characters, big-endian and zero-padded. Each character is taken as
// its unsigned byte, so that a marker beyond 7-bit text comes back as it was typed when the
// driver unpacks it.
std::int32_t PackMarker(HWND dialog, int control) {
  char text[kMarkerChars + 1] = {};
  GetDlgItemTextA(dialog, control, text, sizeof text);
  std::uint32_t packed = 0;
  for (int i = 0; i < kMarkerChars; ++i)
    packed = (packed << 8) | static_cast<unsigned char>(text[i]);
  return static_cast<std::int32_t>(packed);
}

// Whether the printer's data may be written: the family's two-way reads need it.
bool CanWritePrinterData(const UiData* ui) {
  const BYTE probe = 0;
  if (SetPrinterDataExA(ui->printer, "dummy", "dummyData", REG_BINARY, &probe, 1) != ERROR_SUCCESS)
    return false;
  DeletePrinterKeyA(ui->printer, "dummy");
  return true;
}

void InitExtraSettings(HWND dialog, UiData* ui, int t, int page) {
  void* devmode = ui->working_devmode;
  const PrinterDefinition* definition = ui->definition;
  ShowHelpButton(dialog, ui);
  FillPageControls(dialog, page, devmode, definition);
  if (t == 248) {
    SendDlgItemMessageW(dialog, kTagClassCombo, CB_RESETCONTENT, 0, 0);
    AddComboText(dialog, kTagClassCombo, kTagClass);
    SendDlgItemMessageW(dialog, kTagClassCombo, CB_SETCURSEL, 0, 0);
    Check(dialog, kTagClassBox, true);
    char text[kListChars + 1] = {};
    GetDlgItemTextA(GetOptionsPageWindow(ui), kRfidPowerEdit, text, sizeof text);
    SetDlgItemTextA(dialog, kRfidPowerEdit, text);
    if (!CanWritePrinterData(ui)) {
      EnableControl(dialog, kRfidInfoButton, false);
      EnableControl(dialog, kRfidReadTagButton, false);
    }
  }
  if (OneOf(t, {201, 203, 231, 508})) {
    SendDlgItemMessageW(dialog, kStartMarkerEdit, EM_LIMITTEXT, kMarkerChars, 0);
    SendDlgItemMessageW(dialog, kEndMarkerEdit, EM_LIMITTEXT, kMarkerChars, 0);
    SetDlgItemTextA(dialog, kStartMarkerEdit,
                    UnpackMarker(Setting(ui, kParamSwitch8), kDefaultStartMarker).c_str());
    SetDlgItemTextA(dialog, kEndMarkerEdit,
                    UnpackMarker(Setting(ui, kParamSwitch9), kDefaultEndMarker).c_str());
    if (t == 201 || t == 508) {
      char list[kListChars + 1] = {};
      LoadResString(kControlCharsText, list, sizeof list);
      FillCombo(dialog, kControlCharsCombo, list, Setting(ui, kParamSwitch2));
    }
    // The printer's own limits hold for this dialog only: the measurement table stays as it
    // is for every other dialog and printer.
    if (t == 508 && page == kLimitedLengthTemplate) {
      SetDialogMeasureLimits(dialog, kLengthField1, 0,
                             GetPrinterConstant(definition, kParamConstPar1));
      SetDialogMeasureLimits(dialog, kLengthField2, 0,
                             GetPrinterConstant(definition, kParamConstPar2));
    }
  }
  if (UsesAltMediaSetting(definition)) InitMediaCombos(dialog, ui);
  if (t == 209) {
    char list[kListChars + 1] = {};
    LoadResString(kPeripheralText, list, sizeof list);
    FillComboFromList(dialog, kPeripheralCombo, list, 0,
                      GetPrinterConstant(definition, kParamConstPar8), true);
    if (Setting(ui, kParamSwitch13) == 0) SetDlgItemTextA(dialog, kPeripheralCountControl, "1");
  }
}

void StoreExtraSettings(HWND dialog, UiData* ui, int t, int page) {
  void* devmode = ui->working_devmode;
  const PrinterDefinition* definition = ui->definition;
  HWND options = GetOptionsPageWindow(ui);
  if (t == 248) {
    char text[kListChars + 1] = {};
    GetDlgItemTextA(dialog, kRfidPowerEdit, text, sizeof text);
    SetDlgItemTextA(options, kRfidPowerEdit, text);
  }
  if (OneOf(t, {201, 508, 203, 231})) {
    SetDevModeSetting(devmode, kParamSwitch8, PackMarker(dialog, kStartMarkerEdit));
    SetDevModeSetting(devmode, kParamSwitch9, PackMarker(dialog, kEndMarkerEdit));
    if ((t == 201 || t == 508) && Selection(dialog, kControlCharsCombo) >= 0)
      SetDevModeSetting(devmode, kParamSwitch2, Selection(dialog, kControlCharsCombo));
  }
  // The options page stores its own controls; this dialog holds none of them, and reading
  // them from here would zero the settings of controls it does not have.
  if (options) ReadModelPageControls(options, devmode, definition);
  ReadPageControls(dialog, page, devmode, definition);
  for (int row = FindScrollBar(0, page); row != 0; row = FindScrollBar(row, page)) {
    const ScrollBarRow& bar = ScrollBarAt(row);
    if (HWND control = GetDlgItem(dialog, bar.control))
      SetDevModeSetting(devmode, bar.setting, GetScrollPos(control, SB_CTL));
  }
}

// Template 252's width command: STX "KW", the page width in hundredths of an inch (rounded half
// up, at least four digits), CR LF.
std::string BuildWidthCommand(const UiData* ui) {
  const std::int64_t width = std::max<std::int32_t>(Setting(ui, kParamPageWidth), 0);
  const auto hundredths = static_cast<std::int32_t>((width * 200 + 254) / 508);
  return "\x02KW" + Padded(hundredths, 4) + "\r\n";
}

// Template 259's peripheral command, then the decimal text it implies on the options page.
void SendPeripheralCommand(HWND dialog, UiData* ui) {
  int number = Selection(dialog, kPeripheralCombo);
  if (number > 5) ++number;
  SendRawJob(ui, "SendPeripheralCmd", "#!A1#PC2031/" + std::to_string(number));
  SendRawJob(ui, "SendPeripheralEnd", "#PC999999/-1#G");
  char separator[8] = {};
  GetProfileStringA("intl", "sDecimal", ".", separator, sizeof separator);
  const std::string shown = std::string("0") + separator + "00";
  HWND options = GetOptionsPageWindow(ui);
  char current[64] = {};
  GetDlgItemTextA(options, kDecimalControl, current, sizeof current);
  if (shown == current) return;
  SetDlgItemTextA(options, kDecimalControl, shown.c_str());
  const std::string caption = GetResString(kDecimalChangedCaption);
  MessageBoxA(dialog, GetResString(kDecimalChangedText), caption.c_str(), MB_ICONINFORMATION);
}

void ChooseColour(HWND dialog, UiData* ui, int control) {
  // This dialog keeps its own custom colours, apart from the options page's.
  static COLORREF custom_colours[16] = {};
  CHOOSECOLORW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = dialog;
  request.rgbResult = static_cast<COLORREF>(GetColorSetting(ui, control));
  request.lpCustColors = custom_colours;
  request.Flags = kColourDialogFlags;
  if (ChooseColorW(&request))
    SetColorSetting(ui, control, static_cast<std::int32_t>(request.rgbResult));
}

void OnExtraCommand(HWND dialog, UiData* ui, WPARAM wparam) {
  const int control = LoWord(wparam);
  const int code = HiWord(wparam);
  const int t = Template(ui);
  const int page = ui->current_subdialog;
  OnPageCommand(ui, dialog, page, control, wparam);
  const bool rfid_tools = page == kRfidToolsTemplate;
  switch (control) {
    case IDOK:
      StoreExtraSettings(dialog, ui, t, page);
      EndDialog(dialog, IDOK);
      break;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      break;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, t + kHelpOffset);
      break;
    case 126:
      if (t == 216) Check(dialog, 171, false);
      break;
    case kRfidInfoButton:
      if (rfid_tools) QueryRfidInfo(dialog, ui);
      break;
    case kRfidCalibrateButton:
      if (rfid_tools) SendRawJob(ui, "RFID Calibration", kRfidCalibrateCommand);
      break;
    case 130:
      if (page == 261 || page == 266) SendRawJob(ui, "FormFeed", "FF\n");
      break;
    case 131:
      if (page == 261 || page == 266) SendRawJob(ui, "TestFeed", "TESTFEED\n");
      break;
    case 136:
      if (page == 252) SendRawJob(ui, "Width setting", BuildWidthCommand(ui));
      break;
    case 138:
    case 139:
      if (!HasColorButtons(ui->definition)) break;
      if (code == BN_CLICKED) ChooseColour(dialog, ui, control);
      NotifyPageChanged(dialog);
      break;
    case 141:
      if (page == 252) SendRawJob(ui, "Reset Printer", "\x01#\r\n");
      break;
    case 142:
      if (page == 252) SendRawJob(ui, "Calibrate Printer", "\x02K}Q\r\n");
      break;
    case kRfidRetriesEdit:
    case kRfidAttemptsEdit:
    case kRfidPowerEdit:
      if (rfid_tools && code == EN_KILLFOCUS) {
        const EditLimit& limit = control == kRfidRetriesEdit    ? kRfidRetries
                                 : control == kRfidAttemptsEdit ? kRfidAttempts
                                                                : kRfidPower;
        ClampEdit(dialog, limit, true);
      }
      break;
    case kRfidDefaultsButton:
      if (rfid_tools) ResetRfidDefaults(dialog, ui);
      break;
    case kRfidReadTagButton:
      if (rfid_tools) ReadRfidTag(dialog, ui);
      break;
    case kRfidSendButton:
      if (rfid_tools) SendRfidSettings(dialog, ui);
      break;
    case 178:
      // Stores the bound controls, then sends the printer settings made from them (the
      // options page's own controls are not here, so they are not read from this dialog).
      if (UsesAltMediaSetting(ui->definition)) {
        ReadPageControls(dialog, page, ui->working_devmode, ui->definition);
        SendPrinterSettingsFromPage(dialog, ui);
      }
      break;
    case 198:
    case 200:
      if (code == EN_KILLFOCUS &&
          ParseMeasurement(dialog, ui->working_devmode, control) < (control == 198 ? 100 : 30))
        SetDlgItemTextA(dialog, control, "0");
      break;
    case 311:
      if (!UsesAltMediaSetting(ui->definition)) break;
      QueryMediaStatus(dialog, ui, 1);
      NotifyPageChanged(dialog);
      break;
    case 501:
      if (page == 273) {
        HWND bar = GetDlgItem(dialog, 502);
        const int position = bar ? GetScrollPos(bar, SB_CTL) : 0;
        SendRawJob(ui, "SendRfidSetup",
                   "\x1b"
                   "A\r\n\x1bIP5" +
                       std::to_string(position) + "\r\n\x1bZ\r\n");
      }
      break;
    case 543:
      if (page == 259) SendPeripheralCommand(dialog, ui);
      break;
    default:
      break;
  }
}

// ---- RFID options dialog ----

void InitRfidOptions(HWND dialog, UiData* ui) {
  FillPageControls(dialog, kRfidOptionsTemplate, ui->working_devmode, ui->definition);
  for (const OptionBox& row : kOptionBoxes) {
    const std::int32_t value = Setting(ui, row.setting);
    SetCheckBox(dialog, row.box, static_cast<UINT>(row.inverted ? value == 0 : value));
  }
  for (int box : kBufferChoiceBoxes) EnableControl(dialog, box, Setting(ui, kParamDualBuffer) != 0);
  ShowNumber(dialog, kGroupCountEdit, Setting(ui, kParamSwitch11));
  ShowNumber(dialog, kCutterTimeEdit, Setting(ui, kParamCutterTime));
}

void StoreRfidOptions(HWND dialog, UiData* ui) {
  void* devmode = ui->working_devmode;
  for (const OptionBox& row : kOptionBoxes)
    if (row.inverted || row.box == 144 || row.box == kDualBufferBox)
      SetDevModeSetting(devmode, row.setting, Checked(dialog, row.box) != row.inverted ? 1 : 0);
  SetDevModeSetting(devmode, kParamSwitch11, ControlNumber(dialog, kGroupCountEdit, 9));
  SetDevModeSetting(devmode, kParamCutterTime, ControlNumber(dialog, kCutterTimeEdit, 9));
  HWND options = GetOptionsPageWindow(ui);
  Check(options, kOptionsImmediateBox, Setting(ui, kParamImmediatePrint) != 0);
  Check(options, kOptionsDualBufferBox, Setting(ui, kParamDualBuffer) != 0);
  if (options) ReadModelPageControls(options, devmode, ui->definition);
  ReadPageControls(dialog, kRfidOptionsTemplate, devmode, ui->definition);
}

// ---- RFID set-up dialog ----

void FillList(HWND dialog, int combo, std::span<const char* const> items) {
  SendDlgItemMessageW(dialog, combo, CB_RESETCONTENT, 0, 0);
  for (const char* item : items) AddComboText(dialog, combo, item);
  SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, 0, 0);
}

// Every template that opens the dialog gets its lists: a set-up sent with an empty list would
// carry a character that is no choice at all.
void InitRfidSetup(HWND dialog, UiData* ui) {
  ShowUnitName(dialog, kUnitNameText, ui->working_devmode);
  FillList(dialog, kRetriesCombo, kRetryCounts);
  FillList(dialog, kPowerCombo, kPowerLevels);
  FillList(dialog, kTagBitsCombo, kTagBits);
  for (int box : {kAntennaBoxes[0], int{kErrorOutputBox}, int{kErrorDetectBox}})
    Check(dialog, box, true);
  SetDlgItemTextA(dialog, kErrorCountEdit, "0");
  ShowMeasurement(dialog, ui->working_devmode, kTagPositionEdit, kTagPositionMinimum);
}

// The selection of a combo as a digit from `first`; entry 0 when the combo has none or an
// entry beyond the list.
char ChoiceDigit(HWND dialog, int combo, char first, int entries) {
  int selection = Selection(dialog, combo);
  if (selection < 0 || selection >= entries) selection = 0;
  return static_cast<char>(first + selection);
}

std::int32_t TagPosition(HWND dialog, const UiData* ui) {
  return std::clamp(ParseMeasurement(dialog, ui->working_devmode, kTagPositionEdit),
                    kTagPositionMinimum, kTagPositionMaximum);
}

std::string BuildRfidSetupCommand(HWND dialog, const UiData* ui) {
  std::string antennas;
  for (int i = 0; i < 5; ++i)
    if (Checked(dialog, kAntennaBoxes[i])) antennas.push_back(static_cast<char>('0' + i));
  char error_count[64] = {};
  GetDlgItemTextA(dialog, kErrorCountEdit, error_count, sizeof error_count);
  std::string command =
      "\x02\x1b"
      "A\x1bIPSPs:";
  command += antennas;
  command += ", Tb:";
  command += ChoiceDigit(dialog, kTagBitsCombo, '0', 2);
  command += ", Mr:";
  command += ChoiceDigit(dialog, kRetriesCombo, '0', 8);
  command += ", Ed:";
  command += Checked(dialog, kErrorDetectBox) ? '0' : '1';
  command += ", Ec:" + FormatRfidErrorCount(error_count);
  command += ", Es:";
  command += Checked(dialog, kErrorStopBox) ? '1' : '0';
  command += ", Eo:";
  command += Checked(dialog, kErrorOutputBox) ? '0' : '1';
  command += ", Pl:";
  command += ChoiceDigit(dialog, kPowerCombo, '1', 5);
  command += ", To:" + Padded(TagPosition(dialog, ui) / 10, 3);
  command += ";\x1bZ\x03";
  return command;
}

void OnRfidSetupCommand(HWND dialog, UiData* ui, int control, int code) {
  switch (control) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, control);
      break;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, Template(ui) + kHelpOffset);
      break;
    case kErrorCountEdit: {
      const std::int32_t count = ControlNumber(dialog, kErrorCountEdit, 63);
      if (count < 0) SetDlgItemTextA(dialog, kErrorCountEdit, "0");
      if (count >= 100) SetDlgItemTextA(dialog, kErrorCountEdit, "99");
      break;
    }
    case kTagPositionEdit: {
      if (code != EN_KILLFOCUS) break;
      const std::int32_t position = ParseMeasurement(dialog, ui->working_devmode, control);
      if (position != TagPosition(dialog, ui))
        ShowMeasurement(dialog, ui->working_devmode, control, TagPosition(dialog, ui));
      break;
    }
    case kSendSetupButton:
      SendRawJob(ui, "SENDING RFID", BuildRfidSetupCommand(dialog, ui));
      break;
    default:
      break;
  }
}

// Binds the UiData; at initialisation a dialog whose UiData is not a valid one ends at once.
UiData* BindDialog(HWND dialog, UINT message, LPARAM lparam, bool* valid) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  *valid = ui && ui->magic == kUiDataMagic;
  if (message == WM_INITDIALOG) {
    SubclassGroupBoxes(dialog);
    if (!*valid) EndDialog(dialog, IDCANCEL);
  }
  return ui;
}

// The messages every dialog here answers alike: WM_NOTIFY through the page handling and
// WM_HELP with the dialog's help topic. False for other messages.
bool AnswerSharedMessage(HWND dialog, UINT message, LPARAM lparam, UiData* ui, int help_id,
                         INT_PTR* result) {
  if (message == WM_NOTIFY) {
    *result = HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui, help_id);
    return true;
  }
  if (message == WM_HELP) {
    OnContextHelp(dialog, ui, help_id, reinterpret_cast<const HELPINFO*>(lparam));
    *result = TRUE;
    return true;
  }
  return false;
}

}  // namespace

int ClampEditInt(HWND dialog, int control, int minimum, int maximum, int fallback,
                 bool empty_allowed) {
  char text[128] = {};
  GetDlgItemTextA(dialog, control, text, sizeof text);
  if (text[0] == '\0' && empty_allowed) return -1;
  int value = ParseDecimal(text);
  if (value < minimum || value > maximum) {
    value = fallback;
    ShowNumber(dialog, control, value);
  }
  return value;
}

int HexToBytes(const char* text, std::uint8_t* output, int count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto index = [](char c) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const char* at = c ? std::strchr(kDigits, upper) : nullptr;
    return at ? static_cast<int>(at - kDigits) : 16;
  };
  for (int i = 0; i < count / 2; ++i)
    output[i] = static_cast<std::uint8_t>(16 * index(text[2 * i]) + index(text[2 * i + 1]));
  return count / 2;
}

std::string FormatRfidTag(std::string_view reply, bool as_bytes) {
  const std::string_view tag = reply.substr(0, std::min(reply.size(), kTagChars));
  std::string shown;
  if (as_bytes) {
    std::uint8_t bytes[kTagChars / 2] = {};
    const int count = HexToBytes(tag.data(), bytes, static_cast<int>(tag.size()));
    shown.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  } else {
    shown.assign(tag);
  }
  const std::size_t end = shown.find('\0');
  if (end != std::string::npos) shown.resize(end);
  return shown;
}

std::string FormatRfidErrorCount(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ') ++p;
  int value = 0, digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 3; ++p, ++digits) value = value * 10 + (*p - '0');
  while (*p == ' ') ++p;
  if (digits == 0 || *p != '\0' || value > 99) return "00";
  return Padded(value, 2);
}

void SendRfidSettings(HWND dialog, const UiData* ui) {
  const int retries = ClampEdit(dialog, kRfidRetries, false);
  const int attempts = ClampEdit(dialog, kRfidAttempts, false);
  const int power = ClampEdit(dialog, kRfidPower, false);
  char command[64];
  std::snprintf(command, sizeof command, kRfidSettingsCommand, retries, attempts, power);
  SendRawJob(ui, "RFID Send", command);
}

void QueryRfidInfo(HWND dialog, const UiData* ui) {
  for (const InfoRead& read : kRfidInfoReads)
    QueryPassThroughNumber(dialog, ui, read.command, read.control);
}

void ReadRfidTag(HWND dialog, const UiData* ui) {
  const bool usb = IsUsbPort(ui) != 0;
  const std::string name = std::string(kPassThroughMessage) + kRfidReadTagCommand;
  char reply[kReplyBufferSize];
  std::size_t length = 0;
  PassThroughTransaction(ui, ui->printer, name.c_str(), reply, sizeof reply,
                         usb ? kUsbTagReads : kTagReads, usb ? kUsbTagMs : kTagMs, kTagMinimumBytes,
                         &length);
  const std::string shown =
      FormatRfidTag(std::string_view(reply, length), Checked(dialog, kRfidTagAsBytesBox));
  SetDlgItemTextA(dialog, kRfidTagText, shown.c_str());
}

void ResetRfidDefaults(HWND dialog, const UiData* ui) {
  ShowNumber(dialog, kRfidPower.control, kRfidPower.fallback);
  ShowNumber(dialog, kRfidRetries.control, kRfidRetries.fallback);
  ShowNumber(dialog, kRfidAttempts.control, kRfidAttempts.fallback);
  SendRfidSettings(dialog, ui);
}

INT_PTR OpenOptionsSetupDialog(HWND page, UiData* ui) {
  const int t = Template(ui);
  if (OneOf(t, {201, 244, 248, 508}))
    return ShowSubDialog(t + kExtraSettingsOffset, page, ExtraSettingsDialogProc, ui);
  if (t == 220) return ShowSubDialog(kRfidOptionsTemplate, page, RfidOptionsDialogProc, ui);
  return ShowSubDialog(kRfidSetupTemplate, page, RfidSetupDialogProc, ui);
}

INT_PTR ExtraSettingsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  bool valid = false;
  UiData* ui = BindDialog(dialog, message, lparam, &valid);
  switch (message) {
    case WM_INITDIALOG:
      if (valid) InitExtraSettings(dialog, ui, Template(ui), ui->current_subdialog);
      return TRUE;
    case WM_DESTROY:
      ClearDialogMeasureLimits(dialog);
      return FALSE;
    case WM_COMMAND:
      if (!valid) return FALSE;
      OnExtraCommand(dialog, ui, wparam);
      return TRUE;
    case WM_HSCROLL:
      if (!valid) return FALSE;
      HandleScrollBar(dialog, reinterpret_cast<HWND>(lparam), LoWord(wparam), HiWord(wparam));
      return TRUE;
    default: {
      INT_PTR result = FALSE;
      return valid && AnswerSharedMessage(dialog, message, lparam, ui, Template(ui) + kHelpOffset,
                                          &result)
                 ? result
                 : FALSE;
    }
  }
}

INT_PTR RfidOptionsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  bool valid = false;
  UiData* ui = BindDialog(dialog, message, lparam, &valid);
  switch (message) {
    case WM_INITDIALOG:
      if (valid) InitRfidOptions(dialog, ui);
      return TRUE;
    case WM_COMMAND: {
      if (!valid) return FALSE;
      const int control = LoWord(wparam);
      OnPageCommand(ui, dialog, kRfidOptionsTemplate, control, wparam);
      if (control == kDualBufferBox)
        for (int box : kBufferChoiceBoxes) EnableControl(dialog, box, Checked(dialog, control));
      if (control == IDOK) StoreRfidOptions(dialog, ui);
      if (control == IDOK || control == IDCANCEL) EndDialog(dialog, control);
      return TRUE;
    }
    default: {
      INT_PTR result = FALSE;
      return valid && AnswerSharedMessage(dialog, message, lparam, ui,
                                          Template(ui) + kRfidOptionsHelpOffset, &result)
                 ? result
                 : FALSE;
    }
  }
}

INT_PTR RfidSetupDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  bool valid = false;
  UiData* ui = BindDialog(dialog, message, lparam, &valid);
  switch (message) {
    case WM_INITDIALOG:
      if (valid) InitRfidSetup(dialog, ui);
      return TRUE;
    case WM_COMMAND:
      if (!valid) return FALSE;
      OnRfidSetupCommand(dialog, ui, LoWord(wparam), HiWord(wparam));
      return TRUE;
    default: {
      INT_PTR result = FALSE;
      return valid && AnswerSharedMessage(dialog, message, lparam, ui, Template(ui) + kHelpOffset,
                                          &result)
                 ? result
                 : FALSE;
    }
  }
}

}  // namespace pella::config
