// Element data escaping: the per-byte rules of each EscapingType, the UTF-16 forms of Unicode
// fonts and the UTF-8 tables of the Windows code pages. The escaped form is built in a work
// buffer sized for the largest expansion and copied back only when it fits whole.
#include "driver/elements/data_escaping.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/elements/field_tables.h"
#include "win/base.h"
#include "win/gdi.h"

namespace pella::driver {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kDataMatrixFnc1 = 0xBC;  // FNC1 in Data Matrix element data
constexpr unsigned char kBrokenBar = 0xA6;       // written as hex in barcode data (type 5)
constexpr unsigned char kEuroByte = 0x80;        // the euro sign of the Windows code pages
constexpr unsigned char kSemicolonMark = 26;     // put before ';' by EscapingType 12
constexpr char kEuroText[] = "[U:$20AC]";
constexpr char kUndefinedByteText[] = "[U:$00";  // then two hex digits and ]
// Character sets of fonts (Codepage): any, and the Windows Western one.
constexpr std::int16_t kAnyCharset = -1;
constexpr std::int32_t kWesternCharset = 0;
constexpr char kDataMatrixFnc1Text[] = "\\<DMX_FNC1>";
// AdvancedDlg of the printer family whose barcode data keeps \1, \2 and \3 (EscapingType 7).
constexpr std::int32_t kKeepsBackslashDigits = 235;
// Unicode forms of a font (UnicodeEncoding).
constexpr std::int32_t kFormUtf16Little = 1;
constexpr std::int32_t kFormUtf8 = 2;
constexpr std::int32_t kFormUtf16Big = 3;
constexpr std::int32_t kFormHexBytes = 4;
constexpr std::int32_t kFormAnsi = 5;

// ---- Output ----

// The work buffer: sized for the worst case, and still bounded so that no rule can write past it.
struct Output {
  unsigned char* bytes;
  std::int64_t capacity;
  std::int64_t length;
  bool overflow;
  const FieldByteRow* refused = nullptr;  // the row of a byte the language cannot carry
  unsigned char refused_byte = 0;

