// Fuzzes the INI profile functions over arbitrary file bytes. The input's first three lines name
// a section, a key and a value; the rest is the file. Reads with several buffer sizes and the
// list forms must stay inside their buffers; a write must succeed or be refused, and a value
// written must read back as the profile rules give it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "win/profile.h"
#include "win/standin.h"

namespace {

std::string NextLine(const std::string& input, std::size_t* position) {
  std::size_t end = input.find('\n', *position);
  if (end == std::string::npos) end = input.size();
  std::string line = input.substr(*position, end - *position);
  *position = end < input.size() ? end + 1 : end;
  return line;
}

// What a value written as `value` reads back as: blanks trimmed, matching quotes removed.
std::string AsRead(const std::string& value) {
  std::size_t begin = value.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  std::size_t end = value.find_last_not_of(" \t");
  std::string text = value.substr(begin, end - begin + 1);
  if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
    text = text.substr(1, text.size() - 2);
  return text;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t position = 0;
  std::string section = NextLine(input, &position);
  std::string key = NextLine(input, &position);
  std::string value = NextLine(input, &position);
  std::string body = input.substr(position);

  std::string path = pella::fuzz::WriteScratchFile("profile.ini", body.data(), body.size());
  std::string file = pella::platform::ToWindowsPath(path);
  const char* s = section.c_str();
  const char* k = key.c_str();

  std::vector<char> buffer(input.size() + 16);
  for (DWORD length : {0u, 1u, 3u, static_cast<DWORD>(buffer.size())}) {
    for (int form = 0; form < 3; ++form) {
      const char* use_section = form == 2 ? nullptr : s;
      const char* use_key = form == 0 ? k : nullptr;
      buffer.assign(buffer.size(), '\x7f');
      DWORD n = GetPrivateProfileStringA(use_section, use_key, "default",
                                         length ? buffer.data() : nullptr, length, file.c_str());
      Check(length == 0 ? n == 0 : n < length);
      for (std::size_t i = length; i < buffer.size(); ++i) Check(buffer[i] == '\x7f');
    }
  }
  GetPrivateProfileIntA(s, k, 7, file.c_str());
  char16_t wide[8];
  GetPrivateProfileStringW(u"A", nullptr, u"", wide, 8, pella::platform::Utf8ToWide(file).c_str());

  if (WritePrivateProfileStringA(s, k, value.c_str(), file.c_str())) {
    buffer.assign(buffer.size(), '\0');
    DWORD n = GetPrivateProfileStringA(s, k, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                       file.c_str());
    std::string expected = AsRead(value.c_str());
    Check(std::string(buffer.data(), n) == expected);
  }
  WritePrivateProfileStringA(s, k, nullptr, file.c_str());
  WritePrivateProfileStringA(s, nullptr, nullptr, file.c_str());
  return 0;
}
