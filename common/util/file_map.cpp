// Read-only mapping of a whole file.
#include "common/util/text.h"

namespace pella {

int MapFileReadOnly(const WCHAR* path, const void** view, const void** second_view,
                    DWORD* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  if (size) {
    DWORD bytes = GetFileSize(file, nullptr);
    if (bytes == INVALID_FILE_SIZE) {
      CloseHandle(file);
      return 0;
    }
    *size = bytes;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (!mapping) return 0;
  void* mapped = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (!mapped) return 0;
  *view = mapped;
  *second_view = mapped;
  return 1;
}

}  // namespace pella
