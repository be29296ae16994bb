// The driver's per-job start and its hottest accessor: DrvEnablePDEV and DrvDisablePDEV for a
// printer of the compiled-in model (definition load, device-mode merge, page geometry, device
// description), and GetJobValue, which templates and element code call many times per element;
// a printer constant evaluates the effective download mode on every read.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/ddi_hooks.h"
#include "driver/core/device_state.h"
#include "driver/core/driver_entry.h"
#include "driver/core/job_values.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace {

using namespace pella;

// A printer of the compiled-in model in a spooler of its own, and the driver bound once.
HANDLE Printer() {
  static HANDLE printer = [] {
    char folder[] = "/tmp/pella-bench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    PlatformSetRoot(folder);
    platform::PrinterSetup setup;
    setup.name = "bench";
    setup.port = "USB001";
    setup.driver_name = "PLZ203";
    setup.driver_path = "C:\\Drivers\\libPellarin.so";
    setup.data_file = "C:\\Drivers\\PLZ203.DAT";
    platform::InstallPrinter(setup);
    HANDLE handle = nullptr;
    OpenPrinterW(u"bench", &handle, nullptr);
    DRVENABLEDATA data{};
    DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data);
    return handle;
  }();
  return printer;
}

DHPDEV Enable() {
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF patterns[6] = {};
  char16_t name[] = u"bench";
  return driver::DrvEnablePDEV(nullptr, nullptr, 6, patterns, sizeof gdi, &gdi, sizeof dev, &dev,
                               nullptr, name, Printer());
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
