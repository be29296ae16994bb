// Blank-row counts of prepared bitmaps, used to trim graphics before they are sent.
#include "driver/graphics/bitmap_blocks.h"

#include <cstddef>

namespace pella::graphics {

namespace {

bool IsBlankRow(const unsigned char* row, std::size_t length, unsigned char blank) {
  for (std::size_t i = 0; i < length; ++i)
    if (row[i] != blank) return false;
  return true;
}

}  // namespace

int CountBlankRows(const unsigned char* data, int row_bytes, int width, int height,
                   std::int32_t invert_gr, bool from_top, int multiple) {
  if (data == nullptr || height <= 0 || width <= 0 || row_bytes <= 0) return 0;
  const std::size_t length = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  if (length > stride) return 0;
  const unsigned char blank = BlankByte(invert_gr);
  if (from_top) {
    int leading = 0;
    while (leading < height && IsBlankRow(data + leading * stride, length, blank)) ++leading;
    if (multiple > 0) leading -= leading % multiple;
    return leading;
  }
  int kept = height;
  while (kept > 0 && IsBlankRow(data + static_cast<std::size_t>(kept - 1) * stride, length, blank))
    --kept;
  if (multiple > 0 && kept % multiple != 0) kept += multiple - kept % multiple;
  return kept < height ? kept : height;
}

}  // namespace pella::graphics
