// Memory-card content files: where a slot's file is found, what the cards hold, and reading a
// card's formats, fonts and graphics into the definition.
#include "common/definitions/memory_cards.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/util/text.h"
#include "win/shell.h"

namespace pella {

namespace {

constexpr int kSectionNameSize = 24;  // a word and its number
constexpr int kDescriptionSize = 31;  // CARD/Description: 30 characters
constexpr int kInverseTextSize = 79;  // CARD/InvOn and InvOff: 78 characters
constexpr int kFormatNameSize = 16;   // FORMAT<n>/Name: 15 characters
constexpr int kCodesSize = 1024;      // FORMAT<n>/Codes
constexpr int kFontNameSize = 40;     // Name and OrigFaceName: 39 characters
constexpr int kExpansionTextSize = 128;
constexpr int kFontRecallSize = 4999;  // FONT<n>/RecallEsc: 4998 characters
constexpr int kGraphicNameSize = 256;
constexpr int kGraphicRecallSize = 1023;  // GRAPHIC<n>/RecallEsc: 1022 characters
constexpr int kShellPathSize = 300;       // SHGetFolderPathA writes at most 260 characters
constexpr int kFirstFormatSection = 1;    // FORMAT1 is the first format
constexpr std::int16_t kCustomFontNumberBase = 100;
constexpr std::int32_t kCardFormatIdDefault = 1100;
constexpr std::int32_t kCardFamilyDefault = 32;

// The parts of a custom-font card's recall template around the font's own escape and the
// card's inverse texts: position, line widths, width and font id as NUL-separated fields, and
// the element data wrapped in the inverse texts when element flag 2048 is set.
constexpr char kCustomRecallHead[] =
    "{x#4}\\000{y#4}\\000{xThick#4}\\000{yThick#4}\\000{width#4}\\000{ID#3}\\000";
constexpr char kCustomRecallBeforeInverseOn[] = "\\000{Flag&2048?\"";
constexpr char kCustomRecallBeforeInverseOff[] = "\":\"\"}{Data}{Flag&2048?\"";
constexpr char kCustomRecallTail[] = "\":\"\"}\\000";

// A content file read through the INI reader.
struct CardFile {
  const char* path;

