// A library whose definition table was built by hand, as the compiler never would: models A and
// B name each other in a '#' include of section [S]. A lookup bound to it must give up at its
// depth limit instead of following the cycle forever.
#include <cstdint>

#include "common/definitions/definition_lookup.h"

namespace {

using pella::CompiledDefinition;
using pella::SectionIndex;

// "S", then "#X" naming the other model, then B's own key "Deep".
constexpr unsigned char kPoolA[] = "S\0#X\0B";
constexpr std::uint32_t kKeysA[] = {2, 7};  // "#X", then the pool length
constexpr unsigned char kPoolB[] = "S\0#X\0A\0Deep\0found";
constexpr std::uint32_t kKeysB[] = {2, 7, 18};  // "#X", "Deep", the pool length
constexpr SectionIndex kSectionA[] = {{0, 0, 1}};
constexpr SectionIndex kSectionB[] = {{0, 0, 2}};

const CompiledDefinition kModelA = {"A", kPoolA, kSectionA, 1, kKeysA};
const CompiledDefinition kModelB = {"B", kPoolB, kSectionB, 1, kKeysB};
const CompiledDefinition kOverride = {"", nullptr, nullptr, 0, nullptr};
const CompiledDefinition* const kTable[] = {&kModelA, &kModelB, &kOverride};

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetCDatStructure(
    const CompiledDefinition* const** table, int* count) {
  *table = kTable;
  *count = 3;
  return 1;
}
