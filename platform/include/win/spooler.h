// The print spooler and the registry of the stand-in platform, as the driver and the
// configuration library call them: printers and their drivers, per-printer data, forms, ports,
// raw jobs and the job output of WritePrinter, and registry keys and values. Declared here from
// what those libraries use; only the fields, flags and functions they need exist.
//
// Answers that return variable-size records follow the spooler's sizing protocol: a call whose
// buffer is missing or too small fails with ERROR_INSUFFICIENT_BUFFER (printer, driver, port and
// form records) or returns ERROR_MORE_DATA (printer data, registry values) and reports the size
// needed; the caller then calls again with a buffer of that size. Strings in returned records are
// UTF-16 and point into the caller's buffer.
#pragma once

#include "win/base.h"

// The device mode. Its layout belongs to the device-mode code; the spooler keeps it as bytes and
// reads only dmSize (offset 68) and dmDriverExtra (offset 70) to know how many there are.
struct DEVMODEW;

extern "C" {

// ---- Printers ----

constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;

constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;

// Offsets of the device-mode header fields the spooler reads (little-endian 16-bit values).
constexpr DWORD kDevModeSizeOffset = 68;
constexpr DWORD kDevModeDriverExtraOffset = 70;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;     // ignored
  DEVMODEW* pDevMode;   // ignored: the printer's own device mode applies
  DWORD DesiredAccess;  // recorded; write access is decided per printer (see spooler_standin.h)
};

struct PRINTER_INFO_2W {
  LPWSTR pPrinterName;  // the printer's name
  LPWSTR pPortName;     // the port it prints to ("LPT1:", "USB001", "IP_10.0.0.5", ...)
  LPWSTR pDriverName;   // the driver's name (names the default device mode)
  DEVMODEW* pDevMode;   // the printer's global default device mode, or null when it has none
  DWORD Attributes;     // PRINTER_ATTRIBUTE_* bits
};

struct PRINTER_INFO_8W {
  DEVMODEW* pDevMode;  // the printer's global default device mode, or null when it has none
};

struct DRIVER_INFO_2W {
  LPWSTR pName;        // the driver's name
  LPWSTR pDriverPath;  // the graphics driver library
  LPWSTR pDataFile;    // the printer's data file (selects the printer definition)
  LPWSTR pConfigFile;  // the configuration library
};

struct DRIVER_INFO_3W {
  LPWSTR pName;  // as in DRIVER_INFO_2W
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;  // the driver's help file, or null when it has none
};

// Opens a printer by name (case-insensitive). Fails with ERROR_INVALID_PRINTER_NAME.
PELLA_PLATFORM_API BOOL OpenPrinterW(LPCWSTR printer_name, HANDLE* printer,
                                     PRINTER_DEFAULTSW* defaults);
PELLA_PLATFORM_API BOOL ClosePrinter(HANDLE printer);
// Levels 2 (PRINTER_INFO_2W) and 8 (PRINTER_INFO_8W).
PELLA_PLATFORM_API BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD buffer_size,
                                    DWORD* needed);
// Level 8 only: stores the record's device mode (dmSize + dmDriverExtra bytes) as the printer's
// global default; a null device mode removes it. The command must be 0.
PELLA_PLATFORM_API BOOL SetPrinterW(HANDLE printer, DWORD level, BYTE* info, DWORD command);
// Levels 2 and 3; the environment is ignored (null is the default environment).
PELLA_PLATFORM_API BOOL GetPrinterDriverW(HANDLE printer, LPCWSTR environment, DWORD level,
                                          BYTE* buffer, DWORD buffer_size, DWORD* needed);

// ---- Per-printer data ----
// Values live under key paths of the printer ("PrinterDriverData\Papers\3"); key paths and value
// names are compared ignoring ASCII case, and leading, trailing and doubled '\' are ignored.
// GetPrinterData and SetPrinterData use the key "PrinterDriverData". String values (REG_SZ) are
// kept as UTF-16: the ANSI calls convert them through the ANSI code page. Results are status
// codes: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such value or key), ERROR_ACCESS_DENIED (the
// printer's data may not be written), ERROR_MORE_DATA (the size needed is in *needed),
// ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER.

PELLA_PLATFORM_API DWORD GetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD* type,
                                         BYTE* data, DWORD size, DWORD* needed);
PELLA_PLATFORM_API DWORD GetPrinterDataA(HANDLE printer, LPCSTR value_name, DWORD* type, BYTE* data,
                                         DWORD size, DWORD* needed);
PELLA_PLATFORM_API DWORD SetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD type,
                                         const BYTE* data, DWORD size);
PELLA_PLATFORM_API DWORD SetPrinterDataA(HANDLE printer, LPCSTR value_name, DWORD type,
                                         const BYTE* data, DWORD size);
PELLA_PLATFORM_API DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name,
                                           DWORD* type, BYTE* data, DWORD size, DWORD* needed);
PELLA_PLATFORM_API DWORD GetPrinterDataExA(HANDLE printer, LPCSTR key_name, LPCSTR value_name,
                                           DWORD* type, BYTE* data, DWORD size, DWORD* needed);
PELLA_PLATFORM_API DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name,
                                           DWORD type, const BYTE* data, DWORD size);
