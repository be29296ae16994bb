// Printers of the stand-in spooler: installing and removing them, printer handles, the printer
// and driver information records (GetPrinterW, SetPrinterW, GetPrinterDriverW) and the layout
// of sized answers that the other spooler calls share.
#include <unistd.h>

#include <cstring>
#include <unordered_set>

#include "spooler_internal.h"
#include "win/standin.h"

namespace pella::platform::spooler {

namespace {

std::mutex g_handle_lock;
std::unordered_set<PrinterHandle*> g_handles;

constexpr DWORD kMinimumDevModeSize = 72;  // through dmDriverExtra

DWORD ReadU16(const BYTE* bytes) {
  return static_cast<DWORD>(bytes[0] | (bytes[1] << 8));
}

constexpr const char* kPrinterColumns =
    "id, name, port, driver_name, driver_path, data_file, config_file, help_file, attributes, "
    "devmode, write_denied";

void ReadPrinterColumns(const Statement& row, PrinterRow* printer) {
  printer->id = row.Int(0);
  printer->setup.name = row.Text(1);
  printer->setup.port = row.Text(2);
  printer->setup.driver_name = row.Text(3);
  printer->setup.driver_path = row.Text(4);
  printer->setup.data_file = row.Text(5);
  printer->setup.config_file = row.Text(6);
  printer->setup.help_file = row.Text(7);
  printer->setup.attributes = static_cast<DWORD>(row.Int(8));
  printer->has_devmode = !row.IsNull(9);
  printer->devmode = row.Blob(9);
  printer->write_denied = row.Int(10) != 0;
}

// The printer behind a handle, read in one transaction; the last error set on failure.
bool ReadHandlePrinter(HANDLE handle, PrinterRow* row) {
  std::int64_t id = 0;
  if (!HandlePrinterId(handle, &id)) return false;
  DWORD status =
      RunInStore(false, [&](Store& store) -> DWORD { return ReadPrinter(store, id, row); });
  if (status != ERROR_SUCCESS) return FailWith(status);
  return true;
}

}  // namespace

PrinterHandle::~PrinterHandle() {
  // A document left open still reaches its file, as every byte did before it was buffered.
  FlushJobOutput(this);
  if (output_fd >= 0) ::close(output_fd);
}

std::mutex& HandleLock() {
  return g_handle_lock;
}

PrinterHandle* FindHandle(HANDLE handle) {
  auto* printer = static_cast<PrinterHandle*>(handle);
  if (!g_handles.count(printer)) return nullptr;
  return printer->root == PlatformRoot() ? printer : nullptr;
}

bool HandlePrinterId(HANDLE handle, std::int64_t* printer_id) {
  std::lock_guard<std::mutex> guard(g_handle_lock);
  PrinterHandle* printer = FindHandle(handle);
  if (!printer) return FailWith(ERROR_INVALID_HANDLE);
  *printer_id = printer->printer_id;
  return true;
}

DWORD ReadPrinter(Store& store, std::int64_t printer_id, PrinterRow* row) {
  Statement read(
      store, (std::string("SELECT ") + kPrinterColumns + " FROM printers WHERE id = ?1").c_str());
  if (!read.Bind(1, printer_id).Next()) return StoreErrorOr(store, ERROR_INVALID_PRINTER_NAME);
  ReadPrinterColumns(read, row);
  return ERROR_SUCCESS;
}

DWORD ReadPrinterPort(Store& store, std::int64_t printer_id, std::string* port) {
  Statement read(store, "SELECT port FROM printers WHERE id = ?1");
  if (!read.Bind(1, printer_id).Next()) return StoreErrorOr(store, ERROR_INVALID_PRINTER_NAME);
  *port = read.Text(0);
  return ERROR_SUCCESS;
}

DWORD CheckWritable(Store& store, std::int64_t printer_id) {
  Statement read(store, "SELECT write_denied FROM printers WHERE id = ?1");
  if (!read.Bind(1, printer_id).Next()) return StoreErrorOr(store, ERROR_INVALID_PRINTER_NAME);
  return read.Int(0) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// ---- Answers ----

void* BufferPacker::Reserve(std::size_t bytes, std::size_t alignment) {
  used_ = (used_ + alignment - 1) / alignment * alignment;
  void* place = buffer_ ? buffer_ + used_ : nullptr;
  used_ += bytes;
  return place;
}

LPWSTR BufferPacker::String(const std::string& utf8) {
  std::u16string wide = Utf8ToWide(utf8);
  auto* place = static_cast<WCHAR*>(Reserve((wide.size() + 1) * sizeof(WCHAR), alignof(WCHAR)));
  if (place) {
    std::memcpy(place, wide.data(), wide.size() * sizeof(WCHAR));
    place[wide.size()] = 0;
  }
  return place;
}

LPWSTR BufferPacker::OptionalString(const std::string& utf8) {
  return utf8.empty() ? nullptr : String(utf8);
}

void* BufferPacker::Block(const Bytes& bytes) {
  void* place = Reserve(bytes.size(), 8);
  if (place && !bytes.empty()) std::memcpy(place, bytes.data(), bytes.size());
  return place;
}

BOOL PackAnswer(BYTE* buffer, DWORD buffer_size, DWORD* needed,
                const std::function<void(BufferPacker&)>& layout) {
  BufferPacker measure(nullptr);
  layout(measure);
  *needed = static_cast<DWORD>(measure.size());
  if (!buffer || buffer_size < measure.size()) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::memset(buffer, 0, measure.size());
  BufferPacker fill(buffer);
  layout(fill);
  return TRUE;
}

BOOL FailWith(DWORD status) {
  SetLastError(status);
  return FALSE;
}

}  // namespace pella::platform::spooler

using namespace pella::platform;
using namespace pella::platform::spooler;

// ---- Stand-in controls ----

namespace pella::platform {

DWORD InstallPrinter(const PrinterSetup& setup) {
  if (setup.name.empty() || setup.name.find_first_of("\\,") != std::string::npos)
    return ERROR_INVALID_PRINTER_NAME;
  if (setup.port.empty() || setup.driver_name.empty()) return ERROR_INVALID_PARAMETER;
  return RunInStore(true, [&](Store& store) -> DWORD {
    Statement find(store, "SELECT 1 FROM printers WHERE name = ?1");
    if (find.Bind(1, setup.name).Next()) return ERROR_PRINTER_ALREADY_EXISTS;
    Statement insert(store,
                     "INSERT INTO printers (name, port, driver_name, driver_path, data_file, "
                     "config_file, help_file, attributes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.Bind(1, setup.name).Bind(2, setup.port).Bind(3, setup.driver_name);
    insert.Bind(4, setup.driver_path).Bind(5, setup.data_file).Bind(6, setup.config_file);
    insert.Bind(7, setup.help_file).Bind(8, setup.attributes).Run();
    std::int64_t id = 0;
    Statement last(store, "SELECT last_insert_rowid()");
    if (last.Next()) id = last.Int(0);
    Statement port(store,
                   "INSERT OR IGNORE INTO ports (name, description, monitor) "
                   "VALUES (?1, 'Local Port', 'Local Port')");
    port.Bind(1, setup.port).Run();
    CreateKey(store, id, "PrinterDriverData", nullptr);
    return ERROR_SUCCESS;
  });
}

DWORD RemovePrinter(const std::string& name) {
  return RunInStore(true, [&](Store& store) -> DWORD {
    Statement find(store, "SELECT id FROM printers WHERE name = ?1");
    if (!find.Bind(1, name).Next()) return ERROR_INVALID_PRINTER_NAME;
    std::int64_t id = find.Int(0);
    Statement remove(store, "DELETE FROM printers WHERE id = ?1");
    remove.Bind(1, id).Run();
    return DeleteOwner(store, id);
  });
}

DWORD ListPrinters(std::vector<PrinterSetup>* printers) {
  printers->clear();
  return RunInStore(false, [&](Store& store) -> DWORD {
    Statement list(store, (std::string("SELECT ") + kPrinterColumns +
                           " FROM printers ORDER BY name COLLATE NOCASE")
                              .c_str());
    while (list.Next()) {
      PrinterRow row;
      ReadPrinterColumns(list, &row);
      printers->push_back(row.setup);
    }
    return ERROR_SUCCESS;
  });
}

DWORD SetPrinterWriteAccess(const std::string& printer_name, bool allowed) {
  return RunInStore(true, [&](Store& store) -> DWORD {
    Statement update(store, "UPDATE printers SET write_denied = ?1 WHERE name = ?2");
    update.Bind(1, allowed ? 0 : 1).Bind(2, printer_name).Run();
    return ChangedRows(store) > 0 ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
  });
}

}  // namespace pella::platform

// ---- The spooler's calls ----

extern "C" {

BOOL OpenPrinterW(LPCWSTR printer_name, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
  if (!printer) return FailWith(ERROR_INVALID_PARAMETER);
  *printer = nullptr;
  if (!printer_name || !*printer_name) return FailWith(ERROR_INVALID_PRINTER_NAME);
  std::string name = WideToUtf8(printer_name);
  std::int64_t id = 0;
  DWORD status = RunInStore(false, [&](Store& store) -> DWORD {
    Statement find(store, "SELECT id FROM printers WHERE name = ?1");
    if (!find.Bind(1, name).Next()) return ERROR_INVALID_PRINTER_NAME;
    id = find.Int(0);
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return FailWith(status);
  auto* handle = new PrinterHandle;
  handle->printer_id = id;
  handle->root = PlatformRoot();
  handle->access = defaults ? defaults->DesiredAccess : PRINTER_ACCESS_USE;
  std::lock_guard<std::mutex> guard(HandleLock());
  g_handles.insert(handle);
  *printer = handle;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  PrinterHandle* handle = nullptr;
  {
    std::lock_guard<std::mutex> guard(HandleLock());
    handle = static_cast<PrinterHandle*>(printer);
    if (!g_handles.erase(handle)) return FailWith(ERROR_INVALID_HANDLE);
  }
  delete handle;
  return TRUE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD buffer_size, DWORD* needed) {
  if (!needed) return FailWith(ERROR_INVALID_PARAMETER);
  *needed = 0;
  if (level != 2 && level != 8) return FailWith(ERROR_INVALID_LEVEL);
  PrinterRow row;
  if (!ReadHandlePrinter(printer, &row)) return FALSE;
  return PackAnswer(buffer, buffer_size, needed, [&](BufferPacker& pack) {
    if (level == 8) {
      auto* info = pack.Records<PRINTER_INFO_8W>(1);
      void* devmode = row.has_devmode ? pack.Block(row.devmode) : nullptr;
      if (info) info->pDevMode = static_cast<DEVMODEW*>(devmode);
      return;
    }
    auto* info = pack.Records<PRINTER_INFO_2W>(1);
    LPWSTR name = pack.String(row.setup.name);
    LPWSTR port = pack.String(row.setup.port);
    LPWSTR driver = pack.String(row.setup.driver_name);
    void* devmode = row.has_devmode ? pack.Block(row.devmode) : nullptr;
    if (!info) return;
    info->pPrinterName = name;
    info->pPortName = port;
    info->pDriverName = driver;
    info->pDevMode = static_cast<DEVMODEW*>(devmode);
    info->Attributes = row.setup.attributes;
  });
}

BOOL SetPrinterW(HANDLE printer, DWORD level, BYTE* info, DWORD command) {
  if (level != 8) return FailWith(ERROR_INVALID_LEVEL);
  if (!info || command != 0) return FailWith(ERROR_INVALID_PARAMETER);
  std::int64_t id = 0;
  if (!HandlePrinterId(printer, &id)) return FALSE;
  const auto* devmode =
      reinterpret_cast<const BYTE*>(reinterpret_cast<PRINTER_INFO_8W*>(info)->pDevMode);
  Bytes bytes;
  if (devmode) {
    DWORD size = ReadU16(devmode + kDevModeSizeOffset);
    if (size < kMinimumDevModeSize) return FailWith(ERROR_INVALID_PARAMETER);
    size += ReadU16(devmode + kDevModeDriverExtraOffset);
    bytes.assign(devmode, devmode + size);
  }
  DWORD status = RunInStore(true, [&](Store& store) -> DWORD {
    DWORD writable = CheckWritable(store, id);
    if (writable != ERROR_SUCCESS) return writable;
    Statement update(store, "UPDATE printers SET devmode = ?1 WHERE id = ?2");
    if (devmode)
      update.BindBlob(1, bytes.data(), bytes.size());
    else
      update.BindNull(1);
    return update.Bind(2, id).Run();
  });
  return status == ERROR_SUCCESS ? TRUE : FailWith(status);
}

BOOL GetPrinterDriverW(HANDLE printer, LPCWSTR, DWORD level, BYTE* buffer, DWORD buffer_size,
                       DWORD* needed) {
  if (!needed) return FailWith(ERROR_INVALID_PARAMETER);
  *needed = 0;
  if (level != 2 && level != 3) return FailWith(ERROR_INVALID_LEVEL);
  PrinterRow row;
  if (!ReadHandlePrinter(printer, &row)) return FALSE;
  const PrinterSetup& setup = row.setup;
  return PackAnswer(buffer, buffer_size, needed, [&](BufferPacker& pack) {
    DRIVER_INFO_3W* full = nullptr;
    DRIVER_INFO_2W* info = nullptr;
    if (level == 3)
      full = pack.Records<DRIVER_INFO_3W>(1);
    else
      info = pack.Records<DRIVER_INFO_2W>(1);
    LPWSTR name = pack.String(setup.driver_name);
    LPWSTR driver_path = pack.String(setup.driver_path);
    LPWSTR data_file = pack.String(setup.data_file);
    LPWSTR config_file = pack.String(setup.config_file);
    LPWSTR help_file = level == 3 ? pack.OptionalString(setup.help_file) : nullptr;
    if (info) *info = DRIVER_INFO_2W{name, driver_path, data_file, config_file};
    if (full) *full = DRIVER_INFO_3W{name, driver_path, data_file, config_file, help_file};
  });
}

}  // extern "C"
