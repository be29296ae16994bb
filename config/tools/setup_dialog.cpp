// The printer set-up dialog: one procedure for the set-up dialogs of several families. Each
// button is one raw job named after it; the family's template (the printer constant
// AdvancedDlg) decides a few initial states and which buttons mean anything.
#include "config/tools/setup_dialog.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "config/tools/printer_channel.h"

namespace pella::config {

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ESC = 0x1B;
constexpr char kEsc[] = "\x1B";

constexpr int kControlTextChars = 63;  // a control's text sent by SendControlTextCommand
constexpr int kPitchLimit = 9;         // the pitch adjustment is -9..9
constexpr std::int32_t kLongMediaHeight = 4000;
constexpr int kStatusTextBytes = 100;  // a register's text as a control shows it

// Control ids of the templates.
enum : int {
  kPrintBox = 108,
  kPrintModeBox = 109,
  kStopBitsBox = 110,  // checked: one stop bit
  kEightBitsBox = 115,
  kSevenBitsBox = 116,
  kEvenParityBox = 113,
  kOddParityBox = 114,
  kNoParityBox = 112,
  kTwoStopBitsBox = 111,
  kBaudCombo = 117,
  kStatusPrintButton = 118,
  kCalibrateButton = 119,
  kPitchEdit = 120,
  kPitchButton = 121,
  kSerialButton = 125,
  kTestPrintButton = 126,
  kCodepageBox = 127,
  kCodepageButton = 129,
  kRfidOnBox = 136,
  kRfidOffBox = 137,
  kRfidButton = 145,
  kClearFormatsButton = 149,
  kStandaloneButton = 150,
  kOnlineButton = 151,
  kPrintModeButton = 152,
  kLabelSizeButton = 153,
  kInterfaceBox1 = 155,
  kInterfaceBox2 = 156,
  kStandaloneNumber = 171,
  kClearAllBox = 172,
  kClearSomeBox = 173,
  kClockButton = 178,
  kImmediateButton = 217,
  kRegistersButton = 311,
  kDateEdit = 449,
  kDateButton = 450,
  kTimeEdit = 452,
  kTimeButton = 453,
  kErrorText = 459,
  kErrorDetail = 461,
  kPclToSbplBox = 510,
  kSbplToPclBox = 511,
  kModeSwitchButton = 512,
  kEthernetButton = 518,
  kLineCalibrateButton = 519,
  kIpEdit = 521,
  kNetmaskEdit = 522,
  kGatewayEdit = 523,
  kPortEdit = 524,
  kDhcpBox = 525,
  kTest2Button = 526,
  kLpdBox = 528,
  kRtelBox = 530,
  kTest4Button = 532,
  kSelfTestButton = 533,
  kStoreButton = 535,
};

// Template values of the families the dialog treats apart.
constexpr int kSerialFamilyA = 206;
constexpr int kSerialFamilyB = 223;
constexpr int kRfidFamily = 217;
constexpr int kNetworkFamily = 230;
constexpr int kClockFamily = 502;

// The status registers of template 502 and the controls that show them, in the order asked.
struct RegisterRow {
  const char* name;
  int control;
};
constexpr RegisterRow kRegisters[] = {
    {"R17", 402},   {"R04", 405}, {"R00", 408}, {"R20", 411},   {"R08", 414}, {"R15", 417},
    {"R02", 419},   {"R79", 421}, {"R56", 423}, {"R7403", 425}, {"R46", 427}, {"R28", 431},
    {"R7501", 429}, {"R27", 433}, {"R21", 455}, {"R29", 457},   {"R03", 449}, {"R18", 452},
};
constexpr char kErrorRegister[] = "R99";
constexpr char kErrorDetailRegister[] = "R881001";

// The printer's error numbers and their texts.
struct ErrorRow {
  int number;
  const char* text;
};
constexpr ErrorRow kPrinterErrors[] = {
    {0, "No error"},
    {1, "Ribbon failed"},
    {3, "Ribbon low"},
    {4, "Graphic off format"},
    {5, "Line / Box off format"},
    {6, "Text off format"},
    {7, "Barcode off format"},
    {8, "Out of memory"},
    {9, "ESC sequence too long , Bad char."},
    {10, "Comms time out error"},
    {17, "Homesensor not found"},
    {18, "Too many autocodes fields"},
    {30, "Head Comms time out"},
    {31, "DPRAM Comms time out"},
    {32, "DPRAM Out of memory"},
    {33, "SRAM Out of memory"},
    {34, "Print Release error"},
    {35, "SRAM 16MB Out of memory"},
    {36, "No supported ESC-SEQ"},
    {37, "No supported ESC-SEQ A"},
    {38, "No supported ESC-SEQ B"},
    {39, "No supported ESC-SEQ R"},
    {40, "No supported ESC-SEQ T"},
    {41, "No supported ESC-SEQ U"},
    {42, "No supported ESC-SEQ X"},
    {43, "No supported ESC-SEQ Z"},
    {44, "No supported ESC-SEQ ZR"},
    {45, "Print format empty"},
    {46, "Mag-latch error"},
    {47, "Pressure error"},
    {48, "Print head voltage error"},
    {49, "Foil-head-format error"},
    {50, "Extern RAM out of memory"},
    {51, "Print signal too fast"},
    {52, "No supported ESC-SEQ NG"},
    {54, "Barcode engine failed"},
    {55, "Print speed too fast/low"},
    {56, "Homeposition while printing"},
    {57, "Prompt with many content"},
    {58, "Print Interrupted"},
    {60, "Format length exceeded"},
    {61, "Parameter out of bounds"},
};

// Sample labels in the line command language: long keyword forms ("Test 2") and short ones
// after a line of 'c' that wakes the printer's command parser ("Test 4").
constexpr char kLongFormLabel[] =
    "! 0 100 550 1\n"
    "PITCH 200\n"
    "VARIABLE WIDTH 400\n"
    "BARCODE 128 1 1 50 20 20 TEST2\n"
    "STRING 12X20 20 90 Test label 2\n"
    "STRING 8X8 20 120 Long keyword forms\n"
    "BARCODER 128 1 1 50 300 40 TEST2\n"
    "INDEX\n"
    "END\n";
constexpr char kShortFormLabel[] =
    "! 0 100 550 1\n"
    "P 200\n"
    "V 400\n"
    "b 128 1 1 50 20 20 TEST4\n"
    "S 12X20 20 90 Test label 4\n"
    "S 8X8 20 120 Short keyword forms\n"
    "br 128 1 1 50 300 40 TEST4\n"
    "E\n";
constexpr int kWakeUpChars = 40;
constexpr char kLineCalibrate[] =
    "! 0 0 0 0\nVARIABLE INDEX SETTING CALIBRATE\nVARIABLE WRITE\nEND\n";
constexpr char kSelfTestCommand[] = "!PRINT TESTLABEL\n";
constexpr int kSelfTestWakeUpChars = 35;

int TemplateOf(const UiData* ui) {
  return GetPrinterConstant(ui->definition, kParamAdvancedDlg);
}

bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

std::string Framed(const char* name, std::int32_t first, std::int32_t second) {
  std::string bytes = {STX, ESC, 'A', ESC};
  bytes += name;
  char number[32];
  if (first >= 0) {
    FormatDecimalPadded(first, number, 0);
    bytes += number;
  }
  if (second >= 0) {
    FormatDecimalPadded(second, number, 0);
    bytes += ',';
    bytes += number;
  }
  bytes += {ESC, 'Z', ETX};
  return bytes;
}

// CP, CI, CE and CD: the set-up values the status print, calibration and test print start with.
std::string SetupValueCommands(const UiData* ui) {
  return Framed("CP", ui->setup_print, -1) + Framed("CI", ui->setup_interface, -1) +
         Framed("CE", ui->setup_option, -1) +
         Framed("CD", ui->setup_adjustment1, ui->setup_adjustment2);
}

// ESC "A" ESC, the command, ESC "Z" (without STX and ETX).
std::string Unframed(const char* command) {
  return std::string{ESC, 'A', ESC} + command + std::string{ESC, 'Z'};
}

std::string SerialSettings(HWND dialog) {
  char baud[32] = {};
  LRESULT index = SendDlgItemMessageW(dialog, kBaudCombo, CB_GETCURSEL, 0, 0);
  std::u16string wide(64, u'\0');
  if (index >= 0 &&
      SendDlgItemMessageW(dialog, kBaudCombo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(wide.data())) > 0) {
    for (int i = 0; i < 31 && wide[i]; ++i) baud[i] = static_cast<char>(wide[i]);
  }
  std::string bytes = {STX, ESC, 'A', ESC};
  bytes += "CR";
  bytes += baud;
  bytes += Checked(dialog, kOddParityBox) ? ",O" : Checked(dialog, kEvenParityBox) ? ",E" : ",N";
  bytes += Checked(dialog, kEightBitsBox) ? ",8" : ",7";
  bytes += Checked(dialog, kStopBitsBox) ? ",1" : ",2";
  bytes += {ESC, 'Z', ETX};
  return bytes;
}

std::string ImmediateSetup(HWND dialog) {
  struct Radio {
    int id;
    int value;
  };
  static constexpr Radio kModes[] = {{201, 5}, {202, 1}, {203, 6}, {204, 2},
                                     {205, 4}, {206, 0}, {208, 7}, {209, 3}};
  int mode = 0;
  for (const Radio& radio : kModes) {
    if (Checked(dialog, radio.id)) {
      mode = radio.value;
      break;
    }
  }
  char first = static_cast<char>(0x40 + mode + 4 * !Checked(dialog, 210));
  char second = static_cast<char>(0x40 + !Checked(dialog, 212) + 2 * Checked(dialog, 214) +
                                  8 * Checked(dialog, 215));
  char third = static_cast<char>(0x40 + 3 + 4 * Checked(dialog, 216));
  return std::string{STX, 'K', 'D', first, ',', second, ',', third, '\r', '\n'};
}

void SendEthernetBlock(const UiData* ui, HWND dialog) {
  WriteRawString(ui, "! 0 0 0 0\n");
  bool dhcp = GetDevModeSetting(ui->working_devmode, kParamSwitch4) != 0;
  SendOnOffCommand(ui, dhcp ? "VARIABLE ETHERNET DHCP " : "VARIABLE ETHERNET BOOTP ", dialog,
                   kDhcpBox);
  SendControlTextCommand(ui, "VARIABLE ETHERNET IP ", dialog, kIpEdit);
  SendControlTextCommand(ui, "VARIABLE ETHERNET NETMASK ", dialog, kNetmaskEdit);
  SendControlTextCommand(ui, "VARIABLE ETHERNET GATEWAY ", dialog, kGatewayEdit);
  SendOnOffCommand(ui, "VARIABLE ETHERNET LPD ", dialog, kLpdBox);
  SendOnOffCommand(ui, "VARIABLE ETHERNET RTEL ", dialog, kRtelBox);
  SendControlTextCommand(ui, "VARIABLE ETHERNET RTEL PORT ", dialog, kPortEdit);
  WriteRawString(ui, "VARIABLE WRITE\n");
  WriteRawString(ui, "VARIABLE ETHERNET RESET\nEND\n");
}

std::string SelfTest(const UiData* ui) {
  if (GetPrinterConstant(ui->definition, kParamConstPar2) != 0) return kSelfTestCommand;
  std::string bytes(kSelfTestWakeUpChars, 'c');
  const std::string pause(5, '\x17');
  bytes += "\x7FI" + pause + "PRINT INFO" + pause + "\n\x1A";
  return bytes;
}

// The control's text, at most `size` - 1 characters.
std::string ControlText(HWND dialog, int control, int size) {
  std::string text(static_cast<std::size_t>(size), '\0');
  GetDlgItemTextA(dialog, control, text.data(), size);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The six clock and register jobs of template 502. A date or time that is not valid, or a
// register text shorter than its field, is not sent.
void SendClockJobs(const UiData* ui, HWND dialog) {
  std::string inner;
  if (BuildClockDate(ControlText(dialog, kDateEdit, 32).c_str(), &inner))
    SendRawJob(ui, "AC settings1", FrameClockCommand(inner));
  if (BuildClockTime(ControlText(dialog, kTimeEdit, 32).c_str(), &inner))
    SendRawJob(ui, "AC settings2", FrameClockCommand(inner));
  struct Field {
    const char* job;
    const char* command;
    int control;
    std::size_t characters;
  };
  static constexpr Field kFields[] = {{"AC settings3", "S", 402, 3},
                                      {"AC settings4", "X07", 405, 3},
                                      {"AC settings5", "X53", 421, 1},
                                      {"AC settings6", "X45", 425, 1}};
  for (const Field& field : kFields) {
    std::string text = ControlText(dialog, field.control, 32);
    if (text.size() < field.characters) continue;
    SendRawJob(
        ui, field.job,
        FrameClockCommand(kEsc + std::string(field.command) + text.substr(0, field.characters)));
  }
}

void ShowLocalDate(HWND dialog, bool time_of_day) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  if (time_of_day)
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  else
    std::snprintf(text, sizeof text, "%02d/%02d/%d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
  SetDlgItemTextA(dialog, time_of_day ? kTimeEdit : kDateEdit, text);
}

// Asks one register; 1 with its text.
int AskRegister(HWND dialog, const UiData* ui, const char* name, char* text) {
  return QueryStatusRegister(dialog, ui, name, text, kStatusTextBytes);
}

void ReadRegisters(HWND dialog, const UiData* ui) {
  constexpr DWORD kBracketBuffer = 1000;
  // The registers are read one by one and the dialog waits for each.
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  SendMonitorMessage(ui->printer, kOpenDocMessage, kBracketBuffer);
  char text[kStatusTextBytes];
  for (const RegisterRow& row : kRegisters)
    if (AskRegister(dialog, ui, row.name, text)) SetDlgItemTextA(dialog, row.control, text);
  if (AskRegister(dialog, ui, kErrorRegister, text)) {
    if (GetPrinterErrorText(text, sizeof text))
      SetDlgItemTextA(dialog, kErrorText, text);
    else if (AskRegister(dialog, ui, kErrorDetailRegister, text) && SplitStatusReply(text, 0))
      SetDlgItemTextA(dialog, kErrorText, text);
  }
  if (AskRegister(dialog, ui, kErrorDetailRegister, text) && SplitStatusReply(text, 1))
    SetDlgItemTextA(dialog, kErrorDetail, text);
  SendMonitorMessage(ui->printer, kCloseDocMessage, kBracketBuffer);
  SetCursor(before);
}

void InitDialog(HWND dialog, UiData* ui) {
  ShowHelpButton(dialog, ui);
  const int t = TemplateOf(ui);
  if (t == kSerialFamilyA || t == kSerialFamilyB) {
    CheckDlgButton(dialog, kCodepageBox, BST_CHECKED);
    CheckDlgButton(dialog, kPrintBox, BST_CHECKED);
    CheckDlgButton(dialog, kInterfaceBox2, BST_CHECKED);
    static const char* const kLongRates[] = {"9600", "19200", "38400"};
    static const char* const kRates[] = {"2400", "4800", "9600", "19200"};
    if (IsLongMediaModel(ui->definition))
      for (const char* rate : kLongRates) AddComboText(dialog, kBaudCombo, rate);
    else
      for (const char* rate : kRates) AddComboText(dialog, kBaudCombo, rate);
    EnableWindow(GetDlgItem(dialog, kSerialButton), FALSE);
    SetDlgItemTextA(dialog, kPitchEdit, "0");
    EnableWindow(GetDlgItem(dialog, kPitchButton), FALSE);
    CheckDlgButton(dialog, kClearAllBox, BST_CHECKED);
    char number[16];
    std::snprintf(number, sizeof number, "%d",
                  GetDevModeSetting(ui->working_devmode, kParamSwitch4));
    SetDlgItemTextA(dialog, kStandaloneNumber, number);
    const BOOL expansion = (GetTavoCapability(ui->definition, kParamExpEnabled) & 1) != 0;
    for (int id : {kClearFormatsButton, kClearAllBox, kClearSomeBox, kStandaloneButton,
                   kStandaloneNumber, kOnlineButton})
      EnableWindow(GetDlgItem(dialog, id), expansion);
  } else if (t == kNetworkFamily) {
    for (int id : {kIpEdit, kNetmaskEdit, kGatewayEdit}) SetDlgItemTextA(dialog, id, "0.0.0.0");
    SetDlgItemTextA(dialog, kPortEdit, "");
    for (int id : {kDhcpBox, kLpdBox, kRtelBox}) CheckDlgButton(dialog, id, BST_CHECKED);
  } else {
    for (int id : {206, 210, 212}) CheckDlgButton(dialog, id, BST_CHECKED);
  }
}

// Enables "SET RS232" once a parity, a word length, a stop-bit count and a rate are chosen.
void UpdateSerialButton(HWND dialog) {
  bool parity = Checked(dialog, kOddParityBox) || Checked(dialog, kEvenParityBox) ||
                Checked(dialog, kNoParityBox);
  bool bits = Checked(dialog, kEightBitsBox) || Checked(dialog, kSevenBitsBox);
  bool stops = Checked(dialog, kStopBitsBox) || Checked(dialog, kTwoStopBitsBox);
  bool rate = SendDlgItemMessageW(dialog, kBaudCombo, CB_GETCURSEL, 0, 0) >= 0;
  EnableWindow(GetDlgItem(dialog, kSerialButton), parity && bits && stops && rate);
}

void OnPitchEdit(HWND dialog, WORD code) {
  BOOL translated = FALSE;
  int n = static_cast<int>(GetDlgItemInt(dialog, kPitchEdit, &translated, TRUE));
  if (code == EN_KILLFOCUS) {
    int clamped = n < -kPitchLimit ? -kPitchLimit : n > kPitchLimit ? kPitchLimit : n;
    if (clamped != n) SetDlgItemInt(dialog, kPitchEdit, static_cast<UINT>(clamped), TRUE);
    n = clamped;
  }
  EnableWindow(GetDlgItem(dialog, kPitchButton), n != 0);
}

void SendPitch(const UiData* ui, HWND dialog) {
  BOOL translated = FALSE;
  int n = static_cast<int>(GetDlgItemInt(dialog, kPitchEdit, &translated, TRUE));
  SendRawJob(ui, "Send pitch", n >= 1 ? Framed("CB+", n, -1) : Framed("CB-", -n, -1));
}

void SendModeSwitch(const UiData* ui, HWND dialog) {
  if (Checked(dialog, kPclToSbplBox)) {
    SendRawJob(ui, "Printer Mode: PCL to PJL", "\x1B%-12345X");
    SendRawJob(ui, "Printer Mode: PJL to SBPL", "@PJL ENTER LANGUAGE=SBPL\r\n");
  }
  if (Checked(dialog, kSbplToPclBox))
    SendRawJob(ui, "Printer Mode: SBPL to PCL", STX + Unframed("RN") + ETX);
}

// The buttons: each sends its job. False for an id that is not a button of the dialog.
bool OnButton(HWND dialog, UiData* ui, int id) {
  const int t = TemplateOf(ui);
  switch (id) {
    case kStatusPrintButton:
      SendRawJob(ui, "Status print", SetupValueCommands(ui) + Framed("CT", -1, -1));
      return true;
    case kCalibrateButton:
      SendRawJob(ui, "Calibrate", SetupValueCommands(ui) + Framed("CA", -1, -1));
      return true;
    case kPitchButton:
      SendPitch(ui, dialog);
      return true;
    case kSerialButton:
      SendRawJob(ui, "SET RS232", Framed("CI", ui->setup_interface, -1) + SerialSettings(dialog));
      return true;
    case kTestPrintButton:
      SendRawJob(ui, "Test print", SetupValueCommands(ui) + BuildTestPrintLabel(ui->definition));
      return true;
    case kCodepageButton:
      SendRawJob(ui, "SET Codepage", Unframed(Checked(dialog, kCodepageBox) ? "SP00" : "SP01"));
      return true;
    case kRfidButton:
      if (t != kRfidFamily) return false;
      if (Checked(dialog, kRfidOnBox))
        SendRawJob(ui, "RFID Mode setup", Unframed("RA1"));
      else if (Checked(dialog, kRfidOffBox))
        SendRawJob(ui, "RFID Mode setup", Unframed("RA0"));
      return true;
    case kClearFormatsButton:
      SendRawJob(ui, "Clear Formats",
                 Framed(Checked(dialog, kClearAllBox) ? "CC1\x1B*F" : "CC2\x1B*F", -1, -1));
      return true;
    case kStandaloneButton: {
      char name[16];
      std::snprintf(name, sizeof name, "@,%02d",
                    GetDevModeSetting(ui->working_devmode, kParamSwitch4));
      SendRawJob(ui, "Standalone operation", Framed(name, -1, -1));
      return true;
    }
    case kOnlineButton:
      SendRawJob(ui, "Online operation", Framed("OL", -1, -1));
      return true;
    case kPrintModeButton:
      SendRawJob(ui, "SET Print Mode", Unframed(Checked(dialog, kPrintModeBox) ? "CP0" : "CP1"));
      return true;
    case kLabelSizeButton:
      SendRawJob(ui, "SET Label Dimensions", BuildLabelDimensions(ui->working_devmode));
      return true;
    case kClockButton:
      if (t != kClockFamily) return false;
      SendClockJobs(ui, dialog);
      return true;
    case kImmediateButton:
      SendRawJob(ui, "Immediate", ImmediateSetup(dialog));
      return true;
    case kRegistersButton:
      if (t != kClockFamily) return false;
      ReadRegisters(dialog, ui);
      return true;
    case kDateButton:
    case kTimeButton:
      if (t != kClockFamily) return false;
      ShowLocalDate(dialog, id == kTimeButton);
      return true;
    case kModeSwitchButton:
      if (t != kRfidFamily) return false;
      SendModeSwitch(ui, dialog);
      return true;
    case kEthernetButton:
      StartRawJob(ui, "Ethernet");
      SendEthernetBlock(ui, dialog);
      EndRawJob(ui);
      return true;
    case kLineCalibrateButton:
      SendRawJob(ui, "Calibrate", kLineCalibrate);
      return true;
    case kTest2Button:
      SendRawJob(ui, "Test 2", kLongFormLabel);
      return true;
    case kTest4Button:
      SendRawJob(ui, "Test 4", std::string(kWakeUpChars, 'c') + "\n" + kShortFormLabel);
      return true;
    case kSelfTestButton:
      SendRawJob(ui, "Self Test", SelfTest(ui));
      return true;
    case kStoreButton:
      SendRawJob(ui, "Store", BuildStoredSettings(ui->working_devmode));
      return true;
    default:
      return false;
  }
}

void OnCommand(HWND dialog, UiData* ui, WORD id, WORD code) {
  ui->setup_interface =
      (Checked(dialog, kInterfaceBox1) ? 1 : 0) + (Checked(dialog, kInterfaceBox2) ? 2 : 0);
  ui->setup_print = Checked(dialog, kPrintBox) ? 1 : 0;
  const int t = TemplateOf(ui);
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dialog, id);
    return;
  }
  if (id == kHelpButton) {
    ShowHelp(dialog, ui, 1, t + kSetupDialogOffset);
    return;
  }
  if (id >= kStopBitsBox && id <= kBaudCombo && (t == kSerialFamilyA || t == kSerialFamilyB)) {
    UpdateSerialButton(dialog);
    return;
  }
  if (id == kPitchEdit) {
    if (code == EN_CHANGE || code == EN_KILLFOCUS) OnPitchEdit(dialog, code);
    return;
  }
  if (code == BN_CLICKED) OnButton(dialog, ui, id);
}

}  // namespace

