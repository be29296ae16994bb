// Fuzzes ParseNumberList, which reads number lists such as "1..4,6,8" from printer definitions
// and settings. The first input byte chooses the slot count (0-127), the rest is the text. The
// slots are a heap block of exactly that size, so a write past them is caught, and the result
// is checked against what the function promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int length = data[0] & 0x7F;
  const std::int32_t fill = -30000;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);  // stops at a NUL inside

  auto values = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(length));
  int count = pella::ParseNumberList(text.c_str(), values.get(), length, fill);

  // -1 or a count that leaves the last slot as the end mark; every slot past the count filled.
  if (count < -1 || (length > 0 && count > length - 1) || (length == 0 && count != 0)) std::abort();
  for (int i = count < 0 ? length : count; i < length; ++i)
    if (values[static_cast<std::size_t>(i)] != fill) std::abort();
  if (length > 0 && values[static_cast<std::size_t>(length - 1)] != fill) std::abort();
  return 0;
}
