#include "config/sheets/main_page.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/capabilities.h"
#include "config/config_library.h"
#include "config/sheets/label_size.h"
#include "config/sheets/label_stocks.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/about_page.h"
#include "config/sheets/options_page.h"
#include "config/sheets/secondary_pages.h"
#include "config/tools/barcode_fonts.h"

namespace pella::config {
namespace {

constexpr std::int32_t kGapMinimum = 30;
constexpr std::int32_t kGapMaximum = 160;
constexpr std::int32_t kFallbackMinimum = 100;  // width and length without a valid definition
constexpr std::int32_t kFallbackMaxWidth = 1000;
constexpr std::int32_t kStoredWidthAllowance = 200;  // the width may exceed MaxWidth when stored
constexpr std::int32_t kDarknessShiftFamily = 201;
constexpr std::int32_t kDarknessShift = 15;
constexpr std::int32_t kDarknessShiftCeiling = 30;
constexpr int kSensingFamilyA = 236;
constexpr int kSensingFamilyB = 238;
constexpr int kListSlots = 64;
constexpr int kConstantTextSize = 128;  // a string constant as read
constexpr std::int32_t kRotationBitPortraitLandscape = 2;
constexpr std::int32_t kRotationBitUpsideDown = 4;
constexpr int kDefaultLabelString = 252;  // the printer's own setting
constexpr int kNamedValueBase = 29702;    // value -30002 names string 300
constexpr int kStockCarriesDarkness = 2;  // bits of the stock list's second constant
constexpr int kStockCarriesSpeed = 4;
constexpr int kStoreLengthsCommand = 1000;  // the options page stores its lengths
constexpr int kShowLengthsCommand = 1001;   // the options page shows them again
constexpr int kPortraitPicture = 10103;     // + 1 landscape, + 2 turned by 180 degrees
constexpr int kCentreShift = 10;

bool ValidDefinition(const PrinterDefinition* definition) {
  return definition && definition->magic == kDefinitionLoaded;
}

std::int32_t Constant(const PrinterDefinition* definition, int id) {
  return definition ? GetPrinterConstant(definition, id) : 0;
}

bool Checked(HWND dialog, int id) {
  return GetCheckBox(dialog, id) == BST_CHECKED;
}

// The number list of a string constant, ended by kChoiceListEnd.
void ReadNumberList(const PrinterDefinition* definition, int string_constant,
                    std::int32_t (&values)[kListSlots]) {
  char text[kConstantTextSize] = {};
  if (definition) GetStringConstant(definition, text, sizeof text, string_constant);
  ParseNumberList(text, values, kListSlots, kChoiceListEnd);
}

// The width maximum: MaxMediaWidth when given, else MaxWidth plus the allowance.
std::int32_t WidthMaximum(const PrinterDefinition* definition, std::int32_t allowance) {
  if (std::int32_t media = Constant(definition, kParamMaxMediaWidth)) return media;
  return GetMaxPrintWidth(definition) + allowance;
}

std::int32_t LengthMaximum(const PrinterDefinition* definition, const void* devmode) {
  if (std::int32_t media = Constant(definition, kParamMaxMediaLength)) return media;
  return MaxLabelHeight(definition, devmode) + ExtraLabelHeight(definition);
}

struct MarginField {
  int control, setting, other_setting, size_control;
};
constexpr MarginField kMarginFields[] = {
    {kLeftMarginEdit, kParamLeftMargin, kParamRightMargin, kWidthField},
    {kRightMarginEdit, kParamRightMargin, kParamLeftMargin, kWidthField},
    {kTopMarginEdit, kParamTopMargin, kParamBottomMargin, kLengthField},
    {kBottomMarginEdit, kParamBottomMargin, kParamTopMargin, kLengthField},
};

// The page's length fields with their settings: size, margins and (one family) the gap.
struct LengthField {
  int control, setting;
};
constexpr LengthField kLengthFields[] = {
    {kWidthField, kParamPageWidth},      {kLengthField, kParamPageHeight},
    {kLeftMarginEdit, kParamLeftMargin}, {kRightMarginEdit, kParamRightMargin},
    {kTopMarginEdit, kParamTopMargin},   {kBottomMarginEdit, kParamBottomMargin},
    {kGapField, kParamGapLen},
};

// Shows (or, with `store`, stores) every length field the page has.
void TransferLengths(HWND dialog, const UiData* ui, void* devmode, bool store) {
  for (const LengthField& field : kLengthFields) {
    if (field.control == kGapField && !IsTemplate208(ui->definition)) continue;
    if (store)
      StoreSettingMeasurement(dialog, devmode, field.control, field.setting);
    else
      ShowSettingMeasurement(dialog, devmode, field.control, field.setting);
  }
}

void ClampGap(HWND dialog, void* devmode) {
  ClampSettingField(dialog, devmode, kGapField, kParamGapLen, kGapMinimum, kGapMaximum);
}

// The length clamped after the memory cards changed the longest label.
void ClampLengthToCards(HWND dialog, UiData* ui) {
  void* devmode = ui->working_devmode;
  ClampSettingField(dialog, devmode, kLengthField, kParamPageHeight,
                    GetMinLabelHeight(ui->definition), MaxLabelHeight(ui->definition, devmode));
}

void SetUnitFromRadios(HWND dialog, void* devmode) {
  std::int32_t unit = 0;
  if (Checked(dialog, kCentimetreRadio))
    unit = kUnitCentimetre;
  else if (Checked(dialog, kMillimetreRadio))
    unit = kUnitMillimetre;
  SetDevModeSetting(devmode, kParamUnitMM, unit);
}

// The unit changes: lengths are stored in the old unit and shown again in the new one.
void SwitchUnit(HWND dialog, UiData* ui) {
  void* devmode = ui->working_devmode;
  TransferLengths(dialog, ui, devmode, true);
  HWND options = GetOptionsPageWindow(ui);
  if (options) SendMessageW(options, WM_COMMAND, MakeWParam(kStoreLengthsCommand, 0), 0);
  SetUnitFromRadios(dialog, devmode);
  ui->unit = GetDevModeSetting(devmode, kParamUnitMM);
  if (options) SendMessageW(options, WM_COMMAND, MakeWParam(kShowLengthsCommand, 0), 0);
  FillDarknessAndSpeedLists(dialog, ui);
  FillStockCombo(dialog, ui, false);
  TransferLengths(dialog, ui, devmode, false);
  NotifyPageChanged(dialog);
}

void OnStockChosen(HWND dialog, UiData* ui) {
  NotifyPageChanged(dialog);
  const int position = GetStockComboData(dialog);
  if (position >= 0) ui->stock_index = position;
  ShowSizeAndSpeedControls(dialog, ui, ui->stock_index, true);
  const std::int32_t family = Constant(ui->definition, kParamAdvancedDlg);
  if (family == kSensingFamilyA || family == kSensingFamilyB)
    if (HWND options = GetOptionsPageWindow(ui))
      ShowMediaSensingControls(options, ui, ui->stock_index, true);
}

// EN_KILLFOCUS of a size or margin field: clamp, then move what cannot print into the margins.
void OnLengthLeft(HWND dialog, UiData* ui, int control) {
  void* devmode = ui->working_devmode;
  const PrinterDefinition* definition = ui->definition;
  if (control == kWidthField) {
    ClampSettingField(dialog, devmode, control, kParamPageWidth, GetMinLabelWidth(definition),
                      WidthMaximum(definition, ExtraLabelHeight(definition)));
    DistributeMargins(dialog, devmode, definition, kWidthField);
    return;
  }
  if (control == kLengthField) {
    ClampSettingField(dialog, devmode, control, kParamPageHeight, GetMinLabelHeight(definition),
                      LengthMaximum(definition, devmode));
    DistributeMargins(dialog, devmode, definition, kLengthField);
    return;
  }
  for (const MarginField& field : kMarginFields) {
    if (field.control != control) continue;
    const std::int32_t size_maximum = field.size_control == kWidthField
                                          ? WidthMaximum(definition, ExtraLabelHeight(definition))
                                          : LengthMaximum(definition, devmode);
    const std::int32_t most =
        std::max(size_maximum - GetDevModeSetting(devmode, field.other_setting), 0);
    ClampSettingField(dialog, devmode, control, field.setting, 0, most);
    DistributeMargins(dialog, devmode, definition, field.size_control);
  }
}

void CloseMainDialog(HWND dialog, const UiData* ui, INT_PTR result) {
  CloseHelp(dialog, ui);
  EndDialog(dialog, result);
}

bool OnMainCommand(HWND dialog, UiData* ui, WPARAM wparam) {
  const int control = LoWord(wparam);
  const int code = HiWord(wparam);
  void* devmode = ui->working_devmode;
  switch (control) {
    case kCopiesField:
      if (code == EN_CHANGE) NotifyPageChanged(dialog);
      return true;
    case kSpeedCombo:
    case kDarknessCombo:
      if (code == CBN_SELCHANGE) {
        const bool speed = control == kSpeedCombo;
        ReadComboListValue(dialog, ui, control, speed ? kParamSpeed : kParamDarkness,
                           speed ? kParamSpeedLimits : kParamDarknessLimits);
        NotifyPageChanged(dialog);
      }
      return true;
    case kPortraitRadio:
    case kLandscapeRadio:
    case kRotateCheck:
      InvalidateRect(GetDlgItem(dialog, kPreviewButton), nullptr, TRUE);
      NotifyPageChanged(dialog);
      return true;
    case kWidthField:
    case kLengthField:
    case kLeftMarginEdit:
    case kRightMarginEdit:
    case kTopMarginEdit:
    case kBottomMarginEdit:
      if (code == EN_KILLFOCUS) OnLengthLeft(dialog, ui, control);
      if (code == EN_CHANGE) NotifyPageChanged(dialog);
      return true;
    case kGapField:
      if (IsTemplate208(ui->definition)) {
        if (code == EN_KILLFOCUS) ClampGap(dialog, devmode);
      } else if (code == EN_CHANGE) {
        NotifyPageChanged(dialog);
      }
      return true;
    case kStockCombo:
      if (code == CBN_SELCHANGE) OnStockChosen(dialog, ui);
      return true;
    case kCentimetreRadio:
    case kInchRadio:
    case kMillimetreRadio:
      if (code == BN_CLICKED) SwitchUnit(dialog, ui);
      return true;
    case kLanguageButton:
      OpenLanguageDialog(dialog, ui);
      return true;
    case kOptionsButton:
      ShowOptionsDialog(dialog, ui);
      return true;
    case kMemoryCardButton:
      // The cards chosen may change the longest label.
      ShowMemoryCardDialog(dialog, ui);
      ClampLengthToCards(dialog, ui);
      return true;
    case kBarcodeFontsButton:
      ShowBarcodeFontsDialog(dialog, ui);
      return true;
    case kAboutButton:
      ShowAboutDialog(dialog, ui);
      return true;
    case kCodePagesButton:
      OpenCodePageDialog(dialog, ui);
      return true;
    case kCustomCommandsButton:
      OpenCustomCommandsDialog(dialog, ui);
      return true;
    case kStocksButton:
      // The stocks may have changed: the chosen one is applied again and the combo refilled.
      OpenStocksDialog(ConfigModule(), dialog, ui);
      ApplyStockPosition(&ui->stocks, devmode, ui->stock_index);
      FillStockCombo(dialog, ui, false);
      return true;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kMainPageTemplate);
      return true;
    case IDOK:
    case kStoreControlsCommand:
      ApplyMainPage(dialog, ui, devmode, ui->definition);
      return true;
    case IDCANCEL:
      CloseMainDialog(dialog, ui, IDCANCEL);
      return true;
    case kMemoryCardHeightCommand:
      ClampLengthToCards(dialog, ui);
      return true;
    case kRefreshPageCommand:
      InitMainPage(dialog, ui);
      return true;
    default:
      return false;
  }
}

// The number of the selected item of a list combo; `old` when nothing is selected or the list
// has no number there (a definition without the list), so the setting keeps its value.
std::int32_t SelectedListValue(HWND dialog, const UiData* ui, int control, int string_constant,
                               std::int32_t old) {
  std::int32_t values[kListSlots];
  ReadNumberList(ui->definition, string_constant, values);
  const LRESULT selection = SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0);
  if (selection < 0 || selection >= kListSlots || values[selection] == kChoiceListEnd) return old;
  return values[selection];
}