// ---- Writers ----

void SendFramedCommand(const UiData* ui, const char* name, std::int32_t first,
                       std::int32_t second) {
  std::string bytes = Framed(name, first, second);
  WriteRawJob(ui, bytes.data(), static_cast<DWORD>(bytes.size()));
}

void SendOnOffCommand(const UiData* ui, const char* keyword, HWND dialog, int box) {
  WriteRawString(ui, keyword);
  WriteRawString(ui, Checked(dialog, box) ? "ON\n" : "OFF\n");
}

void SendControlTextCommand(const UiData* ui, const char* keyword, HWND dialog, int control) {
  WriteRawString(ui, keyword);
  WriteRawString(ui, ControlText(dialog, control, kControlTextChars + 1).c_str());
  WriteRawString(ui, "\n");
}

void SendChoiceCommand(const UiData* ui, int setting, const char* text0, const char* text1,
                       const char* other) {
  std::int32_t value = GetDevModeSetting(ui->working_devmode, setting);
  WriteRawString(ui, value == 0 ? text0 : value == 1 ? text1 : other);
}

void SendNumberCommand(const UiData* ui, const char* keyword, int setting) {
  char number[32];
  FormatDecimalPadded(GetDevModeSetting(ui->working_devmode, setting), number, 0);
  WriteRawString(ui, keyword);
  WriteRawString(ui, number);
  WriteRawString(ui, "\n");
}

