// Fuzzes the host's reading of whole numbers on the command line: any text with any range. An
// accepted number must be the one the text writes (computed here without overflow), inside the
// range; a text that writes a number of the range must be accepted.
//
// Input: bytes 0-7 and 8-15 the range's ends (little-endian, signed), the rest the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/whole_number.h"

namespace {

// The number the text writes (decimal, or hexadecimal after "0x", an optional sign), in 128 bits;
// false for a text that writes none or one beyond 2^62.
bool Reference(const std::string& text, __int128* out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    base = 16, i += 2;
  if (i == text.size()) return false;
  __int128 magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > (static_cast<__int128>(1) << 62)) return false;
  }
  *out = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16 || size > 256) return 0;
  std::int64_t low = 0, high = 0;
  std::memcpy(&low, data, 8);
  std::memcpy(&high, data + 8, 8);
  const std::string text(reinterpret_cast<const char*>(data + 16), size - 16);
  std::int64_t value = 0x5A5A;
  const bool taken = pella::host::ParseWholeNumber(text, low, high, &value);
  __int128 expected = 0;
  const bool writes = Reference(text, &expected);
  const bool in_range = writes && expected >= low && expected <= high;
  if (taken != in_range) std::abort();
  if (taken && value != expected) std::abort();
  if (!taken && value != 0x5A5A) std::abort();  // a refused text leaves the value alone
  return 0;
}