PELLA_PLATFORM_API DWORD SetPrinterDataExA(HANDLE printer, LPCSTR key_name, LPCSTR value_name,
                                           DWORD type, const BYTE* data, DWORD size);
// Removes the key with all its values and subkeys, in one step.
PELLA_PLATFORM_API DWORD DeletePrinterKeyW(HANDLE printer, LPCWSTR key_name);
PELLA_PLATFORM_API DWORD DeletePrinterKeyA(HANDLE printer, LPCSTR key_name);

// ---- Forms ----
// The spooler's forms are shared by all printers: built-in forms first, then the added ones in
// the order they were added. Form names are compared ignoring ASCII case.

constexpr DWORD FORM_USER = 0;
constexpr DWORD FORM_BUILTIN = 1;
constexpr DWORD FORM_PRINTER = 2;

struct FORM_INFO_1W {
  DWORD Flags;   // FORM_USER, FORM_BUILTIN or FORM_PRINTER
  LPWSTR pName;  // the form's name
  struct {
    LONG cx, cy;  // width and height in thousandths of a millimetre
  } Size;
  struct {
    LONG left, top, right, bottom;  // printable area in thousandths of a millimetre
  } ImageableArea;
};

PELLA_PLATFORM_API BOOL EnumFormsW(HANDLE printer, DWORD level, BYTE* buffer, DWORD buffer_size,
                                   DWORD* needed, DWORD* returned);
// Fails with ERROR_FILE_EXISTS when a form of that name exists, ERROR_INVALID_PARAMETER for a
// built-in flag, an empty name or a size or area that is not a rectangle inside the form.
PELLA_PLATFORM_API BOOL AddFormW(HANDLE printer, DWORD level, const BYTE* form);
// Fails with ERROR_INVALID_FORM_NAME for an unknown form, ERROR_INVALID_PARAMETER for a built-in.
PELLA_PLATFORM_API BOOL DeleteFormW(HANDLE printer, LPCWSTR form_name);

// ---- Ports ----

struct PORT_INFO_2W {
  LPWSTR pPortName;     // the port's name
  LPWSTR pMonitorName;  // the port monitor that serves it
  LPWSTR pDescription;  // its description (for network ports, the monitor's name)
};

// The ports of the local machine (server name null or empty); level 2 only.
PELLA_PLATFORM_API BOOL EnumPortsW(LPCWSTR server_name, DWORD level, BYTE* buffer,
                                   DWORD buffer_size, DWORD* needed, DWORD* returned);

// ---- Jobs ----

struct DOC_INFO_1A {
  LPSTR pDocName;     // the job's document name
  LPSTR pOutputFile;  // ignored (output goes where the printer handle's job output goes)
  LPSTR pDatatype;    // "RAW" for raw jobs; recorded
};

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};

// Starts a job on the handle (level 1); returns its job id, 0 on failure.
PELLA_PLATFORM_API DWORD StartDocPrinterA(HANDLE printer, DWORD level, const BYTE* doc_info);
PELLA_PLATFORM_API DWORD StartDocPrinterW(HANDLE printer, DWORD level, const BYTE* doc_info);
// Appends bytes to the handle's job output (see spooler_standin.h for where it goes). A driver
// writes on the handle the spooler gave it without starting a job of its own.
PELLA_PLATFORM_API BOOL WritePrinter(HANDLE printer, LPCVOID bytes, DWORD count, DWORD* written);
// Ends the job; ERROR_SPL_NO_STARTDOC without one.
PELLA_PLATFORM_API BOOL EndDocPrinter(HANDLE printer);

// ---- Registry ----
// Keys under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, compared ignoring ASCII case. Every write
// is committed when it returns, so RegFlushKey has nothing left to do. Results are status codes.

using HKEY = struct HKEY__*;
using REGSAM = DWORD;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Value types, shared by the registry and the per-printer data.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Opens an existing key below an open one; ERROR_FILE_NOT_FOUND when it does not exist.
PELLA_PLATFORM_API LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access,
                                      HKEY* result);
PELLA_PLATFORM_API LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access,
                                      HKEY* result);
// Opens a key, creating it and its missing parents; *disposition tells which happened.
PELLA_PLATFORM_API LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class,
                                        DWORD options, REGSAM access, void* security, HKEY* result,
                                        DWORD* disposition);
PELLA_PLATFORM_API LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class,
                                        DWORD options, REGSAM access, void* security, HKEY* result,
                                        DWORD* disposition);
// With no data buffer the size is reported with ERROR_SUCCESS; with a buffer too small,
// ERROR_MORE_DATA and the size. A null or empty name is the key's default value.
PELLA_PLATFORM_API LONG RegQueryValueExA(HKEY key, LPCSTR value_name, DWORD* reserved, DWORD* type,
                                         BYTE* data, DWORD* size);
PELLA_PLATFORM_API LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, DWORD* reserved, DWORD* type,
                                         BYTE* data, DWORD* size);
PELLA_PLATFORM_API LONG RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type,
                                       const BYTE* data, DWORD size);
PELLA_PLATFORM_API LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type,
                                       const BYTE* data, DWORD size);
PELLA_PLATFORM_API LONG RegFlushKey(HKEY key);
PELLA_PLATFORM_API LONG RegCloseKey(HKEY key);

}  // extern "C"
