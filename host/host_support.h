// What several pellahost commands share: reading numbers and files given on the command line,
// the rule for printer names, and the model a printer's data file makes the driver use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/whole_number.h"
#include "win/base.h"

namespace pella::host {

// Whether the bytes are a whole device mode of this driver, the only kind a job takes with
// `print --devmode` (and `config check` holds to the same rule).
bool IsJobDevMode(const void* bytes, std::size_t size);

// A command line that makes no command: the problem (when there is one) and the usage on
// standard error; returns the exit status 2.
int ReportUsage(const std::string& problem, const char* usage);
// A --model must name a compiled-in model (an empty one is not given): false, with the message
// on standard error, for one that does not.
bool CheckModelKnown(const std::string& model);

// True when the file can be opened for reading; else false with "cannot read PATH: <reason>".
bool CheckReadableFile(const std::string& path, std::string* error);

// A printer name the spooler keeps: not empty, no '\' or ',', no control characters, no blanks
// around it, and not the form of the printers pellahost makes for one command. False with the
// reason.
bool CheckPrinterName(const std::string& name, std::string* error);

// Why OpenPrinterW just failed for the name, from its last error: "no printer named 'P'" only
// when the store has no such printer, else the store's own trouble (a full disk, a damaged or
// locked store) with the printer named.
std::string PrinterOpenFailure(const std::string& name);

// The compiled-in model (1-based index) the driver uses for a data file (Windows path), read as
// the driver reads it: the file's base name when that is a model name, else its [FileInfo] Base.
// 0 when neither names a compiled-in model (the driver would then fall back to the first model),
// with the reason.
int DataFileModel(const std::string& windows_path, std::string* reason);

// The name of a compiled-in model by its 1-based index; empty for none.
std::string ModelName(int index);

// The data file (Windows path) of an open printer, as the driver asks the spooler for it, and
// the model the driver uses for it (the first model for a data file that names none); false
// with a message.
bool PrinterModel(HANDLE printer, std::string* data_file, std::string* model, std::string* error);

// A --model given together with --printer must be the printer's model: false with the message
// when it is not.
bool CheckModelAgrees(const std::string& given, const std::string& printer_name,
                      const std::string& model, std::string* error);

// Prints each raw job the printer received ("job NAME BYTES", the bytes escaped) and returns
// the bytes of all of them.
std::string PrintRawJobs(HANDLE printer);

}  // namespace pella::host
