// The fonts part of loading a definition: character tables, pictures, the template pool and the
// font table.
#include "common/definitions/definition_fonts.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/override_file.h"
#include "common/definitions/printer_data_values.h"
#include "common/util/text.h"

namespace pella {

namespace {

// Bounds on counts a definition gives, far above what any printer has; a count beyond them is a
// broken definition, not a reason to allocate.
constexpr std::int32_t kMaxCharacterTables = 256;
constexpr std::int32_t kMaxPictures = 256;
constexpr std::int32_t kMaxFonts = 1024;

constexpr int kAnsiToOemMapSize = 256;
constexpr int kProportionalBinaryBytes = 2 * 224;   // widths of characters 32-255
constexpr int kUnicodeBinaryBytes = 2 * 1024;       // widths of characters 0-1023
constexpr int kWidthRowLength = 4 * kWidthsPerRow;  // hex digits in a text row
constexpr int kFormatTableReadSize = 300;
constexpr int kFormatNameSize = 16;
constexpr int kPictureSize = 32;
constexpr int kFontLineSize = 128;    // a Font<n> line
constexpr int kFaceSectionSize = 50;  // the face section a Font<n> line names: 49 characters
constexpr int kPackedFontLineSize = 1024;
constexpr int kPackedFontFields = 25;  // without the Unicode width table
constexpr int kFontValueSize = 128;    // one key of a face section
constexpr int kCsvFieldSize = 256;
constexpr int kFamilyCopyLength = 31;  // a code-page copy's family name is cut to this
constexpr char kRorerazizName[] = "Roreraziz";
constexpr int kRorerazizReplaced = 5;  // leading family characters the Roreraziz name replaces
constexpr int kRorerazizFamily = 319;  // build family (value 107) that offers Roreraziz copies

constexpr char kBarcodeFontsKey[] = "PrinterDriverData\\BarcodeFonts\\";
constexpr char kCommandFontsKey[] = "PrinterDriverData\\CommandFonts\\";

// A count of the definition: negative counts as 0, more than the bound is an error.
bool ReadCount(const char* section, const char* key, std::int32_t bound, DefinitionSource source,
               std::int32_t* count, DefinitionLoadError* error) {
  std::int32_t value = GetDefinitionInt(section, key, 0, source);
  if (value > bound) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue, "[%s] %s %d is more than %d",
                           section, key, value, bound);
    return false;
  }
  *count = value < 0 ? 0 : value;
  return true;
}

template <typename T>
T* AllocateTable(std::int32_t count, const char* what, DefinitionLoadError* error) {
  auto* table = static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * static_cast<std::size_t>(count)));
  if (!table)
    SetDefinitionLoadError(error, DefinitionLoadStatus::kOutOfMemory, "no memory for %d %s", count,
                           what);
  return table;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// ---- Character tables ----

bool LoadAnsiToOem(PrinterDefinition* d, int full_load, DefinitionLoadError* error) {
  std::int32_t count = 0;
  if (!ReadCount("AnsiToOem", "AnsiToOemNum", kMaxCharacterTables, d->source, &count, error))
    return false;
  d->ansi_to_oem_count = count;
  if (!full_load || count == 0) return true;
  d->ansi_to_oem = AllocateTable<AnsiToOemMap>(count, "AnsiToOem maps", error);
  if (!d->ansi_to_oem) return false;
  for (int i = 0; i < count; ++i) {
    AnsiToOemMap& table = d->ansi_to_oem[i];
    table.table_number = i;
    for (int c = 0; c < kAnsiToOemMapSize; ++c) table.map[c] = static_cast<std::uint8_t>(c);
    char key[24];
    FormatIndexedName(key, "AnsiToOem", i);
    char text[kAnsiToOemMapSize + 1];
    bool cut = false;
    int length = ReadDefinitionText("AnsiToOem", key, text, sizeof text, d->source, &cut);
    if (length < 0 || cut) {
      SetDefinitionLoadError(
          error, length < 0 ? DefinitionLoadStatus::kMissingValue : DefinitionLoadStatus::kBadValue,
          "[AnsiToOem] AnsiToOemNum is %d but %s is %s", count, key,
          length < 0 ? "missing" : "longer than 256 characters");
      return false;
    }
    std::memcpy(table.map, text, static_cast<std::size_t>(length));
    for (int c = 0; c < 32; ++c) table.map[c] = static_cast<std::uint8_t>(c);
  }
  return true;
}

// One text row: exactly 32 widths of four hex digits, stored from entry `first` on.
bool LoadWidthRow(const char* section, const char* key, std::int16_t* widths, int first,
                  DefinitionSource source, DefinitionLoadError* error) {
  char row[kWidthRowLength + 1];
  bool cut = false;
  int length = ReadDefinitionText(section, key, row, sizeof row, source, &cut);
  if (length <= 0) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kMissingValue,
                           "[%s] width row %s is missing", section, key);
    return false;
  }
  // Digit values by character, -1 for a character that is not a hex digit.
  static const auto kDigits = [] {
    std::array<signed char, 256> digits{};
    digits.fill(-1);
    for (int c = 0; c < 256; ++c)
      if (IsHexDigit(static_cast<char>(c))) digits[c] = static_cast<signed char>(HexDigitValue(c));
    return digits;
  }();
  bool hex = true;
  for (int i = 0; i < length; ++i) hex = hex && kDigits[static_cast<unsigned char>(row[i])] >= 0;
  if (cut || length != kWidthRowLength || !hex) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                           "[%s] width row %s must be %d widths of four hex digits", section, key,
                           kWidthsPerRow);
    return false;
  }
  for (int j = 0; j < kWidthsPerRow; ++j) {
    const char* digits = row + 4 * j;
    int value = 0;
    for (int d = 0; d < 4; ++d) value = value * 16 + kDigits[static_cast<unsigned char>(digits[d])];
    widths[first + j] = static_cast<std::int16_t>(value);
  }
  return true;
}

