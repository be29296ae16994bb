// The element outputs the page machine drives that have no file of their own (see the header).
#include "driver/elements/page_element_outputs.h"

#include "driver/core/device_state.h"

namespace pella::driver {

bool IsFontDownloadInProgress(const DeviceState* state) {
  return state != nullptr && state->font_download.phase != 0;
}

}  // namespace pella::driver
