// Barcode fonts a job file lists, stored in the printer's data before the job as the
// configuration library stores them: each font's name and its 108-byte record under
// PrinterDriverData\BarcodeFonts\<n>, then their count. Text drawn in such a face then prints
// as a barcode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/job_file.h"
#include "win/base.h"

namespace pella::host {

// The stored record of a job's barcode font (108 bytes): the header and the block of its kind
// filled from the fields, the rest zero. False with a message naming the field when the kind is
// not 0-5, a field does not belong to the kind or its value does not fit the field.
bool BuildStoredBarcodeFont(const JobBarcodeFont& font, std::vector<std::uint8_t>* record,
                            std::string* error);

// Keeps the printer's barcode fonts for one job, from storing them until the job's end, against
// the jobs of other processes on the same printer: a job that stores fonts of its own holds it
// alone, jobs that take the printer's fonts as they are share it. A lock file under the
// stand-in's root, one per printer name (case aside).
class JobFontsLock {
 public:
  JobFontsLock() = default;
  ~JobFontsLock();
  JobFontsLock(const JobFontsLock&) = delete;
  JobFontsLock& operator=(const JobFontsLock&) = delete;
  // Waits at most `seconds` for the lock; false with a message when it is not had.
  bool Take(const std::string& printer_name, bool alone, int seconds, std::string* error);

 private:
  int fd_ = -1;
};

// Replaces the printer's barcode fonts with the job's (nothing is written when the job lists
// none). False with a message when a record cannot be built or the data cannot be written.
bool StoreJobBarcodeFonts(HANDLE printer, const std::vector<JobBarcodeFont>& fonts,
                          std::string* error);

}  // namespace pella::host