// A width table from its binary value (compiled sources) or its text rows. Text row i (from 1)
// holds the characters from 32 * (i - 1 + first_row_character / 32) on.
bool LoadWidths(const char* key, std::int16_t* widths, int entries, const char* section,
                DefinitionSource source, int binary_bytes, int first_binary_character, int rows,
                int first_row_character, DefinitionLoadError* error) {
  for (int i = 0; i < entries; ++i) widths[i] = kDefaultCharWidth;
  char name[64];
  std::snprintf(name, sizeof name, "%s_bin", key);
  std::uint8_t binary[kUnicodeBinaryBytes];
  int bytes =
      ReadDefinitionBinary(section, name, binary, static_cast<std::size_t>(binary_bytes), source);
  if (bytes >= 0) {
    if (bytes != binary_bytes) {
      if (bytes > binary_bytes)
        SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                               "[%s] %s holds more than %d bytes", section, name, binary_bytes);
      else
        SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                               "[%s] %s holds %d bytes instead of %d", section, name, bytes,
                               binary_bytes);
      return false;
    }
    for (int c = 0; c < binary_bytes / 2; ++c)
      widths[first_binary_character + c + 1] = LoadLe16(binary, 2 * static_cast<std::size_t>(c));
    return true;
  }
  for (int i = 1; i <= rows; ++i) {
    std::snprintf(name, sizeof name, "%s_%d", key, i);
    if (!LoadWidthRow(section, name, widths, first_row_character + kWidthsPerRow * (i - 1) + 1,
                      source, error))
      return false;
  }
  return true;
}

// One kind of width tables: the definition's own (read now) followed by room for the
// memory-card fonts' tables, every entry at the default width.
template <typename Table>
bool LoadWidthTableSet(PrinterDefinition* d, const char* section, const char* count_key,
                       const char* key_word, std::int32_t card_tables, int full_load,
                       std::int32_t* count, Table** tables,
                       int (*load)(const char*, Table*, const char*, DefinitionSource,
                                   DefinitionLoadError*),
                       DefinitionLoadError* error) {
  std::int32_t defined = 0;
  if (!ReadCount(section, count_key, kMaxCharacterTables, d->source, &defined, error)) return false;
  *count = defined + card_tables;
  if (!full_load || *count == 0) return true;
  *tables = AllocateTable<Table>(*count, "width tables", error);
  if (!*tables) return false;
  for (int i = 0; i < *count; ++i)
    for (std::int16_t& width : (*tables)[i].widths) width = kDefaultCharWidth;
  for (int n = 1; n <= defined; ++n) {
    char key[40];
    FormatIndexedName(key, key_word, n);
    if (!load(key, &(*tables)[n - 1], section, d->source, error)) return false;
  }
  return true;
}

bool LoadWidthTables(PrinterDefinition* d, const MemoryCardTotals& cards, int full_load,
                     DefinitionLoadError* error) {
  d->proportional_table_resolution =
      GetDefinitionInt("ProportTables", "ProportTableRes", 0, d->source);
  return LoadWidthTableSet(d, "ProportTables", "ProportTableNum", "ProportTable", cards.fonts,
                           full_load, &d->proportional_table_count, &d->proportional_tables,
                           LoadProportionalTable, error) &&
         LoadWidthTableSet(d, "UnicodeProportTables", "UnicodeProportTableNum",
                           "UnicodeProportTable", cards.unicode_tables, full_load,
                           &d->unicode_table_count, &d->unicode_tables,
                           LoadUnicodeProportionalTable, error);
}

// Format table n: a text of 256 '0' and '1', one per character code.
bool LoadFormatTable(PrinterDefinition* d, int n, FormatTable* table, DefinitionLoadError* error) {
  *table = FormatTable{};
  table->id = static_cast<std::int16_t>(kFirstDefinitionFormatId + n);
  char key[32];
  FormatIndexedName(key, "Name", n);
  ReadDefinitionText("FormatTables", key, table->name, kFormatNameSize, d->source);
  FormatIndexedName(key, "FormatTable", n);
  char text[kFormatTableReadSize];
  int length = ReadDefinitionText("FormatTables", key, text, sizeof text, d->source);
  bool binary = length == kFormatTableTextLength;
  for (int c = 0; binary && c < length; ++c) binary = text[c] == '0' || text[c] == '1';
  if (!binary) {
    SetDefinitionLoadError(
        error, length < 0 ? DefinitionLoadStatus::kMissingValue : DefinitionLoadStatus::kBadValue,
        "[FormatTables] %s must be %d characters of '0' and '1'", key, kFormatTableTextLength);
    return false;
  }
  // Line feed and carriage return can always be printed.
  for (int code : {'\n', '\r'}) text[code] = '1';
  for (int c = 0; c < kFormatTableTextLength; ++c)
    if (text[c] == '1') table->bitmap[c / 8] |= static_cast<std::uint8_t>(128 >> (c % 8));
  return true;
}

