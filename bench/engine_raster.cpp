// The stand-in engine on whole 4x6-inch pages at 203 and 600 dpi: solid and pattern fills
// (EngPaint, EngBitBlt with a brush, EngFillPath), copies of a 1-bpp page at an unaligned offset
// (EngCopyBits) and blits of a 32-bpp image through the colour translation (EngBitBlt).
// Throughput is counted in page pixels.
#include <cstring>

#include <benchmark/benchmark.h>

#include "win/gdi.h"
#include "win/gdi_standin.h"

namespace {

// A white 4x6-inch page at a resolution (benchmark argument).
struct LabelPage {
  explicit LabelPage(LONG dpi, ULONG format = BMF_1BPP)
      : width(4 * dpi),
        height(6 * dpi),
        handle(EngCreateBitmap({width, height}, 0, format, BMF_TOPDOWN, nullptr)),
        surface(EngLockSurface(handle)) {
    std::memset(surface->pvBits, 0xFF, surface->cjBits);
  }
  ~LabelPage() { EngDeleteSurface(handle); }
  LONG width, height;
  HBITMAP handle;
  SURFOBJ* surface;
};

constexpr MIX kCopyPen = R2_COPYPEN << 8 | R2_COPYPEN;

void Pixels(benchmark::State& state, const LabelPage& page) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.width) * page.height);
}

void BM_PaintSolid(benchmark::State& state) {
  LabelPage page(static_cast<LONG>(state.range(0)));
  BRUSHOBJ* black = pella::platform::CreateSolidBrush(0);
  for (auto _ : state) EngPaint(page.surface, nullptr, black, nullptr, kCopyPen);
  pella::platform::DeleteBrush(black);
  Pixels(state, page);
}

void BM_PaintInvert(benchmark::State& state) {
  LabelPage page(static_cast<LONG>(state.range(0)));
  BRUSHOBJ* black = pella::platform::CreateSolidBrush(0);
  for (auto _ : state) EngPaint(page.surface, nullptr, black, nullptr, R2_NOT << 8 | R2_NOT);
  pella::platform::DeleteBrush(black);
  Pixels(state, page);
}

void BM_PatternFill(benchmark::State& state) {
  LabelPage page(static_cast<LONG>(state.range(0)));
  HBITMAP pattern = EngCreateBitmap({8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  std::memset(EngLockSurface(pattern)->pvBits, 0xAA, EngLockSurface(pattern)->cjBits);
  BRUSHOBJ* brush = pella::platform::CreatePatternBrush(EngLockSurface(pattern));
  RECTL all{0, 0, page.width, page.height};
  for (auto _ : state)
    EngBitBlt(page.surface, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush,
              nullptr, 0xF0F0);
  pella::platform::DeleteBrush(brush);
  EngDeleteSurface(pattern);
  Pixels(state, page);
}

void BM_FillPath(benchmark::State& state) {
  LabelPage page(static_cast<LONG>(state.range(0)));
  BRUSHOBJ* black = pella::platform::CreateSolidBrush(0);
  PATHOBJ* path = EngCreatePath();
  POINTFIX corners[] = {
      {page.width * 16, 0}, {page.width * 16, page.height * 16}, {0, page.height * 16}};
  PATHOBJ_bMoveTo(path, {0, 0});
  PATHOBJ_bPolyLineTo(path, corners, 3);
  for (auto _ : state)
    EngFillPath(page.surface, path, nullptr, black, nullptr, kCopyPen, FP_ALTERNATEMODE);
  EngDeletePath(path);
  pella::platform::DeleteBrush(black);
  Pixels(state, page);
}

void BM_CopyBitsUnaligned(benchmark::State& state) {
  LabelPage page(static_cast<LONG>(state.range(0)));
  LabelPage source(static_cast<LONG>(state.range(0)));
  RECTL target{3, 0, page.width, page.height};
  POINTL from{0, 0};
  for (auto _ : state) EngCopyBits(page.surface, source.surface, nullptr, nullptr, &target, &from);
  Pixels(state, page);
}

void BM_BlitImage32(benchmark::State& state) {
  LabelPage page(static_cast<LONG>(state.range(0)));
  LabelPage image(static_cast<LONG>(state.range(0)), BMF_32BPP);
  XLATEOBJ* xlate = pella::platform::CreateXlateToMono(BMF_32BPP, nullptr, 0);
  RECTL all{0, 0, page.width, page.height};
  POINTL from{0, 0};
  for (auto _ : state)
    EngBitBlt(page.surface, image.surface, nullptr, nullptr, xlate, &all, &from, nullptr, nullptr,
              nullptr, 0xCCCC);
  pella::platform::DeleteXlate(xlate);
  Pixels(state, page);
}

BENCHMARK(BM_PaintSolid)->Arg(203)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintInvert)->Arg(203)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PatternFill)->Arg(203)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillPath)->Arg(203)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBitsUnaligned)->Arg(203)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitImage32)->Arg(203)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
