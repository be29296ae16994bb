// Escapes: the escape support query, the copy count, the technology name and PASSTHROUGH, which
// carries raw printer bytes in an ordinary job and the label application's driver commands in a
// job the application prepared.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/commands/driver_commands.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"

namespace pella::driver {
namespace {

constexpr ULONG kEscapeQuerySupport = 8;
constexpr ULONG kEscapeSetCopyCount = 17;
constexpr ULONG kEscapePassThrough = 19;
constexpr ULONG kEscapeGetTechnology = 20;
constexpr std::int32_t kCopiesWithoutState = 99;
constexpr char kTechnology[] = "Raster";

ULONG Answer(std::int32_t value) {
  return static_cast<ULONG>(value);
}

}  // namespace

bool IsEscapeSupported(ULONG code) {
  return code == kEscapeQuerySupport || code == kEscapeSetCopyCount || code == kEscapePassThrough ||
         code == kEscapeGetTechnology;
}

ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size,
                PVOID out) {
  DeviceState* state = surface ? DeviceStateFromSurface(surface) : nullptr;
  switch (escape) {
    case kEscapeQuerySupport: {
      if (!in || in_size < 2) return Answer(-1);
      const ULONG code = LoadU16(static_cast<const std::uint8_t*>(in));
      if (code == kEscapeSetCopyCount)
        return Answer(IsValidDeviceState(state) ? GetJobValue(state, kParamMaxCopies)
                                                : kCopiesWithoutState);
      return IsEscapeSupported(code) ? 1 : 0;
    }
    case kEscapeSetCopyCount: {
      if (!in || in_size < 4) return Answer(-1);
      if (!IsValidDeviceState(state)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Answer(-1);
      }
      std::int32_t copies = LoadI32(static_cast<const std::uint8_t*>(in));
      copies = std::min(copies, GetJobValue(state, kParamMaxCopies));
      if (copies < 1) copies = 1;  // no count, a negative one or a printer limit of 0
      SetJobValue(state, kParamQuantity, copies);
      if (out && out_size >= 4) StoreU32(static_cast<std::uint8_t*>(out), copies);
      return 1;
    }
    case kEscapeGetTechnology:
      if (!out || out_size < sizeof kTechnology) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      std::memcpy(out, kTechnology, sizeof kTechnology);
      return 1;
    case kEscapePassThrough:
      if (!IsValidDeviceState(state)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Answer(-1);
      }
      if (!in) return Answer(-1);
      if (IsTavoJob(state)) return Answer(RunCommandRecord(state, in_size, in, out_size, out));
      return Answer(RunRawPassThrough(state, in_size, in));
    default:
      if (escape >= 256 && escape <= 1022) return 0;
      return Answer(-1);
  }
}

ULONG DrvDrawEscape(SURFOBJ* surface, ULONG escape, CLIPOBJ* /*clip*/, RECTL* /*rect*/,
                    ULONG in_size, PVOID in) {
  return DrvEscape(surface, escape, in_size, in, 0, nullptr);
}

ULONG DrvFontManagement(SURFOBJ* surface, FONTOBJ* /*font*/, ULONG mode, ULONG in_size, PVOID in,
                        ULONG out_size, PVOID out) {
  return DrvEscape(surface, mode, in_size, in, out_size, out);
}

}  // namespace pella::driver
