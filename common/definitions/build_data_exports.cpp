// The two build-data exports of both libraries: the table of compiled-in definitions and the
// build values by id. Plain C symbols; callers ask for their stdcall-decorated names
// ("_GetCDatStructure@8", "_InstallDefine@8") and the platform's GetProcAddress finds them.
#include "common/definitions/definition_lookup.h"

#define PELLA_EXPORT __attribute__((visibility("default")))

extern "C" {

// Writes the table's address and its entry count (the override entry included); returns 1.
PELLA_EXPORT int GetCDatStructure(const pella::CompiledDefinition* const** table, int* count) {
  pella::LocalDefinitionTable(table, count);
  return 1;
}

// The build value with this id: 1 and its text, or 0 when no row has the id.
PELLA_EXPORT int InstallDefine(std::uint32_t id, const char** text) {
  for (const pella::BuildDefine* row = pella::LocalBuildDefines(); row && row->text; ++row) {
    if (row->id == id) {
      *text = row->text;
      return 1;
    }
  }
  return 0;
}

}  // extern "C"
