// The spooler's forms (shared by every printer: the built-in paper sizes first, then the forms
// added by drivers and users) and its ports, with the records EnumFormsW and EnumPortsW return.
#include "spooler_internal.h"
#include "win/standin.h"

using namespace pella::platform;
using namespace pella::platform::spooler;

namespace {

struct BuiltInForm {
  const char* name;
  LONG width;  // thousandths of a millimetre
  LONG height;
};

// The standard paper sizes a new store starts with, in the order of the device mode's paper
// numbers 1-20 (so form n of the enumeration is paper number n).
constexpr BuiltInForm kBuiltInForms[] = {
    // name           width   height
    {"Letter", 215900, 279400},        //  1
    {"Letter Small", 215900, 279400},  //  2
    {"Tabloid", 279400, 431800},       //  3
    {"Ledger", 431800, 279400},        //  4
    {"Legal", 215900, 355600},         //  5
    {"Statement", 139700, 215900},     //  6
    {"Executive", 184150, 266700},     //  7
    {"A3", 297000, 420000},            //  8
    {"A4", 210000, 297000},            //  9
    {"A4 Small", 210000, 297000},      // 10
    {"A5", 148000, 210000},            // 11
    {"B4 (JIS)", 257000, 364000},      // 12
    {"B5 (JIS)", 182000, 257000},      // 13
    {"Folio", 215900, 330200},         // 14
    {"Quarto", 215000, 275000},        // 15
    {"10x14", 254000, 355600},         // 16
    {"11x17", 279400, 431800},         // 17
    {"Note", 215900, 279400},          // 18
    {"Envelope #9", 98425, 225425},    // 19
    {"Envelope #10", 104775, 241300},  // 20
};

// The ports of a new store, all served by the local port monitor.
constexpr const char* kLocalPorts[] = {"LPT1:", "LPT2:", "COM1:", "COM2:", "FILE:"};

struct FormRow {
  DWORD flags;
  std::string name;
  LONG width, height, left, top, right, bottom;
};

struct PortRow {
  std::string name, description, monitor;
};

bool FormIsValid(const FORM_INFO_1W& form) {
  const auto& area = form.ImageableArea;
  return form.pName && *form.pName && form.Flags != FORM_BUILTIN && form.Size.cx > 0 &&
         form.Size.cy > 0 && area.left >= 0 && area.top >= 0 && area.left < area.right &&
         area.top < area.bottom && area.right <= form.Size.cx && area.bottom <= form.Size.cy;
}

}  // namespace

namespace pella::platform::spooler {

void SeedFormsAndPorts(Store& store) {
  for (const auto& form : kBuiltInForms) {
    Statement insert(store,
                     "INSERT INTO forms (name, flags, width, height, area_left, area_top, "
                     "area_right, area_bottom) VALUES (?1, ?2, ?3, ?4, 0, 0, ?3, ?4)");
    insert.Bind(1, std::string(form.name)).Bind(2, FORM_BUILTIN).Bind(3, form.width);
    insert.Bind(4, form.height).Run();
  }
  for (const char* port : kLocalPorts) {
    Statement insert(store,
                     "INSERT INTO ports (name, description, monitor) "
                     "VALUES (?1, 'Local Port', 'Local Port')");
    insert.Bind(1, std::string(port)).Run();
  }
}

}  // namespace pella::platform::spooler

namespace pella::platform {

DWORD AddPort(const std::string& name, const std::string& description, const std::string& monitor) {
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  return RunInStore(true, [&](Store& store) -> DWORD {
    Statement upsert(store,
                     "INSERT INTO ports (name, description, monitor) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (name) DO UPDATE SET description = excluded.description, "
                     "monitor = excluded.monitor");
    return upsert.Bind(1, name).Bind(2, description).Bind(3, monitor).Run();
  });
}

}  // namespace pella::platform

