// Empty definition and build-value tables for the fuzz targets: the definition library asks its
// host for them, and a fuzzer of a parser needs no compiled-in printer definitions.
#include "common/definitions/definition_lookup.h"

namespace pella {

void LocalDefinitionTable(const CompiledDefinition* const** table, int* count) {
  *table = nullptr;
  *count = 0;
}

const BuildDefine* LocalBuildDefines() {
  static const BuildDefine kNone[] = {{0, nullptr}};
  return kNone;
}

}  // namespace pella
