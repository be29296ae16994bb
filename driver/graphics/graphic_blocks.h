// The graphic block passed between the steps of the raster pipeline: a rectangle of a prepared
// one-bit bitmap placed at printer coordinates, and the entries of the block lists that cut a
// prepared bitmap into non-blank rectangles.
#pragma once

#include <cstdint>

namespace pella::graphics {

struct GraphicBlock {
  std::int32_t x;          // printer x of the block's first column
  std::int32_t y;          // printer y of the block's first row
  std::int32_t width;      // width in dots
  std::int32_t height;     // height in rows
  std::int32_t row_bytes;  // distance between rows in bytes
  unsigned char* buffer;   // allocation owned by whoever built the block; null when it points
                           // into another block's buffer
  unsigned char* data;     // first byte of the block's first row
};

// One rectangle of a block list, relative to the bitmap it was found in; a list ends with an
// entry whose width is 0.
struct BlockEntry {
  std::int32_t x;       // first column, in dots
  std::int32_t y;       // first row
  std::int32_t width;   // in dots; 0 ends the list
  std::int32_t height;  // in rows
};

}  // namespace pella::graphics
