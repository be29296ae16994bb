// The interface settings dialog, the serial-port set-up dialog, the printer-settings command in
// its text and binary forms, and the launcher of the model set-up dialogs.
#include "config/tools/interface_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>

#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/sheets/binding_tables.h"
#include "config/tools/extra_settings_dialog.h"
#include "config/tools/field_codes.h"
#include "config/language_resources.h"
#include "config/sheets/options_page.h"
#include "config/sheets/page_toolkit.h"
#include "config/tools/printer_channel.h"
#include "config/tools/setup_dialog.h"

namespace pella::config {

namespace {

constexpr char ESC = 0x1B;
constexpr int kHelpButton = 9;

// Controls of the interface settings dialog.
enum : int {
  kPrintBox = 108,          // checked: the printer prints (variant-dependent meaning)
  kDistanceEdit = 110,      // a distance typed as a number (text form)
  kPaperCombo = 113,        // paper choice (text form)
  kTransferCombo = 115,     // transfer choice (text form)
  kCodeSetCombo = 116,      // code set A-F
  kBackfeedBox = 118,       // backfeed
  kPitchCombo = 120,        // "Fixed", "Proportional"
  kSendButton = 178,        // sends the printer settings
  kSensorCombo = 200,       // SensorType
  kMediaCombo = 201,        // the definition's list 6
  kMediaKindCombo = 202,    // media kind (variants 3, 10, 11, 14, 15)
  kKanjiCombo = 203,        // "JIS code", "Shift JIS code"
  kStandardCombo = 204,     // "Standard", "Non-standard"
  kSpeedModeCombo = 205,    // binary byte 4
  kHeadCheckCombo = 206,    // binary byte 5
  kFeedCombo = 207,         // binary byte 6
  kPriorityCombo = 208,     // "DSW Setting Priority", "Command Setting Priority"
  kOfflineBox = 211,        // unchecked: binary byte 29 is 1
  kZeroSlashBox = 212,      // zero with a slash
  kMediaQueryButton = 311,  // asks the printer for its media
  kMediaKindLabel = 303,    // disabled with combo 202 after a media query
  kCodeSetLabel = 304,      // disabled with combo 116 when the variant has no code sets
};

// Controls of the serial-port set-up dialog.
enum : int {
  kNoParityRadio = 119,
  kBaudCombo = 120,
  kOddParityRadio = 121,
  kEvenParityRadio = 122,
  kFastBaudCombo = 123,
  kSerialButton = 127,
  kFastSerialButton = 128,
};

constexpr int kSerialFamily = 227;
constexpr int kFieldCodeFamily = 244;
constexpr int kExtraSettingsFamily = 220;

int TemplateOf(const PrinterDefinition* definition) {
  return definition ? GetPrinterConstant(definition, kParamAdvancedDlg) : 0;
}
int Variant(const UiData* ui) {
  return GetPrinterConstant(ui->definition, kParamConstPar8);
}
std::int32_t Setting(const void* devmode, int id) {
  return GetDevModeSetting(devmode, id);
}
bool OneOf(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}
bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
void Check(HWND dialog, int id, bool checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}
// The combo's selection, -1 when none.
int Selection(HWND dialog, int combo) {
  return static_cast<int>(SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0));
}
void Select(HWND dialog, int combo, int index) {
  SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// ---- The printer-settings command ----

// A number in decimal, at least `width` digits (zero-padded), '-' in front when negative.
void AppendNumber(std::string* text, std::int32_t value, int width) {
  char digits[32];
  FormatDecimalPadded(value, digits, width);
  *text += digits;
}
// The sign ("+" or "-") and the magnitude of a length in dots.
void AppendSignedDots(std::string* text, std::int32_t dots, int width) {
  *text += dots < 0 ? '-' : '+';
  AppendNumber(text, dots < 0 ? -dots : dots, width);
}
// Only the low byte is sent: a setting's arithmetic is done in 64 bits, so any stored value
// wraps into its byte instead of overflowing.
void AppendByte(std::string* bytes, std::int64_t value) {
  *bytes += static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}
// Big-endian; a negative value as its 16-bit two's complement.
void AppendWord(std::string* bytes, std::int32_t value) {
  AppendByte(bytes, value >> 8);
  AppendByte(bytes, value);
}
// A binary data byte from a combo: its selection, 0xFF when it has none.
std::int32_t ComboByte(HWND dialog, int combo) {
  return Selection(dialog, combo);
}

std::string TextForm(const std::string& fields) {
  return std::string{ESC, 'A', ESC, 'P', 'G'} + fields + std::string{ESC, 'Z'};
}
std::string BinaryForm(const std::string& data) {
  return std::string{ESC, 'A', '\r', '\n', ESC, 'P', 'G'} + data +
         std::string{'\r', '\n', ESC, 'Z'};
}

void SendSettingsJob(const UiData* ui, const std::string& bytes) {
  SendRawJob(ui, kSettingsJobName, bytes);
}

// ---- The interface settings dialog ----

constexpr std::uint32_t Variants(std::initializer_list<int> variants) {
  std::uint32_t bits = 0;
  for (int v : variants) bits |= 1u << v;
  return bits;
}
constexpr std::uint32_t AllBut(std::initializer_list<int> variants) {
  return ~Variants(variants);
}
std::uint32_t VariantBit(int variant) {
  return variant >= 0 && variant < 32 ? 1u << variant : 1u;
}

// Controls disabled for some interface variants; a control not named for a variant keeps the
// state the binding tables gave it.
struct VariantRule {
  int controls[9];         // the controls (0 ends the list)
  std::uint32_t disabled;  // the variants (bits) for which they are disabled
};
const VariantRule kVariantRules[] = {
    {{kMediaQueryButton}, AllBut({3, 10})},
    {{175, 174, 127, 314, 128, 315}, Variants({9, 13})},
    {{kZeroSlashBox}, Variants({9})},
    {{171, 173, 172, 318, 319, 320, 130, 131, 112}, AllBut({1, 2, 3, 4, 10, 14, 15})},
    {{kOfflineBox}, Variants({1, 2, 14})},
    {{kPaperCombo, kDistanceEdit, kTransferCombo, 302, 312, 317, 322}, AllBut({1, 2})},
    {{kSpeedModeCombo, 308, 210, 321, 114}, AllBut({3, 4, 10, 14, 15})},
    {{310, kFeedCombo}, AllBut({3, 4, 10, 15})},
    {{kHeadCheckCombo, 309}, AllBut({3, 4, 10, 11, 14, 15})},
    {{kMediaCombo, 301}, AllBut({1, 4, 14})},
    {{kStandardCombo, 306}, AllBut({4, 14, 15})},
    {{316, 209, 129}, AllBut({4, 15})},
    {{313, kPriorityCombo}, AllBut({4})},
    {{kMediaKindCombo, kMediaKindLabel, kPrintBox}, AllBut({3, 10, 11, 14, 15})},
    {{kSensorCombo, 300}, AllBut({1, 2, 3, 4, 10, 11, 14, 15})},
};

// Variant 14 takes offsets of up to 396 dots either way and a smaller minimum for control 173,
// in this dialog only: the measurement table is shared by every interface dialog.
void WidenVariant14Limits(HWND dialog) {
  constexpr int kTopAdjust = 173;
  constexpr std::int32_t kTopAdjustMinimum = -60;
  constexpr std::int32_t kOffsetLimit = 396;
  for (int row = FindMeasureField(0, kInterfaceSettingsTemplate); row != 0;
       row = FindMeasureField(row, kInterfaceSettingsTemplate)) {
    const MeasureFieldRow& field = MeasureFieldAt(row);
    if (field.control == kTopAdjust)
      SetDialogMeasureLimits(dialog, field.control, kTopAdjustMinimum, field.maximum);
    else if (field.control == 174 || field.control == 175)
      SetDialogMeasureLimits(dialog, field.control, -kOffsetLimit, kOffsetLimit);
  }
}

// A setting the dialog edits through a copy bound to its controls.
struct WorkingCopy {
  int copy, original;
};
constexpr WorkingCopy kVariant1Copies[] = {{kParamUnit6, kParamGapLen},
                                           {kParamUnit5, kParamGapOffset},
                                           {kParamUnit3, kParamXOffset},
                                           {kParamUnit2, kParamYOffset},
                                           {kParamSwitch10, kParamSwitch4}};
constexpr WorkingCopy kOffsetCopies[] = {{kParamUnit6, kParamYOffset},
                                         {kParamUnit5, kParamXOffset}};
constexpr WorkingCopy kPeelOffCopy[] = {{kParamUnit1, kParamPeelOff}};

// Fills the working copies of the variant from their settings, or (back) copies them back.
// Variants 2-15 edit the offsets through copies: every variant whose copies were filled gets
// them back on OK, and only such a variant, so no setting is overwritten by a copy never filled.
void TransferWorkingCopies(void* devmode, int v, bool back) {
  auto transfer = [&](std::span<const WorkingCopy> copies) {
    for (const WorkingCopy& pair : copies) {
      const int from = back ? pair.copy : pair.original;
      SetDevModeSetting(devmode, back ? pair.original : pair.copy, Setting(devmode, from));
    }
  };
  if (v == 1) transfer(kVariant1Copies);
  if (v >= 2 && v <= 15) transfer(kOffsetCopies);
  if (OneOf(v, {4, 8, 14, 15})) transfer(kPeelOffCopy);
}

// The definition's list 6 as one '|' list, at most 99 characters.
std::string MediaList(const PrinterDefinition* definition) {
  constexpr std::size_t kMostChars = 99;
  std::string list;
  char field[256];
  for (int n = 1; definition; ++n) {
    GetStringListField(definition, 6, n, field, sizeof field);
    if (field[0] == '\0') break;
    if (n > 1) list += '|';
    list += field;
  }
  if (list.size() > kMostChars) list.resize(kMostChars);
  return list;
}

void FillCodeSets(HWND dialog, const PrinterDefinition* definition, int v) {
  SendDlgItemMessageW(dialog, kCodeSetCombo, CB_RESETCONTENT, 0, 0);
  const char* sets = nullptr;
  if (OneOf(v, {3, 5, 8, 9, 13, 15})) sets = "A";
  if (v == 12) sets = "A|E";
  if (v == 6) sets = "A|B";
  if (OneOf(v, {2, 7, 14})) sets = "A|B|C";
  if (v == 11) sets = GetPrinterConstant(definition, kParamPrinterType) == 12 ? "A|B|C" : "A|B";
  if (v == 4) sets = "A|B|C|D|E|F";
  if (OneOf(v, {1, 10})) {
    EnableControl(dialog, kCodeSetCombo, false);
    EnableControl(dialog, kCodeSetLabel, false);
  }
  if (sets) FillCombo(dialog, kCodeSetCombo, sets, 0);
}

void InitInterfaceDialog(HWND dialog, UiData* ui) {
  void* devmode = ui->working_devmode;
  const PrinterDefinition* definition = ui->definition;
  const int v = Variant(ui);
  ShowHelpButton(dialog, ui);
  TransferWorkingCopies(devmode, v, false);
  if (v == 14) WidenVariant14Limits(dialog);
  if (v == 15) {
    const std::int32_t least = Setting(devmode, kParamVDPI) / 20;
    if (Setting(devmode, kParamUnit7) < least) SetDevModeSetting(devmode, kParamUnit7, least);
  }
  FillPageControls(dialog, kInterfaceSettingsTemplate, devmode, definition);
  const std::uint32_t bit = VariantBit(v);
  for (const VariantRule& rule : kVariantRules)
    if (rule.disabled & bit)
      for (int id : rule.controls)
        if (id != 0) EnableControl(dialog, id, false);
  if (v == 1 || v == 2) ShowControl(dialog, kPrintBox, false);
  FillCodeSets(dialog, definition, v);
  if (v == 4) {
    FillCombo(dialog, kStandardCombo, "Standard|Non-standard", 0);
    FillCombo(dialog, kPriorityCombo, "DSW Setting Priority|Command Setting Priority", 0);
  }
  FillCombo(dialog, kKanjiCombo, "JIS code|Shift JIS code", 0);
  FillCombo(dialog, kPitchCombo, "Fixed|Proportional", 1);
  if (v == 14 || v == 15) {
    constexpr int kMediaListChars = 256;
    char list[kMediaListChars + 1] = {};
    LoadResString(v == 14 ? 279 : 236, list, sizeof list);
    FillCombo(dialog, kMediaKindCombo, list, 1);
    FillCombo(dialog, kStandardCombo, "Standard|Non-standard", 0);
  }
  if (OneOf(v, {1, 4, 14, 15}))
    FillCombo(dialog, kMediaCombo, MediaList(definition).c_str(), v == 14 || v == 15 ? 0 : 1);
  if ((v >= 3 && v <= 11) || v == 14 || v == 15) Check(dialog, kBackfeedBox, true);
  if (v > 2 && v != 14) Check(dialog, kOfflineBox, true);
  if (v == 12 || v == 13) Select(dialog, kPitchCombo, 0);
  if (v == 14 || v == 15) Check(dialog, kZeroSlashBox, false);
  if (v == 15) Check(dialog, kPrintBox, true);
}

// A combo's selection into a setting; a combo without one leaves the setting alone.
void StoreSelection(HWND dialog, int combo, void* devmode, int setting) {
  const int selection = Selection(dialog, combo);
  if (selection >= 0) SetDevModeSetting(devmode, setting, selection);
}

// Checks the radio of `ids` that the index names on the options page, the others unchecked.
void CheckPageRadio(HWND page, std::initializer_list<int> ids, int index) {
  int i = 0;
  for (int id : ids) Check(page, id, i++ == index);
}

void OnInterfaceOk(HWND dialog, UiData* ui) {
  void* devmode = ui->working_devmode;
  const int v = Variant(ui);
  HWND page = GetParent(dialog);
  // The dialog's own bound controls (its working copies among them).
  ReadPageControls(dialog, kInterfaceSettingsTemplate, devmode, ui->definition);
  TransferWorkingCopies(devmode, v, true);
  if (v == 1) {
    const bool sensor = Selection(dialog, kSensorCombo) > 0;
    Check(page, 105, sensor);
    Check(page, 104, !sensor);
    StoreSelection(dialog, kMediaCombo, devmode, kParamMediaType);
    CheckPageRadio(page, {178, 177, 176}, Selection(dialog, kMediaCombo));
  }
  if (OneOf(v, {4, 14, 15})) CheckPageRadio(page, {141, 140, 139}, Selection(dialog, kSensorCombo));
  if (OneOf(v, {1, 2, 3, 4, 10, 11, 14, 15}))
    StoreSelection(dialog, kSensorCombo, devmode, kParamSensorType);
  if (v == 14) StoreSelection(dialog, kMediaCombo, devmode, kParamMediaType);
  EndDialog(dialog, IDOK);
}

void OnInterfaceSend(HWND dialog, UiData* ui) {
  void* devmode = ui->working_devmode;
  const int v = Variant(ui);
  if (OneOf(v, {1, 2, 3, 4, 10, 11, 14, 15}))
    StoreSelection(dialog, kSensorCombo, devmode, kParamSensorType);
  if (v == 1) StoreSelection(dialog, kMediaCombo, devmode, kParamMediaType);
  if (v == 1 || v == 2)
    SendPrinterSettingsBasic(dialog, ui, v);
  else
    SendPrinterSettingsExtended(dialog, ui, v);
}

void OnInterfaceCommand(HWND dialog, UiData* ui, WPARAM wparam) {
  const int control = LoWord(wparam);
  OnPageCommand(ui, dialog, kInterfaceSettingsTemplate, control, wparam);
  switch (control) {
    case IDOK:
      OnInterfaceOk(dialog, ui);
      break;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      break;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, TemplateOf(ui->definition) + kSetupDialogOffset);
      break;
    case kSendButton:
      if (HiWord(wparam) == BN_CLICKED) OnInterfaceSend(dialog, ui);
      break;
    case kMediaQueryButton:
      if (HiWord(wparam) == BN_CLICKED && UsesAltMediaSetting(ui->definition))
        QueryMediaSelection(dialog, ui);
      break;
    default:
      break;
  }
}

// ---- The serial-port set-up dialog ----

void UpdateSerialButtons(HWND dialog) {
  const bool parity = Checked(dialog, kOddParityRadio) || Checked(dialog, kEvenParityRadio) ||
                      Checked(dialog, kNoParityRadio);
  EnableControl(dialog, kSerialButton, parity && Selection(dialog, kBaudCombo) >= 0);
  EnableControl(dialog, kFastSerialButton, Selection(dialog, kFastBaudCombo) >= 0);
}

// ESC "A" CR LF ESC, the command, CR LF ESC "Z" CR LF.
std::string SerialCommand(const std::string& command) {
  return std::string{ESC, 'A', '\r', '\n', ESC} + command +
         std::string{'\r', '\n', ESC, 'Z', '\r', '\n'};
}

void OnSerialCommand(HWND dialog, UiData* ui, int control) {
  const int t = TemplateOf(ui->definition);
  switch (control) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, control);
      return;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, t + kSetupDialogOffset);
      return;
    case kSerialButton: {
      std::string command = "I1";
      AppendNumber(&command, Selection(dialog, kBaudCombo), 1);
      command += Checked(dialog, kEvenParityRadio)  ? "200"
                 : Checked(dialog, kOddParityRadio) ? "100"
                                                    : "000";
      SendSettingsJob(ui, SerialCommand(command));
      return;
    }
    case kFastSerialButton: {
      std::string command = "I3";
      AppendNumber(&command, Selection(dialog, kFastBaudCombo) + 1, 1);
      command += "000";
      SendSettingsJob(ui, SerialCommand(command));
      return;
    }
    default:
      if (t == kSerialFamily && control >= kNoParityRadio && control <= kFastBaudCombo)
        UpdateSerialButtons(dialog);
      return;
  }
}

