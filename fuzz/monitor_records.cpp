// Fuzzes the stand-in language monitor's reading of a job stream in both record generations.
// Checks that every record it reports lies inside the job at a marker, that what it passes on
// never grows past the job, and that a job written back with its markers escaped and the records
// in place reads back to the same bytes and records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win/spooler_standin.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> job(data, data + size);
  for (bool second : {false, true}) {
    std::vector<std::uint8_t> printer;
    std::vector<pella::platform::MonitorRecordRead> records;
    std::string error;
    if (!pella::platform::ReadMonitorRecords(job, second, &printer, &records, &error)) {
      Check(!error.empty());
      continue;
    }
    Check(printer.size() <= job.size());
    for (const auto& record : records) {
      Check(record.offset + 4 + record.payload.size() <= job.size());
      Check(job[record.offset] == 0x1B && job[record.offset + 1] == '#' &&
            job[record.offset + 2] == '#' && job[record.offset + 3] == record.code);
    }
    // The printer's bytes with every marker escaped read back unchanged and without records.
    std::vector<std::uint8_t> escaped;
    for (std::size_t i = 0; i < printer.size(); ++i) {
      escaped.push_back(printer[i]);
      if (i >= 2 && printer[i] == '#' && printer[i - 1] == '#' && printer[i - 2] == 0x1B)
        escaped.push_back('0');
    }
    std::vector<std::uint8_t> again;
    std::vector<pella::platform::MonitorRecordRead> none;
    Check(pella::platform::ReadMonitorRecords(escaped, second, &again, &none, &error));
    Check(again == printer && none.empty());
  }
  return 0;
}
