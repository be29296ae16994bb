// The stand-in language monitor's reading of a job stream: the in-band records the graphics
// driver puts into jobs for a port with two-way support are taken out, and the '0' written after
// each ESC "##" of the job's own data is dropped, so that what remains is what the printer gets.
#include <cstdio>

#include "win/spooler_standin.h"

namespace pella::platform {
namespace {

constexpr std::uint8_t kMarker[] = {0x1B, '#', '#'};  // opens every record
constexpr std::uint8_t kEscapedMarker = '0';           // after a marker of the job's own data
constexpr std::uint8_t kJobStart = 1;                  // binary codes with a length and payload
constexpr std::uint8_t kPageStart = 3;
constexpr std::uint8_t kPageEnd = 4;
constexpr std::uint8_t kDocumentEnd = 5;  // binary code without a length
constexpr char kTextCodes[] = "1567";     // text codes, never with a length

bool MarkerAt(const std::vector<std::uint8_t>& job, std::size_t at) {
  return at + sizeof kMarker <= job.size() && job[at] == kMarker[0] && job[at + 1] == kMarker[1] &&
         job[at + 2] == kMarker[2];
}

bool Refuse(std::size_t at, const std::string& reason, std::string* error) {
  if (error) *error = "byte " + std::to_string(at) + ": " + reason;
  return false;
}

}  // namespace

bool ReadMonitorRecords(const std::vector<std::uint8_t>& job, bool second_generation,
                        std::vector<std::uint8_t>* printer_bytes,
                        std::vector<MonitorRecordRead>* records, std::string* error) {
  printer_bytes->clear();
  records->clear();
  std::size_t at = 0;
  while (at < job.size()) {
    if (!MarkerAt(job, at)) {
      printer_bytes->push_back(job[at++]);
      continue;
    }
    std::size_t code_at = at + sizeof kMarker;
    if (code_at >= job.size()) return Refuse(at, "a record marker ends the job", error);
    std::uint8_t code = job[code_at];
    if (code == kEscapedMarker) {
      printer_bytes->insert(printer_bytes->end(), std::begin(kMarker), std::end(kMarker));
      at = code_at + 1;
      continue;
    }
    bool text = code != 0 && std::char_traits<char>::find(kTextCodes, 4, char(code)) != nullptr;
    bool binary = code == kJobStart || code == kPageStart || code == kPageEnd;
    bool has_length = second_generation || binary;
    if (!second_generation && !text && !binary && code != kDocumentEnd) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", code);
      return Refuse(at, std::string("a record of unknown code ") + hex, error);
    }
    MonitorRecordRead record;
    record.code = code;
    record.offset = at;
    std::size_t end = code_at + 1;
    if (has_length) {
      if (end + 2 > job.size()) return Refuse(at, "a record's length runs past the job", error);
      std::size_t length = job[end] | std::size_t(job[end + 1]) << 8;
      end += 2;
      if (length > job.size() - end) return Refuse(at, "a record runs past the job", error);
      record.payload.assign(job.begin() + static_cast<std::ptrdiff_t>(end),
                            job.begin() + static_cast<std::ptrdiff_t>(end + length));
      end += length;
    }
    records->push_back(std::move(record));
    at = end;
  }
  return true;
}

}  // namespace pella::platform
