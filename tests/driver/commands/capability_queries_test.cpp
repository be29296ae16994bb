// Answers of the capability and setting queries, compared with answer records built here from
// the printer's settings.
#include "driver/commands/capability_queries.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "tests/driver/commands/command_job.h"

namespace pella::driver {
namespace {

using test::CommandJob;
using test::CommandRecord;
using test::PutWord;
using test::WordAt;

// The payload of a record (after the header).
std::vector<std::uint8_t> Payload(const std::vector<std::uint8_t>& record) {
  return {record.begin() + 6, record.end()};
}
void PutLong(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  PutWord(bytes, at, value & 0xFFFF);
  PutWord(bytes, at + 2, (value >> 16) & 0xFFFF);
}
void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(CapabilityQueries, BoxLimitsOfZeroReportThePage) {
  CommandJob job({{"TavoInfo", "BoxEnabled", "1"},
                  {"TavoInfo", "BoxMinWidth", "3"},
                  {"TavoInfo", "BoxMinHeight", "4"},
                  {"TavoInfo", "BoxMaxHeight", "500"},
                  {"TavoInfo", "BoxMaxThickY", "9"},
                  {"TavoInfo", "TransparentFill", "1"},
                  {"TavoInfo", "FillStyleFlags", "6"}});
  job.Setting(kParamPageWidth, 800);
  job.Setting(kParamPageHeight, 1200);
  std::vector<std::uint8_t> record = CommandRecord(10, 32);
  ASSERT_EQ(job.Result(record), 1);
  std::vector<std::uint8_t> expected(32, 0);
  PutWord(expected, 0, 32);
  PutWord(expected, 2, 1);
  PutWord(expected, 4, 3);
  PutWord(expected, 6, 800);  // BoxMaxWidth 0: the page width
  PutWord(expected, 8, 4);
  PutWord(expected, 10, 500);
  PutWord(expected, 12, 400);  // BoxMaxThickX 0: half the page width
  PutWord(expected, 14, 9);
  PutLong(expected, 16, 1);  // no line styles named: the plain one
  PutWord(expected, 20, 1);
  PutLong(expected, 28, 6);
  EXPECT_EQ(Payload(record), expected);

  // The short form: the style words are not written even when the caller's length word asks.
  std::vector<std::uint8_t> short_form = CommandRecord(10, 16);
  PutWord(short_form, 6, 32);
  ASSERT_EQ(job.Result(short_form), 1);
  expected.resize(16);
  PutWord(expected, 0, 32);
  EXPECT_EQ(Payload(short_form), expected);
}

TEST(CapabilityQueries, DrawModeMappedAndShortFormWritesOneWord) {
  CommandJob job({{"ConstParams", "SendEmptyElements", "1"}});
  job.Setting(kParamDrawMode, 4);
  std::vector<std::uint8_t> four = CommandRecord(4, 4);
  ASSERT_EQ(job.Result(four), 1);
  EXPECT_EQ(Payload(four), (std::vector<std::uint8_t>{4, 0, 2, 0}));
  std::vector<std::uint8_t> six = CommandRecord(4, 6);
  ASSERT_EQ(job.Result(six), 1);
  EXPECT_EQ(Payload(six), (std::vector<std::uint8_t>{6, 0, 2, 0, 1, 0}));
}

TEST(CapabilityQueries, CutterOptionsOfAFamilyWithFourRows) {
  CommandJob job({{"ConstParams", "AdvancedDlg", "209"}, {"ConstParams", "CutMultiply", "1"}});
  job.Setting(kParamPauseLabel, 3);
  job.Setting(kParamSwitch7, 1);
  // Without payload only the count.
  std::vector<std::uint8_t> count(6, 0);
  PutWord(count, 0, 6);
  PutWord(count, 2, 6132);
  EXPECT_EQ(job.Send(count), 6u);
  EXPECT_EQ(WordAt(count, 4), 4);

  std::vector<std::uint8_t> record = CommandRecord(6132, 104);
  ASSERT_EQ(job.Result(record), 4);
  std::vector<std::uint8_t> expected(104, 0);
  const struct {
    const char* name;
    int cutter, id, value;
  } rows[] = {{"Cutter", 1, 306, GetJobValue(job.state(), kParamCutter)},
              {"Pause Printer", 0, 320, 3},
              {"Material Feed", 0, 383, 0},
              {"Feed with Cut", 0, 384, 1}};
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = 26u * i;
    PutWord(expected, at, 26);
    PutText(expected, at + 2, rows[i].name);
    PutWord(expected, at + 18, rows[i].cutter);
    PutWord(expected, at + 20, rows[i].id);
    PutWord(expected, at + 22, rows[i].value);
    PutWord(expected, at + 24, 1);
  }
  EXPECT_EQ(Payload(record), expected);

