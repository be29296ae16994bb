// Encoding 20: the varint and escape rules, round trips through a decoder written here, and the
// exact output of the coder against a plain reference that tries every distance.
#include "driver/graphics/encode_lz.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "tests/driver/graphics/encoder_test_util.h"

namespace pella::graphics {
namespace {

using test::Bytes;
using test::Hex;

Bytes Compress(const Bytes& input) {
  Bytes output(LzCompressBound(input.size()));
  const std::size_t length = CompressLzGraphic(input.data(), output.data(), input.size(),
                                               output.size());
  output.resize(length);
  return output;
}

std::uint32_t ReadVarint(const Bytes& code, std::size_t* pos) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    if (*pos >= code.size()) throw std::runtime_error("varint ends early");
    const unsigned char b = code[(*pos)++];
    value = value << 7 | (b & 0x7Fu);
    if (!(b & 0x80)) return value;
  }
  throw std::runtime_error("varint too long");
}

Bytes Decompress(const Bytes& code) {
  Bytes out;
  if (code.empty()) return out;
  const unsigned char escape = code[0];
  for (std::size_t pos = 1; pos < code.size();) {
    const unsigned char b = code[pos++];
    if (b != escape) {
      out.push_back(b);
      continue;
    }
    if (pos >= code.size()) throw std::runtime_error("escape at the end");
    if (code[pos] == 0x00) {
      ++pos;
      out.push_back(escape);
      continue;
    }
    const std::uint32_t length = ReadVarint(code, &pos);
    const std::uint32_t distance = ReadVarint(code, &pos);
    if (distance < length || distance > out.size()) throw std::runtime_error("bad reference");
    const std::size_t from = out.size() - distance;
    for (std::uint32_t i = 0; i < length; ++i) out.push_back(out[from + i]);
  }
  return out;
}

// The coder's rule written out plainly: at each position try every distance from 3 to
// min(position, 100000); the longest match (at most the distance and the bytes left) wins, the
// first distance reaching a length keeps it.
Bytes ReferenceCompress(const Bytes& in) {
  Bytes out;
  if (in.empty()) return out;
  std::size_t counts[256] = {};
  for (unsigned char b : in) ++counts[b];
  unsigned escape = 0;
  for (unsigned v = 1; v < 256; ++v)
    if (counts[v] < counts[escape]) escape = v;
  out.push_back(static_cast<unsigned char>(escape));
  auto literal = [&](unsigned char b) {
    out.push_back(b);
    if (b == escape) out.push_back(0);
  };
  std::size_t q = 0;
  while (in.size() - q > 3) {
    const std::size_t left = in.size() - q;
    std::size_t best = 3, best_distance = 0;
    for (std::size_t d = 3; d <= std::min<std::size_t>(q, 100000); ++d) {
      std::size_t length = 0;
      const std::size_t limit = std::min(d, left);
      while (length < limit && in[q + length] == in[q - d + length]) ++length;
      if (length > best) {
        best = length;
        best_distance = d;
      }
    }
    const bool take = best >= 8 || (best == 4 && best_distance < 128) ||
                      (best == 5 && best_distance <= 0x3FFF) || best == 6 || best == 7;
    if (best_distance != 0 && take) {
      out.push_back(static_cast<unsigned char>(escape));
      unsigned char varint[5];
      out.insert(out.end(), varint, varint + WriteVarint7(static_cast<std::uint32_t>(best), varint));
      out.insert(out.end(), varint,
                 varint + WriteVarint7(static_cast<std::uint32_t>(best_distance), varint));
      q += best;
    } else {
      literal(in[q++]);
    }
  }
  while (q < in.size()) literal(in[q++]);
  return out;
}

Bytes RandomBytes(std::size_t n, unsigned seed, unsigned alphabet = 256) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random() % alphabet);
  return bytes;
}

TEST(WriteVarint7, FewestGroupsMostSignificantFirst) {
  struct Case {
    std::uint32_t value;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, Hex("00")},        {127, Hex("7F")},          {128, Hex("81 00")},
      {300, Hex("82 2C")},   {100000, Hex("86 8D 20")}, {0xFFFFFFFF, Hex("8F FF FF FF 7F")},
  };
  for (const Case& c : cases) {
    unsigned char out[5];
    const int n = WriteVarint7(c.value, out);
    EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.value;
  }
}

