// A printer of the stand-in spooler made for one pellahost command and removed when it ends:
// its data file names a compiled-in model, as a printer set up with `pellahost printer add`.
#pragma once

#include <string>

namespace pella::host {

// True for a name of the form "pellahost PID MODEL" that temporary printers have; *pid (may be
// null) receives the process id.
bool IsTemporaryPrinterName(const std::string& name, long* pid);
// Removes the temporary printers of processes that no longer run (a command killed midway
// leaves its printer behind). Run before a command uses the spooler.
void RemoveStaleTemporaryPrinters();

class TemporaryPrinter {
 public:
  TemporaryPrinter() = default;
  ~TemporaryPrinter();
  TemporaryPrinter(const TemporaryPrinter&) = delete;
  TemporaryPrinter& operator=(const TemporaryPrinter&) = delete;

  // Installs the printer for a compiled-in model on a port ("LPT1:" when empty). False with a
  // message when the model is unknown or the spooler refuses.
  bool Install(const std::string& model, const std::string& port, std::string* error);
  // The printer's name; empty until installed.
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace pella::host
