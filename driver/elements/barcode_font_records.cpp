// Barcode element records from barcode-font text: one builder per record kind, the linear data
// preparation and the linear size estimate.
#include "driver/elements/barcode_font_records.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/elements/barcode_check_digits.h"
#include "driver/elements/barcode_records.h"
#include "driver/elements/code128.h"

namespace pella::driver {
namespace {

// Font kinds (the record's first word).
enum FontKind : std::int32_t {
  kKindLinear = 0,
  kKindPdf417 = 1,
  kKindMaxiCode = 2,
  kKindDataMatrix = 3,
  kKindQr = 4,
  kKindRss = 5,
};

// Fields of the kinds' blocks, as offsets in the 40-byte record.
// clang-format off
constexpr int kLinearHeight = 16, kLinearRatio = 20, kLinearExpansion = 24, kLinearFlags = 28;
constexpr int kPdfHeight = 16, kPdfWidth = 18, kPdfSecurity = 20, kPdfColumns = 22,
              kPdfRows = 24, kPdfFlags = 28;
constexpr int kMaxiMode = 16, kMaxiFlags = 20;
constexpr int kDmWidth = 16, kDmHeight = 18, kDmColumns = 20, kDmRows = 22, kDmFormat = 24,
              kDmEcc = 26, kDmBorder = 28, kDmMirror = 30, kDmInverse = 32, kDmQuietZone = 34,
              kDmFlags = 36;
constexpr int kQrModel = 16, kQrCorrection = 18, kQrMask = 20, kQrExpansion = 22, kQrFlags = 24;
constexpr int kRssHeight = 16, kRssType = 20, kRssExpansion = 24, kRssFlags = 28;
// clang-format on

// Bits of a linear (and RSS) flags word.
constexpr std::int32_t kFlagReadable = 0x4;       // a human-readable line
constexpr std::int32_t kFlagReadableAbove = 0x8;  // the line, in the printer's second form
constexpr std::int32_t kFlagOption8 = 0x100;
constexpr std::int32_t kFlagOption9 = 0x200;
constexpr std::int32_t kFlagCheckDigit = 0x800;
constexpr std::int32_t kFlagOption12 = 0x1000;

// Record headers: the bytes before the data.
constexpr std::size_t kPdf417Header = 84;
constexpr std::size_t kMicroPdfHeader = 18;
constexpr std::size_t kDataMatrixHeader = 28;
constexpr std::size_t kMaxiCodeHeader = 26;
constexpr std::size_t kQrHeader = 16;
constexpr std::size_t kRssHeader = 14;
constexpr std::size_t kLinearHeader = 29;
// MaxiCode's message, its EOT and the terminating zero.
constexpr std::size_t kMaxiCodeRecordBytes = kMaxiCodeHeader + kMaxiCodeMessageBytes + 2;
constexpr unsigned char kEot = 4;
// The MicroPDF417 variant sent when the font's crossing has none.
constexpr std::int32_t kNoMicroPdfVariant = 34;
constexpr std::int32_t kMicroPdfVariants = 34;
// Printer types whose readable line takes 40 dots of the drawn height.
constexpr std::int32_t kTallLineFirstType = 900, kTallLineLastType = 950;
// The printer type that puts no FNC1 in front of GS1-128 data.
constexpr std::int32_t kNoFnc1PrinterType = 700;

std::int32_t I16(const unsigned char* p, int at) {
  return LoadI16(p + at);
}
std::int32_t I32(const unsigned char* p, int at) {
  return LoadI32(p + at);
}
void Put16(unsigned char* p, std::size_t at, std::int32_t value) {
  StoreU16(p + at, static_cast<std::uint32_t>(value));
}
// A 16-bit field of a size: negative becomes 0, above 65535 becomes 65535.
std::int32_t Clamp16(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF));
}

bool IsKind(const unsigned char* font, std::int32_t kind) {
  return I32(font, kFontKind) == kind;
}
bool TextFits(std::int32_t length) {
  return length >= 0 && length <= kMaxBarcodeFontText;
}
void PutData(unsigned char* record, std::size_t length_at, std::size_t data_at,
             const unsigned char* text, std::int32_t length) {
  Put16(record, length_at, length);
  if (length > 0) std::memcpy(record + data_at, text, static_cast<std::size_t>(length));
}