extern "C" {

BOOL EnumFormsW(HANDLE printer, DWORD level, BYTE* buffer, DWORD buffer_size, DWORD* needed,
                DWORD* returned) {
  if (!needed || !returned) return FailWith(ERROR_INVALID_PARAMETER);
  *needed = 0;
  *returned = 0;
  if (level != 1) return FailWith(ERROR_INVALID_LEVEL);
  std::int64_t id = 0;
  if (!HandlePrinterId(printer, &id)) return FALSE;
  std::vector<FormRow> forms;
  DWORD status = RunInStore(false, [&](Store& store) -> DWORD {
    Statement list(store,
                   "SELECT flags, name, width, height, area_left, area_top, area_right, "
                   "area_bottom FROM forms ORDER BY position");
    while (list.Next()) {
      forms.push_back({static_cast<DWORD>(list.Int(0)), list.Text(1),
                       static_cast<LONG>(list.Int(2)), static_cast<LONG>(list.Int(3)),
                       static_cast<LONG>(list.Int(4)), static_cast<LONG>(list.Int(5)),
                       static_cast<LONG>(list.Int(6)), static_cast<LONG>(list.Int(7))});
    }
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return FailWith(status);
  BOOL packed = PackAnswer(buffer, buffer_size, needed, [&](BufferPacker& pack) {
    auto* records = pack.Records<FORM_INFO_1W>(forms.size());
    for (std::size_t i = 0; i < forms.size(); ++i) {
      const FormRow& form = forms[i];
      LPWSTR name = pack.String(form.name);
      if (!records) continue;
      records[i].Flags = form.flags;
      records[i].pName = name;
      records[i].Size = {form.width, form.height};
      records[i].ImageableArea = {form.left, form.top, form.right, form.bottom};
    }
  });
  if (packed) *returned = static_cast<DWORD>(forms.size());
  return packed;
}

BOOL AddFormW(HANDLE printer, DWORD level, const BYTE* form) {
  if (level != 1) return FailWith(ERROR_INVALID_LEVEL);
  if (!form) return FailWith(ERROR_INVALID_PARAMETER);
  const auto& info = *reinterpret_cast<const FORM_INFO_1W*>(form);
  if (!FormIsValid(info)) return FailWith(ERROR_INVALID_PARAMETER);
  std::int64_t id = 0;
  if (!HandlePrinterId(printer, &id)) return FALSE;
  std::string name = WideToUtf8(info.pName);
  DWORD status = RunInStore(true, [&](Store& store) -> DWORD {
    DWORD writable = CheckWritable(store, id);
    if (writable != ERROR_SUCCESS) return writable;
    Statement find(store, "SELECT 1 FROM forms WHERE name = ?1");
    if (find.Bind(1, name).Next()) return ERROR_FILE_EXISTS;
    Statement insert(store,
                     "INSERT INTO forms (name, flags, width, height, area_left, area_top, "
                     "area_right, area_bottom) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.Bind(1, name).Bind(2, info.Flags).Bind(3, info.Size.cx).Bind(4, info.Size.cy);
    const auto& area = info.ImageableArea;
    insert.Bind(5, area.left).Bind(6, area.top).Bind(7, area.right).Bind(8, area.bottom);
    return insert.Run();
  });
  return status == ERROR_SUCCESS ? TRUE : FailWith(status);
}

BOOL DeleteFormW(HANDLE printer, LPCWSTR form_name) {
  if (!form_name) return FailWith(ERROR_INVALID_PARAMETER);
  std::int64_t id = 0;
  if (!HandlePrinterId(printer, &id)) return FALSE;
  std::string name = WideToUtf8(form_name);
  DWORD status = RunInStore(true, [&](Store& store) -> DWORD {
    DWORD writable = CheckWritable(store, id);
    if (writable != ERROR_SUCCESS) return writable;
    Statement find(store, "SELECT flags FROM forms WHERE name = ?1");
    if (!find.Bind(1, name).Next()) return StoreErrorOr(store, ERROR_INVALID_FORM_NAME);
    if (find.Int(0) == FORM_BUILTIN) return ERROR_INVALID_PARAMETER;
    Statement remove(store, "DELETE FROM forms WHERE name = ?1");
    return remove.Bind(1, name).Run();
  });
  return status == ERROR_SUCCESS ? TRUE : FailWith(status);
}

BOOL EnumPortsW(LPCWSTR server_name, DWORD level, BYTE* buffer, DWORD buffer_size, DWORD* needed,
                DWORD* returned) {
  if (!needed || !returned) return FailWith(ERROR_INVALID_PARAMETER);
  *needed = 0;
  *returned = 0;
  if (server_name && *server_name) return FailWith(ERROR_INVALID_NAME);
  if (level != 2) return FailWith(ERROR_INVALID_LEVEL);
  std::vector<PortRow> ports;
  DWORD status = RunInStore(false, [&](Store& store) -> DWORD {
    Statement list(store, "SELECT name, description, monitor FROM ports ORDER BY position");
    while (list.Next()) ports.push_back({list.Text(0), list.Text(1), list.Text(2)});
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return FailWith(status);
  BOOL packed = PackAnswer(buffer, buffer_size, needed, [&](BufferPacker& pack) {
    auto* records = pack.Records<PORT_INFO_2W>(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
      LPWSTR name = pack.String(ports[i].name);
      LPWSTR monitor = pack.String(ports[i].monitor);
      LPWSTR description = pack.String(ports[i].description);
      if (records) records[i] = PORT_INFO_2W{name, monitor, description};
    }
  });
  if (packed) *returned = static_cast<DWORD>(ports.size());
  return packed;
}

}  // extern "C"
