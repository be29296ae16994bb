// The driver's per-job start and its hottest accessor: DrvEnablePDEV and DrvDisablePDEV for a
// printer of the compiled-in model (definition load, device-mode merge, page geometry, device
// description), and GetJobValue, which templates and element code call many times per element;
// a printer constant evaluates the effective download mode on every read.
#include <benchmark/benchmark.h>

#include "bench/bench_printer.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/driver_entry.h"

namespace {

using namespace pella;

DHPDEV Enable() {
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF patterns[6] = {};
  char16_t name[] = u"bench";
  return driver::DrvEnablePDEV(nullptr, nullptr, 6, patterns, sizeof gdi, &gdi, sizeof dev, &dev,
                               nullptr, name, bench::BenchPrinter());
}

void BM_EnableAndDisablePdev(benchmark::State& state) {
  for (auto _ : state) {
    DHPDEV pdev = Enable();
    if (!pdev) {
      state.SkipWithError("DrvEnablePDEV failed");
      break;
    }
    driver::DrvDisablePDEV(pdev);
  }
}
BENCHMARK(BM_EnableAndDisablePdev);

void BM_GetJobValue(benchmark::State& state) {
  auto* device = static_cast<driver::DeviceState*>(Enable());
  if (!device) {
    state.SkipWithError("DrvEnablePDEV failed");
    return;
  }
  auto id = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(driver::GetJobValue(device, id));
  driver::DrvDisablePDEV(device);
}
BENCHMARK(BM_GetJobValue)
    ->Arg(kParamx)         // an element parameter
    ->Arg(kParamDarkness)  // a job setting of the device mode
    ->Arg(kParamDownload)  // a printer constant with the download rules
    ->Arg(kParamNumElements);

}  // namespace

BENCHMARK_MAIN();