bool LoadFormatTables(PrinterDefinition* d, const MemoryCardTotals& cards, int full_load,
                      DefinitionLoadError* error) {
  std::int32_t defined = 0;
  if (!ReadCount("FormatTables", "FormatTablesNum", kMaxCharacterTables, d->source, &defined,
                 error))
    return false;
  d->format_table_count = defined + cards.formats;
  if (!full_load || d->format_table_count == 0) return true;
  d->format_tables = AllocateTable<FormatTable>(d->format_table_count, "format tables", error);
  if (!d->format_tables) return false;
  for (int n = 0; n < defined; ++n)
    if (!LoadFormatTable(d, n, &d->format_tables[n], error)) return false;
  return true;
}

// ---- Templates ----

bool LoadTemplatePool(PrinterDefinition* d, DefinitionLoadError* error) {
  ResolutionRecord& r = d->resolution;
  std::string pool(1, '\0');  // offset 0 stands for a missing template
  std::int32_t offsets[kTemplateCount] = {};
  std::string text(kTemplateReadSize, '\0');
  static const DefinitionKeyNames names(kTemplateCount,
                                        [](int i) { return TemplateName(kTemplateFirst + i); });
  const DefinitionSectionValues escapes("Escapes", d->source, names);
  for (int id = kFirstCommandTemplate; id <= kTemplateLast; ++id) {
    bool cut = false;
    int length =
        ReadDefinitionText(escapes, id - kTemplateFirst, text.data(), kTemplateReadSize, &cut);
    if (cut) {
      SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                             "[Escapes] %s is longer than %d characters", TemplateName(id),
                             kTemplateReadSize - 1);
      return false;
    }
    if (length <= 0) continue;
    offsets[id] = static_cast<std::int32_t>(pool.size());
    pool.append(text.data(), static_cast<std::size_t>(length) + 1);
  }
  if (pool.size() >= static_cast<std::size_t>(kTemplatePoolLimit)) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kTemplatePoolTooLarge,
                           "[Escapes] the templates take %zu bytes; at most %d fit", pool.size(),
                           kTemplatePoolLimit - 1);
    return false;
  }
  r.template_pool = static_cast<char*>(GlobalAlloc(GMEM_FIXED, pool.size()));
  if (!r.template_pool) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kOutOfMemory,
                           "no memory for the templates");
    return false;
  }
  std::memcpy(r.template_pool, pool.data(), pool.size());
  r.template_pool_size = static_cast<std::int32_t>(pool.size());
  for (int id = 0; id < kTemplateCount; ++id)
    r.template_offsets[id] = static_cast<std::int16_t>(offsets[id]);
  return true;
}

// ---- Fonts ----

// How fonts are stored for this job: the code pages the device mode selects and the Roreraziz
// copies of build family 319.
struct FontChoice {
  const PrinterDefinition* definition;
  const void* devmode;  // a driver device mode, or null
  bool roreraziz;       // store each font again under the Roreraziz name
  int selected_pages;   // code pages selected with CPSel0-CPSel15
  std::int32_t default_charset;

  // A job setting of the device mode; without one, the definition's default, as the device
  // mode the driver makes for a job that brings none would hold it.
  std::int32_t Setting(int id) const {
    return devmode ? GetDevModeSetting(devmode, id) : GetDefaultSetting(definition, id);
  }
};

FontChoice ChooseFonts(const PrinterDefinition* d, const void* devmode) {
  FontChoice choice{d, IsDriverDevMode(devmode) ? devmode : nullptr, false, 0, 0};
  choice.roreraziz = choice.devmode && ParseDecimal(GetInstallDefine(107)) == kRorerazizFamily &&
                     GetDevModeSetting(devmode, kParamSwitch2) != 0;
  for (int i = 0; i < kCodepageSlotCount; ++i)
    if (choice.Setting(kParamCPSel0 + i) != 0) ++choice.selected_pages;
  std::int32_t slot = choice.Setting(kParamCPDefault);
  if (slot < 0 || slot >= kCodepageSlotCount) slot = 0;
  choice.default_charset = d->codepages[slot].charset;
  return choice;
}

// Faces the engine builds for one stored font.
std::int32_t FontFaces(const FontRecord& font, std::int32_t use_vector) {
  return use_vector ? 1 : font.y_expansion_count;
}

// Appends the printer's records to the font table. The printer's fonts have the records that
// NumFontsNoCP and NumFontsCP allow; fonts beyond those are dropped, so that the memory-card,
// barcode and command fonts keep the room counted for them.
struct FontTable {
  ResolutionRecord* resolution;
  std::int32_t stored;
  std::int32_t device_fonts;
  std::int32_t use_vector;
  std::int32_t printer_font_limit;  // records the printer's own fonts may take