  void Put(unsigned char byte) {
    if (length >= capacity) {
      overflow = true;
      return;
    }
    bytes[length++] = byte;
  }
  void Put(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Put(static_cast<unsigned char>(text[i]));
  }
  template <std::size_t N>
  void Put(const char (&text)[N]) {
    Put(text, N - 1);
  }
  void PutHex(std::uint32_t value, int digits) {
    unsigned char hex[8];
    WriteHexDigits(hex, value, digits);
    for (int i = 0; i < digits; ++i) Put(hex[i]);
  }
  // One UTF-16 unit in the given byte order.
  void PutUnit(char16_t unit, bool big_endian) {
    unsigned char low = static_cast<unsigned char>(unit & 0xFF);
    unsigned char high = static_cast<unsigned char>(unit >> 8);
    Put(big_endian ? high : low);
    Put(big_endian ? low : high);
  }
};

// ---- The Code 39 and Code 93 full-ASCII table ----
//
// The pairs of the symbologies' full-ASCII tables: a reader in full-ASCII mode turns each pair
// back into its character (the grave accent is %W and the colon /Z there).

struct FullAsciiRow {
  char character;
  char letter;
  char code39_shift;  // EXTCODE39
  char code93_shift;  // CODE93
};

// clang-format off
constexpr FullAsciiRow kFullAsciiTable[] = {
    // char  letter  Code 39  Code 93
    {'{',    'P',    '%',     '\''},
    {'|',    'Q',    '%',     '\''},
    {'}',    'R',    '%',     '\''},
    {'~',    'S',    '%',     '\''},
    {'@',    'V',    '%',     '\''},
    {'`',    'W',    '%',     '\''},
    {'[',    'K',    '%',     '\''},
    {'\\',   'L',    '%',     '\''},
    {']',    'M',    '%',     '\''},
    {'^',    'N',    '%',     '\''},
    {'_',    'O',    '%',     '\''},
    {':',    'Z',    '/',     '('},
    {';',    'F',    '%',     '\''},
    {'<',    'G',    '%',     '\''},
    {'=',    'H',    '%',     '\''},
    {'>',    'I',    '%',     '\''},
    {'?',    'J',    '%',     '\''},
    {'!',    'A',    '/',     '('},
    {'"',    'B',    '/',     '('},
    {'#',    'C',    '/',     '('},
    {'$',    'D',    '/',     '('},
    {'%',    'E',    '/',     '('},
    {'&',    'F',    '/',     '('},
    {'(',    'H',    '/',     '('},
    {')',    'I',    '/',     '('},
    {'*',    'J',    '/',     '('},
    {',',    'L',    '/',     '('},
    // The shift characters' own pairs, and the apostrophe, which plain Code 39 cannot encode.
    {'\'',   'G',    '/',     '('},
    {'+',    'K',    '/',     '('},
    {'/',    'O',    '/',     '('},
};
// clang-format on
constexpr char kLowerShiftCode39 = '+';
constexpr char kLowerShiftCode93 = ')';

void PutFullAscii(Output* out, unsigned char byte, bool code93) {
  for (const FullAsciiRow& row : kFullAsciiTable) {
    if (static_cast<unsigned char>(row.character) == byte) {
      out->Put(static_cast<unsigned char>(code93 ? row.code93_shift : row.code39_shift));
      out->Put(static_cast<unsigned char>(row.letter));
      return;
    }
  }
  if (byte >= 'a' && byte <= 'z') {
    out->Put(static_cast<unsigned char>(code93 ? kLowerShiftCode93 : kLowerShiftCode39));
    out->Put(static_cast<unsigned char>(byte - 'a' + 'A'));
    return;
  }
  out->Put(byte);
}

// ---- UTF-8 tables of the Windows code pages ----

// A character set, its Windows code page, and the bytes 0x80-0xFF the code page leaves
// undefined (their UTF-8 entry is empty).
struct CharsetTableRow {
  std::int32_t charset;
  unsigned code_page;
  const unsigned char* undefined;
  std::size_t undefined_count;
};

constexpr unsigned char kUndefined1250[] = {0x81, 0x83, 0x88, 0x90, 0x98};
constexpr unsigned char kUndefined1251[] = {0x98};
constexpr unsigned char kUndefined1252[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
constexpr unsigned char kUndefined1253[] = {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98,
                                            0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xAA, 0xD2, 0xFF};
// 0x9F (capital Y with diaeresis) is defined in code page 1254 but has no entry in its table.
constexpr unsigned char kUndefined1254[] = {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E, 0x9F};
constexpr unsigned char kUndefined1255[] = {0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A,
                                            0x9C, 0x9D, 0x9E, 0x9F, 0xCA, 0xD9, 0xDA, 0xDB,
                                            0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFF};
constexpr unsigned char kUndefined1257[] = {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90,
                                            0x98, 0x9A, 0x9C, 0x9F, 0xA1, 0xA5};

// clang-format off
constexpr CharsetTableRow kCharsetTables[] = {
    // charset  code page  undefined bytes
    {0,         1252,      kUndefined1252, std::size(kUndefined1252)},
    {161,       1253,      kUndefined1253, std::size(kUndefined1253)},
    {162,       1254,      kUndefined1254, std::size(kUndefined1254)},
    {177,       1255,      kUndefined1255, std::size(kUndefined1255)},
    {178,       1256,      nullptr,        0},
    {186,       1257,      kUndefined1257, std::size(kUndefined1257)},
    {204,       1251,      kUndefined1251, std::size(kUndefined1251)},
    {238,       1250,      kUndefined1250, std::size(kUndefined1250)},
};
// clang-format on
constexpr int kCharsetTableCount = static_cast<int>(std::size(kCharsetTables));

struct Utf8Entry {
  unsigned char bytes[4];
  std::uint8_t length;  // 0 for an undefined byte
};
using Utf8Table = std::array<Utf8Entry, 128>;

// The UTF-8 form of each upper byte, from the platform's code-page conversion.
Utf8Table BuildUtf8Table(const CharsetTableRow& row) {
  Utf8Table table{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    Utf8Entry& entry = table[static_cast<std::size_t>(b - 0x80)];
    if (row.undefined && std::find(row.undefined, row.undefined + row.undefined_count, byte) !=
                             row.undefined + row.undefined_count)
      continue;
    WCHAR unit = 0;
    const char source = static_cast<char>(byte);
    if (MultiByteToWideChar(row.code_page, 0, &source, 1, &unit, 1) != 1) continue;
    const WCHAR* in = &unit;
    unsigned char* out = entry.bytes;
    if (EncodeUtf8(&in, &unit + 1, &out, entry.bytes + sizeof entry.bytes, false) == 0)
      entry.length = static_cast<std::uint8_t>(out - entry.bytes);
  }
  return table;
}

const Utf8Table* FindUtf8Table(std::int32_t charset) {
  static const std::array<Utf8Table, kCharsetTableCount> tables = [] {
    std::array<Utf8Table, kCharsetTableCount> built{};
    for (int i = 0; i < kCharsetTableCount; ++i) built[i] = BuildUtf8Table(kCharsetTables[i]);
    return built;
  }();
  for (int i = 0; i < kCharsetTableCount; ++i)
    if (kCharsetTables[i].charset == charset) return &tables[static_cast<std::size_t>(i)];
  return nullptr;
}

// ---- Byte text ----

bool IsFullAsciiBarcode(std::int32_t barcode_id) {
  return barcode_id == kBarcodeCode93 || barcode_id == kBarcodeExtCode39;
}

// Whether the double quote at i opens or closes a group: double quote, F, a byte, double quote.
// Groups pair their quotes off from the left, so a quote that closes one group opens none; a
// group's byte is never a quote or a backslash, which would break the quoting around it.
bool IsQuoteOfFunctionGroup(const unsigned char* data, std::int32_t length, std::int32_t i) {
  auto group_at = [&](std::int32_t start) {
    return start >= 0 && start + 3 < length && data[start] == '"' && data[start + 1] == 'F' &&
           data[start + 2] != '"' && data[start + 2] != '\\' && data[start + 3] == '"';
  };
  // The groups that end where the next begins: the first of such a chain opens.
  auto opens = [&](std::int32_t start) {
    std::int32_t chain = 0;
    for (std::int32_t k = start; group_at(k); k -= 3) ++chain;
    return chain % 2 == 1;
  };
  return opens(i) || (i >= 3 && opens(i - 3));
}

// The length of the well-formed UTF-8 sequence of two to four bytes at data[i], 0 for none.
std::int32_t Utf8SequenceLength(const unsigned char* data, std::int32_t length, std::int32_t i) {
  const unsigned char b = data[i];
  const std::int32_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                       : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > length) return 0;
  for (std::int32_t k = 1; k < n; ++k)
    if ((data[i + k] & 0xC0) != 0x80) return 0;
  // No overlong form, surrogate or code point past U+10FFFF.
  const unsigned char second = data[i + 1];
  if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) ||
      (b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F))
    return 0;
  return n;
}