// The text of a darkness item: the printer's own setting, a named value or the number.
std::string DarknessLabel(std::int32_t value) {
  if (value == kChoiceDefault) return GetResString(kDefaultLabelString);
  if (value < kChoiceDefault) return GetResString(static_cast<UINT>(-value - kNamedValueBase));
  return std::to_string(value);
}

// The orientation preview: portrait, landscape, each turned by 180 degrees, as the radios and
// the check box have it now.
void DrawOrientationPreview(HWND dialog, const DRAWITEMSTRUCT* item) {
  const int picture = kPortraitPicture + (Checked(dialog, kLandscapeRadio) ? 1 : 0) +
                      (Checked(dialog, kRotateCheck) ? 2 : 0);
  HGDIOBJ cache = nullptr;
  DrawBitmap(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right,
             item->rcItem.bottom, picture, &cache, false, true);
}

// The window that stands on the screen: the sheet that holds a page, or the dialog itself.
HWND TopLevelWindow(HWND window) {
  while (HWND parent = GetParent(window)) window = parent;
  return window;
}

}  // namespace

void CentreWindow(HWND window, bool up_left) {
  RECT rect{};
  if (!window || !GetWindowRect(window, &rect)) return;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const int shift = up_left ? -kCentreShift : kCentreShift;
  POINT at{(GetSystemMetrics(SM_CXSCREEN) - width) / 2 + shift,
           (GetSystemMetrics(SM_CYSCREEN) - height) / 2 + shift};
  // MoveWindow places a child in its parent's client area.
  if (HWND parent = GetParent(window)) MapWindowPoints(nullptr, parent, &at, 1);
  MoveWindow(window, at.x, at.y, width, height, TRUE);
}

