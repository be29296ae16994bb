// Binding of the configuration library to the graphics driver's build data: the driver library is
// loaded once per process by its path, and the definition lookups then use its two exports.
#include "config/rendering_binding.h"

#include <mutex>

#include "common/definitions/definition_lookup.h"

namespace pella::config {

bool BindRenderingLibrary(const char* driver_path) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (BoundDefinitionModule()) return true;
  if (!driver_path) return false;
  HMODULE module = LoadLibraryA(driver_path);
  if (!module) return false;  // the fallback tables stay in use
  BindDefinitionModule(module);
  return true;
}

}  // namespace pella::config
