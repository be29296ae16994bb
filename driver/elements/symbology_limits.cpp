// The symbology table: what each symbology's standard lets its data hold, and the capacity
// each family's manual gives its commands. The capacities of QR Code and Data Matrix are those
// of their largest symbols (ISO/IEC 18004 version 40, ISO/IEC 16022 144 x 144) in the densest
// mode the data allows.
#include "driver/elements/symbology_limits.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/elements/barcode_check_digits.h"
#include "driver/elements/data_escaping.h"
#include "driver/elements/field_tables.h"
#include "win/gdi.h"

namespace pella::driver {
namespace {

using enum SymbolCharset;
using enum CheckDigitRule;

// clang-format off
constexpr SymbologyRow kSymbologyRows[] = {
//  id                    name            charset       min  max  check
  {kBarcodeEan13,        "EAN-13",        kDigits,      13,  13,  kEan13},
  {kBarcodeNgEan13,      "EAN-13",        kDigits,      13,  13,  kEan13},
  {kBarcodeEan8,         "EAN-8",         kDigits,       8,   8,  kEan8},
  {kBarcodeNgEan8,       "EAN-8",         kDigits,       8,   8,  kEan8},
  {kBarcodeUpcA,         "UPC-A",         kDigits,      12,  12,  kUpcA},
  {kBarcodeUpcE,         "UPC-E",         kDigits,       7,   7,  kUpcE},
  {kBarcodeEan13Plus2,   "EAN-13 +2",     kDigits,      15,  15,  kEan13},
  {kBarcodeEan13Plus5,   "EAN-13 +5",     kDigits,      18,  18,  kEan13},
  {kBarcodeEan8Plus2,    "EAN-8 +2",      kDigits,      10,  10,  kEan8},
  {kBarcodeEan8Plus5,    "EAN-8 +5",      kDigits,      13,  13,  kEan8},
  {kBarcodeUpcAPlus2,    "UPC-A +2",      kDigits,      14,  14,  kUpcA},
  {kBarcodeUpcAPlus5,    "UPC-A +5",      kDigits,      17,  17,  kUpcA},
  {kBarcodeUpcEPlus2,    "UPC-E +2",      kDigits,       9,   9,  kUpcE},
  {kBarcodeUpcEPlus5,    "UPC-E +5",      kDigits,      12,  12,  kUpcE},
  {kBarcodeI2of5,        "Interleaved 2 of 5", kDigits,  1,   0,  kNone},
  {kBarcodeItf14,        "ITF-14",        kDigits,      13,  14,  kNone},
  {kBarcodeCode39,       "Code 39",       kCode39,       1,   0,  kNone},
  {kBarcodeExtCode39,    "full-ASCII Code 39", kAscii,   1,   0,  kNone},
  {kBarcodeCode93,       "Code 93",       kAscii,        1,   0,  kNone},
  {kBarcodeCode128A,     "Code 128",      kCode128Text,  1,   0,  kNone},
  {kBarcodeCode128B,     "Code 128",      kCode128Text,  1,   0,  kNone},
  {kBarcodeCode128C,     "Code 128",      kCode128Text,  1,   0,  kNone},
  {kBarcodeCode128,      "Code 128",      kCode128Text,  1,   0,  kNone},
  {kBarcodeUcc128,       "UCC-128",       kCode128Text,  1,   0,  kNone},
  {kBarcodeEan128,       "GS1-128",       kCode128Text,  1,   0,  kNone},
  {kBarcodeSscc,         "SSCC-18",       kCode128Text,  1,   0,  kNone},
  {kBarcodeEan14,        "EAN-14",        kCode128Text,  1,   0,  kNone},
  {kBarcodeDun14,        "DUN-14",        kCode128Text,  1,   0,  kNone},
  {kBarcodeQr,           "QR Code",       kAny,          1,   0,  kNone},
  {kBarcodeDataMatrix,   "Data Matrix",   kAny,          1,   0,  kNone},
};

// The families' own limits. SBPL programming reference: a QR Code's data count (ESC DN) is at
// most 2953 bytes, a Data Matrix's data (ESC DC) at most 500. MPCL manual: a quoted string of a
// packet holds at most 2710 characters, a barcode field's data too. Code 128 text takes control
// bytes (set A) where the language writes them by number inside its field: Direct Protocol's
// CHR$, cab's [U:$hhhh], MPCL's tilde codes.
constexpr FamilyLimitRow kFamilyLimitRows[] = {
//  family                    id                  most  controls  source
  {kEscapingSbpl,             kBarcodeQr,         2953, false, "the SBPL QR Code command's data count"},
  {kEscapingSbpl,             kBarcodeDataMatrix,  500, false, "the SBPL Data Matrix command"},
  {kEscapingTildeDecimal,     0,                  2710, true,  "the MPCL field's quoted string"},
  {kEscapingDirectProtocol,   0,                     0, true,  nullptr},
  {kEscapingUtf8,             0,                     0, true,  nullptr},
};

// The data codewords of the largest QR Code (version 40) at the levels L, M, Q, H, and of the
// largest Data Matrix (144 x 144).
constexpr std::int32_t kQrCodewords[] = {2956, 2334, 1666, 1276};
constexpr std::int32_t kDataMatrixCodewords = 1558;
// Data Matrix in base 256 holds this many bytes (its length field and latch take the rest).
constexpr std::int32_t kDataMatrixBytes = 1556;
constexpr char kQrAlphanumericSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
constexpr char kCode39Set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// The bytes Code 128 text uses for FNC1 (see code128.h); they are function characters, not data.
constexpr unsigned char kFnc1Text = 188;
constexpr unsigned char kFnc1OldText = 128;

std::string Format(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// A byte as the message shows it: the character itself when printable, else its hex value.
std::string ShowByte(unsigned char byte) {
  if (byte > 0x20 && byte < 0x7F && byte != '\'') return Format("'%c' (0x%02X)", byte, byte);
  return Format("the byte 0x%02X", byte);
}

// The data as a message shows it: printable ASCII as it is, other bytes as \xHH, the first 40
// bytes of longer data.
std::string Excerpt(const unsigned char* data, std::int32_t length) {
  constexpr std::int32_t kShown = 40;
  std::string text;
  for (std::int32_t i = 0; i < length && i < kShown; ++i) {
    const unsigned char b = data[i];
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
      text += static_cast<char>(b);
    else
      text += Format("\\x%02X", b);
  }
  if (length > kShown) text += Format("... (%d bytes)", length);
  return text;
}

bool InSet(unsigned char byte, const char* set) {
  return byte != 0 && std::strchr(set, byte) != nullptr;
}

bool AllIn(const unsigned char* data, std::int32_t length, bool (*in)(unsigned char)) {
  for (std::int32_t i = 0; i < length; ++i)
    if (!in(data[i])) return false;
  return true;
}

bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool IsQrAlphanumeric(unsigned char b) { return InSet(b, kQrAlphanumericSet); }
bool IsAscii(unsigned char b) { return b < 0x80; }

std::int32_t QrLevelIndex(char level) {
  switch (level) {
    case 'M':
      return 1;
    case 'Q':
      return 2;
    case 'H':
      return 3;
    default:
      return 0;  // L, or not known: the largest capacity
  }
}

bool IsTextModeChar(unsigned char b) {
  return IsDigit(b) || b == ' ' || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The fewest data bits a QR Code needs for the data at version 40: exact for data of one mode
// (mode indicator, count and the mode's packing); for mixed data a bound no segmentation
// beats (each character at its cheapest mode's cost, one mode indicator and the shortest
// count), so that only data that fits in no way is refused.
std::int64_t QrBits(const unsigned char* data, std::int32_t n) {
  if (AllIn(data, n, IsDigit))
    return 4 + 14 + 10 * std::int64_t{n / 3} + (n % 3 == 1 ? 4 : n % 3 == 2 ? 7 : 0);
  if (AllIn(data, n, IsQrAlphanumeric)) return 4 + 13 + 11 * std::int64_t{n / 2} + 6 * (n % 2);
  std::int64_t sixths = 0;  // sixths of a bit: a digit 10/3 bits, an alphanumeric 11/2, a byte 8
  for (std::int32_t i = 0; i < n; ++i)
    sixths += IsDigit(data[i]) ? 20 : IsQrAlphanumeric(data[i]) ? 33 : 48;
  return 4 + 13 + (sixths + 5) / 6;
}

// The fewest Data Matrix codewords the data needs: exact for digits (two a codeword), for
// text-mode characters (three in two codewords, after a latch) and for bytes above 127 (base
// 256); for mixed data a bound no encodation beats.
std::int64_t DataMatrixCodewords(const unsigned char* data, std::int32_t n) {
  if (AllIn(data, n, IsDigit)) return (std::int64_t{n} + 1) / 2;
  const bool all_text = AllIn(data, n, IsTextModeChar);
  const bool all_lower = AllIn(data, n, [](unsigned char b) { return b >= 'a' && b <= 'z'; });
  const bool all_upper = AllIn(data, n, [](unsigned char b) { return b >= 'A' && b <= 'Z'; });
  if (all_text && (all_lower || all_upper)) return (2 * std::int64_t{n} + 2) / 3 + 1;
  if (AllIn(data, n, [](unsigned char b) { return b >= 0x80; }))
    return std::int64_t{n} + (kDataMatrixCodewords - kDataMatrixBytes);
  std::int64_t sixths = 0;  // a digit half a codeword, a text-mode character two thirds
  for (std::int32_t i = 0; i < n; ++i) sixths += IsDigit(data[i]) ? 3 : IsTextModeChar(data[i]) ? 4 : 6;
  return (sixths + 5) / 6;
}

// The largest symbol's room and what the data needs of it, in the unit named; false when the
// symbology has no capacity of its own.
struct Capacity {
  std::int64_t room;
  std::int64_t needed;
  const char* unit;
};
bool SymbolCapacity(std::int32_t id, const unsigned char* data, std::int32_t length, char level,
                    Capacity* out) {
  if (id == kBarcodeQr) {
    *out = {8 * std::int64_t{kQrCodewords[QrLevelIndex(level)]}, QrBits(data, length), "bits"};
    return true;
  }
  if (id == kBarcodeDataMatrix) {
    *out = {kDataMatrixCodewords, DataMatrixCodewords(data, length), "codewords"};
    return true;
  }
  return false;
}

// The length of the main part the check digit ends, and that digit computed from the digits
// before it (0 when the rule has none).
std::int32_t MainLength(CheckDigitRule rule) {
  switch (rule) {
    case kEan13:
      return 13;
    case kEan8:
      return 8;
    case kUpcA:
      return 12;
    case kUpcE:
      return 7;
    default:
      return 0;
  }
}

char ExpectedCheckDigit(CheckDigitRule rule, const unsigned char* digits) {
  switch (rule) {
    case kEan13:
      return Ean13CheckDigit(digits);
    case kEan8:
      return Ean8CheckDigit(digits);
    case kUpcA:
      return UpcACheckDigit(digits);
    case kUpcE:
      return UpcECheckDigit(digits);
    default:
      return 0;
  }
}

std::string CharsetRefusal(const SymbologyRow& row, const FamilyLimitRow* family,
                           const unsigned char* data, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    const unsigned char b = data[i];
    switch (row.charset) {
      case kDigits:
        if (!IsDigit(b))
          return Format("%s takes digits only; its data holds %s", row.name, ShowByte(b).c_str());
        break;
      case kCode39:
        if (!InSet(b, kCode39Set))
          return Format("%s data holds %s, which is not in its character set (0-9, A-Z, space "
                        "and - . $ / + %%; '*' is its start and stop character)",
                        row.name, ShowByte(b).c_str());
        break;
      case kAscii:
        if (!IsAscii(b))
          return Format("%s data holds %s; the symbology encodes ASCII (0-127) only", row.name,
                        ShowByte(b).c_str());
        break;
      case kCode128Text:
        if (b >= 0x80 && b != kFnc1Text && b != kFnc1OldText)
          return Format("%s data holds %s; Code 128 text takes ASCII (0-127) only", row.name,
                        ShowByte(b).c_str());
        if ((b < 0x20 || b == 0x7F) && !(family && family->code128_controls))
          return Format("%s data holds %s, for which the printer language's Code 128 command "
                        "has no form", row.name, ShowByte(b).c_str());
        break;
      case kAny:
        break;
    }
  }
  return {};
}

// The family's row of the barcode id (0: its row of every barcode), or null.
const FamilyLimitRow* FindFamilyRow(std::int32_t escaping_type, std::int32_t id) {
  for (const FamilyLimitRow& row : kFamilyLimitRows)
    if (row.escaping_type == escaping_type && row.barcode_id == id) return &row;
  return nullptr;
}

// The refusal on the engine's diagnostic output, for whoever runs the job.
void SayRefusal(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  EngDebugPrint("Pellarin: ", format, arguments);
  va_end(arguments);
}

}  // namespace

const SymbologyRow* FindSymbologyRow(std::int32_t barcode_id) {
  for (const SymbologyRow& row : kSymbologyRows)
    if (row.barcode_id == barcode_id) return &row;
  return nullptr;
}

std::string SymbologyRefusal(std::int32_t escaping_type, std::int32_t printer_type,
                             std::int32_t barcode_id, const unsigned char* data,
                             std::int32_t length, char qr_correction) {
  const SymbologyRow* row = FindSymbologyRow(barcode_id);
  if (!row) return {};
  const FamilyLimitRow* family = FindFamilyRow(escaping_type, barcode_id);
  const FamilyLimitRow* every = FindFamilyRow(escaping_type, 0);
  if (std::string charset = CharsetRefusal(*row, every, data, length);
      !charset.empty())
    return charset;

  const std::int32_t main = MainLength(row->check);
  // The printers of type 700 compute an EAN/UPC check digit themselves: the data may come
  // without it.
  const bool without_check = printer_type == 700 && row->max_length == main && length == main - 1;
  if (!without_check && row->min_length == row->max_length && length != row->max_length)
    return Format("%s takes %d digits%s, not %d", row->name, row->max_length,
                  main ? " (the check digit included)" : "", length);
  if (length < row->min_length && !without_check)
    return Format("%s takes at least %d characters, not %d", row->name, row->min_length, length);
  if (row->max_length > 0 && length > row->max_length)
    return Format("%s takes at most %d characters, not %d", row->name, row->max_length, length);
  if (main > 0 && length >= main) {
    const char expected = ExpectedCheckDigit(row->check, data);
    if (expected != 0 && data[main - 1] != static_cast<unsigned char>(expected))
      return Format("%s data %.*s ends in the check digit %c; its digits need %c", row->name,
                    main, reinterpret_cast<const char*>(data), data[main - 1], expected);
  }
  if (Capacity c{}; SymbolCapacity(barcode_id, data, length, qr_correction, &c) && c.needed > c.room) {
    if (barcode_id == kBarcodeQr)
      return Format("%s data of %d bytes needs %lld data bits, more than the %lld the largest "
                    "symbol holds at error-correction level %c", row->name, length,
                    static_cast<long long>(c.needed), static_cast<long long>(c.room),
                    "LMQH"[QrLevelIndex(qr_correction)]);
    return Format("%s data of %d bytes needs %lld codewords, more than the %lld the largest "
                  "symbol holds", row->name, length, static_cast<long long>(c.needed),
                  static_cast<long long>(c.room));
  }
  for (const FamilyLimitRow* limit : {family, every}) {
    if (limit && limit->max_length > 0 && length > limit->max_length)
      return Format("%s data of %d bytes is more than the %d %s takes", row->name, length,
                    limit->max_length, limit->source);
  }
  return {};
}

bool CheckSymbologyData(DeviceState* state, std::int32_t barcode_id, const unsigned char* data,
                        std::int32_t length, char qr_correction) {
  const std::string refusal = SymbologyRefusal(
      GetJobValue(state, kParamEscapingType), GetJobValue(state, kParamPrinterType), barcode_id,
      data, length, qr_correction);
  if (refusal.empty()) return true;
  SayRefusal("barcode data \"%s\": %s; the barcode is refused", Excerpt(data, length).c_str(),
             refusal.c_str());
  return false;
}

}  // namespace pella::driver
