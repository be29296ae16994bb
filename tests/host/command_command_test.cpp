// pellahost command: one record sent to the driver of an application job, the answer printed as
// hex and by field; usage errors exit with 2.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace pella::host {
namespace {

using pella::test::RunCommand;
using pella::test::TempDir;

std::string Command(const TempDir& root, const std::string& args, int* status) {
  std::string output;
  *status = RunCommand(
      std::string(PELLA_HOST_PATH) + " --root " + root.path() + " command " + args + " 2>&1",
      &output);
  return output;
}

TEST(CommandCommand, AnswersAQueryAsTheApplicationsJob) {
  TempDir root;
  int status = 0;
  // The cutter query of the model: size 14, code 3, result 1, payload length 8, then
  // CutEnabled 1, Cutter 0, CutMultiply 0 (the family's values). An ordinary job would have
  // taken the record as raw printer data and left the result word alone.
  std::string output = Command(root, "3 --length 8 --model PLZ203", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("command 3 QueryCutterCaps result 1\n"
                        "record 0e00030001000800010000000000\n"
                        "CutEnabled 1\nCutter 0\nCutMultiply 0\n"),
            std::string::npos)
      << output;

  // --length with --payload: the bytes follow the length word (barcode id 11, Code 128).
  output = Command(root, "9 --length 152 --payload 0b00 --model PLZ203", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("BarcodeId 11\n"), std::string::npos) << output;
  EXPECT_NE(output.find("RatioRows 1\nratio 1:2 1 2 3 4 5 6 7 8 9 10\n"), std::string::npos)
      << output;

  // --payload alone is the whole payload, its length word included.
  output = Command(root, "4 --payload 0400aabb --model PLZ203", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("command 4 QueryDrawMode result 1\nrecord 0a00040001000400"),
            std::string::npos)
      << output;
}

// A code the driver does not have, a payload below the command's minimum (refused whatever
// result it leaves: -1 or 0) and a result of -1 each exit 1 and say why.
TEST(CommandCommand, RefusedRecordsExitWithOne) {
  TempDir root;
  const struct {
    const char* args;
    const char* message;
  } kCases[] = {
      {"1 --payload 0400aabb --model PLZ203", "the driver has no command 1"},
      {"-5 --length 8 --model PLZ203", "the driver has no command -5"},
      {"3 --length 7 --model PLZ203", "command 3 needs a payload of 8 bytes"},
      {"6102 --length 5 --model PLZ203", "command 6102 needs a payload of 6 bytes"},
      {"3 --payload 0800 --model PLZ203", "command 3 needs a payload of 8 bytes"},
      {"7 --length 68 --payload 4e6f7375636820666f6e74 --model PLZ203",
       "the driver refused the record (result -1)"},
      {"3 --model NOSUCH", "no model named 'NOSUCH'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    int status = 0;
    const std::string output = Command(root, c.args, &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
  // At the minimum the same query is taken.
  int status = 0;
  const std::string output = Command(root, "3 --length 8 --model PLZ203", &status);
  EXPECT_EQ(status, 0) << output;
}

TEST(CommandCommand, UsageErrorsExitWithTwo) {
  TempDir root;
  const struct {
    const char* args;
    const char* message;
  } kCases[] = {
      {"--model PLZ203", "usage: pellahost command"},    // no code
      {"3", "usage: pellahost command"},                 // no printer
      {"3 4 --model PLZ203", "one command code only"},   //
      {"40000 --model PLZ203", "from -32768 to 32767"},  //
      // 2^64 + 6094: a number that would wrap to a command code is refused.
      {"18446744073709557710 --model PLZ203", "from -32768 to 32767"},    //
      {"0x1000000000000017CE --model PLZ203", "from -32768 to 32767"},    //
      {"-9223372036854775808 --model PLZ203", "from -32768 to 32767"},    //
      {"3 --payload 0g --model PLZ203", "pairs of hexadecimal digits"},   //
      {"3 --payload 123 --model PLZ203", "pairs of hexadecimal digits"},  //
      {"3 --length 1 --model PLZ203", "--length must be"},                //
      {"3 --length 4 --payload 001122 --model PLZ203", "does not fit"},   //
      {"3 --model PLZ203 --printer P", "name the printer twice"},         //
      {"3 --model PLZ203 --quiet", "unknown option --quiet"},             //
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    int status = 0;
    const std::string output = Command(root, c.args, &status);
    EXPECT_EQ(status, 2) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace pella::host
