// The barcode-font editor: its lists filled from the printer's capability rows, the control
// group of each symbology kind, a font shown for adding or editing, the limits applied while
// the user types, and the font stored on OK.
#include "config/tools/barcode_font_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/tools/barcode_fonts.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/ui_data.h"

namespace pella::config {

namespace {

// Printer families (AdvancedDlg) and printer types with controls or lists of their own.
constexpr std::int32_t kFamilyWithPdfDefaults = 248;
constexpr std::int32_t kFamilyWithoutPdfRows = 213;
constexpr std::int32_t kTypeWithExtName = 970;
constexpr std::int32_t kTypeWithModuleSteps = 980;
constexpr std::int32_t kTypeWithEcc200Only = 904;

// Barcode ids the editor treats apart.
constexpr int kPdf417Id = 22;
constexpr int kDataMatrixId = 24;
constexpr int kMaxiCodeId = 25;
constexpr int kQrId = 28;
constexpr int kMicroPdfId = 48;
constexpr int kRssId = 49;
constexpr int kMicroQrId = 56;
constexpr int kExtensionId = 17;
constexpr int kLastBarcodeId = 71;
constexpr int kFallbackBarcodeId = 6;

constexpr std::int32_t kDefaultFixedHeight = 200;  // 0.1 mm, the height of a fixed-height font
constexpr std::int32_t kLengthUnitsPerInch = 254;
constexpr int kMostRangeItems = 1000;  // a capability range adds at most this many items
constexpr int kNumberChars = 16;
constexpr int kNameEditChars = 38;
constexpr int kFieldChars = 10;
constexpr int kAutomaticSizeText = 230;
constexpr unsigned kNoMoreFontsText = 196;
constexpr unsigned kNoSymbologyText = 197;

// Flag bits of a capability row and of a record.
constexpr std::uint32_t kCapOptionCheck = 1u << 1;    // check 104 offered
constexpr std::uint32_t kCapReadableBelow = 1u << 2;  // radio 221 offered
constexpr std::uint32_t kCapReadableAbove = 1u << 3;  // radio 222 offered
constexpr int kCapFirstRotation = 4;                  // bits 4-7: radios 106-109 offered
constexpr std::uint32_t kCapCheckDigit = 1u << 10;    // check 105 offered
constexpr std::uint32_t kCapCheckDigitOn = 1u << 11;  // check 105's default
constexpr std::uint32_t kCapOptionOn = 1u << 12;      // check 104's default
constexpr std::uint32_t kCapMasks = 1u << 20;         // mask radios offered
constexpr std::int32_t kFlagOption = 0x1000;
constexpr std::int32_t kFlagCheckDigit = 0x800;
constexpr std::int32_t kFlagFirstRotation = 0x10;  // 0x10, 0x20, 0x40, 0x80
constexpr std::int32_t kFlagReadableBelow = 4;
constexpr std::int32_t kFlagReadableAbove = 8;

// The ratio controls of linear symbologies and the RSS type controls that take their place.
constexpr int kRatioControls[] = {206, 211, 212, 213, 214, 215, 216, 217, 218, 223, 224, 227};
constexpr int kRssControls[] = {705, 706, 707};
constexpr int kAlwaysHidden[] = {409, 410, 411};

// Ratios by ratio type, each a packed ratio (highest byte first).
constexpr RatioItem kFullRatios[] = {
    {"1:2", 0x01020102},  {"1:3", 0x01030103},  {"2:5", 0x02050205}, {"3:8", 0x03080308},
    {"5:13", 0x050D050D}, {"4:11", 0x040B040B}, {"3:7", 0x03070307}, {"Variable", kVariableRatio},
};
constexpr RatioItem kOneToThree[] = {{"1:3", 0x01030103}};
constexpr RatioItem kOneToTwo[] = {{"1:2", 0x01020102}};
constexpr RatioItem kTwoToFive[] = {{"2:5", 0x02050205}};

// MicroPDF417 row counts by data columns (ISO/IEC 24728).
constexpr int kMicroPdfRows1[] = {11, 14, 17, 20, 24, 28};
constexpr int kMicroPdfRows2[] = {8, 11, 14, 17, 20, 23, 26};
constexpr int kMicroPdfRows3[] = {6, 8, 10, 12, 15, 20, 26, 32, 38, 44};
constexpr int kMicroPdfRows4[] = {4, 6, 8, 10, 12, 15, 20, 26, 32, 38, 44};

// RSS types: name and RSSType.
struct RssType {
  const char* name;
  std::int32_t type;
};
constexpr RssType kRssTypes[] = {{"Normal", 1}, {"Truncated", 2}, {"Limited", 5}, {"Expanded", 6}};

// Data Matrix: the ECC levels, the ECC 200 sizes of the printers that have only those, the
// rectangles of ECC 200 (columns x rows).
constexpr int kEccLevels[] = {0, 50, 80, 100, 140, 200};
constexpr int kEcc200 = 200;
constexpr int kEcc200Squares[] = {10, 12, 14, 16, 18, 20, 22, 24, 26,  32,  36,  40,
                                  44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
constexpr int kEcc200Rectangles[][2] = {{18, 8}, {32, 8}, {26, 12}, {36, 12}, {36, 16}, {48, 16}};
constexpr int kModuleSteps[] = {1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99};
constexpr int kMaxiModes[] = {0, 2, 3, 4};
constexpr char kQrCorrections[] = {'L', 'M', 'Q', 'H'};
constexpr int kDefaultMask = 8;

std::int32_t Family(const UiData* ui) {
  return GetPrinterConstant(ui->definition, kParamAdvancedDlg);
}
std::int32_t PrinterType(const UiData* ui) {
  return GetPrinterConstant(ui->definition, kParamPrinterType);
}
bool IsPostnet(int id) {
  return (id >= 13 && id <= 16) || id == 69;
}
bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
void SetChecked(HWND dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}
int SelectedSymbology(HWND dialog) {
  return GetComboSelectionData(dialog, kSymbologyCombo);
}
const BarcodeEntry* SelectedRow(HWND dialog, const UiData* ui) {
  return FindBarcodeCapability(ui, SelectedSymbology(dialog));
}
std::int32_t RowKind(const BarcodeEntry* row) {
  return row ? row->kind : -1;
}

// A field of a record's kind block, by its key in a [BARFONT<n>] section.
const BarcodeKindField* KindField(std::int32_t kind, const char* key) {
  for (const BarcodeKindField& field : kBarcodeKindFields)
    if (field.kind == kind && std::strcmp(field.key, key) == 0) return &field;
  return nullptr;
}
std::int32_t GetField(const std::uint8_t* record, std::int32_t kind, const char* key) {
  const BarcodeKindField* field = KindField(kind, key);
  if (!field) return 0;
  const std::uint8_t* block = record + kBarcodeKindBlockOffset[kind];
  return field->bytes == 2 ? LoadLe16(block, field->offset) : LoadLe32(block, field->offset);
}
void SetField(std::uint8_t* record, std::int32_t kind, const char* key, std::int32_t value) {
  const BarcodeKindField* field = KindField(kind, key);
  if (!field) return;
  std::uint8_t* block = record + kBarcodeKindBlockOffset[kind];
  if (field->bytes == 2)
    StoreLe16(block, field->offset, value);
  else
    StoreLe32(block, field->offset, value);
}

// ---- Combo boxes ----

void ResetCombo(HWND dialog, int id) {
  SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
}
void AddDataItem(HWND dialog, int id, const char* text, std::int32_t data) {
  LRESULT item = AddComboText(dialog, id, text);
  if (item >= 0) SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(item), data);
}
void AddNumberItem(HWND dialog, int id, std::int32_t value) {
  AddDataItem(dialog, id, std::to_string(value).c_str(), value);
}
void AddTwoDigitItem(HWND dialog, int id, std::int32_t value) {
  char text[kNumberChars];
  std::snprintf(text, sizeof text, "%02d", value);
  AddDataItem(dialog, id, text, value);
}
// The numbers low..high, at most kMostRangeItems of them.
void AddNumberRange(HWND dialog, int id, std::int32_t low, std::int32_t high) {
  for (std::int32_t n = low, added = 0; n <= high && added < kMostRangeItems; ++n, ++added)
    AddNumberItem(dialog, id, n);
}
void SelectItem(HWND dialog, int id, LRESULT item) {
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}
LRESULT ItemCount(HWND dialog, int id) {
  return SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
}
std::string ItemText(HWND dialog, int id, LRESULT item) {
  WCHAR wide[kNumberChars * 4] = {};
  if (SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0) >=
      static_cast<LRESULT>(std::size(wide)))
    return "";
  SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(item),
                      reinterpret_cast<LPARAM>(wide));
  char text[kNumberChars * 4] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text - 1, nullptr, nullptr);
  return text;
}
// The selected item's text as a number, 0 when none is selected.
std::int32_t GetComboNumber(HWND dialog, int id) {
  LRESULT selection = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  return selection < 0 ? 0 : ParseDecimal(ItemText(dialog, id, selection).c_str());
}
// Selects the item whose text is the number; the first item when none is.
void SelectComboByNumber(HWND dialog, int id, std::int32_t value) {
  LRESULT count = ItemCount(dialog, id);
  for (LRESULT item = 0; item < count; ++item)
    if (ParseDecimal(ItemText(dialog, id, item).c_str()) == value)
      return SelectItem(dialog, id, item);
  SelectItem(dialog, id, 0);
}
// Selects the item with the data; false (the selection unchanged) when none has it.
bool SelectComboByData(HWND dialog, int id, std::int32_t data) {
  LRESULT count = ItemCount(dialog, id);
  for (LRESULT item = 0; item < count; ++item)
    if (static_cast<std::int32_t>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA,
                                                      static_cast<WPARAM>(item), 0)) == data) {
      SelectItem(dialog, id, item);
      return true;
    }
  return false;
}

