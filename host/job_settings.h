// The job settings of a job file, checked against the printer's definition before the job runs
// and written into the job's device mode, as an application's print dialog would.
#pragma once

#include <string>

#include "host/job_file.h"

namespace pella {
struct DriverDevmode;
struct PrinterDefinition;
}  // namespace pella

namespace pella::host {

// Checks the job's settings and paper against what the printer's definition allows: darkness and
// speed among the definition's limits, the copy count up to MaxCopies, the label size within the
// printer's media, margins that are not negative and leave a label the printer prints on, a
// stock paper the printer has; a stored form to print into only on a printer that keeps forms, a
// date or time variable only by one of the printer's pictures, and variables' names and values
// only of characters the label's code page has. False with a message naming the key.
bool CheckJobSettings(const PrinterDefinition* definition, const JobFile& job, std::string* error);

// A job file's text (UTF-8) in the label's code page, the system's ANSI code page in which the
// application gives the driver its variables' values; false when a character has no byte there.
bool ToLabelCodePage(const std::string& utf8, std::string* bytes);

// The job's settings and its stock paper written over a device mode, which is stamped again.
void ApplyJobSettings(const JobFile& job, DriverDevmode* devmode);
// Marks a device mode as one the label application prepared (its trailer's mode), so that the
// driver takes the job's PASSTHROUGH records as driver commands; stamped again.
void MarkLabelApplicationJob(DriverDevmode* devmode);
// The job's device mode: the definition's defaults with the job's settings and its stock paper.
void BuildJobDevMode(const PrinterDefinition* definition, const std::u16string& device_name,
                     const JobFile& job, DriverDevmode* devmode);

}  // namespace pella::host