// The flags word of the block the barcode id belongs to.
std::int32_t FlagsOffset(std::int32_t barcode_id) {
  switch (barcode_id) {
    case kBarcodeDataMatrix:
      return kDmFlags;
    case kBarcodeMaxiCode:
      return kMaxiFlags;
    case kBarcodeQr:
    case kBarcodeMicroQr:
      return kQrFlags;
    case kBarcodePdf417:
    case kBarcodeMicroPdf:
      return kPdfFlags;
    case kBarcodeRss:
      return kRssFlags;
    default:
      return kLinearFlags;
  }
}

// The MicroPDF417 variant of a crossing of data columns and rows.
std::int32_t MicroPdfVariant(std::int32_t columns, std::int32_t rows) {
  for (std::int32_t v = 0; v < kMicroPdfVariants; ++v) {
    const MicroPdfSize size = MicroPdf417Size(v);
    if (size.columns == columns && size.rows == rows) return v;
  }
  return kNoMicroPdfVariant;
}

// The bar height: the drawn text's height when the font says so, less the readable line's
// room, else the font's own height.
std::int32_t BarHeight(const unsigned char* font, int height_at, std::int32_t flags,
                       std::int32_t expansion, std::int32_t y_exp, std::int32_t line_room) {
  if (I16(font, kFontUseHeight) == 0) return Clamp16(I32(font, height_at));
  std::int64_t height = y_exp;
  if (flags & (kFlagReadable | kFlagReadableAbove))
    height -= line_room >= 0 ? line_room : std::int64_t{10} * expansion;
  return Clamp16(height);
}

// The modules of a linear barcode of n data bytes (N and W the narrow and wide widths).
std::int64_t LinearModules(std::int32_t id, std::int64_t n, std::int64_t narrow,
                           std::int64_t wide) {
  switch (id) {
    case 1:
    case 3:
    case 20:
      return 96;
    case 2:
    case 4:
    case 21:
      return 67;
    case 5:
    case 30:
    case kBarcodeItf14:  // Interleaved 2 of 5 with its own frame
      return narrow * (3 * n + 6) + wide * (2 * n + 1);
    case 6:
    case 19:
    case kBarcodeExtCode39:  // Code 39 after the full-ASCII pairs
      return narrow * (7 * n + 13) + wide * (3 * n + 6);
    case 10:
      return narrow * 6 * n + wide * 2 * n;
    case 13:
    case 14:
    case 15:
    case 16:
    case 69:
      return 50 * n + 14;
    case 17:
      return 8 * n;
    case 39:
    case 43:
      return 112;
    case 40:
    case 44:
      return 136;
    case 41:
    case 45:
      return 83;
    case 42:
    case 46:
      return 107;
    default:  // the Code 128 family and every other id: eleven modules a symbol, start and stop
      return 11 * n + 24;
  }
}

// The Code 128 code set of a barcode id; 0 for the ids that are no Code 128.
std::int32_t Code128SetOf(std::int32_t id) {
  switch (id) {
    case kBarcodeCode128A:
      return kCode128SetA;
    case kBarcodeCode128B:
      return kCode128SetB;
    case kBarcodeCode128C:
    case kBarcodeC128Pharmacy:
      return kCode128SetC;
    case kBarcodeCode128:
    case kBarcodeUcc128:
    case kBarcodeEan128:
      return kCode128SetAuto;
    default:
      return 0;
  }
}

