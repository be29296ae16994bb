// Fuzzes the PBM reader of pellahost encode with arbitrary file bytes: a file is refused with a
// message, or read into rows of exactly the size its header gives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "host/pbm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = pella::fuzz::WriteScratchFile("image.pbm", data, size);
  pella::host::PreparedBitmap bitmap;
  std::string error;
  if (!pella::host::ReadPbm(path, &bitmap, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (bitmap.width < 1 || bitmap.height < 1 || bitmap.row_bytes != (bitmap.width + 7) / 8 ||
      bitmap.data.size() != static_cast<std::size_t>(bitmap.row_bytes) * bitmap.height)
    __builtin_trap();
  return 0;
}
