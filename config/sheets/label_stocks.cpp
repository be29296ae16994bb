// User-defined label stocks: the stocks page, the define-stock dialog, the name checks, the
// list operations and the stocks in the printer's data.
#include "config/sheets/label_stocks.h"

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
#include "config/sheets/label_size.h"
#include "config/language_resources.h"
#include "config/sheets/main_page.h"
#include "config/sheets/page_toolkit.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr char kPapersKeyNoSlash[] = "PrinterDriverData\\Papers";
constexpr int kTypedNameChars = 100;
constexpr int kFormNameChars = 100;
constexpr int kFormsCompared = 119;
constexpr int kTextBytes = 256;
constexpr std::int32_t kWidthAllowance = 200;

// Controls of the define-stock dialog beside those it shares with the main page.
constexpr int kWidthUnitName = 1113;
constexpr int kLengthUnitName = 1116;
constexpr int kKindText = 1112;
constexpr int kSensorText = 1115;
// Sensing controls of template 116.
constexpr int kSensingRadios[] = {153, 130, 107, 152};  // paper types 0, 1, 2, 3
constexpr int kStockGapField = 106;
constexpr int kStockOffsetField = 131;
constexpr int kStockExtraField = 150;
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

// ---- Size limits ----

std::int32_t WidthMaximum(const UiData* ui) {
  if (DefinitionIsValid(ui))
    if (std::int32_t media = GetPrinterConstant(ui->definition, kParamMaxMediaWidth)) return media;
  return GetMaxPrintWidth(ui->definition) + kWidthAllowance;
}

std::int32_t LengthMaximum(const UiData* ui) {
  if (DefinitionIsValid(ui))
    if (std::int32_t media = GetPrinterConstant(ui->definition, kParamMaxMediaLength)) return media;
  return MaxLabelHeight(ui->definition, ui->working_devmode) + ExtraLabelHeight(ui->definition);
}

// EN_KILLFOCUS of a size or margin field: clamped into its range (a margin to what the size's
// maximum leaves beside the other margin), then what cannot print moves into the margins.
void OnLengthLeft(HWND dialog, UiData* ui, int field) {
  void* devmode = ui->working_devmode;
  const bool horizontal =
      field == kWidthField || field == kLeftMarginEdit || field == kRightMarginEdit;
  if (field == kWidthField) {
    ClampSettingField(dialog, devmode, field, kParamPageWidth, GetMinLabelWidth(ui->definition),
                      WidthMaximum(ui));
  } else if (field == kLengthField) {
    ClampSettingField(dialog, devmode, field, kParamPageHeight, GetMinLabelHeight(ui->definition),
                      LengthMaximum(ui));
  } else {
    const int setting = field == kLeftMarginEdit    ? kParamLeftMargin
                        : field == kRightMarginEdit ? kParamRightMargin
                        : field == kTopMarginEdit   ? kParamTopMargin
                                                    : kParamBottomMargin;
    const int other = field == kLeftMarginEdit    ? kParamRightMargin
                      : field == kRightMarginEdit ? kParamLeftMargin
                      : field == kTopMarginEdit   ? kParamBottomMargin
                                                  : kParamTopMargin;
    const std::int32_t most =
        (horizontal ? WidthMaximum(ui) : LengthMaximum(ui)) - GetDevModeSetting(devmode, other);
    ClampSettingField(dialog, devmode, field, setting, 0, std::max(most, 0));
  }
  DistributeMargins(dialog, devmode, ui->definition, horizontal ? kWidthField : kLengthField);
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
    ShowMeasurement(dialog, ui->working_devmode, kLeftMarginEdit, paper.margin_left);
    ShowMeasurement(dialog, ui->working_devmode, kRightMarginEdit, paper.margin_right);
    ShowMeasurement(dialog, ui->working_devmode, kBottomMarginEdit, paper.margin_bottom);
    ShowMeasurement(dialog, ui->working_devmode, kTopMarginEdit, paper.margin_top);
    return;
  }
  SetDlgItemTextA(dialog, kStockNameField, "");
  SendDlgItemMessageW(dialog, kPaperKindCombo, CB_SETCURSEL, 0, 0);
  SetDlgItemTextA(dialog, kKindText, "");
  SetDlgItemTextA(dialog, kSensorText, "");
}

