// Per-printer data: typed values under the printer's key paths (GetPrinterData/SetPrinterData on
// the "PrinterDriverData" key, the Ex calls on any key, DeletePrinterKey for a whole subtree),
// the ANSI forms that convert string values, and the port monitor that answers what the store
// does not hold.
#include <atomic>
#include <cstring>

#include "ansi_text.h"
#include "spooler_internal.h"
#include "win/standin.h"

using namespace pella::platform;
using namespace pella::platform::spooler;

namespace {

constexpr const char* kDriverDataKey = "PrinterDriverData";

std::atomic<PortMonitorRead> g_monitor{nullptr};
std::atomic<void*> g_monitor_context{nullptr};

// A name given to an ANSI or a wide call, in the UTF-8 the store keeps, and in ANSI for the
// port monitor.
struct Name {
  bool given = false;
  std::string utf8;
  std::string ansi;
};

Name FromAnsi(const char* text) {
  Name name;
  name.given = text != nullptr;
  name.utf8 = AnsiToUtf8(text);
  if (text) name.ansi = text;
  return name;
}

Name FromWide(const WCHAR* text) {
  Name name;
  name.given = text != nullptr;
  name.utf8 = WideToUtf8(text);
  name.ansi = WideToAnsiText(text);
  return name;
}

Name DriverDataKey() {
  return FromAnsi(kDriverDataKey);
}

// Reads a value; the store's string values (UTF-16) are converted for the ANSI calls.
DWORD GetData(HANDLE printer, const Name& key, const Name& value_name, bool ansi, DWORD* type,
              BYTE* data, DWORD size, DWORD* needed) {
  if (!needed || !key.given || !value_name.given) return ERROR_INVALID_PARAMETER;
  *needed = 0;
  std::string path;
  if (!NormalizeKeyPath(key.utf8, &path) || path.empty()) return ERROR_INVALID_PARAMETER;
  std::int64_t id = 0;
  if (!HandlePrinterId(printer, &id)) return ERROR_INVALID_HANDLE;
  std::string port;  // for the port monitor
  DWORD stored_type = REG_NONE;
  Bytes value;
  DWORD status = RunInStore(false, [&](Store& store) -> DWORD {
    DWORD found = ReadPrinterPort(store, id, &port);
    if (found != ERROR_SUCCESS) return found;
    return ReadValue(store, id, path, value_name.utf8, &stored_type, &value);
  });
  if (status == ERROR_FILE_NOT_FOUND) {
    if (PortMonitorRead monitor = g_monitor.load()) {
      // The monitor fills the caller's buffer itself; its answers are bytes as the printer sent.
      return monitor(g_monitor_context.load(), port.c_str(), value_name.ansi.c_str(), type, data,
                     data ? size : 0, needed);
    }
  }
  if (status != ERROR_SUCCESS) return status;
  ValueForCaller(stored_type, ansi, &value);
  if (type) *type = stored_type;
  *needed = static_cast<DWORD>(value.size());
  if (value.size() > size || (!data && !value.empty())) return ERROR_MORE_DATA;
  if (!value.empty()) std::memcpy(data, value.data(), value.size());
  return ERROR_SUCCESS;
}

DWORD SetData(HANDLE printer, const Name& key, const Name& value_name, bool ansi, DWORD type,
              const BYTE* data, DWORD size) {
  if (!key.given || !value_name.given || (!data && size > 0)) return ERROR_INVALID_PARAMETER;
  std::string path;
  if (!NormalizeKeyPath(key.utf8, &path) || path.empty()) return ERROR_INVALID_PARAMETER;
  std::int64_t id = 0;
  if (!HandlePrinterId(printer, &id)) return ERROR_INVALID_HANDLE;
  Bytes value = ValueFromCaller(type, data, size, ansi);
  return RunInStore(true, [&](Store& store) -> DWORD {
    DWORD writable = CheckWritable(store, id);
    if (writable != ERROR_SUCCESS) return writable;
    return WriteValue(store, id, path, value_name.utf8, type, value.data(), value.size());
  });
}

DWORD DeleteKey(HANDLE printer, const Name& key) {
  if (!key.given) return ERROR_INVALID_PARAMETER;
  std::string path;
  if (!NormalizeKeyPath(key.utf8, &path) || path.empty()) return ERROR_INVALID_PARAMETER;
  std::int64_t id = 0;
  if (!HandlePrinterId(printer, &id)) return ERROR_INVALID_HANDLE;
  return RunInStore(true, [&](Store& store) -> DWORD {
    DWORD writable = CheckWritable(store, id);
    if (writable != ERROR_SUCCESS) return writable;
    return DeleteKeyTree(store, id, path);
  });
}

// Status codes of these calls are also the thread's last error.
DWORD Report(DWORD status) {
  SetLastError(status);
  return status;
}

}  // namespace

