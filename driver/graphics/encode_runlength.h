// Encodings 1, 2 and 16: bit runs per group of equal rows, byte runs with row repeats, and XOR
// rows coded as a bitmap tree. Bitmaps are 1 bit per pixel, most significant bit leftmost, rows
// top to bottom and `row_bytes` apart; the bits are coded as they are (which value is ink is the
// printer's polarity). Every encoder returns the number of code bytes it produced; with `write`
// off nothing is written (a size pass) and the sink may be null.
#pragma once

#include <cstddef>

#include "driver/graphics/encode_common.h"

namespace pella::graphics {

// Encoding 1: a 12-byte header, then per group of up to 255 equal rows a count byte, the bit-run
// code of the row over all its row bytes and 00; one more 00 ends the graphic. Always writes.
// Refused (nothing written, 0) when the size does not fit the header's 16-bit fields.
std::size_t EncodeBitRunGraphic(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                                int height);

// Encoding 2: groups of up to 254 rows equal over ceil(width / 8) bytes (FF n before a group of
// two or more), each row coded once as alternating literal and run records.
std::size_t EncodeRleGraphic(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                             int height, bool write);

// Record writers of encoding 2 and the search they use (exposed for the tests).
void WriteLiteralRun(SinkBuffer* out, const unsigned char* bytes, std::size_t count);
void WriteRepeatRun(SinkBuffer* out, unsigned char value, std::size_t count);
// Position of the first pair of equal neighbouring bytes at or after `start`, or `length`.
std::size_t FindByteRun(const unsigned char* row, std::size_t start, std::size_t length);
void EncodeRleLine(SinkBuffer* out, const unsigned char* row, std::size_t length);
bool IsAllZero(const unsigned char* bytes, std::size_t length);

// Encoding 16: each row XOR the row above (the first XOR zeros) coded as a three-level bitmap
// tree over 512 bytes; an unchanged row is the single byte 00. The tree addresses 512 bytes
// (4096 dots): a wider graphic is refused (nothing written, 0); row bytes past the first 512 of
// a narrower one are not coded. The size is returned whole: a printer field of 16 bits cannot
// hold more than 65535, so a caller sends a larger graphic in bands (CountXorTreeBandRows), each
// band coded on its own from a zero row.
std::size_t EncodeXorTreeGraphic(ByteSink* sink, const unsigned char* data, int row_bytes,
                                 int width, int height, bool write);
// True when rows of `width` dots fit the tree (at most 4096 dots).
bool FitsXorTreeRows(int width);
// Rows, from the first, whose encoding-16 code fits in `limit` bytes (at least one row while
// rows are left; one row's code is at most 585 bytes); 0 for a graphic the encoder refuses.
int CountXorTreeBandRows(const unsigned char* data, int row_bytes, int width, int height,
                         std::size_t limit);
inline constexpr std::size_t kXorTreeMaxRowBytes = 512;
inline constexpr std::size_t kXorTreeSizeLimit = 0xFFFF;  // what the printer's size field holds

}  // namespace pella::graphics
