// The process-wide offset added to the ids of the texts read from the language resources: 0 for
// the first language, (language - 1) x 1000 or language x 1000 for the others, depending on who
// chose the language (the language file or a device mode).
#pragma once

#include <cstdint>

namespace pella {

void SetResourceStringOffset(std::int32_t offset);
std::int32_t ResourceStringOffset();

}  // namespace pella