// Prepares linear data in place (room for capacity bytes): Code 39 loses its stars, the Code
// 128 ids become symbol values, GS1-128 gets its FNC1, and the check digit is added when the
// flags ask. The new length, or -1 when the text cannot be encoded.
std::int32_t PrepareLinearData(std::int32_t id, std::int32_t printer_type, std::int32_t flags,
                               unsigned char* data, std::int32_t length, std::int32_t capacity) {
  if (id == kBarcodeCode39 && length >= 2 && data[0] == '*' && data[length - 1] == '*') {
    std::memmove(data, data + 1, static_cast<std::size_t>(length - 2));
    length -= 2;
  }
  const std::int32_t set = Code128SetOf(id);
  if (set != 0) {
    length = UnescapeFncCodes(data, length);
    const bool gs1 = id == kBarcodeUcc128 || id == kBarcodeEan128;
    const bool has_fnc1 = length > 0 && (data[0] == kFnc1Byte || data[0] == kFnc1AltByte);
    if (gs1 && !has_fnc1 && printer_type != kNoFnc1PrinterType) {
      std::memmove(data + 1, data, static_cast<std::size_t>(length));
      data[0] = kFnc1Byte;
      ++length;
    }
    std::vector<unsigned char> values(static_cast<std::size_t>(2 * length + 2));
    const std::int32_t n = BuildCode128Values(data, length, values.data(),
                                              static_cast<std::int32_t>(values.size()), set);
    if (n == kCode128Refused || n > capacity) return -1;
    std::memcpy(data, values.data(), static_cast<std::size_t>(n));
    length = n;
  }
  if (flags & kFlagCheckDigit) length = AddCheckDigit(id, data, length, capacity);
  return length;
}

}  // namespace

namespace {

constexpr std::int32_t kBarcodeAztec = 27;

// QR: data codewords of versions 1-40 by error correction level L, M, Q, H.
// clang-format off
constexpr std::int16_t kQrDataCodewords[40][4] = {
    {19, 16, 13, 9},        {34, 28, 22, 16},       {55, 44, 34, 26},       {80, 64, 48, 36},
    {108, 86, 62, 46},      {136, 108, 76, 60},     {156, 124, 88, 66},     {194, 154, 110, 86},
    {232, 182, 132, 100},   {274, 216, 154, 122},   {324, 254, 180, 140},   {370, 290, 206, 158},
    {428, 334, 244, 180},   {461, 365, 261, 197},   {523, 415, 295, 223},   {589, 453, 325, 253},
    {647, 507, 367, 283},   {721, 563, 397, 313},   {795, 627, 445, 341},   {861, 669, 485, 385},
    {932, 714, 512, 406},   {1006, 782, 568, 442},  {1094, 860, 614, 464},  {1174, 914, 664, 514},
    {1276, 1000, 718, 538}, {1370, 1062, 754, 596}, {1468, 1128, 808, 628}, {1531, 1193, 871, 661},
    {1631, 1267, 911, 701}, {1735, 1373, 985, 745}, {1843, 1455, 1033, 793},
    {1955, 1541, 1115, 845}, {2071, 1631, 1171, 901}, {2191, 1725, 1231, 961},
    {2306, 1812, 1286, 986}, {2434, 1914, 1354, 1054}, {2566, 1992, 1426, 1096},
    {2702, 2102, 1502, 1142}, {2812, 2216, 1582, 1222}, {2956, 2334, 1666, 1276},
};
// Data Matrix (ECC 200) square symbols: side in modules and data codewords.
constexpr std::int16_t kDataMatrixSquares[][2] = {
    {10, 3},    {12, 5},    {14, 8},    {16, 12},   {18, 18},   {20, 22},   {22, 30},   {24, 36},
    {26, 44},   {32, 62},   {36, 86},   {40, 114},  {44, 144},  {48, 174},  {52, 204},  {64, 280},
    {72, 368},  {80, 456},  {88, 576},  {96, 696},  {104, 816}, {120, 1050}, {132, 1304},
    {144, 1558},
};
// clang-format on

bool IsQrAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         std::strchr(" $%*+-./:", c) != nullptr;
}