  void Store(const FontRecord& font) {
    if (stored >= printer_font_limit || stored >= resolution->font_capacity) return;
    resolution->fonts[stored++] = font;
    device_fonts += FontFaces(font, use_vector);
  }
};

// A printer font and its copies: itself for its own or the default code page, a Roreraziz copy
// of that, and a copy named after its code page when the job selects that page.
void StoreFontCopies(const PrinterDefinition* d, const FontChoice& choice, FontRecord font,
                     FontTable* table) {
  bool any_page = font.code_page == -1;
  if (any_page || font.code_page == choice.default_charset) {
    table->Store(font);
    if (choice.roreraziz) {
      char family[sizeof font.family + sizeof kRorerazizName];
      std::size_t length = std::strlen(font.family);
      std::snprintf(family, sizeof family, "%s%s", kRorerazizName,
                    font.family + (length < kRorerazizReplaced ? length : kRorerazizReplaced));
      CopyTextCut(font.family, sizeof font.family, family);
      table->Store(font);
    }
  }
  if (any_page) return;
  for (int slot = 0; slot < kCodepageSlotCount; ++slot) {
    if (d->codepages[slot].charset != font.code_page) continue;
    if (choice.Setting(kParamCPSel0 + slot) == 0) return;
    char family[sizeof font.family + sizeof d->codepages[slot].name + 4];
    std::snprintf(family, sizeof family, "%s (%s)", font.family, d->codepages[slot].name);
    CopyTextCut(font.family, kFamilyCopyLength + 1, family);
    table->Store(font);
    return;
  }
}

// Numbers of a font, in the order of its packed line, and their keys in a face section.
// clang-format off
enum FontField : int {
  kFamily, kOrigFaceName, kEsc, kWidth, kHeight, kMinWidth, kMinHeight, kExtLeading,
  kIntLeading, kDescent, kXExpansions, kYExpansions, kItalic, kBold, kVectorFont, kFontFamily,
  kProportTable, kAnsiToOem, kMinPitch, kMaxPitch, kFormat, kCodepage, kUnicode,
  kUnicodeEncoding, kDBCharWidth, kUnicodeProportTable, kFontFieldCount
};
constexpr const char* kFontKeys[kFontFieldCount] = {
    "Family",              "OrigFaceName",        "Esc",                 "Width",
    "Height",              "MinWidth",            "MinHeight",           "ExtLeading",
    "IntLeading",          "Descent",             "XExpansions",         "YExpansions",
    "bItalic",             "bBold",               "bVectorFont",         "FontFamily",
    "ProportTable",        "AnsiToOem",           "MinPitch",            "MaxPitch",
    "Format",              "Codepage",            "Unicode",             "UnicodeEncoding",
    "DBCharWidth",         "UnicodeProportTable",
};
// clang-format on

// The text of every field of a font, from its packed line or its own keys. Missing keys keep
// their defaults (Format 1000, Codepage -1, 0 for the others).
struct FontFields {
  std::string text[kFontFieldCount];
  bool present[kFontFieldCount] = {};
};

int CountCsvFields(const char* line) {
  char field[kCsvFieldSize];
  int position = 0, count = 0;
  auto length = static_cast<int>(std::strlen(line));
  while (position <= length) {
    NextCsvField(line, field, sizeof field, &position);
    ++count;
  }
  return count;
}

bool ReadFontFields(const char* face, DefinitionSource source, FontFields* fields,
                    DefinitionLoadError* error) {
  // The packed line's key "font" after the field keys.
  static const DefinitionKeyNames keys(
      kFontFieldCount + 1, [](int i) { return i < kFontFieldCount ? kFontKeys[i] : "font"; });
  const DefinitionSectionValues values(face, source, keys);
  char packed[kPackedFontLineSize];
  bool cut = false;
  int length = ReadDefinitionText(values, kFontFieldCount, packed, sizeof packed, &cut);
  if (length >= 0) {
    int count = CountCsvFields(packed);
    char field[kCsvFieldSize];
    int position = 0;
    for (int i = 0; i < kFontFieldCount && i < count; ++i) {
      NextCsvField(packed, field, sizeof field, &position);
      fields->text[i] = field;
      fields->present[i] = true;
    }
    int needed = kPackedFontFields + (ParseDecimal(fields->text[kUnicode].c_str()) != 0 ? 1 : 0);
    if (cut || count < needed) {
      SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                             "[%s] font has %d fields; %d are needed", face, count, needed);
      return false;
    }
    // In the packed line the Unicode width table is the field after DBCharWidth.
    return true;
  }
  for (int i = 0; i < kFontFieldCount; ++i) {
    char value[kFontValueSize];
    if (ReadDefinitionText(values, i, value, sizeof value) < 0) continue;
    fields->text[i] = value;
    fields->present[i] = true;
  }
  return true;
}

std::int16_t FieldInt(const FontFields& fields, int i, std::int16_t fallback) {
  return fields.present[i] ? static_cast<std::int16_t>(ParseDecimal(fields.text[i].c_str()))
                           : fallback;
}

