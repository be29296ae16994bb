// The configuration library's start and end, its locks, and loading a printer's definition.
#include "config/config_library.h"

#include <atomic>
#include <string>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/language_file.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/resource_string_offset.h"
#include "common/definitions/stock_papers.h"
#include "config/own_resources.h"
#include "config/rendering_binding.h"
#include "win/spooler.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {

namespace {

constexpr int kLanguageOffsetStep = 1000;  // string ids of one language

std::atomic<HMODULE> g_module{nullptr};

// The three locks live from their first use (process attach, or a caller that links the
// library's code directly) until the library is unloaded.
struct Locks {
  CRITICAL_SECTION definition;
  CRITICAL_SECTION initialisation;
  CRITICAL_SECTION ini;
  Locks() {
    InitializeCriticalSection(&definition);
    InitializeCriticalSection(&initialisation);
    InitializeCriticalSection(&ini);
  }
  ~Locks() {
    SetIniCacheLock(nullptr);
    DeleteCriticalSection(&ini);
    DeleteCriticalSection(&initialisation);
    DeleteCriticalSection(&definition);
  }
};
Locks& TheLocks() {
  static Locks locks;
  return locks;
}

}  // namespace

std::string ToAnsiText(const WCHAR* text) {
  if (!text) return "";
  int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return "";
  std::string ansi(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), length, nullptr, nullptr);
  ansi.resize(static_cast<std::size_t>(length - 1));
  return ansi;
}

HMODULE ConfigModule() {
  return g_module.load();
}

CRITICAL_SECTION* DefinitionLock() {
  return &TheLocks().definition;
}
CRITICAL_SECTION* InitialisationLock() {
  return &TheLocks().initialisation;
}
CRITICAL_SECTION* IniLock() {
  return &TheLocks().ini;
}

PrinterDefinition* LoadPrinterDefinitionForPrinter(HANDLE printer) {
  auto* info = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer, 2));
  if (!info) return nullptr;
  PrinterDefinition* definition = nullptr;
  {
    LockHolder hold(DefinitionLock());
    LoadRenderingDriver(printer);
    definition = LoadPrinterDefinition(printer, info->pDataFile, nullptr, 0);
    LoadLanguageIndex(ToAnsiText(info->pDataFile).c_str());
  }
  GlobalFree(info);
  return definition;
}

void* GetPrinterInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  if (GetPrinterW(printer, level, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!block) return nullptr;
  if (!GetPrinterW(printer, level, block, needed, &needed)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

std::string GetDriverDataFile(HANDLE printer) {
  auto* info = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer, 2));
  if (!info) return "";
  std::string path = ToAnsiText(info->pDataFile);
  GlobalFree(info);
  return path;
}

int CurrentLanguageIndex() {
  return ResourceStringOffset() / kLanguageOffsetStep + 1;
}

}  // namespace pella::config

BOOL DllInitialize(HINSTANCE module, DWORD reason, LPVOID) {
  using namespace pella::config;
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    TheLocks();
    pella::SetIniCacheLock(IniLock());
    if (module) pella::platform::SetModuleResources(module, kOwnResources, nullptr);
  } else if (reason == DLL_PROCESS_DETACH) {
    UnloadRenderingDriver();
  }
  return TRUE;
}
