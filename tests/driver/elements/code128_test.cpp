// Code 128 symbol values built from text (sets, automatic choice, check value, refusal of bytes
// no set encodes) and value streams written in each of the 24 printer notations.
#include "driver/elements/code128.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pella::driver {
namespace {

using Bytes = std::string;

// The check value of the Code 128 standard: start + each value times its position, mod 103.
unsigned char CheckOf(const std::vector<unsigned char>& values) {
  int sum = values[0];
  for (size_t i = 1; i < values.size(); ++i) sum += values[i] * static_cast<int>(i);
  return static_cast<unsigned char>(sum % 103);
}

// A stream with its check value appended.
std::vector<unsigned char> Stream(std::vector<unsigned char> values) {
  values.push_back(CheckOf(values));
  return values;
}

Bytes Convert(const std::vector<unsigned char>& values, int notation, int barcode_id = 11) {
  std::vector<unsigned char> out(values.size() * kCode128BytesPerValue + 1, 0xEE);
  const int n = ConvertCode128Values(out.data(), values.data(), static_cast<int>(values.size()),
                                     notation, barcode_id);
  EXPECT_GE(n, 0);
  return n < 0 ? Bytes("<refused>") : Bytes(out.begin(), out.begin() + n);
}

// Start B "AC" (check value 1, the character '!') and start C, FNC1, 12, 34 (check value 24).
struct NotationCase {
  int notation;
  Bytes start_b_text;  // 104, 'A', 'C', check
  Bytes start_c_fnc1;  // 105, FNC1, 12, 34, check
};
// clang-format off
const NotationCase kNotationCases[] = {
  { 0, ">HAC",                      ">I>F1234"},
  { 1, "AC",                        "1234"},
  { 2, "BAC",                       "C&G1234"},
  { 3, ">:AC",                      ">;>81234"},
  { 4, "[U:CODEB]AC",               "[U:CODEC][U:FNC1]1234"},
  { 5, ">6AC",                      ">5>81234"},
  { 6, "AC",                        "\x1A\x1A" "11234"},
  { 7, "AC",                        "1234"},
  { 8, "AC",                        "<FNC1>1234"},
  { 9, "AC",                        "\x80" "1234"},
  {10, "/6AC!",                     "/5123424"},          // the check value is written
  {11, "!104AC",                    "!105!1021234"},
  {12, "AC",                        "\x0E!1234"},
  {13, "AC",                        "??11234"},
  {14, "\x88" "AC",                 "\x89" "1234"},
  {15, "AC",                        "\"F1\"1234"},
  {16, "BAC",                       "C&G1234"},
  {17, "AC",                        "^381234"},
  {18, "AC",                        "\x86" "1234"},
  {19, "#8AC",                      "#9#61234"},
  {20, "*BAC",                      "*C*081234"},
  {21, "AC",                        "%1021234"},
  {22, "AC",                        "\\11234"},
  {23, "\\<C128_START_B>AC",        "\\<C128_START_C>\\<C128_FNC1>1234"},
};
// clang-format on

TEST(Code128Notations, EveryNotationWritesStartDataAndFnc1InItsForm) {
  const auto start_b = Stream({104, 'A' - 32, 'C' - 32});
  const auto start_c = Stream({105, 102, 12, 34});
  ASSERT_EQ(start_b.back(), 1);
  ASSERT_EQ(start_c.back(), 24);
  for (const NotationCase& c : kNotationCases) {
    SCOPED_TRACE("notation " + std::to_string(c.notation));
    EXPECT_EQ(Convert(start_b, c.notation), c.start_b_text);
    EXPECT_EQ(Convert(start_c, c.notation), c.start_c_fnc1);
  }
}

// Single cases: the sets a stream moves through, the protected characters, refusals.
struct StreamCase {
  const char* what;
  std::vector<unsigned char> values;  // check value included
  int notation;
  int barcode_id;
  Bytes expected;
};
// clang-format off
const StreamCase kStreamCases[] = {
  {"SHIFT: one value in set B, then set A again",
   {103, 98, 65, 34, 0},           1, 11, "aB"},
  {"set A LF goes as LF (for the field's escaping), NUL as nothing",
   {103, 74, 64, 33, 0},           6, 11, "\nA"},
  {"notation 13 triples '?' and doubles '\"'",
   {104, 31, 2, 0},               13, 11, "???\"\""},
  {"notation 3: '~' in set B",
   {104, 94, 0},                   3, 11, ">:>="},
  {"notation 3: set A '>' is protected, '?' is a digit pair",
   {103, 30, 31, 0},               3, 11, ">9>031"},
  {"notation 15, EAN128: FNC1 is the byte 6",
   {105, 102, 12, 0},             15, 26, "\x06" "12"},
  {"notation 10: a data '/' is doubled",
   {104, 15, 33, 0},              10, 11, "/6//A" "\x20"},
  {"notation 10: FNC1 has no form",
   {105, 102, 12, 0},             10, 11, "/512" "00"},
  {"notation 2: the data '&' is one '&'",
   {104, 6, 0},                    2, 11, "B&"},
  {"notation 11 drops a data '!'",
   {104, 1, 33, 0},               11, 11, "!104A"},
  {"notation 4: a data '[' and set-A control characters by their numbers",
   {103, 59, 74, 77, 64, 91, 0},   4, 11, "[U:CODEA][U:$005B][U:$000A][U:$000D][U:$0000][U:$001B]"},
  {"notation 9: set B DEL goes as DEL (for the field's escaping), FNC4 as 0x83",
   {104, 95, 100, 0},              9, 11, "\x7F\x83"},
  {"notation 23: code-set changes by value",
   {104, 99, 12, 100, 33, 0},     23, 11, "\\<C128_START_B>\\<C128_C>12\\<C128_B>A"},
  {"notation 24 and above is the data-only notation",
   {104, 33, 0},                  24, 11, "A"},
  {"SHIFT changes the set for the next value only",
   {104, 98, 65, 65, 0},           7, 11, "\x01" "a"},
  {"first value no start value",
   {33, 34, 0},                    0, 11, ""},
  {"empty stream",
   {},                             0, 11, ""},
};
// clang-format on

TEST(Code128Notations, StreamCases) {
  for (const StreamCase& c : kStreamCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(c.values, c.notation, c.barcode_id), c.expected);
  }
}

