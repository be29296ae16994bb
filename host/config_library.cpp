// Loading the configuration library as the spooler does.
#include "host/config_library.h"

#include "host/host_support.h"

#include <cstdio>

#include "win/spooler.h"
#include "win/standin.h"

namespace pella::host {

namespace {
constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

template <typename Function>
bool Bind(HMODULE module, const char* name, Function* function, std::string* error) {
  *function = reinterpret_cast<Function>(GetProcAddress(module, name));
  if (!*function) *error = std::string("the configuration library lacks ") + name;
  return *function != nullptr;
}
}  // namespace

ConfigLibrary::~ConfigLibrary() {
  if (!module_) return;
  if (initialize_) initialize_(module_, kProcessDetach, nullptr);
  FreeLibrary(module_);
}

bool ConfigLibrary::Load(const std::string& path, std::string* error) {
  module_ = LoadLibraryA(platform::ToWindowsPath(path).c_str());
  if (!module_) {
    *error = "cannot load the configuration library " + path;
    return false;
  }
  if (!Bind(module_, "DllInitialize", &initialize_, error) ||
      !Bind(module_, "DevQueryPrintEx", &dev_query_print, error) ||
      !Bind(module_, "DrvConvertDevMode", &convert_dev_mode, error) ||
      !Bind(module_, "DrvDeviceCapabilities", &device_capabilities, error) ||
      !Bind(module_, "DrvDocumentPropertySheets", &document_sheets, error) ||
      !Bind(module_, "DrvDevicePropertySheets", &device_sheets, error) ||
      !Bind(module_, "DrvPrinterEvent", &printer_event, error) ||
      !Bind(module_, "DrvUpgradePrinter", &upgrade_printer, error) ||
      !Bind(module_, "ExportDriverSettings", &export_settings, error) ||
      !Bind(module_, "ImportDriverSettings", &import_settings, error))
    return false;
  initialize_(module_, kProcessAttach, nullptr);
  return true;
}

HANDLE OpenPrinterWithLibrary(const std::string& printer_name, const std::string& library_path,
                              ConfigLibrary* library) {
  std::u16string wide_name = platform::Utf8ToWide(printer_name);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(wide_name.c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "pellahost: %s\n", PrinterOpenFailure(printer_name).c_str());
    return nullptr;
  }
  std::string error;
  if (!library->Load(library_path, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    ClosePrinter(printer);
    return nullptr;
  }
  return printer;
}

}  // namespace pella::host