bool FieldExpansions(const FontFields& fields, int i, std::uint8_t (&list)[kExpansionListSize],
                     const char* face, DefinitionLoadError* error) {
  std::memset(list, kExpansionEnd, sizeof list);
  if (!fields.present[i] || ParseExpansionList(list, fields.text[i].c_str())) return true;
  SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue, "[%s] %s '%s' is not a list", face,
                         kFontKeys[i], fields.text[i].c_str());
  return false;
}

struct FontLoad {
  PrinterDefinition* definition;
  int full_load;
  DefinitionLoadError* error;
};

bool LoadPrinterFonts(const FontLoad& load, const FontChoice& choice, const char* section,
                      std::int32_t num_fonts, FontTable* table) {
  PrinterDefinition* d = load.definition;
  for (int n = 0; n < num_fonts; ++n) {
    if (!load.full_load) {
      std::int32_t faces = 0;
      table->device_fonts +=
          LoadPrinterFont(n, table->use_vector, nullptr, &faces, section, d->source, load.error);
      continue;
    }
    FontRecord font;
    std::int32_t faces = 0;
    if (!LoadPrinterFont(n, table->use_vector, &font, &faces, section, d->source, load.error))
      return false;
    StoreFontCopies(d, choice, font, table);
  }
  return true;
}

}  // namespace

// ---- The fonts part ----

int LoadPrinterDefinitionFonts(PrinterDefinition* definition, const void* devmode, int full_load,
                               DefinitionLoadError* error) {
  if (!definition) return 0;
  PrinterDefinition* d = definition;
  d->magic = kDefinitionUnloaded;
  MemoryCardTotals cards{};
  std::int32_t custom_fonts =
      d->resolution.printer_constants[kParamCustomFonts - kPrinterConstantFirst];
  CountMemoryCardContents(devmode, d->data_file, &cards.formats, &cards.fonts, &cards.graphics,
                          &cards.unicode_tables, custom_fonts != 0);
  bool ok = LoadAnsiToOem(d, full_load, error) && LoadWidthTables(d, cards, full_load, error) &&
            LoadFormatTables(d, cards, full_load, error) &&
            LoadPictureList(&d->date_pictures, "DatePictures", d->source, error) &&
            LoadPictureList(&d->time_pictures, "TimePictures", d->source, error);
  if (ok) {
    // The device part read Resolutions and keeps one resolution.
    ok = d->resolution_count < 1 ||
         LoadResolutionFonts(d, "Resolution0", devmode, cards, full_load, error);
  }
  // A data file that names no compiled-in model overrides parts of the model it names; a
  // definition read from its own text has nothing to override.
  if (ok && !IsFileSource(d->source) && DefinitionIndexFromPath(d->data_file) == 0)
    ApplyOverrideFile(d->printer, d);
  if (ok)
    d->magic = kDefinitionLoaded;
  else
    ClearPrinterDefinition(d);
  ReleaseIniCache(true);
  return ok ? 1 : 0;
}