std::int32_t FieldNumber(HWND dialog, int id) {
  char text[kNumberChars + 1] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return ParseDecimal(text);
}
void ShowNumber(HWND dialog, int id, std::int32_t value) {
  SetDlgItemTextA(dialog, id, std::to_string(value).c_str());
}

// ---- Control groups ----

// The group of controls (their id / 100) that shows a kind's parameters.
int GroupOfKind(std::int32_t kind) {
  switch (kind) {
    case 0:
    case 5:
      return 2;
    case 1:
      return 3;
    case 3:
      return 4;
    case 2:
      return 5;
    case 4:
      return 6;
    default:
      return -1;
  }
}

void ShowKindControls(HWND dialog, std::int32_t kind) {
  const int group = GroupOfKind(kind);
  for (int id = 200; id < 800; ++id) {
    const int own = id / 100;
    ShowControl(dialog, id, own == group || (own == 7 && kind == 5));
  }
}

void ShowRatioControls(HWND dialog, bool rss) {
  for (int id : kRatioControls) ShowControl(dialog, id, !rss);
  for (int id : kRssControls) ShowControl(dialog, id, rss);
}

void EnableCommonControls(HWND dialog, const BarcodeEntry* row) {
  const std::uint32_t flags = row ? row->flags : 0;
  EnableControl(dialog, kBarcodeOptionCheck, flags & kCapOptionCheck);
  EnableControl(dialog, kCheckDigitCheck, flags & kCapCheckDigit);
  for (int i = 0; i < 4; ++i)
    EnableControl(dialog, kFirstRotationRadio + i, flags & (1u << (kCapFirstRotation + i)));
}

// The common flag controls from a record's flags word.
void ShowCommonFlags(HWND dialog, std::int32_t flags) {
  SetChecked(dialog, kBarcodeOptionCheck, flags & kFlagOption);
  SetChecked(dialog, kCheckDigitCheck, flags & kFlagCheckDigit);
  int wanted = kFirstRotationRadio;
  for (int i = 0; i < 4; ++i)
    if (flags & (kFlagFirstRotation << i)) {
      wanted = kFirstRotationRadio + i;
      break;
    }
  CheckEnabledRadio(dialog, kFirstRotationRadio, kLastRotationRadio, wanted);
}

