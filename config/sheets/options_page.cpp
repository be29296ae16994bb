#include "config/sheets/options_page.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/sheets/binding_tables.h"
#include "config/capabilities.h"
#include "config/config_library.h"
#include "config/tools/extra_settings_dialog.h"
#include "config/tools/interface_commands.h"
#include "config/language_resources.h"
#include "config/sheets/main_page.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/secondary_pages.h"
#include "config/tools/printer_channel.h"
#include "config/tools/setup_dialog.h"

namespace pella::config {

const std::int32_t kPrintModeTable[5][3] = {
    {0, -1, -1}, {1, -1, -1}, {2, 3, 4}, {7, 8, -1}, {5, 6, -1},
};

namespace {

constexpr int kHelpButton = 9;
constexpr DWORD kColourDialogFlags = 0x1 | 0x2;  // the initial colour, fully open
constexpr int kUnitChangeBefore = 1000;
constexpr int kUnitChangeAfter = 1001;
constexpr int kMediaListText = 236;
constexpr int kMediaListCutterText = 279;
constexpr int kPrintModeNamesText = 237;  // + media choice
constexpr int kPrintModeNamesChars = 80;
constexpr int kMediaListLimit = 256;
constexpr int kMediaNameControl = 166;
constexpr int kMediaUnreadText = 249;
constexpr int kImmediateSetupTemplate = 144;
constexpr int kRfidSetupTemplate = 317;
constexpr int kLanguageSetupTemplate = 417;

// Scroll codes of WM_HSCROLL.
enum : int {
  kLineLeft = 0,
  kLineRight = 1,
  kPageLeft = 2,
  kPageRight = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kLeft = 6,
  kRight = 7,
  kEndScroll = 8,
};

std::int32_t Constant(const PrinterDefinition* definition, int id) {
  return GetPrinterConstant(definition, id);
}
int Template(const PrinterDefinition* definition) {
  return definition ? Constant(definition, kParamAdvancedDlg) : 0;
}
std::int32_t Setting(const void* devmode, int id) {
  return GetDevModeSetting(devmode, id);
}
void Check(HWND dialog, int id, bool checked) {
  SetCheckBox(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}
bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
bool Exists(HWND dialog, int id) {
  return GetDlgItem(dialog, id) != nullptr;
}
bool OneOf(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}
// The number in the control (its first 16 characters); unsigned readers take it as it is and
// reject a negative number by storing 0.
std::int32_t ControlNumber(HWND dialog, int id) {
  char text[17] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return ParseDecimal(text);
}
std::int32_t ControlUnsigned(HWND dialog, int id) {
  std::int32_t value = ControlNumber(dialog, id);
  return value < 0 ? 0 : value;
}
void ShowNumber(HWND dialog, int id, std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetDlgItemTextA(dialog, id, text);
}
bool SuppressesCutCount(HWND dialog, int t) {
  return t == 218 && (Checked(dialog, 126) || Checked(dialog, 131));
}
LRESULT Selection(HWND dialog, int combo) {
  return SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0);
}

// The cutter group as the settings have it.
void InitCutterGroup(HWND dialog, UiData* ui, int t) {
  void* devmode = ui->working_devmode;
  const PrinterDefinition* definition = ui->definition;
  const std::int32_t cut_enabled = Constant(definition, kParamCutEnabled);
  if (cut_enabled == 2) {
    for (int id : {kCutPerBatchRadio, kCutAfterCountRadio, kNoCutRadio}) Check(dialog, id, false);
    if (OneOf(t, {203, 239, 232, 248, 237}) && Setting(devmode, kParamBatchCut) != 0)
      SetDevModeSetting(devmode, kParamAdvancedCut, 1);
    if (Setting(devmode, kParamAdvancedCut) != 0) {
      Check(dialog, kAdvancedCutBox, true);
      EnableControl(dialog, kCutCountControl, false);
    } else if (Setting(devmode, kParamBatchCut) != 0) {
      Check(dialog, kCutPerBatchRadio, true);
      ShowNumber(dialog, kCutCountControl, 0);
      EnableControl(dialog, kCutCountControl, false);
    } else if (Setting(devmode, kParamCutter) != 0) {
      ShowSettingNumber(dialog, devmode, kCutCountControl, kParamCutter);
      Check(dialog, kCutAfterCountRadio, true);
      EnableControl(dialog, kCutCountControl, true);
    } else {
      Check(dialog, kNoCutRadio, true);
      ShowNumber(dialog, kCutCountControl, 0);
      EnableControl(dialog, kCutCountControl, false);
      if (SuppressesCutCount(dialog, t)) Check(dialog, kNoCutRadio, false);
    }
    return;
  }
  if (cut_enabled != 1) {
    if (t == 218) {
      if (SuppressesCutCount(dialog, t)) Check(dialog, kNoCutRadio, false);
    } else {
      Check(dialog, kNoCutRadio, true);
    }
    EnableControl(dialog, kCutCountControl, false);
    return;
  }
  const std::int32_t cutter = Setting(devmode, kParamCutter);
  if (Constant(definition, kParamCutValue) == 1) {
    if (Setting(devmode, kParamAdvancedCut) != 0) {
      Check(dialog, kAdvancedCutBox, true);
      Check(dialog, kCutCountControl, false);
    } else {
      Check(dialog, kAdvancedCutBox, false);
      Check(dialog, kCutCountControl, cutter > 0);
    }
  } else if (t == 201 && cutter > 0) {
    Check(dialog, 101, false);
    Check(dialog, kCutAfterCountRadio, true);
    EnableControl(dialog, kCutCountControl, true);
  }
  if (t == 201 && Setting(devmode, kParamCutter) == 0 && Checked(dialog, kCutAfterCountRadio)) {
    Check(dialog, 101, true);
    SetDevModeSetting(devmode, kParamPrintMode, 0);
    Check(dialog, kCutAfterCountRadio, false);
    EnableControl(dialog, kCutCountControl, false);
  }
  if (Setting(devmode, kParamAdvancedCut) != 0) {
    ShowNumber(dialog, kCutCountControl, 0);
    // The print modes or sensing choices that a cut by the printer's own rule replaces.
    static const int kCleared201[] = {101, 102, 103, 105, 155, kCutAfterCountRadio};
    static const int kCleared224[] = {108, 109, 110, kCutAfterCountRadio};
    static const int kCleared218[] = {kCutAfterCountRadio, 126, 131};
    const int* cleared = t == 201 ? kCleared201 : t == 224 ? kCleared224 : kCleared218;
    const std::size_t count = t == 201   ? std::size(kCleared201)
                              : t == 224 ? std::size(kCleared224)
                                         : std::size(kCleared218);
    if (OneOf(t, {201, 224, 218})) {
      SetDevModeSetting(devmode, kParamCutter, 0);
      for (std::size_t i = 0; i < count; ++i) Check(dialog, cleared[i], false);
      EnableControl(dialog, kCutCountControl, false);
    }
    Check(dialog, kAdvancedCutBox, true);
    if (Exists(dialog, kNoCutRadio)) {
      Check(dialog, kNoCutRadio, false);
      Check(dialog, kCutAfterCountRadio, false);
    }
    return;
  }
  ShowSettingNumber(dialog, devmode, kCutCountControl, kParamCutter);
  const bool cuts = Setting(devmode, kParamCutter) != 0;
  if (t == 243) {
    if (cuts) {
      Check(dialog, kCutAfterCountRadio, true);
    } else {
      Check(dialog, kNoCutRadio, true);
      EnableControl(dialog, kCutCountControl, false);
    }
  } else if (t == 245 || t == 213) {
    // The cab page's pair of radios shows the cut the settings hold.
    Check(dialog, cuts ? kCutAfterCountRadio : kNoCutRadio, true);
    Check(dialog, cuts ? kNoCutRadio : kCutAfterCountRadio, false);
    EnableControl(dialog, kCutCountControl, cuts);
  } else if (t == 224) {
    if (cuts) {
      for (int id : {108, 109, 110}) Check(dialog, id, false);
      Check(dialog, kCutAfterCountRadio, true);
    } else {
      if (!Checked(dialog, 108) && !Checked(dialog, 109) && !Checked(dialog, 110))
        Check(dialog, 108, true);
      Check(dialog, kCutAfterCountRadio, false);
    }
  } else if (t == 218) {
    if (cuts) {
      Check(dialog, 126, false);
      Check(dialog, 131, false);
      Check(dialog, kCutAfterCountRadio, true);
    } else {
      if (!Checked(dialog, 126) && !Checked(dialog, 131)) Check(dialog, kNoCutRadio, true);
      Check(dialog, kCutAfterCountRadio, false);
    }
  }
  Check(dialog, kAdvancedCutBox, false);
}

void ApplyTransferState(HWND dialog, const UiData* ui) {
  if (Constant(ui->definition, kParamTCSupport) == 0) return;
  const bool selected = Setting(ui->working_devmode, kParamTCSel0) != 0;
  for (int id : {148, 144, 145, 146}) {
    if (selected) Check(dialog, id, false);
    EnableControl(dialog, id, !selected);
  }
  if (selected) Check(dialog, 147, true);
  EnableControl(dialog, 147, !selected);
}

void InitOptionsPage(HWND dialog, UiData* ui) {
  const PrinterDefinition* definition = ui->definition;
  void* devmode = ui->working_devmode;
  const int t = Template(definition);
  if (t == 217) InitMediaCombos(dialog, ui);
  if (t == 223) SetDlgItemTextA(dialog, kMediaNameControl, GetResString(kMediaUnreadText));
  const std::int32_t build = ParseDecimal(GetInstallDefine(107));
  if (t == 213 && !(build == 318 && Constant(definition, kParamConstPar1) == 1))
    ShowControl(dialog, 127, false);
  if (t == 221 && build != 319) {
    ShowControl(dialog, 104, false);
    ShowControl(dialog, 105, false);
  }
  const bool setup = (t == 223 && Constant(definition, kParamRFIDSupport) == 4) ||
                     OneOf(t, {508, 201, 244, 248}) ||
                     (t == 220 && Constant(definition, kParamUseRibbonSaver) == 5);
  ShowControl(dialog, kSetupButton, setup);
  if (t == 206) {
    const bool expanded = (GetTavoCapability(definition, kParamExpEnabled) & 1) != 0;
    for (int id : {171, 172, 173}) EnableControl(dialog, id, expanded);
  }
  if (Constant(definition, kParamTCSupport) != 0) {
    ShowControl(dialog, 149, true);
    ApplyTransferState(dialog, ui);
  }
  if (OneOf(t, {200, 205, 206, 217, 223, 227, 505}) && Constant(definition, kParamConstPar8) == 0)
    ShowControl(dialog, 181, false);
  if (t == 217) {
    ShowControl(dialog, 180, Constant(definition, kParamRFIDSupport) == 2);
    if (Setting(devmode, kParamCutterTime) == 1 && Constant(definition, kParamUseDrawMode) != 2) {
      ShowControl(dialog, 509, true);
      EnableControl(dialog, 108, false);
    }
  }
  ShowHelpButton(dialog, ui);
  ui->page_windows[kOptionsPageWindow] = dialog;
  FillPageControls(dialog, t, devmode, definition);
  EnableControl(dialog, kAdvancedCutBox, false);
  if (t == 236 || t == 238) {
    if (ui->stock_index > 0) {
      ShowMediaSensingControls(dialog, ui, ui->stock_index, true);
    } else if (t == 236 && OneOf(Setting(devmode, kParamPrintMode), {0, 2})) {
      for (int id : {151, 150, 141}) EnableControl(dialog, id, false);
    }
  }
  InitCutterGroup(dialog, ui, t);
  if (t == 207) {
    if (ParseDecimal(GetInstallDefine(101)) > 0) {
      const std::int32_t module = Setting(devmode, kParamDefaultModule);
      Check(dialog, module >= 0 ? module + 123 : 127, true);
    } else {
      for (int id = 122; id <= 127; ++id) ShowControl(dialog, id, false);
    }
  }
  if (t == 501 && Setting(devmode, kParamPrintMode) == 0)
    EnableControl(dialog, kCutCountControl, true);
  if (!HasMoreSettingsButton(definition)) ShowControl(dialog, kMoreSettingsButton, false);
  if (t == 202 && Constant(definition, kParamFontBuffer) == 0) ShowControl(dialog, 133, false);
}

// The text widened, at most 100 characters of it.
std::u16string Widen(const char* text) {
  constexpr std::size_t kMostChars = 100;
  std::u16string wide;
  for (std::size_t i = 0; text && text[i] && i < kMostChars; ++i)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
  return wide;
}

// The outside set-up program of one family, started in the folder of the driver's data file
// with the model's name as its one argument. The name goes to the program as it is: no shell
// and no command line read it, so blanks, quotes or shell characters in it stay its own.
void StartSetupProgram(const UiData* ui) {
  std::string folder = GetDriverDataFile(ui->printer);
  const std::size_t slash = folder.rfind('\\');
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  const std::u16string program = Widen("CABSETUP.EXE");
  const std::u16string model = Widen(ui->definition->model_name);
  const std::u16string directory = Widen(folder.c_str());
  const LPCWSTR arguments[] = {model.c_str()};
  LaunchProgramW(program.c_str(), arguments, 1, directory.c_str());
}

void EndOptionsDialog(HWND dialog, UiData* ui, INT_PTR result) {
  if (ui->options_dialog != dialog) return;
  ui->options_dialog = nullptr;
  ui->page_windows[kOptionsPageWindow] = nullptr;
  EndDialog(dialog, result);
}

// A cut radio chosen: 301 and 303 cut nothing, 302 cuts after the count (1 to start with).
void OnCutRadio(HWND dialog, int control) {
  if (!Checked(dialog, control)) return;
  const bool counts = control == kCutAfterCountRadio;
  EnableControl(dialog, kCutCountControl, counts);
  ShowNumber(dialog, kCutCountControl, counts ? 1 : 0);
  Check(dialog, kAdvancedCutBox, false);
}

void ShowMeasurementFields(HWND dialog, int t, void* devmode, bool store) {
  for (int row = FindMeasureField(0, t); row != 0; row = FindMeasureField(row, t)) {
    const MeasureFieldRow& field = MeasureFieldAt(row);
    if (store) {
      StoreSettingMeasurement(dialog, devmode, field.control, field.setting);
    } else {
      ShowSettingMeasurement(dialog, devmode, field.control, field.setting);
      ShowUnitName(dialog, field.unit_label, devmode);
    }
  }
}

// What the interface settings may have changed, shown again on the page.
void ShowInterfaceSettings(HWND dialog, void* devmode, int t) {
  if (t == 200 || t == 223) {
    ShowSettingMeasurement(dialog, devmode, 118, kParamXOffset);
    ShowSettingMeasurement(dialog, devmode, 119, kParamYOffset);
  }
  if (t != 227) return;
  ShowSettingMeasurement(dialog, devmode, 174, kParamGapLen);
  ShowSettingMeasurement(dialog, devmode, 175, kParamGapOffset);
  ShowSettingMeasurement(dialog, devmode, 172, kParamXOffset);
  ShowSettingMeasurement(dialog, devmode, 173, kParamYOffset);
  ShowSettingMeasurement(dialog, devmode, 171, kParamUnit1);
  ShowSettingNumber(dialog, devmode, 110, kParamSwitch4);
  SendDlgItemMessageW(dialog, 115, CB_SETCURSEL,
                      static_cast<WPARAM>(Setting(devmode, kParamSwitch5)), 0);
  SendDlgItemMessageW(dialog, 113, CB_SETCURSEL,
                      static_cast<WPARAM>(Setting(devmode, kParamPauseLabel)), 0);
  Check(dialog, 118, Setting(devmode, kParamSlashedZero) != 0);
  Check(dialog, 116, Setting(devmode, kParamCutterTime) != 0);
}

// A colour button drawn in its colour, with a wider frame while it has the focus.
bool DrawColorButton(const UiData* ui, const DRAWITEMSTRUCT* item) {
  if (!item || !HasColorButtons(ui->definition) ||
      !OneOf(static_cast<int>(item->CtlID), {138, 139, 140, 141, 143}))
    return false;
  const int pen = (item->itemState & ODS_FOCUS) ? 2 : 1;
  DrawColorSwatch(item->hDC, item->rcItem, pen,
                  static_cast<COLORREF>(GetColorSetting(ui, static_cast<int>(item->CtlID))));
  return true;
}

bool OnOptionsCommand(HWND dialog, UiData* ui, WPARAM wparam) {
  const int control = LoWord(wparam);
  const int code = HiWord(wparam);
  const PrinterDefinition* definition = ui->definition;
  void* devmode = ui->working_devmode;
  const int t = Template(definition);
  OnPageCommand(ui, dialog, t, control, wparam);
  switch (control) {
    case IDOK:
      ReadModelPageControls(dialog, devmode, definition);
      EndOptionsDialog(dialog, ui, IDOK);
      return true;
    case IDCANCEL:
      EndOptionsDialog(dialog, ui, IDCANCEL);
      return true;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, t);
      return true;
    case 101:
    case 102:
    case 103:
    case 105:
    case 155:
      if (t == 201) Check(dialog, kAdvancedCutBox, false);
      NotifyPageChanged(dialog);
      return true;
    case 107:
    case 130:
      if (t == 236)
        for (int id : {150, 141, 151}) EnableControl(dialog, id, true);
      return true;
    case 108:
    case 109:
    case 110:
      if (t == 224) {
        EnableControl(dialog, kCutCountControl, false);
        Check(dialog, kAdvancedCutBox, false);
      }
      NotifyPageChanged(dialog);
      return true;
    case 115:
      if (t == 238) {
        Check(dialog, 137, false);
        Check(dialog, 132, false);
      }
      return true;
    case 126:
    case 131:
      if (t == 218) {
        EnableControl(dialog, kCutCountControl, false);
        for (int id : {kAdvancedCutBox, kNoCutRadio, kCutAfterCountRadio}) Check(dialog, id, false);
      }
      NotifyPageChanged(dialog);
      return true;
    case 127:
      if (t == 213) StartSetupProgram(ui);
      return true;
    case 128:
      if (t != 501) return true;
      Check(dialog, kCutAfterCountRadio, true);
      Check(dialog, kAdvancedCutBox, false);
      if (ControlNumber(dialog, kCutCountControl) == 0) ShowNumber(dialog, kCutCountControl, 1);
      NotifyPageChanged(dialog);
      return true;
    case 133:
      if (t == 202) ShowSubDialog(kImmediateSetupTemplate, dialog, PrinterSetupDialogProc, ui);
      return true;
    case 138:
    case 139:
    case 140:
    case 141:
    case 143: {
      if (!HasColorButtons(definition)) return true;
      if (code == BN_CLICKED) {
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
      InvalidateRect(GetDlgItem(dialog, control), nullptr, TRUE);
      NotifyPageChanged(dialog);
      return true;
    }
    case 149:
      OpenTcListDialog(dialog, ui);
      ApplyTransferState(dialog, ui);
      return true;
    case 152:
    case 153:
      if (t == 236)
        for (int id : {150, 141, 151}) EnableControl(dialog, id, false);
      return true;
    case 178:
      if (t == 217) {
        ReadPageControls(dialog, t, devmode, definition);
        OpenInterfaceSettings(dialog, ui);
      }
      ShowSettingMeasurement(dialog, devmode, 118, kParamXOffset);
      ShowSettingMeasurement(dialog, devmode, 119, kParamYOffset);
      ShowSettingMeasurement(dialog, devmode, 120, kParamPeelOff);
      return true;
    case 180:
      if (t == 217) ShowSubDialog(kLanguageSetupTemplate, dialog, PrinterSetupDialogProc, ui);
      return true;
    case 181:
      if (OneOf(t, {200, 205, 206, 217, 223, 227, 505})) {
        OpenInterfaceSettings(dialog, ui);
        ShowInterfaceSettings(dialog, devmode, t);
      }
      return true;
    case kCutPerBatchRadio:
    case kNoCutRadio:
    case kCutAfterCountRadio:
      OnCutRadio(dialog, control);
      NotifyPageChanged(dialog);
      return true;
    case kCutCountControl:
      if (Constant(definition, kParamCutValue) != 1) {
        if (ControlNumber(dialog, kCutCountControl) != Setting(devmode, kParamCutter))
          Check(dialog, kAdvancedCutBox, false);
      } else if (Checked(dialog, kCutCountControl) && Constant(definition, kParamCutEnabled) == 1) {
        Check(dialog, kAdvancedCutBox, false);
      }
      NotifyPageChanged(dialog);
      return true;
    case kMoreSettingsButton:
      if (!HasMoreSettingsButton(definition)) return true;
      if (t == 206 || t == 223) {
        ui->setup_option = static_cast<std::int32_t>(IsDlgButtonChecked(dialog, 115));
        ui->setup_adjustment1 = GetScrollPos(GetDlgItem(dialog, 113), SB_CTL);
        ui->setup_adjustment2 = GetScrollPos(GetDlgItem(dialog, 114), SB_CTL);
      }
      OpenModelSetupDialog(dialog, ui);
      return true;
    case kMediaQueryButton:
      if (t == 217 || t == 223) QueryMediaStatus(dialog, ui, t == 217 ? 1 : 0);
      NotifyPageChanged(dialog);
      return true;
    case kCalibrateButton: {
      const char* command = OneOf(t, {201, 508})   ? "~JC\n"
                            : OneOf(t, {203, 239}) ? "\n\nxa\n\n"
                                                   : nullptr;
      if (!command) return true;
      StartRawJob(ui, "Calibrate");
      WriteRawString(ui, command);
      EndRawJob(ui);
      return true;
    }
    case kSetupButton:
      OpenOptionsSetupDialog(dialog, ui);
      return true;
    case kStatusQueryButton:
      QueryPrinterStatus(dialog, ui);
      return true;
    case kSwitch6Box:
      if (OneOf(t, {201, 202, 508})) {
        SetDevModeSetting(devmode, kParamSwitch6, Checked(dialog, kSwitch6Box) ? 1 : 0);
        UpdateSwitch6Controls(ui);
      }
      NotifyPageChanged(dialog);
      return true;
    case 509:
      if (t == 217) ShowSubDialog(kRfidSetupTemplate, dialog, PrinterSetupDialogProc, ui);
      return true;
    case kUnitChangeBefore:
    case kUnitChangeAfter:
      ShowMeasurementFields(dialog, t, devmode, control == kUnitChangeBefore);
      return true;
    case kStoreControlsCommand:
      ReadModelPageControls(dialog, devmode, definition);
      return true;
    case kRefreshPageCommand:
      // The cutter group is no bound control: it is shown again from the settings as well, or
      // the page would store its old cut choice over the one the Options dialog just made.
      FillPageControls(dialog, t, devmode, definition);
      InitCutterGroup(dialog, ui, t);
      if (t == 243 && Setting(devmode, kParamCutter) == 0) {
        Check(dialog, kNoCutRadio, true);
        ShowNumber(dialog, kCutCountControl, 0);
        EnableControl(dialog, kCutCountControl, false);
        Check(dialog, kCutAfterCountRadio, false);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsSwitch6Active(const UiData* ui) {
  if (!ui) return false;
  return OneOf(Template(ui->definition), {201, 202, 508}) &&
         Setting(ui->working_devmode, kParamSwitch6) != 0;
}

bool HasMoreSettingsButton(const PrinterDefinition* definition) {
  const int t = Template(definition);
  if (OneOf(t, {201, 202, 203, 204, 206, 209, 210, 211, 213, 216, 217, 218, 223,
                230, 231, 232, 235, 239, 241, 243, 244, 245, 246, 502, 504, 508}))
    return true;
  if (t == 227) return Constant(definition, kParamPrinterType) != 0;
  if (t == 220) return Constant(definition, kParamConstPar1) != 0;
  return false;
}

bool HasColorButtons(const PrinterDefinition* definition) {
  return OneOf(Template(definition), {237, 243, 245, 504});
}

bool UsesAltMediaSetting(const PrinterDefinition* definition) {
  return Template(definition) == 223 && Constant(definition, kParamConstPar5) == 1;
}

void UpdateSwitch6Controls(const UiData* ui) {
  if (!ui) return;
  HWND main = ui->page_windows[kMainPageWindow];
  if (!main) return;
  const bool enable = !IsSwitch6Active(ui);
  for (int id : {kDarknessCombo, kDarknessLabel, kSpeedCombo, kSpeedLabel, kSpeedUnitText})
    EnableControl(main, id, enable);
}

void InitMediaCombos(HWND page, UiData* ui) {
  if (!ui) return;
  char list[kMediaListLimit + 1] = {};
  const int text =
      Setting(ui->working_devmode, kParamCutterTime) == 1 ? kMediaListCutterText : kMediaListText;
  LoadResString(static_cast<UINT>(text), list, sizeof list);
  EnableControl(page, 156, true);
  EnableControl(page, kMediaChoiceCombo, true);
  const int setting = GetMediaSettingId(ui, nullptr);
  FillCombo(page, kMediaChoiceCombo, list, Setting(ui->working_devmode, setting));
  FillPrintModeCombo(page, ui);
}

int FillPrintModeCombo(HWND page, UiData* ui) {
  LRESULT media = Selection(page, kMediaChoiceCombo);
  if (media < 0 || media > 4) media = 0;
  char names[kPrintModeNamesChars + 1] = {};
  LoadResString(static_cast<UINT>(kPrintModeNamesText + media), names, sizeof names);
  const std::int32_t mode = ui ? Setting(ui->working_devmode, kParamPrintMode) : 0;
  int selection = 0;
  for (int column = 0; column < 3; ++column)
    if (kPrintModeTable[media][column] == mode) selection = column;
  FillCombo(page, kPrintModeCombo, names, selection);
  return 1;
}

void ReadMediaTypeCombos(HWND page, void* devmode, const PrinterDefinition* definition) {
  if (!Exists(page, kMediaChoiceCombo) || !Exists(page, kPrintModeCombo)) return;
  LRESULT media = Selection(page, kMediaChoiceCombo);
  if (media < 0 || media > 4) media = 0;
  LRESULT column = Selection(page, kPrintModeCombo);
  if (column < 0 || column > 2) column = 0;
  SetDevModeSetting(devmode, GetMediaSettingId(nullptr, definition),
                    static_cast<std::int32_t>(media));
  SetDevModeSetting(devmode, kParamPrintMode, kPrintModeTable[media][column]);
}

void HandleScrollBar(HWND page, HWND bar, int code, int position) {
  int minimum = 0, maximum = 0;
  GetScrollRange(bar, SB_CTL, &minimum, &maximum);
  int current = GetScrollPos(bar, SB_CTL);
  const int step = std::max((maximum - minimum) / 10, 1);
  switch (code) {
    case kLineLeft:
      --current;
      break;
    case kLineRight:
      ++current;
      break;
    case kPageLeft:
      current -= step;
      break;
    case kPageRight:
      current += step;
      break;
    case kThumbPosition:
      current = position;
      break;
    case kLeft:
      current = minimum;
      break;
    case kRight:
      current = maximum;
      break;
    case kThumbTrack:
    case kEndScroll:
      return;
    default:
      break;
  }
  current = std::clamp(current, minimum, maximum);
  SetScrollPos(bar, SB_CTL, current, TRUE);
  const int id = static_cast<int>(GetWindowLongPtrW(bar, GWLP_ID));
  char text[24];
  if (id == 502) {
    std::snprintf(text, sizeof text, "%d", current);
    SetDlgItemTextA(page, 504, text);
    return;
  }
  const long percent =
      maximum == minimum ? 0 : static_cast<long>(current) * 100 / (maximum - minimum);
  std::snprintf(text, sizeof text, "%ld%%", percent);
  SetDlgItemTextA(page, id == 113 ? 116 : 117, text);
}

int ReadModelPageControls(HWND page, void* devmode, const PrinterDefinition* definition) {
  if (definition && definition->magic != kDefinitionLoaded) return 0;
  const int t = Template(definition);
  ReadPageControls(page, t, devmode, definition);
  SetDevModeSetting(devmode, kParamBatchCut, 0);
  const std::int32_t cut_enabled = Constant(definition, kParamCutEnabled);
  if (cut_enabled == 2) {
    if (Checked(page, kCutPerBatchRadio)) {
      SetDevModeSetting(devmode, kParamCutter, 0);
      SetDevModeSetting(devmode, kParamBatchCut, 1);
    } else if (Checked(page, kNoCutRadio) || SuppressesCutCount(page, t)) {
      SetDevModeSetting(devmode, kParamCutter, 0);
    } else {
      SetDevModeSetting(devmode, kParamCutter, ControlUnsigned(page, kCutCountControl));
    }
    SetDevModeSetting(devmode, kParamAdvancedCut, Checked(page, kAdvancedCutBox) ? 1 : 0);
  }
  if (cut_enabled == 1 && Exists(page, kAdvancedCutBox) && !Checked(page, kAdvancedCutBox)) {
    SetDevModeSetting(devmode, kParamAdvancedCut, 0);
    if (Constant(definition, kParamCutValue) == 1) {
      if (!Checked(page, kCutCountControl))
        SetDevModeSetting(devmode, kParamCutter, 0);
      else if (Setting(devmode, kParamCutter) <= 0)
        SetDevModeSetting(devmode, kParamCutter, 1);
    } else if (Checked(page, kCutAfterCountRadio)) {
      SetDevModeSetting(devmode, kParamCutter, ControlUnsigned(page, kCutCountControl));
    } else {
      SetDevModeSetting(
          devmode, kParamCutter,
          Exists(page, kCutAfterCountRadio) ? ControlUnsigned(page, kCutAfterCountRadio) : 0);
    }
  }
  if (t == 203 || t == 239)
    SetDevModeSetting(devmode, kParamPrintMode, Setting(devmode, kParamCutter));
  if (t == 201 && Setting(devmode, kParamCutter) == 0 && Setting(devmode, kParamPrintMode) == 3)
    SetDevModeSetting(devmode, kParamPrintMode, 0);
  SetDevModeSetting(devmode, kParamCutterUsed,
                    Setting(devmode, kParamCutter) > 0 || Setting(devmode, kParamBatchCut) > 0);
  if (t == 207 && ParseDecimal(GetInstallDefine(101)) > 0)
    for (int i = 0; i < 4; ++i)
      SetDevModeSetting(devmode, kParamMCSlotType1 + i, Checked(page, 123 + i) ? 8 : 0);
  for (int row = FindScrollBar(0, t); row != 0; row = FindScrollBar(row, t)) {
    const ScrollBarRow& bar = ScrollBarAt(row);
    SetDevModeSetting(devmode, bar.setting, GetScrollPos(GetDlgItem(page, bar.control), SB_CTL));
  }
  if (IsTemplate211Or216(definition) || IsTemplate210(definition)) {
    const int combo = IsTemplate211Or216(definition) ? 111 : 124;
    SetDevModeSetting(devmode, kParamMediaType, static_cast<std::int32_t>(Selection(page, combo)));
  }
  if (t == 217 || UsesAltMediaSetting(definition)) ReadMediaTypeCombos(page, devmode, definition);
  return 1;
}

INT_PTR OptionsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  // Nothing of the data block is read before it is known to be one.
  const bool valid = ui && ui->magic == kUiDataMagic;
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!valid) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      // A modal copy is opened through ShowSubDialog, which records its template first.
      if (ui->current_subdialog == Template(ui->definition)) ui->options_dialog = dialog;
      InitOptionsPage(dialog, ui);
      return TRUE;
    case WM_NOTIFY:
      if (!valid) return FALSE;
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              Template(ui->definition));
    case WM_HELP:
      if (!valid) return FALSE;
      OnContextHelp(dialog, ui, Template(ui->definition),
                    reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    case WM_HSCROLL:
      if (!valid) return FALSE;
      HandleScrollBar(dialog, reinterpret_cast<HWND>(lparam), LoWord(wparam), HiWord(wparam));
      return TRUE;
    case WM_COMMAND:
      if (!valid) return FALSE;
      return OnOptionsCommand(dialog, ui, wparam) ? TRUE : FALSE;
    case WM_DRAWITEM:
      if (!valid) return FALSE;
      return DrawColorButton(ui, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