int LoadResolutionFonts(PrinterDefinition* definition, const char* section, const void* devmode,
                        const MemoryCardTotals& cards, int full_load, DefinitionLoadError* error) {
  PrinterDefinition* d = definition;
  ResolutionRecord& r = d->resolution;
  FontLoad load{d, full_load, error};
  auto constant = [&r](int id) -> std::int32_t& {
    return r.printer_constants[id - kPrinterConstantFirst];
  };
  auto fail = [&r]() {
    FreeResolutionTables(&r);
    return 0;
  };
  if (!LoadTemplatePool(d, error)) return fail();

  // How many fonts of each kind there will be.
  FontChoice choice = ChooseFonts(d, devmode);
  std::int32_t num_fonts = constant(kParamNumFonts);
  std::int32_t without_page = constant(kParamNumFontsNoCP);
  std::int32_t with_page = constant(kParamNumFontsCP);
  struct NamedCount {
    std::int32_t value;
    const char* name;
  };
  for (const NamedCount& count :
       {NamedCount{num_fonts, "NumFonts"}, NamedCount{without_page, "NumFontsNoCP"},
        NamedCount{with_page, "NumFontsCP"}}) {
    if (count.value < 0 || count.value > kMaxFonts) {
      SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                             "[ConstParams] %s %d is outside 0-%d", count.name, count.value,
                             kMaxFonts);
      return fail();
    }
  }
  std::int32_t value = 0;
  bool barcodes_in_data =
      ReadPrinterDataDword(d->printer, kBarcodeFontsKey, "BarcodeFontNum", &value);
  std::int32_t barcode_fonts =
      barcodes_in_data ? value
                       : LoadBarcodeFontsFromFile(d->data_file, nullptr, nullptr, nullptr, 0, 0, d);
  bool commands_in_data =
      ReadPrinterDataDword(d->printer, kCommandFontsKey, "CommandFontNum", &value);
  std::int32_t command_fonts =
      commands_in_data ? value : LoadCommandFontsFromFile(d->data_file, nullptr, nullptr, 0);
  // Counts kept in the printer's data are bounded like the definition's own.
  barcode_fonts = barcode_fonts < 0 ? 0 : (barcode_fonts > kMaxFonts ? kMaxFonts : barcode_fonts);
  command_fonts = command_fonts < 0 ? 0 : (command_fonts > kMaxFonts ? kMaxFonts : command_fonts);
  int copies = choice.roreraziz ? 2 : 1;
  // Fonts with a code page: themselves on the default page, one copy per selected page, and a
  // Roreraziz copy of those on the default page.
  std::int32_t printer_fonts = without_page * copies + (choice.selected_pages + copies) * with_page;
  std::int32_t capacity = cards.fonts + printer_fonts + command_fonts + barcode_fonts;

  FontTable table{&r, 0, 0, constant(kParamUseVector), printer_fonts};
  if (full_load && capacity > 0) {
    r.fonts = AllocateTable<FontRecord>(capacity, "font records", error);
    if (!r.fonts) return fail();
    r.font_capacity = capacity;
    if (barcode_fonts > 0) {
      r.barcode_fonts = AllocateTable<std::uint8_t>(barcode_fonts * kBarcodeFontRecordSize,
                                                    "bytes of barcode fonts", error);
      if (!r.barcode_fonts) return fail();
    }
    if (command_fonts > 0) {
      r.command_fonts = AllocateTable<std::uint8_t>(command_fonts * kCommandFontRecordSize,
                                                    "bytes of command fonts", error);
      if (!r.command_fonts) return fail();
    }
  }
  if (full_load || table.use_vector == 0) {
    if (!LoadPrinterFonts(load, choice, section, num_fonts, &table)) return fail();
  } else {
    table.device_fonts = capacity;
  }

  if (full_load && cards.graphics > 0) {
    r.memory_card_graphics =
        AllocateTable<MemoryCardGraphic>(cards.graphics, "card graphics", error);
    if (!r.memory_card_graphics) return fail();
  }
  // Memory-card contents: only the custom-font card, or the cards of slots 0-3.
  bool read_cards = IsDriverDevMode(devmode) && (full_load || table.use_vector == 0);
  if (read_cards) {
    MemoryCardCounters counters{};
    counters.formats = d->format_table_count - cards.formats;
    counters.width_tables = d->proportional_table_count - cards.fonts;
    counters.unicode_tables = d->unicode_table_count - cards.unicode_tables;
    counters.font_slot = table.stored;
    counters.device_fonts = table.device_fonts;
    int slots = constant(kParamCustomFonts) ? 1 : kMemoryCardSlotCount;
    for (int slot = 0; slot < slots; ++slot) {
      if (!LoadMemoryCardFile(d, full_load, devmode, slot, &counters)) {
        SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                               "the memory card of slot %d could not be read", slot);
        return fail();
      }
    }
    if (full_load) {
      table.stored = counters.font_slot;
      r.memory_card_graphic_count = counters.graphics;
    }
    table.device_fonts = counters.device_fonts;
  }

  // Barcode fonts and command fonts follow, from the printer's data when it counts them.
  if (full_load && barcode_fonts > 0 && r.font_capacity - table.stored >= barcode_fonts) {
    FontRecord* first = r.fonts + table.stored;
    int taken = barcodes_in_data ? LoadBarcodeFontsFromPrinterData(d, first, r.barcode_fonts,
                                                                   nullptr, barcode_fonts)
                                 : LoadBarcodeFontsFromFile(d->data_file, first, r.barcode_fonts,
                                                            nullptr, barcode_fonts, 0, d);
    r.barcode_font_count = taken;
    for (int i = 0; i < taken; ++i) table.device_fonts += FontFaces(first[i], table.use_vector);
    table.stored += taken;
  }
  if (full_load && command_fonts > 0 && r.font_capacity - table.stored >= command_fonts) {
    FontRecord* first = r.fonts + table.stored;
    int taken = commands_in_data
                    ? LoadCommandFontsFromPrinterData(d, first, r.command_fonts, command_fonts)
                    : LoadCommandFontsFromFile(d->data_file, first, r.command_fonts, command_fonts);
    r.command_font_count = taken;
    for (int i = 0; i < taken; ++i) table.device_fonts += FontFaces(first[i], table.use_vector);
    table.stored += taken;
  }

  constant(kParamNumFonts) = table.stored;
  r.device_font_count = table.device_fonts;
  FreeCachedItems(d);
  FreeRfidSingleSlots(d);
  return 1;
}

int GetEscapeTemplate(int id, char* buffer, const char* section, DefinitionSource source) {
  if (id < kFirstCommandTemplate || id > kTemplateLast || !buffer) return 0;
  return GetDefinitionString(section, TemplateName(id), buffer, kTemplateReadSize, source);
}

