// The element outputs the page machine drives, as entries that send nothing (see the header).
#include "driver/elements/page_element_outputs.h"

#include "driver/core/device_state.h"

namespace pella::driver {

void EmitRfidEncoding(DeviceState* /*state*/) {}

void EmitRfidReadBack(DeviceState* /*state*/) {}

bool SetRfidInfoParam(DeviceState* /*state*/, std::int32_t /*tag_id*/) {
  return false;
}

bool ReadEpcFilterPartition(const unsigned char* /*epc*/, std::int32_t* /*partition*/,
                            std::int32_t* /*filter*/) {
  return false;
}

bool IsFontDownloadInProgress(const DeviceState* state) {
  return state != nullptr && state->font_download.phase != 0;
}

}  // namespace pella::driver