void ShowReadableRadio(HWND dialog, std::int32_t flags) {
  const int wanted = (flags & kFlagReadableBelow)   ? kReadableRadios[1]
                     : (flags & kFlagReadableAbove) ? kReadableRadios[2]
                                                    : kReadableRadios[0];
  CheckEnabledRadio(dialog, kReadableRadios[0], kReadableRadios[2], wanted);
}

// The common flags of the dialog as a record stores them.
std::int32_t CommonFlags(HWND dialog, const BarcodeEntry* row) {
  std::int32_t flags = 0;
  if (Checked(dialog, kBarcodeOptionCheck)) flags |= kFlagOption;
  if (Checked(dialog, kCheckDigitCheck) && row && (row->flags & kCapCheckDigit))
    flags |= kFlagCheckDigit;
  for (int i = 0; i < 4; ++i)
    if (Checked(dialog, kFirstRotationRadio + i)) {
      flags |= kFlagFirstRotation << i;
      break;
    }
  return flags;
}

std::int32_t ReadableFlags(HWND dialog) {
  if (Checked(dialog, kReadableRadios[1])) return kFlagReadableBelow;
  if (Checked(dialog, kReadableRadios[2])) return kFlagReadableAbove;
  return 0;
}

// The bar height typed (0.1 mm), or the fixed height when the font takes the text's height.
std::int32_t TypedHeight(HWND dialog, const UiData* ui, bool* use_height) {
  *use_height = Checked(dialog, kFixedHeightCheck);
  if (*use_height) return kDefaultFixedHeight;
  return ParseMeasurement(dialog, ui->working_devmode, kBarHeightEdit);
}

std::int32_t HeightInDots(const UiData* ui, std::int32_t tenths) {
  const std::int32_t vdpi = GetDevModeSetting(ui->working_devmode, kParamVDPI);
  return static_cast<std::int32_t>(static_cast<double>(vdpi) * tenths / kLengthUnitsPerInch + 0.5);
}

// The ratio's four digits joined with ':', for a stored ratio that no item offers.
std::string RatioName(std::int32_t ratio) {
  const auto u = static_cast<std::uint32_t>(ratio);
  const int d[4] = {static_cast<int>(u >> 24), static_cast<int>((u >> 16) & 0xFF),
                    static_cast<int>((u >> 8) & 0xFF), static_cast<int>(u & 0xFF)};
  char text[kNumberChars * 2];
  if (d[0] == d[2] && d[1] == d[3])
    std::snprintf(text, sizeof text, "%d:%d", d[0], d[1]);
  else
    std::snprintf(text, sizeof text, "%d:%d:%d:%d", d[0], d[1], d[2], d[3]);
  return text;
}

// Combo 227 shows a stored ratio: its item when one has it, else "Variable" with its digits,
// else an item of its own. The font keeps the ratio it had when OK is pressed.
void SelectStoredRatio(HWND dialog, std::int32_t ratio, const BarcodeEntry* row) {
  if (!SelectComboByData(dialog, kRatioCombo, ratio)) {
    if (SelectComboByData(dialog, kRatioCombo, kVariableRatio)) {
      ShowRatioDigits(dialog, kVariableRatio, row);
      for (int i = 0; i < 4; ++i)
        ShowNumber(
            dialog, kRatioDigitEdits[i],
            static_cast<std::int32_t>((static_cast<std::uint32_t>(ratio) >> (24 - 8 * i)) & 0xFF));
      return;
    }
    AddDataItem(dialog, kRatioCombo, RatioName(ratio).c_str(), ratio);
    SelectComboByData(dialog, kRatioCombo, ratio);
  }
  ShowRatioDigits(dialog, ratio, row);
}

std::int32_t ParsedRatioDigits(HWND dialog) {
  std::uint32_t ratio = 0;
  for (int id : kRatioDigitEdits)
    ratio = (ratio << 8) | static_cast<std::uint32_t>(std::clamp(FieldNumber(dialog, id), 0, 255));
  return static_cast<std::int32_t>(ratio);
}

// The join mode a symbology takes when the font does not say: two-dimensional symbols join
// their text pieces with line breaks (3), the others run them on (2).
std::int32_t SymbologyJoinMode(int id) {
  switch (id) {
    case kPdf417Id:
    case kDataMatrixId:
    case kMaxiCodeId:
    case kQrId:
    case kMicroPdfId:
    case kMicroQrId:
      return 3;
    default:
      return 2;
  }
}

void ShowEditorError(HWND dialog, unsigned text_id) {
  char text[256] = {}, caption[256] = {};
  LoadResString(text_id, text, sizeof text);
  LoadResString(kBarcodeFontErrorCaption, caption, sizeof caption);
  MessageBoxA(dialog, text, caption, MB_ICONERROR);
}

// The symbology the font would be stored with: the chosen one, or the fallback when none is
// chosen; null when the printer offers neither, so that no font without one is stored.
const BarcodeEntry* SymbologyToStore(HWND dialog, const UiData* ui) {
  std::int32_t id = SelectedSymbology(dialog);
  if (id < 0) id = kFallbackBarcodeId;
  const BarcodeEntry* row = FindBarcodeCapability(ui, id);
  return row && row->kind >= 0 && row->kind < kBarcodeFontKinds ? row : nullptr;
}

void OnOk(HWND dialog, UiData* ui) {
  for (int id : kRatioDigitEdits) ClampRatioDigit(dialog, ui, id);
  BarcodeFontList* list = &ui->barcode_fonts;
  const bool edit = list->editor_command == kEditBarcodeFontCommand;
  if (!CheckBarcodeFontName(dialog, ui, edit ? list->current : -1)) return;
  if (!SymbologyToStore(dialog, ui)) return ShowEditorError(dialog, kNoSymbologyText);
  int target = edit ? list->current : AppendBarcodeFont(ui);
  if (target < 0) return ShowEditorError(dialog, kNoMoreFontsText);
  list->current = target;
  StoreBarcodeFontFromDialog(dialog, ui, target);
  EndDialog(dialog, IDOK);
}

void OnPdfColumnsLeft(HWND dialog, int id) {
  if (id == kMicroPdfId) return CheckMicroPdfRows(dialog);
  std::int32_t columns = FieldNumber(dialog, kPdfColumnsEdit);
  if (columns > 30) ShowNumber(dialog, kPdfColumnsEdit, 30);
  if (columns == 0) ShowNumber(dialog, kPdfColumnsEdit, 1);
}

