// Deflate graphics: Base64 with its CRC-16, the zlib stream of encoding 9 and the raw deflate data
// of encoding 10, decoded here with zlib's inflate and checked with Python's zlib and binascii.
#include "driver/graphics/encode_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "tests/driver/graphics/encoder_test_util.h"

namespace pella::graphics {
namespace {

using test::Bitmap;
using test::Bytes;
using test::CaptureSink;
using test::Text;

// CRC-16 (polynomial 0x1021, initial 0), one bit at a time.
std::uint16_t BitwiseCrc16(const std::string& text) {
  unsigned crc = 0;
  for (unsigned char c : text) {
    crc ^= static_cast<unsigned>(c) << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    crc &= 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

// Splits encoding 9's output into its text, checking the ':' and the CRC of the text.
std::string CheckedText(const Bytes& output) {
  const std::string all(output.begin(), output.end());
  const std::size_t colon = all.rfind(':');
  if (colon == std::string::npos || colon + 5 != all.size()) throw std::runtime_error("no CRC");
  const std::string text = all.substr(0, colon);
  char expected[5];
  std::snprintf(expected, sizeof expected, "%04X", BitwiseCrc16(text));
  if (all.substr(colon + 1) != expected) throw std::runtime_error("CRC does not match the text");
  return text;
}

Bytes Deflate9(const Bitmap& bitmap) {
  CaptureSink out;
  EXPECT_EQ(DeflateGraphicData(&out.sink, bitmap.data.data(), bitmap.row_bytes, bitmap.width,
                               bitmap.height, true, kEncodingDeflateBase64),
            0u);
  EXPECT_FALSE(out.sink.failed);
  return out.bytes;
}

TEST(EncodeBase64WithCrc, ThreeBytesAndPadding) {
  CaptureSink out;
  std::uint16_t crc = 0;
  {
    SinkBuffer buffer(&out.sink, true);
    const unsigned char abc[] = {'a', 'b', 'c', 'd'};
    crc = EncodeBase64WithCrc(&buffer, abc, 3, 0);
    EXPECT_EQ(crc, BitwiseCrc16("YWJj"));
    crc = EncodeBase64WithCrc(&buffer, abc + 3, 1, crc);
  }
  EXPECT_EQ(out.bytes, Text("YWJjZA=="));
  EXPECT_EQ(crc, BitwiseCrc16("YWJjZA=="));
}

TEST(DeflateGraphicData, Encoding9RoundTripsEveryBitmap) {
  for (const auto& c : test::kBitmapCases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    try {
      EXPECT_EQ(test::Inflate(test::DecodeBase64(CheckedText(Deflate9(bitmap))), 15),
                bitmap.Packed())
          << "rows are read with their stride, padding left out";
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

TEST(DeflateGraphicData, IncompressibleInputLosesNothing) {
  // 200 KB of random bytes: every 32 KB chunk deflates to more than the 32 KB output offer.
  const Bitmap bitmap = test::MakeBitmap(test::Pattern::kRandom, 8 * 1000, 200, 0, 9);
  EXPECT_EQ(test::Inflate(test::DecodeBase64(CheckedText(Deflate9(bitmap))), 15), bitmap.Packed());
  CaptureSink out;
  const std::size_t raw = DeflateGraphicData(&out.sink, bitmap.data.data(), bitmap.row_bytes,
                                             bitmap.width, bitmap.height, true, kEncodingZipBmp);
  EXPECT_EQ(raw, out.bytes.size());
  EXPECT_EQ(test::Inflate(out.bytes, -15), bitmap.Packed());
}

TEST(DeflateGraphicData, Encoding10IsRawDeflateAndItsSizePassMatches) {
  for (const auto& c : test::kBitmapCases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    const std::size_t measured = DeflateGraphicData(nullptr, bitmap.data.data(), bitmap.row_bytes,
                                                    c.width, c.height, false, kEncodingZipBmp);
    CaptureSink out;
    const std::size_t written = DeflateGraphicData(&out.sink, bitmap.data.data(), bitmap.row_bytes,
                                                   c.width, c.height, true, kEncodingZipBmp);
    EXPECT_EQ(measured, out.bytes.size());
    EXPECT_EQ(written, out.bytes.size());
    EXPECT_EQ(test::Inflate(out.bytes, -15), bitmap.Packed());
  }
}

TEST(DeflateGraphicData, EmptyInputIsAnEmptyStream) {
  CaptureSink out;
  DeflateGraphicData(&out.sink, nullptr, 0, 0, 0, true, kEncodingDeflateBase64);
  EXPECT_TRUE(test::Inflate(test::DecodeBase64(CheckedText(out.bytes)), 15).empty());
}

TEST(DeflateGraphicData, FailedWriteMarksTheSink) {
  const Bitmap bitmap = test::MakeBitmap(test::Pattern::kRandom, 800, 400);
  CaptureSink out;
  out.fail_at_write = 1;
  DeflateGraphicData(&out.sink, bitmap.data.data(), bitmap.row_bytes, 800, 400, true,
                     kEncodingDeflateBase64);
  EXPECT_TRUE(out.sink.failed);
  EXPECT_EQ(out.writes, 2);
}

TEST(DeflateGraphicData, PythonDecodesEncoding9) {
  test::CheckWithPublicDecoder("zlib", Deflate9,
                               [](const Bitmap& bitmap) { return bitmap.Packed(); });
}

}  // namespace
}  // namespace pella::graphics
