// The INI profile functions: reading sections, keys and values with the rules Windows gives them,
// and writing keys by rewriting the whole file into a temporary file that then replaces it, so
// that no reader, in this process or another, ever sees a file half written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_text.h"
#include "win/base.h"
#include "win/profile.h"
#include "win/standin.h"

namespace {

constexpr const char* kWindowsFolder = "C:\\Windows\\";
constexpr const char* kWinIni = "WIN.INI";

std::mutex g_write_lock;  // one rewrite at a time in this process
std::atomic<unsigned> g_temp_counter{0};

// One line of an INI file as it stands, with what it means.
struct IniLine {
  enum Kind { kOther, kSection, kKey };
  Kind kind = kOther;
  std::string text;   // the line without its line end
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed, quotes kept
};

// An argument that may be null, as ANSI text.
struct AnsiArg {
  bool given = false;
  std::string text;
  const char* get() const { return given ? text.c_str() : nullptr; }
};

AnsiArg FromWide(const WCHAR* text) {
  return {text != nullptr, pella::platform::WideToAnsiText(text)};
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

IniLine ParseLine(std::string_view text) {
  IniLine line;
  line.text = std::string(text);
  std::string trimmed = Trim(text);
  if (trimmed.empty() || trimmed[0] == ';') return line;
  if (trimmed[0] == '[') {
    std::size_t close = trimmed.find(']');
    line.kind = IniLine::kSection;
    line.name = Trim(std::string_view(trimmed).substr(
        1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  std::size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return line;
  line.kind = IniLine::kKey;
  line.name = Trim(std::string_view(trimmed).substr(0, equals));
  line.value = Trim(std::string_view(trimmed).substr(equals + 1));
  return line;
}

// CR LF, LF and CR each end a line.
std::vector<IniLine> ParseIni(std::string_view text) {
  std::vector<IniLine> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(ParseLine(text.substr(i, end - i)));
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The first header of the section, or -1; *end is one past the section's last line.
long FindSection(const std::vector<IniLine>& lines, const std::string& name, std::size_t* end) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != IniLine::kSection || !SameName(lines[i].name, name)) continue;
    std::size_t next = i + 1;
    while (next < lines.size() && lines[next].kind != IniLine::kSection) ++next;
    *end = next;
    return static_cast<long>(i);
  }
  *end = lines.size();
  return -1;
}

long FindKey(const std::vector<IniLine>& lines, long header, std::size_t end,
             const std::string& key) {
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
    if (lines[i].kind == IniLine::kKey && SameName(lines[i].name, key)) return static_cast<long>(i);
  return -1;
}

// The file of this machine a profile file name stands for; a bare name is in the Windows folder.
bool ProfilePath(const char* file, std::string* native) {
  if (!file || !*file) return false;
  std::string name = pella::platform::AnsiToUtf8(file);
  if (name.find_first_of("\\/:") == std::string::npos) name = kWindowsFolder + name;
  return pella::platform::MapWindowsPath(name.c_str(), native);
}

// Reads the whole file; false when it cannot be read (*missing tells whether it does not exist).
bool ReadWholeFile(const std::string& native, std::string* text, bool* missing) {
  *missing = false;
  text->clear();
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    struct stat st;
    *missing = ::stat(native.c_str(), &st) != 0 && errno == ENOENT;
    return false;
  }
  // Sized once from the file's length, then read to its end (it may have grown meanwhile).
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) text->reserve(static_cast<std::size_t>(st.st_size));
  char chunk[16384];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text->append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

// What a read finds: a value, or a list of names each ended by a NUL.
struct Lookup {
  bool found = false;  // a value was found (else the default applies)
  bool list = false;
  std::string text;
};

Lookup Read(const char* section, const char* key, const char* file) {
  Lookup result;
  result.list = !section || !key;
  std::string native, content;
  bool missing = false;
  if (!ProfilePath(file, &native) || !ReadWholeFile(native, &content, &missing)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return result;
  }
  std::vector<IniLine> lines = ParseIni(content);
  if (!section) {
    for (const auto& line : lines)
      if (line.kind == IniLine::kSection) result.text += line.name + '\0';
    return result;
  }
  std::size_t end = 0;
  long header = FindSection(lines, Trim(section), &end);
  if (header < 0) return result;
  if (!key) {
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
      if (lines[i].kind == IniLine::kKey) result.text += lines[i].name + '\0';
    return result;
  }
  long found = FindKey(lines, header, end, Trim(key));
  if (found < 0) return result;
  result.found = true;
  result.text = Unquote(lines[static_cast<std::size_t>(found)].value);
  return result;
}

// Copies a read's result into the caller's buffer under Windows' cut rules; returns the count of
// characters copied without the final NUL (or NULs).
template <typename Char>
DWORD CopyOut(const std::basic_string<Char>& text, bool list, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (!list) {
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    if (n < text.size()) SetLastError(ERROR_MORE_DATA);
    std::copy(text.begin(), text.begin() + static_cast<long>(n), buffer);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
  }
  if (text.size() + 1 <= size) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::copy(text.begin(), text.begin() + (size - 2), buffer);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

// The value a read returns: the found value, or the default without its trailing blanks.
Lookup ReadWithDefault(const char* section, const char* key, const char* default_value,
                       const char* file) {
  Lookup result = Read(section, key, file);
  if (!result.list && !result.found) {
    std::string fallback = default_value ? default_value : "";
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
    result.text = fallback;
  }
  return result;
}

UINT ParseProfileInt(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint32_t value = 0;  // wraps as a 32-bit number would
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  return negative ? 0u - value : value;
}

UINT ReadInt(const char* section, const char* key, INT default_value, const char* file) {
  if (!section || !key) return static_cast<UINT>(default_value);
  Lookup result = Read(section, key, file);
  return result.found ? ParseProfileInt(result.text) : static_cast<UINT>(default_value);
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// Names and values that would change the file's structure are refused.
bool WriteArgumentsAreSafe(const char* section, const char* key, const char* value) {
  std::string name = Trim(section);
  if (name.empty() || HasLineBreak(name) || name.find(']') != std::string::npos) return false;
  if (key) {
    std::string key_name = Trim(key);
    if (key_name.empty() || HasLineBreak(key_name) || key_name.find('=') != std::string::npos ||
        key_name[0] == '[' || key_name[0] == ';')
      return false;
  }
  return !value || !HasLineBreak(value);
}

DWORD ErrnoToError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
      return ERROR_DISK_FULL;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// Writes the text to a temporary file beside the target and renames it over the target.
DWORD ReplaceFile(const std::string& native, const std::string& text) {
  std::string temporary =
      native + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_temp_counter++);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoToError(errno);
  struct stat st;
  if (::stat(native.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  const char* data = text.data();
  std::size_t left = text.size();
  int error = 0;
  while (left > 0 && !error) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = n < 0 ? errno : EIO;
    else
      data += n, left -= static_cast<std::size_t>(n);
  }
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temporary.c_str(), native.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    return ErrnoToError(error);
  }
  return ERROR_SUCCESS;
}

std::string Serialize(const std::vector<IniLine>& lines) {
  std::string text;
  for (const auto& line : lines) text += line.text + "\r\n";
  return text;
}

IniLine KeyLine(const std::string& key, const char* value) {
  return ParseLine(key + "=" + value);
}

BOOL Write(const char* section, const char* key, const char* value, const char* file) {
  if (!section && !key && !value) return FALSE;  // the cache flush: nothing is cached
  if (!file || !section || !WriteArgumentsAreSafe(section, key, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string native;
  if (!ProfilePath(file, &native)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_write_lock);
  std::string content;
  bool missing = false;
  if (!ReadWholeFile(native, &content, &missing) && !missing) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<IniLine> lines = ParseIni(content);
  std::string section_name = Trim(section);
  std::size_t end = 0;
  long header = FindSection(lines, section_name, &end);
  auto begin = lines.begin();
  if (!key) {  // delete the section
    if (header < 0) return TRUE;
    lines.erase(begin + header, begin + static_cast<long>(end));
  } else {
    std::string key_name = Trim(key);
    long found = header < 0 ? -1 : FindKey(lines, header, end, key_name);
    if (!value) {  // delete the key
      if (found < 0) return TRUE;
      lines.erase(begin + found);
    } else if (found >= 0) {  // replace the value, keeping the key's spelling
      lines[static_cast<std::size_t>(found)] =
          KeyLine(lines[static_cast<std::size_t>(found)].name, value);
    } else if (header >= 0) {  // a new key after the section's last line that is not blank
      std::size_t at = end;
      while (at > static_cast<std::size_t>(header) + 1 && Trim(lines[at - 1].text).empty()) --at;
      lines.insert(begin + static_cast<long>(at), KeyLine(key_name, value));
    } else {  // a new section at the end
      lines.push_back(ParseLine("[" + section_name + "]"));
      lines.push_back(KeyLine(key_name, value));
    }
  }
  std::string text = Serialize(lines);
  if (!missing && text == content) return TRUE;
  DWORD status = ReplaceFile(native, text);
  if (status != ERROR_SUCCESS) {
    SetLastError(status);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

extern "C" {

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file) {
  Lookup result = ReadWithDefault(section, key, default_value, file);
  return CopyOut(result.text, result.list, buffer, size);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR buffer,
                               DWORD size, LPCWSTR file) {
  AnsiArg s = FromWide(section), k = FromWide(key), d = FromWide(default_value), f = FromWide(file);
  Lookup result = ReadWithDefault(s.get(), k.get(), d.get(), f.get());
  std::u16string wide = pella::platform::AnsiToWide(result.text.data(), result.text.size());
  return CopyOut(wide, result.list, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
  return ReadInt(section, key, default_value, file);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file) {
  AnsiArg s = FromWide(section), k = FromWide(key), f = FromWide(file);
  return ReadInt(s.get(), k.get(), default_value, f.get());
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  return Write(section, key, value, file);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  AnsiArg s = FromWide(section), k = FromWide(key), v = FromWide(value), f = FromWide(file);
  return Write(s.get(), k.get(), v.get(), f.get());
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                        DWORD size) {
  return GetPrivateProfileStringA(section, key, default_value, buffer, size, kWinIni);
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT default_value) {
  return ReadInt(section, key, default_value, kWinIni);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return Write(section, key, value, kWinIni);
}

}  // extern "C"