// The side of a QR symbol in modules: the smallest version whose data codewords hold the text in
// the one mode that takes all of it.
std::int32_t QrSide(const unsigned char* text, std::int32_t n, std::int32_t correction) {
  const bool numeric = std::all_of(text, text + n, [](unsigned char c) { return c >= '0' && c <= '9'; });
  const bool alnum = std::all_of(text, text + n, IsQrAlphanumeric);
  int level = 1;  // M unless the font names another
  switch (correction) {
    case 'L': level = 0; break;
    case 'Q': level = 2; break;
    case 'H': level = 3; break;
    default: break;
  }
  const std::int64_t data_bits = numeric ? 10 * (n / 3) + (n % 3 == 1 ? 4 : n % 3 == 2 ? 7 : 0)
                                 : alnum ? 11 * (n / 2) + 6 * (n % 2)
                                         : 8 * std::int64_t{n};
  for (int v = 1; v <= 40; ++v) {
    const int band = v <= 9 ? 0 : v <= 26 ? 1 : 2;
    const int count_bits = numeric ? 10 + 2 * band : alnum ? 9 + 2 * band : band ? 16 : 8;
    if (4 + count_bits + data_bits <= 8 * std::int64_t{kQrDataCodewords[v - 1][level]})
      return 17 + 4 * v;
  }
  return 17 + 4 * 40;
}

// Data Matrix codewords of the text in ASCII encodation: digit pairs one, other bytes below 128
// one, the others two.
std::int32_t DataMatrixSide(const unsigned char* text, std::int32_t n) {
  std::int32_t words = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i + 1 < n && std::isdigit(text[i]) && std::isdigit(text[i + 1])) ++i;
    words += text[i] < 128 ? 1 : 2;
  }
  for (const auto& square : kDataMatrixSquares)
    if (words <= square[1]) return square[0];
  return 144;
}

// PDF417: byte compaction at worst (six bytes in five codewords), the length word and the error
// correction words of the security level; 17 modules a column and 69 for the start, stop and row
// indicators.
BarcodeSize Pdf417Size(std::int32_t n, std::int32_t security, std::int32_t columns,
                       std::int32_t rows, std::int32_t module, std::int32_t row_height) {
  const std::int64_t words = 1 + (std::int64_t{n} * 6 + 4) / 5 + (std::int64_t{2} << std::clamp(security, 0, 8));
  if (columns <= 0) columns = std::clamp(static_cast<std::int32_t>(std::sqrt(words / 3.0)) + 1, 1, 30);
  if (rows <= 0) rows = static_cast<std::int32_t>(std::clamp<std::int64_t>((words + columns - 1) / columns, 3, 90));
  return BarcodeSize{Clamp16(std::int64_t{17 * columns + 69} * module), Clamp16(std::int64_t{rows} * row_height)};
}

// Aztec at 23 % error correction: the fewest layers (compact first) whose bits hold the text in
// byte mode with the correction words; full symbols add their reference grid lines.
std::int32_t AztecSide(std::int32_t n) {
  const std::int64_t data_bits = 5 + (n > 31 ? 16 : 5) + 8 * std::int64_t{n};
  auto fits = [&](std::int64_t layer_bits, int layers) {
    const int word = layers <= 2 ? 6 : layers <= 8 ? 8 : layers <= 22 ? 10 : 12;
    return data_bits * 100 / 77 + 3 * word <= layer_bits;
  };
  for (int layers = 1; layers <= 4; ++layers)
    if (fits(std::int64_t{88 + 16 * layers} * layers, layers)) return 11 + 4 * layers;
  for (int layers = 1; layers <= 32; ++layers)
    if (fits(std::int64_t{112 + 16 * layers} * layers, layers))
      return 15 + 4 * layers + 2 * ((4 * layers + 12) / 30);
  return 151;
}

}  // namespace

