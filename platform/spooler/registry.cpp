// Registry keys and values under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, kept in the spooler's
// store as key trees owned by the two hives: the graphic counters of the driver and the port
// addresses of the port monitors live here.
#include <cstring>
#include <unordered_set>

#include "ansi_text.h"
#include "spooler_internal.h"
#include "win/standin.h"

using namespace pella::platform;
using namespace pella::platform::spooler;

namespace {

// An open key: its hive and its path below the hive.
struct RegistryKey {
  std::int64_t hive;
  std::string path;
};

std::mutex g_key_lock;
std::unordered_set<RegistryKey*> g_keys;

// The hive and path of an open or predefined key; false for anything else.
bool ResolveKey(HKEY key, RegistryKey* resolved) {
  if (key == HKEY_CURRENT_USER) {
    *resolved = {kCurrentUserHive, ""};
    return true;
  }
  if (key == HKEY_LOCAL_MACHINE) {
    *resolved = {kLocalMachineHive, ""};
    return true;
  }
  std::lock_guard<std::mutex> guard(g_key_lock);
  auto* open = reinterpret_cast<RegistryKey*>(key);
  if (!g_keys.count(open)) return false;
  *resolved = *open;
  return true;
}

// The path of `sub_key` below an open key; false for a name longer than a key name may be.
bool SubKeyPath(const RegistryKey& base, const std::string& sub_key, std::string* path) {
  std::string below;
  if (!NormalizeKeyPath(sub_key, &below)) return false;
  *path = base.path.empty() ? below : below.empty() ? base.path : base.path + "\\" + below;
  return true;
}

HKEY NewKey(std::int64_t hive, const std::string& path) {
  auto* key = new RegistryKey{hive, path};
  std::lock_guard<std::mutex> guard(g_key_lock);
  g_keys.insert(key);
  return reinterpret_cast<HKEY>(key);
}

LONG OpenKey(HKEY key, const std::string& sub_key, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  RegistryKey base;
  if (!ResolveKey(key, &base)) return ERROR_INVALID_HANDLE;
  std::string path;
  if (!SubKeyPath(base, sub_key, &path)) return ERROR_INVALID_PARAMETER;
  DWORD status = RunInStore(false, [&](Store& store) -> DWORD {
    return KeyExists(store, base.hive, path) ? ERROR_SUCCESS
                                             : StoreErrorOr(store, ERROR_FILE_NOT_FOUND);
  });
  if (status != ERROR_SUCCESS) return static_cast<LONG>(status);
  *result = NewKey(base.hive, path);
  return ERROR_SUCCESS;
}

LONG CreateKey(HKEY key, const std::string& sub_key, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  RegistryKey base;
  if (!ResolveKey(key, &base)) return ERROR_INVALID_HANDLE;
  std::string path;
  if (!SubKeyPath(base, sub_key, &path)) return ERROR_INVALID_PARAMETER;
  bool created = false;
  DWORD status = RunInStore(true, [&](Store& store) -> DWORD {
    pella::platform::spooler::CreateKey(store, base.hive, path, &created);
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return static_cast<LONG>(status);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewKey(base.hive, path);
  return ERROR_SUCCESS;
}

LONG QueryValue(HKEY key, const std::string& name, bool ansi, DWORD* type, BYTE* data,
                DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  RegistryKey open;
  if (!ResolveKey(key, &open)) return ERROR_INVALID_HANDLE;
  DWORD stored_type = REG_NONE;
  Bytes value;
  DWORD status = RunInStore(false, [&](Store& store) -> DWORD {
    return ReadValue(store, open.hive, open.path, name, &stored_type, &value);
  });
  if (status != ERROR_SUCCESS) return static_cast<LONG>(status);
  ValueForCaller(stored_type, ansi, &value);
  if (type) *type = stored_type;
  if (!size) return ERROR_SUCCESS;
  DWORD room = *size;
  *size = static_cast<DWORD>(value.size());
  if (!data) return ERROR_SUCCESS;
  if (room < value.size()) return ERROR_MORE_DATA;
  if (!value.empty()) std::memcpy(data, value.data(), value.size());
  return ERROR_SUCCESS;
}

LONG SetValue(HKEY key, const std::string& name, bool ansi, DWORD type, const BYTE* data,
              DWORD size) {
  if (!data && size > 0) return ERROR_INVALID_PARAMETER;
  RegistryKey open;
  if (!ResolveKey(key, &open)) return ERROR_INVALID_HANDLE;
  Bytes value = ValueFromCaller(type, data, size, ansi);
  return static_cast<LONG>(RunInStore(true, [&](Store& store) -> DWORD {
    return WriteValue(store, open.hive, open.path, name, type, value.data(), value.size());
  }));
}

}  // namespace

extern "C" {

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM, HKEY* result) {
  return OpenKey(key, AnsiToUtf8(sub_key), result);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, HKEY* result) {
  return OpenKey(key, WideToUtf8(sub_key), result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition) {
  return CreateKey(key, AnsiToUtf8(sub_key), result, disposition);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition) {
  return CreateKey(key, WideToUtf8(sub_key), result, disposition);
}

LONG RegQueryValueExA(HKEY key, LPCSTR value_name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return QueryValue(key, AnsiToUtf8(value_name), true, type, data, size);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return QueryValue(key, WideToUtf8(value_name), false, type, data, size);
}

LONG RegSetValueExA(HKEY key, LPCSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return SetValue(key, AnsiToUtf8(value_name), true, type, data, size);
}

LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return SetValue(key, WideToUtf8(value_name), false, type, data, size);
}

LONG RegFlushKey(HKEY key) {
  RegistryKey open;
  return ResolveKey(key, &open) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  auto* open = reinterpret_cast<RegistryKey*>(key);
  {
    std::lock_guard<std::mutex> guard(g_key_lock);
    if (!g_keys.erase(open)) return ERROR_INVALID_HANDLE;
  }
  delete open;
  return ERROR_SUCCESS;
}

}  // extern "C"