  DefinitionSource source() const { return SourceFromPath(path); }
  bool Has(const char* section, const char* key) const {
    return GetIniString(section, key, nullptr, 0, path) > 0;
  }
  std::int32_t Int(const char* section, const char* key, std::int32_t fallback) const {
    return GetDefinitionInt(section, key, fallback, source());
  }
  int Text(const char* section, const char* key, char* out, std::size_t size) const {
    return ReadDefinitionText(section, key, out, size, source());
  }
  // A file that names no card content lacks CARD/CardSize.
  bool Valid() const { return path[0] && Has("CARD", "CardSize"); }
};

bool FileExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Joins the parts into the buffer; false (buffer emptied) when they do not fit.
bool JoinPath(char* buffer, int length, std::initializer_list<const char*> parts) {
  if (!buffer || length <= 0) return false;
  std::size_t used = 0;
  for (const char* part : parts) {
    std::size_t size = std::strlen(part);
    if (used + size >= static_cast<std::size_t>(length)) {
      buffer[0] = '\0';
      return false;
    }
    std::memcpy(buffer + used, part, size);
    used += size;
  }
  buffer[used] = '\0';
  return true;
}

std::int32_t& PrinterConstantOf(PrinterDefinition* d, int id) {
  return d->resolution.printer_constants[id - kPrinterConstantFirst];
}

// The X or Y size steps of a card font: its own key, else the definition's string constant;
// a list that is empty or cannot be read gives the single step 1.
void CardExpansions(const CardFile& card, const char* section, const char* key,
                    const PrinterDefinition* d, int constant_id,
                    std::uint8_t (&list)[kExpansionListSize]) {
  char text[kExpansionTextSize];
  bool parsed = false;
  if (card.Text(section, key, text, sizeof text) > 0 ||
      GetStringConstant(d, text, sizeof text, constant_id) > 0)
    parsed = ParseExpansionList(list, text) != 0;
  if (!parsed || list[0] == kExpansionEnd) {
    std::memset(list, kExpansionEnd, sizeof list);
    list[0] = 1;
  }
}

std::int16_t CountSteps(const std::uint8_t (&list)[kExpansionListSize]) {
  std::int16_t count = 0;
  while (count < kExpansionListSize && list[count] != kExpansionEnd) ++count;
  return count;
}

// One content file being read into a definition.
struct CardLoad {
  PrinterDefinition* d;
  CardFile card;
  int slot;
  bool custom;
  MemoryCardCounters* counters;
};

void LoadCustomCardTexts(const CardLoad& load) {
  PrinterDefinition* d = load.d;
  DefinitionSource source = load.card.source();
  GetUnescapedString("CARD", "DefFont", d->default_font, sizeof d->default_font, source);
  GetUnescapedString("CARD", "EndOfLine", d->end_of_line, sizeof d->end_of_line, source);
  GetUnescapedString("CARD", "EndOfLabel", d->end_of_label, sizeof d->end_of_label, source);
  d->default_font_height = load.card.Int("CARD", "DefFontHeight", 0);
  load.card.Text("CARD", "InvOn", d->inverse_on, kInverseTextSize);
  load.card.Text("CARD", "InvOff", d->inverse_off, kInverseTextSize);
}

void LoadCardFormats(const CardLoad& load) {
  PrinterDefinition* d = load.d;
  for (int n = kFirstFormatSection; n < kFirstFormatSection + kMaxCardSections; ++n) {
    char section[kSectionNameSize];
    FormatIndexedName(section, "FORMAT", n);
    if (!load.card.Has(section, "Id")) break;
    if (!d->format_tables || load.counters->formats >= d->format_table_count) continue;
    FormatTable& table = d->format_tables[load.counters->formats++];
    table = FormatTable{};
    table.id = static_cast<std::int16_t>(load.card.Int(section, "Id", kCardFormatIdDefault));
    load.card.Text(section, "Name", table.name, kFormatNameSize);
    char codes[kCodesSize];
    load.card.Text(section, "Codes", codes, sizeof codes);
    ParseCodeBitmap(table.bitmap, codes);
  }
}

// The recall template of a custom-font card's font: the fixed fields, the font's escape and
// the card's inverse texts.
std::string CustomRecallTemplate(const PrinterDefinition* d, const char* escape) {
  return std::string(kCustomRecallHead) + escape + kCustomRecallBeforeInverseOn + d->inverse_on +
         kCustomRecallBeforeInverseOff + d->inverse_off + kCustomRecallTail;
}

// Appends a recall template to the definition's pool; its offset, or -1 without memory. The
// pool starts with an empty text so that offset 0 stays the font without a template.
std::int32_t AppendRecallTemplate(PrinterDefinition* d, const std::string& text) {
  StringPool& pool = d->recall_templates;
  if (pool.used == 0 && !StringPoolAppend(&pool, "")) return -1;
  std::int32_t offset = pool.used;
  return StringPoolAppend(&pool, text.c_str()) ? offset : -1;
}

// The width tables of a card font, read into the next free tables. Returns 1 with the table
// number the font uses, 0 when there is no room left for them (the font is left out), -1 when
// a table is missing or malformed.
int LoadCardWidthTables(const CardLoad& load, const char* section, bool unicode,
                        std::int16_t* width_table) {
  PrinterDefinition* d = load.d;
  MemoryCardCounters& c = *load.counters;
  if (!d->proportional_tables || c.width_tables >= d->proportional_table_count) return 0;
  if (unicode && (!d->unicode_tables || c.unicode_tables >= d->unicode_table_count)) return 0;
  DefinitionSource source = load.card.source();
  if (!LoadProportionalTable("ProportTable", &d->proportional_tables[c.width_tables], section,
                             source))
    return -1;
  *width_table = static_cast<std::int16_t>(++c.width_tables);
  if (unicode) {
    if (!LoadUnicodeProportionalTable("UnicodeProportTable", &d->unicode_tables[c.unicode_tables],
                                      section, source))
      return -1;
    *width_table = static_cast<std::int16_t>(++c.unicode_tables);
  }
  return 1;
}

// Font n of the card into the next font record. 1 when stored or left out for lack of room,
// 0 on a bad width table or without memory.
int LoadCardFont(const CardLoad& load, const char* section, int n) {
  PrinterDefinition* d = load.d;
  ResolutionRecord& r = d->resolution;
  MemoryCardCounters& c = *load.counters;
  const CardFile& card = load.card;
  if (!r.fonts || c.font_slot >= r.font_capacity) return 1;

  FontRecord font{};
  bool unicode = !load.custom && card.Int(section, "Unicode", 0) != 0;
  if (!load.custom) {
    int tables = LoadCardWidthTables(load, section, unicode, &font.width_table);
    if (tables <= 0) return tables == 0 ? 1 : 0;
  }
  font.memory_card_slot = static_cast<std::int16_t>(load.slot);
  font.barcode_font_number = font.command_font_number = -1;
  card.Text(section, "Name", font.family, kFontNameSize);
  card.Text(section, "OrigFaceName", font.original_face, kFontNameSize);

  std::string escape(kFontRecallSize, '\0');
  int length = card.Text(section, "RecallEsc", escape.data(), kFontRecallSize);
  escape.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  if (load.custom) {
    font.font_number = static_cast<std::int16_t>(kCustomFontNumberBase + n);
    font.xy_independent = 1;
    font.min_pitch = 0;
    font.max_pitch = 1;
    font.format_id = static_cast<std::int16_t>(kFirstDefinitionFormatId);
    escape = CustomRecallTemplate(d, escape.c_str());
  } else {
    font.font_number = static_cast<std::int16_t>(card.Int(section, "DownloadID", 0));
    font.xy_independent = static_cast<std::int16_t>(
        card.Int(section, "XYIndependent", GetTavoCapability(d, kParamMCFntXYIndep)));
    font.external_leading = static_cast<std::int16_t>(card.Int(section, "ExtLeading", 0));
    font.internal_leading = static_cast<std::int16_t>(card.Int(section, "IntLeading", 0));
    font.descent = static_cast<std::int16_t>(card.Int(section, "Descent", 0));
    font.min_pitch = static_cast<std::int16_t>(
        card.Int(section, "MinPitch", GetTavoCapability(d, kParamMCFntMinPitch)));
    font.max_pitch = static_cast<std::int16_t>(
        card.Int(section, "MaxPitch", GetTavoCapability(d, kParamMCFntMaxPitch)));
    font.code_page = static_cast<std::int16_t>(card.Int(section, "CharSet", 0));
    font.unicode = static_cast<std::int16_t>(card.Int(section, "Unicode", 0));
    font.unicode_encoding = static_cast<std::int16_t>(card.Int(section, "UnicodeEncoding", 0));
    font.double_byte_width = static_cast<std::int16_t>(card.Int(section, "DBCharWidth", 0));
    font.format_id = static_cast<std::int16_t>(card.Int(section, "FormatID", 0));
  }
  std::int32_t offset = AppendRecallTemplate(d, escape);
  if (offset < 0) return 0;
  font.recall_template = offset;

  font.width = static_cast<std::int16_t>(card.Int(section, "AveWidth", 1));
  font.height = static_cast<std::int16_t>(card.Int(section, "Height", 1));
  if (font.width == 0) font.width = 10;
  if (font.height == 0) font.height = 10;
  font.min_width = static_cast<std::int16_t>(card.Int(section, "MinWidth", font.width));
  font.min_height = static_cast<std::int16_t>(card.Int(section, "MinHeight", font.height));
  CardExpansions(card, section, "XExpansions", d, kParamMCXExp, font.x_expansions);
  CardExpansions(card, section, "YExpansions", d, kParamMCYExp, font.y_expansions);
  font.y_expansion_count = CountSteps(font.y_expansions);
  font.italic = static_cast<std::int16_t>(card.Int(section, "Italic", 0));
  font.bold = static_cast<std::int16_t>(card.Int(section, "Bold", 0));
  font.vector_font = static_cast<std::int16_t>(card.Int(section, "VectorFont", 0));
  font.font_family =
      static_cast<std::uint8_t>(card.Int(section, "Family", kCardFamilyDefault) & 0xF0);

  r.fonts[c.font_slot++] = font;
  c.device_fonts += PrinterConstantOf(d, kParamUseVector) ? 1 : font.y_expansion_count;
  return 1;
}

// Only the faces a card font adds (loading without font tables).
void CountCardFontFaces(const CardLoad& load, const char* section) {
  std::uint8_t steps[kExpansionListSize];
  CardExpansions(load.card, section, "YExpansions", load.d, kParamMCYExp, steps);
  load.counters->device_fonts += PrinterConstantOf(load.d, kParamUseVector) ? 1 : CountSteps(steps);
}

int LoadCardFonts(const CardLoad& load, int full_load) {
  for (int n = 0; n < kMaxCardSections; ++n) {
    char section[kSectionNameSize];
    FormatIndexedName(section, "FONT", n);
    if (!load.card.Has(section, "Downloaded")) break;
    if (load.card.Int(section, "Downloaded", 0) == 0) continue;
    if (!full_load) {
      CountCardFontFaces(load, section);
    } else if (!LoadCardFont(load, section, n)) {
      return 0;
    }
  }
  return 1;
}

int LoadCardGraphics(const CardLoad& load) {
  ResolutionRecord& r = load.d->resolution;
  MemoryCardCounters& c = *load.counters;
  auto capacity = static_cast<std::int32_t>(
      r.memory_card_graphics ? GlobalSize(r.memory_card_graphics) / sizeof(MemoryCardGraphic) : 0);
  for (int n = 0; n < kMaxCardSections; ++n) {
    char section[kSectionNameSize];
    FormatIndexedName(section, "GRAPHIC", n);
    if (!load.card.Has(section, "Downloaded")) break;
    if (load.card.Int(section, "Downloaded", 0) == 0 || c.graphics >= capacity) continue;
    MemoryCardGraphic& graphic = r.memory_card_graphics[c.graphics];
    graphic = MemoryCardGraphic{};
    graphic.slot = static_cast<std::int16_t>(load.slot);
    graphic.download_id = static_cast<std::int16_t>(load.card.Int(section, "DownloadID", 0));
    char name[kGraphicNameSize];
    int length = load.card.Text(section, "Name", name, sizeof name);
    if (length < 0) length = 0;
    graphic.name = static_cast<char*>(GlobalAlloc(GPTR, static_cast<std::size_t>(length) + 1));
    if (!graphic.name) return 0;
    std::memcpy(graphic.name, name, static_cast<std::size_t>(length));
    graphic.width = static_cast<std::int16_t>(load.card.Int(section, "Width", 1));
    graphic.height = static_cast<std::int16_t>(load.card.Int(section, "Height", 1));
    load.card.Text(section, "RecallEsc", graphic.recall_template, kGraphicRecallSize);
    ++c.graphics;
  }
  return 1;
}

}  // namespace

// ---- Paths ----

int GetDirectoryOfPath(const char* path, char* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = '\0';
  if (!path) return 0;
  const char* slash = std::strrchr(path, '\\');
  std::size_t size = slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
  if (size >= static_cast<std::size_t>(length)) return 0;
  std::memcpy(buffer, path, size);
  buffer[size] = '\0';
  return static_cast<int>(size);
}

int MakeDataDirFilePath(const char* data_file, char* buffer, int length, const char* name) {
  char folder[kCardPathSize];
  if (!buffer || length <= 0 || !name) return 0;
  buffer[0] = '\0';
  GetDirectoryOfPath(data_file, folder, sizeof folder);
  if (!JoinPath(buffer, length, {folder, name, kCardFileExtension})) return 0;
  return static_cast<int>(std::strlen(buffer));
}

int GetGlyphatorFolder(char* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = '\0';
  char common[kShellPathSize] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common) != S_OK)
    return 0;
  if (!JoinPath(buffer, length, {common, "\\", kGlyphatorFolderName})) return 0;
  if (!DirectoryExists(buffer)) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<int>(std::strlen(buffer));
}

