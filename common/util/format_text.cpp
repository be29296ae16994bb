// The small printf-like formatter both libraries use for texts and commands: %x %X (hex, 2 to
// 8 digits), %b (true/false), %c, %d %l (signed), %u (unsigned), %f (fixed point with 8
// fraction bits) and %s; any other character after '%' stands for itself.
#include <cstring>

#include "common/util/text.h"

namespace pella {

namespace {

constexpr std::uint32_t kFixedPointOne = 256;

// Appends to a buffer of fixed capacity, keeping room for the NUL and dropping what does not fit.
struct TextSink {
  char* buffer;
  std::size_t capacity;
  std::size_t length;

  void Put(char c) {
    if (length + 1 < capacity) buffer[length++] = c;
  }
  void Put(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Put(text[i]);
  }
  void PutUnsigned(std::uint32_t value) {
    char digits[11];
    Put(digits, static_cast<std::size_t>(FormatUnsignedDecimal(value, digits)));
  }
};

// Upper-case hex without leading zeros beyond two digits.
void PutHex(TextSink* sink, std::uint32_t value) {
  char digits[8];
  int count = 8;
  while (count > 2 && ((value >> (4 * (count - 1))) & 0xF) == 0) --count;
  FormatHexDigits(digits, value, count);
  sink->Put(digits, static_cast<std::size_t>(count));
}

// Fixed point with 8 fraction bits: the integer part, then up to three decimals without
// trailing zeros (0x180 gives 1.5, -0x80 gives -0.5).
void PutFixedPoint(TextSink* sink, std::int32_t value) {
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  if (value < 0) sink->Put('-');
  sink->PutUnsigned(magnitude / kFixedPointOne);
  std::uint32_t fraction = magnitude % kFixedPointOne;
  if (fraction == 0) return;
  // Thousandths, rounded; at most 996, and at least 4 for the smallest fraction.
  std::uint32_t thousandths = (fraction * 100000 / kFixedPointOne + 50) / 100;
  char decimals[3] = {static_cast<char>('0' + thousandths / 100),
                      static_cast<char>('0' + thousandths / 10 % 10),
                      static_cast<char>('0' + thousandths % 10)};
  std::size_t count = 3;
  while (count > 1 && decimals[count - 1] == '0') --count;
  sink->Put('.');
  sink->Put(decimals, count);
}

}  // namespace

int FormatTextArgs(char* buffer, std::size_t capacity, const char* format, va_list args) {
  if (!buffer || capacity == 0) return 0;
  TextSink sink{buffer, capacity, 0};
  for (const char* p = format ? format : ""; *p; ++p) {
    if (*p != '%') {
      sink.Put(*p);
      continue;
    }
    char directive = *++p;
    if (directive == '\0') break;  // a '%' that ends the format writes nothing
    switch (directive) {
      case 'x':
      case 'X':
        PutHex(&sink, va_arg(args, std::uint32_t));
        break;
      case 'b': {
        const char* word = va_arg(args, std::int32_t) ? "true" : "false";
        sink.Put(word, std::strlen(word));
        break;
      }
      case 'c':
        sink.Put(static_cast<char>(va_arg(args, std::int32_t)));
        break;
      case 'd':
      case 'l': {
        std::int32_t value = va_arg(args, std::int32_t);
        if (value < 0) sink.Put('-');
        sink.PutUnsigned(value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                   : static_cast<std::uint32_t>(value));
        break;
      }
      case 'u':
        sink.PutUnsigned(va_arg(args, std::uint32_t));
        break;
      case 'f':
        PutFixedPoint(&sink, va_arg(args, std::int32_t));
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text) sink.Put(text, std::strlen(text));
        break;
      }
      default:
        sink.Put(directive);
        break;
    }
  }
  buffer[sink.length] = '\0';
  return static_cast<int>(sink.length);
}

int FormatText(char* buffer, std::size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatTextArgs(buffer, capacity, format, args);
  va_end(args);
  return length;
}

}  // namespace pella
