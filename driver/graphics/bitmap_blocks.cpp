// Pure algorithms on prepared bitmaps: blank-row and used-column counts for trimming, the grid of
// non-blank blocks, and the quarter turn for printers that take graphics turned.
#include "driver/graphics/bitmap_blocks.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace pella::graphics {

namespace {

// Whole bytes are compared, so the unused low bits of a row's last byte count too: at width 12 the
// low four bits of the second byte must hold the blank value, or the row is taken as inked.
bool IsBlankRow(const unsigned char* row, std::size_t length, unsigned char blank) {
  for (std::size_t i = 0; i < length; ++i)
    if (row[i] != blank) return false;
  return true;
}

}  // namespace

// The result means two things. With from_top it is the number of blank rows to skip at the top;
// without it, the number of rows to keep counted from the top, so a fully blank bitmap gives 0
// there.
int CountBlankRows(const unsigned char* data, int row_bytes, int width, int height,
                   std::int32_t invert_gr, bool from_top, int multiple) {
  if (data == nullptr || height <= 0 || width <= 0 || row_bytes <= 0) return 0;
  const std::size_t length = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  // A row stride shorter than the width would make the scan read into the next row and, on the
  // last one, past the bitmap.
  if (length > stride) return 0;
  const unsigned char blank = BlankByte(invert_gr);
  if (from_top) {
    int leading = 0;
    while (leading < height && IsBlankRow(data + leading * stride, length, blank)) ++leading;
    // Rounds down so that an inked row is not skipped: 13 blank rows with multiple 8 give 8.
    if (multiple > 0) leading -= leading % multiple;
    return leading;
  }
  int kept = height;
  while (kept > 0 && IsBlankRow(data + static_cast<std::size_t>(kept - 1) * stride, length, blank))
    --kept;
  // Rounds up so that the last inked row stays: 10 rows with multiple 8 become 16. The rounding
  // can pass the bitmap's end (18 of 20 rows become 24), hence the cap at height below.
  if (multiple > 0 && kept % multiple != 0) kept += multiple - kept % multiple;
  return kept < height ? kept : height;
}

namespace {

// Marks of a grid cell while rectangles are found.
constexpr unsigned char kRunStart = 1;
constexpr unsigned char kRunEnd = 2;
// An inked cell starts with both rectangle marks, which makes it nonzero. Joining clears them, and
// a cell inside a tall, wide rectangle ends as 0, so "nonzero means ink" holds only for rows not
// yet joined to the row below.
constexpr unsigned char kRectTop = 4;
constexpr unsigned char kRectBottom = 8;

// True when some byte of the cell's rows differs from the blank byte.
bool CellHasInk(const unsigned char* data, std::size_t stride, int height, int first_row,
                int row_count, std::size_t first_byte, std::size_t end_byte, unsigned char blank) {
  const int last_row = first_row + row_count < height ? first_row + row_count : height;
  for (int y = first_row; y < last_row; ++y) {
    const unsigned char* row = data + static_cast<std::size_t>(y) * stride;
    for (std::size_t i = first_byte; i < end_byte; ++i)
      if (row[i] != blank) return true;
  }
  return false;
}

}  // namespace