int LoadPrinterFont(int n, int vector_fonts, FontRecord* record, std::int32_t* device_font_count,
                    const char* section, DefinitionSource source, DefinitionLoadError* error) {
  if (device_font_count) *device_font_count = 0;
  char key[24];
  FormatIndexedName(key, "Font", n);
  char line[kFontLineSize];
  int length = ReadDefinitionText(section, key, line, sizeof line, source);
  char face[kFaceSectionSize];
  char field[kCsvFieldSize];
  int position = 0;
  NextCsvField(length > 0 ? line : "", field, sizeof field, &position);
  CopyTextCut(face, sizeof face, field);
  std::int32_t line_count = NextCsvInt(length > 0 ? line : "", field, sizeof field, &position);
  if (!record) {
    if (device_font_count) *device_font_count = line_count;
    return line_count;
  }
  *record = FontRecord{};
  if (length <= 0 || !face[0]) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kMissingValue,
                           "[%s] NumFonts counts font %d but %s names no face section", section, n,
                           key);
    return 0;
  }
  FontFields fields;
  if (!ReadFontFields(face, source, &fields, error)) return 0;
  FontRecord& font = *record;
  font.font_number = static_cast<std::int16_t>(n);
  font.memory_card_slot = font.barcode_font_number = font.command_font_number = -1;
  CopyTextCut(font.family, sizeof font.family, fields.text[kFamily].c_str());
  CopyTextCut(font.original_face, sizeof font.original_face, fields.text[kOrigFaceName].c_str());
  CopyTextCut(font.selection, sizeof font.selection, fields.text[kEsc].c_str());
  font.width = FieldInt(fields, kWidth, 0);
  font.height = FieldInt(fields, kHeight, 0);
  font.min_width = FieldInt(fields, kMinWidth, 0);
  font.min_height = FieldInt(fields, kMinHeight, 0);
  font.external_leading = FieldInt(fields, kExtLeading, 0);
  font.internal_leading = FieldInt(fields, kIntLeading, 0);
  font.descent = FieldInt(fields, kDescent, 0);
  if (!FieldExpansions(fields, kXExpansions, font.x_expansions, face, error) ||
      !FieldExpansions(fields, kYExpansions, font.y_expansions, face, error))
    return 0;
  font.italic = FieldInt(fields, kItalic, 0);
  font.bold = FieldInt(fields, kBold, 0);
  font.vector_font = FieldInt(fields, kVectorFont, 0);
  font.font_family = static_cast<std::uint8_t>(FieldInt(fields, kFontFamily, 0));
  font.ansi_to_oem = FieldInt(fields, kAnsiToOem, 0);
  font.min_pitch = FieldInt(fields, kMinPitch, 0);
  font.max_pitch = FieldInt(fields, kMaxPitch, 0);
  font.format_id = FieldInt(fields, kFormat, kFirstDefinitionFormatId);
  font.code_page = FieldInt(fields, kCodepage, -1);
  font.unicode = FieldInt(fields, kUnicode, 0);
  font.unicode_encoding = FieldInt(fields, kUnicodeEncoding, 0);
  font.double_byte_width = FieldInt(fields, kDBCharWidth, 0);
  font.width_table =
      font.unicode ? FieldInt(fields, kUnicodeProportTable, 0) : FieldInt(fields, kProportTable, 0);
  while (font.y_expansion_count < kExpansionListSize &&
         font.y_expansions[font.y_expansion_count] != kExpansionEnd)
    ++font.y_expansion_count;
  if (font.height == 0 || font.width == 0) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kBadFont,
                           "[%s] font %d has height %d and width %d; both must be nonzero", face, n,
                           font.height, font.width);
    return 0;
  }
  if (device_font_count) *device_font_count = vector_fonts ? 1 : font.y_expansion_count;
  return 1;
}

int LoadPictureList(PictureList* pictures, const char* section, DefinitionSource source,
                    DefinitionLoadError* error) {
  *pictures = PictureList{};
  std::int32_t count = 0;
  if (!ReadCount(section, "NumPictures", kMaxPictures, source, &count, error)) return 0;
  if (count == 0) return 1;
  pictures->entries = AllocateTable<DateTimePicture>(count, "pictures", error);
  if (!pictures->entries) return 0;
  pictures->count = count;
  for (int i = 0; i < count; ++i) {
    char key[24];
    FormatIndexedName(key, "Picture", i);
    bool cut = false;
    if (ReadDefinitionText(section, key, pictures->entries[i].text, kPictureSize, source, &cut) <=
            0 ||
        cut) {
      SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                             "[%s] NumPictures is %d but %s is missing or longer than %d "
                             "characters",
                             section, count, key, kPictureSize - 1);
      return 0;
    }
  }
  return 1;
}

int LoadProportionalTable(const char* key, ProportionalWidthTable* table, const char* section,
                          DefinitionSource source, DefinitionLoadError* error) {
  return LoadWidths(key, table->widths, 257, section, source, kProportionalBinaryBytes, 32,
                    kProportionalRows, kWidthsPerRow, error)
             ? 1
             : 0;
}

int LoadUnicodeProportionalTable(const char* key, UnicodeWidthTable* table, const char* section,
                                 DefinitionSource source, DefinitionLoadError* error) {
  return LoadWidths(key, table->widths, 1025, section, source, kUnicodeBinaryBytes, 0, kUnicodeRows,
                    0, error)
             ? 1
             : 0;
}

int ParseExpansionList(std::uint8_t (&list)[kExpansionListSize], const char* text) {
  std::int32_t values[kExpansionListSize - 1];
  if (ParseNumberList(text, values, kExpansionListSize - 1, kExpansionEnd) < 0) return 0;
  for (int i = 0; i < kExpansionListSize - 1; ++i) list[i] = static_cast<std::uint8_t>(values[i]);
  list[kExpansionListSize - 1] = kExpansionEnd;
  return 1;
}

