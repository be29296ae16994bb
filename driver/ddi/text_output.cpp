// Device text output. Text is not yet turned into printer text elements: every text call goes
// to the engine, which draws it into the page bitmap.
#include "driver/ddi/text_output.h"

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"

namespace pella::driver {

bool IsPassThroughEnabled(DeviceState* state) {
  switch (GetJobValue(state, kParamAdvancedDlg)) {
    case 201:
    case 203:
    case 231:
    case 508:
      return GetJobValue(state, kParamSwitch7) != 0;
    default:
      return false;
  }
}

BOOL DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra_rects,
                RECTL* opaque_rect, BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* brush_origin,
                MIX mix) {
  if (!DeviceStateFromSurface(surface)) return FALSE;
  return EngTextOut(surface, string, font, clip, extra_rects, opaque_rect, foreground, opaque,
                    brush_origin, mix);
}

}  // namespace pella::driver
