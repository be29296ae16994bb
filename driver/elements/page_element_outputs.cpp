// The element outputs the page machine drives, as entries that send nothing (see the header).
#include "driver/elements/page_element_outputs.h"

namespace pella::driver {

void FlushFontTextQueue(DeviceState* /*state*/, int /*phase*/) {}

void EmitRfidEncoding(DeviceState* /*state*/) {}

void EmitRfidReadBack(DeviceState* /*state*/) {}

bool SetRfidInfoParam(DeviceState* /*state*/, std::int32_t /*tag_id*/) {
  return false;
}

bool ReadEpcFilterPartition(const unsigned char* /*epc*/, std::int32_t* /*partition*/,
                            std::int32_t* /*filter*/) {
  return false;
}

void AddTextElement(DeviceState* /*state*/, std::int32_t /*x*/, std::int32_t /*y*/,
                    std::int32_t /*width*/, std::int32_t /*height*/, std::int32_t /*font_index*/,
                    std::int32_t /*x_exp*/, std::int32_t /*y_exp*/, std::int32_t /*pitch*/,
                    std::int32_t /*rotation*/, const char* /*text*/, std::int32_t /*length*/,
                    std::int32_t /*page_coordinates*/, std::int32_t /*attributes*/,
                    std::int32_t /*scale*/, std::int32_t /*line_count*/) {}

bool IsFontDownloadInProgress(const DeviceState* /*state*/) {
  return false;
}

}  // namespace pella::driver
