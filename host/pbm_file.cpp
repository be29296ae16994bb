// The PBM reader of pellahost encode.
#include "host/pbm_file.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>

namespace pella::host {

namespace {

constexpr long kMaxPbmSide = 65536;
constexpr long long kMaxPbmBytes = 256LL * 1024 * 1024;

// Reads the next header number of a PBM file, skipping white space and comments.
bool ReadPbmNumber(const std::string& file, std::size_t* pos, long* value) {
  while (*pos < file.size()) {
    const char c = file[*pos];
    if (c == '#') {
      while (*pos < file.size() && file[*pos] != '\n') ++*pos;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++*pos;
    } else {
      break;
    }
  }
  long number = 0;
  std::size_t digits = 0;
  while (*pos < file.size() && file[*pos] >= '0' && file[*pos] <= '9' && digits < 9) {
    number = number * 10 + (file[*pos] - '0');
    ++*pos;
    ++digits;
  }
  *value = number;
  return digits > 0;
}

}  // namespace

bool ReadPbm(const std::string& path, PreparedBitmap* bitmap, std::string* error) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    *error = "cannot read " + path;
    return false;
  }
  const std::string file((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  if (file.size() < 2 || file[0] != 'P' || (file[1] != '4' && file[1] != '1')) {
    *error = path + " is not a PBM file (P4 or P1)";
    return false;
  }
  std::size_t pos = 2;
  long width = 0, height = 0;
  if (!ReadPbmNumber(file, &pos, &width) || !ReadPbmNumber(file, &pos, &height) || width < 1 ||
      height < 1 || width > kMaxPbmSide || height > kMaxPbmSide ||
      (width + 7) / 8 * static_cast<long long>(height) > kMaxPbmBytes) {
    *error = path + ": bad or too large size";
    return false;
  }
  const std::size_t row_bytes = static_cast<std::size_t>((width + 7) / 8);
  const std::size_t bytes = row_bytes * static_cast<std::size_t>(height);
  if (file[1] == '4') ++pos;  // the single white-space character after the height
  // The file holds at least the bytes (P4) or one character a pixel (P1) before any room is
  // taken for them: a short file with a large size costs nothing.
  const std::size_t needed = file[1] == '4' ? bytes : static_cast<std::size_t>(width * height);
  if (file.size() < pos || file.size() - pos < needed) {
    *error = path + ": the image data is short";
    return false;
  }
  bitmap->width = static_cast<int>(width);
  bitmap->height = static_cast<int>(height);
  bitmap->row_bytes = static_cast<int>(row_bytes);
  bitmap->data.assign(bytes, 0);
  if (file[1] == '4') {
    std::copy(file.begin() + static_cast<long>(pos),
              file.begin() + static_cast<long>(pos + bitmap->data.size()), bitmap->data.begin());
    return true;
  }
  for (long i = 0; i < width * height; ++i) {
    while (pos < file.size() && file[pos] != '0' && file[pos] != '1') ++pos;
    if (pos >= file.size()) {
      *error = path + ": the image data is short";
      return false;
    }
    if (file[pos++] == '1') {
      const long x = i % width, y = i / width;
      bitmap->data[static_cast<std::size_t>(y * bitmap->row_bytes + x / 8)] |=
          static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return true;
}

}  // namespace pella::host