TEST(Code128Notations, ValueNoSetHasIsRefusedNotWritten) {
  // 106 and up are no Code 128 values: the whole stream is refused, in data or as check value.
  for (const auto& values :
       {std::vector<unsigned char>{104, 33, 106, 5}, std::vector<unsigned char>{104, 33, 255}}) {
    std::vector<unsigned char> out(values.size() * kCode128BytesPerValue);
    for (int notation = 0; notation < kNotationCount; ++notation)
      EXPECT_EQ(ConvertCode128Values(out.data(), values.data(), static_cast<int>(values.size()),
                                     notation, 11),
                kCode128Refused)
          << notation;
  }
}

TEST(Code128Notations, NoValueWritesMoreThanItsRoom) {
  unsigned char out[kCode128BytesPerValue];
  for (int notation = 0; notation < kNotationCount; ++notation)
    for (int set = kCode128SetA; set <= kCode128SetC; ++set)
      for (int value = 0; value <= kCode128MaxValue; ++value)
        for (int id : {11, 26})
          EXPECT_LE(ConvertCode128Value(out, value, set, notation, id), kCode128BytesPerValue);
}

std::vector<unsigned char> Build(const Bytes& text, int set, int capacity = 64) {
  std::vector<unsigned char> out(static_cast<size_t>(capacity));
  const int n = BuildCode128Values(reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<int>(text.size()), out.data(), capacity, set);
  if (n < 0) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

struct BuildCase {
  const char* what;
  Bytes text;
  int set;
  std::vector<unsigned char> values;  // without the check value; empty: refused
};
// clang-format off
const BuildCase kBuildCases[] = {
  {"four digits or more go in set C",    "12345678",         kCode128SetAuto, {105, 12, 34, 56, 78}},
  {"a short digit run stays in set B",   "AB12",             kCode128SetAuto, {104, 33, 34, 17, 18}},
  {"three digits stay in set B",         "A123",             kCode128SetAuto, {104, 33, 17, 18, 19}},
  {"letters, then set C for the digits", "AB1234",           kCode128SetAuto, {104, 33, 34, 99, 12, 34}},
  {"a control byte chooses set A",       "\tA",              kCode128SetAuto, {103, 73, 100, 33}},
  {"FNC1 188 opens a set-C run",         "\xBC" "1234",      kCode128SetAuto, {105, 102, 12, 34}},
  {"FNC1 128 the same",                  "\x80" "1234",      kCode128SetAuto, {105, 102, 12, 34}},
  {"set C takes both FNC1 bytes",        "\xBC" "12\x80" "34", kCode128SetC,  {105, 102, 12, 102, 34}},
  {"set A FNC4 is 101",                  "\xBF" "A",         kCode128SetA,    {103, 101, 33}},
  {"set B FNC4 is 100",                  "\xBF" "a",         kCode128SetB,    {104, 100, 65}},
  {"FNC2, FNC3 in set B",                "\xBD\xBE",         kCode128SetB,    {104, 97, 96}},
  {"set A control byte",                 "\r",               kCode128SetA,    {103, 77}},
  {"lower case has no set-A value",      "a",                kCode128SetA,    {}},
  {"control byte has no set-B value",    "\x01",             kCode128SetB,    {}},
  {"byte 0xC0 has no value in any set",  "A\xC0",            kCode128SetAuto, {}},
  {"byte 0x85 the same",                 "\x85",             kCode128SetB,    {}},
  {"a letter has no set-C value",        "12A4",             kCode128SetC,    {}},
  {"empty text: start and check only",   "",                 kCode128SetA,    {103}},
  {"an unpaired digit in set C",         "123",              kCode128SetC,    {}},
};
// clang-format on

TEST(Code128Values, BuiltFromTextWithCheckValueOrRefused) {
  for (const BuildCase& c : kBuildCases) {
    SCOPED_TRACE(c.what);
    const auto built = Build(c.text, c.set);
    if (c.values.empty()) {
      EXPECT_TRUE(built.empty());
      continue;
    }
    EXPECT_EQ(built, Stream(c.values));
  }
}

TEST(Code128Values, CapacityTooSmallIsRefused) {
  EXPECT_EQ(Build("12345678", kCode128SetAuto, 5), std::vector<unsigned char>{});
  EXPECT_EQ(Build("12345678", kCode128SetAuto, 6).size(), 6u);
  // The worst case fits 2 x length + 2 values: each byte forces a change of set.
  const Bytes worst =
      "a\x01"
      "a\x01"
      "a\x01";
  EXPECT_EQ(Build(worst, kCode128SetAuto, 2 * 6 + 2).size(), 2u * 6 + 1);
}

TEST(Code128Values, FncEscapesResolved) {
  unsigned char text[] = "\\1AB\\4\\5\\";
  const int n = UnescapeFncCodes(text, 9);
  EXPECT_EQ(Bytes(reinterpret_cast<char*>(text), static_cast<size_t>(n)), Bytes("\xBC"
                                                                                "AB\xBF\\5\\"));
}

TEST(Code128Values, HumanReadableTextOfBuiltValues) {
  const auto values = Build(
      "AB\x01"
      "123456",
      kCode128SetAuto);
  ASSERT_FALSE(values.empty());
  // The data-only notation shows printable characters and digit pairs, not control bytes.
  EXPECT_EQ(Convert(values, kNotationDataOnly), "AB123456");
}

// A fragment is judged byte by byte: what the whole text decides (set C's digit pairs) is left
// to the joined text, and the automatic choice takes what either set A or set B takes.
TEST(Code128Values, FragmentEncodableByteByByte) {
  struct Case {
    Bytes text;
    std::int32_t set;
    bool encodable;
  };
  const Case cases[] = {
      {"abc", kCode128SetA, false},        {"ABC\x01", kCode128SetA, true},
      {"ab\x01", kCode128SetB, false},    {"ab\x01", kCode128SetAuto, true},
      {"AB\xE9", kCode128SetAuto, false}, {"A\xBC" "1", kCode128SetAuto, true},
      {"123", kCode128SetC, true},         {"12A4", kCode128SetC, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Code128TextEncodable(reinterpret_cast<const unsigned char*>(c.text.data()),
                                   static_cast<std::int32_t>(c.text.size()), c.set),
              c.encodable)
        << c.text << " in set " << c.set;
}

}  // namespace
}  // namespace pella::driver