// A byte by its language's table row: true when the row wrote it (or refused it).
bool PutByFieldRow(const FieldByteRow* row, unsigned char b, Output* out) {
  if (!row) return false;
  switch (row->action) {
    case FieldAction::kPrefix:
      out->Put(row->text, std::strlen(row->text));
      out->Put(b);
      break;
    case FieldAction::kReplace:
      out->Put(row->text, std::strlen(row->text));
      break;
    case FieldAction::kHex:
      out->Put(row->text, std::strlen(row->text));
      out->PutHex(b, 2);
      if (row->suffix) out->Put(row->suffix, std::strlen(row->suffix));
      break;
    case FieldAction::kDecimal:
    case FieldAction::kNumber: {
      out->Put(row->text, std::strlen(row->text));
      const char digits[] = {static_cast<char>('0' + b / 100),
                             static_cast<char>('0' + b / 10 % 10),
                             static_cast<char>('0' + b % 10), '\0'};
      // Three digits always, or the number as written without its leading zeros.
      const int skip = row->action == FieldAction::kDecimal ? 0 : b >= 100 ? 0 : b >= 10 ? 1 : 2;
      out->Put(digits + skip, std::strlen(digits + skip));
      if (row->suffix) out->Put(row->suffix, std::strlen(row->suffix));
      break;
    }
    case FieldAction::kRefuse:
      if (!out->refused) {
        out->refused = row;
        out->refused_byte = b;
      }
      break;
  }
  return true;
}

