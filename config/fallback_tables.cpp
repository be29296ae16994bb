// The configuration library's own copies of the build-data tables, used only while it is not
// bound to the graphics driver: five build values and no compiled-in definitions.
#include "common/definitions/definition_lookup.h"

namespace pella {

namespace {
const BuildDefine kFallbackBuildDefines[] = {
    {100, "PELLASET"},  // help-file base name of the configuration library's own
    {101, "-1"},       {102, "0"}, {103, "0"}, {104, "0"}, {0, nullptr},
};
}  // namespace

void LocalDefinitionTable(const CompiledDefinition* const** table, int* count) {
  *table = nullptr;
  *count = 0;
}

const BuildDefine* LocalBuildDefines() {
  return kFallbackBuildDefines;
}

}  // namespace pella
