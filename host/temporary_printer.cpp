// A printer installed for the length of one command.
#include "host/temporary_printer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "common/definitions/definition_lookup.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::host {
namespace {

// The spooler's folder of driver files; a compiled-in model's data file is named after it.
constexpr const char* kDriverFolder = "C:\\Windows\\System32\\spool\\drivers\\w32x86\\3";
constexpr const char* kDefaultPort = "LPT1:";
constexpr const char* kNamePrefix = "pellahost ";

// Whether the process runs: it exists and is not a zombie waiting for its parent.
bool ProcessRuns(long pid) {
  if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;  // no /proc: take it as running
  std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

}  // namespace

bool IsTemporaryPrinterName(const std::string& name, long* pid) {
  std::size_t prefix = std::char_traits<char>::length(kNamePrefix);
  if (name.compare(0, prefix, kNamePrefix) != 0) return false;
  std::size_t end = prefix;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  if (end == prefix || end - prefix > 9 || end >= name.size() || name[end] != ' ') return false;
  if (pid) *pid = std::stol(name.substr(prefix, end - prefix));
  return true;
}

namespace {

// Removes the temporary printers of processes that no longer run and the printer named
// `replaced` (when not empty), all in one write of the store, made only when there is one.
void RemoveTemporaryPrinters(const std::string& replaced) {
  std::vector<platform::PrinterSetup> printers;
  if (platform::ListPrinters(&printers) != ERROR_SUCCESS) return;
  std::vector<std::string> removed;
  for (const auto& printer : printers) {
    long pid = 0;
    if ((!replaced.empty() && EqualsNoCase(printer.name.c_str(), replaced.c_str())) ||
        (IsTemporaryPrinterName(printer.name, &pid) && !ProcessRuns(pid)))
      removed.push_back(printer.name);
  }
  if (removed.empty()) return;
  // Another command may remove the same printer at the same time; either removal will do.
  platform::RunInOneStoreTransaction(
      [&] {
        for (const std::string& name : removed) platform::RemovePrinter(name);
      },
      true);
}

}  // namespace

void RemoveStaleTemporaryPrinters() {
  RemoveTemporaryPrinters("");
}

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
  // The printer lives as long as this process: its writes, and the driver's while it prints on
  // it, need not wait for the disk. A printer left behind by a machine that stopped is removed
  // by the next command as a stale one.
  platform::SetStoreWritesDurable(false);
  platform::PrinterSetup setup;
  setup.name = kNamePrefix + std::to_string(getpid()) + " " + table[index - 1]->name;
  // A printer of an earlier run of this process id that did not end is replaced.
  RemoveTemporaryPrinters(setup.name);
  setup.port = port.empty() ? kDefaultPort : port;
  setup.driver_name = table[index - 1]->name;
  setup.driver_path = platform::ToWindowsPath(PELLA_DRIVER_PATH);
  setup.config_file = platform::ToWindowsPath(PELLA_CONFIG_PATH);
  setup.data_file = std::string(kDriverFolder) + "\\" + setup.driver_name + ".DAT";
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
