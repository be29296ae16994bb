// Domino coder messages: element text with field specifications turned into the message and the
// binary header. Expected headers are written field by field from the wire layout
// (domino_header.h), not by the encoder.
#include "driver/templates/domino_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/driver/templates/domino_header.h"

namespace pella::tmpl {
namespace {

using namespace test::domino;

struct Encoded {
  DominoResult result;
  std::string message;
  std::string header;
};

// Encodes into a message area of exactly `capacity` bytes (the sanitizers see any write past it).
Encoded Encode(const std::string& text, int capacity = 5400) {
  std::vector<unsigned char> area(static_cast<std::size_t>(capacity));
  DominoHeader header;
  DominoMessage message{area.data(), capacity, 0};
  DominoResult result = ParseDominoFields(&header, &message, text);
  EXPECT_LE(message.length, capacity);
  EXPECT_LE(header.length, kDominoHeaderCapacity);
  // Measuring without a text gives the same length and header.
  DominoHeader measured_header;
  DominoMessage measured{nullptr, capacity, 0};
  EXPECT_EQ(ParseDominoFields(&measured_header, &measured, text), result);
  if (result == kDominoOk) {
    EXPECT_EQ(measured.length, message.length);
    EXPECT_EQ(std::string(measured_header.bytes, measured_header.bytes + measured_header.length),
              std::string(header.bytes, header.bytes + header.length));
  }
  return {result, std::string(area.begin(), area.begin() + message.length),
          std::string(header.bytes, header.bytes + header.length)};
}

TEST(DominoFieldsTest, MessagesAndHeaders) {
  const std::string k99(99, 'x');
  const std::string k100(100, 'x');
  struct Case {
    std::string text;
    std::string message;
    std::string header;
    const char* name;
  };
  // clang-format off
  const Case kCases[] = {
      {"Batch {I:1,4,1,0,0}", "Batch 0001", Counter(Header(), 7, 4, "000000001", 0, 0),
       "a counter after six characters"},
      {"{T:\"DD.OO.YY\"}", "EF.GH.IJ", Text(Header(), 1, 8), "a date in a text field"},
      {"a{{b}c", "a{b}c", Header(), "a doubled brace is one brace; a lone closing brace stays"},
      {"x{I:1,4,1,0,0,0}y", "xy", Header(), "seven sub-fields: dropped"},
      {"x{T:" + k100 + "}y", "xy", Header(), "a sub-field of 100 characters: dropped"},
      {"{T:" + k99 + "}", k99, Text(Header(), 1, 99), "99 characters are kept"},
      {"{FX:Name,3}", "   ", Fill(Header(), 1, 3, "Name"), "a fill lengthens the header"},
      {"ab{FP:\"Twenty-one letters!!\",2}",  "ab  ",
       Fill(Header(), 3, 2, "Twenty-one letters!!"), "a name of exactly 20 characters"},
      {"{FP:NameOfTwentyThreeChars,1}", " ", Fill(Header(), 1, 1, "NameOfTwentyThreeChars"),
       "a longer name is split after 20"},
      {"{FP:" + std::string(45, 'n') + ",1}", " ", Fill(Header(), 1, 1, std::string(40, 'n')),
       "a name is cut to 40"},
      {"{SB2:123,C,5}", "123", Barcode(Header(), 2, 1, 3, 'C', "005"), "second barcode"},
      {"n{SB1:\"DD\",Month,1234}", "nEF", Barcode(Header(), 1, 2, 2, 'M', "999"),
       "first barcode: codes translated, first letter, number clamped"},
      {"{SX1:9,,-3}", "9", Barcode(Header(), 1, 1, 1, 'D', "000"),
       "an empty type keeps D, a negative number is 0"},
      {"{I:-5,3,0,200,300}", "000", Counter(Header(), 1, 3, "000000001", 127, 255),
       "start below 0, step 0 and values above their ranges clamped"},
      {"{I:1,2,99999999999999,-7,0}", "01", Counter(Header(), 1, 2, "999999999", 0xFF, 0),
       "fourteen nines saturate to the largest step; value A down to -1"},
      {"{I:12345,3,1,0,0}", "12345", Counter(Header(), 1, 3, "000000001", 0, 0),
       "a start value wider than the counter keeps its digits"},
      {"a{I:1,0,1,0,0}b{T:\"\"}c", "abc", Header(), "width 0 and empty data add nothing"},
      {"{T:\"a, b:{c}\"}", "a, b:{c}", Text(Header(), 1, 8), "quoted separators and braces"},
      {"{ T : \"X\" }", "X", Text(Header(), 1, 1), "spaces outside quotes dropped"},
      {"{ {T:Z}", "Z", Text(Header(), 1, 1), "an opening brace inside a field is dropped"},
      {"{Q:1}{T:a,b}{SB3:1,C,1}{F:n,3}{}", "", Header(), "unknown kinds and counts: dropped"},
      {"ab{T:cd", "ab", Header(), "a field left open is dropped"},
      {"{T:x}{FP:n,2}", "x  ", Fill(Header(), 2, 2, "n"), "a fill after a text takes its place"},
      {"{SB1:1,A,1}{SB2:22,B,2}{I:3,1,1,1,1}{T:4}",
       "12234", Text(Counter(Barcode(Barcode(Header(), 1, 1, 1, 'A', "001"), 2, 2, 2, 'B', "002"),
                             4, 1, "000000001", 1, 1), 5, 1),
       "every slot in one message"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Encoded encoded = Encode(c.text);
    EXPECT_EQ(encoded.result, kDominoOk);
    EXPECT_EQ(encoded.message, c.message);
    EXPECT_EQ(encoded.header, c.header);
  }
}

TEST(DominoFieldsTest, DateCodes) {
  struct Case {
    const char* text;
    const char* translated;
  };
  const Case kCases[] = {
      {"DD.OO.YY", "EF.GH.IJ"},
      {"RRR HH", "RST AB"},
      {"MM:SS", "CD:de"},
      {"I NN P X C", "Y NO P X Q"},
      {"KKKJJJLLL", "KLMUVWabc"},
      {"D.RR.KK", " .  .  "},    // a code's first letter without the rest becomes a space
      {"DDD", "EF "},            // one code, then a lone first letter
      {"Day 7 dd", " ay 7 dd"},  // a lone D is a space; lower case and other letters stay
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    TranslateDominoDateCodes(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(text, c.translated);
  }
}

// Numbers stop growing instead of wrapping, so a long run of digits stays beyond every bound.
TEST(DominoFieldsTest, NumbersSaturate) {
  struct Case {
    std::string text;
    std::int64_t at_least;
    std::int64_t at_most;
  };
  const std::string nines(30, '9');
  const Case kCases[] = {
      {"", 0, 0},
      {"-", 0, 0},
      {"+12x3", 12, 12},
      {"-7", -7, -7},
      {"0042", 42, 42},
      {nines, kDominoMaxCounterValue + 1, INT64_MAX},
      {"-" + nines, INT64_MIN + 1, -kDominoMaxCounterValue - 1},
      {std::string(19, '9') + "12", kDominoMaxCounterValue + 1, INT64_MAX},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::int64_t value = ParseDominoNumber(c.text);
    EXPECT_GE(value, c.at_least);
    EXPECT_LE(value, c.at_most);
  }
}

// The header holds start positions and lengths in one byte each, and the message has an area:
// a field the header could not address, or a message that would pass the area, fails whole.
TEST(DominoFieldsTest, FieldsBeyondOneByteOrTheAreaFail) {
  const std::string k254(254, '.');
  const std::string k255(255, '.');
  struct Case {
    std::string text;
    int capacity;
    DominoResult result;
    const char* name;
  };
  const Case kCases[] = {
      {k254 + "{T:x}", 5400, kDominoOk, "a field at position 255"},
      {k255 + "{T:x}", 5400, kDominoTooLong, "a field at position 256"},
      {k255 + "{T:}", 5400, kDominoOk, "an empty field there adds nothing"},
      {k255 + "{Q:x}", 5400, kDominoOk, "nor does a dropped one"},
      {"{I:1,255,1,0,0}", 5400, kDominoOk, "a counter 255 wide"},
      {"{I:1,256,1,0,0}", 5400, kDominoTooLong, "a counter 256 wide"},
      {"{I:1,99999999999,1,0,0}", 5400, kDominoTooLong, "a counter far wider than the area"},
      {"{I:1," + std::string(40, '9') + ",1,0,0}", 5400, kDominoTooLong,
       "a counter width of forty nines"},
      {"{FP:n," + std::string(25, '9') + "}", 5400, kDominoTooLong, "a fill width of 25 nines"},
      {"{FP:n,256}", 5400, kDominoTooLong, "a fill 256 wide"},
      {"{FP:n,5401}", 5400, kDominoTooLong, "a fill wider than the area"},
      {"{FP:n,10}", 9, kDominoTooLong, "a fill that passes a small area"},
      {"{I:1,10,1,0,0}", 9, kDominoTooLong, "a counter that passes a small area"},
      {"{T:0123456789}", 9, kDominoTooLong, "a text that passes a small area"},
      {"0123456789", 9, kDominoTooLong, "plain text that passes a small area"},
      {"012345678", 9, kDominoOk, "plain text that fills it"},
      {std::string(6000, 'a'), 5400, kDominoTooLong, "element text longer than the area"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.text, c.capacity).result, c.result);
  }
}

}  // namespace
}  // namespace pella::tmpl
