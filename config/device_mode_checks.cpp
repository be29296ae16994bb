// Device-mode checks and conversions for the spooler: DevQueryPrintEx and DrvConvertDevMode.
#include "config/device_mode_checks.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "config/language_resources.h"
#include "config/rendering_binding.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr int kHeaderSize = kDmDriverExtra + 2;  // bytes that declare a device mode's size
constexpr int kResourceTextChars = 256;          // a %! text
constexpr std::uint16_t kSpecVersion351 = 0x320;
constexpr std::uint16_t kPublicSize351 = 188;
constexpr int kPaperNotApplicable = 2;  // SelectDevModePaper: no paper applies

std::uint16_t U16(const void* devmode, int offset) {
  return LoadU16(static_cast<const std::uint8_t*>(devmode) + offset);
}
std::int16_t I16(const void* devmode, int offset) {
  return LoadI16(static_cast<const std::uint8_t*>(devmode) + offset);
}

// Appends text to a formatter's output.
struct MessageWriter {
  WCHAR* buffer;
  int capacity;
  int written = 0;
  std::size_t total = 0;  // characters the whole text needs, without its NUL
  void Put(WCHAR c) {
    if (buffer && written < capacity - 1) buffer[written++] = c;
    ++total;
  }
  void Put(const WCHAR* text) {
    for (; text && *text; ++text) Put(*text);
  }
  bool Full() const { return !buffer || written >= capacity - 1; }
};

void PutNumber(MessageWriter* out, const char* format, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  for (const char* p = text; *p; ++p) out->Put(static_cast<WCHAR>(*p));
}

}  // namespace

int CheckJobDevMode(HANDLE printer, const PrinterDefinition* definition, const void* devmode) {
  // The checks read and the paper selection may write: both work on a copy.
  std::vector<std::uint8_t> copy(
      std::max<std::size_t>(DevModeTotalSize(devmode), kPublicDevModeSize));
  std::memcpy(copy.data(), devmode, DevModeTotalSize(devmode));
  const std::uint8_t* d = copy.data();
  if (U16(d, kDmSize) != kPublicDevModeSize) return kMessageSize;
  std::int16_t orientation = I16(d, kDmOrientation);
  if (orientation != 1 && orientation != 2) return kMessageOrientation;
  if (SelectDevModePaper(printer, definition, copy.data(), nullptr, 0) == kPaperNotApplicable)
    return kMessagePaperNotLoaded;
  std::uint32_t fields = LoadU32(d + kDmFields);
  if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) &&
      (I16(d, kDmPaperLength) == 0 || I16(d, kDmPaperWidth) == 0))
    return kMessagePaperSize;
  std::int16_t copies = I16(d, kDmCopies);
  if (copies < 1 || copies > GetPrinterConstant(definition, kParamMaxCopies)) return kMessageCopies;
  if (I16(d, kDmColor) != 1) return kMessageColour;
  std::uint16_t extra = U16(d, kDmDriverExtra);
  if (extra != 0 && extra != kDriverDevModeSize - kPublicDevModeSize) return kMessageDriverExtra;
  if (I16(d, kDmPrintQuality) != GetDefaultSetting(definition, kParamHDPI) ||
      I16(d, kDmYResolution) != GetDefaultSetting(definition, kParamVDPI))
    return kMessageResolution;
  return 0;
}

int FormatQueryMessage(WCHAR* buffer, int capacity, DWORD* needed, const WCHAR* format,
                       std::span<const ULONG_PTR> arguments) {
  MessageWriter out{buffer, buffer ? capacity : 0};
  std::size_t next = 0;
  auto argument = [&]() -> ULONG_PTR { return next < arguments.size() ? arguments[next++] : 0; };
  for (const WCHAR* p = format; p && *p; ++p) {
    if (out.Full() && !needed) break;
    if (*p != u'%') {
      out.Put(*p);
      continue;
    }
    WCHAR directive = p[1];
    if (directive == 0) {  // a lone % at the end is itself
      out.Put(u'%');
      break;
    }
    ++p;
    switch (directive) {
      case u'!': {
        WCHAR text[kResourceTextChars] = {};
        LoadResStringW(static_cast<UINT>(argument()), text, kResourceTextChars);
        out.Put(text);
        break;
      }
      case u'c':
        out.Put(static_cast<WCHAR>(argument() & 0xFFFF));
        break;
      case u'd':
        PutNumber(&out, "%d", static_cast<std::uint32_t>(argument()));
        break;
      case u'u':
        PutNumber(&out, "%u", static_cast<std::uint32_t>(argument()));
        break;
      case u'x':
        PutNumber(&out, "%x", static_cast<std::uint32_t>(argument()));
        break;
      case u'X':
        PutNumber(&out, "%X", static_cast<std::uint32_t>(argument()));
        break;
      case u's': {
        const auto* text = reinterpret_cast<const WCHAR*>(argument());
        if (!text) {
          out.Put(u' ');
          --out.total;  // a missing text shows as a blank but counts as nothing
        } else {
          out.Put(text);
        }
        break;
      }
      default:
        out.Put(directive);
        break;
    }
  }
  if (buffer && capacity > 0) buffer[out.written] = 0;
  if (needed) *needed = static_cast<DWORD>(out.total + 1);
  return out.written;
}

