// Document and page sequencing: DrvStartDoc, DrvStartPage, DrvSendPage and DrvEndDoc
// (ddi_hooks.h), and the bands the page bitmap is cut into.
#pragma once

#include <cstdint>

namespace pella::driver {

struct DeviceState;

// The band from row y to the page bottom: its width is PageWidth rounded up to a multiple of
// MinHBlockSize x HDPIRatio, its height PageHeight - y rounded up to a multiple of
// MinVBlockSize. A definition without block sizes (0 or less) bands in single dots. Returns
// the band's height.
std::int32_t SetBandRect(DeviceState* state, std::int32_t y);
// Called whenever the band size changes; nothing to do yet.
void BandSizeHook(DeviceState* state);

}  // namespace pella::driver
