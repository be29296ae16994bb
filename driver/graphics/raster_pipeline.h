// The raster pipeline: whatever the printer cannot draw as an object reaches it as a one-bit
// graphic. A region of a one-bit bitmap (a band of the page surface, or a bitmap the label
// application sends) is turned into the printer's orientation and polarity, aligned to its block
// grid and cut into graphic blocks by the printer's Optimize mode; each block goes to
// OutputGraphicBlock, or into the label's collection (modes 5 and 6).
#pragma once

#include <cstdint>

#include "driver/graphics/graphic_blocks.h"
#include "driver/graphics/region_prepare.h"

namespace pella::driver {
struct DeviceState;
}

namespace pella::graphics {

// A region of a source bitmap at page position (x, y): 0 bits are ink; the top-left pixel is the
// most significant bit of the byte at `data`.
struct PageRegion {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  std::int32_t row_bytes;
  const unsigned char* data;
};

// Sends the region in the printer's Optimize mode.
void OutputGraphic(driver::DeviceState* state, const PageRegion& region);

// Builds the prepared bitmap of the region in a new buffer owned by *out: the printer rectangle
// of the region, aligned to blocks of block_width x block_height (unless the printer places
// graphics unaligned), the pixels turned by `orientation` and the printer's row order, the
// polarity set by InvertGr. False when the buffer cannot be allocated.
bool PrepareGraphicBitmap(driver::DeviceState* state, const PageRegion& region, GraphicBlock* out,
                          std::int32_t block_width, std::int32_t block_height,
                          std::int32_t orientation);

// Aligns a printer rectangle to the block grid and to the printer's boxes (HBoxRes, VBoxRes);
// returns through dx and dy how far the image moves inside the aligned rectangle.
PrinterRect AlignGraphicRect(driver::DeviceState* state, PrinterRect rect, std::int32_t block_width,
                             std::int32_t block_height, std::int32_t* dx, std::int32_t* dy);

// The current band (page jobs) or element (application jobs) reaches the end of the label: the
// collection of modes 5 and 6 is sent.
bool ReachesLabelEnd(driver::DeviceState* state);

}  // namespace pella::graphics
