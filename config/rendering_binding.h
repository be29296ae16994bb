// The configuration library reaches the graphics driver's compiled-in definitions and build
// values through the driver's two exports, once the driver is bound.
#pragma once

#include "win/base.h"

namespace pella::config {

// Loads the driver library at driver_path (a Windows path) once per process and binds the
// definition lookups to its tables; false, with the fallback tables kept, when it cannot be
// loaded. A second call after a successful one does nothing.
bool BindRenderingLibrary(const char* driver_path);
// Binds the graphics driver the spooler names for the printer (DRIVER_INFO_2 pDriverPath):
// true at once when bound; false when the spooler has no driver information or the library
// does not load, so that the next call tries again.
bool LoadRenderingDriver(HANDLE printer);
// Frees the bound driver library and goes back to the fallback tables.
void UnloadRenderingDriver();

}  // namespace pella::config
