// A small loader and drawer of BMP files, for the picture a definition's own About record names.
// The file comes from outside: every size is computed with overflow checks, the picture's sides
// and bytes are capped, and a file whose headers disagree with its data is refused.
#pragma once

#include <cstdint>

#include "win/base.h"
#include "win/ui.h"

namespace pella::config {

// Error codes of a holder.
constexpr int kDibNoError = 0;
constexpr int kDibBadHeader = 5;   // no memory, or headers that cannot be used
constexpr int kDibUnreadable = 7;  // the file cannot be opened or read, or ends early

constexpr int kDibPaletteEntries = 256;
constexpr std::int32_t kDibMostSide = 16384;             // pixels of width or height
constexpr std::uint32_t kDibMostImageBytes = 64u << 20;  // bytes of pixel data
constexpr std::uint32_t kDibCoreHeaderSize = 12;
constexpr std::uint32_t kDibInfoHeaderSize = 40;

// One loaded BMP file; allocated zero-filled from the global allocator.
struct DibImage {
  HANDLE file;                          // open while the file is read
  BITMAPINFOHEADER header;              // the info header (a core header converted)
  RGBQUAD palette[kDibPaletteEntries];  // the colour table
  int error;                            // kDibNoError, kDibBadHeader, kDibUnreadable
  std::uint8_t* bits;                   // the pixel rows (header.biSizeImage bytes), or null
  bool core_header;                     // the file had a 12-byte core header
  std::uint32_t palette_count;          // entries of the colour table read
};

// A new, empty holder; null when there is no memory.
DibImage* CreateDibImage();
// Reads the headers and the pixel data of the file: TRUE when the picture was read.
BOOL LoadDibFile(DibImage* image, const char* path);
// Reads the file header (optional), the info or core header and the colour table from the
// holder's file and moves to the pixel data. FALSE (error 5 or 7) for headers that cannot be
// used or do not fit the file.
BOOL ReadDibHeaders(DibImage* image);
// The entries of the colour table: 2, 16 or 256 by a core header's bit count; otherwise
// biClrUsed when nonzero, else by the bit count 1, 4 or 8; 0 for any other bit count.
std::uint32_t DibColorCount(const BITMAPINFOHEADER* header, bool core_header);
// Draws the picture stretched into the rectangle (TRUE), or, without pixel data, a white box
// with a black outline and both diagonals (FALSE).
BOOL DrawDibImage(DibImage* image, HDC dc, const RECT* rect);
BOOL StretchDibImage(DibImage* image, HDC dc, const RECT* target, const RECT* source,
                     DWORD operation);
void FreeDibBits(DibImage* image);
void FreeDibImage(DibImage* image);

}  // namespace pella::config
