// Check digits of the linear symbologies, by their standards' algorithms.
#include "driver/elements/barcode_check_digits.h"

#include <cstring>

#include "common/definitions/vocabulary.h"

namespace pella::driver {
namespace {

// The Code 39 character set in value order (the check character is the value of the sum).
constexpr char kCode39Set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Codabar values 10-15 (0-9 are the digits, 16-19 the start/stop characters A-D).
constexpr char kCodabarSymbols[] = "-$:/.+";

bool AllDigits(const unsigned char* text, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// (10 - sum mod 10) mod 10 of digits weighted from the left by `first`, `second` alternately.
char WeightedMod10(const unsigned char* digits, std::int32_t count, int first, int second) {
  int sum = 0;
  for (std::int32_t i = 0; i < count; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? first : second);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::int32_t CodabarValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (const char* p = std::strchr(kCodabarSymbols, c); p != nullptr && c != 0)
    return 10 + static_cast<std::int32_t>(p - kCodabarSymbols);
  if (c >= 'A' && c <= 'D') return 16 + c - 'A';
  return c - 48;
}

bool IsCodabarStartStop(unsigned char c) {
  return c >= 'A' && c <= 'D';
}

// Inserts one character at position `at`; false when there is no room.
bool InsertAt(unsigned char* text, std::int32_t* length, std::int32_t capacity, std::int32_t at,
              char c) {
  if (c == 0 || *length + 1 > capacity) return false;
  std::memmove(text + at + 1, text + at, static_cast<std::size_t>(*length - at));
  text[at] = static_cast<unsigned char>(c);
  ++*length;
  return true;
}

// The check digit of the EAN/UPC main part of `main_length` digits for the base id; 0 when the
// part does not have the base's length or is not all digits.
char EanUpcCheck(std::int32_t base_id, const unsigned char* text, std::int32_t main_length) {
  if (!AllDigits(text, main_length)) return 0;
  switch (base_id) {
    case kBarcodeEan13:
      return main_length == 12 ? Ean13CheckDigit(text) : 0;
    case kBarcodeEan8:
      return main_length == 7 ? Ean8CheckDigit(text) : 0;
    case kBarcodeUpcA:
      return main_length == 11 ? UpcACheckDigit(text) : 0;
    case kBarcodeUpcE:
      return main_length == 6 ? UpcECheckDigit(text) : 0;
    default:
      return 0;
  }
}

}  // namespace

char Ean13CheckDigit(const unsigned char* twelve_digits) {
  return WeightedMod10(twelve_digits, 12, 1, 3);
}
char Ean8CheckDigit(const unsigned char* seven_digits) {
  return WeightedMod10(seven_digits, 7, 3, 1);
}
char UpcACheckDigit(const unsigned char* eleven_digits) {
  return WeightedMod10(eleven_digits, 11, 3, 1);
}

char UpcECheckDigit(const unsigned char* d) {
  // The UPC-A number of number system 0 that the six digits compress, by the sixth digit.
  unsigned char a[11];
  std::memset(a, '0', sizeof a);
  switch (d[5]) {
    case '0':
    case '1':
    case '2':  // 0 d1 d2 d6 0000 d3 d4 d5
      a[1] = d[0], a[2] = d[1], a[3] = d[5], a[8] = d[2], a[9] = d[3], a[10] = d[4];
      break;
    case '3':  // 0 d1 d2 d3 00000 d4 d5
      a[1] = d[0], a[2] = d[1], a[3] = d[2], a[9] = d[3], a[10] = d[4];
      break;
    case '4':  // 0 d1 d2 d3 d4 00000 d5
      a[1] = d[0], a[2] = d[1], a[3] = d[2], a[4] = d[3], a[10] = d[4];
      break;
    default:  // 0 d1 d2 d3 d4 d5 0000 d6
      a[1] = d[0], a[2] = d[1], a[3] = d[2], a[4] = d[3], a[5] = d[4], a[10] = d[5];
      break;
  }
  return UpcACheckDigit(a);
}

char Interleaved2of5CheckDigit(const unsigned char* digits, std::int32_t count) {
  int sum = 0;
  for (std::int32_t i = 0; i < count; ++i)
    sum += (digits[count - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

char Code39CheckChar(const unsigned char* text, std::int32_t length) {
  int sum = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    const char* p = text[i] != 0 ? std::strchr(kCode39Set, text[i]) : nullptr;
    if (p == nullptr) return 0;
    sum += static_cast<int>(p - kCode39Set);
  }
  return kCode39Set[sum % 43];
}

char CodabarCheckChar(const unsigned char* text, std::int32_t length) {
  int sum = 0;
  for (std::int32_t i = 0; i < length; ++i) sum += CodabarValue(text[i]);
  const int value = ((16 - sum % 16) % 16 + 16) % 16;
  return value < 10 ? static_cast<char>('0' + value) : kCodabarSymbols[value - 10];
}

char PostnetCheckDigit(const unsigned char* digits, std::int32_t count) {
  int sum = 0;
  for (std::int32_t i = 0; i < count; ++i) sum += digits[i] - '0';
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::int32_t AddCheckDigit(std::int32_t barcode_id, unsigned char* text, std::int32_t length,
                           std::int32_t capacity) {
  if (text == nullptr || length <= 0 || capacity < length) return length;
  std::int32_t n = length;
  switch (barcode_id) {
    case kBarcodeEan13:
    case kBarcodeNgEan13:
      InsertAt(text, &n, capacity, n, EanUpcCheck(kBarcodeEan13, text, n));
      return n;
    case kBarcodeEan8:
    case kBarcodeNgEan8:
      InsertAt(text, &n, capacity, n, EanUpcCheck(kBarcodeEan8, text, n));
      return n;
    case kBarcodeUpcA:
    case kBarcodeUpcE:
      InsertAt(text, &n, capacity, n, EanUpcCheck(barcode_id, text, n));
      return n;
    case kBarcodeEan13Plus2:
    case kBarcodeEan13Plus5:
    case kBarcodeEan8Plus2:
    case kBarcodeEan8Plus5:
    case kBarcodeUpcAPlus2:
    case kBarcodeUpcAPlus5:
    case kBarcodeUpcEPlus2:
    case kBarcodeUpcEPlus5: {
      // Ids 39-46 pair each base (EAN-13, EAN-8, UPC-A, UPC-E) with a 2- and a 5-digit add-on.
      const std::int32_t pair = (barcode_id - kBarcodeEan13Plus2) / 2;
      const std::int32_t base[] = {kBarcodeEan13, kBarcodeEan8, kBarcodeUpcA, kBarcodeUpcE};
      const std::int32_t add_on = (barcode_id - kBarcodeEan13Plus2) % 2 == 0 ? 2 : 5;
      const std::int32_t main_length = n - add_on;
      if (main_length <= 0 || !AllDigits(text + main_length, add_on)) return n;
      InsertAt(text, &n, capacity, main_length, EanUpcCheck(base[pair], text, main_length));
      return n;
    }
    case kBarcodeI2of5: {
      if (!AllDigits(text, n) || n + 2 - (n % 2) > capacity) return n;
      if (n % 2 == 0) InsertAt(text, &n, capacity, 0, '0');
      InsertAt(text, &n, capacity, n, Interleaved2of5CheckDigit(text, n));
      return n;
    }
    case kBarcodeCode39:
      InsertAt(text, &n, capacity, n, Code39CheckChar(text, n));
      return n;
    case kBarcodeCodabar: {
      // The check character belongs before the stop character when the text carries one.
      const bool framed = n >= 2 && IsCodabarStartStop(text[0]) && IsCodabarStartStop(text[n - 1]);
      InsertAt(text, &n, capacity, framed ? n - 1 : n, CodabarCheckChar(text, n));
      return n;
    }
    case kBarcodePostnet32:
    case kBarcodePostnet37:
    case kBarcodePostnet52:
    case kBarcodePostnet6210:
    case kBarcodePostnet62:
      if (AllDigits(text, n)) InsertAt(text, &n, capacity, n, PostnetCheckDigit(text, n));
      return n;
    default:
      return n;
  }
}

}  // namespace pella::driver
