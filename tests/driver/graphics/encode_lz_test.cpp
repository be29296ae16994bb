// Encoding 20: the varint and escape rules, round trips through a decoder written here, and the
// exact output of the coder against a plain reference that tries every distance.
#include "driver/graphics/encode_lz.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/driver/graphics/encoder_test_util.h"
#include "tests/driver/graphics/lz_reference.h"

namespace pella::graphics {
namespace {

using test::Bytes;
using test::Decompress;
using test::Hex;
using test::ReferenceCompress;

Bytes Compress(const Bytes& input) {
  Bytes output(LzCompressBound(input.size()));
  const std::size_t length =
      CompressLzGraphic(input.data(), output.data(), input.size(), output.size());
  output.resize(length);
  return output;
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
      {0, Hex("00")},      {127, Hex("7F")},          {128, Hex("81 00")},
      {300, Hex("82 2C")}, {100000, Hex("86 8D 20")}, {0xFFFFFFFF, Hex("8F FF FF FF 7F")},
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
  // Runs of a few values with random lengths: candidates inside runs are taken a run at a time.
  std::mt19937 random(12);
  Bytes runs, long_runs;
  const unsigned char values[] = {0x00, 0xFF, 0x55};
  while (runs.size() < 5000) runs.insert(runs.end(), 1 + random() % 12, values[random() % 3]);
  while (long_runs.size() < 6000)
    long_runs.insert(long_runs.end(), 1 + random() % 60, values[random() % 2]);
  // Pieces of 3 to 100 bytes copied from earlier on, a few new bytes between them: a search
  // that expects a match as long as the one before finds a shorter or a longer one.
  Bytes pieces = RandomBytes(1000, 3, 4);
  while (pieces.size() < 8000) {
    const std::size_t length = 3 + random() % 98;
    const std::size_t from = random() % (pieces.size() - length);
    for (std::size_t k = 0; k < length; ++k) pieces.push_back(pieces[from + k]);
    for (unsigned k = random() % 4; k > 0; --k) pieces.push_back(random() % 4);
  }
  Bytes periodic;
  for (int i = 0; i < 6000; ++i) periodic.push_back(static_cast<unsigned char>("ab\0c"[i % 4]));
  const Case cases[] = {
      {"small alphabet", RandomBytes(6000, 1, 3)},
      {"two values", RandomBytes(6000, 2, 2)},
      {"periodic", periodic},
      {"zeros", Bytes(5000, 0)},
      {"runs", runs},
      {"long runs", long_runs},
      {"far matches", far_matches},
      {"copied pieces", pieces},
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

TEST(CompressLzGraphic, TablesKeptBetweenCallsLeaveNoTrace) {
  // The coder keeps its tables from one call to the next: small inputs coded after a large one
  // (longer than the rings, with long copies that fill every chain level) and on several
  // threads at once code as the reference does.
  std::mt19937 random(31);
  Bytes large = RandomBytes(2000, 30, 4);
  while (large.size() < 300000) {
    const std::size_t length = 3 + random() % 200;
    const std::size_t from = random() % (large.size() - length);
    for (std::size_t k = 0; k < length; ++k) large.push_back(large[from + k]);
    large.push_back(static_cast<unsigned char>(random() % 4));
  }
  const std::vector<Bytes> small = {RandomBytes(3000, 32, 3),
                                    Bytes(large.begin() + 150000, large.begin() + 154000),
                                    Bytes(1500, 0x00), Hex("07 07 07 07 07 07")};
  std::vector<Bytes> expected;
  for (const Bytes& input : small) expected.push_back(ReferenceCompress(input));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Decompress(Compress(large)), large);
    for (std::size_t k = 0; k < small.size(); ++k) EXPECT_EQ(Compress(small[k]), expected[k]) << k;
  }
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        if (t % 2 == 0 && Decompress(Compress(large)) != large) ++wrong[t];
        for (std::size_t k = 0; k < small.size(); ++k)
          if (Compress(small[(k + t) % small.size()]) != expected[(k + t) % small.size()])
            ++wrong[t];
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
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
