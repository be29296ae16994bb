// The printer the driver's benchmarks run on: the compiled-in PLZ203 model in a stand-in spooler
// of its own (a fresh folder under /tmp), with the graphics driver enabled once. Its job output
// goes to /dev/null, so that long runs keep no output.
#pragma once

#include <stdlib.h>

#include "driver/core/driver_entry.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::bench {

inline HANDLE BenchPrinter() {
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
    platform::SetJobOutputFile(handle, "/dev/null");
    DRVENABLEDATA data{};
    DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data);
    return handle;
  }();
  return printer;
}

}  // namespace pella::bench
