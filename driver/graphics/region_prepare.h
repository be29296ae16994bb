// Preparation of a one-bit region for the printer: the region's rectangle is aligned to the
// printer's block grid, its pixels are turned into the printer's orientation (with the printer's
// row order) and its polarity is set so that the blank byte is 0x00 when InvertGr is non-zero and
// 0xFF when it is 0. These are the pure steps; reading the job values is the pipeline's part.
#pragma once

#include <cstdint>

#include "driver/graphics/graphic_blocks.h"

namespace pella::graphics {

// A rectangle in printer dots, right and bottom exclusive.
struct PrinterRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// A region of a source bitmap: 0 bits are ink, 1 bits paper; the most significant bit of each
// byte is leftmost.
struct SourceRegion {
  std::int32_t width;      // pixels
  std::int32_t height;     // rows
  std::int32_t row_bytes;  // distance between rows in bytes
  const unsigned char* data;
};

// Snaps a coordinate down to the start of the box it lies in on a printer that places graphics
// in boxes; returns the box start in dots and sets *remainder to the dots past it. Null for an
// axis without box resolution.
struct BoxSnap {
  void* context;
  std::int32_t (*snap)(void* context, std::int32_t dots, std::int32_t* remainder);
};

// The job values that decide how a region is laid out for the printer.
struct PrepareLayout {
  std::int32_t orientation;   // effective orientation 0..3
  std::int32_t printer_type;  // PrinterType
  std::int32_t top_down;      // TopDown: printer rows run bottom up when set
  std::int32_t invert_gr;     // InvertGr
  std::int32_t download;      // Download
  std::int32_t block_width;   // grid block width in dots (below 1 counts as 1)
};

// Moves the rectangle's top-left corner down to the block grid (and to the start of its box when
// a snap is given) and rounds its size up to whole blocks. Returns through dx and dy how far the
// image must be moved inside the aligned rectangle. Block sizes below 1 count as 1.
PrinterRect AlignGraphicRect(PrinterRect rect, std::int32_t block_width, std::int32_t block_height,
                             const BoxSnap* horizontal, const BoxSnap* vertical, std::int32_t* dx,
                             std::int32_t* dy);

// Row bytes of a prepared bitmap `width` dots wide: the width rounded up to whole blocks, in whole
// 16-bit words.
std::int32_t PreparedRowBytes(std::int32_t width, std::int32_t block_width);

// Builds the prepared bitmap of `source` in a new zero-filled buffer owned by *out: the block
// covers `rect`, the image moved by (dx, dy) inside it; pixels that fall outside are dropped.
// The buffer holds one blank row more than the block, so that a block cut from it at any byte
// of a row can be read a whole row's length from each of its rows. False when the buffer cannot be allocated (or its size does not fit), *out then empty.
bool PrepareRegionBitmap(const SourceRegion& source, PrinterRect rect, std::int32_t dx,
                         std::int32_t dy, const PrepareLayout& layout, GraphicBlock* out);

// Frees a block's own buffer and empties the block.
void FreeGraphicBlock(GraphicBlock* block);

}  // namespace pella::graphics
