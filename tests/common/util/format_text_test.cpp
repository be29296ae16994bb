// The small formatter: every directive as a table, and the capacity that bounds every write.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/util/text.h"

namespace pella {
namespace {

struct Case {
  const char* format;
  std::uint32_t argument;  // passed as a 32-bit value, as the callers do
  const char* expected;
};

const Case kCases[] = {
    {"%x", 5, "05"},                 // at least two digits
    {"%x", 0x1234, "1234"},          // no leading zeros beyond two
    {"%X", 0, "00"},                 //
    {"%x", 0x100, "100"},            //
    {"%x", 0xFFFFFFFF, "FFFFFFFF"},  // at most eight
    {"%x", 0xabc, "ABC"},            // upper case for %x too
    {"%b", 0, "false"},              //
    {"%b", 7, "true"},               //
    {"%c", 'A', "A"},                //
    {"%d", static_cast<std::uint32_t>(-5), "-5"},
    {"%d", 0x80000000u, "-2147483648"},  // the smallest value
    {"%l", 42, "42"},                    //
    {"%u", 0xFFFFFFFF, "4294967295"},    //
    {"%f", 0x180, "1.5"},                // trailing zeros dropped
    {"%f", static_cast<std::uint32_t>(-0x80), "-0.5"},
    {"%f", 0x100, "1"},                 // no fraction
    {"%f", 0x140, "1.25"},              //
    {"%f", 1, "0.004"},                 // the smallest fraction, rounded
    {"%f", 0xFF, "0.996"},              // the largest fraction
    {"%f", 0x80000000u, "-8388608"},    // the smallest value, without overflow
    {"%f", 0x7FFFFFFF, "8388607.996"},  //
    {"%%", 0, "%"},                     // any other character stands for itself
    {"%q", 0, "q"},                     //
    {"abc%", 0, "abc"},                 // a '%' at the end writes nothing
    {"x=%d;", 12, "x=12;"},             // other characters are copied
    {"", 0, ""},                        //
};

TEST(FormatTextTest, Directives) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.argument);
    char buffer[32];
    int length = FormatText(buffer, sizeof buffer, c.format, c.argument);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
  }
}

TEST(FormatTextTest, StringsAndSeveralArguments) {
  char buffer[64];
  EXPECT_EQ(FormatText(buffer, sizeof buffer, "%s=%d|%x", "Speed", 4, 255u), 10);
  EXPECT_STREQ(buffer, "Speed=4|FF");
  EXPECT_EQ(FormatText(buffer, sizeof buffer, "[%s]", static_cast<const char*>(nullptr)), 2);
  EXPECT_STREQ(buffer, "[]");
}

// Every directive stops at the capacity: the text is cut, NUL-terminated inside the buffer, and
// nothing behind the capacity is touched.
TEST(FormatTextTest, NeverWritesPastTheCapacity) {
  const std::string long_text(100, 'a');
  struct Bounded {
    std::size_t capacity;
    const char* format;
    const char* expected;
  };
  const Bounded kCases[] = {
      {3, "hello", "he"},  //
      {1, "hello", ""},    // room for the NUL only
      {4, "%s", "aaa"},    //
      {5, "%x", "FFFF"},   // cut inside a number
      {6, "%d", "-2147"},  //
      {4, "%f", "-83"},    //
      {6, "%b", "false"},  //
      {3, "%b", "fa"},     //
  };
  for (const Bounded& c : kCases) {
    SCOPED_TRACE(c.format);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    int length = 0;
    if (std::strcmp(c.format, "%s") == 0)
      length = FormatText(buffer, c.capacity, c.format, long_text.c_str());
    else if (std::strcmp(c.format, "%x") == 0)
      length = FormatText(buffer, c.capacity, c.format, 0xFFFFFFFFu);
    else if (std::strcmp(c.format, "%b") == 0)
      length = FormatText(buffer, c.capacity, c.format, 0);
    else
      length = FormatText(buffer, c.capacity, c.format, 0x80000000u);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
    for (std::size_t i = c.capacity; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
}

TEST(FormatTextTest, ZeroCapacityWritesNothing) {
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(FormatText(buffer, 0, "abc"), 0);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(FormatText(nullptr, 10, "abc"), 0);
}

}  // namespace
}  // namespace pella
