// Graphics as monochrome BMP files: encoding 10 sends a ZIP archive holding one BMP ("image.bmp",
// deflated), encoding 19 the BMP as Base64 text in UTF-16LE.
#pragma once

#include <cstddef>

#include "driver/graphics/encode_common.h"

namespace pella::graphics {

inline constexpr std::size_t kMonoBmpHeaderSize = 62;

// Bytes a BMP row of `width` pixels occupies: ceil(width / 8) rounded up to whole 32-bit words,
// as every BMP reader expects.
std::size_t MonoBmpRowBytes(int width);

// The 62-byte header of a 1-bit BMP (positive height: rows stored bottom row first) whose
// palette has entry 0 black and entry 1 white.
void BuildMonoBmpHeader(unsigned char* buffer, std::size_t data_size, int width, int height);

// Encoding 10: the archive with the BMP whose rows are the bitmap's rows in the order they lie
// (first row first). Returns the archive's length, or 0 (nothing written) for a bitmap that
// cannot be read; a zlib error marks the sink failed.
std::size_t WriteZipBmpGraphic(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                               int height);

// Encoding 19: the BMP (last row first, so that it shows upright) as Base64 text, each character
// followed by a zero byte. Returns the bytes written.
std::size_t WriteBmpBase64Graphic(ByteSink* sink, const unsigned char* data, int row_bytes,
                                  int width, int height);
// Four Base64 characters of 1 to 3 bytes as UTF-16LE (8 bytes).
void Base64EncodeWide(const unsigned char* bytes, int count, unsigned char out[8]);

}  // namespace pella::graphics
