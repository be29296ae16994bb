// The shell's special folders: fixed Windows paths on drive C:, which the stand-in maps under
// its root like every other path on that drive.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "win/base.h"
#include "win/shell.h"
#include "win/standin.h"

namespace {

struct ShellFolder {
  int id;            // CSIDL value
  const char* path;  // Windows path
};

constexpr ShellFolder kShellFolders[] = {
    {CSIDL_COMMON_APPDATA, "C:\\ProgramData"},
};

}  // namespace

extern "C" {

HRESULT SHGetFolderPathA(HANDLE, int folder, HANDLE, DWORD, LPSTR path) {
  if (!path) return E_INVALIDARG;
  path[0] = '\0';
  int id = folder & ~CSIDL_FLAG_CREATE;
  for (const ShellFolder& known : kShellFolders) {
    if (known.id != id) continue;
    if (folder & CSIDL_FLAG_CREATE) {
      std::string native;
      std::error_code error;
      if (!pella::platform::MapWindowsPath(known.path, &native)) return E_FAIL;
      std::filesystem::create_directories(native, error);
      if (error) return E_FAIL;
    }
    std::strcpy(path, known.path);
    return S_OK;
  }
  return E_INVALIDARG;
}

}  // extern "C"
