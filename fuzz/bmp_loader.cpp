// Fuzzes the BMP loader that reads the picture a definition's About record names, over arbitrary
// file bytes: a file is refused with an error code and no pixel data, or read with pixel data of
// exactly the size its checked header gives, which is then drawn and released.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/sheets/bmp_loader.h"
#include "fuzz/fuzz_files.h"
#include "win/standin.h"
#include "win/ui.h"
#include "win/ui_standin.h"

using namespace pella::config;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      pella::platform::ToWindowsPath(pella::fuzz::ScratchFolder() + "/picture.bmp");
  pella::fuzz::WriteScratchFile("picture.bmp", data, size);
  DibImage* image = CreateDibImage();
  if (!image) return 0;
  const BOOL loaded = LoadDibFile(image, path.c_str());
  if (loaded) {
    const BITMAPINFOHEADER& header = image->header;
    const std::int64_t height =
        header.biHeight < 0 ? -std::int64_t{header.biHeight} : std::int64_t{header.biHeight};
    const std::int64_t row = (std::int64_t{header.biBitCount} * header.biWidth + 31) / 32 * 4;
    if (!image->bits || image->error != kDibNoError || header.biWidth < 1 ||
        header.biWidth > kDibMostSide || height < 1 || height > kDibMostSide ||
        row * height != std::int64_t{header.biSizeImage} ||
        header.biSizeImage > kDibMostImageBytes || image->palette_count > kDibPaletteEntries)
      __builtin_trap();
    // Touch every byte the drawing would read.
    volatile std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < header.biSizeImage; ++i) sum = sum + image->bits[i];
  } else if (image->bits || (image->error != kDibBadHeader && image->error != kDibUnreadable)) {
    __builtin_trap();
  }
  HDC dc = GetDC(nullptr);
  const RECT rect{0, 0, 64, 32};
  DrawDibImage(image, dc, &rect);
  ReleaseDC(nullptr, dc);
  pella::platform::TakeDrawingRecord();
  FreeDibImage(image);
  return 0;
}
