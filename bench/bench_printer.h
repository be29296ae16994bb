// The printers the driver's benchmarks run on: compiled-in models in a stand-in spooler of their
// own (a fresh folder under /tmp), with the graphics driver enabled once, and a device enabled on
// one of them as the engine enables it (PDEV, engine device, page surface).
#pragma once

#include <stdlib.h>

#include <string>

#include "driver/core/device_state.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/driver_entry.h"
#include "win/gdi_standin.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::bench {

// The benchmarks' stand-in root, made and entered once, with the driver enabled.
inline const std::string& BenchRoot() {
  static const std::string root = [] {
    char folder[] = "/tmp/pella-bench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    PlatformSetRoot(folder);
    DRVENABLEDATA data{};
    DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data);
    return std::string(folder);
  }();
  return root;
}

// A printer "bench MODEL" of the compiled-in model whose job output goes to the native file
// `output`; null when it cannot be opened.
inline HANDLE ModelPrinter(const std::string& model, const std::string& output) {
  BenchRoot();
  platform::PrinterSetup setup;
  setup.name = "bench " + model;
  setup.port = "USB001";
  setup.driver_name = model;
  setup.driver_path = "C:\\Drivers\\libPellarin.so";
  setup.data_file = "C:\\Drivers\\" + model + ".DAT";
  platform::InstallPrinter(setup);
  HANDLE handle = nullptr;
  const std::u16string name(setup.name.begin(), setup.name.end());
  OpenPrinterW(name.c_str(), &handle, nullptr);
  if (handle) platform::SetJobOutputFile(handle, output.c_str());
  return handle;
}

// PLZ203, its output discarded, so that long runs keep none.
inline HANDLE BenchPrinter() {
  static HANDLE printer = ModelPrinter("PLZ203", "/dev/null");
  return printer;
}

// The graphics driver enabled on a printer as the engine enables it, with its page surface;
// disabled again when it goes. surface() is null when enabling failed.
class BenchDevice {
 public:
  explicit BenchDevice(HANDLE printer) {
    GDIINFO gdi{};
    DEVINFO dev{};
    HSURF patterns[6] = {};
    char16_t name[] = u"bench";
    pdev_ = printer ? driver::DrvEnablePDEV(nullptr, nullptr, 6, patterns, sizeof gdi, &gdi,
                                            sizeof dev, &dev, nullptr, name, printer)
                    : nullptr;
    engine_ = platform::CreateEngineDevice();
    if (!pdev_) return;
    platform::BindEngineDevice(engine_, pdev_);
    driver::DrvCompletePDEV(pdev_, engine_);
    HSURF handle = driver::DrvEnableSurface(pdev_);
    surface_ = handle ? EngLockSurface(handle) : nullptr;
  }
  ~BenchDevice() {
    if (surface_) {
      EngUnlockSurface(surface_);
      driver::DrvDisableSurface(pdev_);
    }
    if (pdev_) driver::DrvDisablePDEV(pdev_);
    platform::DeleteEngineDevice(engine_);
  }
  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;

  SURFOBJ* surface() const { return surface_; }
  driver::DeviceState* state() const { return static_cast<driver::DeviceState*>(pdev_); }

 private:
  DHPDEV pdev_ = nullptr;
  HDEV engine_ = nullptr;
  SURFOBJ* surface_ = nullptr;
};

}  // namespace pella::bench