// The common frame of the two dialogs: binding, the magic check, notifications and help.
template <typename Init, typename Command>
INT_PTR RunDialogMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, Init init,
                         Command command) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  const bool valid = ui && ui->magic == kUiDataMagic;
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!valid) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      init(dialog, ui);
      return TRUE;
    case WM_COMMAND:
      if (!valid) return FALSE;
      command(dialog, ui, wparam);
      return TRUE;
    case WM_NOTIFY:
      if (!valid) return FALSE;
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              TemplateOf(ui->definition) + kSetupDialogOffset);
    case WM_HELP:
      if (!valid) return FALSE;
      OnContextHelp(dialog, ui, TemplateOf(ui->definition) + kSetupDialogOffset,
                    reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// ---- Model set-up dialogs ----

bool IsExtendedSetupModel(const PrinterDefinition* definition) {
  const int t = TemplateOf(definition);
  return (t >= 201 && t <= 204) || (t >= 209 && t <= 211) || (t >= 216 && t <= 218) ||
         OneOf(t, {213, 220, 223, 231, 232, 235, 239, 241, 243, 245, 504, 508});
}

ModelSetupDialog FindModelSetupDialog(const PrinterDefinition* definition) {
  const int t = TemplateOf(definition);
  if (t == kFieldCodeFamily) return {kFieldCodeBuilderTemplate, ModelSetupKind::kFieldCodes};
  if (t == kSerialFamily) return {t + kSetupDialogOffset, ModelSetupKind::kSerialSetup};
  if (t == kExtraSettingsFamily) {
    // The multiple comes from the definition: one that names no 16-bit template names none
    // (0, which no dialog has), rather than overflowing or wrapping onto another dialog.
    const std::int64_t id =
        t + std::int64_t{kSetupDialogOffset} * GetPrinterConstant(definition, kParamConstPar1);
    return {id >= 0 && id <= 0xFFFF ? static_cast<int>(id) : 0, ModelSetupKind::kExtraSettings};
  }
  if (IsExtendedSetupModel(definition))
    return {t + kSetupDialogOffset, ModelSetupKind::kExtraSettings};
  return {t + kSetupDialogOffset, ModelSetupKind::kPrinterSetup};
}

INT_PTR OpenModelSetupDialog(HWND parent, UiData* ui) {
  if (!ui || ui->magic != kUiDataMagic) return -1;
  const ModelSetupDialog setup = FindModelSetupDialog(ui->definition);
  DLGPROC procedure = nullptr;
  switch (setup.kind) {
    case ModelSetupKind::kPrinterSetup:
      procedure = PrinterSetupDialogProc;
      break;
    case ModelSetupKind::kSerialSetup:
      procedure = SerialSetupDialogProc;
      break;
    case ModelSetupKind::kExtraSettings:
      procedure = ExtraSettingsDialogProc;
      break;
    case ModelSetupKind::kFieldCodes:
      procedure = FieldCodeBuilderDialogProc;
      break;
  }
  if (!procedure) return -1;
  const INT_PTR result = ShowSubDialog(setup.template_id, parent, procedure, ui);
  const int t = TemplateOf(ui->definition);
  if (OneOf(t, {201, 202, 508})) {
    Check(parent, kSwitch6Box, Setting(ui->working_devmode, kParamSwitch6) == 1);
    UpdateSwitch6Controls(ui);
    ApplyControlRules(parent, t, ui->working_devmode, ui->definition);
  }
  return result;
}

void OpenInterfaceSettings(HWND page, UiData* ui) {
  ReadModelPageControls(page, ui->working_devmode, ui->definition);
  if (Variant(ui) > 0)
    ShowSubDialog(kInterfaceSettingsTemplate, page, InterfaceSettingsDialogProc, ui);
}

void ApplyAndSendPrinterSettings(HWND page, UiData* ui) {
  ReadModelPageControls(page, ui->working_devmode, ui->definition);
  if (TemplateOf(ui->definition) == 217 || UsesAltMediaSetting(ui->definition))
    SendPrinterSettingsFromPage(page, ui);
}

// ---- The printer-settings command ----

std::int32_t DotsFromTenthMm(std::int32_t value, std::int32_t resolution) {
  // A length beyond 32 bits of dots is sent at its largest; the range is symmetric so that
  // its magnitude can always be taken.
  constexpr double kMost = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(resolution * (value / 2.54) / 100, -kMost, kMost));
}