  // Room for one row and a half: the second row is cut at the payload's end.
  std::vector<std::uint8_t> cut = CommandRecord(6132, 40);
  ASSERT_EQ(job.Result(cut), 4);
  expected.resize(40);  // the rows start at offset 0, over the length word
  EXPECT_EQ(Payload(cut), expected);
}

TEST(CapabilityQueries, PrinterLanguageNamesFillTheirFieldsWithoutTerminator) {
  CommandJob job({{"ConstParams", "BiDir", "21"}, {"ConstParams", "SupportSynchPrint", "1"}});
  std::vector<std::uint8_t> record = CommandRecord(6133, 28);
  ASSERT_EQ(job.Result(record), 1);
  const std::vector<std::uint8_t> payload = Payload(record);
  EXPECT_EQ(WordAt(payload, 2), 21);
  EXPECT_EQ(std::string(payload.begin() + 4, payload.begin() + 12), "MARKEMXM");
  EXPECT_EQ(std::string(payload.begin() + 12, payload.begin() + 20), "MARKEMXM");
  EXPECT_EQ(WordAt(payload, 22), 1);
  EXPECT_EQ(WordAt(payload, 24), 1);

  CommandJob zpl({{"ConstParams", "BiDir", "13"}});
  std::vector<std::uint8_t> short_name = CommandRecord(6133, 28);
  ASSERT_EQ(zpl.Result(short_name), 1);
  EXPECT_EQ(std::string(short_name.begin() + 10, short_name.begin() + 18),
            std::string("ZPL\0\0\0\0\0", 8));
}

TEST(CapabilityQueries, ColorSelectionsCountAtMostFiveAndWrittenWithinTheRecord) {
  CommandJob job({{"ConstParams", "NumColorsSide2", "7"}});
  std::vector<std::uint8_t> count = CommandRecord(6135, 10, {{2, 1}});
  ASSERT_EQ(job.Result(count), 1);
  EXPECT_EQ(WordAt(count, 10), 5);

  job.Setting(kParamTCSel5, 11);
  job.Setting(kParamTCSel9, 99);
  std::vector<std::uint8_t> full = CommandRecord(6135, 26, {{2, 1}, {4, 1}});
  ASSERT_EQ(job.Result(full), 1);
  EXPECT_EQ(test::LongAt(full, 12), 11);
  EXPECT_EQ(test::LongAt(full, 28), 99);
  // A caller with room for two selections gets two.
  std::vector<std::uint8_t> two = CommandRecord(6135, 14, {{2, 1}, {4, 1}});
  ASSERT_EQ(job.Result(two), 1);
  EXPECT_EQ(test::LongAt(two, 12), 11);
}

TEST(CapabilityQueries, ParameterByIdAndByName) {
  CommandJob job;
  SetJobValue(job.state(), kParamQuantity, 42);
  std::vector<std::uint8_t> by_id = CommandRecord(6118, 40, {{2, kParamQuantity}});
  ASSERT_EQ(job.Result(by_id), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(by_id.data() + 10)), "Quantity");
  EXPECT_EQ(test::LongAt(by_id, 42), 42);

  std::vector<std::uint8_t> by_name = CommandRecord(6119, 40);
  std::string name = "Quantity";
  std::copy(name.begin(), name.end(), by_name.begin() + 10);
  ASSERT_EQ(job.Result(by_name), 1);
  EXPECT_EQ(WordAt(by_name, 8), kParamQuantity);
  EXPECT_EQ(test::LongAt(by_name, 42), 42);

  // A name that fills its whole field without terminator is read within the field.
  std::vector<std::uint8_t> unterminated = CommandRecord(6119, 40);
  std::fill(unterminated.begin() + 10, unterminated.end(), 'Q');
  ASSERT_EQ(job.Result(unterminated), 1);
  EXPECT_EQ(WordAt(unterminated, 8), -1);
}

}  // namespace
}  // namespace pella::driver