std::int32_t GetMaxPrintWidth(const PrinterDefinition* definition) {
  return ValidDefinition(definition) ? GetPrinterConstant(definition, kParamMaxWidth)
                                     : kFallbackMaxWidth;
}

std::int32_t GetMinLabelWidth(const PrinterDefinition* definition) {
  return ValidDefinition(definition) ? GetPrinterConstant(definition, kParamMinWidth)
                                     : kFallbackMinimum;
}

std::int32_t GetMinLabelHeight(const PrinterDefinition* definition) {
  return ValidDefinition(definition) ? GetPrinterConstant(definition, kParamMinHeight)
                                     : kFallbackMinimum;
}

bool IsTemplate208(const PrinterDefinition* definition) {
  return Constant(definition, kParamAdvancedDlg) == 208;
}

INT_PTR MainPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      SubclassGroupBoxes(dialog);
      if (!ui || ui->magic != kUiDataMagic) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      ui->page_windows[kMainPageWindow] = dialog;
      WCHAR name[kDmNameChars + 1] = {};
      for (int i = 0; i < kDmNameChars; ++i)
        name[i] = LoadU16(ui->working_devmode + kDmDeviceName + 2 * i);
      SetWindowTextW(dialog, name);
      if (!GetHelpFilePath(nullptr, ui, 0)) ShowControl(dialog, kHelpButton, false);
      InitMainPage(dialog, ui);
      return TRUE;
    }
    case WM_NOTIFY:
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              kMainPageTemplate);
    case WM_HELP:
      OnContextHelp(dialog, ui, kMainPageTemplate, reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    case WM_COMMAND:
      if (!ui || ui->magic != kUiDataMagic) return FALSE;
      return OnMainCommand(dialog, ui, wparam) ? TRUE : FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (!item || item->CtlID != kPreviewButton) return FALSE;
      DrawOrientationPreview(dialog, item);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) != SC_CLOSE) return FALSE;
      CloseMainDialog(dialog, ui, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

void InitMainPage(HWND dialog, UiData* ui) {
  void* devmode = ui->working_devmode;
  const PrinterDefinition* definition = ui->definition;
  // A one-time shift of the darkness scale for one family, marked in Switch11.
  if (Constant(definition, kParamAdvancedDlg) == kDarknessShiftFamily &&
      GetDevModeSetting(devmode, kParamSwitch11) == 0) {
    ui->darkness = std::min(GetDevModeSetting(devmode, kParamDarkness) + kDarknessShift,
                            kDarknessShiftCeiling);
    SetDevModeSetting(devmode, kParamDarkness, ui->darkness);
    SetDevModeSetting(devmode, kParamSwitch11, 1);
  }
  ResolveUnitSetting(devmode);
  const std::int32_t unit = GetDevModeSetting(devmode, kParamUnitMM);
  SetCheckBox(dialog, kCentimetreRadio, unit == kUnitCentimetre ? BST_CHECKED : BST_UNCHECKED);
  SetCheckBox(dialog, kMillimetreRadio, unit == kUnitMillimetre ? BST_CHECKED : BST_UNCHECKED);
  SetCheckBox(dialog, kInchRadio,
              unit != kUnitCentimetre && unit != kUnitMillimetre ? BST_CHECKED : BST_UNCHECKED);
  if (IsTemplate208(definition)) {
    ShowSettingMeasurement(dialog, devmode, kGapField, kParamGapLen);
    ClampGap(dialog, devmode);
  }
  const std::int32_t orientation = GetDevModeSetting(devmode, kParamOrientation);
  SetCheckBox(dialog, kLandscapeRadio, (orientation & 1) ? BST_CHECKED : BST_UNCHECKED);
  SetCheckBox(dialog, kPortraitRadio, (orientation & 1) ? BST_UNCHECKED : BST_CHECKED);
  SetCheckBox(dialog, kRotateCheck, orientation > 1 ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageW(
      dialog, kCopiesField, EM_LIMITTEXT,
      static_cast<WPARAM>(CountDecimalDigits(Constant(definition, kParamMaxCopies))), 0);
  ShowSettingNumber(dialog, devmode, kCopiesField, kParamQuantity);
  ShowControl(dialog, kHiddenControl, false);
  FillDarknessAndSpeedLists(dialog, ui);
  FillStockCombo(dialog, ui, true);
  const std::int32_t rotation = Constant(definition, kParamHWRotPage);
  if (!(rotation & kRotationBitPortraitLandscape)) {
    EnableControl(dialog, kPortraitRadio, false);
    EnableControl(dialog, kLandscapeRadio, false);
  }
  if (!(rotation & kRotationBitUpsideDown)) EnableControl(dialog, kRotateCheck, false);
  if (Constant(definition, kParamAboutDlg) == 0) ShowControl(dialog, kAboutButton, false);
  if (GetLanguageCount() < 2 || LoadI16(ui->working_devmode + kPdmTrailerMode) != 0)
    ShowControl(dialog, kLanguageButton, false);
  if (!definition || definition->memory_card_slots[0].value == 0)
    ShowControl(dialog, kMemoryCardButton, false);
  if (HasBarcodePage(ui)) ShowControl(dialog, kBarcodeFontsButton, false);
  // A family without an options page has nothing for its button to open.
  if (Constant(definition, kParamAdvancedDlg) == 0) ShowControl(dialog, kOptionsButton, false);
  CentreWindow(TopLevelWindow(dialog), true);
}

void ValidateLabelSize(HWND dialog, UiData* ui) {
  void* devmode = ui->working_devmode;
  const PrinterDefinition* definition = ui->definition;
  ClampSettingField(dialog, devmode, kLengthField, kParamPageHeight, GetMinLabelHeight(definition),
                    LengthMaximum(definition, devmode));
  ClampSettingField(dialog, devmode, kWidthField, kParamPageWidth, GetMinLabelWidth(definition),
                    WidthMaximum(definition, kStoredWidthAllowance));
  DistributeMargins(dialog, devmode, definition, kWidthField);
  ui->page_width = ReadSettingMeasurement(dialog, devmode, kWidthField, kParamPageWidth);
  ui->page_height = ReadSettingMeasurement(dialog, devmode, kLengthField, kParamPageHeight);
  ui->speed = SelectedListValue(dialog, ui, kSpeedCombo, kParamSpeedLimits,
                                GetDevModeSetting(devmode, kParamSpeed));
  ui->darkness = SelectedListValue(dialog, ui, kDarknessCombo, kParamDarknessLimits,
                                   GetDevModeSetting(devmode, kParamDarkness));
}

int ApplyMainPage(HWND dialog, UiData* ui, void* devmode, const PrinterDefinition* definition) {
  if (!ValidDefinition(definition)) return 1;
  if (IsTemplate208(definition)) {
    ClampGap(dialog, devmode);
    ui->gap_length = GetDevModeSetting(devmode, kParamGapLen);
  }
  BOOL valid = FALSE;
  const UINT copies = GetDlgItemInt(dialog, kCopiesField, &valid, FALSE);
  if (valid) {
    // The device-mode check takes 1 up to the printer's most copies; a number outside becomes
    // the nearest of them and is shown.
    const std::int64_t most = std::max<std::int32_t>(Constant(definition, kParamMaxCopies), 1);
    const auto stored = static_cast<std::int32_t>(std::clamp<std::int64_t>(copies, 1, most));
    SetDevModeSetting(devmode, kParamQuantity, stored);
    if (stored != static_cast<std::int64_t>(copies))
      ShowSettingNumber(dialog, devmode, kCopiesField, kParamQuantity);
  }
  ui->quantity = GetDevModeSetting(devmode, kParamQuantity);
  ValidateLabelSize(dialog, ui);
  SetDevModeSetting(devmode, kParamSpeed, ui->speed);
  SetDevModeSetting(devmode, kParamDarkness, ui->darkness);
  SetDevModeSetting(devmode, kParamPageWidth, ui->page_width);
  SetDevModeSetting(devmode, kParamPageHeight, ui->page_height);
  for (const MarginField& field : kMarginFields)
    StoreSettingMeasurement(dialog, devmode, field.control, field.setting);
  ui->orientation =
      (Checked(dialog, kLandscapeRadio) ? 1 : 0) + (Checked(dialog, kRotateCheck) ? 2 : 0);
  SetDevModeSetting(devmode, kParamOrientation, ui->orientation);
  ui->unit = GetDevModeSetting(devmode, kParamUnitMM);
  SaveStocksToRegistry(definition, &ui->stocks);
  ApplyStockPosition(&ui->stocks, devmode, ui->stock_index);
  return 1;
}

std::int32_t ReadComboListValue(HWND dialog, const UiData* ui, int control, int setting,
                                int string_constant) {
  auto* devmode = const_cast<std::uint8_t*>(ui->working_devmode);
  const std::int32_t value =
      SelectedListValue(dialog, ui, control, string_constant,
                        setting >= 0 ? GetDevModeSetting(devmode, setting) : kChoiceListEnd);
  if (setting >= 0) SetDevModeSetting(devmode, setting, value);
  return value;
}

void SelectComboByValue(HWND dialog, std::int32_t value, int control, const std::int32_t* list) {
  WPARAM item = 0;
  for (int i = 0; i < kListSlots && list[i] != kChoiceListEnd; ++i)
    if (list[i] == value) item = static_cast<WPARAM>(i);
  SendDlgItemMessageW(dialog, control, CB_SETCURSEL, item, 0);
}

void FillDarknessAndSpeedLists(HWND dialog, UiData* ui) {
  const PrinterDefinition* definition = ui->definition;
  std::int32_t darkness[kListSlots];
  ReadNumberList(definition, kParamDarknessLimits, darkness);
  SendDlgItemMessageW(dialog, kDarknessCombo, CB_RESETCONTENT, 0, 0);
  const bool has_darkness = darkness[0] != kChoiceListEnd;
  ShowControl(dialog, kDarknessCombo, has_darkness);
  ShowControl(dialog, kDarknessLabel, has_darkness);
  for (int i = 0; darkness[i] != kChoiceListEnd; ++i)
    AddComboText(dialog, kDarknessCombo, DarknessLabel(darkness[i]).c_str());

  std::int32_t speeds[kListSlots];
  ReadNumberList(definition, kParamSpeedLimits, speeds);
  SendDlgItemMessageW(dialog, kSpeedCombo, CB_RESETCONTENT, 0, 0);
  const bool has_speed = speeds[0] != kChoiceListEnd;
  for (int id : {static_cast<int>(kSpeedCombo), static_cast<int>(kSpeedLabel),
                 static_cast<int>(kSpeedUnitText)})
    ShowControl(dialog, id, has_speed);
  if (!has_speed) return;
  char unit_text[kConstantTextSize] = {};
  if (definition) GetStringConstant(definition, unit_text, sizeof unit_text, kParamSpeedUnit);
  const SpeedLabels labels =
      FormatSpeedLabels(speeds, Constant(definition, kParamSpeedFactor), unit_text,
                        GetDevModeSetting(ui->working_devmode, kParamUnitMM));
  for (std::size_t i = 0; i < labels.items.size(); ++i)
    AddComboText(
        dialog, kSpeedCombo,
        speeds[i] == kChoiceDefault ? GetResString(kDefaultLabelString) : labels.items[i].c_str());
  SetDlgItemTextA(dialog, kSpeedUnitText, labels.unit.c_str());
  UpdateSwitch6Controls(ui);
}

void ShowSizeAndSpeedControls(HWND dialog, UiData* ui, int position, bool lock) {
  void* devmode = ui->working_devmode;
  std::int32_t darkness[kListSlots];
  std::int32_t speeds[kListSlots];
  ReadNumberList(ui->definition, kParamDarknessLimits, darkness);
  ReadNumberList(ui->definition, kParamSpeedLimits, speeds);
  const int carries = ui->stocks.constant_b;
  const int size_fields[] = {kWidthField,      kLengthField,      kLeftMarginEdit,
                             kRightMarginEdit, kBottomMarginEdit, kTopMarginEdit};
  StockPaper paper{};
  if (position > 0 && GetStockPaper(&ui->stocks, devmode, position, &paper)) {
    ShowMeasurement(dialog, devmode, kWidthField, paper.width);
    ShowMeasurement(dialog, devmode, kLengthField, paper.height);
    ShowMeasurement(dialog, devmode, kLeftMarginEdit, paper.margin_left);
    ShowMeasurement(dialog, devmode, kRightMarginEdit, paper.margin_right);
    ShowMeasurement(dialog, devmode, kBottomMarginEdit, paper.margin_bottom);
    ShowMeasurement(dialog, devmode, kTopMarginEdit, paper.margin_top);
    if (lock)
      for (int id : size_fields) EnableControl(dialog, id, false);
    if ((carries & kStockCarriesDarkness) && darkness[0] != kChoiceListEnd) {
      SelectComboByValue(dialog, paper.darkness, kDarknessCombo, darkness);
      if (lock) EnableControl(dialog, kDarknessCombo, false);
    }
    if ((carries & kStockCarriesSpeed) && speeds[0] != kChoiceListEnd) {
      SelectComboByValue(dialog, paper.speed, kSpeedCombo, speeds);
      if (lock) EnableControl(dialog, kSpeedCombo, false);
    }
    return;
  }
  TransferLengths(dialog, ui, devmode, false);
  if (lock)
    for (int id : size_fields) EnableControl(dialog, id, true);
  SelectComboByValue(dialog, GetDevModeSetting(devmode, kParamDarkness), kDarknessCombo, darkness);
  SelectComboByValue(dialog, GetDevModeSetting(devmode, kParamSpeed), kSpeedCombo, speeds);
  // The printer's own darkness and speed (Switch6) keep the combos off.
  if (lock)
    for (int id : {static_cast<int>(kDarknessCombo), static_cast<int>(kDarknessLabel),
                   static_cast<int>(kSpeedCombo), static_cast<int>(kSpeedLabel),
                   static_cast<int>(kSpeedUnitText)})
      EnableControl(dialog, id, !IsSwitch6Active(ui));
}

void ShowMediaSensingControls(HWND window, UiData* ui, int position, bool lock) {
  void* devmode = ui->working_devmode;
  const std::int32_t family = Constant(ui->definition, kParamAdvancedDlg);
  const bool first_family = family == kSensingFamilyA;
  constexpr int kRadios[] = {153, 130, 107, 152};  // sensing states 0, 1, 2, 3
  constexpr int kExtra[] = {151, 150, 141};
  constexpr int kShared[] = {153, 130, 107, 152, 154, 106, 118, 155, 131, 127};
  auto check_state = [&](int state) {
    for (int k = 0; k < 4; ++k)
      SetCheckBox(window, kRadios[k], k == state ? BST_CHECKED : BST_UNCHECKED);
  };
  auto enable_extra = [&](bool enable) {
    for (int id : kExtra) EnableControl(window, id, enable);
  };
  if (position > 0 && position <= ui->stocks.paper_count && ui->stocks.papers) {
    StockPaper& paper = ui->stocks.papers[position - 1];
    // A stock saved before it had its sensing values takes them from the settings.
    if (paper.size != kStockPaperSize) {
      paper.size = kStockPaperSize;
      paper.gap = static_cast<std::int16_t>(GetDevModeSetting(devmode, kParamGapLen));
      if (first_family) {
        const std::int32_t mode = GetDevModeSetting(devmode, kParamPrintMode);
        paper.paper_type = static_cast<std::int16_t>(mode == 2 ? 3 : mode == 3 ? 2 : mode);
        paper.gap_offset = static_cast<std::int16_t>(GetDevModeSetting(devmode, kParamUnit2));
        paper.reg_offset = static_cast<std::int16_t>(GetDevModeSetting(devmode, kParamUnit1));
      } else {
        constexpr std::int16_t kByMediaType[] = {3, 2, 0, 1};
        const std::int32_t media = GetDevModeSetting(devmode, kParamMediaType);
        if (media >= 0 && media <= 3) paper.paper_type = kByMediaType[media];
        paper.gap_offset = static_cast<std::int16_t>(GetDevModeSetting(devmode, kParamGapOffset));
      }
    }
    check_state(paper.paper_type);
    ShowMeasurement(window, devmode, 106, paper.gap);
    ShowMeasurement(window, devmode, 131, paper.gap_offset);
    if (first_family) ShowMeasurement(window, devmode, 150, paper.reg_offset);
    enable_extra(paper.paper_type != 0 && paper.paper_type != 3);
    if (!first_family && !lock) enable_extra(false);
    if (lock) {
      for (int id : kShared) EnableControl(window, id, false);
      if (first_family) enable_extra(false);
    }
    return;
  }
  if (first_family) {
    constexpr int kStateByPrintMode[] = {0, 1, 3, 2};
    const std::int32_t mode = GetDevModeSetting(devmode, kParamPrintMode);
    check_state(mode >= 0 && mode <= 3 ? kStateByPrintMode[mode] : -1);
    ShowSettingMeasurement(window, devmode, 106, kParamGapLen);
    ShowSettingMeasurement(window, devmode, 150, kParamUnit1);
    ShowSettingMeasurement(window, devmode, 131, kParamUnit2);
    enable_extra(mode != 0 && mode != 2);
  } else {
    constexpr int kStateByMediaType[] = {3, 2, 0, 1};
    const std::int32_t media = GetDevModeSetting(devmode, kParamMediaType);
    check_state(media >= 0 && media <= 3 ? kStateByMediaType[media] : -1);
    ShowSettingMeasurement(window, devmode, 106, kParamGapLen);
    ShowSettingMeasurement(window, devmode, 131, kParamGapOffset);
    if (!lock) enable_extra(false);
  }
  if (lock)
    for (int id : kShared) EnableControl(window, id, true);
}

int FindStockPosition(const StockPaperList* list, const void* devmode) {
  if (!list || list->paper_count <= 0 || !list->papers) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(devmode);
  const std::uint32_t fields = LoadU32(bytes + kDmFields);
  if (fields & DM_FORMNAME) {
    char form[kDmNameChars + 1] = {};
    for (int i = 0; i < kDmNameChars; ++i) {
      const std::uint16_t c = LoadU16(bytes + kDmFormName + 2 * i);
      if (!c) break;
      form[i] = c < 0x100 ? static_cast<char>(c) : '?';
    }
    if (std::strcmp(form, kUserDefinedPaperName) == 0) return 0;
    for (int n = 1; n <= list->paper_count; ++n)
      if (std::strncmp(list->papers[n - 1].name, form, kDmNameChars) == 0) return n;
  } else if ((fields & DM_PAPERSIZE) && LoadI16(bytes + kDmPaperSize) > kUserDefinedPaperCode) {
    for (int n = 1; n <= list->paper_count; ++n)
      if (StockPaperCode(list, n) == LoadI16(bytes + kDmPaperSize)) return n;
  }
  return 0;
}

void ApplyStockPosition(const StockPaperList* list, void* devmode, int position) {
  StockPaper paper{};
  GetStockPaper(list, devmode, position, &paper);
  auto* bytes = static_cast<std::uint8_t*>(devmode);
  StoreU16(bytes + kDmPaperSize, static_cast<std::uint16_t>(StockPaperCode(list, position)));
  StoreU16(bytes + kDmPaperWidth, static_cast<std::uint16_t>(paper.width));
  StoreU16(bytes + kDmPaperLength, static_cast<std::uint16_t>(paper.height));
  StoreU32(bytes + kDmFields, LoadU32(bytes + kDmFields) | DM_FORMNAME | DM_PAPERSIZE |
                                  DM_PAPERLENGTH | DM_PAPERWIDTH);
  std::memset(bytes + kDmFormName, 0, 2 * kDmNameChars);
  for (int i = 0; i < kDmNameChars && paper.name[i]; ++i)
    StoreU16(bytes + kDmFormName + 2 * i, static_cast<unsigned char>(paper.name[i]));
}

void FillStockCombo(HWND dialog, UiData* ui, bool refind) {
  if (refind) ui->stock_index = FindStockPosition(&ui->stocks, ui->working_devmode);
  SendDlgItemMessageW(dialog, kStockCombo, CB_RESETCONTENT, 0, 0);
  const int count = ui->stocks.papers ? ui->stocks.paper_count : 0;
  for (int n = 0; n <= count; ++n) {
    StockPaper paper{};
    GetStockPaper(&ui->stocks, ui->working_devmode, n, &paper);
    if (n > 0 && !StockFitsPrinter(ui->definition, paper, ui->working_devmode)) continue;
    const LRESULT item = AddComboText(dialog, kStockCombo, paper.name);
    SendDlgItemMessageW(dialog, kStockCombo, CB_SETITEMDATA, static_cast<WPARAM>(item), n);
    if (n == ui->stock_index)
      SendDlgItemMessageW(dialog, kStockCombo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  }
  ShowSizeAndSpeedControls(dialog, ui, ui->stock_index, true);
}

int GetStockComboData(HWND dialog) {
  const LRESULT item = SendDlgItemMessageW(dialog, kStockCombo, CB_GETCURSEL, 0, 0);
  if (item < 0) return -1;
  return static_cast<int>(
      SendDlgItemMessageW(dialog, kStockCombo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
}

}  // namespace pella::config