BarcodeSize EstimateSymbolSize(const unsigned char* font, const unsigned char* text,
                               std::int32_t length, std::int32_t dpi) {
  const std::int32_t n = std::max(length, 0);
  auto square = [](std::int64_t side, std::int32_t module) {
    const std::int32_t dots = Clamp16(side * std::max(module, 1));
    return BarcodeSize{dots, dots};
  };
  switch (I16(font, kFontId)) {
    case kBarcodeQr:
      return square(QrSide(text, n, I16(font, kQrCorrection)), std::clamp(I16(font, kQrExpansion), 1, 10));
    case kBarcodeMicroQr:
      return square(17, std::clamp(I16(font, kQrExpansion), 1, 10));
    case kBarcodeDataMatrix: {
      const std::int32_t module = std::max(I16(font, kDmWidth), I16(font, kDmHeight));
      const std::int32_t columns = I16(font, kDmColumns), rows = I16(font, kDmRows);
      if (columns > 0 && rows > 0)
        return BarcodeSize{Clamp16(std::int64_t{columns} * std::max(module, 1)),
                           Clamp16(std::int64_t{rows} * std::max(module, 1))};
      return square(DataMatrixSide(text, n), module);
    }
    case kBarcodePdf417:
      return Pdf417Size(n, I16(font, kPdfSecurity), I16(font, kPdfColumns), I16(font, kPdfRows),
                        std::max(I16(font, kPdfWidth), 1), std::max(I16(font, kPdfHeight), 1));
    case kBarcodeMicroPdf:
      // At most four data columns and 44 rows.
      return Pdf417Size(n, 0, 4, std::clamp(I16(font, kPdfColumns), 4, 44),
                        std::max(I16(font, kPdfWidth), 1), std::max(I16(font, kPdfHeight), 1));
    case kBarcodeMaxiCode:
      // The symbol's fixed size: 1.11 by 1.054 inches.
      return BarcodeSize{Clamp16(std::int64_t{dpi} * 111 / 100), Clamp16(std::int64_t{dpi} * 1054 / 1000)};
    case kBarcodeAztec:
      return square(AztecSide(n), I16(font, kLinearExpansion));
    default:
      return BarcodeSize{};
  }
}

bool BarcodeFontTextEncodable(const unsigned char* font, const unsigned char* text,
                              std::int32_t length) {
  const std::int32_t set = Code128SetOf(I16(font, kFontId));
  if (set == 0 || length <= 0) return true;
  std::vector<unsigned char> data(text, text + length);
  const std::int32_t n = UnescapeFncCodes(data.data(), length);
  return Code128TextEncodable(data.data(), n, set);
}

std::int32_t BarcodeFontRotation(const unsigned char* font) {
  switch (I32(font, FlagsOffset(I16(font, kFontId))) & 0xF0) {
    case 0x20:
      return 1;
    case 0x40:
      return 2;
    case 0x80:
      return 3;
    default:
      return 0;
  }
}

std::size_t BarcodeFontRecordCapacity(std::int32_t barcode_id, std::int32_t length) {
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(length, 0));
  switch (barcode_id) {
    case kBarcodePdf417:
      return kPdf417Header + n;
    case kBarcodeMicroPdf:
      return kMicroPdfHeader + n;
    case kBarcodeDataMatrix:
      return kDataMatrixHeader + n;
    case kBarcodeMaxiCode:
      return kMaxiCodeRecordBytes;
    case kBarcodeQr:
    case kBarcodeMicroQr:
      return kQrHeader + n;
    case kBarcodeRss:
      return kRssHeader + n;
    default:
      // Code 128 values (a leading FNC1 byte, then at most two values a byte, start and check)
      // or the text with a check digit and a leading zero.
      return kLinearHeader + 2 * (n + 1) + 2 + 2;
  }
}

bool BuildPdf417Record(const unsigned char* text, std::int32_t length, const unsigned char* font,
                       unsigned char* record, std::int32_t rot) {
  if (!IsKind(font, kKindPdf417) || !TextFits(length)) return false;
  const std::int32_t id = I16(font, kFontId);
  if (id == kBarcodeMicroPdf) {
    Put16(record, 0, kRecordMicroPdf);
    Put16(record, 2, id);
    Put16(record, 4, I16(font, kPdfWidth));
    Put16(record, 6, I16(font, kPdfHeight));
    Put16(record, 8, MicroPdfVariant(I16(font, kPdfRows), I16(font, kPdfColumns)));
    Put16(record, 14, rot);
    PutData(record, 16, kMicroPdfHeader, text, length);
    return true;
  }
  Put16(record, 0, kRecordPdf417);
  Put16(record, 2, id);
  Put16(record, 4, I16(font, kPdfWidth));
  Put16(record, 6, I16(font, kPdfHeight));
  Put16(record, 8, I16(font, kPdfSecurity));
  Put16(record, 10, I16(font, kPdfColumns));
  Put16(record, 12, I16(font, kPdfRows));
  Put16(record, 14, rot);
  Put16(record, 16, 0);
  PutData(record, 82, kPdf417Header, text, length);
  return true;
}

