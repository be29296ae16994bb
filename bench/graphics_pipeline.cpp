// A full page of mixed content through the raster pipeline, per Optimize mode, on the compiled-in
// ZPL models at 203 and 600 dpi (both send graphics in place as Z64 fields): DrvSendPage cuts the page bitmap into bands and each band goes through
// OutputGraphic to the printer. Reported per page: time, bytes sent and the bytes sent in percent
// of the raw 1-bit page bitmap. Arguments: Optimize mode, dots per inch.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_printer.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/driver_entry.h"
#include "win/gdi_standin.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace {

using namespace pella;

// A 4 x 6-inch label as applications draw it, 0 bits ink: lines of text-like strokes, a frame, a
// filled disc, a barcode-like field of bars and a diagonal line.
void DrawMixedPage(unsigned char* bits, int stride, int width, int height, int dpi) {
  std::memset(bits, 0xFF, static_cast<std::size_t>(stride) * height);
  auto ink = [&](int x, int y) {
    if (x >= 0 && x < width && y >= 0 && y < height)
      bits[static_cast<std::size_t>(y) * stride + x / 8] &= ~(0x80 >> (x % 8));
  };
  const int dot = dpi / 100 > 0 ? dpi / 100 : 1;  // stroke width
  // Text: 12 lines of 9-point "glyphs" (vertical and horizontal strokes).
  const int line_height = dpi / 6, glyph = dpi / 12;
  for (int line = 0; line < 12; ++line)
    for (int g = 0; g < width / glyph - 2; ++g)
      for (int s = 0; s < 3; ++s) {
        const int x0 = glyph + g * glyph + s * glyph / 3, y0 = dpi / 4 + line * line_height / 2;
        for (int y = 0; y < glyph; ++y)
          for (int k = 0; k < dot; ++k) ink(x0 + k, y0 + y);
        if ((g + s + line) % 3 == 0)
          for (int x = 0; x < glyph / 3; ++x)
            for (int k = 0; k < dot; ++k) ink(x0 + x, y0 + glyph / 2 + k);
      }
  // Frame and disc.
  const int top = height / 2, frame = 3 * dot;
  for (int y = top; y < top + height / 4; ++y)
    for (int x = dpi / 8; x < width - dpi / 8; ++x)
      if (y < top + frame || y >= top + height / 4 - frame || x < dpi / 8 + frame ||
          x >= width - dpi / 8 - frame)
        ink(x, y);
  const int cx = width / 3, cy = top + height / 8, r = height / 10;
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) ink(x, y);
  // Bars.
  for (int x = width / 2; x < width - dpi / 4; ++x)
    if ((x / (2 * dot)) % 3 != 1)
      for (int y = top + height / 3; y < top + height / 3 + dpi / 2; ++y) ink(x, y);
  // Diagonal line.
  for (int t = 0; t < width; ++t)
    for (int k = 0; k < dot; ++k) ink(t, height - 1 - t * height / (4 * width) - k);
}

void BM_PipelinePage(benchmark::State& state) {
  const auto mode = static_cast<std::int32_t>(state.range(0));
  const auto dpi = static_cast<int>(state.range(1));
  const std::string model = dpi == 600 ? "PLZ600" : "PLZ203";
  const std::string output = bench::BenchRoot() + "/" + model + "-" + std::to_string(mode);
  HANDLE printer = bench::ModelPrinter(model, output);
  int width = 0, height = 0;
  {
    bench::BenchDevice enabled(printer);
    SURFOBJ* surface = enabled.surface();
    if (!surface) {
      state.SkipWithError("the driver could not be enabled");
      if (printer) ClosePrinter(printer);
      return;
    }
    driver::DeviceState* device = enabled.state();
    driver::SetPrinterConstant(device->definition, kParamOptimize, mode);
    // Strips of 16 KB for mode 3.
    driver::SetPrinterConstant(device->definition, kParamMinBuffer, 16384);
    width = surface->sizlBitmap.cx;
    height = surface->sizlBitmap.cy;
    const int stride = static_cast<int>(surface->cjBits) / height;
    char16_t document[] = u"Benchmark";
    driver::DrvStartDoc(surface, document, 1);
    driver::DrvStartPage(surface);
    DrawMixedPage(static_cast<unsigned char*>(surface->pvBits), stride, width, height, dpi);
    for (auto _ : state) {
      if (!driver::DrvSendPage(surface)) {
        state.SkipWithError("the page could not be sent");
        break;
      }
    }
    driver::DrvEndDoc(surface, 0);
  }
  ClosePrinter(printer);
  struct stat info {};
  const double raw = static_cast<double>((width + 7) / 8) * height;
  if (stat(output.c_str(), &info) == 0 && state.iterations() > 0) {
    const double per_page = static_cast<double>(info.st_size) / state.iterations();
    state.counters["bytes_per_page"] = per_page;
    state.counters["percent_of_raw"] = 100.0 * per_page / raw;
  }
  unlink(output.c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PipelinePage)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {203, 600}})
    ->ArgNames({"optimize", "dpi"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
