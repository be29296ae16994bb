// The stand-in language monitor reading a job stream: records out, escaped markers undone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win/spooler_standin.h"

namespace {

using pella::platform::MonitorRecordRead;
using pella::platform::ReadMonitorRecords;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

const std::string kMarker = "\x1b##";

struct Case {
  const char* name;
  bool second_generation;
  std::string job;
  std::string printer;                // what the printer gets
  std::vector<std::uint8_t> codes;    // the records' codes, in order
  std::vector<std::string> payloads;  // and their payloads
};

TEST(ReadMonitorRecords, TakesRecordsOutAndUndoesEscapedMarkers) {
  const Case kCases[] = {
      {"no marker", false, "^XA^XZ", "^XA^XZ", {}, {}},
      {"a marker of the job's own data", false, "A" + kMarker + "0B", "A" + kMarker + "B", {}, {}},
      {"an escaped marker followed by a '0' of the data", false, kMarker + "00", kMarker + "0",
       {}, {}},
      {"job start with its length and payload", false,
       kMarker + std::string("\x01\x03\x00", 3) + "DP!" + "data", "data", {1}, {"DP!"}},
      {"page start with length 0, page end with its copies", false,
       kMarker + std::string("\x03\x00\x00", 3) + "p" + kMarker +
           std::string("\x04\x04\x00\x00\x00\x02\x00", 7),
       "p", {3, 4}, {"", std::string("\x00\x00\x02\x00", 4)}},
      {"document end without a length", false, "x" + kMarker + "\x05" + "y", "xy", {5}, {""}},
      {"text codes without a length", false, kMarker + "1" + "a" + kMarker + "5" + kMarker + "7",
       "a", {'1', '5', '7'}, {"", "", ""}},
      {"second generation: every code has a length", true,
       kMarker + std::string("\x05\x02\x00", 3) + "ok" + "z", "z", {5}, {"ok"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> printer;
    std::vector<MonitorRecordRead> records;
    std::string error;
    ASSERT_TRUE(ReadMonitorRecords(Bytes(c.job), c.second_generation, &printer, &records, &error))
        << error;
    EXPECT_EQ(printer, Bytes(c.printer));
    ASSERT_EQ(records.size(), c.codes.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].code, c.codes[i]);
      EXPECT_EQ(records[i].payload, Bytes(c.payloads[i]));
    }
  }
}

TEST(ReadMonitorRecords, RefusesWhatNoMonitorCanRead) {
  struct Refused {
    const char* name;
    std::string job;
    const char* reason;
  };
  const Refused kCases[] = {
      {"a marker ending the job", "abc" + kMarker, "byte 3: a record marker ends the job"},
      {"an unknown code", kMarker + "\x02", "byte 0: a record of unknown code 0x02"},
      {"a length cut off", kMarker + std::string("\x01\x05", 2), "length runs past"},
      {"a payload cut off", kMarker + std::string("\x04\x04\x00\x00\x00", 5), "runs past the job"},
  };
  for (const Refused& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> printer;
    std::vector<MonitorRecordRead> records;
    std::string error;
    EXPECT_FALSE(ReadMonitorRecords(Bytes(c.job), false, &printer, &records, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
