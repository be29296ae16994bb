// The settings-override file. Parsing and applying it are not wired in yet: a data file in text
// form changes nothing of its base model.
#include "common/definitions/override_file.h"

namespace pella {

int ApplyOverrideFile(HANDLE /*printer*/, PrinterDefinition* /*definition*/) { return 1; }

}  // namespace pella
