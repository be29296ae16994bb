// Pure algorithms on prepared one-bit bitmaps (rows top to bottom, most significant bit leftmost,
// rows row_bytes apart). A row is blank when its first ceil(width / 8) bytes all equal the blank
// byte: 0x00 when InvertGr is non-zero, else 0xFF.
#pragma once

#include <cstdint>

#include "driver/graphics/graphic_blocks.h"

namespace pella::graphics {

// The blank byte of a prepared bitmap for the job's InvertGr value.
inline unsigned char BlankByte(std::int32_t invert_gr) {
  return invert_gr != 0 ? 0x00 : 0xFF;
}

// From the top: the number of leading blank rows, rounded down to a multiple of `multiple` when
// that is not 0. From the bottom: the rows that remain when trailing blank rows are dropped,
// rounded up to a multiple of `multiple` when that is not 0 but never beyond `height` (an
// all-blank bitmap gives 0).
int CountBlankRows(const unsigned char* data, int row_bytes, int width, int height,
                   std::int32_t invert_gr, bool from_top, int multiple);

// Every row of the block is blank (nothing of it would print).
inline bool IsBlankBlock(const GraphicBlock& block, std::int32_t invert_gr) {
  return CountBlankRows(block.data, block.row_bytes, block.width, block.height, invert_gr, false,
                        0) == 0;
}

// Cuts a bitmap into the rectangles of non-blank cells of a grid of `columns` x `rows` cells of
// block_width x block_height pixels. Runs of marked cells in one cell row (cut after
// max_h_blocks cells when that is not 0) that sit exactly under a run of the row above join it
// in one rectangle; rectangles taller than max_v_blocks cell rows (when not 0) are cut into
// chunks of that many. `list` must have room for columns x rows + 1 entries; it is ended by an
// entry of width 0. Only the `height` rows the bitmap has and the row_bytes bytes of each row
// are read: cells beyond them are blank. Returns 0 when the list was built (empty for sizes
// that make no cell), 1 when the working grid could not be allocated (the list is then empty).
int FindGraphicBlocks(int columns, int rows, int row_bytes, int height, int block_width,
                      int block_height, int max_h_blocks, int max_v_blocks, std::int32_t invert_gr,
                      const unsigned char* data, BlockEntry* list);

// Byte columns, counted from the left, up to and including the right-most byte column that is
// not blank in every row; 0 when the bitmap is all blank.
int CountUsedByteColumns(const unsigned char* data, int row_bytes, int width, int height,
                         std::int32_t invert_gr);

// Byte columns from the left that are blank in every row; ceil(width / 8) (bounded by the row
// bytes) when the bitmap is all blank.
int CountLeadingBlankByteColumns(const unsigned char* data, int row_bytes, int width, int height,
                                 std::int32_t invert_gr);

// The turned block for printers that take graphics turned a quarter: width = the block's
// height, height = its width rounded up to 16, row bytes = its height rounded up to 32, in
// bytes. The buffer is left to the caller.
GraphicBlock TurnedBlockShape(const GraphicBlock& in);

// Turns `in` a quarter into `out` (shaped by TurnedBlockShape, data allocated by the caller):
// turned row r holds source column r, source row 0 in the most significant bit of the row's
// first byte and the source rows following left to right. Every column is turned, whatever the
// block's width and height; the rest of each turned row, and the rows past the source width, are
// the blank byte for `invert_gr`.
void RotateBitmap90(const GraphicBlock& in, const GraphicBlock& out, std::int32_t invert_gr);

}  // namespace pella::graphics
