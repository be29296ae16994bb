// A box-and-line label (a 4 x 6-inch shipping-label layout: an outer frame, a filled header bar,
// dividing lines and two check boxes) drawn through the driver's drawing hooks as the engine
// calls them, then sent with DrvSendPage, on the compiled-in ZPL models at 203 and 600 dpi. Two
// ways: the shapes as printer objects (lines substituted, the models' setting), and everything
// drawn by the engine into the page bitmap and sent as graphics (lines not substituted, as with
// the printer option SubstituteLines 0). Reported per label: time and bytes sent.
// Arguments: 1 objects or 0 raster, dots per inch.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_printer.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "win/gdi_standin.h"
#include "win/spooler.h"

namespace {

using namespace pella;

constexpr MIX kCopyPen = R2_COPYPEN << 8 | R2_COPYPEN;

// The label's shapes in 1/100 inch on the 4 x 6-inch page.
struct Shape {
  int left, top, right, bottom;
  bool filled;  // a filled rectangle, else a frame (or a line when it is flat)
};
constexpr Shape kShapes[] = {
    {10, 10, 390, 590, false},   // outer frame
    {10, 10, 390, 70, true},     // header bar
    {10, 160, 390, 160, false},  // dividers
    {10, 280, 390, 280, false},  {10, 400, 390, 400, false},
    {10, 480, 390, 480, false},  {200, 70, 200, 280, false},
    {200, 400, 200, 590, false}, {220, 420, 250, 450, false},  // check boxes
    {220, 500, 250, 530, false},
};

// Draws the label through the hooks: frames and lines stroked with a pen of 0.03 inch, filled
// areas filled, each as a path of its own with the engine objects GDI would make for it.
bool DrawLabel(SURFOBJ* surface, int dpi) {
  BRUSHOBJ* black = platform::CreateSolidBrush(0);
  XFORMOBJ* identity = platform::CreateTransform({1, 0, 0, 1, 0, 0});
  LINEATTRS pen{};
  pen.fl = LA_GEOMETRIC;
  pen.iJoin = JOIN_MITER;
  pen.iEndCap = ENDCAP_BUTT;
  pen.elWidth.e = static_cast<FLOATL>(3 * dpi / 100.0);
  pen.eMiterLimit = 10;
  bool ok = true;
  for (const Shape& s : kShapes) {
    auto fix = [dpi](int hundredths) { return static_cast<FIX>(hundredths * dpi * 16 / 100); };
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, {fix(s.left), fix(s.top)});
    if (s.left == s.right || s.top == s.bottom) {
      POINTFIX end{fix(s.right), fix(s.bottom)};
      PATHOBJ_bPolyLineTo(path, &end, 1);
    } else {
      POINTFIX corners[] = {
          {fix(s.right), fix(s.top)}, {fix(s.right), fix(s.bottom)}, {fix(s.left), fix(s.bottom)}};
      PATHOBJ_bPolyLineTo(path, corners, 3);
      PATHOBJ_bCloseFigure(path);
    }
    BOOL done = s.filled ? driver::DrvFillPath(surface, path, nullptr, black, nullptr, kCopyPen,
                                               FP_ALTERNATEMODE)
                         : driver::DrvStrokePath(surface, path, nullptr, identity, black, nullptr,
                                                 &pen, kCopyPen);
    ok = ok && done == TRUE;
    EngDeletePath(path);
  }
  platform::DeleteTransform(identity);
  platform::DeleteBrush(black);
  return ok;
}

void BM_BoxAndLineLabel(benchmark::State& state) {
  const bool objects = state.range(0) != 0;
  const auto dpi = static_cast<int>(state.range(1));
  const std::string model = dpi == 600 ? "PLZ600" : "PLZ203";
  const std::string output =
      bench::BenchRoot() + "/shapes-" + model + (objects ? "-objects" : "-raster");
  HANDLE printer = bench::ModelPrinter(model, output);
  std::int64_t labels = 0;
  {
    bench::BenchDevice enabled(printer);
    SURFOBJ* surface = enabled.surface();
    if (!surface) {
      state.SkipWithError("the driver could not be enabled");
      if (printer) ClosePrinter(printer);
      return;
    }
    driver::SetPrinterConstant(enabled.state()->definition, kParamSubstLines, objects ? 1 : 0);
    char16_t document[] = u"Benchmark";
    driver::DrvStartDoc(surface, document, 1);
    for (auto _ : state) {
      driver::DrvStartPage(surface);
      if (!DrawLabel(surface, dpi) || !driver::DrvSendPage(surface)) {
        state.SkipWithError("the label could not be drawn or sent");
        break;
      }
      ++labels;
    }
    driver::DrvEndDoc(surface, 0);
  }
  ClosePrinter(printer);
  struct stat info {};
  if (stat(output.c_str(), &info) == 0 && labels > 0)
    state.counters["bytes_per_label"] = static_cast<double>(info.st_size) / labels;
  unlink(output.c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxAndLineLabel)
    ->ArgsProduct({{1, 0}, {203, 600}})
    ->ArgNames({"objects", "dpi"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
