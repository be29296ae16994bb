// The spooler-side entry points that check and convert device modes without showing a window:
// may a job print (DevQueryPrintEx), device-mode size and version conversion and the driver's
// default device mode (DrvConvertDevMode), and the small formatter of the refusal messages.
#pragma once

#include <cstdint>
#include <span>

#include "config/config_library.h"
#include "win/printer_ui.h"

namespace pella::config {

// Ids of the refusal messages in the string table.
enum QueryMessage : int {
  kMessageResolution = 281,
  kMessageDriverExtra = 282,
  kMessageColour = 283,
  kMessageCopies = 284,
  kMessagePaperNotLoaded = 285,
  kMessageVersion = 286,
  kMessageSize = 287,
  kMessageOrientation = 288,
  kMessagePaperSize = 289,
};

// The first check the device mode fails against the printer's definition, as its message id;
// 0 when it passes them all. Works on a copy: the caller's device mode is never changed.
int CheckJobDevMode(HANDLE printer, const PrinterDefinition* definition, const void* devmode);

// A small wide formatter of the refusal messages. Directives: %! the string whose id is the
// next argument, %c a character, %d %u %x %X a 32-bit number, %s a wide text (a null one is a
// blank counted as nothing); any other character after % is copied without the %, and a %
// that ends the format is copied as it stands. Missing arguments count as 0. Writes at most
// capacity - 1 characters and a NUL (when a buffer is given), stores the characters the whole
// text needs with its NUL in *needed (when given) and returns the characters written.
int FormatQueryMessage(WCHAR* buffer, int capacity, DWORD* needed, const WCHAR* format,
                       std::span<const ULONG_PTR> arguments);

// The version record of the conversions.
struct ConversionVersions {
  std::uint16_t driver_version;    // 0x400
  std::uint16_t private_size;      // 1489
  std::uint16_t version_351;       // 0x350
  std::uint16_t private_size_351;  // 1489
};
inline constexpr ConversionVersions kConversionVersions = {0x400, 1489, 0x350, 1489};

// 0 failed (last error set), 1 converted, 2 the caller must build the default device mode.
// Nothing is written to the output unless *count says it holds what is written.
int ConvertDevModeHelper(const void* input, void* output, DWORD* count, DWORD mode,
                         const ConversionVersions& versions);

// Copies the source's dmSize + dmDriverExtra bytes into the target; with a reference, then
// converts the reference into the target (CopyDevMode) and reports whether that succeeded.
BOOL CopyAndValidateDevmode(const void* source, const void* reference, void* target);

// A caller's device mode that carries the label application's signature passes only when its
// private part holds the whole trailer and the private part checks out (IsPrivateDevModeValid).
bool SignedDevModeIsValid(const void* devmode);

}  // namespace pella::config

PELLA_CONFIG_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
PELLA_CONFIG_EXPORT BOOL DrvConvertDevMode(LPWSTR printer_name, const DEVMODEW* input,
                                           DEVMODEW* output, LONG* count, DWORD mode);
