// The encoders of an earlier source tree, for bench/encoders to run beside the current ones in one
// process. Compiled only when PELLA_BENCH_BASELINE_SOURCE names that tree, together with its
// encoder sources, and with `pella` defined to another name so that its functions do not clash
// with the current ones; the functions below take and return plain values only.
#include <cstddef>

#include "driver/graphics/encode_lz.h"
#include "driver/graphics/encode_pcx.h"
#include "driver/graphics/encode_raster.h"
#include "driver/graphics/encode_runlength.h"

namespace bench_baseline {

std::size_t BitRuns(const unsigned char* data, int row_bytes, int width, int height) {
  std::size_t sent = 0;
  pella::graphics::ByteSink sink = pella::graphics::MakeCountingSink(&sent);
  pella::graphics::EncodeBitRunGraphic(&sink, data, row_bytes, width, height);
  return sent;
}

std::size_t Raster(int format, const unsigned char* data, int row_bytes, int width, int height) {
  std::size_t sent = 0;
  pella::graphics::ByteSink sink = pella::graphics::MakeCountingSink(&sent);
  pella::graphics::EncodeRasterGraphic(&sink, data, row_bytes, 0, 0, width, height, true, format);
  return sent;
}

std::size_t Pcx(const unsigned char* data, int row_bytes, int width, int height) {
  std::size_t sent = 0;
  pella::graphics::ByteSink sink = pella::graphics::MakeCountingSink(&sent);
  pella::graphics::WritePcxImage(&sink, data, row_bytes, width, height, true, nullptr, {500, 0});
  return sent;
}

std::size_t Lz(const unsigned char* source, unsigned char* destination, std::size_t count,
               std::size_t capacity) {
  return pella::graphics::CompressLzGraphic(source, destination, count, capacity);
}

}  // namespace bench_baseline