// ---- Commands as bytes ----

bool IsLongMediaModel(const PrinterDefinition* definition) {
  return GetPrinterConstant(definition, kParamMaxHeight) > kLongMediaHeight;
}

std::string BuildLabelDimensions(const void* devmode) {
  const double dpi = GetDevModeSetting(devmode, kParamHDPI);
  auto dots = [&](int setting) {
    return static_cast<std::int32_t>(dpi * (GetDevModeSetting(devmode, setting) / 2.54) / 100);
  };
  std::int32_t width = dots(kParamPageWidth), height = dots(kParamPageHeight);
  bool width_first = GetDevModeSetting(devmode, kParamOrientation) % 2 != 0;
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%04d%04d", width_first ? width : height,
                width_first ? height : width);
  return Unframed((std::string("A1") + numbers).c_str());
}

std::string BuildTestPrintLabel(const PrinterDefinition* definition) {
  const bool wide = GetPrinterConstant(definition, kParamMaxWidth) > 600;
  const char* model = IsLongMediaModel(definition) ? "CX400" : "CX200";
  const char* x[] = {wide ? "0372" : "0242", wide ? "0405" : "0275", wide ? "0462" : "0332",
                     wide ? "0333" : "0228"};
  auto esc = [](const std::string& command) { return kEsc + command; };
  std::string label = {STX};
  label += esc("A") + esc("AR") + esc("A3H001V001") + esc("CS2") + esc("#E4") + esc("Z") + ETX;
  label += STX + esc("A") + esc("PS");
  label += esc("%0") + esc(std::string("H") + x[0]) + esc("V0131") +
           esc(std::string("D104158*") + model + "*");
  label += esc("%0") + esc(std::string("H") + x[1]) + esc("V0094") + esc("L0203") + esc("P02") +
           esc("U") + "SATO " + model + " TEST PRINT";
  label += esc("%0") + esc(std::string("H") + x[2]) + esc("V0293") + esc("L0101") + esc("P06") +
           esc(std::string("OB*") + model + "*");
  label += esc("%0") + esc(std::string("H") + x[3]) + esc("V0060") +
           esc(std::string("FW0101V0280H") + (wide ? "0438" : "0388"));
  label += esc("Q1") + esc("Z") + ETX;
  return label;
}