// The rules of an EscapingType that look at a byte's neighbours or at the symbology, and so come
// before the language's table: true when the byte was written.
bool PutByContextRule(DeviceState* state, std::int32_t type, const unsigned char* data,
                      std::int32_t length, std::int32_t i, const FontRecord* font,
                      std::int32_t barcode_id, std::int32_t kind, Output* out) {
  const unsigned char b = data[i];
  if (type == kEscapingHexBackslash) {
    if (kind != kFieldText && IsFullAsciiBarcode(barcode_id)) {
      PutFullAscii(out, b, barcode_id == kBarcodeCode93);
      return true;
    }
    if (barcode_id == kBarcodeDataMatrix && b == kDataMatrixFnc1) {
      // The Data Matrix escape sequence ~1, its tilde hex-escaped too: a bare tilde in field
      // data starts a printer command.
      out->Put("\\7E1");
      return true;
    }
    return false;
  }
  if (type == kEscapingBackslashQuote && !font) {
    // EPL's function codes in Code 128 data ("F1" closes the quoted data, names the function
    // and opens it again) and, on one family, \1 to \3: both are the printer's own notation.
    const bool code128 = (kind & (kFieldCode128 | kFieldNotation)) != 0;
    if (b == '\\' && GetJobValue(state, kParamAdvancedDlg) == kKeepsBackslashDigits &&
        i + 1 < length && data[i + 1] >= 1 && data[i + 1] <= 3) {
      out->Put(b);
      return true;
    }
    if (b == '"' && code128 && IsQuoteOfFunctionGroup(data, length, i)) {
      out->Put(b);
      return true;
    }
  }
  return false;
}

void EscapeByteText(DeviceState* state, std::int32_t type, const unsigned char* data,
                    std::int32_t length, const FontRecord* font, std::int32_t barcode_id,
                    std::int32_t kind, Output* out) {
  const FieldTable* table = FindFieldTable(type);
  const bool control_names = table && WritesControlNames(state);
  // A font that names no character set prints the text in the Windows Western code page, the
  // one the driver's text arrives in; barcode data that is not UTF-8 already is read in it too.
  const bool any_charset = !font || font->code_page == kAnyCharset;
  const Utf8Table* utf8 =
      type == kEscapingUtf8 && any_charset ? FindUtf8Table(kWesternCharset)
                                           : font ? FindUtf8Table(font->code_page) : nullptr;
  bool double_backslash = true;
  if (type == kEscapingDataMatrixFnc1) {
    const BarcodeEntry* entry = FindBarcodeById(state->definition, barcode_id);
    double_backslash = !entry || (entry->flags & 1) == 0;
  }
  for (std::int32_t i = 0; i < length; ++i) {
    const unsigned char b = data[i];
    if (PutByContextRule(state, type, data, length, i, font, barcode_id, kind, out)) continue;
    const bool name_follows =
        b == '<' && BeginsControlName(data + i, static_cast<std::size_t>(length - i));
    if (table && PutByFieldRow(FindFieldRow(*table, b, static_cast<FieldKind>(kind),
                                            control_names, name_follows),
                               b, out))
      continue;
    switch (type) {
      case kEscapingHexBackslash:    // the table escaped what the language reserves
      case kEscapingBackslashQuote:  // the same
      case kEscapingUnchanged:
      case kEscapingDpl:
      case kEscapingSbpl:
      case kEscapingIpl:
        out->Put(b);
        break;
      case kEscapingDoubleHash:
        out->Put(b);
        if (b == '#') out->Put(b);
        break;
      case kEscapingUtf8: {
        // Barcode data that already is UTF-8 (as the data of a job file is) stays so: its
        // continuation bytes are no code-page characters.
        const std::int32_t sequence = font ? 0 : Utf8SequenceLength(data, length, i);
        if (sequence > 1) {
          for (std::int32_t k = 0; k < sequence; ++k) out->Put(data[i + k]);
          i += sequence - 1;
        } else if (b == kEuroByte) {
          out->Put(kEuroText);
        } else if (utf8 && b > 127) {
          const Utf8Entry& entry = (*utf8)[static_cast<std::size_t>(b - 0x80)];
          for (int k = 0; k < entry.length; ++k) out->Put(entry.bytes[k]);
          // A byte the code page leaves undefined goes as the character of its number rather
          // than being lost.
          if (entry.length == 0 && any_charset) {
            out->Put(kUndefinedByteText);
            out->PutHex(b, 2);
            out->Put(']');
          }
        } else {
          out->Put(b);
        }
        break;
      }
      case kEscapingBarcodeBytes: {
        unsigned char bytes[kMaxBarcodeByteExpansion];
        std::int32_t count = 0;
        EscapeBarcodeByte(b, bytes, &count, font, barcode_id);
        for (std::int32_t k = 0; k < count; ++k) out->Put(bytes[k]);
        break;
      }
      case kEscapingDoubleCaret:
        out->Put(b);
        if (b == '^') out->Put(b);
        break;
      case kEscapingTildeDecimal:  // the table wrote the packet's own characters as ~nnn
      case kEscapingDirectProtocol:
      case kEscapingDomino:
        out->Put(b);
        break;
      case kEscapingBracketQuote:
        if (b == '"')
          out->Put("\\[\"]");
        else
          out->Put(b);
        break;
      case kEscapingAngleZero:
        out->Put(b);
        if (b == '>' && (barcode_id == kBarcodePdf417 || barcode_id == kBarcodeDataMatrix ||
                         barcode_id == kBarcodeMaxiCode))
          out->Put('0');
        break;
      case kEscapingApostrophe:
        if (b == '\'' || b == '\\') out->Put('\\');
        out->Put(b);
        break;
      case kEscapingSemicolon:
        if (b == ';') out->Put(kSemicolonMark);
        out->Put(b);
        break;
      case kEscapingDataMatrixFnc1:
        if (barcode_id == kBarcodeDataMatrix && b == kDataMatrixFnc1) {
          out->Put(kDataMatrixFnc1Text);
        } else {
          out->Put(b);
          if (b == '\\' && double_backslash) out->Put(b);
        }
        break;
      default:
        break;  // an unknown rule drops every byte
    }
  }
}

