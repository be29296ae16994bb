// Binding of the configuration library to the graphics driver's build data: the driver library is
// loaded once per process by its path, and the definition lookups then use its two exports.
#include "config/rendering_binding.h"

#include <mutex>
#include <string>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/stock_papers.h"
#include "config/config_library.h"
#include "win/spooler.h"

namespace pella::config {

namespace {
std::mutex& BindingLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

bool BindRenderingLibrary(const char* driver_path) {
  std::lock_guard<std::mutex> guard(BindingLock());
  if (BoundDefinitionModule()) return true;
  if (!driver_path) return false;
  HMODULE module = LoadLibraryA(driver_path);
  if (!module) return false;  // the fallback tables stay in use
  BindDefinitionModule(module);
  return true;
}

bool LoadRenderingDriver(HANDLE printer) {
  if (BoundDefinitionModule()) return true;
  auto* info = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer, 2));
  if (!info) return false;
  std::string path = ToAnsiText(info->pDriverPath);
  GlobalFree(info);
  return !path.empty() && BindRenderingLibrary(path.c_str());
}

void UnloadRenderingDriver() {
  std::lock_guard<std::mutex> guard(BindingLock());
  HMODULE module = BoundDefinitionModule();
  if (!module) return;
  BindDefinitionModule(nullptr);
  FreeLibrary(module);
}

}  // namespace pella::config
