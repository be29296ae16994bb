// The graphics driver enabled for a printer or a model, as for a job.
#include "host/enabled_device.h"

#include "win/spooler.h"
#include "win/standin.h"

namespace pella::host {

EnabledDevice::~EnabledDevice() {
  ShutDown(&host_);
  if (printer_) ClosePrinter(printer_);
}

bool EnabledDevice::Enable(const std::string& model, const std::string& port,
                           const std::string& printer, const std::string& driver,
                           std::string* error) {
  printer_name_ = printer;
  if (printer_name_.empty()) {
    if (!temporary_.Install(model, port, error)) return false;
    printer_name_ = temporary_.name();
  } else {
    RemoveStaleTemporaryPrinters();
  }
  std::u16string wide_name = platform::Utf8ToWide(printer_name_);
  if (!OpenPrinterW(wide_name.c_str(), &printer_, nullptr)) {
    printer_ = nullptr;
    *error = "cannot open the printer '" + printer_name_ + "'";
    return false;
  }
  DeviceOptions device;
  device.device_name = wide_name;
  device.printer = printer_;
  return LoadDriver(&host_, driver, error) && EnableDevice(&host_, device, error);
}

}  // namespace pella::host
