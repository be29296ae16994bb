// Graphics compressed with zlib's deflate: encoding 9 sends the zlib stream as Base64 text with
// ':' and the CRC-16 of the text; encoding 10 uses the raw deflate data (no zlib header, no
// Adler-32) inside a ZIP archive (encode_zipbmp.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/graphics/encode_common.h"

namespace pella::graphics {

inline constexpr int kEncodingDeflateBase64 = 9;
inline constexpr int kEncodingZipBmp = 10;

// Compresses the ceil(width / 8) data bytes of each row (read with the real stride) for
// `encoding` 9 or 10. Encoding 9 writes the Base64 text and its check and returns 0; encoding 10
// returns the number of raw deflate bytes, written only when `write` is on (a size pass counts
// them). A zlib error marks the sink failed and returns 0.
std::size_t DeflateGraphicData(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                               int height, bool write, int encoding);
// The same over any byte stream (encoding 10 compresses a whole BMP file).
std::size_t DeflateStream(ByteSink* sink, RowStream* input, bool write, int encoding);

// Writes `count` bytes as Base64 (a last group of 1 or 2 bytes padded with '='), updating the
// CRC-16 over every four characters written; returns the new CRC.
std::uint16_t EncodeBase64WithCrc(SinkBuffer* out, const unsigned char* bytes, std::size_t count,
                                  std::uint16_t crc);

}  // namespace pella::graphics
