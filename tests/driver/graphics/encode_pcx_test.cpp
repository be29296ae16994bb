// PCX images: the header and row bytes, the printers' size rules and byte sum, and round trips
// through a decoder written here and through Pillow.
#include "driver/graphics/encode_pcx.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/driver/graphics/encoder_test_util.h"

namespace pella::graphics {
namespace {

using test::Bitmap;
using test::Bytes;
using test::CaptureSink;
using test::Hex;

struct PcxImage {
  int width = 0;
  int height = 0;
  int bytes_per_line = 0;
  std::vector<Bytes> rows;
};

// Reads a version-5, one-plane, 1-bit PCX file.
PcxImage DecodePcx(const Bytes& file) {
  if (file.size() < 128 || file[0] != 0x0A || file[1] != 5 || file[2] != 1 || file[3] != 1 ||
      file[65] != 1)
    throw std::runtime_error("not a 1-bit PCX file");
  auto word = [&file](std::size_t at) { return file[at] | file[at + 1] << 8; };
  PcxImage image;
  image.width = word(8) - word(4) + 1;
  image.height = word(10) - word(6) + 1;
  image.bytes_per_line = word(66);
  std::size_t pos = 128;
  for (int y = 0; y < image.height; ++y) {
    Bytes row;
    while (row.size() < static_cast<std::size_t>(image.bytes_per_line)) {
      if (pos >= file.size()) throw std::runtime_error("image ends early");
      const unsigned char b = file[pos++];
      if (b >= 0xC0) {
        if (pos >= file.size()) throw std::runtime_error("run without its byte");
        row.insert(row.end(), b & 0x3Fu, file[pos++]);
      } else {
        row.push_back(b);
      }
    }
    if (row.size() != static_cast<std::size_t>(image.bytes_per_line))
      throw std::runtime_error("run crosses the row end");
    image.rows.push_back(row);
  }
  if (pos != file.size()) throw std::runtime_error("bytes after the last row");
  return image;
}

std::uint16_t SumOf(const Bytes& bytes) {
  unsigned sum = 0;
  for (unsigned char b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

Bytes WritePcx(const Bitmap& bitmap, const PcxJobValues& job = {}, std::size_t* size = nullptr) {
  CaptureSink out;
  const std::size_t returned = WritePcxImage(&out.sink, bitmap.data.data(), bitmap.row_bytes,
                                             bitmap.width, bitmap.height, true, nullptr, job);
  if (size != nullptr) *size = returned;
  return out.bytes;
}

TEST(WritePcxImage, HeaderBytes) {
  Bitmap bitmap(20, 3);
  const Bytes file = WritePcx(bitmap, {500, 0});
  ASSERT_GE(file.size(), 128u);
  Bytes expected = Hex("0A 05 01 01 00 00 00 00 13 00 02 00 4B 00 4B 00 00 00 00");
  expected.resize(64, 0xFF);
  expected.insert(expected.end(), {0x00, 0x01, 0x03, 0x00, 0x12, 0x00, 0x78, 0x00});
  expected.resize(128, 0x00);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), expected);
}

TEST(WritePcxRow, RunsAndSingleBytes) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes code;
  };
  const Case cases[] = {
      {"64 equal low bytes", Bytes(64, 0x41), Hex("FF 41 41")},
      {"64 equal high bytes", Bytes(64, 0xD0), Hex("FF D0 C1 D0")},
      {"single high byte", Hex("C5"), Hex("C1 C5")},
      {"single low bytes", Hex("01 BF"), Hex("01 BF")},
      {"pair", Hex("07 07 08"), Hex("C2 07 08")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureSink out;
    std::uint16_t sum = 0;
    EXPECT_EQ(WritePcxRow(&out.sink, c.row.data(), c.row.size(), true, &sum), c.code.size());
    EXPECT_EQ(out.bytes, c.code);
    EXPECT_EQ(sum, SumOf(c.code));
  }
}

// Whether the bytes hold the marker the spooler path escapes on a bidirectional port (ESC "##").
bool HoldsMonitorMarker(const Bytes& bytes) {
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
    if (bytes[i] == 0x1B && bytes[i + 1] == '#' && bytes[i + 2] == '#') return true;
  return false;
}

// Rows whose coded bytes meet as ESC "##": within a row a "##" pair is a run, but a row ending in
// ESC '#' is followed by one starting with '#'; and one-byte rows ESC, '#', '#'.
TEST(WritePcxImage, GuardKeepsTheMonitorMarkerOutOfTheImage) {
  struct Case {
    const char* name;
    int width;
    std::vector<Bytes> rows;
  };
  const Case cases[] = {
      {"across a row end", 24, {Hex("00 1B 23"), Hex("23 00 00")}},
      {"one-byte rows", 8, {Hex("1B"), Hex("23"), Hex("23")}},
      {"after a run", 24, {Hex("1B 1B 23"), Hex("23 01 00")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(c.width, static_cast<int>(c.rows.size()));
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      std::copy(c.rows[r].begin(), c.rows[r].end(), bitmap.row(static_cast<int>(r)));
    PcxJobValues job;
    EXPECT_TRUE(HoldsMonitorMarker(WritePcx(bitmap, job)));  // the fault the guard mends
    job.guard_monitor_marker = true;
    std::size_t size = 0;
    const Bytes guarded = WritePcx(bitmap, job, &size);
    EXPECT_FALSE(HoldsMonitorMarker(guarded));
    EXPECT_EQ(size, guarded.size());
    // The size pass, which the announced size comes from, counts the same bytes.
    EXPECT_EQ(WritePcxImage(nullptr, bitmap.data.data(), bitmap.row_bytes, bitmap.width,
                            bitmap.height, false, nullptr, job),
              guarded.size());
    const PcxImage image = DecodePcx(guarded);
    ASSERT_EQ(image.rows.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_TRUE(std::equal(c.rows[r].begin(), c.rows[r].end(), image.rows[r].begin())) << r;
    }
  }
}

TEST(WritePcxImage, BlankBlockHasNoImageUnlessThePrinterKeepsBlankRows) {
  const Bitmap blank = test::MakeBitmap(test::Pattern::kOnes, 40, 10);  // 0xFF is blank
  std::size_t size = 99;
  EXPECT_TRUE(WritePcx(blank, {0, 0}, &size).empty());
  EXPECT_EQ(size, 0u);
  const Bytes kept = WritePcx(blank, {510, 0}, &size);
  EXPECT_EQ(DecodePcx(kept).height, 10);
  EXPECT_EQ(size, kept.size());
  // With InvertGr set 0x00 is blank, so the same bitmap is all ink.
  EXPECT_EQ(DecodePcx(WritePcx(blank, {0, 1})).height, 10);
}

TEST(WritePcxImage, RowOrderAndTrailingBlankRows) {
  Bitmap bitmap = test::MakeBitmap(test::Pattern::kOnes, 16, 6);
  bitmap.row(0)[0] = 0x01;
  bitmap.row(2)[1] = 0x02;  // the last ink row: rows 3 to 5 are dropped
  const PcxImage image = DecodePcx(WritePcx(bitmap));
  ASSERT_EQ(image.height, 3);
  EXPECT_EQ(image.rows[0], Hex("01 FF"));
  EXPECT_EQ(image.rows[2], Hex("FF 02"));
  const PcxImage bottom_up = DecodePcx(WritePcx(bitmap, {1070, 0}));
  ASSERT_EQ(bottom_up.height, 3);
  EXPECT_EQ(bottom_up.rows[0], Hex("FF 02"));
  EXPECT_EQ(bottom_up.rows[2], Hex("01 FF"));
}

TEST(CountBitRuns, Estimates) {
  struct Case {
    const char* name;
    Bytes row;
    std::size_t runs;
  };
  const Case cases[] = {
      {"empty", Hex(""), 2},
      {"ones", Hex("FF"), 2},                   // one run, ends in 1
      {"zeros", Hex("00"), 3},                  // one run, ends in 0
      {"three runs", Hex("0F F0"), 5},          // 4 + 8 + 4 bits, ends in 0
      {"cut at 128 bits", Bytes(20, 0xFF), 3},  // 160 ones: 128 + 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountBitRuns(c.row.data(), c.row.size()), c.runs);
  }
}

TEST(WritePcxImage, PrinterTypes100To109AnnounceTheBitRunEstimate) {
  const Bitmap bitmap = test::MakeBitmap(test::Pattern::kSparse, 64, 9);
  std::size_t size = 0;
  const Bytes file = WritePcx(bitmap, {105, 1}, &size);
  std::size_t expected = 25;
  for (int y = 0; y < bitmap.height; ++y) expected += CountBitRuns(bitmap.row(y), 8);
  EXPECT_EQ(size, expected);
  EXPECT_EQ(DecodePcx(file).height, 9) << "the rows are written as for any printer";
}

TEST(WritePcxImage, ChecksumCoversHeaderAndRowsInBothPasses) {
  const Bitmap bitmap = test::MakeBitmap(test::Pattern::kRandom, 50, 20);
  std::uint16_t measured = 1, written = 2;
  const std::size_t size = WritePcxImage(nullptr, bitmap.data.data(), bitmap.row_bytes, 50, 20,
                                         false, &measured, {500, 0});
  CaptureSink out;
  WritePcxImage(&out.sink, bitmap.data.data(), bitmap.row_bytes, 50, 20, true, &written, {500, 0});
  EXPECT_EQ(size, out.bytes.size());
  EXPECT_EQ(measured, SumOf(out.bytes));
  EXPECT_EQ(written, SumOf(out.bytes));
}

TEST(WritePcxImage, RoundTripsEveryBitmap) {
  for (const auto& c : test::kBitmapCases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    std::size_t size = 0;
    const Bytes file = WritePcx(bitmap, {500, 0}, &size);
    if (c.height > 0xFFFF + 1) {
      EXPECT_TRUE(file.empty());
      continue;
    }
    EXPECT_EQ(size, file.size());
    const PcxImage image = DecodePcx(file);
    EXPECT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    for (int y = 0; y < c.height; ++y)
      ASSERT_EQ(image.rows[static_cast<std::size_t>(y)],
                Bytes(bitmap.row(y), bitmap.row(y) + bitmap.data_bytes()))
          << "row " << y;
  }
}

TEST(WritePcxImage, PillowReadsTheImages) {
  test::CheckWithPublicDecoder("pcx", [](const Bitmap& bitmap) {
    return WritePcx(bitmap, {500, 0});
  });
}

}  // namespace
}  // namespace pella::graphics
