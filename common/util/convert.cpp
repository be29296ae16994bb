// Text conversions at the wide boundaries: ANSI (the system's code page) to and from UTF-16,
// and UTF-16 to UTF-8 for printers that take Unicode data.
#include <cstring>

#include "common/util/text.h"

namespace pella {

namespace {

constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kHighSurrogateLast = 0xDBFF;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kLowSurrogateLast = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

bool IsHighSurrogate(char32_t unit) {
  return unit >= kHighSurrogateFirst && unit <= kHighSurrogateLast;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast;
}

int WideLength(const WCHAR* text) {
  int length = 0;
  while (text[length]) ++length;
  return length;
}

}  // namespace

int EncodeUtf8(const WCHAR** in, const WCHAR* in_end, unsigned char** out,
               const unsigned char* out_end, bool lenient) {
  if (!in || !*in || !out || !*out) return 0;
  const WCHAR* source = *in;
  unsigned char* target = *out;
  int result = 0;
  while (source < in_end) {
    const WCHAR* start = source;
    char32_t code = *source++;
    if (IsHighSurrogate(code)) {
      if (source < in_end && IsLowSurrogate(*source)) {
        code = ((code - kHighSurrogateFirst) << 10) + (*source++ - kLowSurrogateFirst) +
               kFirstSupplementary;
      } else if (!lenient) {
        // Unpaired, also when it is the last unit: its partner is not in this input.
        source = start;
        result = 3;
        break;
      }
    } else if (IsLowSurrogate(code) && !lenient) {
      source = start;
      result = 3;
      break;
    }
    int bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (out_end - target < bytes) {
      source = start;
      result = 2;
      break;
    }
    switch (bytes) {
      case 1:
        *target++ = static_cast<unsigned char>(code);
        break;
      case 2:
        *target++ = static_cast<unsigned char>(0xC0 | (code >> 6));
        *target++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        break;
      case 3:
        *target++ = static_cast<unsigned char>(0xE0 | (code >> 12));
        *target++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        *target++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        break;
      default:
        *target++ = static_cast<unsigned char>(0xF0 | (code >> 18));
        *target++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
        *target++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        *target++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        break;
    }
  }
  *in = source;
  *out = target;
  return result;
}

WCHAR* AnsiToUnicode(WCHAR* wide, const char* ansi, int length) {
  if (!wide) return wide;
  if (!ansi) ansi = "";
  int source_length = static_cast<int>(std::strlen(ansi)) + 1;
  if (length <= 0) length = source_length;
  // On a short buffer the converter fills what fits; the last character becomes the NUL.
  MultiByteToWideChar(CP_ACP, 0, ansi, source_length, wide, length);
  wide[length - 1] = 0;
  return wide;
}

char* UnicodeToAnsi(char* ansi, const WCHAR* wide, int length) {
  if (!ansi) return ansi;
  static constexpr WCHAR kEmpty[] = {0};
  if (!wide) wide = kEmpty;
  int source_length = WideLength(wide) + 1;
  if (length < 1) length = source_length;
  WideCharToMultiByte(CP_ACP, 0, wide, source_length, ansi, length, nullptr, nullptr);
  ansi[length - 1] = '\0';
  return ansi;
}

}  // namespace pella
