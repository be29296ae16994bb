// Stock papers: the stored record, the list of a definition, the one-time import from the paper
// file, the paper selection of a device mode with its clamps, and the maximum label height.
#include "common/definitions/stock_papers.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_data_values.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/util/text.h"
#include "win/profile.h"

namespace pella {

namespace {

constexpr int kProfileValueSize = 256;
constexpr int kPaperFilePathSize = 256;

// The 16-bit fields of the record from offset 64 to 94, in stored order.
std::int16_t StockPaper::*const kShortFields[] = {
    &StockPaper::id,           &StockPaper::kind,          &StockPaper::darkness,
    &StockPaper::speed,        &StockPaper::sensor,        &StockPaper::unit,
    &StockPaper::width,        &StockPaper::height,        &StockPaper::gap,
    &StockPaper::mark,         &StockPaper::margin_left,   &StockPaper::margin_top,
    &StockPaper::margin_right, &StockPaper::margin_bottom, &StockPaper::print_width,
    &StockPaper::print_height};
constexpr int kShortFieldsOffset = 64;
constexpr int kFlagsOffset = 220;
constexpr int kPaperTypeOffset = 224;
constexpr int kGapOffsetOffset = 226;
constexpr int kRegOffsetOffset = 228;
constexpr int kSizeOffset = 232;

// The paper file's key of each 16-bit field (the kind is not in the file).
struct PaperFileKey {
  const char* key;
  std::int16_t StockPaper::*field;
};
constexpr PaperFileKey kPaperFileKeys[] = {
    {"ID", &StockPaper::id},
    {"Darkness", &StockPaper::darkness},
    {"Speed", &StockPaper::speed},
    {"Sensor", &StockPaper::sensor},
    {"Unit", &StockPaper::unit},
    {"Width", &StockPaper::width},
    {"Height", &StockPaper::height},
    {"Gap", &StockPaper::gap},
    {"Mark", &StockPaper::mark},
    {"MarginLeft", &StockPaper::margin_left},
    {"MarginTop", &StockPaper::margin_top},
    {"MarginRight", &StockPaper::margin_right},
    {"MarginBottom", &StockPaper::margin_bottom},
    {"PrintWidth", &StockPaper::print_width},
    {"PrintHeight", &StockPaper::print_height},
    {"PaperType", &StockPaper::paper_type},
    {"GapOffset", &StockPaper::gap_offset},
    {"RegOffset", &StockPaper::reg_offset},
};

// The key of paper n: "PrinterDriverData\Papers\<n>".
void PaperKey(int n, char* buffer) {
  FormatIndexedName(buffer, kPapersKey, n);
}

// StockNum of the printer, capped; false when the printer has no such 4-byte number.
bool ReadStockNum(HANDLE printer, std::int32_t* count) {
  std::int32_t value = 0;
  if (!printer || !ReadPrinterDataDword(printer, kPapersKey, "StockNum", &value)) return false;
  *count = std::clamp(value, 0, kMaxStockPapers);
  return true;
}

// A job setting of the device mode; 0 for a private setting the device mode does not hold.
std::int32_t Setting(const void* devmode, int id) {
  if (id > kParamQuantity && id <= kJobSettingLast && !DevModeHasSettings(devmode)) return 0;
  return GetDevModeSetting(devmode, id);
}

std::int32_t Constant(const PrinterDefinition* definition, int id) {
  return GetPrinterConstant(definition, id);
}

std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Moves the printable excess x of a length out of the unprintable area into the margins: mode
// 0 all into `second`; 1 first into `first` up to `fixed`, the rest into `second`; 2 the same
// with the sides swapped; 3 (when `halves`) half into each. Other modes change nothing.
// Margins come from the device mode, so the sums are taken in 64 bits.
void DistributeExcess(std::int64_t excess, std::int32_t mode, std::int32_t fixed, bool halves,
                      std::int64_t* first, std::int64_t* second) {
  auto fill_then = [&](std::int64_t* filled, std::int64_t* rest) {
    if (*filled < fixed) {
      std::int64_t moved = std::min(excess, fixed - *filled);
      *filled += moved;
      excess -= moved;
    }
    *rest += excess;
  };
  switch (mode) {
    case 0:
      *second += excess;
      break;
    case 1:
      fill_then(first, second);
      break;
    case 2:
      fill_then(second, first);
      break;
    case 3:
      if (halves) {
        *second += excess - excess / 2;
        *first += excess / 2;
      }
      break;
    default:
      break;
  }
}

// Clamps a paper's size to the printer and writes it into the device mode.
void ApplyPaper(const PrinterDefinition* d, void* devmode, const StockPaper& paper) {
  // Width: at least MinWidth, at most the media width. Sums in 64 bits: the limits come from
  // the definition and the margins from the device mode.
  std::int64_t width = paper.width;
  std::int64_t media_width = Constant(d, kParamMaxMediaWidth);
  if (media_width == 0) media_width = static_cast<std::int64_t>(Constant(d, kParamMaxWidth)) + 200;
  if (width < Constant(d, kParamMinWidth))
    width = Constant(d, kParamMinWidth);
  else
    width = std::min(width, media_width);
  std::int64_t left = Setting(devmode, kParamLeftMargin);
  std::int64_t right = Setting(devmode, kParamRightMargin);
  std::int64_t excess = width - left - right - Constant(d, kParamMaxWidth);
  if (excess > 0)
    DistributeExcess(excess, Constant(d, kParamHorzUAMode), Constant(d, kParamFixedHorzUA), true,
                     &left, &right);
  SetDevModeSetting(devmode, kParamLeftMargin, Saturate(left));
  SetDevModeSetting(devmode, kParamRightMargin, Saturate(right));

  // Height: at least MinHeight; above the media length it becomes the printable maximum.
  std::int64_t most =
      DevModeHasSettings(devmode) ? MaxLabelHeight(d, devmode) : Constant(d, kParamMaxHeight);
  std::int64_t media_length = Constant(d, kParamMaxMediaLength);
  if (media_length == 0) media_length = ExtraLabelHeight(d) + most;
  std::int64_t height = paper.height;
  if (height < Constant(d, kParamMinHeight))
    height = Constant(d, kParamMinHeight);
  else if (height > media_length)
    height = most;
  std::int64_t top = Setting(devmode, kParamTopMargin);
  std::int64_t bottom = Setting(devmode, kParamBottomMargin);
  excess = height - top - bottom - most;
  if (excess > 0)
    DistributeExcess(excess, Constant(d, kParamVertUAMode), Constant(d, kParamFixedVertUA), false,
                     &top, &bottom);
  SetDevModeSetting(devmode, kParamTopMargin, Saturate(top));
  SetDevModeSetting(devmode, kParamBottomMargin, Saturate(bottom));

  // The paper's fields, each one the device mode's public part holds.
  auto* b = static_cast<std::uint8_t*>(devmode);
  auto fits = [devmode](int offset, int size) {
    return DevModePublicFieldFits(devmode, offset, size);
  };
  if (fits(kDmPaperWidth, 2)) StoreU16(b + kDmPaperWidth, static_cast<std::uint32_t>(width));
  if (fits(kDmPaperLength, 2)) StoreU16(b + kDmPaperLength, static_cast<std::uint32_t>(height));
  if (fits(kDmFormName, 2 * kDmNameChars)) {
    WCHAR form_name[kDmNameChars] = {};
    AnsiToUnicode(form_name, paper.name, kDmNameChars);
    for (int i = 0; i < kDmNameChars; ++i) StoreU16(b + kDmFormName + 2 * i, form_name[i]);
  }
  if (fits(kDmPaperSize, 2)) StoreU16(b + kDmPaperSize, static_cast<std::uint16_t>(paper.id));
  if (fits(kDmFields, 4)) StoreU32(b + kDmFields, LoadU32(b + kDmFields) | kPaperFields);
}

}  // namespace

// ---- Record ----

void EncodeStockPaper(const StockPaper& paper, std::uint8_t record[kStockPaperSize]) {
  std::memset(record, 0, kStockPaperSize);
  std::memcpy(record, paper.name, strnlen(paper.name, kStockPaperNameSize - 1));
  int offset = kShortFieldsOffset;
  for (auto field : kShortFields) {
    StoreU16(record + offset, static_cast<std::uint16_t>(paper.*field));
    offset += 2;
  }
  StoreU32(record + kFlagsOffset, static_cast<std::uint32_t>(paper.flags));
  StoreU16(record + kPaperTypeOffset, static_cast<std::uint16_t>(paper.paper_type));
  StoreU16(record + kGapOffsetOffset, static_cast<std::uint16_t>(paper.gap_offset));
  StoreU16(record + kRegOffsetOffset, static_cast<std::uint16_t>(paper.reg_offset));
  StoreU32(record + kSizeOffset, static_cast<std::uint32_t>(paper.size));
}

void DecodeStockPaper(const std::uint8_t record[kStockPaperSize], StockPaper* paper) {
  *paper = StockPaper{};
  std::memcpy(paper->name, record, kStockPaperNameSize - 1);
  int offset = kShortFieldsOffset;
  for (auto field : kShortFields) {
    paper->*field = LoadI16(record + offset);
    offset += 2;
  }
  paper->flags = LoadI32(record + kFlagsOffset);
  paper->paper_type = LoadI16(record + kPaperTypeOffset);
  paper->gap_offset = LoadI16(record + kGapOffsetOffset);
  paper->reg_offset = LoadI16(record + kRegOffsetOffset);
  paper->size = LoadI32(record + kSizeOffset);
}

// ---- List ----

void StockPaperListInit(StockPaperList* list) {
  if (!list) return;
  *list = StockPaperList{};
  list->constant_a = 3;
  list->constant_b = 6;
}

int StockPaperListAlloc(StockPaperList* list) {
  if (!list || list->kind_count < 0 || list->paper_count < 0) return 0;
  void* kinds = nullptr;
  void* papers = nullptr;
  if (list->kind_count > 0)
    kinds = GlobalAlloc(GPTR, static_cast<SIZE_T>(list->kind_count) * kPaperKindRecordSize);
  if (list->paper_count > 0)
    papers = GlobalAlloc(GPTR, static_cast<SIZE_T>(list->paper_count) * sizeof(StockPaper));
  if ((list->kind_count > 0 && !kinds) || (list->paper_count > 0 && !papers)) {
    if (kinds) GlobalFree(kinds);
    if (papers) GlobalFree(papers);
    return 0;
  }
  list->kinds = static_cast<std::uint8_t*>(kinds);
  list->papers = static_cast<StockPaper*>(papers);
  return 1;
}

void StockPaperListFree(StockPaperList* list) {
  if (!list) return;
  if (list->kinds) GlobalFree(list->kinds);
  if (list->papers) GlobalFree(list->papers);
  StockPaperListInit(list);
}

int StockPaperCount(const StockPaperList* list) {
  return (list ? list->paper_count : 0) + 1;
}

int StockPaperCode(const StockPaperList* list, int n) {
  if (list && n >= 1 && n <= list->paper_count) return kUserDefinedPaperCode + n;
  return kUserDefinedPaperCode;
}

// ---- Import and reading ----

int IsPaperImportAllowed() {
  std::int32_t rule = ParseDecimal(GetInstallDefine(103));
  return rule == 0 || rule == 2 ? 1 : 0;
}

std::int32_t ReadProfileNumber(const char* file, const char* section, const char* key) {
  char value[kProfileValueSize];
  if (GetPrivateProfileStringA(section, key, "", value, sizeof value, file) == 0) return -1;
  return ParseDecimal(value);
}

int GetPaperFilePath(const char* data_file, char* buffer, int length) {
  if (!MakeCompanionPath(data_file, buffer, length, ".PPR")) return 0;
  char value[kProfileValueSize];
  auto has = [&](const char* section, const char* key) {
    return GetPrivateProfileStringA(section, key, "", value, sizeof value, buffer) > 0;
  };
  // A file that does not exist holds none of them: one look at it instead of three reads.
  if (GetFileAttributesA(buffer) == INVALID_FILE_ATTRIBUTES ||
      (!has("PAPER0", "ID") && !has("PaperKinds", "KIND0") && !has("NULL", "ID")))
    buffer[std::strlen(buffer) - 1] = '0';
  return static_cast<int>(std::strlen(buffer));
}

int ImportStockPapers(const PrinterDefinition* definition, const char* paper_file) {
  if (!definition || !definition->printer || !paper_file) return 1;
  HANDLE printer = definition->printer;
  std::int32_t written = 0;
  for (int n = 0; n < kMaxStockPapers; ++n) {
    char section[32];
    FormatIndexedName(section, "PAPER", n);
    char name[kProfileValueSize];
    if (GetPrivateProfileStringA(section, "Name", "", name, sizeof name, paper_file) == 0) break;
    StockPaper paper{};
    std::memcpy(paper.name, name, strnlen(name, kStockPaperNameSize - 1));
    for (const PaperFileKey& key : kPaperFileKeys)
      paper.*key.field =
          static_cast<std::int16_t>(GetPrivateProfileIntA(section, key.key, 0, paper_file));
    paper.size = static_cast<std::int16_t>(GetPrivateProfileIntA(section, "Size", 0, paper_file));
    paper.flags = ReadProfileNumber(paper_file, section, "Flags");
    std::uint8_t record[kStockPaperSize];
    EncodeStockPaper(paper, record);
    char key[64];
    PaperKey(n, key);
    if (SetPrinterDataExA(printer, key, "Data", REG_BINARY, record, sizeof record) != ERROR_SUCCESS)
      break;
    ++written;
  }
  SetPrinterDataExA(printer, kPapersKey, "StockNum", REG_DWORD,
                    reinterpret_cast<const BYTE*>(&written), sizeof written);
  return 1;
}

namespace {

// One pass of reading (see ReadStockPapers), importing the paper file beside `data_file`.
int ReadPapers(const PrinterDefinition* definition, StockPaperList* list, const char* data_file) {
  HANDLE printer = definition->printer;
  list->kind_count = 0;
  std::int32_t stock_num = 0;
  if (!ReadStockNum(printer, &stock_num)) {
    char paper_file[kPaperFilePathSize];
    if (printer && GetPaperFilePath(data_file, paper_file, sizeof paper_file))
      ImportStockPapers(definition, paper_file);
    if (!ReadStockNum(printer, &stock_num)) stock_num = 0;
  }
  if (!list->papers) {  // the counting pass
    list->paper_count = stock_num;
    list->valid = 1;
    return 1;
  }
  // StockNum changed since the count (the stock editor wrote meanwhile): as many papers as
  // both passes know of are read.
  stock_num = std::min(stock_num, list->paper_count);
  // A paper whose Data is missing, unreadable or not a 236-byte record is skipped: one bad
  // paper in the printer's data must not keep every job from printing on the others.
  int stored = 0;
  for (int i = 0; i < stock_num; ++i) {
    char key[64];
    PaperKey(i, key);
    std::uint8_t record[kStockPaperSize];
    DWORD type = REG_NONE;
    DWORD needed = 0;
    DWORD status = GetPrinterDataExA(printer, key, "Data", &type, record, sizeof record, &needed);
    if (status == ERROR_SUCCESS && type == REG_BINARY && needed == kStockPaperSize)
      DecodeStockPaper(record, &list->papers[stored++]);
  }
  list->paper_count = stored;
  list->valid = 1;
  return 1;
}

}  // namespace

int ReadStockPapers(PrinterDefinition* definition, StockPaperList* list) {
  if (!definition || !list) return 0;
  return ReadPapers(definition, list, definition->data_file);
}

int LoadStockPapers(PrinterDefinition* definition, StockPaperList* list, const char* data_file) {
  if (!list) return 0;
  StockPaperListInit(list);
  list->valid = 1;
  if (!IsPaperImportAllowed() || !definition) return 1;
  if (!data_file) data_file = definition->data_file;
  int ok = ReadPapers(definition, list, data_file) && StockPaperListAlloc(list) &&
           ReadPapers(definition, list, data_file);
  if (!ok) list->valid = 0;
  return ok;
}

// ---- Selection ----

void UserDefinedPaper(const void* devmode, StockPaper* paper) {
  *paper = StockPaper{};
  std::memcpy(paper->name, kUserDefinedPaperName, sizeof kUserDefinedPaperName);
  paper->id = kUserDefinedPaperCode;
  paper->size = kStockPaperSize;
  if (devmode) {
    std::int32_t width = GetDevModeSetting(devmode, kParamPageWidth);
    std::int32_t height = GetDevModeSetting(devmode, kParamPageHeight);
    if (width != kUnsetValue) paper->width = paper->print_width = static_cast<std::int16_t>(width);
    if (height != kUnsetValue)
      paper->height = paper->print_height = static_cast<std::int16_t>(height);
  }
}

int GetStockPaper(const StockPaperList* list, const void* devmode, int n, StockPaper* paper) {
  if (!paper) return 0;
  if (list && list->papers && n >= 1 && n <= list->paper_count) {
    *paper = list->papers[n - 1];
    paper->id = static_cast<std::int16_t>(kUserDefinedPaperCode + n);
    return 1;
  }
  UserDefinedPaper(devmode, paper);
  return 0;
}

int SelectDevModePaper(HANDLE printer, const PrinterDefinition* definition, void* devmode,
                       StockPaper* selected, int apply) {
  if (!definition || !devmode) return 2;
  const auto* b = static_cast<const std::uint8_t*>(devmode);
  StockPaper paper{};
  int result = -1;
  bool has_paper_size =
      DevModePublicFieldFits(devmode, kDmPaperSize, 2) && (LoadU32(b + kDmFields) & DM_PAPERSIZE);
  if (has_paper_size) {
    std::int16_t code = LoadI16(b + kDmPaperSize);
    const StockPaperList& list = definition->stock_papers;
    if (code <= 0 || code >= kUserDefinedPaperCode) {
      int n = code - kUserDefinedPaperCode;
      if (n >= 1 && n <= list.paper_count && GetStockPaper(&list, devmode, n, &paper)) result = 0;
    } else {
      DWORD count = 0;
      FORM_INFO_1W* forms = EnumPrinterForms(printer, &count);
      if (forms && static_cast<DWORD>(code) <= count) {
        const FORM_INFO_1W& form = forms[code - 1];
        UserDefinedPaper(nullptr, &paper);
        paper.width = paper.print_width = static_cast<std::int16_t>(form.Size.cx / 100);
        paper.height = paper.print_height = static_cast<std::int16_t>(form.Size.cy / 100);
        result = 1;
      }
      FreePrinterForms(forms);
    }
  }
  if (result < 0) {
    result = 1;
    if (HasPrivateDevMode(devmode)) {
      UserDefinedPaper(devmode, &paper);
    } else {
      UserDefinedPaper(nullptr, &paper);
      paper.width = paper.print_width =
          static_cast<std::int16_t>(Constant(definition, kParamMaxWidth));
      paper.height = paper.print_height =
          static_cast<std::int16_t>(Constant(definition, kParamMaxHeight));
    }
  }
  if (apply) ApplyPaper(definition, devmode, paper);
  if (selected) *selected = paper;
  return result;
}

FORM_INFO_1W* EnumPrinterForms(HANDLE printer, DWORD* count) {
  if (count) *count = 0;
  if (!printer || !count) return nullptr;
  DWORD needed = 0;
  DWORD returned = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return nullptr;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!block) return nullptr;
  if (!EnumFormsW(printer, 1, block, needed, &needed, &returned)) {
    GlobalFree(block);
    return nullptr;
  }
  *count = returned;
  return reinterpret_cast<FORM_INFO_1W*>(block);
}