std::string BuildPrinterSettingsBasic(HWND dialog, const void* devmode, int v) {
  const std::int32_t vdpi = Setting(devmode, kParamVDPI);
  auto dots = [&](int setting) { return DotsFromTenthMm(Setting(devmode, setting), vdpi); };
  std::string fields;
  AppendNumber(&fields, Setting(devmode, kParamSpeed), 1);
  AppendNumber(&fields, Setting(devmode, kParamDarkness), 1);
  const int media = v == 1 ? Setting(devmode, kParamMediaType) : Selection(dialog, kCodeSetCombo);
  if (media >= 0 && media <= 2) fields += static_cast<char>('A' + media);
  AppendNumber(&fields, Selection(dialog, kPaperCombo) + 1, 1);
  AppendNumber(&fields, Checked(dialog, kBackfeedBox) ? 1 : 0, 1);
  AppendNumber(&fields, Selection(dialog, kKanjiCombo), 1);
  AppendNumber(&fields, Checked(dialog, kZeroSlashBox) ? 1 : 0, 1);
  AppendNumber(&fields, Selection(dialog, kPitchCombo), 1);
  AppendNumber(&fields, dots(kParamPageHeight), 4);
  AppendNumber(&fields, dots(kParamPageWidth), 4);
  AppendSignedDots(&fields, dots(kParamUnit6), 3);
  AppendSignedDots(&fields, dots(kParamUnit5), 3);
  AppendNumber(&fields, dots(kParamUnit1), 2);
  AppendNumber(&fields, dots(kParamUnit2), 2);
  AppendNumber(&fields, dots(kParamUnit3), 2);
  // The distance is read as a number and sent formatted, whatever else the field holds.
  char typed[8] = {};
  GetDlgItemTextA(dialog, kDistanceEdit, typed, sizeof typed);
  AppendNumber(&fields, std::abs(ParseDecimal(typed)), 3);
  static const char* const kTransfers[] = {"00", "01", "10", "11", "20", "30", "40"};
  const int transfer = Selection(dialog, kTransferCombo);
  fields += transfer >= 1 && transfer <= 6 ? kTransfers[transfer] : kTransfers[0];
  fields += Setting(devmode, kParamSensorType) == 1 ? '1' : '0';
  return TextForm(fields);
}

