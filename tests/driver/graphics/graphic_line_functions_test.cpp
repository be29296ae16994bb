// Line and record encodings: known outputs, and random lines decoded back by decoders written
// here from the printers' formats.
#include "driver/graphics/graphic_line_functions.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace pella::graphics {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// ZPL compressed hex: count letters G-Y (1-19) and g-z (20-400) before a character, ',' fills the
// row with zeros. Returns the row of `row_bytes` bytes.
std::string DecodeZpl(const std::string& code, std::size_t row_bytes) {
  std::string hex;
  std::size_t count = 0;
  for (char c : code) {
    if (c >= 'G' && c <= 'Y') {
      count += static_cast<std::size_t>(c - 'F');
    } else if (c >= 'g' && c <= 'z') {
      count += static_cast<std::size_t>(c - 'f') * 20;
    } else if (c == ',') {
      if (count != 0) throw std::runtime_error("count before comma");
      hex.append(row_bytes * 2 - hex.size(), '0');
    } else {
      hex.append(count == 0 ? 1 : count, c);
      count = 0;
    }
  }
  if (hex.size() != row_bytes * 2) throw std::runtime_error("row length");
  std::string row;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    row.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return row;
}

std::string DecodePackBits(const std::string& code) {
  std::string out;
  for (std::size_t i = 0; i < code.size();) {
    const auto header = static_cast<signed char>(code.at(i++));
    if (header >= 0) {
      out.append(code.substr(i, static_cast<std::size_t>(header) + 1));
      if (i + header + 1 > code.size()) throw std::runtime_error("literal past the end");
      i += static_cast<std::size_t>(header) + 1;
    } else {
      if (header == -128) throw std::runtime_error("no-op header");
      out.append(static_cast<std::size_t>(1 - header), code.at(i++));
    }
  }
  return out;
}

