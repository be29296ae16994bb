// Pure algorithms on prepared one-bit bitmaps (rows top to bottom, most significant bit leftmost,
// rows row_bytes apart). A row is blank when its first ceil(width / 8) bytes all equal the blank
// byte: 0x00 when InvertGr is non-zero, else 0xFF.
#pragma once

#include <cstdint>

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

}  // namespace pella::graphics