bool BuildDataMatrixRecord(const unsigned char* text, std::int32_t length,
                           const unsigned char* font, unsigned char* record, std::int32_t rot) {
  if (!IsKind(font, kKindDataMatrix) || !TextFits(length)) return false;
  Put16(record, 0, kRecordDataMatrix);
  Put16(record, 2, I16(font, kFontId));
  // Module width and height, columns and rows; the rotation; format, ECC and the four
  // printing options, each a word in the record's order.
  const int before_rotation[] = {kDmWidth, kDmHeight, kDmColumns, kDmRows};
  const int after_rotation[] = {kDmFormat, kDmEcc, kDmBorder, kDmMirror, kDmInverse, kDmQuietZone};
  std::size_t at = 4;
  for (int field : before_rotation) Put16(record, std::exchange(at, at + 2), I16(font, field));
  Put16(record, std::exchange(at, at + 2), rot);
  for (int field : after_rotation) Put16(record, std::exchange(at, at + 2), I16(font, field));
  PutData(record, 26, kDataMatrixHeader, text, length);
  return true;
}

bool BuildMaxiCodeRecord(const unsigned char* text, std::int32_t length, const unsigned char* font,
                         unsigned char* record, std::int32_t rot) {
  if (!IsKind(font, kKindMaxiCode) || !TextFits(length)) return false;
  std::int32_t mode = I16(font, kMaxiMode);
  Put16(record, 0, kRecordMaxiCode);
  Put16(record, 2, I16(font, kFontId));
  Put16(record, 4, rot);
  std::int32_t at = 0;
  if (mode >= 1 && mode <= 3 && length > 15) {
    // Class of service, country code, postal code; each field keeps its terminating zero.
    std::memcpy(record + 22, text, 3);
    std::memcpy(record + 18, text + 3, 3);
    if (mode == 1) mode = std::memcmp(text + 3, "840", 3) == 0 ? 2 : 3;
    const std::int32_t postal = mode == 2 ? 9 : 6;
    std::memcpy(record + 8, text + 6, static_cast<std::size_t>(postal));
    at = 6 + postal;
  }
  Put16(record, 6, mode);
  const std::int32_t message = std::min(length - at, kMaxiCodeMessageBytes);
  if (message > 0)
    std::memcpy(record + kMaxiCodeHeader, text + at, static_cast<std::size_t>(message));
  record[kMaxiCodeHeader + static_cast<std::size_t>(message)] = kEot;
  return true;
}

bool BuildQrCodeRecord(const unsigned char* text, std::int32_t length, const unsigned char* font,
                       unsigned char* record, std::int32_t rot) {
  if (!IsKind(font, kKindQr) || !TextFits(length)) return false;
  Put16(record, 0, kRecordQr);
  Put16(record, 2, I16(font, kFontId));
  Put16(record, 4, I16(font, kQrExpansion));
  Put16(record, 6, rot);
  Put16(record, 8, I16(font, kQrModel));
  Put16(record, 10, I16(font, kQrCorrection));
  Put16(record, 12, I16(font, kQrMask));
  PutData(record, 14, kQrHeader, text, length);
  return true;
}

bool BuildRssRecord(const unsigned char* text, std::int32_t length, const unsigned char* font,
                    unsigned char* record, std::int32_t rot, std::int32_t y_exp) {
  if (!IsKind(font, kKindRss) || !TextFits(length)) return false;
  const std::int32_t flags = I32(font, kRssFlags);
  const std::int32_t expansion = I16(font, kRssExpansion);
  Put16(record, 0, kRecordRss);
  Put16(record, 2, I16(font, kFontId));
  Put16(record, 4, BarHeight(font, kRssHeight, flags, expansion, y_exp, -1));
  Put16(record, 6, expansion);
  record[8] = static_cast<unsigned char>(rot);
  Put16(record, 9, I32(font, kRssType));
  record[11] = (flags & (kFlagReadable | kFlagReadableAbove)) ? 1 : 0;
  PutData(record, 12, kRssHeader, text, length);
  return true;
}