// The size and margin settings of the working device mode are the dialog's working fields (the
// stocks page puts them back afterwards); they start as the selected stock's, so that a length
// left as it is shown keeps its exact value.
void TakeStockIntoSettings(UiData* ui) {
  int current = ui->current_stock;
  if (current < 0 || current >= PaperCount(&ui->stocks)) return;
  const StockPaper& paper = ui->stocks.papers[current];
  void* devmode = ui->working_devmode;
  SetDevModeSetting(devmode, kParamPageWidth, paper.width);
  SetDevModeSetting(devmode, kParamPageHeight, paper.height);
  SetDevModeSetting(devmode, kParamLeftMargin, paper.margin_left);
  SetDevModeSetting(devmode, kParamRightMargin, paper.margin_right);
  SetDevModeSetting(devmode, kParamTopMargin, paper.margin_top);
  SetDevModeSetting(devmode, kParamBottomMargin, paper.margin_bottom);
}

void InitDefineStockDialog(HWND dialog, UiData* ui) {
  TakeStockIntoSettings(ui);
  FillDarknessAndSpeedLists(dialog, ui);
  ShowSizeAndSpeedControls(dialog, ui, ui->current_stock + 1, false);
  ShowUnitName(dialog, kWidthUnitName, ui->working_devmode);
  ShowUnitName(dialog, kLengthUnitName, ui->working_devmode);
  if (HasSensingControls(ui)) {
    ShowMediaSensingControls(dialog, ui, ui->current_stock + 1, false);
    for (int id : kSensingUnitNames) ShowUnitName(dialog, id, ui->working_devmode);
  }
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

std::int16_t MarginLength(HWND dialog, const UiData* ui, int control, int setting) {
  return static_cast<std::int16_t>(
      ReadSettingMeasurement(dialog, ui->working_devmode, control, setting));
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

// ---- Positions ----

const char* GetStockPaperName(const StockPaperList* list, int n) {
  if (n >= 1 && n <= PaperCount(list)) return list->papers[n - 1].name;
  return kUserDefinedPaperName;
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
  ValidateLabelSize(dialog, ui);
  paper.speed = static_cast<std::int16_t>(ui->speed);
  paper.darkness = static_cast<std::int16_t>(ui->darkness);
  paper.width = static_cast<std::int16_t>(ui->page_width);
  paper.height = static_cast<std::int16_t>(ui->page_height);
  paper.sensor = static_cast<std::int16_t>(SelectedItemData(dialog, kSensorCombo));
  paper.unit = 0;
  paper.margin_left = MarginLength(dialog, ui, kLeftMarginEdit, kParamLeftMargin);
  paper.margin_top = MarginLength(dialog, ui, kTopMarginEdit, kParamTopMargin);
  paper.margin_right = MarginLength(dialog, ui, kRightMarginEdit, kParamRightMargin);
  paper.margin_bottom = MarginLength(dialog, ui, kBottomMarginEdit, kParamBottomMargin);
  if (HasSensingControls(ui)) {
    paper.gap = FieldLength(dialog, ui, kStockGapField);
    paper.gap_offset = FieldLength(dialog, ui, kStockOffsetField);
    if (Family(ui) == kSensingFamilyA) paper.reg_offset = FieldLength(dialog, ui, kStockExtraField);
    for (int type = 0; type < 4; ++type)
      if (IsDlgButtonChecked(dialog, kSensingRadios[type]) == BST_CHECKED)
        paper.paper_type = static_cast<std::int16_t>(type);
  }
  paper.flags = 0;
  paper.size = kStockPaperSize;
  return TRUE;
}

void ApplyStockToMainPage(UiData* ui) {
  ApplyStockPosition(&ui->stocks, ui->working_devmode, ui->stock_index);
  HWND main_page = ui->page_windows[kMainPageWindow];
  if (IsWindow(main_page)) FillStockCombo(main_page, ui, true);
}

INT_PTR OpenStocksDialog(HMODULE owner, HWND parent, UiData* ui) {
  if (!ui) return -1;
  ResetStockSelection(ui);
  ui->stocks_owner = owner;
  // A live stocks page gets its window slot back afterwards and shows the list again.
  return ShowSubDialog(kStocksPageTemplate, parent, StocksDialogProc, ui);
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
    case kRefreshPageCommand:  // after a settings-file import or a modal copy of the page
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
      if (code == EN_KILLFOCUS) OnLengthLeft(dialog, ui, control);
      return TRUE;
    case kLeftMarginEdit:
    case kRightMarginEdit:
    case kTopMarginEdit:
    case kBottomMarginEdit:
      if (code == EN_KILLFOCUS) OnLengthLeft(dialog, ui, control);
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