std::string BuildStoredSettings(const void* devmode) {
  auto setting = [&](int id) { return GetDevModeSetting(devmode, id); };
  std::int32_t dpi = setting(kParamHDPI);
  if (dpi == 0) dpi = 500;
  std::string block = "! 0 0 0 0\nVARIABLE INDEX SETTING 0\nVARIABLE ALLOCATE 127\n";
  auto choose = [&](int id, const char* text0, const char* text1, const char* other) {
    std::int32_t value = setting(id);
    block += value == 0 ? text0 : value == 1 ? text1 : other;
  };
  choose(kParamPrintMode, "VARIABLE PRINT_MODE DT\n", "VARIABLE PRINT_MODE TT\n", "");
  choose(kParamSensorType, "VARIABLE FEED_TYPE GAP\n", "VARIABLE FEED_TYPE BAR\n", "NOINDEX\n");
  if (dpi >= 300)
    choose(kParamCutterTime, "VARIABLE PITCH 300\n", "VARIABLE PITCH 150\n", "");
  else
    choose(kParamCutterTime, "VARIABLE PITCH 200\n", "VARIABLE PITCH 100\n", "");
  if (setting(kParamRibbonSaver) == 1)
    choose(kParamDualBuffer, "VARIABLE AUTOCUT ON\nVARIABLE CUTTER FULL\n",
           "VARIABLE AUTOCUT ON\nVARIABLE CUTTER PARTIAL\n",
           "VARIABLE AUTOCUT OFF\nVARIABLE CUTTER FULL\n");
  choose(kParamSpeed, "VARIABLE LOWSPEED\n", "VARIABLE NORMAL\n", "VARIABLE HIGHSPEED\n");
  char number[32];
  FormatDecimalPadded(setting(kParamDarkness), number, 0);
  block += std::string("VARIABLE DARKNESS ") + number + "\n";
  if (setting(kParamMediaType) == 1 ||
      (setting(kParamPeelOff) == 0 && setting(kParamPaperOut) == 0)) {
    block += "VARIABLE PRESENTLABEL OFF\n";
  } else {
    char line[96] = "VARIABLE PRESENTLABEL ON {peel} {paper}\n";
    ReplacePlaceholder(line, sizeof line, "peel", setting(kParamPeelOff) * 100 / dpi);
    ReplacePlaceholder(line, sizeof line, "paper", setting(kParamPaperOut) * 100 / dpi);
    block += line;
  }
  block += "VARIABLE WRITE\nEND\n";
  return block;
}