std::string BuildPrinterSettingsExtended(HWND dialog, const void* devmode, int v) {
  const std::int32_t hdpi = Setting(devmode, kParamHDPI);
  const std::int32_t vdpi = Setting(devmode, kParamVDPI);
  auto dots = [&](int setting, std::int32_t dpi) {
    return DotsFromTenthMm(Setting(devmode, setting), dpi);
  };
  const bool long_form = OneOf(v, {4, 14, 15});
  const std::int64_t speed = Setting(devmode, kParamSpeed);
  const std::int64_t darkness = Setting(devmode, kParamDarkness);
  const std::int64_t sensor = Setting(devmode, kParamSensorType);
  std::string data;
  // 0: print mode; 1: reserved; 2: speed.
  AppendByte(&data, OneOf(v, {3, 10, 11, 14}) ? !Checked(dialog, kPrintBox)
                    : v == 15                 ? Checked(dialog, kPrintBox)
                                              : 0);
  AppendByte(&data, 0);
  AppendByte(&data, v == 11 ? speed / 5 - 4 : speed - 2);
  // 3: media kind; 4-6: speed mode, head check, feed.
  const int kind = ComboByte(dialog, kMediaKindCombo);
  AppendByte(&data, OneOf(v, {2, 3, 10, 14, 15}) ? kind
                    : v == 11                    ? (kind < 0 ? kind : 3 * kind)
                                                 : 0);
  AppendByte(&data, OneOf(v, {3, 4, 10, 14, 15}) ? ComboByte(dialog, kSpeedModeCombo) : 0);
  AppendByte(&data, OneOf(v, {3, 4, 10, 11, 14, 15}) ? ComboByte(dialog, kHeadCheckCombo) : 0);
  AppendByte(&data, OneOf(v, {3, 4, 10, 15}) ? ComboByte(dialog, kFeedCombo) : 0);
  // 7-8: code set and darkness (variant 10: darkness as a sign byte and its magnitude).
  const int code_set = Selection(dialog, kCodeSetCombo) < 0 ? 0 : Selection(dialog, kCodeSetCombo);
  AppendByte(&data, v == 10   ? (darkness >= 0 ? 1 : 0)
                    : v == 12 ? 'A' + 4 * code_set
                              : 'A' + code_set);
  AppendByte(&data, v == 10 ? std::abs(darkness) : darkness);
  // 9: sensor (variants 14 and 15 skip the value 3).
  AppendByte(&data, OneOf(v, {14, 15})         ? (sensor > 2 ? sensor + 1 : sensor)
                    : OneOf(v, {3, 4, 10, 11}) ? sensor
                                               : 0);
  // 10-14: backfeed, kanji code, media, zero with a slash, pitch.
  AppendByte(&data, Checked(dialog, kBackfeedBox) ? 1 : 0);
  AppendByte(&data, ComboByte(dialog, kKanjiCombo));
  AppendByte(&data, long_form ? ComboByte(dialog, kMediaCombo) : 0);
  AppendByte(&data, v == 9 ? 0 : Checked(dialog, kZeroSlashBox) ? 1 : 0);
  AppendByte(&data, ComboByte(dialog, kPitchCombo));
  // 15-22: label length and width, vertical and horizontal offsets.
  AppendWord(&data, dots(kParamPageHeight, vdpi));
  AppendWord(&data, dots(kParamPageWidth, hdpi));
  AppendWord(&data, dots(kParamUnit6, vdpi));
  AppendWord(&data, dots(kParamUnit5, hdpi));
  // 23-26: four adjustments.
  const bool adjusts = OneOf(v, {3, 4, 10, 14, 15});
  for (int setting : {kParamUnit1, kParamUnit2, kParamUnit4, kParamUnit3})
    AppendByte(&data, adjusts ? dots(setting, vdpi) : 0);
  // 27-29: standard, a length in dots, offline.
  AppendByte(&data, long_form ? ComboByte(dialog, kStandardCombo) : 0);
  AppendByte(&data, v == 4 || v == 15 ? dots(kParamUnit7, vdpi) : 0);
  AppendByte(&data, v == 14 ? 0 : Checked(dialog, kOfflineBox) ? 0 : 1);
  // 30: priority, in the longer form only.
  if (long_form) AppendByte(&data, v == 4 ? ComboByte(dialog, kPriorityCombo) : 0);
  return BinaryForm(data);
}