void OnPdfRows(HWND dialog, const UiData* ui, int id, WORD code) {
  const std::int32_t rows = FieldNumber(dialog, kPdfRowsEdit);
  if (id == kMicroPdfId && code == EN_CHANGE) {
    // The edit holds the number of data columns.
    if (rows > 4)
      ShowNumber(dialog, kPdfRowsEdit, 4);
    else if (rows == 0 && Family(ui) == kFamilyWithPdfDefaults)
      ShowNumber(dialog, kPdfRowsEdit, 1);
    CheckMicroPdfRows(dialog);
  } else if (id == kPdf417Id && code == EN_KILLFOCUS) {
    if (rows > 90)
      ShowNumber(dialog, kPdfRowsEdit, 90);
    else if ((rows == 1 || rows == 2) && Family(ui) == kFamilyWithPdfDefaults)
      ShowNumber(dialog, kPdfRowsEdit, 3);
  }
}

}  // namespace

std::span<const int> MicroPdfRowTable(int columns) {
  switch (columns) {
    case 1:
      return kMicroPdfRows1;
    case 2:
      return kMicroPdfRows2;
    case 3:
      return kMicroPdfRows3;
    case 4:
      return kMicroPdfRows4;
    default:
      return {};
  }
}

std::span<const RatioItem> RatiosOfType(std::int32_t ratio_type) {
  switch (ratio_type) {
    case 5:
    case 6:
      return kFullRatios;
    case 7:
      return std::span<const RatioItem>(kFullRatios).first(7);
    case 4:
      return std::span<const RatioItem>(kFullRatios).first(3);
    case 1:
      return kOneToThree;
    case 2:
      return kOneToTwo;
    default:
      return kTwoToFive;
  }
}

void CheckEnabledRadio(HWND dialog, int first, int last, int wanted) {
  for (int id = first; id <= last; ++id) SetChecked(dialog, id, false);
  auto enabled = [&](int id) {
    HWND control = GetDlgItem(dialog, id);
    return control && IsWindowEnabled(control);
  };
  int chosen = wanted;
  if (!enabled(wanted)) {
    chosen = 0;
    for (int id = wanted + 1; id <= last && !chosen; ++id)
      if (enabled(id)) chosen = id;
    for (int id = first; id < wanted && !chosen; ++id)
      if (enabled(id)) chosen = id;
  }
  if (chosen) SetChecked(dialog, chosen, true);
}

void SetBarcodeJoinModeRadios(const BarcodeEntry* row, HWND dialog, std::int32_t join_mode) {
  if (join_mode == 0) join_mode = SymbologyJoinMode(row ? row->barcode_id : 0);
  if (join_mode != 2 && join_mode != 3) join_mode = 1;
  for (int i = 0; i < 3; ++i) SetChecked(dialog, kJoinRadios[i], i + 1 == join_mode);
}

void ShowModuleWidthMils(HWND dialog, UiData* ui) {
  const std::int32_t hdpi = GetDevModeSetting(ui->working_devmode, kParamHDPI);
  if (hdpi <= 0) return;
  const std::int64_t width = GetComboNumber(dialog, kModuleWidthCombo);
  const std::int64_t mils = (width * 1000 + hdpi / 2) / hdpi;
  SetDlgItemTextA(dialog, kModuleWidthMils, (std::to_string(mils) + " mils").c_str());
}

void ShowRatioDigits(HWND dialog, std::int32_t ratio, const BarcodeEntry* row) {
  const auto u = static_cast<std::uint32_t>(ratio);
  if (ratio != kVariableRatio)
    for (int i = 0; i < 4; ++i)
      ShowNumber(dialog, kRatioDigitEdits[i],
                 static_cast<std::int32_t>((u >> (24 - 8 * i)) & 0xFF));
  const bool variable = ratio == kVariableRatio;
  EnableControl(dialog, kRatioDigitEdits[0], variable);
  EnableControl(dialog, kRatioDigitEdits[1], variable);
  const bool four = variable && row && row->ratio_preset == 5;
  EnableControl(dialog, kRatioDigitEdits[2], four);
  EnableControl(dialog, kRatioDigitEdits[3], four);
  if (!row) {
    EnableControl(dialog, kModuleWidthCombo, true);
    return;
  }
  if (row->ratio_preset == 5 || row->ratio_preset == 6) {
    EnableControl(dialog, kModuleWidthCombo, false);
    SelectComboByData(dialog, kModuleWidthCombo, 1);
  } else if (!IsPostnet(row->barcode_id)) {
    EnableControl(dialog, kModuleWidthCombo, true);
  }
}

void ClampRatioDigit(HWND dialog, UiData* ui, int edit) {
  const BarcodeEntry* row = SelectedRow(dialog, ui);
  if (RowKind(row) != 0) return;
  char text[kNumberChars + 1] = {};
  GetDlgItemTextA(dialog, edit, text, sizeof text);
  if (!text[0]) return;
  // The typed number without its sign, in 64 bits: the most negative int32 has no int32 size.
  const std::int64_t digit = std::llabs(static_cast<std::int64_t>(ParseDecimal(text)));
  const std::int32_t low = row->extras[0],
                     high = std::max<std::int32_t>(row->extras[0], row->extras[1]);
  const auto limited = static_cast<std::int32_t>(std::clamp<std::int64_t>(digit, low, high));
  if (limited != ParseDecimal(text)) ShowNumber(dialog, edit, limited);
  // Ratio type 6 has two-digit ratios: the second pair repeats the first.
  if (row->ratio_preset == 6 && (edit == kRatioDigitEdits[0] || edit == kRatioDigitEdits[1]))
    ShowNumber(dialog, edit + 2, limited);
}

void CheckMicroPdfRows(HWND dialog) {
  std::span<const int> rows = MicroPdfRowTable(FieldNumber(dialog, kPdfRowsEdit));
  if (rows.empty()) return;
  const std::int32_t typed = FieldNumber(dialog, kPdfColumnsEdit);
  if (std::find(rows.begin(), rows.end(), typed) == rows.end())
    ShowNumber(dialog, kPdfColumnsEdit, rows.front());
}

