// The raster family: formats 4, 5, 6, 7, 8, 11, 12, 13 and 18 share one driver
// (EncodeRasterGraphic) and differ in their header, row framing, repeat records and run codes.
// Bitmaps are 1 bit per pixel, most significant bit leftmost, rows top to bottom and `row_bytes`
// apart; the bits are coded as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/graphics/encode_common.h"

namespace pella::graphics {

// Format numbers (the printer definition's NativeGrSupport values that select them).
inline constexpr int kRasterMirroredBitRuns = 4;  // origin record, mirrored rows, 7-bit lengths
inline constexpr int kRasterFramedBitRuns = 5;    // run lengths framed by repeat-count bytes
inline constexpr int kRasterCountedBitRuns = 6;   // run lengths behind a row-group mark
inline constexpr int kRasterGemImage = 7;         // a GEM IMG image file
inline constexpr int kRasterPackBitsBands = 8;    // the page collection as ESC "v" PackBits bands
inline constexpr int kRasterZeroCountBytes = 11;  // 0x00 and 0xFF followed by a repeat count
inline constexpr int kRasterEscBlocks = 12;       // ESC repeat code in 65535-byte '=' blocks
inline constexpr int kRasterLetterRuns = 13;      // runs as letters in text records
inline constexpr int kRasterChunkCodes = 18;      // reversed rows in 32-byte chunk codes

// The page collection read as one bitmap, for format 8.
struct CollectionReader {
  void* context;  // handed back to the two functions
  // Position, size and row bytes of the collection as one bitmap.
  void (*extent)(void* context, int* x, int* y, int* width, int* height, int* row_bytes);
  // Copies collection row `row` (row bytes bytes) into buffer.
  void (*row)(void* context, int row, unsigned char* buffer);
};

// What the family needs from the job besides the bitmap.
struct RasterJobValues {
  std::int32_t const_par3 = 0;                   // ConstPar3: added to the origin's y (format 4)
  const CollectionReader* collection = nullptr;  // the page collection (format 8)
  // Set (when not null) where format 8 fed paper over collection rows too long for its bands.
  bool* rows_fed_as_paper = nullptr;
};

// Codes a bitmap in one of the family's formats and returns the size the graphic command
// announces: the sum of the row codes, plus one for each framing byte of format 5 and one for
// each row-group mark of format 6 (headers, repeat records and trailers are not counted). With
// `write` off nothing is written. x and y place format 4's origin. Format 8 reads the collection
// instead of `data` (x, width and row bytes come from its extent): `y` is the first page row and
// `height` the number of rows (0: to the collection's end), and paper is fed over rows the
// collection does not cover, and over all its rows when they are longer (left offset included)
// than the 255 bytes its band command can name. Graphics whose size does not fit the format's
// header fields are refused (nothing written, 0).
std::size_t EncodeRasterGraphic(ByteSink* sink, const unsigned char* data, int row_bytes, int x,
                                int y, int width, int height, bool write, int format,
                                const RasterJobValues& job = {});

// A CollectionReader over one plain bitmap (a collection of a single graphic).
struct PlainCollection {
  int x;  // position of the bitmap on the page
  int y;
  int width;                  // in dots
  int height;                 // rows
  int row_bytes;              // distance between rows
  const unsigned char* data;  // first row
};
CollectionReader ReadPlainCollection(const PlainCollection* bitmap);

}  // namespace pella::graphics
