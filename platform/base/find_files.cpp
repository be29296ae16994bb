// File times and folder listings: the last-write time of an open file and the entries of a
// folder that match a name pattern, for the tools that list and compare card files.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "file_time.h"
#include "win/base.h"
#include "win/standin.h"

namespace {

// Seconds from 1601-01-01 to 1970-01-01, and file-time ticks per second.
constexpr std::uint64_t kEpochDifference = 11644473600ULL;
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

}  // namespace

namespace pella::platform {

FILETIME ToFileTime(const struct timespec& time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.tv_sec) + kEpochDifference) * kTicksPerSecond +
      static_cast<std::uint64_t>(time.tv_nsec) / 100;
  return {static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace pella::platform

namespace {

// One listing: the matching entries found when it was opened, handed out in turn.
struct FindObject {
  std::vector<WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
};
std::mutex g_find_lock;
std::unordered_set<void*> g_finds;

bool TakeFind(HANDLE find, FindObject** object) {
  std::lock_guard<std::mutex> guard(g_find_lock);
  if (!g_finds.count(find)) return false;
  *object = static_cast<FindObject*>(find);
  return true;
}

}  // namespace

extern "C" {

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const std::uint64_t x = (static_cast<std::uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
  const std::uint64_t y = (static_cast<std::uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
  return x < y ? -1 : x > y ? 1 : 0;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const char* slash = std::strrchr(pattern, '\\');
  const std::string folder = slash ? std::string(pattern, slash) : std::string(".");
  const std::string name_pattern = slash ? slash + 1 : pattern;
  std::string native;
  DIR* dir = nullptr;
  if (pella::platform::MapWindowsPath(folder.c_str(), &native)) dir = ::opendir(native.c_str());
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* object = new FindObject;
  while (dirent* entry = ::readdir(dir)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length >= MAX_PATH || ::fnmatch(name_pattern.c_str(), entry->d_name, FNM_CASEFOLD) != 0)
      continue;
    WIN32_FIND_DATAA found{};
    struct stat st;
    const std::string path = native + "/" + entry->d_name;
    if (::stat(path.c_str(), &st) != 0) continue;
    found.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    found.ftLastWriteTime = pella::platform::ToFileTime(st.st_mtim);
    std::memcpy(found.cFileName, entry->d_name, length + 1);
    object->entries.push_back(found);
  }
  ::closedir(dir);
  if (object->entries.empty()) {
    delete object;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = object->entries[object->next++];
  std::lock_guard<std::mutex> guard(g_find_lock);
  g_finds.insert(object);
  return object;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  FindObject* object = nullptr;
  if (!data || !TakeFind(find, &object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->next >= object->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = object->entries[object->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  {
    std::lock_guard<std::mutex> guard(g_find_lock);
    if (!g_finds.erase(find)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete static_cast<FindObject*>(find);
  return TRUE;
}

}  // extern "C"