bool BuildLinearBarcodeRecord(std::int32_t printer_type, const unsigned char* text,
                              std::int32_t length, const unsigned char* font, unsigned char* record,
                              std::int32_t rot, std::int32_t y_exp, BarcodeSize* size) {
  *size = BarcodeSize{};
  if (!IsKind(font, kKindLinear) || !TextFits(length)) return false;
  const std::int32_t id = I16(font, kFontId);
  const std::int32_t flags = I32(font, kLinearFlags);
  const std::int32_t expansion = I16(font, kLinearExpansion);
  const auto ratio = static_cast<std::uint32_t>(I32(font, kLinearRatio));
  // The data is prepared where it will lie, in the record's room behind the header.
  const auto room =
      static_cast<std::int32_t>(BarcodeFontRecordCapacity(id, length) - kLinearHeader);
  unsigned char* data = record + kLinearHeader;
  if (length > 0) std::memcpy(data, text, static_cast<std::size_t>(length));
  const std::int32_t n = PrepareLinearData(id, printer_type, flags, data, length, room);
  if (n < 0) return false;

  const bool tall_line = printer_type >= kTallLineFirstType && printer_type <= kTallLineLastType;
  const std::int32_t height =
      BarHeight(font, kLinearHeight, flags, expansion, y_exp, tall_line ? 40 : -1);
  Put16(record, 0, kRecordLinear);
  Put16(record, 2, id);
  Put16(record, 4, height);
  for (int i = 0; i < 4; ++i) record[6 + i] = static_cast<unsigned char>(ratio >> (24 - 8 * i));
  record[10] = static_cast<unsigned char>(expansion);
  record[11] = static_cast<unsigned char>(rot);
  record[12] = (flags & kFlagReadableAbove) ? 2 : (flags & kFlagReadable) ? 1 : 0;
  Put16(record, 13, (flags & kFlagOption12) ? 1 : 0);
  Put16(record, 15, (flags & kFlagOption9) ? 1 : 0);
  Put16(record, 17, (flags & kFlagOption8) ? 1 : 0);
  Put16(record, 23, 0);
  Put16(record, 27, n);

  // A ratio left unset prints as the printer's 1:2; it must not make the estimate 0.
  const std::int64_t narrow = std::max<std::uint32_t>(ratio >> 24, 1);
  const std::int64_t wide = (ratio >> 16 & 0xFF) ? (ratio >> 16 & 0xFF) : 2 * narrow;
  const std::int64_t modules = LinearModules(id, n, narrow, wide);
  *size = BarcodeSize{Clamp16(modules * (expansion & 0xFFFF)), height};
  return true;
}

bool BuildBarcodeFontRecord(std::int32_t printer_type, const unsigned char* font,
                            const unsigned char* text, std::int32_t length, std::int32_t rot,
                            std::int32_t y_exp, std::vector<unsigned char>* record,
                            BarcodeSize* size) {
  *size = BarcodeSize{};
  if (!TextFits(length)) return false;
  const std::int32_t id = I16(font, kFontId);
  record->assign(BarcodeFontRecordCapacity(id, length), 0);
  unsigned char* out = record->data();
  switch (id) {
    case kBarcodePdf417:
    case kBarcodeMicroPdf:
      return BuildPdf417Record(text, length, font, out, rot);
    case kBarcodeDataMatrix:
      return BuildDataMatrixRecord(text, length, font, out, rot);
    case kBarcodeMaxiCode:
      return BuildMaxiCodeRecord(text, length, font, out, rot);
    case kBarcodeQr:
    case kBarcodeMicroQr:
      return BuildQrCodeRecord(text, length, font, out, rot);
    case kBarcodeRss:
      return BuildRssRecord(text, length, font, out, rot, y_exp);
    default:
      return BuildLinearBarcodeRecord(printer_type, text, length, font, out, rot, y_exp, size);
  }
}

}  // namespace pella::driver
