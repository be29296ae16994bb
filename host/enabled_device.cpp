// The graphics driver enabled for a printer or a model, as for a job.
#include "host/enabled_device.h"

#include "common/definitions/printer_definition.h"
#include "host/host_support.h"
#include "host/job_settings.h"
#include "win/spooler.h"
#include "win/standin.h"

namespace pella::host {

EnabledDevice::~EnabledDevice() {
  ShutDown(&host_);
  if (printer_) ClosePrinter(printer_);
}

bool EnabledDevice::Enable(const std::string& model, const std::string& port,
                           const std::string& printer, const std::string& driver,
                           std::string* error, bool application) {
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
  if (application) {
    std::string data_file, model_name;
    if (!PrinterModel(printer_, &data_file, &model_name, error)) return false;
    std::u16string wide_file = platform::Utf8ToWide(data_file);
    DefinitionLoadError load_error{};
    PrinterDefinition* definition =
        LoadPrinterDefinition(printer_, wide_file.c_str(), nullptr, 0, &load_error);
    if (!definition) {
      *error =
          "the definition of printer '" + printer_name_ + "' does not load: " + load_error.reason;
      return false;
    }
    BuildDefaultDevMode(devmode_.bytes, wide_name.c_str(), definition);
    FreePrinterDefinition(definition);
    MarkLabelApplicationJob(&devmode_);
    device.devmode = reinterpret_cast<DEVMODEW*>(devmode_.bytes);
  }
  return LoadDriver(&host_, driver, error) && EnableDevice(&host_, device, error);
}

}  // namespace pella::host