// The language's table over text already converted from Unicode, written again into out: byte
// forms are escaped or refused byte by byte; UTF-16 keeps its units (the language's escape
// cannot go between a unit's two bytes), so a byte the table names there is refused.
void ApplyFieldTable(const FieldTable& table, const std::vector<unsigned char>& converted,
                     std::int32_t kind, bool control_names, bool utf16, Output* out) {
  out->length = 0;
  for (std::size_t i = 0; i < converted.size(); ++i) {
    const unsigned char b = converted[i];
    const bool name_follows =
        b == '<' && BeginsControlName(converted.data() + i, converted.size() - i);
    const FieldByteRow* row =
        FindFieldRow(table, b, static_cast<FieldKind>(kind), control_names, name_follows);
    if (row && utf16 && row->action != FieldAction::kRefuse && table.escaping_type ==
                                                                   kEscapingHexBackslash) {
      out->Put(b);  // ZPL's rule escaped the reserved units itself
      continue;
    }
    if (row && utf16) {
      if (!out->refused) {
        out->refused = row;
        out->refused_byte = b;
      }
      continue;
    }
    if (!PutByFieldRow(row, b, out)) out->Put(b);
  }
}

// ---- Unicode text ----

bool StartsWithWideExportTag(const std::vector<char16_t>& units) {
  return units.size() >= 3 && units[0] == kEscape && units[1] == kEscape && units[2] == '#';
}