void ClampBarcodeHeight(UiData* ui, HWND dialog, const BarcodeEntry* row) {
  char text[kNumberChars + 1] = {};
  GetDlgItemTextA(dialog, kBarHeightEdit, text, sizeof text);
  if (!text[0] || !row) return;
  const std::int32_t low = row->numbers[1], high = std::max(row->numbers[0], row->numbers[1]);
  const std::int32_t height = ParseMeasurement(dialog, ui->working_devmode, kBarHeightEdit);
  ShowMeasurement(dialog, ui->working_devmode, kBarHeightEdit, std::clamp(height, low, high));
}

void FillDataMatrixSizes(HWND dialog, UiData* ui, std::int32_t wanted) {
  ResetCombo(dialog, kDmSizeCombo);
  char automatic[64] = {};
  LoadResString(kAutomaticSizeText, automatic, sizeof automatic);
  AddDataItem(dialog, kDmSizeCombo, automatic, 0);
  LRESULT best = 0;
  std::int64_t best_distance = std::llabs(static_cast<std::int64_t>(wanted));
  auto add = [&](int columns, int rows) {
    char text[kNumberChars * 2];
    std::snprintf(text, sizeof text, "%d x %d", columns, rows);
    const std::int32_t data = columns << 16 | rows;
    AddDataItem(dialog, kDmSizeCombo, text, data);
    const std::int64_t distance = std::llabs(static_cast<std::int64_t>(data) - wanted);
    if (distance < best_distance) {
      best_distance = distance;
      best = ItemCount(dialog, kDmSizeCombo) - 1;
    }
  };
  const std::int32_t ecc = GetComboNumber(dialog, kDmEccCombo);
  const bool ecc200 = ecc == kEcc200;
  if (PrinterType(ui) == kTypeWithEcc200Only) {
    for (int side : kEcc200Squares) add(side, side);
  } else if (ecc200) {
    for (int side = 10; side <= 144; side += 2) add(side, side);
  } else {
    const int first = ecc == 50 ? 11 : (ecc == 80 || ecc == 100) ? 13 : ecc == 140 ? 17 : 9;
    for (int side = first; side <= 49; side += 2) add(side, side);
  }
  if (ecc200)
    for (const auto& size : kEcc200Rectangles) add(size[0], size[1]);
  EnableControl(dialog, kDmFormatCombo, !ecc200 && PrinterType(ui) != kTypeWithEcc200Only);
  SelectItem(dialog, kDmSizeCombo, best);
}

void SetBarcodeFontDialogDefaults(HWND dialog, UiData* ui) {
  const std::int32_t family = Family(ui);
  const bool pdf_defaults = family == kFamilyWithPdfDefaults;
  SelectItem(dialog, kSymbologyCombo, 0);
  SetDlgItemTextA(dialog, kBarcodeFontNameEdit, "");
  SetChecked(dialog, kFixedHeightCheck, true);
  EnableControl(dialog, kBarHeightEdit, false);
  const char height[] = {'0', DecimalSeparator(), '5', '\0'};
  SetDlgItemTextA(dialog, kBarHeightEdit, height);
  for (int id : {kModuleWidthCombo, kPdfWidthCombo, kPdfSecurityCombo, kDmModuleCombo,
                 kDmFormatCombo, kDmBorderCombo, kMaxiModeCombo, kQrModuleCombo})
    SelectItem(dialog, id, 0);
  ShowNumber(dialog, kPdfColumnsEdit, pdf_defaults ? 5 : 0);
  ShowNumber(dialog, kPdfRowsEdit, pdf_defaults ? 30 : 0);
  SelectItem(dialog, kPdfHeightCombo, pdf_defaults ? 10 : 0);
  SelectItem(dialog, kDmEccCombo, ItemCount(dialog, kDmEccCombo) - 1);
  FillDataMatrixSizes(dialog, ui, 0);
  SetChecked(dialog, kDmMirrorCheck, false);
  for (int id : {kQrModel1Radio, kQrModel2Radio, kMicroQrRadio}) SetChecked(dialog, id, false);
  for (int id : kQrCorrectionRadios) SetChecked(dialog, id, false);
  for (int id = kQrFirstMaskRadio; id <= kQrLastMaskRadio; ++id) SetChecked(dialog, id, false);
  SetChecked(dialog, kQrModel1Radio, true);
  SetChecked(dialog, kQrCorrectionRadios[0], true);
  SetChecked(dialog, kQrFirstMaskRadio + kDefaultMask, true);
  if (family == kFamilyWithoutPdfRows) {
    SelectComboByNumber(dialog, kDmEccCombo, kEcc200);
    for (int id : {kPdfColumnsEdit, kPdfRowsEdit, kDmEccCombo, kMaxiModeCombo})
      EnableControl(dialog, id, false);
  }
}

