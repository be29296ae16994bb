// The configuration library reaches the graphics driver's compiled-in definitions and build
// values through the driver's two exports, once the driver is bound.
#pragma once

namespace pella::config {

// Loads the driver library at driver_path (a Windows path) once per process and binds the
// definition lookups to its tables; false, with the fallback tables kept, when it cannot be
// loaded. A second call after a successful one does nothing.
bool BindRenderingLibrary(const char* driver_path);

}  // namespace pella::config
