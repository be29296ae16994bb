// The graphics driver enabled as the engine enables it for a job: for an installed printer, or
// for a compiled-in model on a printer made for the command. Everything is undone, in the
// engine's order, when the object goes.
#pragma once

#include <string>

#include "common/definitions/device_mode.h"
#include "host/engine_host.h"
#include "host/temporary_printer.h"

namespace pella::driver {
struct DeviceState;
}

namespace pella::host {

class EnabledDevice {
 public:
  EnabledDevice() = default;
  ~EnabledDevice();
  EnabledDevice(const EnabledDevice&) = delete;
  EnabledDevice& operator=(const EnabledDevice&) = delete;

  // Enables the driver library at `driver` for the printer named `printer`, or, when that is
  // empty, for `model` on a temporary printer on `port`. With `application` the job's device
  // mode is the printer's default one marked as the label application's. False with a message.
  bool Enable(const std::string& model, const std::string& port, const std::string& printer,
              const std::string& driver, std::string* error, bool application = false);

  EngineHost& host() { return host_; }
  const std::string& printer_name() const { return printer_name_; }
  // The driver's PDEV, which is its DeviceState: this host is built with the same layout.
  driver::DeviceState* state() const { return static_cast<driver::DeviceState*>(host_.pdev); }

 private:
  TemporaryPrinter temporary_;
  std::string printer_name_;
  HANDLE printer_ = nullptr;
  DriverDevmode devmode_{};  // the job's device mode of an application job
  EngineHost host_;
};

}  // namespace pella::host