void LayoutBarcodeKind(HWND dialog, UiData* ui, std::int32_t kind) {
  ShowKindControls(dialog, kind);
  const BarcodeEntry* row = SelectedRow(dialog, ui);
  const int id = row ? row->barcode_id : -1;
  if (row && (kind == 0 || kind == 5)) {
    const bool postnet = IsPostnet(id);
    EnableControl(dialog, kModuleWidthCombo, !postnet);
    EnableControl(dialog, kFixedHeightCheck, !postnet);
    EnableControl(dialog, kBarHeightEdit, !postnet && !Checked(dialog, kFixedHeightCheck));
    const std::int32_t previous = GetComboNumber(dialog, kModuleWidthCombo);
    ResetCombo(dialog, kModuleWidthCombo);
    if (PrinterType(ui) == kTypeWithModuleSteps)
      for (int step : kModuleSteps) AddNumberItem(dialog, kModuleWidthCombo, step);
    else
      AddNumberRange(dialog, kModuleWidthCombo, row->extras[0], row->extras[1]);
    SelectComboByNumber(dialog, kModuleWidthCombo, previous);
    ShowModuleWidthMils(dialog, ui);
    ResetCombo(dialog, kRatioCombo);
    for (const RatioItem& ratio : RatiosOfType(row->ratio_preset))
      AddDataItem(dialog, kRatioCombo, ratio.name, ratio.ratio);
    SelectItem(dialog, kRatioCombo, 0);
    for (int edit : kRatioDigitEdits) EnableControl(dialog, edit, false);
    EnableControl(dialog, kReadableRadios[0], true);
    EnableControl(dialog, kReadableRadios[1], row->flags & kCapReadableBelow);
    EnableControl(dialog, kReadableRadios[2], row->flags & kCapReadableAbove);
  } else if (kind == 1) {
    EnableControl(dialog, kPdfSecurityCombo, id != kMicroPdfId);
  } else if (kind == 2) {
    ResetCombo(dialog, kMaxiModeCombo);
    for (int mode : kMaxiModes) AddNumberItem(dialog, kMaxiModeCombo, mode);
    SelectItem(dialog, kMaxiModeCombo, 0);
  } else if (kind == 4) {
    for (int radio = kQrFirstMaskRadio; radio <= kQrLastMaskRadio; ++radio)
      EnableControl(dialog, radio, row && (row->flags & kCapMasks));
  }
  EnableCommonControls(dialog, row);
  for (int hidden : kAlwaysHidden) ShowControl(dialog, hidden, false);
}

void ShowBarcodeFontInDialog(HWND dialog, UiData* ui, int command, bool edit) {
  const BarcodeEntry* row = SelectedRow(dialog, ui);
  const std::int32_t kind = RowKind(row);
  const int id = row ? row->barcode_id : -1;
  const bool pdf_defaults = Family(ui) == kFamilyWithPdfDefaults;
  BarcodeFontList* list = &ui->barcode_fonts;
  std::uint8_t* record = BarcodeFontRecordAt(list, list->current);
  if (!edit || command != kEditBarcodeFontCommand || !record) {
    LayoutBarcodeKind(dialog, ui, kind);
    if (kind == 0 || kind == 5) {
      ShowRatioControls(dialog, id == kRssId);
      if (id == kRssId)
        SelectItem(dialog, kRssTypeCombo, 0);
      else
        ShowRatioDigits(dialog, GetComboSelectionData(dialog, kRatioCombo), row);
      CheckEnabledRadio(dialog, kReadableRadios[0], kReadableRadios[2], kReadableRadios[1]);
    } else if (kind == 1) {
      if (id == kMicroPdfId) {
        ShowNumber(dialog, kPdfColumnsEdit, 11);
        ShowNumber(dialog, kPdfRowsEdit, 1);
        EnableControl(dialog, kPdfSecurityCombo, false);
      } else {
        ShowNumber(dialog, kPdfColumnsEdit, pdf_defaults ? 5 : 0);
        ShowNumber(dialog, kPdfRowsEdit, pdf_defaults ? 30 : 0);
        SelectItem(dialog, kPdfWidthCombo, pdf_defaults ? 1 : 0);
        SelectItem(dialog, kPdfHeightCombo, pdf_defaults ? 6 : 0);
        EnableControl(dialog, kPdfSecurityCombo, true);
      }
    } else if (kind == 4) {
      const bool micro = id == kMicroQrId;
      for (int radio : {kQrModel1Radio, kQrModel2Radio, kQrCorrectionRadios[3]})
        EnableControl(dialog, radio, !micro);
      EnableControl(dialog, kMicroQrRadio, micro);
      for (int radio : {kQrModel1Radio, kQrModel2Radio, kMicroQrRadio})
        SetChecked(dialog, radio, radio == (micro ? kMicroQrRadio : kQrModel1Radio));
    }
    const std::uint32_t flags = row ? row->flags : 0;
    SetChecked(dialog, kBarcodeOptionCheck, flags & kCapOptionOn);
    SetChecked(dialog, kCheckDigitCheck, flags & kCapCheckDigitOn);
    CheckEnabledRadio(dialog, kFirstRotationRadio, kLastRotationRadio, kFirstRotationRadio);
    SetChecked(dialog, kStripSpacesCheck, kind == 0);
    SetBarcodeJoinModeRadios(row, dialog, 0);
    return;
  }

  SetDlgItemTextA(dialog, kBarcodeFontNameEdit, list->names[list->current].text);
  LayoutBarcodeKind(dialog, ui, kind);
  SetBarcodeJoinModeRadios(row, dialog, LoadLe32(record, kBarcodeFontJoinMode));
  SetChecked(dialog, kStripSpacesCheck, LoadLe16(record, kBarcodeFontStripTrailingSpaces) != 0);
  std::int32_t flags = kind >= 0 && kind < kBarcodeFontKinds ? GetField(record, kind, "Flags") : 0;
  switch (kind) {
    case 0:
    case 5: {
      const bool use_height = LoadLe16(record, kBarcodeFontUseHeight) != 0;
      SetChecked(dialog, kFixedHeightCheck, use_height);
      EnableControl(dialog, kBarHeightEdit, !use_height && !IsPostnet(id));
      ShowMeasurement(dialog, ui->working_devmode, kBarHeightEdit,
                      BarcodeHeightToTenthsMm(ui, record));
      ShowRatioControls(dialog, kind == 5);
      SelectComboByNumber(dialog, kModuleWidthCombo, GetField(record, kind, "Expansion"));
      ShowModuleWidthMils(dialog, ui);
      if (kind == 5) {
        SelectComboByData(dialog, kRssTypeCombo, GetField(record, kind, "RSSType"));
      } else {
        SelectStoredRatio(dialog, GetField(record, kind, "Ratio"), row);
        ClampBarcodeHeight(ui, dialog, row);
      }
      ShowReadableRadio(dialog, flags);
      break;
    }
    case 1:
      SelectComboByNumber(dialog, kPdfWidthCombo, GetField(record, kind, "Width"));
      SelectComboByNumber(dialog, kPdfHeightCombo, GetField(record, kind, "Height"));
      SelectComboByNumber(dialog, kPdfSecurityCombo, GetField(record, kind, "Security"));
      ShowNumber(dialog, kPdfColumnsEdit, GetField(record, kind, "Columns"));
      ShowNumber(dialog, kPdfRowsEdit, GetField(record, kind, "Rows"));
      break;
    case 2:
      SelectComboByData(dialog, kMaxiModeCombo, GetField(record, kind, "Mode"));
      break;
    case 3:
      SelectComboByNumber(dialog, kDmModuleCombo, GetField(record, kind, "Width"));
      SelectComboByNumber(dialog, kDmEccCombo, GetField(record, kind, "ECC"));
      SelectComboByNumber(dialog, kDmFormatCombo, GetField(record, kind, "FormatID"));
      SelectComboByNumber(dialog, kDmBorderCombo, GetField(record, kind, "Border"));
      FillDataMatrixSizes(dialog, ui,
                          GetField(record, kind, "Columns") << 16 | GetField(record, kind, "Rows"));
      SetChecked(dialog, kDmMirrorCheck, GetField(record, kind, "Mirror") != 0);
      break;
    case 4: {
      // A model the symbology cannot have is shown corrected; the record takes it on OK.
      const bool micro = id == kMicroQrId;
      std::int32_t model = GetField(record, kind, "Model");
      if (micro)
        model = 3;
      else if (model != 2)
        model = 1;
      for (int radio : {kQrModel1Radio, kQrModel2Radio, kQrCorrectionRadios[3]})
        EnableControl(dialog, radio, !micro);
      EnableControl(dialog, kMicroQrRadio, micro);
      SelectComboByNumber(dialog, kQrModuleCombo, GetField(record, kind, "Expansion"));
      SetChecked(dialog, kQrModel1Radio, model == 1);
      SetChecked(dialog, kQrModel2Radio, model == 2);
      SetChecked(dialog, kMicroQrRadio, model == 3);
      const std::int32_t correction = GetField(record, kind, "Correction");
      for (int i = 0; i < 4; ++i)
        SetChecked(dialog, kQrCorrectionRadios[i], correction == kQrCorrections[i]);
      const std::int32_t mask = GetField(record, kind, "Mask");
      for (int radio = kQrFirstMaskRadio; radio <= kQrLastMaskRadio; ++radio)
        SetChecked(dialog, radio, radio - kQrFirstMaskRadio == mask);
      break;
    }
    default:
      break;
  }
  ShowCommonFlags(dialog, flags);
}

