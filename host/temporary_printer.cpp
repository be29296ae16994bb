// A printer installed for the length of one command.
#include "host/temporary_printer.h"

#include <unistd.h>

#include "common/definitions/definition_lookup.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::host {
namespace {

// The spooler's folder of driver files; a compiled-in model's data file is named after it.
constexpr const char* kDriverFolder = "C:\\Windows\\System32\\spool\\drivers\\w32x86\\3";
constexpr const char* kDefaultPort = "LPT1:";

}  // namespace

TemporaryPrinter::~TemporaryPrinter() {
  if (!name_.empty()) platform::RemovePrinter(name_);
}

bool TemporaryPrinter::Install(const std::string& model, const std::string& port,
                               std::string* error) {
  int index = DefinitionIndexByName(model.c_str());
  const CompiledDefinition* const* table = nullptr;
  int count = 0;
  GetDefinitionTable(&table, &count);
  if (index <= 0 || index > count || !table[index - 1]) {
    *error = "no model named '" + model + "'";
    return false;
  }
  platform::PrinterSetup setup;
  setup.name = "pellahost " + std::to_string(getpid()) + " " + table[index - 1]->name;
  setup.port = port.empty() ? kDefaultPort : port;
  setup.driver_name = table[index - 1]->name;
  setup.driver_path = platform::ToWindowsPath(PELLA_DRIVER_PATH);
  setup.config_file = platform::ToWindowsPath(PELLA_CONFIG_PATH);
  setup.data_file = std::string(kDriverFolder) + "\\" + setup.driver_name + ".DAT";
  // A printer of an earlier run of this process id that did not end is replaced.
  platform::RemovePrinter(setup.name);
  DWORD status = platform::InstallPrinter(setup);
  if (status != ERROR_SUCCESS) {
    std::string message = platform::StoreErrorMessage();
    *error = "cannot install a printer for " + model + ": " +
             (message.empty() ? "spooler error " + std::to_string(status) : message);
    return false;
  }
  name_ = setup.name;
  return true;
}

}  // namespace pella::host
