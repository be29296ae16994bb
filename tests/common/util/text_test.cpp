// Number and text helpers: each behaviour as a table of cases, including the texts that come
// from outside (definitions, settings) at their edges.
#include "common/util/text.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pella {
namespace {

// A copy of the text in a heap block of exactly its size, so that reading past the NUL is caught.
std::unique_ptr<char[]> ExactCopy(const char* text) {
  std::size_t size = std::strlen(text) + 1;
  auto copy = std::make_unique<char[]>(size);
  std::memcpy(copy.get(), text, size);
  return copy;
}

TEST(TextTest, ParseDecimal) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  const Case kCases[] = {
      {"  42", 42},              // leading spaces
      {"-0", 0},                 //
      {"+3", 0},                 // no plus sign
      {"7 ", 7},                 // stops at a space
      {"12x", 12},               // stops at any other character
      {"12,5", 12},              //
      {"", 0},                   //
      {"x", 0},                  //
      {" -7", -7},               //
      {"\t5", 0},                // only ' ' counts as a space
      {"--5", 0},                // one sign only
      {"- 5", 0},                // no space after the sign
      {"2147483647", INT_MAX},   //
      {"-2147483648", INT_MIN},  //
      {"2147483648", INT_MIN},   // wraps in 32 bits
      {"4294967297", 1},         // wraps in 32 bits
      {"99999999999999999999", static_cast<std::int32_t>(1661992959u)},  // long digit runs wrap
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDecimal(ExactCopy(c.text).get()), c.expected);
  }
  EXPECT_EQ(ParseDecimal(nullptr), 0);
}