TEST(CompressLzGraphic, EscapeIsTheRarestLowestByte) {
  Bytes input;
  for (int v = 0; v < 256; ++v) input.push_back(static_cast<unsigned char>(v));
  for (int v = 0; v < 256; ++v)
    if (v != 7 && v != 9) input.push_back(static_cast<unsigned char>(v));
  // 7 and 9 occur once, every other value twice: 7 is the escape, and the input's 7 is E 00.
  const Bytes code = Compress(input);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code[0], 7);
  EXPECT_EQ(Bytes(code.begin() + 1, code.begin() + 11), Hex("00 01 02 03 04 05 06 07 00 08"));
  EXPECT_EQ(Decompress(code), input);
}

TEST(CompressLzGraphic, MatchesAreTakenByLengthAndDistance) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes code;
  };
  // "abcdX" then "abcd" again: a match of 4 at distance 5 (below 128) is taken.
  const Case cases[] = {
      {"short near match", Hex("61 62 63 64 58 61 62 63 64 21 21 21"),
       Hex("00 61 62 63 64 58 00 04 05 21 21 21")},
      {"three left are literals", Hex("61 62 63"), Hex("00 61 62 63")},
      // Distances grow with the data: 4 at 4, 8 at 8, then the 4 bytes left match at 4.
      {"a run", Bytes(20, 0x41), Hex("00 41 41 41 41 00 04 04 00 08 08 00 04 04")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Compress(c.input), c.code);
  }
}

TEST(CompressLzGraphic, SameOutputAsTryingEveryDistance) {
  struct Case {
    const char* name;
    Bytes input;
  };
  Bytes far_matches = RandomBytes(17500, 5);
  // Copies at distances that only the longer lengths may use (4 beyond 127, 5 beyond 16383).
  std::copy(far_matches.begin() + 100, far_matches.begin() + 104, far_matches.begin() + 600);
  std::copy(far_matches.begin() + 200, far_matches.begin() + 205, far_matches.begin() + 17000);
  std::copy(far_matches.begin() + 300, far_matches.begin() + 306, far_matches.begin() + 17300);
  Bytes periodic;
  for (int i = 0; i < 6000; ++i) periodic.push_back(static_cast<unsigned char>("ab\0c"[i % 4]));
  const Case cases[] = {
      {"small alphabet", RandomBytes(6000, 1, 3)},
      {"two values", RandomBytes(6000, 2, 2)},
      {"periodic", periodic},
      {"zeros", Bytes(5000, 0)},
      {"far matches", far_matches},
      {"bitmap", test::MakeBitmap(test::Pattern::kSparse, 203, 120).Whole()},
      {"tiny", Hex("01 01 01 01 01")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes code = Compress(c.input);
    EXPECT_EQ(code, ReferenceCompress(c.input));
    EXPECT_EQ(Decompress(code), c.input);
  }
}

TEST(CompressLzGraphic, RoundTripsAndStaysWithinItsBound) {
  std::vector<Bytes> inputs;
  for (std::size_t n = 1; n <= 12; ++n) inputs.push_back(RandomBytes(n, static_cast<unsigned>(n)));
  Bytes every_value;  // every byte once: the escape occurs and costs a byte more
  for (int v = 0; v < 256; ++v) every_value.push_back(static_cast<unsigned char>(v));
  inputs.push_back(every_value);
  inputs.push_back(RandomBytes(64 * 1024, 11));  // incompressible
  inputs.push_back(Bytes(300000, 0xFF));         // longer than the window
  Bytes alternating(70000);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 0x55 : 0xAA;
  inputs.push_back(alternating);
  for (const auto& c : test::kBitmapCases)
    inputs.push_back(test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra).Whole());
  for (const Bytes& input : inputs) {
    SCOPED_TRACE(input.size());
    const Bytes code = Compress(input);
    EXPECT_LE(code.size(), LzCompressBound(input.size()));
    EXPECT_EQ(Decompress(code), input);
  }
  EXPECT_EQ(Compress(every_value).size(), LzCompressBound(256)) << "the bound is reached";
}

TEST(CompressLzGraphic, RefusesTooSmallABufferAndEmptyInput) {
  const Bytes input = RandomBytes(5, 3);
  Bytes output(LzCompressBound(5) - 1, 0xEE);
  EXPECT_EQ(CompressLzGraphic(input.data(), output.data(), 5, output.size()), 0u);
  EXPECT_EQ(output, Bytes(output.size(), 0xEE)) << "nothing written";
  EXPECT_EQ(CompressLzGraphic(input.data(), output.data(), 0, output.size()), 0u);
}

}  // namespace
}  // namespace pella::graphics