std::string BuildPrinterSettingsFromPage(HWND page, const void* devmode,
                                         const PrinterDefinition* definition) {
  const std::int32_t hdpi = Setting(devmode, kParamHDPI);
  const std::int32_t vdpi = Setting(devmode, kParamVDPI);
  auto dots = [&](int setting, std::int32_t dpi) {
    return DotsFromTenthMm(Setting(devmode, setting), dpi);
  };
  const bool alternative = UsesAltMediaSetting(definition);
  const int media = Selection(page, kMediaChoiceCombo);
  const int mode = Selection(page, kPrintModeCombo);
  std::string data;
  AppendByte(&data, alternative && !Checked(page, kPrintBox) ? 1 : 0);
  AppendByte(&data, 0);
  AppendByte(&data, std::int64_t{Setting(devmode, kParamSpeed)} - 2);
  AppendByte(&data, alternative ? media : 0);
  // 4-6: the print mode in the byte of its media choice (2, 3 or 4).
  for (int choice = 2; choice <= 4; ++choice) AppendByte(&data, media == choice ? mode : 0);
  AppendByte(&data, 'A' + std::int64_t{Setting(devmode, kParamMediaType)});
  AppendByte(&data, Setting(devmode, kParamDarkness));
  AppendByte(&data, Setting(devmode, kParamSensorType));
  for (int i = 10; i <= 14; ++i) AppendByte(&data, 0);
  AppendWord(&data, dots(kParamPageHeight, vdpi));
  AppendWord(&data, dots(kParamPageWidth, hdpi));
  AppendWord(&data, dots(kParamYOffset, vdpi));
  AppendWord(&data, dots(kParamXOffset, hdpi));
  AppendByte(&data, dots(kParamPeelOff, vdpi));
  // 24-26: the gap offset in the byte of the media choice.
  for (int choice = 2; choice <= 4; ++choice)
    AppendByte(&data, media == choice ? dots(kParamGapOffset, vdpi) : 0);
  for (int i = 27; i <= 29; ++i) AppendByte(&data, 0);
  return BinaryForm(data);
}