namespace pella::platform {

DWORD ListPrinterData(const std::string& printer_name, std::vector<PrinterDataValue>* values) {
  values->clear();
  return RunInStore(false, [&](Store& store) -> DWORD {
    Statement find(store, "SELECT id FROM printers WHERE name = ?1");
    if (!find.Bind(1, printer_name).Next()) return StoreErrorOr(store, ERROR_INVALID_PRINTER_NAME);
    Statement list(store,
                   "SELECT path, name, type, data FROM data_values WHERE owner = ?1 "
                   "ORDER BY path COLLATE NOCASE, name COLLATE NOCASE");
    list.Bind(1, find.Int(0));
    while (list.Next())
      values->push_back(
          {list.Text(0), list.Text(1), static_cast<DWORD>(list.Int(2)), list.Blob(3)});
    return ERROR_SUCCESS;
  });
}

void SetPortMonitor(PortMonitorRead read, void* context) {
  g_monitor_context = context;
  g_monitor = read;
}

}  // namespace pella::platform

extern "C" {

DWORD GetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD* type, BYTE* data, DWORD size,
                      DWORD* needed) {
  return Report(
      GetData(printer, DriverDataKey(), FromWide(value_name), false, type, data, size, needed));
}

DWORD GetPrinterDataA(HANDLE printer, LPCSTR value_name, DWORD* type, BYTE* data, DWORD size,
                      DWORD* needed) {
  return Report(
      GetData(printer, DriverDataKey(), FromAnsi(value_name), true, type, data, size, needed));
}

DWORD SetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD type, const BYTE* data,
                      DWORD size) {
  return Report(SetData(printer, DriverDataKey(), FromWide(value_name), false, type, data, size));
}

DWORD SetPrinterDataA(HANDLE printer, LPCSTR value_name, DWORD type, const BYTE* data, DWORD size) {
  return Report(SetData(printer, DriverDataKey(), FromAnsi(value_name), true, type, data, size));
}

DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, DWORD* type,
                        BYTE* data, DWORD size, DWORD* needed) {
  return Report(
      GetData(printer, FromWide(key_name), FromWide(value_name), false, type, data, size, needed));
}

DWORD GetPrinterDataExA(HANDLE printer, LPCSTR key_name, LPCSTR value_name, DWORD* type, BYTE* data,
                        DWORD size, DWORD* needed) {
  return Report(
      GetData(printer, FromAnsi(key_name), FromAnsi(value_name), true, type, data, size, needed));
}

DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, DWORD type,
                        const BYTE* data, DWORD size) {
  return Report(
      SetData(printer, FromWide(key_name), FromWide(value_name), false, type, data, size));
}

DWORD SetPrinterDataExA(HANDLE printer, LPCSTR key_name, LPCSTR value_name, DWORD type,
                        const BYTE* data, DWORD size) {
  return Report(SetData(printer, FromAnsi(key_name), FromAnsi(value_name), true, type, data, size));
}

DWORD DeletePrinterKeyW(HANDLE printer, LPCWSTR key_name) {
  return Report(DeleteKey(printer, FromWide(key_name)));
}

DWORD DeletePrinterKeyA(HANDLE printer, LPCSTR key_name) {
  return Report(DeleteKey(printer, FromAnsi(key_name)));
}

}  // extern "C"
