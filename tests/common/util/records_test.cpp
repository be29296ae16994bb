// Replacing in byte buffers, length-prefixed records and big-endian fields. Records are checked
// with a reader written here, independently of the writer: its length digits must always count
// the bytes behind the header.
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "common/util/text.h"

namespace pella {
namespace {

// A tag record: ESC ESC '#', three length digits, then the bytes they count.
std::string Record(const std::string& body) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03zu", body.size());
  return std::string("\x1b\x1b#") + digits + body;
}

// True when the record's length digits count exactly the bytes behind its header.
bool IsWellFormed(const std::string& record) {
  if (record.size() < 6) return false;
  for (int i = 3; i < 6; ++i)
    if (record[i] < '0' || record[i] > '9') return false;
  return std::stoi(record.substr(3, 3)) == static_cast<int>(record.size()) - 6;
}

TEST(RecordsTest, ReplaceInBuffer) {
  struct Case {
    const char* bytes;
    int capacity;
    const char* pattern;
    const char* replacement;
    const char* expected;
  };
  const Case kCases[] = {
      {"hello world", 32, "world", "there", "hello there"},  // same length: in place
      {"a-b-c", 32, "-", "+++", "a+++b-c"},                  // only the first occurrence
      {"abcdef", 32, "cd", "", "abef"},                      // shorter
      {"abc", 32, "c", "xyz", "abxyz"},                      // at the end
      {"abc", 32, "x", "yy", "abc"},                         // not found
      {"abc", 32, "", "yy", "abc"},                          // an empty pattern finds nothing
      {"abc", 5, "b", "xyz", "abc"},                         // 5 is not below the capacity
      {"abc", 6, "b", "xyz", "axyzc"},                       // 5 is
      {"abc", 3, "b", "x", "axc"},                           // same length needs no room
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bytes << ": " << c.pattern << " -> " << c.replacement);
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(c.capacity));
    int length = static_cast<int>(std::strlen(c.bytes));
    std::memcpy(buffer.get(), c.bytes, static_cast<std::size_t>(length));
    int result = ReplaceInBuffer(buffer.get(), length, c.capacity, c.pattern, c.replacement);
    EXPECT_EQ(std::string(buffer.get(), static_cast<std::size_t>(result)), c.expected);
  }
}

TEST(RecordsTest, ReplaceLooksOnlyAtTheGivenLength) {
  char buffer[16] = "abcXYZ";
  EXPECT_EQ(ReplaceInBuffer(buffer, 3, sizeof buffer, "XYZ", "Q"), 3);
  EXPECT_STREQ(buffer, "abcXYZ");
  // Bytes, not text: a NUL inside the buffer does not end the search.
  char bytes[8] = {'a', '\0', 'b', 'c'};
  EXPECT_EQ(ReplaceInBuffer(bytes, 4, sizeof bytes, "bc", "d"), 3);
  EXPECT_EQ(std::string(bytes, 3), std::string("a\0d", 3));
}

TEST(RecordsTest, AppendToLengthPrefixedRecord) {
  struct Case {
    std::string source;
    const char* addition;
    int capacity;
    std::string expected;  // empty: result 0
  };
  const std::string tag = Record("abc");
  const Case kCases[] = {
      {tag, "LEN", 64, Record("abcLEN")},  // raises the length digits
      {std::string("\x1b\x1b#000abc", 9), "LEN", 64, std::string("\x1b\x1b#000abc", 9)},  // 0
      {std::string("\x1b\x1b#007abc", 9), "LEN", 64, std::string("\x1b\x1b#007abc", 9)},  // too big
      {std::string("\x1b\x1b#006abc", 9), "LEN", 64, Record("abcLEN").replace(3, 3, "009")},
      {std::string("\x1b\x1b#-01abc", 9), "LEN", 64, std::string("\x1b\x1b#-01abc", 9)},
      {std::string("\x1b\x1b#0", 4), "LEN", 64, std::string("\x1b\x1b#0", 4)},      // no header
      {Record(std::string(997, 'x')), "LEN", 2048, Record(std::string(997, 'x'))},  // > 999
      {Record(std::string(996, 'x')), "LEN", 2048, Record(std::string(996, 'x') + "LEN")},
      {tag, "LEN", 11, tag},               // the result would not fit
      {tag, "LEN", 12, Record("abcLEN")},  // it fits exactly, no NUL
      {tag, "LEN", 8, ""},                 // not even the record fits
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.source.substr(3) << " + " << c.addition << " in " << c.capacity);
    auto target = std::make_unique<char[]>(static_cast<std::size_t>(c.capacity));
    int result = AppendToLengthPrefixedRecord(target.get(), c.capacity, c.source.data(),
                                              static_cast<int>(c.source.size()), c.addition,
                                              static_cast<int>(std::strlen(c.addition)));
    EXPECT_EQ(result, static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(target.get(), static_cast<std::size_t>(result)), c.expected);
    if (result > 0 && result < c.capacity) {
      EXPECT_EQ(target[result], '\0');
    }
  }
}

