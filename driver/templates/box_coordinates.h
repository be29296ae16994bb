// Box coordinates: printers that place objects by box index rather than by dot. One inch (the
// printer's dots per inch) holds BoxRes boxes of PixPerBox dots each; past OffsetPoint every
// OffsetIncrement boxes the position moves by OffsetDelta dots more.
#pragma once

#include <cstdint>

namespace pella::driver {
struct DeviceState;
}

namespace pella::tmpl {

// The dots at which box `index` starts, on the horizontal or vertical axis; 0 when the axis has
// no box resolution or no offset increment.
std::int32_t BoxIndexToDots(driver::DeviceState* state, std::int32_t index, bool horizontal);

// The box that holds `dots` and the dots past its start. Both 0 when the axis has no dots per
// inch or no dots per box.
void DotsToBoxIndex(driver::DeviceState* state, std::int32_t dots, std::int32_t* index,
                    std::int32_t* remainder, bool horizontal);

}  // namespace pella::tmpl
