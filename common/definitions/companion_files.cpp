// Barcode fonts and command fonts: their stored records, the .BAR and .CMF files beside the
// data file and the printer's data that replaces them once the configuration library has
// written it.
#include "common/definitions/companion_files.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/printer_definition.h"
#include "common/util/text.h"
#include "win/spooler.h"

namespace pella {

namespace {

constexpr int kSectionNameSize = 32;
constexpr int kCompanionPathSize = kDataFilePathSize + 8;  // the data file with another extension
constexpr int kBarcodeFontNameSize = 39;                   // BARFONT<n>/Name: 38 characters
constexpr int kFamilySize = 40;                            // a font record's family: 39 characters
constexpr int kFileTextSize = 255;  // Prefix/Suffix of type 1: 254 characters
// Prefix/Suffix with escapes: room for the longest text the writer makes (every one of the
// field's 255 bytes escaped), which the INI reader keeps at n - 2 characters.
constexpr int kEscapedTextSize = kEscapedCommandTextChars + 3;
constexpr int kCommandFontSize = 20;            // nominal width and height of a command font
constexpr std::uint32_t kMaxNameBytes = 4096;   // a printer-data Name longer than this is refused
constexpr std::int32_t kNoStripBarcodeId = 22;  // PDF417 keeps its trailing spaces by default
constexpr std::int32_t kTallBarcodeFlags = 12;  // flags that add room for the readable line

constexpr char kBarcodeFontsKey[] = "PrinterDriverData\\BarcodeFonts\\";
constexpr char kCommandFontsKey[] = "PrinterDriverData\\CommandFonts\\";
constexpr char kUseHeightFace[] = "Courier New";
constexpr char kBarcodeFace[] = "Arial";

}  // namespace

// kind 0 linear, 1 PDF417 family, 2 MaxiCode, 3 DataMatrix, 4 QR, 5 RSS
// clang-format off
const BarcodeKindField kBarcodeKindFields[kBarcodeKindFieldCount] = {
    {0, "Height", 0, 4},    {0, "Ratio", 4, 4},      {0, "Expansion", 8, 2},  {0, "Flags", 12, 4},
    {1, "Height", 0, 2},    {1, "Width", 2, 2},      {1, "Security", 4, 2},   {1, "Columns", 6, 2},
    {1, "Rows", 8, 2},      {1, "Flags", 12, 4},
    {2, "Mode", 0, 2},      {2, "Flags", 4, 4},
    {3, "Width", 0, 2},     {3, "Height", 2, 2},     {3, "Columns", 4, 2},    {3, "Rows", 6, 2},
    {3, "FormatID", 8, 2},  {3, "ECC", 10, 2},       {3, "Border", 12, 2},    {3, "Mirror", 14, 2},
    {3, "Inverse", 16, 2},  {3, "QuietZone", 18, 2}, {3, "Flags", 20, 4},
    {4, "Model", 0, 2},     {4, "Correction", 2, 2}, {4, "Mask", 4, 2},       {4, "Expansion", 6, 2},
    {4, "Flags", 8, 4},
    {5, "Height", 0, 4},    {5, "RSSType", 4, 4},    {5, "Expansion", 8, 2},  {5, "Flags", 12, 4},
};
// clang-format on

namespace {

// Offsets of a block's fields that size the font.
constexpr int kLinearHeight = 0, kLinearExpansion = 8, kLinearFlags = 12;
// PDF417 blocks begin with Height and Width, DataMatrix blocks with Width and Height.
constexpr int kSymbolWidth = 0, kSymbolHeight = 2;
constexpr int kQrExpansion = 6;
constexpr int kRssHeight = 0, kRssExpansion = 8, kRssFlags = 12;

// Module width of a linear barcode's narrowest element, by barcode id.
std::int32_t ModuleFactor(std::int32_t barcode_id) {
  switch (barcode_id) {
    case 1:
    case 2:
    case 3:
    case 4:
      return 8;
    case 5:
      return 28;
    case 6:
      return 9;
    case 7:
    case 8:
    case 11:
      return 7;
    case 9:
      return 4;
    default:
      return 14;
  }
}

bool ValidKind(std::int32_t kind) {
  return kind >= 0 && kind < kBarcodeFontKinds;
}

// The Expansion of a stored record's block (kinds 0, 4 and 5 have one).
std::int32_t BlockExpansion(const std::uint8_t* record) {
  std::int32_t kind = LoadLe32(record, kBarcodeFontKind);
  const std::uint8_t* block = record + kBarcodeKindBlockOffset[kind];
  switch (kind) {
    case 0:
      return LoadLe16(block, kLinearExpansion);
    case 4:
      return LoadLe16(block, kQrExpansion);
    case 5:
      return LoadLe16(block, kRssExpansion);
    default:
      return 0;
  }
}

// The device font a barcode font offers, from its stored record (kind already checked).
FontRecord BarcodeFontFace(int position, const char* name, const std::uint8_t* record,
                           std::int32_t expansion) {
  FontRecord font{};
  font.font_number = static_cast<std::int16_t>(position & 0xFF);
  font.barcode_font_number = static_cast<std::int16_t>(position);
  font.memory_card_slot = font.command_font_number = -1;
  CopyTextCut(font.family, kFamilySize, name);
  std::memset(font.x_expansions, kExpansionEnd, sizeof font.x_expansions);
  std::memset(font.y_expansions, kExpansionEnd, sizeof font.y_expansions);
  font.x_expansions[0] = font.y_expansions[0] = 1;
  font.y_expansion_count = 1;
  bool use_height = LoadLe16(record, kBarcodeFontUseHeight) != 0;
  CopyTextCut(font.original_face, sizeof font.original_face,
              use_height ? kUseHeightFace : kBarcodeFace);
  font.font_family = static_cast<std::uint8_t>(use_height ? '1' : ' ');
  font.vector_font = use_height ? 2 : 0;

  // Sizes are worked out in 64 bits: a file may give any Expansion and Height, and only the
  // 16 bits the font record keeps are stored.
  std::int64_t width = std::int64_t{expansion} * 3 / 2 + 1;
  std::int64_t height = 20;
  std::int64_t min_width = width, min_height = height;
  std::int32_t kind = LoadLe32(record, kBarcodeFontKind);
  const std::uint8_t* block = record + kBarcodeKindBlockOffset[kind];
  if (!use_height) {
    switch (kind) {
      case 0: {
        width = std::int64_t{expansion} * ModuleFactor(LoadLe16(record, kBarcodeFontId));
        height = LoadLe32(block, kLinearHeight);
        if (LoadLe32(block, kLinearFlags) & kTallBarcodeFlags)
          height += std::int64_t{expansion} * 10;
        min_width = min_height = 1;
        break;
      }
      case 1:
      case 3:
        // PDF417 and DataMatrix: ten dots for each unit of the block's first two numbers.
        width = min_width = 10 * LoadLe16(block, kSymbolWidth);
        height = min_height = 10 * LoadLe16(block, kSymbolHeight);
        break;
      case 2:
        width = height = min_width = min_height = 20;
        break;
      case 4:
        width = height = min_width = min_height = 10 * LoadLe16(block, kQrExpansion);
        break;
      case 5:
        width = 4 * (LoadLe16(block, kRssExpansion) * 3 / 2 + 1);
        height = LoadLe32(block, kRssHeight);
        if (LoadLe32(block, kRssFlags) & kTallBarcodeFlags)
          height += std::int64_t{LoadLe16(block, kRssExpansion)} * 10;
        min_width = min_height = 1;
        break;
    }
  }
  font.width = static_cast<std::int16_t>(width);
  font.height = static_cast<std::int16_t>(height);
  font.min_width = static_cast<std::int16_t>(min_width);
  font.min_height = static_cast<std::int16_t>(min_height);
  return font;
}

// Stores one barcode font into the outputs given, at `position`.
void StoreBarcodeFont(int position, const char* name, const std::uint8_t* record,
                      std::int32_t expansion, FontRecord* fonts, std::uint8_t* records40,
                      std::uint8_t* records108) {
  std::int32_t kind = LoadLe32(record, kBarcodeFontKind);
  if (fonts) fonts[position] = BarcodeFontFace(position, name, record, expansion);
  if (records40) {
    std::uint8_t* out = records40 + static_cast<std::size_t>(position) * kBarcodeFontRecordSize;
    std::memset(out, 0, kBarcodeFontRecordSize);
    std::memcpy(out, record, kBarcodeFontHeaderSize);
    std::memcpy(out + kBarcodeFontHeaderSize, record + kBarcodeKindBlockOffset[kind],
                static_cast<std::size_t>(kBarcodeKindBlockSize[kind]));
  }
  if (records108)
    std::memcpy(records108 + static_cast<std::size_t>(position) * kBarcodeFontStoredSize, record,
                kBarcodeFontStoredSize);
}

// A stored record rebuilt with only its header and its kind's block, as every writer leaves it.
void NormaliseBarcodeRecord(const std::uint8_t* in, std::uint8_t* out) {
  std::int32_t kind = LoadLe32(in, kBarcodeFontKind);
  std::memset(out, 0, kBarcodeFontStoredSize);
  StoreLe32(out, kBarcodeFontKind, kind);
  StoreLe16(out, kBarcodeFontId, LoadLe16(in, kBarcodeFontId));
  StoreLe16(out, kBarcodeFontUseHeight, LoadLe16(in, kBarcodeFontUseHeight));
  StoreLe32(out, kBarcodeFontJoinMode, LoadLe32(in, kBarcodeFontJoinMode));
  StoreLe16(out, kBarcodeFontStripTrailingSpaces, LoadLe16(in, kBarcodeFontStripTrailingSpaces));
  std::memcpy(out + kBarcodeKindBlockOffset[kind], in + kBarcodeKindBlockOffset[kind],
              static_cast<std::size_t>(kBarcodeKindBlockSize[kind]));
}

// A BARFONT<n> section as a stored record.
void ReadBarcodeFontSection(const char* section, DefinitionSource source, std::uint8_t* record) {
  std::memset(record, 0, kBarcodeFontStoredSize);
  std::int32_t kind = GetDefinitionInt(section, "Kind", 0, source);
  if (!ValidKind(kind)) kind = 0;
  std::int32_t id = GetDefinitionInt(section, "ID", 0, source);
  StoreLe32(record, kBarcodeFontKind, kind);
  StoreLe16(record, kBarcodeFontId, id);
  StoreLe16(record, kBarcodeFontUseHeight, GetDefinitionInt(section, "UseHeight", 0, source));
  StoreLe32(record, kBarcodeFontJoinMode, GetDefinitionInt(section, "JoinMode", 0, source));
  StoreLe16(
      record, kBarcodeFontStripTrailingSpaces,
      GetDefinitionInt(section, "StripTrailingSpaces", id == kNoStripBarcodeId ? 0 : 1, source));
  std::uint8_t* block = record + kBarcodeKindBlockOffset[kind];
  for (const BarcodeKindField& field : kBarcodeKindFields) {
    if (field.kind != kind) continue;
    std::int32_t value = GetDefinitionInt(section, field.key, 0, source);
    if (field.bytes == 2)
      StoreLe16(block, field.offset, value);
    else
      StoreLe32(block, field.offset, value);
  }
}

// ---- Printer data ----

// A value of the printer's data that must have the type and exactly the size given.
bool ReadPrinterDataRecord(HANDLE printer, const char* key, const char* name, std::uint8_t* out,
                           DWORD size) {
  DWORD type = REG_NONE, needed = 0;
  std::memset(out, 0, size);
  DWORD status = GetPrinterDataExA(printer, key, name, &type, out, size, &needed);
  if (status == ERROR_SUCCESS && type == REG_BINARY && needed == size) return true;
  std::memset(out, 0, size);
  return false;
}

// A string value of the printer's data, read into room for the longest name taken, cut to
// out_size - 1 characters. False when it is missing, empty, not a string or implausibly long (it
// does not fit the room). One read serves: each is a transaction of the spooler's store.
bool ReadPrinterDataName(HANDLE printer, const char* key, char* out, std::size_t out_size) {
  out[0] = '\0';
  DWORD type = REG_NONE, needed = 0;
  std::vector<std::uint8_t> text(kMaxNameBytes + 1, 0);
  DWORD status =
      GetPrinterDataExA(printer, key, "Name", &type, text.data(), kMaxNameBytes, &needed);
  if (status != ERROR_SUCCESS || needed == 0 || needed > kMaxNameBytes || type != REG_SZ)
    return false;
  CopyTextCut(out, out_size, reinterpret_cast<const char*>(text.data()));
  return true;
}

// Entry n of a font list in the printer's data (key list_key + n): its Name, cut to the
// family's 39 characters, and its Data record of exactly `size` bytes. False when either is
// missing or not what it must be.
bool ReadFontEntry(HANDLE printer, const char* list_key, int n, char (&name)[kFamilySize],
                   std::uint8_t* record, DWORD size) {
  char key[64];
  std::snprintf(key, sizeof key, "%s%d", list_key, n);
  return ReadPrinterDataName(printer, key, name, sizeof name) &&
         ReadPrinterDataRecord(printer, key, "Data", record, size);
}

// ---- Command fonts ----

// The device font a command font offers.
FontRecord CommandFontFace(int position, const char* name) {
  FontRecord font{};
  font.font_number = static_cast<std::int16_t>(position);
  font.command_font_number = static_cast<std::int16_t>(position);
  font.memory_card_slot = font.barcode_font_number = -1;
  CopyTextCut(font.family, kFamilySize, name);
  font.width = font.height = font.min_width = font.min_height = kCommandFontSize;
  std::memset(font.x_expansions, kExpansionEnd, sizeof font.x_expansions);
  std::memset(font.y_expansions, kExpansionEnd, sizeof font.y_expansions);
  font.x_expansions[0] = font.y_expansions[0] = 1;
  font.y_expansion_count = 1;
  CopyTextCut(font.original_face, sizeof font.original_face, kUseHeightFace);
  font.font_family = '1';
  font.vector_font = 2;
  return font;
}

// A prefix or suffix of a COMMAND_FONT<n> section into its 256-byte field.
void ReadCommandText(const char* section, const char* key, std::int32_t type,
                     DefinitionSource source, std::uint8_t* field) {
  std::memset(field, 0, kCommandFontTextSize);
  if (type == kCommandTextNone) return;
  if (type == kCommandTextFile) {
    ReadDefinitionText(section, key, reinterpret_cast<char*>(field), kFileTextSize, source);
    return;
  }
  char escaped[kEscapedTextSize];
  if (ReadDefinitionText(section, key, escaped, sizeof escaped - 1, source) < 0) return;
  DecodeHexEscapes(escaped, reinterpret_cast<char*>(field), kCommandFontTextSize);
}

bool EndsWithNoCase(const char* text, const char* ending) {
  std::size_t length = std::strlen(text), size = std::strlen(ending);
  return length >= size && CompareTextNoCase(text + length - size, ending, -1) == 0;
}

bool IsHexDigitChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

// ---- Barcode fonts ----

int GetBarcodeFontFilePath(const char* data_file, char* buffer, int length) {
  if (!MakeCompanionPath(data_file, buffer, length, ".BAR")) return 0;
  // Installations that ship their barcode fonts as .BA0 leave the .BAR without any.
  if (GetIniString("BARFONT0", "ID", nullptr, 0, buffer) <= 0 &&
      GetIniString("NULL", "ID", nullptr, 0, buffer) <= 0) {
    std::size_t size = std::strlen(buffer);
    if (size > 0) buffer[size - 1] = '0';
  }
  return 1;
}

int LoadBarcodeFontsFromFile(const char* path, FontRecord* fonts, std::uint8_t* records40,
                             std::uint8_t* records108, int capacity, int path_is_file,
                             const PrinterDefinition* barcode_list) {
  if (!path) return 0;
  char file[kCompanionPathSize];
  if (path_is_file)
    CopyTextCut(file, sizeof file, path);
  else if (!GetBarcodeFontFilePath(path, file, sizeof file))
    return 0;
  DefinitionSource source = SourceFromPath(file);
  bool counting = !fonts && !records40 && !records108;
  int taken = 0;
  for (int n = 0; n < kMaxCardSections; ++n) {
    char section[kSectionNameSize];
    FormatIndexedName(section, "BARFONT", n);
    if (GetIniString(section, "ID", nullptr, 0, file) <= 0) break;
    std::int32_t id = GetDefinitionInt(section, "ID", 0, source);
    if (barcode_list && !FindBarcodeById(barcode_list, id)) continue;
    if (counting) {
      ++taken;
      continue;
    }
    if (taken >= capacity) break;
    std::uint8_t record[kBarcodeFontStoredSize];
    ReadBarcodeFontSection(section, source, record);
    char name[kBarcodeFontNameSize];
    ReadDefinitionText(section, "Name", name, sizeof name, source);
    StoreBarcodeFont(taken, name, record, GetDefinitionInt(section, "Expansion", 0, source), fonts,
                     records40, records108);
    ++taken;
  }
  return taken;
}

int LoadBarcodeFontsFromPrinterData(const PrinterDefinition* definition, FontRecord* fonts,
                                    std::uint8_t* records40, std::uint8_t* records108, int count) {
  if (!definition || !definition->printer) return 0;
  int taken = 0;
  for (int n = 0; n < count; ++n) {
    std::uint8_t stored[kBarcodeFontStoredSize];
    char name[kFamilySize];
    if (!ReadFontEntry(definition->printer, kBarcodeFontsKey, n, name, stored, sizeof stored) ||
        !ValidKind(LoadLe32(stored, kBarcodeFontKind)))
      continue;
    std::uint8_t record[kBarcodeFontStoredSize];
    NormaliseBarcodeRecord(stored, record);
    StoreBarcodeFont(taken, name, record, BlockExpansion(record), fonts, records40, records108);
    ++taken;
  }
  return taken;
}

// ---- Command fonts ----

int LoadCommandFontsFromFile(const char* data_file, FontRecord* fonts, std::uint8_t* records528,
                             int capacity) {
  if (!data_file) return 0;
  char file[kCompanionPathSize];
  if (EndsWithNoCase(data_file, ".drs"))
    CopyTextCut(file, sizeof file, data_file);
  else if (!MakeCompanionPath(data_file, file, sizeof file, ".CMF"))
    return 0;
  DefinitionSource source = SourceFromPath(file);
  bool counting = !fonts && !records528;
  int taken = 0;
  for (int n = 0; n < kMaxCardSections; ++n) {
    char section[kSectionNameSize];
    FormatIndexedName(section, "COMMAND_FONT", n);
    char name[kFamilySize];
    if (ReadDefinitionText(section, "Name", name, sizeof name, source) <= 0) break;
    if (counting) {
      ++taken;
      continue;
    }
    if (taken >= capacity) break;
    if (fonts) fonts[taken] = CommandFontFace(taken, name);
    if (records528) {
      std::uint8_t* record = records528 + static_cast<std::size_t>(taken) * kCommandFontRecordSize;
      std::memset(record, 0, kCommandFontRecordSize);
      std::int32_t prefix_type = GetDefinitionInt(section, "PrefixType", 0, source);
      std::int32_t suffix_type = GetDefinitionInt(section, "SuffixType", 0, source);
      StoreLe32(record, kCommandFontJoinMode, GetDefinitionInt(section, "JoinMode", 0, source));
      StoreLe32(record, kCommandFontLocation, GetDefinitionInt(section, "Location", 0, source));
      StoreLe32(record, kCommandFontPrefixType, prefix_type);
      StoreLe32(record, kCommandFontSuffixType, suffix_type);
      ReadCommandText(section, "Prefix", prefix_type, source, record + kCommandFontPrefix);
      ReadCommandText(section, "Suffix", suffix_type, source, record + kCommandFontSuffix);
    }
    ++taken;
  }
  return taken;
}

int LoadCommandFontsFromPrinterData(const PrinterDefinition* definition, FontRecord* fonts,
                                    std::uint8_t* records528, int count) {
  if (!definition || !definition->printer) return 0;
  int taken = 0;
  for (int n = 0; n < count; ++n) {
    std::uint8_t record[kCommandFontRecordSize];
    char name[kFamilySize];
    if (!ReadFontEntry(definition->printer, kCommandFontsKey, n, name, record, sizeof record))
      continue;
    // The texts are sent as C strings: each ends within its field.
    record[kCommandFontPrefix + kCommandFontTextSize - 1] = 0;
    record[kCommandFontSuffix + kCommandFontTextSize - 1] = 0;
    if (fonts) fonts[taken] = CommandFontFace(taken, name);
    if (records528)
      std::memcpy(records528 + static_cast<std::size_t>(taken) * kCommandFontRecordSize, record,
                  kCommandFontRecordSize);
    ++taken;
  }
  return taken;
}

// ---- Escapes ----

int DecodeHexEscapes(const char* text, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return 0;
  std::size_t out = 0;
  for (std::size_t i = 0; text && text[i] && out + 1 < size; ++i) {
    char c = text[i];
    if (c == '\\' && text[i + 1] == '\\') {
      ++i;
    } else if (c == '\\' && IsHexDigitChar(text[i + 1]) && IsHexDigitChar(text[i + 2])) {
      c = static_cast<char>(HexDigitValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                            HexDigitValue(static_cast<unsigned char>(text[i + 2])));
      i += 2;
    }
    buffer[out++] = c;
  }
  buffer[out] = '\0';
  return static_cast<int>(out);
}

std::string EncodeHexEscapes(const char* text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  if (!text) return out;
  for (std::size_t i = 0; text[i] && i < kCommandFontTextSize - 1; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // A quote too: the INI reader takes a value's leading and trailing quotes as its quoting.
    if (c < 0x21 || c >= 0x80 || c == '\\' || c == '"') {
      out += '\\';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int DecodeHexEscapesToFile(const char* text, const char* path) {
  std::size_t length = text ? std::strlen(text) : 0;
  std::vector<char> decoded(length + 1);
  int bytes = DecodeHexEscapes(text, decoded.data(), decoded.size());
  HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  BOOL ok = WriteFile(file, decoded.data(), static_cast<DWORD>(bytes), &written, nullptr);
  CloseHandle(file);
  return ok && written == static_cast<DWORD>(bytes) ? 1 : 0;
}

}  // namespace pella
