// Text elements: the text is rewritten in the driver's own buffer (the caller's stays as it
// was), a text that cannot be sent whole is refused with a result the caller sees, and an unset
// magnification is 1.
#include "driver/elements/text_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "tests/driver/support/test_job.h"

namespace pella::driver {
namespace {

struct TextElementJob : test::TestJob {
  TextElementJob()
      : TestJob({{"ConstParams", "EscapingType", "1"},
                 {"Escapes", "Text", "{x},{y},{xExp},{yExp},{LEN(Data)}:{Data}|"}}) {
    Setting(kParamPageWidth, 800);
    Setting(kParamPageHeight, 600);
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
  }
  std::int32_t Add(const std::string& text, std::int32_t x_exp = 1, std::int32_t y_exp = 1) {
    return AddTextElement(state(), 10, 20, 100, 10, 1, x_exp, y_exp, 0, 0, text.data(),
                          static_cast<std::int32_t>(text.size()), 0, 0, 100, 1);
  }
  std::string Elements() {
    std::size_t before = Output().size();
    FlushCommandQueue(state(), 0xFF, false);
    return Output().substr(before);
  }
};

TEST(AddTextElement, EscapesInItsOwnBufferAndLeavesTheCallersText) {
  TextElementJob job;
  const std::string text = "a^b~";
  EXPECT_EQ(job.Add(text), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,8:a\\5Eb\\7E|");
  EXPECT_EQ(text, "a^b~");
}

// In the pass-through-marker mode ("${" and "}$") a text holding a start marker is not escaped:
// the marked part is the printer's own. Other text is escaped as usual.
TEST(AddTextElement, TextHoldingAStartMarkerIsNotEscaped) {
  TextElementJob job;
  job.Constant(kParamAdvancedDlg, 201);
  job.Setting(kParamSwitch7, 1);
  job.Setting(kParamSwitch8, 0x247B0000);
  job.Setting(kParamSwitch9, 0x7D240000);
  EXPECT_EQ(job.Add("a^${b"), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,5:a^${b|");
  EXPECT_EQ(job.Add("a^b"), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,5:a\\5Eb|");
}

// A printer code-page table for the font: an escape character in the text, which would start a
// printer command, is sent as a space.
TEST(AddTextElement, EscapeCharacterThroughCodePageTableIsSentAsSpace) {
  test::TestJob job({{"ConstParams", "EscapingType", "1"},
                     {"Escapes", "Text", "{LEN(Data)}:{Data}|"},
                     {"Face", "AnsiToOem", "0"},
                     {"AnsiToOem", "AnsiToOemNum", "1"},
                     {"AnsiToOem", "AnsiToOem0", " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJ"}});
  job.Setting(kParamPageWidth, 800);
  job.Setting(kParamPageHeight, 600);
  job.state()->page_state = 8;
  job.state()->job_flags |= kJobInDocument;
  const std::string text =
      "A\x1b"
      "B";
  EXPECT_EQ(
      AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, text.data(), 3, 0, 0, 100, 1),
      kTextQueued);
  FlushCommandQueue(job.state(), 0xFF, false);
  EXPECT_NE(job.Output().find("3:A B|"), std::string::npos) << job.Output();
}

TEST(AddTextElement, UnsetMagnificationIsOne) {
  TextElementJob job;
  EXPECT_EQ(job.Add("X", 0, 0), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,1:X|");
}

TEST(AddTextElement, TextTooLongForItsCommandIsRefusedNeverCut) {
  struct Case {
    const char* name;
    std::string text;
    std::int32_t result;
  };
  const Case kCases[] = {
      {"a long text fits whole", std::string(2000, 'A'), kTextQueued},
      {"longer than the printer command", std::string(9000, 'A'), kTextRefused},
      {"longer than the work buffer", std::string(kTextWorkBufferLimit + 5, 'A'), kTextRefused},
      // Three bytes an escaped character: it does not fit once escaped.
      {"escaped, longer than the work buffer", std::string(kTextWorkBufferLimit + 5, '^'),
       kTextRefused},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TextElementJob job;
    EXPECT_EQ(job.Add(c.text), c.result);
    std::string out = job.Elements();
    if (c.result == kTextQueued)
      EXPECT_EQ(out, "10,20,1,1," + std::to_string(c.text.size()) + ":" + c.text + "|");
    else
      EXPECT_EQ(out, "");
  }
}

// Families 202 and 213 have the printer fill the date of the first (8008) application identifier
// whose date is all zeros; other families send it as it is.
TEST(AddTextElement, ApplicationIdentifierDateFilledByTheFamily) {
  struct Case {
    std::int32_t family;
    const char* text;
    const char* data;
  };
  const Case kCases[] = {
      {202, "A(8008)000000000000B", "A(8008)\x02TTUEFPQVWZaghB"},
      {213, "(8008)000000000000", "(8008)[YY][MONTH02][DAY02][H024][MIN][SEC]"},
      {213, "(8008)000000000000(8008)000000000000",
       "(8008)[YY][MONTH02][DAY02][H024][MIN][SEC](8008)000000000000"},
      {213, "(8008)000000000001", "(8008)000000000001"},
      {201, "(8008)000000000000", "(8008)000000000000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    test::TestJob job({{"ConstParams", "EscapingType", "0"}, {"Escapes", "Text", "{Data}|"}});
    job.Constant(kParamAdvancedDlg, c.family);
    job.Setting(kParamPageWidth, 800);
    job.Setting(kParamPageHeight, 600);
    job.state()->page_state = 8;
    job.state()->job_flags |= kJobInDocument;
    const std::string text = c.text;
    ASSERT_EQ(AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, text.data(),
                             static_cast<std::int32_t>(text.size()), 0, 0, 100, 1),
              kTextQueued);
    FlushCommandQueue(job.state(), 0xFF, false);
    EXPECT_EQ(job.Output(), std::string(c.data) + "|");
  }
}

}  // namespace
}  // namespace pella::driver