void InitBarcodeFontDialog(HWND dialog, UiData* ui, int command) {
  ShowUnitName(dialog, kBarHeightUnit, ui->working_devmode);
  SendDlgItemMessageW(dialog, kBarcodeFontNameEdit, EM_LIMITTEXT, kNameEditChars, 0);
  for (int id : {kBarHeightEdit, kRatioDigitEdits[0], kRatioDigitEdits[1], kRatioDigitEdits[2],
                 kRatioDigitEdits[3], kPdfColumnsEdit, kPdfRowsEdit})
    SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kFieldChars, 0);
  ResetCombo(dialog, kSymbologyCombo);
  for (int id = 0; id <= kLastBarcodeId; ++id) {
    const BarcodeEntry* row = FindBarcodeCapability(ui, id);
    if (!row || row->kind < 0 || row->kind >= kBarcodeFontKinds) continue;
    std::string name = LoadBarcodeName(id);
    if (id == kExtensionId && PrinterType(ui) == kTypeWithExtName) name = "EAN/UPC Ext";
    if (!name.empty()) AddDataItem(dialog, kSymbologyCombo, name.c_str(), id);
  }
  if (const BarcodeEntry* pdf = FindBarcodeCapability(ui, kPdf417Id)) {
    AddNumberRange(dialog, kPdfWidthCombo, pdf->ranges[0], pdf->ranges[1]);
    AddNumberRange(dialog, kPdfHeightCombo, pdf->ranges[2], pdf->ranges[3]);
    AddNumberRange(dialog, kPdfSecurityCombo, 0, 8);
  }
  for (const RssType& type : kRssTypes) AddDataItem(dialog, kRssTypeCombo, type.name, type.type);
  if (const BarcodeEntry* matrix = FindBarcodeCapability(ui, kDataMatrixId)) {
    AddNumberRange(dialog, kDmModuleCombo, matrix->ranges[0], matrix->ranges[1]);
    for (int format = 1; format <= 6; ++format) AddTwoDigitItem(dialog, kDmFormatCombo, format);
    for (int ecc : kEccLevels) {
      if (PrinterType(ui) == kTypeWithEcc200Only && ecc != kEcc200) continue;
      char text[kNumberChars];
      std::snprintf(text, sizeof text, "%03d", ecc);
      AddDataItem(dialog, kDmEccCombo, text, ecc);
    }
    for (int border = 1; border <= 15; ++border) AddTwoDigitItem(dialog, kDmBorderCombo, border);
  }
  if (const BarcodeEntry* qr = FindBarcodeCapability(ui, kQrId))
    AddNumberRange(dialog, kQrModuleCombo, qr->extras[0], qr->extras[1]);

  const BarcodeFontList* list = &ui->barcode_fonts;
  const std::uint8_t* record = BarcodeFontRecordAt(list, list->current);
  SetBarcodeFontDialogDefaults(dialog, ui);
  if (command == kEditBarcodeFontCommand && record) {
    SelectComboByData(dialog, kSymbologyCombo, LoadLe16(record, kBarcodeFontId));
    ShowBarcodeFontInDialog(dialog, ui, command, true);
  } else {
    ShowBarcodeFontInDialog(dialog, ui, kAddBarcodeFontCommand, false);
  }
}