int GetExpansionList(const char* section, std::uint8_t (&list)[kExpansionListSize], const char* key,
                     DefinitionSource source) {
  std::memset(list, kExpansionEnd, sizeof list);
  char text[kFontValueSize];
  if (ReadDefinitionText(section, key, text, sizeof text, source) < 0) return 0;
  return ParseExpansionList(list, text);
}

void ParseCodeBitmap(std::uint8_t (&bitmap)[kCodeBitmapSize], const char* text) {
  std::memset(bitmap, 0, sizeof bitmap);
  std::int32_t codes[256];
  int count = ParseNumberList(text, codes, 256, -1);
  for (int i = 0; i < count; ++i)
    if (codes[i] >= 0 && codes[i] <= 255)
      bitmap[codes[i] / 8] |= static_cast<std::uint8_t>(128 >> (codes[i] % 8));
  for (int code : {'\n', '\r'}) bitmap[code / 8] |= static_cast<std::uint8_t>(128 >> (code % 8));
}

int DecodeEscapedText(const char* text, char* buffer, std::size_t buffer_size) {
  if (!buffer || buffer_size == 0) return 0;
  std::size_t out = 0;
  auto put = [&](int c) {
    if (out + 1 < buffer_size) buffer[out++] = static_cast<char>(c);
  };
  for (std::size_t i = 0; text && text[i]; ++i) {
    char c = text[i];
    if (c != '\\' || text[i + 1] == '\0') {
      put(c);
      continue;
    }
    char next = text[i + 1];
    if (next >= '0' && next <= '9') {
      // Up to three digits as an octal number, modulo 256.
      int value = 0;
      std::size_t j = i + 1;
      for (int digits = 0; digits < 3 && text[j] >= '0' && text[j] <= '9'; ++digits, ++j)
        value = value * 8 + (text[j] - '0');
      put(value & 0xFF);
      i = j - 1;
      continue;
    }
    // clang-format off
    switch (next) {
      case '\\': put('\\'); break;
      case 'e': put(27); break;
      case 'n': put('\n'); break;
      case 'r': put('\r'); break;
      case 't': put('\t'); break;
      default: put('\\'); continue;  // the next character is copied on its own turn
    }
    // clang-format on
    ++i;
  }
  buffer[out] = '\0';
  return static_cast<int>(out);
}

int GetUnescapedString(const char* section, const char* key, char* buffer, std::size_t buffer_size,
                       DefinitionSource source) {
  if (buffer && buffer_size) buffer[0] = '\0';
  char text[kUnescapedStringSize];
  if (ReadDefinitionText(section, key, text, sizeof text, source) < 0) return -1;
  return DecodeEscapedText(text, buffer, buffer_size);
}

void FreeResolutionTables(ResolutionRecord* resolution) {
  if (!resolution) return;
  ResolutionRecord& r = *resolution;
  for (void* block : {static_cast<void*>(r.template_pool), static_cast<void*>(r.fonts),
                      static_cast<void*>(r.barcode_fonts), static_cast<void*>(r.command_fonts),
                      static_cast<void*>(r.barcodes)})
    if (block) GlobalFree(block);
  if (r.memory_card_graphics) {
    // Every record of the block, filled or not: a failed card read leaves names behind the count.
    std::size_t records = GlobalSize(r.memory_card_graphics) / sizeof(MemoryCardGraphic);
    for (std::size_t i = 0; i < records; ++i)
      if (r.memory_card_graphics[i].name) GlobalFree(r.memory_card_graphics[i].name);
    GlobalFree(r.memory_card_graphics);
  }
  r.template_pool = nullptr;
  r.template_pool_size = 0;
  std::memset(r.template_offsets, 0, sizeof r.template_offsets);
  r.fonts = nullptr;
  r.font_capacity = 0;
  r.device_font_count = 0;
  r.barcode_fonts = nullptr;
  r.barcode_font_count = 0;
  r.command_fonts = nullptr;
  r.command_font_count = 0;
  r.memory_card_graphics = nullptr;
  r.memory_card_graphic_count = 0;
  r.barcodes = nullptr;
  r.barcode_count = 0;
}

void FreeRfidDataSlot(RfidDataSlot* slot) {
  if (slot->block) GlobalFree(slot->block);
  *slot = RfidDataSlot{};
}

void FreeCachedItems(PrinterDefinition* definition) {
  if (!definition) return;
  for (RfidDataSlot& slot : definition->rfid_data) FreeRfidDataSlot(&slot);
}

void FreeRfidSingleSlots(PrinterDefinition* definition) {
  if (!definition) return;
  for (RfidDataSlot& slot : definition->rfid_single) FreeRfidDataSlot(&slot);
}

const FontRecord* GetFontRecordAt(const PrinterDefinition* definition, int index) {
  if (!definition || !definition->resolution.fonts || index < 0) return nullptr;
  if (index >= GetPrinterConstant(definition, kParamNumFonts)) return nullptr;
  if (index >= definition->resolution.font_capacity) return nullptr;
  return &definition->resolution.fonts[index];
}

const AnsiToOemMap* GetAnsiToOemTable(const PrinterDefinition* definition, std::int32_t index) {
  if (!definition || !definition->ansi_to_oem || index < 0 ||
      index >= definition->ansi_to_oem_count)
    return nullptr;
  return &definition->ansi_to_oem[index];
}

}  // namespace pella
