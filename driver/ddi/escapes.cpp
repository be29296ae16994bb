// Escapes. None is answered yet: DrvEscape reports every escape as not supported, so the
// application's pass-through data and driver commands are not taken.
#include "driver/core/device_state.h"
#include "driver/ddi/ddi_hooks.h"

namespace pella::driver {

ULONG DrvEscape(SURFOBJ* surface, ULONG /*escape*/, ULONG /*in_size*/, PVOID /*in*/,
                ULONG /*out_size*/, PVOID /*out*/) {
  DeviceStateFromSurface(surface);
  return 0;
}

ULONG DrvDrawEscape(SURFOBJ* surface, ULONG /*escape*/, CLIPOBJ* /*clip*/, RECTL* /*rect*/,
                    ULONG /*in_size*/, PVOID /*in*/) {
  DeviceStateFromSurface(surface);
  return 0;
}

ULONG DrvFontManagement(SURFOBJ* surface, FONTOBJ* /*font*/, ULONG /*mode*/, ULONG /*in_size*/,
                        PVOID /*in*/, ULONG /*out_size*/, PVOID /*out*/) {
  DeviceStateFromSurface(surface);
  return 0;
}

}  // namespace pella::driver