TEST(RecordsTest, EmptySourceOrAdditionGivesZero) {
  const std::string tag = Record("abc");
  char target[32];
  EXPECT_EQ(AppendToLengthPrefixedRecord(target, sizeof target, tag.data(), 0, "LEN", 3), 0);
  EXPECT_EQ(AppendToLengthPrefixedRecord(target, sizeof target, tag.data(),
                                         static_cast<int>(tag.size()), "LEN", 0),
            0);
}

TEST(RecordsTest, AppendsInPlace) {
  char buffer[32];
  const std::string tag = Record("ref");
  std::memcpy(buffer, tag.data(), tag.size());
  int length =
      AppendLengthField(buffer, sizeof buffer, buffer, static_cast<int>(tag.size()), "SUB", 12, 7);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), Record("refSUB012007"));
}

TEST(RecordsTest, AppendLengthField) {
  struct Case {
    const char* name;
    int a;
    int b;
    const char* attribute;
  };
  const Case kCases[] = {
      {"LEN", 5, -1, "LEN005"},      // one number
      {"UT8", -1, -1, "UT8"},        // none
      {"SUB", 12, 7, "SUB012007"},   // two
      {"ESC", -1, 4, "ESC004"},      // only the second
      {"FLN", 1234, -1, "FLN1234"},  // a larger number keeps its digits
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.attribute);
    const std::string tag = Record("x");
    char target[64];
    int length = AppendLengthField(target, sizeof target, tag.data(), static_cast<int>(tag.size()),
                                   c.name, c.a, c.b);
    EXPECT_EQ(std::string(target, static_cast<std::size_t>(length)),
              Record(std::string("x") + c.attribute));
  }
}

// Attributes appended one after another until the record is full: every result reads back as a
// well-formed record, a refused append leaves the record exactly as it was, and no write lands
// behind the target's capacity.
TEST(RecordsTest, RandomAppendsKeepRecordsWellFormed) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 200; ++round) {
    const int capacity = 8 + static_cast<int>(random() % 1100);
    auto target = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
    std::string body = "r";
    std::string record = Record(body);
    if (static_cast<int>(record.size()) > capacity) continue;
    std::memcpy(target.get(), record.data(), record.size());
    for (int step = 0; step < 400; ++step) {
      std::string attribute(1 + random() % 40, static_cast<char>('A' + random() % 26));
      int length = AppendToLengthPrefixedRecord(target.get(), capacity, target.get(),
                                                static_cast<int>(record.size()), attribute.data(),
                                                static_cast<int>(attribute.size()));
      std::string after(target.get(), static_cast<std::size_t>(length));
      ASSERT_TRUE(IsWellFormed(after)) << after.substr(0, 6);
      bool fits = record.size() + attribute.size() <= static_cast<std::size_t>(capacity) &&
                  body.size() + attribute.size() <= 999;
      if (fits) body += attribute;
      ASSERT_EQ(after, Record(body));
      record = after;
    }
  }
}

TEST(RecordsTest, WriteBigEndian) {
  struct Case {
    std::uint32_t value;
    int bytes;
    std::string expected;  // with the NUL
  };
  const Case kCases[] = {
      {0x12345678, 4, std::string("\x12\x34\x56\x78\0", 5)},
      {0x12345678, 2, std::string("\x56\x78\0", 3)},              // the low bytes
      {0x12345678, 6, std::string("\0\0\x12\x34\x56\x78\0", 7)},  // bytes above four are 0
      {0xFF, 0, std::string("\0", 1)},                            // only the NUL
  };
  for (const Case& c : kCases) {
    unsigned char buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    WriteBigEndian(c.value, buffer, c.bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.expected.size()), c.expected);
    if (c.expected.size() < sizeof buffer) {
      EXPECT_EQ(buffer[c.expected.size()], 0xEE);
    }
  }
}

}  // namespace
}  // namespace pella
