// Libraries loaded by path. GetProcAddress undoes the stdcall decoration ("_Name@8" is found as
// "Name") because ELF has no such decoration, while callers ask for the decorated names.
// Language resource libraries are resource packs (text, see win/ui_standin.h) and the system's
// HTML Help library is built in; both load here like any library.
#include <dlfcn.h>

#include <string>

#include "../ui/ui_internal.h"
#include "win/base.h"
#include "win/standin.h"

extern "C" {

HMODULE LoadLibraryA(LPCSTR path) {
  if (HMODULE system = pella::platform::ui::FindSystemModule(path)) return system;
  std::string native;
  if (!path || !pella::platform::MapWindowsPath(path, &native)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (HMODULE pack = pella::platform::LoadResourcePackModule(native)) return pack;
  void* module = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

HMODULE LoadLibraryW(LPCWSTR path) {
  if (!path) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryA(pella::platform::WideToUtf8(path).c_str());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (pella::platform::IsResourcePackModule(module)) {
    FARPROC proc = pella::platform::ui::SystemModuleProc(module, name);
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
  }
  void* symbol = ::dlsym(module, name);
  if (!symbol) {
    std::string plain(name);
    if (!plain.empty() && plain[0] == '_') plain.erase(0, 1);
    if (auto at = plain.rfind('@'); at != std::string::npos && at + 1 < plain.size() &&
                                    plain.find_first_not_of("0123456789", at + 1) ==
                                        std::string::npos)
      plain.erase(at);
    if (plain != name) symbol = ::dlsym(module, plain.c_str());
  }
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (module && pella::platform::IsResourcePackModule(module)) {
    pella::platform::FreeResourcePackModule(module);
    return TRUE;
  }
  if (!module || ::dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
