// The string offset of the language resources, shared by every caller in the process.
#include "common/definitions/resource_string_offset.h"

#include <atomic>

namespace pella {

namespace {
std::atomic<std::int32_t> g_string_offset{0};
}  // namespace

void SetResourceStringOffset(std::int32_t offset) {
  g_string_offset.store(offset);
}

std::int32_t ResourceStringOffset() {
  return g_string_offset.load();
}

}  // namespace pella
