// User-defined label stocks: the stocks page, the define-stock dialog, the name checks, the
// list operations and the stocks in the printer's data.
#include "config/label_stocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/capabilities.h"
#include "config/label_size.h"
#include "config/language_resources.h"
#include "config/page_toolkit.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr std::uint32_t kAllPaperFields =
    DM_FORMNAME | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
constexpr char kPapersKeyNoSlash[] = "PrinterDriverData\\Papers";
constexpr int kReloadCommand = 1004;  // sent by the settings-file import to every open page
constexpr char kProbeKey[] = "dummy";
constexpr char kProbeValue[] = "dummyData";
constexpr int kTypedNameChars = 100;
constexpr int kFormNameChars = 100;
constexpr int kFormsCompared = 119;
constexpr int kTextBytes = 256;
constexpr int kChoiceSlots = 64;
constexpr int kConstantTextBytes = 128;
constexpr std::int32_t kDefaultMinimum = 100;
constexpr std::int32_t kDefaultMaxWidth = 1000;
constexpr std::int32_t kWidthAllowance = 200;
constexpr std::int32_t kStocksCarryDarkness = 2;
constexpr std::int32_t kStocksCarrySpeed = 4;
constexpr UINT kChoiceDefaultText = 252;
constexpr std::int32_t kChoiceTextBase = 29702;  // value v below -30001 shows string -v - base

// Controls shared with the main page.
constexpr int kSpeedCombo = 103;
constexpr int kDarknessCombo = 104;
constexpr int kLeftMarginField = 142;
constexpr int kTopMarginField = 143;
constexpr int kBottomMarginField = 144;
constexpr int kRightMarginField = 145;
constexpr int kWidthUnitName = 1113;
constexpr int kLengthUnitName = 1116;
constexpr int kKindText = 1112;
constexpr int kSensorText = 1115;
// Sensing controls of template 116.
constexpr int kSensingRadios[] = {153, 130, 107, 152};  // paper types 0, 1, 2, 3
constexpr int kGapField = 106;
constexpr int kOffsetField = 131;
constexpr int kExtraField = 150;
constexpr int kExtraControls[] = {151, 150, 141};
constexpr int kGapControls[] = {154, 106, 118, 155, 131, 127};
constexpr int kSensingUnitNames[] = {118, 127, 141};
constexpr std::int32_t kSensingFamilyA = 236;
constexpr std::int32_t kSensingFamilyB = 238;

std::int32_t Family(const UiData* ui) {
  return GetPrinterConstant(ui->definition, kParamAdvancedDlg);
}

bool HasSensingControls(const UiData* ui) {
  std::int32_t family = Family(ui);
  return family == kSensingFamilyA || family == kSensingFamilyB;
}

bool DefinitionIsValid(const UiData* ui) {
  return ui->definition && ui->definition->magic == kDefinitionLoaded;
}

int PaperCount(const StockPaperList* list) {
  return list && list->papers ? list->paper_count : 0;
}

// Probes whether the printer's data can be written: a value is written under a key of its own,
// which is removed again.
bool CanWritePrinterData(HANDLE printer) {
  const BYTE probe = 0;
  if (SetPrinterDataExA(printer, kProbeKey, kProbeValue, REG_BINARY, &probe, 1) != ERROR_SUCCESS)
    return false;
  DeletePrinterKeyA(printer, kProbeKey);
  return true;
}