int ConvertDevModeHelper(const void* input, void* output, DWORD* count, DWORD mode,
                         const ConversionVersions& versions) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto* out = static_cast<std::uint8_t*>(output);
  switch (mode) {
    case CDM_CONVERT: {
      // The output's own header says how much it holds; it is read only when it lies inside the
      // bytes the caller gave.
      if (!out || !input || *count < static_cast<DWORD>(kHeaderSize) ||
          *count < DevModeTotalSize(out) || CopyDevMode(input, out, 1) <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      *count = static_cast<DWORD>(DevModeTotalSize(out));
      return 1;
    }
    case CDM_CONVERT351: {
      DWORD needed = kPublicSize351 + versions.private_size_351;
      if (!out || *count < needed) {
        *count = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      StoreU16(out + kDmSpecVersion, kSpecVersion351);
      StoreU16(out + kDmSize, kPublicSize351);
      StoreU16(out + kDmDriverVersion, versions.version_351);
      StoreU16(out + kDmDriverExtra, versions.private_size_351);
      if (!input || CopyDevMode(input, out, 1) <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      *count = needed;
      return 1;
    }
    case CDM_DRIVER_DEFAULT: {
      DWORD needed = kPublicDevModeSize + versions.private_size;
      if (!out || *count < needed) {
        *count = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      *count = needed;
      return 2;
    }
    default:
      return 2;
  }
}

BOOL CopyAndValidateDevmode(const void* source, const void* reference, void* target) {
  if (!source || !target) return FALSE;
  std::memcpy(target, source, DevModeTotalSize(source));
  if (!reference) return TRUE;
  return CopyDevMode(reference, target, 0) > 0 ? TRUE : FALSE;
}

bool SignedDevModeIsValid(const void* devmode) {
  if (!devmode || !HasLabelAppSignature(devmode)) return true;
  // The trailer and the PRNP tag before it must both lie inside the private part.
  if (U16(devmode, kDmDriverExtra) < kTrailerSize + 4) return false;
  return IsPrivateDevModeValid(devmode) != 0;
}

namespace {

// Builds the driver's default device mode for the printer into `output` (1709 bytes): 1 when
// built, 2 when the printer or its driver information cannot be had.
int BuildDriverDefault(LPWSTR printer_name, void* output) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printer_name, &printer, nullptr)) return 2;
  int result = 2;
  auto* driver = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer, 2));
  if (driver) {
    PrinterDefinition* definition = nullptr;
    {
      // Loaded under the definition lock like every other definition of this library, so a
      // conversion never races a sheet or a capability query on the binding or the INI cache.
      LockHolder hold(DefinitionLock());
      LoadRenderingDriver(printer);
      definition = LoadPrinterDefinition(printer, driver->pDataFile, nullptr, 0);
    }
    BuildDefaultDevMode(output, driver->pName, definition);
    if (auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2))) {
      MergeDevMode(output, info->pDevMode, printer, definition);
      GlobalFree(info);
    }
    FreePrinterDefinition(definition);
    GlobalFree(driver);
    result = 1;
  }
  ClosePrinter(printer);
  return result;
}

}  // namespace

}  // namespace pella::config

using namespace pella;
using namespace pella::config;

BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (!info || info->Level == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TRUE;
  }
  if (!info->pDevMode) return TRUE;
  PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(info->hPrinter);
  if (!definition) return FALSE;
  int message = CheckJobDevMode(info->hPrinter, definition, info->pDevMode);
  if (message) {
    const ULONG_PTR arguments[] = {static_cast<ULONG_PTR>(message)};
    FormatQueryMessage(info->pszErrorStr, static_cast<int>(info->cchErrorStr), &info->cchNeeded,
                       u"%!", arguments);
  }
  FreePrinterDefinition(definition);
  return message == 0 ? TRUE : FALSE;
}

BOOL DrvConvertDevMode(LPWSTR printer_name, const DEVMODEW* input, DEVMODEW* output, LONG* count,
                       DWORD mode) {
  if (!SignedDevModeIsValid(input)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  DWORD bytes =
      count && *count > 0 ? static_cast<DWORD>(*count) : 0;  // a negative count holds nothing
  int result =
      ConvertDevModeHelper(input, output, count ? &bytes : nullptr, mode, kConversionVersions);
  if (count) *count = static_cast<LONG>(bytes);
  if (result == 2 && mode == CDM_DRIVER_DEFAULT) result = BuildDriverDefault(printer_name, output);
  // Only a converted device mode of the full layout is stamped: a failed call leaves the
  // caller's bytes alone, and another layout has its checksum elsewhere.
  if (result == 1 && IsDriverDevMode(output)) StampDevModeChecksum(output);
  return result == 1 ? TRUE : FALSE;
}
