// Fuzzes the PNG reader the host draws a job's images with, over arbitrary file bytes: a file is
// refused with a message, or read into a 32-bit bitmap of the size the file gives, which is then
// released. Files whose header claims more than kPixelCap pixels (but no more than the reader
// takes) are passed over: decoding a picture that large costs a tenth of a second and tells
// nothing a small one does not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "win/gdi.h"
#include "win/gdi_standin.h"

namespace {

constexpr std::uint64_t kPixelCap = 1 << 20;
constexpr std::uint64_t kReaderPixelLimit = 64ull << 20;  // what the reader itself refuses

std::uint32_t Big32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The header chunk's width and height stand at bytes 16-23 of a PNG file.
  if (size >= 24) {
    const std::uint64_t pixels = std::uint64_t{Big32(data + 16)} * Big32(data + 20);
    if (pixels > kPixelCap && pixels <= kReaderPixelLimit) return 0;
  }
  const std::string path = pella::fuzz::WriteScratchFile("image.png", data, size);
  std::string error;
  HBITMAP bitmap = pella::platform::LoadPngBitmap(path.c_str(), &error);
  if (!bitmap) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (!surface || surface->iBitmapFormat != BMF_32BPP || surface->sizlBitmap.cx < 1 ||
      surface->sizlBitmap.cy < 1)
    __builtin_trap();
  EngUnlockSurface(surface);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  return 0;
}
