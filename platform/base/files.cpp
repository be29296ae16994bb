// The stand-in's root folder, Windows paths mapped onto this machine, file handles and read-only
// file mapping.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "file_time.h"
#include "win/base.h"
#include "win/standin.h"

namespace {

std::mutex g_root_lock;
std::string g_root;  // empty: not set, the default applies

std::string DefaultRoot() {
  if (const char* env = std::getenv("PELLA_ROOT"); env && *env) return env;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/pella";
}

// Finds `name` in `folder` ignoring ASCII case; an exact match wins. *exists tells whether any
// was found: when none was, the name is returned as given.
std::string FindNoCase(const std::string& folder, const std::string& name, bool* exists) {
  struct stat st;
  *exists = true;
  std::string exact = folder + "/" + name;
  if (::lstat(exact.c_str(), &st) == 0) return name;
  *exists = false;
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return name;
  std::string found = name;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      *exists = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

DWORD ErrnoToError(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // A folder where a file is to be written is refused as Windows refuses it.
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// Kernel objects handed out as HANDLEs.
struct FileObject {
  int fd;
};
struct MappingObject {
  int fd;            // duplicated descriptor, closed with the mapping handle
  std::size_t size;  // bytes of the file when the mapping was made
};

std::mutex g_handle_lock;
std::unordered_map<void*, int> g_handle_kinds;  // handle -> 1 file, 2 mapping
std::unordered_map<const void*, std::size_t> g_views;  // view -> length

HANDLE NewHandle(void* object, int kind) {
  std::lock_guard<std::mutex> guard(g_handle_lock);
  g_handle_kinds[object] = kind;
  return object;
}

int HandleKind(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_handle_lock);
  auto it = g_handle_kinds.find(handle);
  return it == g_handle_kinds.end() ? 0 : it->second;
}

// The descriptor behind a file handle; false with ERROR_INVALID_HANDLE for any other handle.
bool FileDescriptor(HANDLE file, int* fd) {
  if (HandleKind(file) != 1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *fd = static_cast<FileObject*>(file)->fd;
  return true;
}

bool MapArg(LPCSTR path, std::string* native) {
  if (!path || !pella::platform::MapWindowsPath(path, native)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

}  // namespace

namespace pella::platform {

bool MapWindowsPath(const char* windows_path, std::string* native_path) {
  if (!windows_path || !*windows_path) return false;
  std::string path(windows_path);
  std::string base;
  std::size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    base = drive == 'z' ? "" : std::string(PlatformRoot()) + "/drives/" + drive;
    pos = 2;
  } else if (!path.empty() && (path[0] == '/' )) {
    base = "";  // already a path of this machine
  } else {
    base = ".";
  }
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
    part.clear();
    return true;
  };
  for (; pos < path.size(); ++pos) {
    char c = path[pos];
    if (c == '\\' || c == '/') {
      if (!flush()) return false;
    } else {
      part += c;
    }
  }
  if (!flush()) return false;
  std::string result = base;
  for (const auto& name : parts) {
    result += '/';
    result += name;
  }
  // A path that exists as written has every folder on the way as written too, so the search
  // for each name's case is needed only when it does not.
  struct stat st;
  if (!parts.empty() && ::lstat(result.c_str(), &st) != 0) {
    result = base;
    bool exists = true;  // the names so far were found; below a missing one nothing is
    for (const auto& name : parts) {
      const std::string found = exists ? FindNoCase(result, name, &exists) : name;
      result += '/';
      result += found;
    }
  }
  if (result.empty()) result.push_back('/');
  *native_path = result;
  return true;
}

std::string ToWindowsPath(const std::string& native_path) {
  std::string absolute = native_path;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) absolute = std::string(cwd) + "/" + absolute;
  }
  std::string out = "Z:";
  for (char c : absolute) out += c == '/' ? '\\' : c;
  return out;
}

std::string WideToUtf8(const WCHAR* text) {
  std::string out;
  if (!text) return out;
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::u16string Utf8ToWide(const std::string& text) {
  std::u16string out;
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

}  // namespace pella::platform

extern "C" {

void PlatformSetRoot(const char* root) {
  std::lock_guard<std::mutex> guard(g_root_lock);
  g_root = root ? root : "";
}

const char* PlatformRoot() {
  std::lock_guard<std::mutex> guard(g_root_lock);
  if (g_root.empty()) g_root = DefaultRoot();
  return g_root.c_str();
}

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
  std::string native;
  if (!MapArg(path, &native)) return INVALID_HANDLE_VALUE;
  int flags = 0;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags = O_RDWR;
  else if (access & GENERIC_WRITE) flags = O_WRONLY;
  else flags = O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case OPEN_EXISTING: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  int fd = ::open(native.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetLastError(ErrnoToError(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return NewHandle(new FileObject{fd}, 1);
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD attributes, HANDLE template_file) {
  if (!path) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  std::string narrow = pella::platform::WideToUtf8(path);
  return CreateFileA(narrow.c_str(), access, share, security, disposition, attributes,
                     template_file);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, DWORD* read, void*) {
  if (read) *read = 0;
  int fd = -1;
  if (!FileDescriptor(file, &fd)) return FALSE;
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ErrnoToError(errno));
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (read) *read = static_cast<DWORD>(done);
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, DWORD* written, void*) {
  if (written) *written = 0;
  int fd = -1;
  if (!FileDescriptor(file, &fd)) return FALSE;
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastError(n < 0 ? ErrnoToError(errno) : ERROR_WRITE_FAULT);
      if (written) *written = static_cast<DWORD>(done);
      return FALSE;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written) *written = static_cast<DWORD>(done);
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* size_high) {
  int fd = -1;
  if (!FileDescriptor(file, &fd)) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    SetLastError(ErrnoToError(errno));
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (size_high) *size_high = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method) {
  int fd = -1;
  if (!FileDescriptor(file, &fd)) return INVALID_FILE_SIZE;
  off_t offset = distance;
  if (distance_high)
    offset = static_cast<off_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distance_high))
                                 << 32) | static_cast<DWORD>(distance));
  int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
  off_t at = ::lseek(fd, offset, whence);
  if (at < 0) {
    SetLastError(ErrnoToError(errno));
    return INVALID_FILE_SIZE;
  }
  if (distance_high) *distance_high = static_cast<LONG>(static_cast<std::uint64_t>(at) >> 32);
  return static_cast<DWORD>(at);
}

