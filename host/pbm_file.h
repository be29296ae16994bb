// The PBM reader of pellahost encode: a portable bitmap (P4 binary or P1 plain) read into rows
// as the raster pipeline hands them to an encoder.
#pragma once

#include <string>
#include <vector>

namespace pella::host {

// A bitmap as the raster pipeline hands it to an encoder.
struct PreparedBitmap {
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  std::vector<unsigned char> data;
};

// Reads a PBM file into rows whose 1 bits are black; false with a message for a file that cannot
// be read, is no PBM, has a bad or too large size, or holds fewer pixels than its size.
bool ReadPbm(const std::string& path, PreparedBitmap* bitmap, std::string* error);

}  // namespace pella::host
