// The encoders' shared pieces: the bit-run scanner, the output buffer in front of a sink, and
// the row stream that feeds the file-image encoders.
#include "driver/graphics/encode_common.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/driver/graphics/encoder_test_util.h"

namespace pella::graphics {
namespace {

using test::Bytes;
using test::CaptureSink;
using test::Hex;

TEST(BitRunLength, AgreesWithCountingBitByBit) {
  std::mt19937 random(4);
  for (int trial = 0; trial < 300; ++trial) {
    // Long runs of whole bytes with a few changed bits, so that every path is taken.
    Bytes bytes(1 + random() % 40, (random() & 1) ? 0xFF : 0x00);
    for (int flips = static_cast<int>(random() % 4); flips > 0; --flips)
      bytes[random() % bytes.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
    const std::size_t bit_count = bytes.size() * 8 - random() % 8;
    const std::size_t start = random() % bit_count;
    std::size_t expected = 0;
    while (start + expected < bit_count &&
           BitAt(bytes.data(), start + expected) == BitAt(bytes.data(), start))
      ++expected;
    ASSERT_EQ(BitRunLength(bytes.data(), bit_count, start), expected)
        << "trial " << trial << " start " << start << " of " << bit_count;
  }
}

TEST(SinkBuffer, KeepsOrderAndBoundsEachWrite) {
  CaptureSink out;
  Bytes expected;
  {
    SinkBuffer buffer(&out.sink, true);
    for (int i = 0; i < 5000; ++i) {
      buffer.Put(static_cast<unsigned char>(i));
      expected.push_back(static_cast<unsigned char>(i));
    }
    const Bytes block(3 * SinkBuffer::kCapacity + 17, 0x5A);
    buffer.Put(block.data(), block.size());
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(buffer.count(), expected.size());
  }
  EXPECT_EQ(out.bytes, expected);
  EXPECT_LE(out.largest_write, SinkBuffer::kCapacity);
}

TEST(SinkBuffer, SizePassWritesNothing) {
  CaptureSink out;
  {
    SinkBuffer buffer(&out.sink, false);
    buffer.PutText("counted");
    EXPECT_EQ(buffer.count(), 7u);
  }
  EXPECT_EQ(out.writes, 0);
}

TEST(CountingSink, AddsUpWrites) {
  std::size_t count = 0;
  ByteSink sink = MakeCountingSink(&count);
  EXPECT_TRUE(SinkWrite(&sink, "abc", 3));
  EXPECT_TRUE(SinkWrite(&sink, "de", 2));
  EXPECT_EQ(count, 5u);
  SinkFail(&sink);
  EXPECT_FALSE(SinkWrite(&sink, "f", 1));
  EXPECT_EQ(count, 5u);
}

TEST(RowStream, PadsRowsAndReadsBottomUp) {
  const Bytes rows = Hex("01 02 EE  03 04 EE");  // two rows of 2 bytes, stride 3
  const Bytes head = Hex("AA BB");
  RowStream stream{head.data(), head.size(), rows.data(), 3, 2, 4, 2, true};
  EXPECT_EQ(stream.total(), 10u);
  Bytes read(16, 0x77);
  std::size_t n = stream.Read(read.data(), 3);  // a read that stops inside a row
  n += stream.Read(read.data() + n, 16);
  read.resize(n);
  EXPECT_EQ(read, Hex("AA BB 03 04 00 00 01 02 00 00"));
}

}  // namespace
}  // namespace pella::graphics
