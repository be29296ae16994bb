// Fuzzes the stand-in registry with arbitrary key paths, value names, types and data: a key is
// created and opened below either hive, a value set through the ANSI or the wide functions, and
// read back with no buffer, one byte too few and exactly enough. Every answer stays inside the
// buffer it is given; a number or binary value reads back as written. The registry cannot
// delete keys, so every kStoreInputs inputs start again in a new store.
//
// Input: byte 0 the choices (bit 0 HKEY_LOCAL_MACHINE, bit 1 set through the wide function),
// byte 1 the value type; then the key path, a NUL, the value name, a NUL and the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_files.h"
#include "win/spooler.h"
#include "win/standin.h"

namespace {

constexpr int kStoreInputs = 256;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Moves the stand-in to a fresh root now and then, dropping the keys the inputs made.
void FreshStoreNowAndThen() {
  static int inputs = 0;
  static std::string root;
  if (inputs++ % kStoreInputs != 0) return;
  std::error_code ignored;
  if (!root.empty()) std::filesystem::remove_all(root, ignored);
  root = pella::fuzz::ScratchFolder() + "/store-" + std::to_string(inputs);
  PlatformSetRoot(root.c_str());
}

// The next NUL-ended field of the input; the rest when there is no NUL.
std::string Field(const std::uint8_t* data, std::size_t size, std::size_t* at) {
  const std::size_t begin = *at;
  while (*at < size && data[*at] != 0) ++*at;
  std::string field(reinterpret_cast<const char*>(data + begin), *at - begin);
  if (*at < size) ++*at;
  return field;
}

bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Reads the value with no buffer, one byte too few and exactly enough; false when it is not found.
bool QueryThreeWays(HKEY key, const std::string& name, bool wide, DWORD* type, std::string* data) {
  const std::u16string wide_name = pella::platform::Utf8ToWide(name);
  auto query = [&](BYTE* buffer, DWORD* size) {
    return wide ? RegQueryValueExW(key, wide_name.c_str(), nullptr, type, buffer, size)
                : RegQueryValueExA(key, name.c_str(), nullptr, type, buffer, size);
  };
  DWORD size = 0;
  data->clear();
  if (query(nullptr, &size) != ERROR_SUCCESS) return false;
  if (size > 0) {
    auto short_block = std::make_unique<BYTE[]>(size - 1 + 1);
    DWORD room = size - 1;
    Check(query(short_block.get(), &room) == ERROR_MORE_DATA && room == size);
  }
  auto block = std::make_unique<BYTE[]>(size + 1);  // +1: a block of 0 bytes is still a block
  DWORD room = size;
  Check(query(block.get(), &room) == ERROR_SUCCESS && room == size);
  data->assign(reinterpret_cast<const char*>(block.get()), size);
  return true;
}

// A name the ANSI and the wide functions see alike (the target widens a name as UTF-8).
bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  FreshStoreNowAndThen();
  const HKEY hive = data[0] & 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const bool set_wide = data[0] & 2;
  const DWORD type = data[1];
  std::size_t at = 2;
  const std::string path = Field(data, size, &at);
  const std::string name = Field(data, size, &at);
  const std::string value(reinterpret_cast<const char*>(data + at), size - at);

  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(hive, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, &disposition) !=
      ERROR_SUCCESS)
    return 0;
  Check(key != nullptr);
  const auto* bytes = reinterpret_cast<const BYTE*>(value.data());
  const auto length = static_cast<DWORD>(value.size());
  const LONG set = set_wide ? RegSetValueExW(key, pella::platform::Utf8ToWide(name).c_str(), 0,
                                             type, bytes, length)
                            : RegSetValueExA(key, name.c_str(), 0, type, bytes, length);
  if (set == ERROR_SUCCESS) {
    // Through the function that set it, and through the other when the name reads alike there.
    for (bool wide : {set_wide, !set_wide}) {
      if (wide != set_wide && !IsAscii(name)) continue;
      DWORD read_type = REG_NONE;
      std::string read;
      Check(QueryThreeWays(key, name, wide, &read_type, &read));
      Check(read_type == type);
      if (!IsText(type)) Check(read == value);
    }
  }
  HKEY opened = nullptr;
  Check(RegOpenKeyExA(hive, path.c_str(), 0, 0, &opened) == ERROR_SUCCESS && opened != nullptr);
  Check(RegFlushKey(opened) == ERROR_SUCCESS);
  RegCloseKey(opened);
  RegCloseKey(key);
  return 0;
}