void EscapeUnicodeText(std::int32_t type, std::int32_t form, const std::vector<char16_t>& units,
                       const FontRecord* font, std::int32_t barcode_id, Output* out) {
  const std::size_t n = units.size();
  if (form == kFormUtf8) {
    if (n == 0) return;
    const WCHAR* in = units.data();
    unsigned char* target = out->bytes;
    const int result =
        EncodeUtf8(&in, units.data() + n, &target, out->bytes + out->capacity, false);
    if (result == 0) out->length = target - out->bytes;
    out->overflow = result == 2;
    // An unpaired surrogate (result 3) leaves the text empty.
    return;
  }
  if (form == kFormAnsi) {
    if (n == 0 || out->capacity <= 0) return;
    const int written = WideCharToMultiByte(
        CP_ACP, 0, units.data(), static_cast<int>(n), reinterpret_cast<char*>(out->bytes),
        static_cast<int>(std::min<std::int64_t>(out->capacity, INT32_MAX)), nullptr, nullptr);
    if (written > 0)
      out->length = written;
    else
      out->overflow = true;
    return;
  }
  if (form != kFormUtf16Little && form != kFormUtf16Big && form != kFormHexBytes) return;
  if (StartsWithWideExportTag(units)) {
    for (char16_t unit : units) out->Put(static_cast<unsigned char>(unit & 0xFF));
    return;
  }
  if (form == kFormHexBytes) {
    for (char16_t unit : units) {
      if (unit > 0xFF) {
        if (type == kEscapingDoubleHash || type == kEscapingBarcodeBytes) out->Put("\\u");
        out->PutHex(unit, 4);
      } else if (type == kEscapingBarcodeBytes) {
        unsigned char bytes[kMaxBarcodeByteExpansion];
        std::int32_t count = 0;
        EscapeBarcodeByte(static_cast<unsigned char>(unit), bytes, &count, font, barcode_id);
        for (std::int32_t k = 0; k < count; ++k) out->Put(bytes[k]);
      } else {
        out->Put(static_cast<unsigned char>(unit));
        if (type == kEscapingDoubleHash && unit == '#') out->Put('#');
      }
    }
    return;
  }
  const bool big_endian = form == kFormUtf16Big;
  for (char16_t unit : units) {
    if (type == kEscapingHexBackslash &&
        (unit == '^' || unit == '~' || unit == '\\' || unit < 32)) {
      char16_t hex[2];
      WriteHexDigitsWide(hex, unit, 2);
      out->PutUnit(u'\\', big_endian);
      out->PutUnit(hex[0], big_endian);
      out->PutUnit(hex[1], big_endian);
      continue;
    }
    out->PutUnit(unit, big_endian);
    if (type == kEscapingDoubleHash && unit == '#') out->PutUnit(unit, big_endian);
  }
}

// Says which byte of which kind of field the printer's language cannot carry: the element is
// refused, and whoever runs the job learns why.
const char* FieldKindName(std::int32_t kind) {
  switch (kind) {
    case kFieldText:
      return "text";
    case kFieldValueLine:
      return "a label variable's value";
    case kFieldDataMatrix:
      return "Data Matrix data";
    case kField2D:
      return "two-dimensional barcode data";
    default:
      return "barcode data";
  }
}

void ReportRefusedByte(std::int32_t type, std::int32_t kind, unsigned char byte,
                       const FieldByteRow& row) {
  const FieldTable* table = FindFieldTable(type);
  ReportDriverProblem("%s holds the byte 0x%02X, %s, which %s cannot carry in a field; the "
                      "element is refused", FieldKindName(kind), byte, row.meaning,
                      table ? table->language : "the printer language");
}

}  // namespace

bool IsCode128Family(std::int32_t barcode_id) {
  switch (barcode_id) {
    case kBarcodeCode128A:
    case kBarcodeCode128B:
    case kBarcodeCode128C:
    case kBarcodeCode128:
    case kBarcodeUcc128:
    case kBarcodeEan128:
    case kBarcodeSscc:
    case kBarcodeEan14:
    case kBarcodeDun14:
    case kBarcodeC128Pharmacy:
      return true;
    default:
      return false;
  }
}

void WriteHexDigits(unsigned char* output, std::uint32_t value, int n) {
  FormatHexDigits(reinterpret_cast<char*>(output), value, n);
}

void WriteHexDigitsWide(char16_t* output, std::uint32_t value, int n) {
  char digits[8];
  n = std::min(n, static_cast<int>(sizeof digits));  // a 32-bit value has eight digits
  FormatHexDigits(digits, value, n);
  for (int i = 0; i < n; ++i) output[i] = static_cast<char16_t>(digits[i]);
}

int CharsetByteToUtf8(std::int32_t charset, unsigned char byte, unsigned char* output) {
  const Utf8Table* table = FindUtf8Table(charset);
  if (!table || byte < 0x80) return -1;
  const Utf8Entry& entry = (*table)[static_cast<std::size_t>(byte - 0x80)];
  std::memcpy(output, entry.bytes, entry.length);
  return entry.length;
}