TEST(TextTest, FormatDecimalPadded) {
  struct Case {
    std::int32_t value;
    int width;
    const char* expected;
  };
  const Case kCases[] = {
      {0, 0, "0"},                                       // zero still has a digit
      {5, 40, "000000000000000000000000000005"},         // width capped at 30
      {-12, 4, "-0012"},                                 // the sign does not count
      {-7, 3, "-007"},                                   //
      {123, 2, "123"},                                   // never cut
      {INT_MIN, 0, "-2147483648"},                       //
      {INT_MIN, 30, "-000000000000000000002147483648"},  // the longest text: 31 characters
      {7, -3, "7"},                                      //
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    char buffer[32];
    EXPECT_EQ(FormatDecimalPadded(c.value, buffer, c.width),
              static_cast<int>(std::strlen(c.expected)));
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(TextTest, FormatUnsignedAndIndexedName) {
  char buffer[32];
  EXPECT_EQ(FormatUnsignedDecimal(4294967295u, buffer), 10);
  EXPECT_STREQ(buffer, "4294967295");
  EXPECT_EQ(FormatUnsignedDecimal(0, buffer), 1);
  EXPECT_STREQ(buffer, "0");

  struct Case {
    const char* word;
    int number;
    const char* expected;
  };
  const Case kCases[] = {
      {"PAPER", 3, "PAPER3"},  //
      {"Tool", 0, "Tool0"},    //
      {"Tool", 9999, "Tool9999"},
      {"Tool", 12345, "Tool2345"},  // the last four digits
      {"Tool", 10005, "Tool5"},     // without leading zeros
      {"", 42, "42"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    FormatIndexedName(buffer, c.word, c.number);
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(TextTest, HexDigits) {
  struct Case {
    std::uint32_t value;
    int digits;
    const char* expected;
  };
  const Case kCases[] = {
      {0x1234, 4, "1234"},          //
      {0xab, 2, "AB"},              // upper case
      {0x1234, 2, "34"},            // exactly that many: the low digits
      {0xABCDEF12, 8, "ABCDEF12"},  //
      {0x5, 10, "0000000005"},      // more digits than the value has
      {0x5, 0, ""},                 //
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(FormatHexDigits(buffer, c.value, c.digits), c.digits < 0 ? 0 : c.digits);
    EXPECT_EQ(std::string(buffer, std::strlen(c.expected)), c.expected);
    EXPECT_EQ(buffer[std::strlen(c.expected)], '#');  // no NUL written
  }

  const std::pair<int, int> kDigitValues[] = {{'0', 0},  {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10},
                                              {'f', 15}, {'g', 0}, {'G', 0},  {' ', 0},  {-1, 0}};
  for (auto [character, value] : kDigitValues) EXPECT_EQ(HexDigitValue(character), value);
}

TEST(TextTest, ParseHexWord) {
  struct Case {
    const char* text;
    int index;
    std::uint16_t expected;
  };
  const Case kCases[] = {
      {"00410042", 0, 0x0041},  //
      {"00410042", 1, 0x0042},  //
      {"ffFF", 0, 0xFFFF},      // either case
      {"12", 0, 0x1200},        // the end counts as zero digits
      {"123456", 1, 0x5600},    // a short last word
      {"1234", 1, 0},           // a word beyond the text
      {"1234", 7, 0},           //
      {"12zz", 0, 0x1200},      // other characters are zero digits
      {"1234", -1, 0},          //
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHexWord(ExactCopy(c.text).get(), c.index), c.expected);
  }
}

TEST(TextTest, ParseBinaryString) {
  EXPECT_EQ(ParseBinaryString("  101"), 5u);
  EXPECT_EQ(ParseBinaryString("1102"), 6u);
  EXPECT_EQ(ParseBinaryString(""), 0u);
  EXPECT_EQ(ParseBinaryString("x1"), 0u);
  EXPECT_EQ(ParseBinaryString(std::string(33, '1').c_str()), 0xFFFFFFFFu);  // shifted out
  EXPECT_EQ(ParseBinaryString(("1" + std::string(32, '0')).c_str()), 0u);
}

TEST(TextTest, RoundUpToMultiple) {
  struct Case {
    std::int32_t value;
    std::int32_t step;
    std::int32_t expected;
  };
  const Case kCases[] = {
      {10, 4, 12},                //
      {12, 4, 12},                // already a multiple
      {1, 8, 8},                  //
      {0, 4, 4},                  // a product of 0 gives the step
      {-5, 4, 4},                 // as does a negative one
      {5, 0, 0},                  // no step
      {1, INT_MAX, INT_MAX},      //
      {INT_MAX, 2, 2},            // the sum wraps negative: the step
      {INT_MIN, -1, 2147483646},  // wraps, without undefined behaviour
      {INT_MAX, INT_MAX, INT_MAX},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.value << " step " << c.step);
    EXPECT_EQ(RoundUpToMultiple(c.value, c.step), c.expected);
  }
}

TEST(TextTest, CharacterClassesAndContains) {
  EXPECT_TRUE(IsNumberChar('0'));
  EXPECT_TRUE(IsNumberChar('9'));
  EXPECT_TRUE(IsNumberChar('-'));
  EXPECT_FALSE(IsNumberChar('+'));
  EXPECT_FALSE(IsNumberChar('.'));
  EXPECT_TRUE(IsBlankChar(' '));
  EXPECT_FALSE(IsBlankChar('\t'));
  EXPECT_FALSE(IsBlankChar('\0'));

  EXPECT_EQ(ContainsText("abc", "b"), 1);
  EXPECT_EQ(ContainsText("abc", ""), 1);  // an empty pattern always occurs
  EXPECT_EQ(ContainsText("", ""), 1);
  EXPECT_EQ(ContainsText("abc", "abcd"), 0);
  EXPECT_EQ(ContainsText("", "a"), 0);
  EXPECT_EQ(ContainsText("aXbc", "bc"), 1);
}

TEST(TextTest, GetListField) {
  struct Case {
    const char* text;
    int field;
    int count;
    const char* expected;
  };
  const Case kCases[] = {
      {"a|b||c", 1, 4, "a"},  //
      {"a|b||c", 3, 4, ""},   // an empty field
      {"a|b||c", 4, 4, "c"},  //
      {"a|b||c", 5, 4, ""},   // no such field
      {"a|b||c", 0, 4, ""},   // fields count from 1
      {"", 1, 1, ""},         // an empty text has one field
      {"|", 2, 2, ""},        //
      {"slow|normal|fast", 2, 3, "normal"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.text << " field " << c.field);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetListField(c.text, buffer, c.field, sizeof buffer), c.count);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(GetListField(c.text, nullptr, c.field, 0), c.count);
    EXPECT_EQ(ListFieldView(c.text, c.field), c.expected);
  }
}

TEST(TextTest, GetListFieldCutsToTheBuffer) {
  char buffer[4];
  EXPECT_EQ(GetListField("abcdef|x", buffer, 1, sizeof buffer), 2);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(GetListField("abcdef|x", buffer, 2, 1), 2);  // room for the NUL only
  EXPECT_STREQ(buffer, "");
}

TEST(TextTest, ParseNumberList) {
  constexpr std::int32_t kFill = 255;
  struct Case {
    const char* text;
    int slots;
    int result;
    std::vector<std::int32_t> stored;
  };
  const Case kCases[] = {
      {"1..4,6,8", 10, 6, {1, 2, 3, 4, 6, 8}},  // ranges and single numbers
      {"3..1", 10, 0, {}},                      // a backwards range stores nothing
      {"3..1,5", 10, 1, {5}},                   // and the list goes on
      {"1;2", 10, -1, {}},                      // an unknown separator
      {"1,2,3,4,5", 3, 2, {1, 2}},              // stops with one slot left for the end mark
      {"1..9", 4, 3, {1, 2, 3}},                // a range stops there too
      {"", 10, 0, {}},                          //
      {"5", 10, 1, {5}},                        //
      {"1, 2 ,3", 10, 3, {1, 2, 3}},            // spaces around the separators
      {"1 .. 3", 10, 3, {1, 2, 3}},             //
      {"-3..-1", 10, 3, {-3, -2, -1}},          // negative numbers
      {"1,,2", 10, 2, {1, 2}},                  // separators up to the next number are skipped
      {",", 10, 1, {0}},                        // a missing number reads as 0
      {"7", 1, 0, {}},                          // one slot: only the end mark
      {"2147483646..2147483647", 10, 2, {2147483646, 2147483647}},  // no overflow at the top
      {"12345678901", 10, -1, {}},  // ten characters per number, the eleventh is
                                    // not a separator
      {"1x", 10, -1, {}},           //
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    auto values = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(c.slots));
    int result = ParseNumberList(ExactCopy(c.text).get(), values.get(), c.slots, kFill);
    EXPECT_EQ(result, c.result);
    if (result < 0) continue;
    for (int i = 0; i < c.slots; ++i) {
      std::int32_t expected = i < static_cast<int>(c.stored.size()) ? c.stored[i] : kFill;
      EXPECT_EQ(values[i], expected) << "slot " << i;
    }
  }
}

TEST(TextTest, ParseNumberListWithoutSlotsWritesNothing) {
  std::int32_t untouched = 42;
  EXPECT_EQ(ParseNumberList("1,2", &untouched, 0, -1), 0);
  EXPECT_EQ(untouched, 42);
}

}  // namespace
}  // namespace pella