void FreePrinterForms(FORM_INFO_1W* forms) {
  if (forms) GlobalFree(forms);
}

void* GetPrinterDriverInfo(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!block) return nullptr;
  if (!GetPrinterDriverW(printer, nullptr, level, block, needed, &needed)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

// ---- Label height ----

std::int32_t ExtraLabelHeight(const PrinterDefinition* definition) {
  return Constant(definition, kParamAdvancedDlg) == 502 ? 0 : 200;
}

std::int32_t MaxLabelHeight(const PrinterDefinition* definition, const void* devmode) {
  if (!definition || !devmode) return 1000;
  const PrinterDefinition* d = definition;
  std::int64_t height = Constant(d, kParamMaxHeight);
  if (FindDefinitionSlotByFlags(d, 4) >= 0) {
    int slot = FindDevModeSlotByType(devmode, 4);
    std::int64_t card_size =
        slot >= 0 && slot < kDevModeCardSlots ? Setting(devmode, kParamMCSlotSize1 + slot) : 0;
    if (FindDefinitionSlotByFlags(d, 16) < 0) {
      // Cards for long labels: the card's size in KB sets the length.
      if (slot >= 0 && card_size >= 2048)
        height = 25000;
      else if (slot >= 0 && card_size >= 1024)
        height = 12500;
    } else {
      // Cards that also hold overlays: half the length, unless the first slot holds the card.
      height /= 2;
      if (slot == 0) {
        height *= 2;
      } else if (slot > 0) {
        std::int64_t dots_per_row = static_cast<std::int64_t>(Setting(devmode, kParamHDPI)) *
                                    Constant(d, kParamMaxWidth) / 254;
        std::int64_t vdpi = Setting(devmode, kParamVDPI);
        if (dots_per_row != 0 && vdpi != 0) {
          std::int64_t rows = card_size * 1024 / dots_per_row;
          height = std::min<std::int64_t>(Constant(d, kParamMinBuffer), 8 * rows) * 254 / vdpi;
        }
      }
    }
  }
  if (Constant(d, kParamExpandedHeight) != 0 && Setting(devmode, kParamEnableExpandedHeight) != 0)
    height = Constant(d, kParamExpandedHeight);
  if (Constant(d, kParamAdvancedDlg) == 230 && Setting(devmode, kParamCutterTime) == 1) height *= 2;
  if (Constant(d, kParamAdvancedDlg) == 502 && Setting(devmode, kParamPrintMode) == 0)
    height = Constant(d, kParamMaxHeightSpecial);
  height = std::max<std::int64_t>(height, Constant(d, kParamMinHeight));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, INT32_MIN, INT32_MAX));
}

}  // namespace pella