std::string FrameClockCommand(const std::string& inner) {
  char length[16];
  std::snprintf(length, sizeof length, "~1%06d", static_cast<int>(inner.size() % 1000000));
  return length + inner;
}

namespace {

// Two-digit fields at the given offsets, each within its limits, and the separators between.
struct ClockField {
  std::size_t offset;
  std::size_t digits;
  int low, high;
};

bool ReadClockFields(std::string_view text, std::size_t length, char separator,
                     std::initializer_list<std::size_t> separators,
                     std::initializer_list<ClockField> fields) {
  if (text.size() != length) return false;
  for (std::size_t at : separators)
    if (text[at] != separator) return false;
  for (const ClockField& field : fields) {
    int value = 0;
    for (std::size_t i = field.offset; i < field.offset + field.digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    if (value < field.low || value > field.high) return false;
  }
  return true;
}

}  // namespace

bool BuildClockDate(const char* shown, std::string* inner) {
  std::string_view text(shown, strnlen(shown, 32));
  if (text.size() != 10) return false;
  if (!ReadClockFields(text, 10, text[2], {2, 5}, {{0, 2, 1, 31}, {3, 2, 1, 12}, {6, 4, 1, 9999}}))
    return false;
  if (text[2] != '/' && text[2] != '.' && text[2] != '-') return false;
  // The day must exist in its month (29 February only in a leap year).
  int day = (text[0] - '0') * 10 + (text[1] - '0');
  int month = (text[3] - '0') * 10 + (text[4] - '0');
  int year = std::atoi(std::string(text.substr(6, 4)).c_str());
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
  *inner = std::string(kEsc) + "X01";
  *inner += text.substr(0, 2);
  *inner += text.substr(3, 2);
  *inner += text.substr(6, 4);
  *inner += text[2];
  return true;
}

bool BuildClockTime(const char* shown, std::string* inner) {
  std::string_view text(shown, strnlen(shown, 32));
  if (!ReadClockFields(text, 8, ':', {2, 5}, {{0, 2, 0, 23}, {3, 2, 0, 59}, {6, 2, 0, 59}}))
    return false;
  *inner = std::string(kEsc) + "X00";
  *inner += text.substr(0, 2);
  *inner += text.substr(3, 2);
  *inner += text.substr(6, 2);
  return true;
}

// ---- Status texts ----

int GetPrinterErrorText(char* text, std::size_t size) {
  std::size_t length = strnlen(text, size);
  int number = 0;
  bool digits = length > 0 && length <= 4;
  for (std::size_t i = 0; digits && i < length; ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
    number = number * 10 + (text[i] - '0');
  }
  if (digits) {
    for (const ErrorRow& row : kPrinterErrors) {
      if (row.number != number) continue;
      std::snprintf(text, size, "%s", row.text);
      return 1;
    }
  }
  if (size > 0) text[0] = '\0';
  return 0;
}

// "000" means no text. Otherwise the text is a six-character head, part 0, a VT, part 1 and one
// last character. Part 0 is the text between the head and the VT (a VT inside the head leaves
// nothing); part 1 is what follows the VT without its last character.
int SplitStatusReply(char* text, int part) {
  std::size_t length = std::strlen(text);
  if (std::strcmp(text, "000") == 0) {
    text[0] = '\0';
    return 1;
  }
  const char* vt = static_cast<const char*>(std::memchr(text, '\x0B', length));
  if (!vt) return 1;
  std::size_t at = static_cast<std::size_t>(vt - text);
  constexpr std::size_t kHead = 6;
  if (part == 0) {
    if (at < kHead) {
      text[0] = '\0';
      return 0;
    }
    std::memmove(text, text + kHead, at - kHead);
    text[at - kHead] = '\0';
    return 1;
  }
  if (length - at < 3) return 0;
  std::size_t kept = length - at - 2;
  std::memmove(text, text + at + 1, kept);
  text[kept] = '\0';
  return 1;
}

int FindText(const char* text, const char* pattern) {
  if (!pattern[0]) return -1;
  const char* found = std::strstr(text, pattern);
  return found ? static_cast<int>(found - text) : -1;
}

bool SpliceText(char* text, std::size_t size, int position, const char* replacement,
                int old_length) {
  std::size_t length = std::strlen(text);
  if (position < 0 || old_length < 0 ||
      static_cast<std::size_t>(position) + static_cast<std::size_t>(old_length) > length)
    return false;
  std::size_t added = std::strlen(replacement);
  std::size_t new_length = length - static_cast<std::size_t>(old_length) + added;
  if (new_length + 1 > size) return false;
  char* at = text + position;
  std::memmove(
      at + added, at + old_length,
      length - static_cast<std::size_t>(position) - static_cast<std::size_t>(old_length) + 1);
  std::memcpy(at, replacement, added);
  return true;
}

int ReplacePlaceholder(char* text, std::size_t size, const char* name, std::int32_t number) {
  std::string placeholder = std::string("{") + name + "}";
  char digits[32];
  FormatDecimalPadded(number, digits, 0);
  int count = 0;
  int from = 0;
  for (;;) {
    int at = FindText(text + from, placeholder.c_str());
    if (at < 0) break;
    at += from;
    if (!SpliceText(text, size, at, digits, static_cast<int>(placeholder.size()))) break;
    from = at + static_cast<int>(std::strlen(digits));
    ++count;
  }
  return count;
}

INT_PTR PrinterSetupDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!ui || ui->magic != kUiDataMagic) {
        EndDialog(dialog, IDCANCEL);
        return 1;
      }
      InitDialog(dialog, ui);
      return 1;
    case WM_COMMAND:
      if (!ui) return 0;
      OnCommand(dialog, ui, LoWord(wparam), HiWord(wparam));
      return 1;
    case WM_NOTIFY:
      if (!ui) return 0;
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              TemplateOf(ui) + kSetupDialogOffset);
    case WM_HELP:
      if (!ui) return 0;
      OnContextHelp(dialog, ui, TemplateOf(ui) + kSetupDialogOffset,
                    reinterpret_cast<const HELPINFO*>(lparam));
      return 1;
    default:
      return 0;
  }
}

}  // namespace pella::config
