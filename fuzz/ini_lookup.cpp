// Fuzzes the INI lookup over arbitrary file bytes. The input's first line names the section, its
// second line the key, and the rest is the file; a few more lookups follow in the same cache.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/definitions/definition_lookup.h"
#include "fuzz/fuzz_files.h"
#include "win/standin.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t first = input.find('\n');
  std::size_t second = first == std::string::npos ? first : input.find('\n', first + 1);
  std::string section = input.substr(0, first == std::string::npos ? 0 : first);
  std::string key = second == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
  std::string body = second == std::string::npos ? input : input.substr(second + 1);

  std::string path = pella::fuzz::WriteScratchFile("lookup.ini", body.data(), body.size());
  std::string windows = pella::platform::ToWindowsPath(path);
  pella::ReleaseIniCache(true);
  char buffer[64];
  for (int length : {0, 1, 2, 3, 32, 64}) {
    int n = pella::GetIniString(section.c_str(), key.c_str(), length ? buffer : nullptr, length,
                                windows.c_str());
    if (n < 0 || (length > 0 && n > length - 2 && n != 0)) __builtin_trap();
  }
  pella::GetIniString(section.c_str(), "Base", buffer, sizeof buffer, windows.c_str());
  pella::GetIniString("FileInfo", key.c_str(), buffer, sizeof buffer, windows.c_str());
  return 0;
}