int FindGlyphatorFile(char* buffer, int length, char* card_name) {
  if (!buffer || length <= 0 || !card_name) return 0;
  buffer[0] = '\0';
  // The download tool marks a card "(0)" when its file stays beside the data file and "(1)"
  // when it lives in the tool's folder even before it is written there.
  enum { kLookIfExists, kNeverThere, kAlwaysThere } where = kLookIfExists;
  std::size_t size = std::strlen(card_name);
  if (size >= 3 && std::strcmp(card_name + size - 3, "(0)") == 0) where = kNeverThere;
  if (size >= 3 && std::strcmp(card_name + size - 3, "(1)") == 0) where = kAlwaysThere;
  if (where != kLookIfExists) card_name[size - 3] = '\0';
  char folder[kCardPathSize];
  if (where == kNeverThere || !card_name[0] || !GetGlyphatorFolder(folder, sizeof folder)) return 0;
  if (!JoinPath(buffer, length, {folder, "\\", card_name, kCardFileExtension})) return 0;
  if (where == kAlwaysThere || FileExists(buffer)) return 1;
  buffer[0] = '\0';
  return 0;
}

bool IsPlainCardName(const char* name) {
  if (!name) return false;
  std::size_t length = strnlen(name, kCardNameMaxLength + 1);
  if (length == 0 || length > kCardNameMaxLength) return false;
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  // "(0)" or "(1)" alone chooses a folder but names no card.
  if (length == 3 && (std::strcmp(name, "(0)") == 0 || std::strcmp(name, "(1)") == 0)) return false;
  return std::strstr(name, "..") == nullptr;
}