void EscapeBarcodeByte(unsigned char byte, unsigned char* output, std::int32_t* position,
                       const FontRecord* font, std::int32_t barcode_id) {
  std::int32_t at = *position;
  const bool barcode_special = !font && (byte == '"' || byte == '\\' || byte == kBrokenBar);
  if (byte >= 32 && !barcode_special) {
    output[at++] = byte;
    if (byte == '"' || byte == '%' || byte == '\\') output[at++] = byte;
  } else if (IsCode128Family(barcode_id)) {
    output[at++] = byte;
  } else {
    if (barcode_id == kBarcodePdf417 || barcode_id == kBarcodeQr) {
      output[at++] = '\\';
    } else if (barcode_id == kBarcodeDataMatrix || barcode_id == kBarcodeMaxiCode) {
      output[at++] = '\\';
      output[at++] = 'x';
    } else if (barcode_id == kBarcodeRss) {
      output[at++] = '#';
    }
    WriteHexDigits(output + at, byte, 2);
    at += 2;
  }
  *position = at;
}

std::int32_t EscapeElementData(DeviceState* state, unsigned char* data, std::int32_t length,
                               std::int32_t capacity, const FontRecord* font,
                               std::int32_t barcode_id) {
  return EscapeFieldData(state, data, length, capacity, font, barcode_id,
                         FieldKindOf(font && barcode_id == 0 ? kBarcodeText : barcode_id));
}

bool EscapeVariableText(DeviceState* state, std::string_view text, std::int32_t field_kind,
                        std::string* out) {
  out->clear();
  if (text.empty()) return true;
  // As long as the longest text element's work buffer.
  constexpr std::size_t kLongestVariableText = 32000;
  if (text.size() > kLongestVariableText) return false;
  const auto length = static_cast<std::int32_t>(text.size());
  std::vector<unsigned char> work(static_cast<std::size_t>(EscapeCapacityFor(length)));
  std::memcpy(work.data(), text.data(), text.size());
  const std::int32_t escaped = EscapeFieldData(state, work.data(), length,
                                               static_cast<std::int32_t>(work.size()), nullptr,
                                               kBarcodeText, field_kind);
  if (escaped < 0) return false;
  out->assign(reinterpret_cast<const char*>(work.data()), static_cast<std::size_t>(escaped));
  return true;
}

std::int32_t EscapeFieldData(DeviceState* state, unsigned char* data, std::int32_t length,
                             std::int32_t capacity, const FontRecord* font,
                             std::int32_t barcode_id, std::int32_t field_kind) {
  if (!state || length < 0 || (length > 0 && !data)) return kEscapeRefused;
  const std::int32_t type = GetJobValue(state, kParamEscapingType);
  const bool unicode = font && font->unicode > 0;
  if (type == kEscapingNone && !unicode) return length;
  if (length == 0) return 0;

  std::vector<unsigned char> work;
  std::vector<char16_t> units;
  try {
    work.resize(static_cast<std::size_t>(EscapeCapacityFor(length) + kMaxEscapeExpansion));
    if (unicode) {
      units.resize(static_cast<std::size_t>(length / 2));
      for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
  } catch (const std::bad_alloc&) {
    return kEscapeRefused;
  }
  Output out{work.data(), static_cast<std::int64_t>(work.size()), 0, false};
  std::vector<unsigned char> converted;
  if (unicode) {
    const std::int32_t form = type == kEscapingUtf8 ? kFormUtf8 : font->unicode_encoding;
    EscapeUnicodeText(type, form, units, font, barcode_id, &out);
    if (const FieldTable* table = FindFieldTable(type); table && !out.overflow) {
      // The converted text still goes into a field of the language: its bytes pass the table.
      converted.assign(work.begin(), work.begin() + out.length);
      ApplyFieldTable(*table, converted, field_kind, WritesControlNames(state),
                      form == kFormUtf16Little || form == kFormUtf16Big, &out);
    }
  } else {
    EscapeByteText(state, type, data, length, font, barcode_id, field_kind, &out);
  }
  if (out.refused) {
    ReportRefusedByte(type, field_kind, out.refused_byte, *out.refused);
    return kEscapeCannotCarry;
  }
  // Data that cannot be escaped whole stays as it was, and is not sent.
  if (out.overflow || out.length > capacity) return kEscapeRefused;
  std::memcpy(data, work.data(), static_cast<std::size_t>(out.length));
  return static_cast<std::int32_t>(out.length);
}

}  // namespace pella::driver