// The list must have room for columns x rows entries and the all-zero end entry, since each inked
// cell can become its own rectangle. Returns 1 only when the grid cannot be allocated, otherwise
// 0, also for arguments that give an empty list.
int FindGraphicBlocks(int columns, int rows, int row_bytes, int height, int block_width,
                      int block_height, int max_h_blocks, int max_v_blocks, std::int32_t invert_gr,
                      const unsigned char* data, BlockEntry* list) {
  if (list == nullptr) return 0;
  // Ends the list at once, so every early return below leaves it empty.
  list[0] = BlockEntry{0, 0, 0, 0};
  if (columns <= 0 || rows <= 0 || row_bytes <= 0 || height <= 0 || block_width <= 0 ||
      block_height <= 0 || data == nullptr)
    return 0;
  const std::size_t cols = static_cast<std::size_t>(columns);
  std::vector<unsigned char> grid;
  try {
    grid.assign(cols * static_cast<std::size_t>(rows), 0);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  const unsigned char blank = BlankByte(invert_gr);
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  for (int r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      // The byte range is widened to whole bytes, so neighbouring cells can share one: with
      // block_width 12, cell 0 tests bytes 0 and 1, cell 1 bytes 1 and 2, and ink in byte 1 marks
      // both.
      const std::size_t first = c * static_cast<std::size_t>(block_width) / 8;
      std::size_t end = ((c + 1) * static_cast<std::size_t>(block_width) + 7) / 8;
      if (end > stride) end = stride;
      if (first < end &&
          CellHasInk(data, stride, height, r * block_height, block_height, first, end, blank))
        grid[r * cols + c] = kRectTop | kRectBottom;
    }
  }
  // Runs, and the joining of a run to the identical run above it.
  for (int r = 0; r < rows; ++r) {
    unsigned char* line = grid.data() + r * cols;
    unsigned char* above = r > 0 ? line - cols : nullptr;
    std::size_t c = 0;
    while (c < cols) {
      if (line[c] == 0) {
        ++c;
        continue;
      }
      const std::size_t start = c;
      std::size_t end = c;
      // A run stops at a blank cell or at max_h_blocks cells (0 or less is no limit): five inked
      // cells with a limit of 2 give runs of 2, 2 and 1.
      while (end + 1 < cols && line[end + 1] != 0 &&
             (max_h_blocks <= 0 || end + 1 - start < static_cast<std::size_t>(max_h_blocks)))
        ++end;
      line[start] |= kRunStart;
      line[end] |= kRunEnd;
      // Equal ends are not enough: above a run over cells 0 to 3 there may be two runs, 0 to 1 and
      // 2 to 3. The start mark at cell 2 then prevents the join.
      bool matches = above != nullptr && (above[start] & kRunStart) && (above[end] & kRunEnd);
      for (std::size_t i = start + 1; matches && i <= end; ++i)
        if (above[i] & kRunStart) matches = false;
      if (matches) {
        for (std::size_t i = start; i <= end; ++i) {
          line[i] &= static_cast<unsigned char>(~kRectTop);
          above[i] &= static_cast<unsigned char>(~kRectBottom);
        }
      }
      c = end + 1;
    }
  }
  // Rectangles from their top-left cells, cut into chunks of max_v_blocks cell rows.
  std::size_t count = 0;
  for (int r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      const unsigned char cell = grid[r * cols + c];
      if ((cell & kRunStart) == 0 || (cell & kRectTop) == 0) continue;
      std::size_t run = 1;
      while ((grid[r * cols + c + run - 1] & kRunEnd) == 0) ++run;
      // The left column alone tells the height, because joined rows have identical runs; the walk
      // goes down until a cell still has its bottom mark.
      int cell_rows = 1;
      while (r + cell_rows < rows && (grid[(r + cell_rows - 1) * cols + c] & kRectBottom) == 0)
        ++cell_rows;
      // Five cell rows with a limit of 2 become entries of 2, 2 and 1 rows.
      const int chunk = max_v_blocks > 0 ? max_v_blocks : cell_rows;
      for (int done = 0; done < cell_rows; done += chunk) {
        const int chunk_rows = cell_rows - done < chunk ? cell_rows - done : chunk;
        // Sizes are whole cells and are not clipped, so an entry at the right or lower edge can
        // reach past the bitmap.
        list[count++] =
            BlockEntry{static_cast<std::int32_t>(c) * block_width, (r + done) * block_height,
                       static_cast<std::int32_t>(run) * block_width, chunk_rows * block_height};
      }
    }
  }
  list[count] = BlockEntry{0, 0, 0, 0};
  return 0;
}

namespace {

// ceil(width / 8) bounded by the row bytes: the byte columns a row holds; 0 for no bitmap.
int ByteColumns(const unsigned char* data, int row_bytes, int width, int height) {
  if (data == nullptr || width <= 0 || height <= 0 || row_bytes <= 0) return 0;
  int columns = static_cast<int>((static_cast<std::size_t>(width) + 7) / 8);
  return columns > row_bytes ? row_bytes : columns;
}

bool ByteColumnBlank(const unsigned char* data, int row_bytes, int height, int column,
                     unsigned char blank) {
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  for (int y = 0; y < height; ++y)
    if (data[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(column)] != blank)
      return false;
  return true;
}

}  // namespace