std::string DecodeItl(const std::string& code) {
  std::string out;
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    if (c == '*' || c == '+') {
      const int count = static_cast<unsigned char>(code.at(i + 1)) - 31;
      if (count < 1 || count > 95) throw std::runtime_error("run count");
      out.append(static_cast<std::size_t>(count), c == '*' ? '\0' : '\xFF');
      i += 2;
    } else {
      out.push_back(static_cast<char>(std::stoi(code.substr(i, 2), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

// Lines with long runs of 0x00 and 0xFF, short runs of other bytes and noise.
std::string RandomLine(std::mt19937& random, std::size_t length) {
  std::string line;
  while (line.size() < length) {
    const unsigned kind = random() % 4;
    const std::size_t run = 1 + random() % (kind == 0 ? 300 : 5);
    const char byte = kind == 0   ? (random() & 1 ? '\0' : '\xFF')
                      : kind == 1 ? static_cast<char>(random() & 0xFF)
                                  : static_cast<char>(random() % 3 == 0 ? 0 : random() & 0xFF);
    line.append(std::min(run, length - line.size()), byte);
  }
  return line;
}

TEST(PlainEncodings, KnownResults) {
  std::string out;
  ASSERT_TRUE(EncodeHexString(Bytes({0x01, 0xAB}), &out));
  EXPECT_EQ(out, "01AB");
  ASSERT_TRUE(EncodeHexString2(Bytes({0x01, 0xAB}), &out));
  EXPECT_EQ(out, "01:;");
  ASSERT_TRUE(EncodeBit6(Bytes({0xFF}), &out));
  EXPECT_EQ(out, Bytes({0x7F, 0x43}));
  ASSERT_TRUE(EncodeBit6(Bytes({0x80, 0x00, 0x01}), &out));
  EXPECT_EQ(out, Bytes({0x41, 0x40, 0x40, 0x60}));
  ASSERT_TRUE(EncodeBinary(258, 2, true, &out));
  EXPECT_EQ(out, Bytes({0x01, 0x02}));
  ASSERT_TRUE(EncodeBinary(258, 2, false, &out));
  EXPECT_EQ(out, Bytes({0x02, 0x01}));
  ASSERT_TRUE(EncodeBinary(-1, 6, true, &out));
  EXPECT_EQ(out, Bytes({0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_TRUE(EncodeBinary(-1, 6, false, &out));
  EXPECT_EQ(out, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
  ASSERT_TRUE(EncodeBinary(7, 0, true, &out));
  EXPECT_EQ(out, "");
}

TEST(PlainEncodings, OverlongIsRefusedNotCut) {
  std::string out = "old";
  EXPECT_TRUE(EncodeHexString(std::string(2700, 'x'), &out));
  EXPECT_FALSE(EncodeHexString(std::string(2701, 'x'), &out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(EncodeHexString2(std::string(2701, 'x'), &out));
  EXPECT_TRUE(EncodeBit6(std::string(4050, 'x'), &out));   // 5400 groups
  EXPECT_FALSE(EncodeBit6(std::string(4051, 'x'), &out));  // 5402 groups
  EXPECT_FALSE(EncodeBinary(1, 5401, true, &out));
  EXPECT_FALSE(EncodeBinary(1, -1, true, &out));
}

TEST(DovozLine, KnownLines) {
  std::string out;
  ASSERT_TRUE(EncodeDovozLine(Bytes({0xFF, 0xFF, 0x00, 0x00}), 0, &out));
  EXPECT_EQ(out, "JF,");
  ASSERT_TRUE(EncodeDovozLine(std::string(25, '\xAA'), 0, &out));
  EXPECT_EQ(out, "hPA");
  ASSERT_TRUE(EncodeDovozLine(Bytes({0x12, 0x34}), 1, &out));
  EXPECT_EQ(out, ":");
  // Only Flag 1 repeats the previous line.
  ASSERT_TRUE(EncodeDovozLine(Bytes({0x12, 0x34}), 2, &out));
  EXPECT_EQ(out, "1234");
  ASSERT_TRUE(EncodeDovozLine(std::string(3, '\0'), 0, &out));
  EXPECT_EQ(out, ",");
  EXPECT_FALSE(EncodeDovozLine(std::string(2701, '\x01'), 0, &out));
}

TEST(FindZplRun, LiteralStretchEndsAtAnEqualPair) {
  EXPECT_EQ(FindZplRun("ABCCCC").length, 3u);  // A B C, then the run C C C
  EXPECT_FALSE(FindZplRun("ABCCCC").repeated);
  EXPECT_EQ(FindZplRun("CCCX").length, 3u);
  EXPECT_TRUE(FindZplRun("CCCX").repeated);
  EXPECT_EQ(FindZplRun(std::string(500, 'F')).length, 419u);
  EXPECT_EQ(CompressZplLine("ABCCCC"), "ABCIC");
}

TEST(LineCoders, RandomLinesDecodeExactly) {
  std::mt19937 random(107);
  for (int round = 0; round < 300; ++round) {
    const std::size_t length = 1 + random() % 700;
    const std::string line = RandomLine(random, length);
    SCOPED_TRACE(testing::Message() << "round " << round << " length " << length);
    std::string out;
    ASSERT_TRUE(EncodeDovozLine(line, 0, &out));
    EXPECT_EQ(DecodeZpl(out, line.size()), line);
    ASSERT_TRUE(EncodeBlazeLine(line, &out));
    EXPECT_EQ(DecodePackBits(out), line);
    ASSERT_TRUE(EncodeItlLine(line, &out));
    EXPECT_EQ(DecodeItl(out), line);
  }
}

TEST(LineCoders, KnownAndOverlong) {
  std::string out;
  ASSERT_TRUE(EncodeItlLine(Bytes({0x00, 0x00, 0x12}), &out));
  EXPECT_EQ(out, "000012");
  ASSERT_TRUE(EncodeItlLine(Bytes({0xFF, 0xFF, 0xFF}), &out));
  EXPECT_EQ(out, Bytes({'+', 34}));
  ASSERT_TRUE(EncodeBlazeLine(Bytes({1, 1, 1, 2, 3}), &out));
  EXPECT_EQ(out, Bytes({0xFE, 1, 1, 2, 3}));
  // The last byte of a line is coded with what comes before it, never with what lies beyond.
  ASSERT_TRUE(EncodeBlazeLine(Bytes({5, 7, 7}), &out));
  EXPECT_EQ(out, Bytes({0, 5, 0xFF, 7}));
  // Results past the limit are an error, never a cut line.
  std::string noise;
  for (int i = 0; i < 2800; ++i) noise.push_back(static_cast<char>(1 + i % 200));
  EXPECT_FALSE(EncodeItlLine(noise, &out));  // 5600 hex digits
  EXPECT_EQ(out, "");
  std::string alternating;
  for (int i = 0; i < 5400; ++i) alternating.push_back(static_cast<char>(i & 1));
  EXPECT_FALSE(EncodeBlazeLine(alternating, &out));  // 5400 bytes and 43 headers
}

TEST(IntelRecords, TextAndPacking) {
  std::string text;
  ASSERT_TRUE(BuildIntelHexText(Bytes({0x01, 0x02}), 2, 16, 0, &text));
  EXPECT_EQ(text,
            ":02001000"
            "0201"
            "EB");
  ASSERT_TRUE(BuildIntelHexText(Bytes({0x01, 0x02}), 2, 16, 2, &text));
  EXPECT_EQ(text,
            ":02001000"
            "0102"
            "EB");  // type 2: bytes in order, written as type 0
  EXPECT_FALSE(BuildIntelHexText("", -1, 0, 0, &text));
  EXPECT_FALSE(BuildIntelHexText("", 2696, 0, 0, &text));
  // Packed: ';', count 02 (low), address 00 10 (low), data 02 01 (low), checksum EB: all low
  // from the start, so SI first, and SO before the high checksum.
  EXPECT_EQ(PackIntelHexShifted(":020010000201EB"),
            Bytes({';', 15, 0x22, 0x20, 0x30, 0x22, 0x21, 14, 0xEB}));
  // A lone low byte between high ones is marked by DLE; the type pair (00) is dropped.
  EXPECT_EQ(PackIntelHexShifted(":FF01FF00"), Bytes({';', 0xFF, 16, 0x21, 0xFF}));
  const std::string header = BuildIntelHeaderText(20, 300, 1);
  EXPECT_EQ(header,
            ":0A000000"
            "0A00"
            "2C01"
            "1400"
            "0000"
            "0300"
            "A8");
  EXPECT_EQ(BuildIntelHeaderText(20, 300, 0).substr(0, 3), ":0C");
}

TEST(BmpHeader, FieldsLittleEndian) {
  const std::string h = BuildBmpHeader(800, 64, 100);
  ASSERT_EQ(h.size(), 62u);
  const auto u32 = [&h](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(h[at + i]);
    return v;
  };
  EXPECT_EQ(h.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), 862u);
  EXPECT_EQ(u32(10), 62u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 64u);
  EXPECT_EQ(u32(22), 100u);
  EXPECT_EQ(u32(26), 0x00010001u);  // one plane, one bit
  EXPECT_EQ(u32(34), 800u);
  EXPECT_EQ(u32(46), 2u);
  EXPECT_EQ(u32(54), 0u);
  EXPECT_EQ(u32(58), 0x00FFFFFFu);
}

}  // namespace
}  // namespace pella::graphics
