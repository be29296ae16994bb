// The whole numbers of the command line, read as pellahost's commands read them.
#include "host/whole_number.h"

namespace pella::host {

bool ParseWholeNumber(const std::string& text, std::int64_t low, std::int64_t high,
                      std::int64_t* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return false;
  // Magnitudes beyond this are refused before they could overflow.
  constexpr std::int64_t kLargest = std::int64_t{1} << 62;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) return false;
    // Checked before the step, so that the magnitude never wraps.
    if (magnitude > (kLargest - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  std::int64_t number = negative ? -magnitude : magnitude;
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

}  // namespace pella::host