// The count is in bytes from the left edge, including blank columns before the ink.
int CountUsedByteColumns(const unsigned char* data, int row_bytes, int width, int height,
                         std::int32_t invert_gr) {
  int used = ByteColumns(data, row_bytes, width, height);
  while (used > 0 && ByteColumnBlank(data, row_bytes, height, used - 1, BlankByte(invert_gr)))
    --used;
  return used;
}

// A fully blank bitmap gives all its byte columns here but 0 from CountUsedByteColumns, so the
// difference of the two is a width only when there is ink.
int CountLeadingBlankByteColumns(const unsigned char* data, int row_bytes, int width, int height,
                                 std::int32_t invert_gr) {
  const int columns = ByteColumns(data, row_bytes, width, height);
  int lead = 0;
  while (lead < columns && ByteColumnBlank(data, row_bytes, height, lead, BlankByte(invert_gr)))
    ++lead;
  return lead;
}

// Width and height change places, with the new height rounded up to 16 and the rows to 4 bytes:
// 100 x 50 becomes 50 x 112 with 8 bytes a row. The data pointers stay null; RotateBitmap90 does
// nothing until the caller supplies the output buffer.
GraphicBlock TurnedBlockShape(const GraphicBlock& in) {
  const std::int32_t width = in.width > 0 ? in.width : 0;
  const std::int32_t height = in.height > 0 ? in.height : 0;
  return GraphicBlock{in.x,    in.y,   height, (width + 15) / 16 * 16, (height + 31) / 32 * 4,
                      nullptr, nullptr};
}

namespace {

// Reads the eight source bytes of byte column `column` from rows 8 x tile onward; rows past the
// block read as blank.
void GatherTileBytes(const GraphicBlock& in, int column, int tile, unsigned char blank,
                     unsigned char bytes[8]) {
  for (int k = 0; k < 8; ++k) {
    const int row = tile * 8 + k;
    bytes[k] =
        row < in.height ? in.data[static_cast<std::size_t>(row) * in.row_bytes + column] : blank;
  }
}

// Writes the transposed tile: output byte q goes to turned row 8 x column + q at byte `tile`,
// for the rows that come from real source columns.
void ScatterTileBytes(const GraphicBlock& out, int column, int tile, int source_width,
                      const unsigned char bytes[8]) {
  for (int q = 0; q < 8; ++q) {
    const int row = column * 8 + q;
    // Padding bits of the last source byte must not become rows: at width 12, column 1 stops after
    // row 11, and the rows below keep their blank fill.
    if (row >= source_width || row >= out.height) return;
    out.data[static_cast<std::size_t>(row) * out.row_bytes + tile] = bytes[q];
  }
}

}  // namespace

// Works on tiles of 8 x 8 pixels and exchanges the axes: the pixel at column 10, row 3 lands at
// column 3, row 10.
void RotateBitmap90(const GraphicBlock& in, const GraphicBlock& out, std::int32_t invert_gr) {
  if (out.data == nullptr || out.row_bytes <= 0 || out.height <= 0) return;
  const unsigned char blank = BlankByte(invert_gr);
  // Filling first covers the padding rows and bytes that no tile writes, and leaves a blank output
  // when the source is missing or the shapes do not fit.
  std::memset(out.data, blank, static_cast<std::size_t>(out.row_bytes) * out.height);
  if (in.data == nullptr || in.width <= 0 || in.height <= 0) return;
  const int columns = (in.width + 7) / 8;
  const int tiles = (in.height + 7) / 8;
  if (columns > in.row_bytes || tiles > out.row_bytes) return;
  for (int b = 0; b < columns; ++b) {
    for (int t = 0; t < tiles; ++t) {
      unsigned char source[8];
      GatherTileBytes(in, b, t, blank, source);
      unsigned char turned[8] = {};
      for (int q = 0; q < 8; ++q) {
        unsigned char value = 0;
        // Source rows run left to right: the tile's first row lands in the top bit.
        for (int k = 0; k < 8; ++k)
          value |= static_cast<unsigned char>(((source[k] >> (7 - q)) & 1) << (7 - k));
        turned[q] = value;
      }
      ScatterTileBytes(out, b, t, in.width, turned);
    }
  }
}

}  // namespace pella::graphics