int StoreBarcodeFontFromDialog(HWND dialog, UiData* ui, int index) {
  BarcodeFontList* list = &ui->barcode_fonts;
  std::uint8_t* record = BarcodeFontRecordAt(list, index);
  if (!record) return 0;
  list->names[index] = TypedBarcodeFontName(dialog);

  const BarcodeEntry* row = SymbologyToStore(dialog, ui);
  if (!row) return 0;
  StoreLe16(record, kBarcodeFontId, row->barcode_id);
  const std::int32_t kind = row->kind;
  StoreLe32(record, kBarcodeFontKind, kind);
  std::int32_t flags = CommonFlags(dialog, row);
  StoreLe32(record, kBarcodeFontJoinMode,
            Checked(dialog, kJoinRadios[1])   ? 2
            : Checked(dialog, kJoinRadios[2]) ? 3
                                              : 1);
  StoreLe16(record, kBarcodeFontStripTrailingSpaces, Checked(dialog, kStripSpacesCheck) ? 1 : 0);
  switch (kind) {
    case 0:
    case 5: {
      bool use_height = false;
      const std::int32_t height = TypedHeight(dialog, ui, &use_height);
      StoreLe16(record, kBarcodeFontUseHeight, use_height ? 1 : 0);
      SetField(record, kind, "Height", HeightInDots(ui, height));
      const std::int32_t expansion = GetComboSelectionData(dialog, kModuleWidthCombo);
      SetField(record, kind, "Expansion", expansion < 0 ? 1 : expansion);
      flags |= ReadableFlags(dialog);
      if (kind == 0) {
        std::int32_t ratio = GetComboSelectionData(dialog, kRatioCombo);
        if (ratio == kVariableRatio) ratio = ParsedRatioDigits(dialog);
        SetField(record, kind, "Ratio", ratio);
      } else {
        SetField(record, kind, "RSSType", GetComboSelectionData(dialog, kRssTypeCombo));
      }
      break;
    }
    case 1:
      SetField(record, kind, "Height", GetComboNumber(dialog, kPdfHeightCombo));
      SetField(record, kind, "Width", GetComboNumber(dialog, kPdfWidthCombo));
      SetField(record, kind, "Security", GetComboNumber(dialog, kPdfSecurityCombo));
      SetField(record, kind, "Rows", FieldNumber(dialog, kPdfRowsEdit));
      SetField(record, kind, "Columns", FieldNumber(dialog, kPdfColumnsEdit));
      break;
    case 2:
      SetField(record, kind, "Mode", GetComboSelectionData(dialog, kMaxiModeCombo));
      break;
    case 3: {
      const std::int32_t module = GetComboNumber(dialog, kDmModuleCombo);
      const auto size = static_cast<std::uint32_t>(GetComboSelectionData(dialog, kDmSizeCombo));
      SetField(record, kind, "Width", module);
      SetField(record, kind, "Height", module);
      SetField(record, kind, "Columns", static_cast<std::int32_t>(size >> 16));
      SetField(record, kind, "Rows", static_cast<std::int32_t>(size & 0xFFFF));
      SetField(record, kind, "FormatID", GetComboNumber(dialog, kDmFormatCombo));
      SetField(record, kind, "ECC", GetComboNumber(dialog, kDmEccCombo));
      SetField(record, kind, "Border", GetComboNumber(dialog, kDmBorderCombo));
      SetField(record, kind, "Mirror", Checked(dialog, kDmMirrorCheck) ? 1 : 0);
      SetField(record, kind, "Inverse", 0);
      SetField(record, kind, "QuietZone", 0);
      break;
    }
    case 4: {
      SetField(record, kind, "Expansion", GetComboNumber(dialog, kQrModuleCombo));
      SetField(record, kind, "Model",
               Checked(dialog, kQrModel1Radio)   ? 1
               : Checked(dialog, kQrModel2Radio) ? 2
                                                 : 3);
      std::int32_t correction = 'L';
      for (int i = 0; i < 4; ++i)
        if (Checked(dialog, kQrCorrectionRadios[i])) correction = kQrCorrections[i];
      SetField(record, kind, "Correction", correction);
      std::int32_t mask = kDefaultMask;
      for (int radio = kQrFirstMaskRadio; radio <= kQrLastMaskRadio; ++radio)
        if (Checked(dialog, radio)) mask = radio - kQrFirstMaskRadio;
      SetField(record, kind, "Mask", mask);
      break;
    }
    default:
      break;
  }
  SetField(record, kind, "Flags", flags);
  return 1;
}

INT_PTR BarcodeFontDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  const bool valid = ui && ui->magic == kUiDataMagic;
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!valid) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      ShowHelpButton(dialog, ui);
      InitBarcodeFontDialog(dialog, ui, ui->barcode_fonts.editor_command);
      if (!CanWriteBarcodeFonts(ui->printer)) EnableControl(dialog, IDOK, false);
      return TRUE;
    case WM_HELP:
      OnContextHelp(dialog, ui, kBarcodeFontEditorTemplate,
                    reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  if (!valid) return FALSE;
  const WORD control = LoWord(wparam);
  const WORD code = HiWord(wparam);
  const int symbology = SelectedSymbology(dialog);
  switch (control) {
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kBarcodeFontEditorTemplate);
      return TRUE;
    case kSymbologyCombo:
      if (code == CBN_SELCHANGE) {
        const int command = ui->barcode_fonts.editor_command;
        ShowBarcodeFontInDialog(dialog, ui, command, command == kEditBarcodeFontCommand);
      }
      return TRUE;
    case kModuleWidthCombo:
      if (code == CBN_SELCHANGE) ShowModuleWidthMils(dialog, ui);
      return TRUE;
    case kRatioDigitEdits[0]:
    case kRatioDigitEdits[1]:
    case kRatioDigitEdits[2]:
    case kRatioDigitEdits[3]:
      if (code == EN_KILLFOCUS) ClampRatioDigit(dialog, ui, control);
      return TRUE;
    case kFixedHeightCheck:
      EnableControl(dialog, kBarHeightEdit, !Checked(dialog, kFixedHeightCheck));
      return TRUE;
    case kRatioCombo:
      ShowRatioDigits(dialog, GetComboSelectionData(dialog, kRatioCombo), nullptr);
      return TRUE;
    case kPdfColumnsEdit:
      if (code == EN_KILLFOCUS) OnPdfColumnsLeft(dialog, symbology);
      return TRUE;
    case kPdfRowsEdit:
      OnPdfRows(dialog, ui, symbology, code);
      return TRUE;
    case kDmEccCombo:
      if (code == CBN_SELCHANGE)
        FillDataMatrixSizes(dialog, ui, GetComboSelectionData(dialog, kDmSizeCombo));
      return TRUE;
    case IDOK:
      OnOk(dialog, ui);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