BOOL CloseHandle(HANDLE handle) {
  int kind = 0;
  {
    std::lock_guard<std::mutex> guard(g_handle_lock);
    auto it = g_handle_kinds.find(handle);
    if (it != g_handle_kinds.end()) {
      kind = it->second;
      g_handle_kinds.erase(it);
    }
  }
  if (kind == 1) {
    auto* object = static_cast<FileObject*>(handle);
    ::close(object->fd);
    delete object;
    return TRUE;
  }
  if (kind == 2) {
    auto* object = static_cast<MappingObject*>(handle);
    ::close(object->fd);
    delete object;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
  int fd = -1;
  struct stat st;
  if (!FileDescriptor(file, &fd) || ::fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const FILETIME written = pella::platform::ToFileTime(st.st_mtim);
  for (FILETIME* time : {creation, last_access, last_write})
    if (time) *time = written;
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  std::string native;
  if (!MapArg(path, &native)) return FALSE;
  if (::unlink(native.c_str()) != 0) {
    SetLastError(ErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  return DeleteFileA(pella::platform::WideToUtf8(path).c_str());
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists) {
  HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE out = CreateFileA(to, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS,
                           0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return FALSE;
  }
  char buffer[65536];
  DWORD n = 0;
  BOOL ok = TRUE;
  while ((ok = ReadFile(in, buffer, sizeof buffer, &n, nullptr)) && n > 0) {
    DWORD written = 0;
    if (!WriteFile(out, buffer, n, &written, nullptr)) {
      ok = FALSE;
      break;
    }
  }
  CloseHandle(in);
  CloseHandle(out);
  return ok;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string native_from, native_to;
  if (!MapArg(from, &native_from) || !MapArg(to, &native_to)) return FALSE;
  struct stat st;
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::lstat(native_to.c_str(), &st) == 0) {
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  if (::rename(native_from.c_str(), native_to.c_str()) != 0) {
    SetLastError(ErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  std::string native;
  if (!MapArg(path, &native)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) {
    SetLastError(ErrnoToError(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryA(LPCSTR path, void*) {
  std::string native;
  if (!MapArg(path, &native)) return FALSE;
  if (::mkdir(native.c_str(), 0755) != 0) {
    SetLastError(ErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateFileMappingW(HANDLE file, void*, DWORD protect, DWORD, DWORD, LPCWSTR) {
  if (HandleKind(file) != 1 || protect != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat st;
  int fd = static_cast<FileObject*>(file)->fd;
  if (::fstat(fd, &st) != 0) {
    SetLastError(ErrnoToError(errno));
    return nullptr;
  }
  if (st.st_size == 0) {  // Windows refuses to map an empty file
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int copy = ::dup(fd);
  if (copy < 0) {
    SetLastError(ErrnoToError(errno));
    return nullptr;
  }
  return NewHandle(new MappingObject{copy, static_cast<std::size_t>(st.st_size)}, 2);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD, DWORD, SIZE_T bytes) {
  if (HandleKind(mapping) != 2 || access != FILE_MAP_READ) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* object = static_cast<MappingObject*>(mapping);
  std::size_t length = bytes == 0 || bytes > object->size ? object->size : bytes;
  void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, object->fd, 0);
  if (view == MAP_FAILED) {
    SetLastError(ErrnoToError(errno));
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_handle_lock);
  g_views[view] = length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  std::size_t length = 0;
  {
    std::lock_guard<std::mutex> guard(g_handle_lock);
    auto it = g_views.find(view);
    if (it == g_views.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    length = it->second;
    g_views.erase(it);
  }
  ::munmap(const_cast<void*>(view), length);
  return TRUE;
}

}  // extern "C"