int ResolveCardFilePath(const char* data_file, const char* card_name, char* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = '\0';
  // A name that could reach outside the two card folders is no card at all.
  if (!IsPlainCardName(card_name)) return 0;
  char name[kCardNameMaxLength + 1];
  std::memcpy(name, card_name, std::strlen(card_name) + 1);
  if (FindGlyphatorFile(buffer, length, name)) return 1;
  if (!name[0]) return 0;
  return MakeDataDirFilePath(data_file, buffer, length, name) > 0 ? 1 : 0;
}

int GetMemoryCardFileForSlot(const void* devmode, int slot, const char* data_file, char* buffer,
                             int length) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = '\0';
  if (slot < 0 || slot >= kDevModeCardSlots || !IsDriverDevMode(devmode)) return 0;
  char name[kDevModeCardNameSize];
  if (GetDevModeCardName(devmode, slot, name, sizeof name) <= 0 || !IsPlainCardName(name)) return 1;
  // A plain name whose path does not fit is the only failure left.
  return ResolveCardFilePath(data_file, name, buffer, length);
}

int GetMemoryCardFilePath(const void* devmode, int slot, const char* data_file, char* buffer,
                          int length, int custom_fonts) {
  if (!custom_fonts) return GetMemoryCardFileForSlot(devmode, slot, data_file, buffer, length);
  if (!buffer || length <= 0) return 0;
  char folder[kCardPathSize];
  GetDirectoryOfPath(data_file, folder, sizeof folder);
  return JoinPath(buffer, length, {folder, kCustomCardFileName}) ? 1 : 0;
}

