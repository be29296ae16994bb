// The configuration library's process-wide state and the services every entry point uses to
// reach a printer: the library's start and end, its three locks, the one-time binding of the
// graphics driver's build data, loading a printer's definition under the definition lock, the
// spooler's information blocks and the user-interface language index.
#pragma once

#include <string>

#include "win/base.h"

#define PELLA_CONFIG_EXPORT extern "C" __attribute__((visibility("default")))

namespace pella {
struct PrinterDefinition;
}

namespace pella::config {

// The library's own module (kept at process attach; null before).
HMODULE ConfigModule();

// Held while a definition is loaded for a printer, with the one-time load of the graphics
// driver and the reading of the language index, and around the forms upgrade.
CRITICAL_SECTION* DefinitionLock();
// Held around a printer's initialisation when the spooler upgrades it.
CRITICAL_SECTION* InitialisationLock();
// Guards the process-wide cache of one parsed definition text file.
CRITICAL_SECTION* IniLock();

// Holds a critical section for the life of the object.
class LockHolder {
 public:
  explicit LockHolder(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~LockHolder() { LeaveCriticalSection(lock_); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

// The printer's definition, loaded under the definition lock together with the one-time load
// of the graphics driver and the language index; null when the spooler has no driver
// information or the definition does not load. The caller frees it (FreePrinterDefinition).
PrinterDefinition* LoadPrinterDefinitionForPrinter(HANDLE printer);

// The spooler's PRINTER_INFO_n of the printer in a block of the global allocator (the caller
// frees it with GlobalFree); null when the spooler cannot give it.
void* GetPrinterInfo(HANDLE printer, DWORD level);

// The full path of the printer's data file (DRIVER_INFO_2 pDataFile) as ANSI text; empty when
// the spooler cannot give it. Returned by value, so concurrent callers never share a buffer.
std::string GetDriverDataFile(HANDLE printer);

// A UTF-16 text as ANSI text (empty for null).
std::string ToAnsiText(const WCHAR* text);

// The user-interface language index (1 English; see the language table), as the last
// definition load or device mode set it.
int CurrentLanguageIndex();

}  // namespace pella::config

// The library's entry point: process attach keeps the module and creates the locks; process
// detach releases the graphics driver. Always TRUE.
PELLA_CONFIG_EXPORT BOOL DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
