// The configuration library as the spooler holds it: loaded by its path, started with its entry
// point, its exports found by name, and released at the end.
#pragma once

#include <string>

#include "win/base.h"
#include "win/printer_ui.h"
#include "win/ui.h"

namespace pella::host {

class ConfigLibrary {
 public:
  ConfigLibrary() = default;
  ~ConfigLibrary();
  ConfigLibrary(const ConfigLibrary&) = delete;
  ConfigLibrary& operator=(const ConfigLibrary&) = delete;

  // Loads the library at `path` (this machine's path) and starts it; false with the reason.
  bool Load(const std::string& path, std::string* error);

  BOOL (*dev_query_print)(DEVQUERYPRINT_INFO*) = nullptr;
  BOOL (*convert_dev_mode)(LPWSTR, const DEVMODEW*, DEVMODEW*, LONG*, DWORD) = nullptr;
  DWORD (*device_capabilities)(HANDLE, LPWSTR, WORD, void*, const DEVMODEW*) = nullptr;
  PFNPROPSHEETUI document_sheets = nullptr;
  PFNPROPSHEETUI device_sheets = nullptr;
  // Installation and upgrade, as the spooler calls them.
  BOOL (*printer_event)(LPWSTR, INT, DWORD, LPARAM) = nullptr;
  BOOL (*upgrade_printer)(DWORD, BYTE*) = nullptr;
  // The settings file (0 on success, else a status; see config/installation.h).
  DWORD (*export_settings)(HANDLE, const DEVMODEW*, LPCSTR) = nullptr;
  DWORD (*import_settings)(HANDLE, LPCSTR, DWORD, DWORD*, LPSTR, DWORD) = nullptr;

  // The loaded library, for its other exports (null before Load).
  HMODULE module() const { return module_; }

 private:
  HMODULE module_ = nullptr;
  BOOL (*initialize_)(HINSTANCE, DWORD, LPVOID) = nullptr;
};

// Opens the named printer and loads the configuration library at `library_path` into `library`.
// The printer's handle, or null with the reason written to stderr (nothing left open).
HANDLE OpenPrinterWithLibrary(const std::string& printer_name, const std::string& library_path,
                              ConfigLibrary* library);

}  // namespace pella::host
