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
  int min;           // minimum payload length
  int short_result;  // below it
  int at_min;        // result at exactly the minimum
};

// Minimum lengths cover every field a command reads or writes.
const MinimumCase kMinimums[] = {
    {2, 12, -1, 1},    {3, 8, -1, 1},    {4, 4, -1, 1},     {6, 6, -1, 1},     {8, 8, -1, 1},
    {10, 16, -1, 1},   {11, 14, -1, 1},  {12, 12, -1, 1},   {13, 6, -1, 1},    {17, 24, -1, 1},
    {6096, 6, -1, -1}, {6117, 6, -1, 1}, {6118, 40, 0, 1},  {6119, 40, 0, 1},  {6128, 8, 0, 1},
    {6133, 28, -1, 1}, {6135, 10, 0, 1}, {6136, 144, 0, 1}, {6137, 718, 0, 1}, {6138, 140, 0, 1},
    {6143, 522, 0, 1}, {6095, 56, 0, 0},  // a descriptor of no kind describes nothing that is drawn
};

TEST(CommandTable, EachCommandAtItsMinimumAndOneBelow) {
  for (const MinimumCase& c : kMinimums) {
    CommandJob job;
    std::vector<std::uint8_t> below = CommandRecord(c.code, c.min - 1);
    const std::vector<std::uint8_t> sent = below;
    EXPECT_EQ(job.Result(below), c.short_result) << c.code;
    // Refused without effect: only the result word changed.
    EXPECT_TRUE(std::equal(below.begin() + 6, below.end(), sent.begin() + 6)) << c.code;

    std::vector<std::uint8_t> at = CommandRecord(c.code, c.min);
    EXPECT_EQ(job.Result(at), c.at_min) << c.code;
    EXPECT_EQ(WordAt(at, 6), c.min) << c.code << ": the length word is the caller's";
  }
}

// A length word that claims more than the record holds: the command works within the record.
TEST(CommandTable, LengthWordBeyondTheRecordIsCutToIt) {
  for (const MinimumCase& c : kMinimums) {
    CommandJob job;
    std::vector<std::uint8_t> record = CommandRecord(c.code, c.min);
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