void SendPrinterSettingsBasic(HWND dialog, const UiData* ui, int variant) {
  SendSettingsJob(ui, BuildPrinterSettingsBasic(dialog, ui->working_devmode, variant));
}

void SendPrinterSettingsExtended(HWND dialog, const UiData* ui, int variant) {
  SendSettingsJob(ui, BuildPrinterSettingsExtended(dialog, ui->working_devmode, variant));
}

void SendPrinterSettingsFromPage(HWND page, const UiData* ui) {
  SendSettingsJob(ui, BuildPrinterSettingsFromPage(page, ui->working_devmode, ui->definition));
}

int QueryMediaSelection(HWND dialog, UiData* ui) {
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  MediaStatus status;
  const bool read = ReadMediaStatus(ui, &status);
  SetCursor(before);
  const LRESULT entries = SendDlgItemMessageW(dialog, kMediaKindCombo, CB_GETCOUNT, 0, 0);
  if (!read || status.media >= entries) return 1;
  EnableControl(dialog, kMediaKindLabel, false);
  EnableControl(dialog, kMediaKindCombo, false);
  Select(dialog, kMediaKindCombo, status.media);
  Check(dialog, kPrintBox, status.flag == 0);
  return 1;
}

INT_PTR InterfaceSettingsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    ClearDialogMeasureLimits(dialog);
    return FALSE;
  }
  return RunDialogMessage(dialog, message, wparam, lparam, InitInterfaceDialog, OnInterfaceCommand);
}

INT_PTR SerialSetupDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto init = [](HWND d, UiData* ui) {
    ShowHelpButton(d, ui);
    if (TemplateOf(ui->definition) != kSerialFamily) return;
    FillCombo(d, kBaudCombo, "4800|9600|19200|38400", -1);
    FillCombo(d, kFastBaudCombo, "9600|19200|38400|57600", -1);
    EnableControl(d, kSerialButton, false);
    EnableControl(d, kFastSerialButton, false);
  };
  auto command = [](HWND d, UiData* ui, WPARAM w) { OnSerialCommand(d, ui, LoWord(w)); };
  return RunDialogMessage(dialog, message, wparam, lparam, init, command);
}

}  // namespace pella::config