// ---- Contents ----

int CountIndexedSections(const char* file, const char* word, const char* key, int nonzero_only,
                         int first) {
  if (!file || !word || !key) return 0;
  int count = 0;
  for (int n = first; n < first + kMaxCardSections; ++n) {
    char section[kSectionNameSize];
    FormatIndexedName(section, word, n);
    char value[32];
    if (GetIniString(section, key, value, sizeof value, file) <= 0) break;
    if (!nonzero_only || ParseDecimal(value) != 0) ++count;
  }
  return count;
}

int CountMemoryCardContents(const void* devmode, const char* data_file, int* formats, int* fonts,
                            int* graphics, int* unicode_tables, int custom_fonts) {
  int totals[4] = {};
  auto count_file = [&totals](const char* path, bool with_unicode) {
    CardFile card{path};
    if (!card.Valid()) return;
    totals[0] += CountIndexedSections(path, "FORMAT", "Id", 0, kFirstFormatSection);
    totals[1] += CountIndexedSections(path, "FONT", "Downloaded", 1, 0);
    totals[2] += CountIndexedSections(path, "GRAPHIC", "Downloaded", 1, 0);
    if (with_unicode)
      totals[3] += std::clamp(card.Int("CARD", "UnicodeProportTables", 0), 0, kMaxCardItems);
  };
  char path[kCardPathSize];
  if (custom_fonts) {
    if (GetMemoryCardFilePath(devmode, 0, data_file, path, sizeof path, 1)) count_file(path, false);
  } else {
    for (int slot = 0; slot < kDevModeCardSlots; ++slot)
      if (GetMemoryCardFileForSlot(devmode, slot, data_file, path, sizeof path))
        count_file(path, true);
  }
  for (int& total : totals) total = std::min(total, kMaxCardItems);
  if (formats) *formats = totals[0];
  if (fonts) *fonts = totals[1];
  if (graphics) *graphics = totals[2];
  if (unicode_tables) *unicode_tables = totals[3];
  return 1;
}

int LoadMemoryCardFile(PrinterDefinition* definition, int full_load, const void* devmode, int slot,
                       MemoryCardCounters* counters) {
  if (!definition || !counters) return 0;
  bool custom = PrinterConstantOf(definition, kParamCustomFonts) != 0;
  char path[kCardPathSize];
  if (!GetMemoryCardFilePath(devmode, slot, definition->data_file, path, sizeof path, custom))
    return 0;
  CardLoad load{definition, CardFile{path}, slot, custom, counters};
  if (!load.card.Valid()) return 1;
  if (full_load) {
    if (custom) LoadCustomCardTexts(load);
    if (slot >= 0 && slot < kMemoryCardSlotCount)
      load.card.Text("CARD", "Description", definition->resolution.memory_card_descriptions[slot],
                     kDescriptionSize);
    LoadCardFormats(load);
  }
  if (!LoadCardFonts(load, full_load)) return 0;
  return full_load ? LoadCardGraphics(load) : 1;
}

}  // namespace pella