void EnableControl(HWND dialog, int id, bool enable) {
  EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

void ShowControl(HWND dialog, int id, bool show) {
  ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

// ANSI text compared ignoring the case of its letters (code page 1252 folds like Latin-1).
bool EqualIgnoringCase(const char* a, const char* b) {
  auto fold = [](unsigned char c) -> unsigned char {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    return c;
  };
  for (;; ++a, ++b) {
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

// The name typed into the dialog as it will be stored: trailing blanks removed, cut to the
// stored length.
std::string StoredNameFromDialog(HWND dialog) {
  char typed[kTypedNameChars + 1] = {};
  GetDlgItemTextA(dialog, kStockNameField, typed, sizeof typed);
  TrimTrailingBlanks(typed);
  typed[kStockNameChars] = '\0';
  TrimTrailingBlanks(typed);
  return typed;
}

// ---- Darkness and speed choices ----

// The definition's list of darkness (500) or speed (501) values, up to kChoiceListEnd.
int ReadChoiceValues(const UiData* ui, int constant, std::int32_t values[kChoiceSlots]) {
  char text[kConstantTextBytes] = {};
  GetStringConstant(ui->definition, text, sizeof text, constant);
  int count = ParseNumberList(text, values, kChoiceSlots, kChoiceListEnd);
  return count < 0 ? 0 : count;
}

void AddChoiceItem(HWND dialog, int control, const std::string& text) {
  AddComboText(dialog, control, text.c_str());
}

std::string DarknessLabel(std::int32_t value) {
  if (value == kChoiceDefault) return GetResString(kChoiceDefaultText);
  if (value < kChoiceDefault) return GetResString(static_cast<UINT>(-value - kChoiceTextBase));
  return std::to_string(value);
}

// Fills the darkness and speed combos with the definition's values; a list without values
// hides its combo.
void FillChoiceCombos(HWND dialog, UiData* ui) {
  std::int32_t values[kChoiceSlots];
  SendDlgItemMessageW(dialog, kDarknessCombo, CB_RESETCONTENT, 0, 0);
  int count = ReadChoiceValues(ui, kParamDarknessLimits, values);
  ShowControl(dialog, kDarknessCombo, count > 0);
  for (int i = 0; i < count; ++i) AddChoiceItem(dialog, kDarknessCombo, DarknessLabel(values[i]));

  SendDlgItemMessageW(dialog, kSpeedCombo, CB_RESETCONTENT, 0, 0);
  count = ReadChoiceValues(ui, kParamSpeedLimits, values);
  ShowControl(dialog, kSpeedCombo, count > 0);
  if (count == 0) return;
  char unit[kConstantTextBytes] = {};
  GetStringConstant(ui->definition, unit, sizeof unit, kParamSpeedUnit);
  SpeedLabels labels =
      FormatSpeedLabels(values, GetPrinterConstant(ui->definition, kParamSpeedFactor), unit,
                        GetDevModeSetting(ui->working_devmode, kParamUnitMM));
  for (std::size_t i = 0; i < labels.items.size(); ++i) {
    std::string item = values[i] == kChoiceDefault ? DarknessLabel(values[i]) : labels.items[i];
    AddChoiceItem(dialog, kSpeedCombo, item);
  }
}

// Selects the last item whose value is `value`, else the first.
void SelectChoice(HWND dialog, UiData* ui, int control, int constant, std::int32_t value) {
  std::int32_t values[kChoiceSlots];
  int count = ReadChoiceValues(ui, constant, values);
  int selection = 0;
  for (int i = 0; i < count; ++i)
    if (values[i] == value) selection = i;
  SendDlgItemMessageW(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// The value of the selected item (the first when none is selected).
std::int32_t ReadChoice(HWND dialog, UiData* ui, int control, int constant) {
  std::int32_t values[kChoiceSlots];
  ReadChoiceValues(ui, constant, values);
  LRESULT selection = SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0);
  if (selection < 0 || selection >= kChoiceSlots) selection = 0;
  return values[selection];
}

// ---- Size limits ----

std::int32_t MinimumOr(const UiData* ui, int constant) {
  return DefinitionIsValid(ui) ? GetPrinterConstant(ui->definition, constant) : kDefaultMinimum;
}

std::int32_t WidthMaximum(const UiData* ui) {
  if (!DefinitionIsValid(ui)) return kDefaultMaxWidth + kWidthAllowance;
  std::int32_t media = GetPrinterConstant(ui->definition, kParamMaxMediaWidth);
  return media ? media : GetPrinterConstant(ui->definition, kParamMaxWidth) + kWidthAllowance;
}

std::int32_t LengthMaximum(const UiData* ui) {
  std::int32_t media =
      DefinitionIsValid(ui) ? GetPrinterConstant(ui->definition, kParamMaxMediaLength) : 0;
  if (media) return media;
  return MaxLabelHeight(ui->definition, ui->working_devmode) + ExtraLabelHeight(ui->definition);
}

void ClampWidth(HWND dialog, UiData* ui) {
  ClampSettingField(dialog, ui->working_devmode, kWidthField, kParamPageWidth,
                    MinimumOr(ui, kParamMinWidth), WidthMaximum(ui));
}

void ClampLength(HWND dialog, UiData* ui) {
  ClampSettingField(dialog, ui->working_devmode, kLengthField, kParamPageHeight,
                    MinimumOr(ui, kParamMinHeight), LengthMaximum(ui));
}

// Clamps a margin field to what the size's maximum leaves beside the other margin.
void ClampMargin(HWND dialog, UiData* ui, int field) {
  bool horizontal = field == kLeftMarginField || field == kRightMarginField;
  int setting = field == kLeftMarginField    ? kParamLeftMargin
                : field == kRightMarginField ? kParamRightMargin
                : field == kTopMarginField   ? kParamTopMargin
                                             : kParamBottomMargin;
  int other = field == kLeftMarginField    ? kParamRightMargin
              : field == kRightMarginField ? kParamLeftMargin
              : field == kTopMarginField   ? kParamBottomMargin
                                           : kParamTopMargin;
  std::int32_t most = (horizontal ? WidthMaximum(ui) : LengthMaximum(ui)) -
                      GetDevModeSetting(ui->working_devmode, other);
  ClampSettingField(dialog, ui->working_devmode, field, setting, 0, std::max(most, 0));
  DistributeMargins(dialog, ui->working_devmode, ui->definition,
                    horizontal ? kWidthField : kLengthField);
}

// The size and margins, darkness and speed of position n in the dialog's fields: a stock's own,
// or the settings for the user-defined paper.
void ShowPositionSize(HWND dialog, UiData* ui, int position) {
  void* devmode = ui->working_devmode;
  StockPaper paper{};
  if (GetStockPaper(&ui->stocks, devmode, position, &paper) && position > 0) {
    ShowMeasurement(dialog, devmode, kWidthField, paper.width);
    ShowMeasurement(dialog, devmode, kLengthField, paper.height);
    ShowMeasurement(dialog, devmode, kLeftMarginField, paper.margin_left);
    ShowMeasurement(dialog, devmode, kRightMarginField, paper.margin_right);
    ShowMeasurement(dialog, devmode, kTopMarginField, paper.margin_top);
    ShowMeasurement(dialog, devmode, kBottomMarginField, paper.margin_bottom);
    std::int32_t carried = ui->stocks.constant_b;
    SelectChoice(dialog, ui, kDarknessCombo, kParamDarknessLimits,
                 carried & kStocksCarryDarkness ? paper.darkness
                                                : GetDevModeSetting(devmode, kParamDarkness));
    SelectChoice(
        dialog, ui, kSpeedCombo, kParamSpeedLimits,
        carried & kStocksCarrySpeed ? paper.speed : GetDevModeSetting(devmode, kParamSpeed));
    return;
  }
  ShowSettingMeasurement(dialog, devmode, kWidthField, kParamPageWidth);
  ShowSettingMeasurement(dialog, devmode, kLengthField, kParamPageHeight);
  ShowSettingMeasurement(dialog, devmode, kLeftMarginField, kParamLeftMargin);
  ShowSettingMeasurement(dialog, devmode, kRightMarginField, kParamRightMargin);
  ShowSettingMeasurement(dialog, devmode, kTopMarginField, kParamTopMargin);
  ShowSettingMeasurement(dialog, devmode, kBottomMarginField, kParamBottomMargin);
  SelectChoice(dialog, ui, kDarknessCombo, kParamDarknessLimits,
               GetDevModeSetting(devmode, kParamDarkness));
  SelectChoice(dialog, ui, kSpeedCombo, kParamSpeedLimits, GetDevModeSetting(devmode, kParamSpeed));
}

// Clamps the size fields and takes the size, speed and darkness into the UiData.
void TakeSizeAndSpeed(HWND dialog, UiData* ui) {
  ClampLength(dialog, ui);
  ClampWidth(dialog, ui);
  DistributeMargins(dialog, ui->working_devmode, ui->definition, kWidthField);
  ui->page_width = ParseMeasurement(dialog, ui->working_devmode, kWidthField);
  ui->page_height = ParseMeasurement(dialog, ui->working_devmode, kLengthField);
  ui->speed = ReadChoice(dialog, ui, kSpeedCombo, kParamSpeedLimits);
  ui->darkness = ReadChoice(dialog, ui, kDarknessCombo, kParamDarknessLimits);
}

// ---- The define-stock dialog ----

void EnableSensing(HWND dialog, const UiData* ui, bool extra, bool gap) {
  if (Family(ui) == kSensingFamilyA)
    for (int id : kExtraControls) EnableControl(dialog, id, extra);
  for (int id : kGapControls) EnableControl(dialog, id, gap);
}

void ShowStockNameAndMargins(HWND dialog, UiData* ui, bool fill) {
  int current = ui->current_stock;
  if (fill && current >= 0 && current < PaperCount(&ui->stocks)) {
    const StockPaper& paper = ui->stocks.papers[current];
    char name[kStockPaperNameSize + 1] = {};
    std::memcpy(name, paper.name, kStockPaperNameSize);
    SetDlgItemTextA(dialog, kStockNameField, name);
    ShowMeasurement(dialog, ui->working_devmode, kLeftMarginField, paper.margin_left);
    ShowMeasurement(dialog, ui->working_devmode, kRightMarginField, paper.margin_right);
    ShowMeasurement(dialog, ui->working_devmode, kBottomMarginField, paper.margin_bottom);
    ShowMeasurement(dialog, ui->working_devmode, kTopMarginField, paper.margin_top);
    return;
  }
  SetDlgItemTextA(dialog, kStockNameField, "");
  SendDlgItemMessageW(dialog, kPaperKindCombo, CB_SETCURSEL, 0, 0);
  SetDlgItemTextA(dialog, kKindText, "");
  SetDlgItemTextA(dialog, kSensorText, "");
}

void InitDefineStockDialog(HWND dialog, UiData* ui) {
  FillChoiceCombos(dialog, ui);
  ShowPositionSize(dialog, ui, ui->current_stock + 1);
  ShowUnitName(dialog, kWidthUnitName, ui->working_devmode);
  ShowUnitName(dialog, kLengthUnitName, ui->working_devmode);
  if (HasSensingControls(ui))
    for (int id : kSensingUnitNames) ShowUnitName(dialog, id, ui->working_devmode);
  SendDlgItemMessageW(dialog, kPaperKindCombo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; ui->stocks.kinds && i < ui->stocks.kind_count; ++i) {
    const std::uint8_t* kind =
        ui->stocks.kinds + static_cast<std::ptrdiff_t>(i) * kPaperKindRecordSize;
    char name[kPaperKindRecordSize - 1] = {};
    std::memcpy(name, kind + 2, sizeof name - 1);
    LRESULT item = AddComboText(dialog, kPaperKindCombo, name);
    SendDlgItemMessageW(dialog, kPaperKindCombo, CB_SETITEMDATA, static_cast<WPARAM>(item),
                        LoadI16(kind));
  }
  ShowStockNameAndMargins(dialog, ui, true);
}

std::int32_t SelectedItemData(HWND dialog, int control) {
  LRESULT selection = SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0);
  if (selection < 0) return 0;
  return static_cast<std::int32_t>(
      SendDlgItemMessageW(dialog, control, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
}

std::int16_t FieldLength(HWND dialog, const UiData* ui, int control) {
  return static_cast<std::int16_t>(ParseMeasurement(dialog, ui->working_devmode, control));
}

void OnDefineStockOk(HWND dialog, UiData* ui) {
  DistributeMargins(dialog, ui->working_devmode, ui->definition, kLengthField);
  DistributeMargins(dialog, ui->working_devmode, ui->definition, kWidthField);
  bool edit = ui->pending_stock_command == kEditStockCommand;
  if (!CheckStockName(dialog, ui, edit ? ui->current_stock : -1)) return;
  int target = ui->current_stock;
  if (!edit) {
    target = AppendNewStock(ui);
    if (target >= 0) ui->current_stock = target;
  }
  if (target < 0) {
    // The list could not grow: nothing was added.
    EndDialog(dialog, IDCANCEL);
    return;
  }
  WriteStockFromDialog(dialog, ui, target);
  EndDialog(dialog, IDOK);
}

// ---- The stocks page ----

// What the define-stock dialog works on and the stocks page puts back afterwards: the size and
// margin settings, the paper code, and the size, speed and darkness the dialog's check takes
// into the UiData. The printer's own defaults stay as they were.
struct SavedSettings {
  std::int32_t settings[6];
  std::int16_t paper_size;
  std::int32_t page_width, page_height, speed, darkness;
};
constexpr int kSavedSettingIds[] = {kParamPageWidth,   kParamPageHeight, kParamLeftMargin,
                                    kParamRightMargin, kParamTopMargin,  kParamBottomMargin};

SavedSettings SaveSettings(const UiData* ui) {
  SavedSettings saved{};
  for (int i = 0; i < 6; ++i)
    saved.settings[i] = GetDevModeSetting(ui->working_devmode, kSavedSettingIds[i]);
  saved.paper_size = LoadI16(ui->working_devmode + kDmPaperSize);
  saved.page_width = ui->page_width;
  saved.page_height = ui->page_height;
  saved.speed = ui->speed;
  saved.darkness = ui->darkness;
  return saved;
}

void RestoreSettings(UiData* ui, const SavedSettings& saved) {
  for (int i = 0; i < 6; ++i)
    SetDevModeSetting(ui->working_devmode, kSavedSettingIds[i], saved.settings[i]);
  StoreU16(ui->working_devmode + kDmPaperSize, static_cast<std::uint16_t>(saved.paper_size));
  ui->page_width = saved.page_width;
  ui->page_height = saved.page_height;
  ui->speed = saved.speed;
  ui->darkness = saved.darkness;
}

void OnStockCommand(HWND dialog, UiData* ui, int command) {
  SavedSettings saved = SaveSettings(ui);
  int deleted = command == kDeleteStockCommand ? ui->current_stock : -1;
  int result = EditStock(ui->stocks_owner, dialog, ui, command);
  RestoreSettings(ui, saved);
  if (result != 1) return;
  // The chosen stock keeps its paper: positions after a deleted stock move down by one, and a
  // deleted chosen stock leaves the user-defined paper.
  if (deleted >= 0) {
    if (ui->stock_index == deleted + 1)
      ui->stock_index = 0;
    else if (ui->stock_index > deleted + 1)
      --ui->stock_index;
  }
  ui->stocks_changed = 1;
  FillStockList(ui, dialog);
  SelectStockInList(ui, dialog, ui->current_stock);
}

void ShowFirstStock(UiData* ui, HWND dialog) {
  FillStockList(ui, dialog);
  SendDlgItemMessageW(dialog, kStockListBox, LB_SETCURSEL, 0, 0);
  SelectStockInList(ui, dialog, -1);
}

bool PaperFits(const UiData* ui, const StockPaper& paper) {
  return StockFitsPrinter(ui->definition, paper, ui->working_devmode);
}

}  // namespace

// ---- Positions and device modes ----

const char* GetStockPaperName(const StockPaperList* list, int n) {
  if (n >= 1 && n <= PaperCount(list)) return list->papers[n - 1].name;
  return kUserDefinedPaperName;
}

int FindStockForDevmode(const StockPaperList* list, const void* devmode) {
  int count = PaperCount(list);
  if (count == 0 || !devmode) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(devmode);
  if (!DevModePublicFieldFits(devmode, kDmFormName, 2 * kDmNameChars)) return 0;
  std::uint32_t fields = LoadU32(bytes + kDmFields);
  if (fields & DM_FORMNAME) {
    WCHAR wide[kDmNameChars + 1] = {};
    for (int i = 0; i < kDmNameChars; ++i) wide[i] = LoadU16(bytes + kDmFormName + 2 * i);
    char form[2 * kDmNameChars + 1] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, form, sizeof form - 1, nullptr, nullptr);
    for (int n = 0; n <= count; ++n)
      if (std::strncmp(GetStockPaperName(list, n), form, kDmNameChars) == 0) return n;
  } else if ((fields & DM_PAPERSIZE) && LoadI16(bytes + kDmPaperSize) > kUserDefinedPaperCode) {
    for (int n = 1; n <= count; ++n)
      if (StockPaperCode(list, n) == LoadI16(bytes + kDmPaperSize)) return n;
  }
  return 0;
}

void ApplyStockToDevmode(const StockPaperList* list, void* devmode, int position) {
  if (!devmode || !DevModePublicFieldFits(devmode, kDmFormName, 2 * kDmNameChars)) return;
  StockPaper paper{};
  GetStockPaper(list, devmode, position, &paper);
  auto* bytes = static_cast<std::uint8_t*>(devmode);
  StoreU16(bytes + kDmPaperSize, static_cast<std::uint16_t>(StockPaperCode(list, position)));
  StoreU16(bytes + kDmPaperWidth, static_cast<std::uint16_t>(paper.width));
  StoreU16(bytes + kDmPaperLength, static_cast<std::uint16_t>(paper.height));
  StoreU32(bytes + kDmFields, LoadU32(bytes + kDmFields) | kAllPaperFields);
  WCHAR wide[kDmNameChars] = {};
  MultiByteToWideChar(CP_ACP, 0, paper.name,
                      static_cast<int>(strnlen(paper.name, kStockPaperNameSize)), wide,
                      kDmNameChars);
  for (int i = 0; i < kDmNameChars; ++i) StoreU16(bytes + kDmFormName + 2 * i, wide[i]);
}

// ---- The list ----

BOOL ResizeStockPaperList(StockPaperList* list, int count) {
  if (!list || count < 0) return FALSE;
  StockPaperList grown = *list;
  grown.paper_count = count;
  if (!StockPaperListAlloc(&grown)) return FALSE;
  int kept = std::min(PaperCount(list), count);
  if (kept > 0)
    std::memcpy(grown.papers, list->papers, static_cast<std::size_t>(kept) * sizeof(StockPaper));
  if (grown.kinds && list->kinds)
    std::memcpy(grown.kinds, list->kinds,
                static_cast<std::size_t>(list->kind_count) * kPaperKindRecordSize);
  if (list->kinds) GlobalFree(list->kinds);
  if (list->papers) GlobalFree(list->papers);
  *list = grown;
  return TRUE;
}

BOOL DeleteStockPaper(StockPaperList* list, int index) {
  int count = PaperCount(list);
  if (index < 0 || index >= count) return FALSE;
  // The papers after the deleted one move up, then the list is cut by one.
  std::memmove(list->papers + index, list->papers + index + 1,
               static_cast<std::size_t>(count - index - 1) * sizeof(StockPaper));
  return ResizeStockPaperList(list, count - 1);
}

BOOL IsStockPaperListValid(const StockPaperList* list) {
  return list && (list->paper_count == 0 || list->papers) ? TRUE : FALSE;
}

int SaveStocksToRegistry(const PrinterDefinition* definition, const StockPaperList* list) {
  if (!definition || !definition->printer || !list) return 0;
  HANDLE printer = definition->printer;
  DeletePrinterKeyA(printer, kPapersKeyNoSlash);
  int count = PaperCount(list);
  for (int n = 0; n < count; ++n) {
    std::uint8_t record[kStockPaperSize];
    EncodeStockPaper(list->papers[n], record);
    std::string key = std::string(kPapersKey) + std::to_string(n);
    SetPrinterDataExA(printer, key.c_str(), "Data", REG_BINARY, record, sizeof record);
  }
  BYTE stored[4];
  StoreU32(stored, static_cast<std::uint32_t>(count));
  SetPrinterDataExA(printer, kPapersKey, "StockNum", REG_DWORD, stored, sizeof stored);
  return count;
}

// ---- The stocks page ----

void ResetStockSelection(UiData* ui) {
  ui->current_stock = -1;
  ui->pending_stock_command = 0;
}

void FillStockList(UiData* ui, HWND dialog) {
  SendDlgItemMessageW(dialog, kStockListBox, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < PaperCount(&ui->stocks); ++i) {
    const StockPaper& paper = ui->stocks.papers[i];
    std::string text(paper.name, strnlen(paper.name, kStockPaperNameSize));
    if (!PaperFits(ui, paper)) text += std::string(" - ") + GetResString(kDoesNotFitText);
    WCHAR wide[kTextBytes] = {};
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, kTextBytes - 1);
    LRESULT item =
        SendDlgItemMessageW(dialog, kStockListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide));
    SendDlgItemMessageW(dialog, kStockListBox, LB_SETITEMDATA, static_cast<WPARAM>(item), i);
  }
}

int SelectStockInList(UiData* ui, HWND dialog, int index) {
  if (index == -1) {
    LRESULT selection = SendDlgItemMessageW(dialog, kStockListBox, LB_GETCURSEL, 0, 0);
    index = selection < 0
                ? -1
                : static_cast<int>(SendDlgItemMessageW(dialog, kStockListBox, LB_GETITEMDATA,
                                                       static_cast<WPARAM>(selection), 0));
  } else {
    LRESULT items = SendDlgItemMessageW(dialog, kStockListBox, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < items; ++item)
      if (SendDlgItemMessageW(dialog, kStockListBox, LB_GETITEMDATA, static_cast<WPARAM>(item),
                              0) == index)
        SendDlgItemMessageW(dialog, kStockListBox, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
  }
  int count = PaperCount(&ui->stocks);
  if (index >= count) index = count - 1;
  if (index < 0) index = -1;
  ui->current_stock = index;
  ApplyStockToMainPage(ui);

  bool writable = CanWritePrinterData(ui->printer);
  ShowControl(dialog, kStockNoWriteText, !writable);
  if (!writable) {
    SetDlgItemTextA(dialog, kStockNoWriteText, GetResString(kNoWriteAccessText));
    for (int id : {kNewStockCommand, kEditStockCommand, kDeleteStockCommand})
      EnableControl(dialog, id, false);
  } else {
    EnableControl(dialog, kNewStockCommand, true);
    EnableControl(dialog, kEditStockCommand, index >= 0);
    EnableControl(dialog, kDeleteStockCommand, index >= 0);
  }
  std::string shown;
  if (index >= 0) {
    const StockPaper& paper = ui->stocks.papers[index];
    shown.assign(paper.name, strnlen(paper.name, kStockPaperNameSize));
    if (!PaperFits(ui, paper))
      shown += std::string("\n") + GetResString(kDoesNotFitText) + " " +
               GetResString(kDoesNotFitReasonText);
  }
  SetDlgItemTextA(dialog, kStockNameText, shown.c_str());
  return index >= 0 ? 1 : 0;
}

int EditStock(HMODULE, HWND dialog, UiData* ui, int command) {
  if (command == kNewStockCommand || command == kEditStockCommand) {
    ui->pending_stock_command = command;
    int template_id = HasSensingControls(ui) ? kDefineStockSensingTemplate : kDefineStockTemplate;
    return static_cast<int>(ShowSubDialog(template_id, dialog, DefineStockDialogProc, ui));
  }
  return DeleteStockPaper(&ui->stocks, ui->current_stock) ? 1 : 2;
}

BOOL CheckStockName(HWND dialog, UiData* ui, int own) {
  std::string name = StoredNameFromDialog(dialog);
  UINT refusal = 0;
  if (name.empty()) refusal = kNameEmptyText;
  for (int i = 0; !refusal && i < PaperCount(&ui->stocks); ++i) {
    if (i == own) continue;
    char other[kStockPaperNameSize + 1] = {};
    std::memcpy(other, ui->stocks.papers[i].name, kStockPaperNameSize);
    if (EqualIgnoringCase(name.c_str(), other)) refusal = kNameTakenByStockText;
  }
  if (!refusal) {
    // The spooler's forms: the stock's own form (the spooler keeps one for each stock) is no
    // clash.
    char own_name[kStockPaperNameSize + 1] = {};
    if (own >= 0 && own < PaperCount(&ui->stocks))
      std::memcpy(own_name, ui->stocks.papers[own].name, kStockPaperNameSize);
    DWORD count = 0;
    FORM_INFO_1W* forms = EnumPrinterForms(ui->printer, &count);
    for (DWORD i = 0; forms && i < count && i < static_cast<DWORD>(kFormsCompared); ++i) {
      char form[kFormNameChars + 1] = {};
      WideCharToMultiByte(CP_ACP, 0, forms[i].pName, -1, form, kFormNameChars, nullptr, nullptr);
      if (own_name[0] && EqualIgnoringCase(form, own_name)) continue;
      if (EqualIgnoringCase(name.c_str(), form)) {
        refusal = kNameTakenByFormText;
        break;
      }
    }
    FreePrinterForms(forms);
  }
  if (!refusal) return TRUE;
  char text[kTextBytes] = {};
  char caption[kTextBytes] = {};
  LoadResString(refusal, text, sizeof text);
  LoadResString(kStockErrorCaption, caption, sizeof caption);
  MessageBoxA(dialog, text, caption, MB_ICONERROR);
  return FALSE;
}

int AppendNewStock(UiData* ui) {
  int count = PaperCount(&ui->stocks);
  if (!IsStockPaperListValid(&ui->stocks) || !ResizeStockPaperList(&ui->stocks, count + 1))
    return -1;
  return count;
}

BOOL WriteStockFromDialog(HWND dialog, UiData* ui, int index) {
  if (index < 0 || index >= PaperCount(&ui->stocks)) return TRUE;
  StockPaper& paper = ui->stocks.papers[index];
  std::string name = StoredNameFromDialog(dialog);
  std::memset(paper.name, 0, sizeof paper.name);
  std::memcpy(paper.name, name.data(), name.size());
  paper.id = 0;
  paper.kind = static_cast<std::int16_t>(SelectedItemData(dialog, kPaperKindCombo));
  TakeSizeAndSpeed(dialog, ui);
  paper.speed = static_cast<std::int16_t>(ui->speed);
  paper.darkness = static_cast<std::int16_t>(ui->darkness);
  paper.width = static_cast<std::int16_t>(ui->page_width);
  paper.height = static_cast<std::int16_t>(ui->page_height);
  paper.sensor = static_cast<std::int16_t>(SelectedItemData(dialog, kSensorCombo));
  paper.unit = 0;
  paper.margin_left = FieldLength(dialog, ui, kLeftMarginField);
  paper.margin_top = FieldLength(dialog, ui, kTopMarginField);
  paper.margin_right = FieldLength(dialog, ui, kRightMarginField);
  paper.margin_bottom = FieldLength(dialog, ui, kBottomMarginField);
  if (HasSensingControls(ui)) {
    paper.gap = FieldLength(dialog, ui, kGapField);
    paper.gap_offset = FieldLength(dialog, ui, kOffsetField);
    if (Family(ui) == kSensingFamilyA) paper.reg_offset = FieldLength(dialog, ui, kExtraField);
    for (int type = 0; type < 4; ++type)
      if (IsDlgButtonChecked(dialog, kSensingRadios[type]) == BST_CHECKED)
        paper.paper_type = static_cast<std::int16_t>(type);
  }
  paper.flags = 0;
  paper.size = kStockPaperSize;
  return TRUE;
}

void ApplyStockToMainPage(UiData* ui) {
  ApplyStockToDevmode(&ui->stocks, ui->working_devmode, ui->stock_index);
  HWND main_page = ui->page_windows[kMainPageWindow];
  if (!IsWindow(main_page)) return;
  FillStockCombo(main_page, ui, true);
  SendMessageW(main_page, WM_COMMAND, MakeWParam(kMainStockCombo, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(main_page, kMainStockCombo)));
}

int FillStockCombo(HWND page, UiData* ui, bool refind) {
  if (refind) ui->stock_index = FindStockForDevmode(&ui->stocks, ui->working_devmode);
  SendDlgItemMessageW(page, kMainStockCombo, CB_RESETCONTENT, 0, 0);
  // The user-defined paper is always offered; stocks only when they fit the printer.
  for (int n = 0; n <= PaperCount(&ui->stocks); ++n) {
    if (n > 0 && !PaperFits(ui, ui->stocks.papers[n - 1])) continue;
    LRESULT item = AddComboText(page, kMainStockCombo, GetStockPaperName(&ui->stocks, n));
    SendDlgItemMessageW(page, kMainStockCombo, CB_SETITEMDATA, static_cast<WPARAM>(item), n);
    if (n == ui->stock_index)
      SendDlgItemMessageW(page, kMainStockCombo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  }
  return ui->stock_index;
}

INT_PTR OpenStocksDialog(HMODULE owner, HWND parent, UiData* ui) {
  if (!ui) return -1;
  ResetStockSelection(ui);
  ui->stocks_owner = owner;
  // The dialog takes the page's window slot while it runs; the live page gets it back and
  // shows the list as the dialog left it.
  HWND live = ui->page_windows[kStocksPageWindow];
  INT_PTR result = ShowSubDialog(kStocksPageTemplate, parent, StocksDialogProc, ui);
  ui->page_windows[kStocksPageWindow] = live;
  if (IsWindow(live)) ShowFirstStock(ui, live);
  return result;
}

INT_PTR StocksDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  bool valid = ui && ui->magic == kUiDataMagic;
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!valid) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      ui->stocks_changed = 0;
      ShowHelpButton(dialog, ui);
      ResetStockSelection(ui);
      ShowFirstStock(ui, dialog);
      ui->page_windows[kStocksPageWindow] = dialog;
      return TRUE;
    case WM_NOTIFY:
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              kStocksPageTemplate);
    case WM_HELP:
      OnContextHelp(dialog, ui, kStocksPageTemplate, reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  if (!valid) return FALSE;
  switch (LoWord(wparam)) {
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kStocksPageTemplate);
      return TRUE;
    case kStockListBox:
      if (HiWord(wparam) == LBN_SELCHANGE) {
        SelectStockInList(ui, dialog, -1);
      } else if (HiWord(wparam) == LBN_DBLCLK) {
        SelectStockInList(ui, dialog, -1);
        int current = ui->current_stock;
        if (current >= 0 && PaperFits(ui, ui->stocks.papers[current]) &&
            IsWindowEnabled(GetDlgItem(dialog, kEditStockCommand)))
          OnStockCommand(dialog, ui, kEditStockCommand);
      }
      return TRUE;
    case kNewStockCommand:
    case kEditStockCommand:
    case kDeleteStockCommand:
      OnStockCommand(dialog, ui, LoWord(wparam));
      return TRUE;
    case kStoreControlsCommand:
      if (ui->stocks_changed) SaveStocksToRegistry(ui->definition, &ui->stocks);
      ApplyStockToMainPage(ui);
      return TRUE;
    case kReloadCommand:
      ResetStockSelection(ui);
      ShowFirstStock(ui, dialog);
      ui->stocks_changed = 1;
      return TRUE;
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, LoWord(wparam));
      ui->page_windows[kStocksPageWindow] = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR DefineStockDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  bool valid = ui && ui->magic == kUiDataMagic;
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!valid) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      ShowHelpButton(dialog, ui);
      InitDefineStockDialog(dialog, ui);
      if (Family(ui) == kSensingFamilyB) {
        for (int id : kExtraControls) ShowControl(dialog, id, false);
        if (IsDlgButtonChecked(dialog, kSensingRadios[3]) == BST_CHECKED)
          for (int id : kGapControls) EnableControl(dialog, id, false);
      }
      if (!CanWritePrinterData(ui->printer)) EnableControl(dialog, IDOK, false);
      return TRUE;
    case WM_HELP:
      OnContextHelp(dialog, ui, kDefineStockTemplate, reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  if (!valid) return FALSE;
  WORD control = LoWord(wparam);
  WORD code = HiWord(wparam);
  switch (control) {
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kDefineStockTemplate);
      return TRUE;
    case kWidthField:
    case kLengthField:
      if (code == EN_KILLFOCUS) {
        if (control == kWidthField)
          ClampWidth(dialog, ui);
        else
          ClampLength(dialog, ui);
        DistributeMargins(dialog, ui->working_devmode, ui->definition, control);
      }
      return TRUE;
    case kLeftMarginField:
    case kRightMarginField:
    case kTopMarginField:
    case kBottomMarginField:
      if (code == EN_KILLFOCUS) ClampMargin(dialog, ui, control);
      if (code == EN_CHANGE) NotifyPageChanged(dialog);
      return TRUE;
    case 107:
    case 130:
      EnableSensing(dialog, ui, true, true);
      return TRUE;
    case 153:
      EnableSensing(dialog, ui, false, true);
      return TRUE;
    case 152:
      EnableSensing(dialog, ui, false, false);
      return TRUE;
    case IDOK:
      OnDefineStockOk(dialog, ui);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
