// The settings-override file: the strict line parser, the list of typed items it builds, and
// their application onto a loaded definition.
#include "common/definitions/override_file.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/definitions/definition_reading.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"

namespace pella {

namespace {

constexpr int kItemGrowStep = 32;    // items added when the item block is full
constexpr int kPoolGrowExtra = 101;  // bytes added beyond a text that does not fit
constexpr std::size_t kMaxOverrideFileSize = 16u << 20;  // a data file is a few kilobytes
constexpr std::size_t kMaxSlotNameLength = 255;          // a longer MCSlot name is refused
constexpr std::size_t kMaxSlotFieldLength = 255;
constexpr int kSlotTextSize = 32;              // slot names and font kinds: 31 characters
constexpr int kAboutTextSize = 256;            // About texts: 255 characters
constexpr std::int32_t kFirstSlotName = 699;   // MCSlot<i> name: 699 + i
constexpr std::int32_t kFirstSlotSize = 711;   // size in KB: 711 + i
constexpr std::int32_t kFirstSlotFlags = 715;  // flags: 715 + i
constexpr std::int32_t kSlotNameFirst = 700, kSlotNameLast = 703;
constexpr std::int32_t kSlotSecondKindFirst = 708, kSlotKindLast = 711;
constexpr std::int32_t kSlotSizeFirst = 712, kSlotSizeLast = 715;
constexpr std::int32_t kSlotFlagsFirst = 716, kSlotFlagsLast = 719;
constexpr std::int32_t kMaxSlotKilobytes = 0x7FFFFFFF / 1024;

bool InRange(std::int32_t id, std::int32_t first, std::int32_t last) {
  return id >= first && id <= last;
}

std::int32_t& ConstantOf(PrinterDefinition* d, int id) {
  return d->resolution.printer_constants[id - kPrinterConstantFirst];
}

// Replaces a block with a larger one holding the same first `used` bytes; false without memory.
template <typename T>
bool GrowBlock(T** block, std::size_t used_bytes, std::size_t new_bytes) {
  auto* grown = static_cast<T*>(GlobalAlloc(GPTR, new_bytes));
  if (!grown) return false;
  if (*block) {
    std::memcpy(grown, *block, used_bytes);
    GlobalFree(*block);
  }
  *block = grown;
  return true;
}

// Appends a text (and its NUL) to the pool, which has room; returns its offset.
std::int32_t PoolAppend(OverrideItemList* list, std::string_view text) {
  std::int32_t offset = list->pool_used;
  std::memcpy(list->pool + offset, text.data(), text.size());
  list->pool[offset + static_cast<std::int32_t>(text.size())] = '\0';
  list->pool_used += static_cast<std::int32_t>(text.size()) + 1;
  return offset;
}

// A value in double quotes loses them.
std::string_view Unquote(std::string_view text) {
  if (text.size() > 1 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

std::int32_t Number(std::string_view text) {
  return ParseDecimal(std::string(text).c_str());
}

// The line kinds each section accepts: 1 accepted, 0 rejected.
int ParseKeyLine(OverrideItemList* list, const std::string& key, std::string_view raw_value) {
  std::string value(Unquote(raw_value));
  std::int32_t id = ParameterIdByName(key.c_str());
  switch (list->section) {
    case kSectionConstParams:
      if (InRange(id, kPrinterConstantFirst, kPrinterConstantLast))
        return OverrideListPushInt(list, id, kOverridePrinterConstant, Number(value));
      id = StringConstantIdByName(key.c_str());
      if (InRange(id, kStringConstantFirst, kStringConstantLast))
        return OverrideListPushString(list, id, kOverrideStringConstant, value.c_str(), nullptr);
      return 0;
    case kSectionDefaults:
      if (!InRange(id, kJobSettingFirst, kJobSettingLast)) return 0;
      return OverrideListPushInt(list, id, kOverrideDefaultSetting, Number(value));
    case kSectionTavoInfo:
      if (!InRange(id, kCapabilityFirst, kCapabilityLast)) return 0;
      return OverrideListPushInt(list, id, kOverrideCapability, Number(value));
    case kSectionMemoryCards: {
      std::string raw(raw_value);
      // Any slot line is accepted; only a failed allocation rejects it.
      return ParseMemoryCardSlotLine(list, key.c_str(), raw.c_str(), raw.c_str() + raw.size()) >= 0
                 ? 1
                 : 0;
    }
    case kSectionEscapes:
      id = TemplateIdByName(key.c_str());
      if (!InRange(id, kFirstCommandTemplate, kTemplateLast)) return 0;
      return OverrideListPushString(list, id, kOverrideTemplate, value.c_str(), nullptr);
    case kSectionToolInfo:
      return 1;  // read by the configuration library when a printer is installed
    case kSectionBarcodes:
      return ParseBarcodeEnableLine(list, key.c_str(), value.c_str());
    case kSectionFonts:
      return ParseFontRenameLine(list, key.c_str(), value.c_str());
    case kSectionAbout:
      return OverrideListPushString(list, AboutKeyId(key.c_str()), kOverrideAbout, value.c_str(),
                                    nullptr);
    case kSectionFileInfo:
      if (key == "Name")
        CopyTextCut(list->name, sizeof list->name, value.c_str());
      else if (key == "Base")
        CopyTextCut(list->base, sizeof list->base, value.c_str());
      return 1;
    default:
      return 0;  // a key before any section
  }
}

// A slot field: the text up to the next comma, at most 255 characters.
std::int32_t SlotField(std::string_view* rest) {
  std::size_t comma = rest->find(',');
  std::string_view field = rest->substr(0, comma);
  *rest = comma == std::string_view::npos ? std::string_view() : rest->substr(comma + 1);
  return Number(field.substr(0, kMaxSlotFieldLength));
}

void ApplySlotNumber(PrinterDefinition* d, std::int32_t id, std::int32_t value) {
  if (InRange(id, kSlotSizeFirst, kSlotSizeLast)) {
    // Sizes are kept in bytes; one that would not fit leaves the slot as it was.
    if (value >= 0 && value <= kMaxSlotKilobytes)
      d->memory_card_slots[id - kSlotSizeFirst].size = value * 1024;
  } else {
    d->memory_card_slots[id - kSlotFlagsFirst].flags = static_cast<std::int16_t>(value);
  }
}

void ApplySlotText(PrinterDefinition* d, std::int32_t id, const char* text) {
  MemoryCardSlot& slot = d->memory_card_slots[(id - kSlotNameFirst) % kMemoryCardSlotCount];
  char* field = id <= kSlotNameLast         ? slot.name
                : id < kSlotSecondKindFirst ? slot.first_font_kind
                                            : slot.second_font_kind;
  CopyTextCut(field, kSlotTextSize, text);
}

void ApplyAboutText(PrinterDefinition* d, std::int32_t id, const char* text) {
  if (!d->about) {
    d->about = static_cast<AboutRecord*>(GlobalAlloc(GPTR, sizeof(AboutRecord)));
    if (!d->about) return;  // without memory the About page keeps its own texts
  }
  if (id == kAboutKeyLogo)
    CopyTextCut(d->about->logo, kAboutTextSize, text);
  else if (id == kAboutKeyUrl)
    CopyTextCut(d->about->url, kAboutTextSize, text);
  else
    ParseAboutTextLine(d->about, id - kAboutKeyText1, text);
}

// The number of device faces the stored fonts give with the current UseVector.
std::int32_t CountDeviceFaces(const PrinterDefinition* d, std::int32_t font_count) {
  const ResolutionRecord& r = d->resolution;
  std::int32_t use_vector = r.printer_constants[kParamUseVector - kPrinterConstantFirst];
  std::int32_t faces = 0;
  for (std::int32_t i = 0; i < font_count && i < r.font_capacity; ++i)
    faces += use_vector ? 1 : r.fonts[i].y_expansion_count;
  return faces;
}

}  // namespace

// ---- The list ----

void OverrideListInit(OverrideItemList* list) {
  if (list) *list = OverrideItemList{};
}

void OverrideListFree(OverrideItemList* list) {
  if (!list) return;
  if (list->items) GlobalFree(list->items);
  if (list->pool) GlobalFree(list->pool);
  OverrideListInit(list);
}

int OverrideListReserve(OverrideItemList* list, int items, int bytes) {
  if (!list || items < 0 || bytes < 0) return 0;
  if (list->count + items > list->capacity) {
    int capacity = list->count + items;
    if (!GrowBlock(&list->items, sizeof(OverrideItem) * static_cast<std::size_t>(list->count),
                   sizeof(OverrideItem) * static_cast<std::size_t>(capacity)))
      return 0;
    list->capacity = capacity;
  }
  if (list->pool_used + bytes > list->pool_capacity) {
    int capacity = list->pool_used + bytes;
    if (!GrowBlock(&list->pool, static_cast<std::size_t>(list->pool_used),
                   static_cast<std::size_t>(capacity)))
      return 0;
    list->pool_capacity = capacity;
  }
  return 1;
}

int OverrideListPushInt(OverrideItemList* list, std::int32_t id, std::int32_t type,
                        std::int32_t value) {
  if (!list) return 0;
  if (list->count == list->capacity && !OverrideListReserve(list, kItemGrowStep, 0)) return 0;
  list->items[list->count++] = OverrideItem{id, type, value, 0};
  return 1;
}

int OverrideListPushString(OverrideItemList* list, std::int32_t id, std::int32_t type,
                           const char* text, const char* second) {
  if (!list || !text) return 0;
  std::string_view first_text(text);
  std::string_view second_text(second ? second : "");
  // The pool's first byte is the empty text that offset 0 names.
  std::size_t needed = first_text.size() + 1 + (second ? second_text.size() + 1 : 0) +
                       (list->pool_used == 0 ? 1 : 0);
  if (needed > static_cast<std::size_t>(0x7FFFFFFF - kPoolGrowExtra - list->pool_used)) return 0;
  int items = list->count == list->capacity ? kItemGrowStep : 0;
  int bytes = list->pool_used + static_cast<int>(needed) > list->pool_capacity
                  ? static_cast<int>(needed) + kPoolGrowExtra
                  : 0;
  if ((items || bytes) && !OverrideListReserve(list, items, bytes)) return 0;
  if (list->pool_used == 0) PoolAppend(list, "");
  std::int32_t offset = PoolAppend(list, first_text);
  std::int32_t second_offset = second ? PoolAppend(list, second_text) : 0;
  list->items[list->count++] = OverrideItem{id, type, offset, second_offset};
  return 1;
}

const char* OverrideListText(const OverrideItemList* list, std::int32_t offset) {
  if (!list || !list->pool || offset <= 0 || offset >= list->pool_used) return "";
  return list->pool + offset;
}

// ---- Parsing ----

int ParseOverrideFile(OverrideItemList* list, const WCHAR* path) {
  std::size_t length = 0;
  char* text = LoadTextFileCopy(path, &length);
  if (!text) return 1;
  ParseOverrideText(list, text, length);
  GlobalFree(text);
  return 1;
}

int ParseOverrideText(OverrideItemList* list, const char* text, std::size_t length) {
  if (!list || !text) return 1;
  std::size_t position = 0;
  while (position < length) {
    std::size_t start = 0, end = 0;
    std::size_t next = NextTextLine(text, position, length, &start, &end);
    if (!ParseOverrideLine(list, text + start, text + end)) break;
    position = next;
  }
  return 1;
}

int ParseOverrideLine(OverrideItemList* list, const char* start, const char* end) {
  if (!list || !start || end < start) return 0;
  std::string_view line(start, static_cast<std::size_t>(end - start));
  // A text file holds no NUL; a line with one is not the file this parser reads.
  if (line.find('\0') != std::string_view::npos) return 0;
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == ';') return 1;
  line.remove_prefix(first);
  if (line.front() == '[') {
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return 0;
    std::string_view name = line.substr(1, close - 1);
    for (std::size_t i = 0; i < kOverrideSectionCount; ++i) {
      if (std::string_view(OverrideSectionTable[i].name).starts_with(name)) {
        list->section = OverrideSectionTable[i].id;
        return 1;
      }
    }
    return 0;
  }
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return 0;
  return ParseKeyLine(list, std::string(line.substr(0, equals)), line.substr(equals + 1));
}

int ParseMemoryCardSlotLine(OverrideItemList* list, const char* key, const char* value,
                            const char* value_end) {
  if (!list || !key || !value || value_end < value) return 0;
  std::string_view name_key(key);
  if (name_key.size() != 7 || !name_key.starts_with("MCSlot") || key[6] < '1' || key[6] > '4')
    return 0;
  std::int32_t slot = key[6] - '0';
  std::string_view rest(value, static_cast<std::size_t>(value_end - value));
  std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return 0;
  std::string name(Unquote(rest.substr(0, comma)));
  if (name.size() > kMaxSlotNameLength) return 0;
  rest.remove_prefix(comma + 1);
  std::int32_t size = SlotField(&rest);
  std::int32_t flags = SlotField(&rest);
  if (!OverrideListPushString(list, kFirstSlotName + slot, kOverrideSlotText, name.c_str(),
                              nullptr) ||
      !OverrideListPushInt(list, kFirstSlotSize + slot, kOverrideSlotNumber, size) ||
      !OverrideListPushInt(list, kFirstSlotFlags + slot, kOverrideSlotNumber, flags))
    return -1;
  return 1;
}

int ParseBarcodeEnableLine(OverrideItemList* list, const char* barcode_name, const char* value) {
  return OverrideListPushInt(list, BarcodeIdByName(barcode_name), kOverrideBarcode,
                             ParseDecimal(value));
}

int ParseFontRenameLine(OverrideItemList* list, const char* font_name, const char* new_name) {
  return OverrideListPushString(list, 0, kOverrideFontName, new_name, font_name);
}

std::int32_t AboutKeyId(const char* key) {
  if (!key) return -1;
  for (const NamedIdRow* row = AboutKeyTable; row->name; ++row)
    if (std::strcmp(row->name, key) == 0) return row->id;
  return -1;
}

// ---- Applying ----

int ApplyOverrideItems(const OverrideItemList* list, PrinterDefinition* definition) {
  if (!list || !definition) return 0;
  PrinterDefinition* d = definition;
  ResolutionRecord& r = d->resolution;
  CopyTextCut(d->model_name, sizeof d->model_name, list->name);
  for (std::int32_t i = 0; i < list->count; ++i) {
    const OverrideItem& item = list->items[i];
    const char* text = OverrideListText(list, item.value);
    switch (item.type) {
      case kOverridePrinterConstant:
        if (!InRange(item.id, kPrinterConstantFirst, kPrinterConstantLast)) return 0;
        ConstantOf(d, item.id) = item.value;
        break;
      case kOverrideStringConstant:
        if (!InRange(item.id, kStringConstantFirst, kStringConstantLast)) return 0;
        CopyTextCut(r.string_constants[item.id - kStringConstantFirst], kStringConstantSize, text);
        break;
      case kOverrideDefaultSetting:
        if (!InRange(item.id, kJobSettingFirst, kJobSettingLast)) return 0;
        r.default_settings[item.id - kJobSettingFirst] = item.value;
        break;
      case kOverrideCapability:
        if (!InRange(item.id, kCapabilityFirst, kCapabilityLast)) return 0;
        r.capabilities[item.id - kCapabilityFirst] = item.value;
        break;
      case kOverrideSlotNumber:
        if (!InRange(item.id, kSlotSizeFirst, kSlotFlagsLast)) return 0;
        ApplySlotNumber(d, item.id, item.value);
        break;
      case kOverrideSlotText:
        if (!InRange(item.id, kSlotNameFirst, kSlotKindLast)) return 0;
        ApplySlotText(d, item.id, text);
        break;
      case kOverrideTemplate:
        // Templates are checked but the loaded ones stay.
        if (!InRange(item.id, kFirstCommandTemplate, kTemplateLast)) return 0;
        break;
      case kOverrideBarcode:
        if (item.value != 0 || item.id <= 0 || !r.barcodes) break;
        for (std::int32_t b = 0; b < r.barcode_count; ++b)
          if (r.barcodes[b].barcode_id == item.id) r.barcodes[b].barcode_id = -1;
        break;
      case kOverrideFontName: {
        int index = FindFontIndexByName(d, OverrideListText(list, item.second));
        if (index >= 0) CopyTextCut(r.fonts[index].family, sizeof r.fonts[index].family, text);
        break;
      }
      case kOverrideAbout:
        if (!InRange(item.id, kAboutKeyLogo, kAboutKeyText5) && item.id != kAboutKeyUrl) return 0;
        ApplyAboutText(d, item.id, text);
        break;
      default:
        return 0;
    }
  }
  return 1;
}

int FindFontIndexByName(const PrinterDefinition* definition, const char* name) {
  if (!definition || !name || !definition->resolution.fonts) return -1;
  const ResolutionRecord& r = definition->resolution;
  std::int32_t count = r.printer_constants[kParamNumFonts - kPrinterConstantFirst];
  for (std::int32_t i = 0; i < count && i < r.font_capacity; ++i) {
    const char* family = r.fonts[i].family;
    if (std::string_view(family, strnlen(family, sizeof r.fonts[i].family)) == name) return i;
  }
  return -1;
}

void ParseAboutTextLine(AboutRecord* about, int line, const char* text) {
  if (!about || !text || line < 0 || line >= kAboutLinesFromFile) return;
  const char* first_comma = std::strchr(text, ',');
  const char* second_comma = first_comma ? std::strchr(first_comma + 1, ',') : nullptr;
  if (!second_comma) return;
  AboutLine& out = about->lines[line];
  out.first = Number(std::string_view(text, static_cast<std::size_t>(first_comma - text)));
  out.second = Number(
      std::string_view(first_comma + 1, static_cast<std::size_t>(second_comma - first_comma - 1)));
  out.flag = out.first == 0 ? 1 : 0;
  out.zero = 0;
  CopyTextCut(out.text, sizeof out.text, second_comma + 1);
}

int ApplyOverrideFile(HANDLE /*printer*/, PrinterDefinition* definition) {
  if (!definition) return 1;
  PrinterDefinition* d = definition;
  WCHAR path[kDataFilePathSize];
  AnsiToUnicode(path, d->data_file, kDataFilePathSize);
  OverrideItemList list;
  OverrideListInit(&list);
  ParseOverrideFile(&list, path);
  if (list.count > 0) {
    // The font table is built: its count stays what was stored, and the faces follow UseVector.
    std::int32_t font_count = ConstantOf(d, kParamNumFonts);
    std::int32_t use_vector = ConstantOf(d, kParamUseVector);
    ApplyOverrideItems(&list, d);
    ConstantOf(d, kParamNumFonts) = font_count;
    if (ConstantOf(d, kParamUseVector) != use_vector && d->resolution.fonts)
      d->resolution.device_font_count = CountDeviceFaces(d, font_count);
  }
  OverrideListFree(&list);
  return 1;
}

// ---- Text files ----

char* LoadTextFileCopy(const WCHAR* path, std::size_t* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // Read straight into the copy (no mapping to set up and tear down); an empty file, like one
  // that cannot be read whole, gives none.
  DWORD size = GetFileSize(file, nullptr);
  char* copy = nullptr;
  if (size != INVALID_FILE_SIZE && size > 0 && size <= kMaxOverrideFileSize) {
    copy = static_cast<char*>(GlobalAlloc(GMEM_FIXED, static_cast<std::size_t>(size) + 2));
    DWORD read = 0;
    if (copy && (!ReadFile(file, copy, size, &read, nullptr) || read != size)) {
      GlobalFree(copy);
      copy = nullptr;
    }
    if (copy) {
      copy[size] = '\n';
      copy[size + 1] = '\0';
      if (length) *length = static_cast<std::size_t>(size) + 1;
    }
  }
  CloseHandle(file);
  return copy;
}

std::size_t NextTextLine(const char* text, std::size_t position, std::size_t last,
                         std::size_t* line_start, std::size_t* line_end) {
  std::size_t end = position;
  while (end < last && text[end] != '\r' && text[end] != '\n') ++end;
  if (line_start) *line_start = position;
  if (line_end) *line_end = end;
  while (end < last && (text[end] == '\r' || text[end] == '\n')) ++end;
  return end;
}

}  // namespace pella
