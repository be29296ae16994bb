// Number and text helpers.
#include "common/util/text.h"

namespace pella {

std::int32_t ParseDecimal(const char* text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  std::uint32_t value = 0;  // wraps in 32 bits, without undefined behaviour
  while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<std::uint32_t>(*text++ - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace pella
