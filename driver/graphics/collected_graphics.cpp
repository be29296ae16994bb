// The readers of the collected graphics of a label.
#include "driver/graphics/collected_graphics.h"

#include "driver/core/device_state.h"

namespace pella::graphics {

void FlushCollectedGraphics(driver::DeviceState* /*state*/) {}

int DownloadCollectionAsPcx(driver::DeviceState* /*state*/, std::int32_t /*number*/) {
  return 1;
}

int DownloadCollectionSlices(driver::DeviceState* state) {
  driver::FreeCollectedGraphics(state);
  return 0;
}

bool DropBlankCollection(driver::DeviceState* /*state*/) {
  return true;
}

void GetCollectionExtent(driver::DeviceState* /*state*/, std::int32_t* x, std::int32_t* y,
                         std::int32_t* width, std::int32_t* height, std::int32_t* row_bytes) {
  *x = *y = *width = *height = *row_bytes = 0;
}

void GetCollectionRow(driver::DeviceState* /*state*/, std::int32_t /*row*/,
                      unsigned char* /*buffer*/) {}

CollectionReader ReadCollectedGraphics(driver::DeviceState* state) {
  return CollectionReader{state, nullptr, nullptr};
}

}  // namespace pella::graphics
