// Every command the driver knows, at its minimum payload length and one byte below, in buffers
// of exactly the record's size (the sanitizer catches any byte read or written beyond).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/core/device_state.h"
#include "tests/driver/commands/command_job.h"

namespace pella::driver {
namespace {

using test::CommandJob;
using test::CommandRecord;
using test::WordAt;

struct MinimumCase {
  int code;
  int min;                // minimum payload length
  int short_result;       // below it
  int at_min;             // result at exactly the minimum
  int id = 0;             // an i16 at payload offset 2 (what the command looks up), or none
  const char* name = "";  // a name at payload offset 4
};

// The case's record with a payload of `length` bytes.
std::vector<std::uint8_t> CaseRecord(const MinimumCase& c, int length) {
  std::vector<std::uint8_t> record =
      c.id != 0 ? CommandRecord(c.code, length, {{2, c.id}}) : CommandRecord(c.code, length);
  for (std::size_t i = 0; c.name[i] && 10 + i < record.size(); ++i) record[10 + i] = c.name[i];
  return record;
}

// Minimum lengths cover every field a command reads or writes.
// clang-format off
const MinimumCase kMinimums[] = {
    {2, 12, -1, 1},
    {3, 8, -1, 1},
    {4, 4, -1, 1},
    {6, 6, -1, 1},
    {8, 8, -1, 1},
    {10, 16, -1, 1},
    {11, 14, -1, 1},
    {12, 12, -1, 1},
    {13, 6, -1, 1},
    {17, 24, -1, 1},
    {6096, 6, -1, -1},
    {6117, 6, -1, 1},
    {6118, 40, 0, 1},
    {6119, 40, 0, 1},
    {6128, 8, 0, 1},
    {6133, 28, -1, 1},
    {6135, 10, 0, 1},
    {6136, 144, 0, 1},
    {6137, 718, 0, 1},
    {6138, 140, 0, 1},
    {6143, 522, 0, 1},
    {6098, 8, -1, 1},  {6120, 90, -1, 1}, {6123, 76, 0, 1},  {6124, 16, 0, 1},  {6125, 58, 0, 1},
    {6126, 21, 0, 1},  {6134, 644, 0, 1}, {6140, 323, 0, 1}, {6141, 314, 0, 0}, {6142, 517, 0, 1},
    {7, 68, -1, 1, 0, "Plain"},  // the test definition's font
    {9, 152, -1, 1, 1},          // its barcode (EAN-13)
    {14, 8, -1, 1},
    {6099, 30, -1, 1},
    {6112, 62, 0, 1},
    {6127, 43, 0, 1, 308},       // darkness: a choice list into a one-byte buffer
    // Memory cards, font downloads and direct drawing; on the test model (no card, font or
    // stored graphic, no templates) a record of zeros finds nothing to act on where it says 0.
    {6100, 2322, -1, 1},
    {6101, 524, -1, 1},
    {6102, 6, 0, 1},
    {6103, 6, 0, 1},
    {6104, 53, 0, 1},
    {6105, 16, 0, 1},
    {6106, 31, 0, 0},
    {6107, 6, 0, 0},
    {6108, 6, 0, 0},
    {6109, 281, 0, 0},
    {6110, 6, 0, 0},
    {6111, 6, 0, 0},
    {6114, 16, 0, 0},
    {6115, 47, -1, -1},
    {6116, 15, -1, -1},
    {6122, 818, -1, 1},
    {6095, 36, 0, 0},  // a descriptor of no kind describes nothing that is drawn
};
// clang-format on

TEST(CommandTable, EachCommandAtItsMinimumAndOneBelow) {
  for (const MinimumCase& c : kMinimums) {
    CommandJob job;
    std::vector<std::uint8_t> below = CaseRecord(c, c.min - 1);
    const std::vector<std::uint8_t> sent = below;
    EXPECT_EQ(job.Result(below), c.short_result) << c.code;
    // Refused without effect: only the result word changed.
    EXPECT_TRUE(std::equal(below.begin() + 6, below.end(), sent.begin() + 6)) << c.code;

    std::vector<std::uint8_t> at = CaseRecord(c, c.min);
    EXPECT_EQ(job.Result(at), c.at_min) << c.code;
    EXPECT_EQ(WordAt(at, 6), c.min) << c.code << ": the length word is the caller's";
  }
}

// A length word that claims more than the record holds: the command works within the record.
TEST(CommandTable, LengthWordBeyondTheRecordIsCutToIt) {
  for (const MinimumCase& c : kMinimums) {
    CommandJob job;
    std::vector<std::uint8_t> record = CaseRecord(c, c.min);
    test::PutWord(record, 6, 0x7FFF);
    EXPECT_EQ(job.Result(record), c.at_min) << c.code;
  }
}

TEST(CommandTable, Pdf417SupportOnlyForItsExactLength) {
  CommandJob job({{"ConstParams", "AdvancedDlg", "201"}});
  for (const auto& [length, result] :
       std::vector<std::pair<int, int>>{{133, 0}, {134, 1}, {136, 0}}) {
    std::vector<std::uint8_t> record = CommandRecord(6139, length, {{2, 22}});
    EXPECT_EQ(job.Result(record), result) << length;
    EXPECT_EQ(WordAt(record, 10), result) << length;
  }
}

TEST(CommandTable, UnknownCodesLeaveTheResultAtZero) {
  CommandJob job;
  for (int code : {0, 1, 18, 6093, 6145, 32767}) {
    std::vector<std::uint8_t> record = CommandRecord(code, 40);
    EXPECT_EQ(job.Send(record), 0u) << code;
    EXPECT_EQ(WordAt(record, 4), 0) << code;
  }
}

}  // namespace
}  // namespace pella::driver
