// Monochrome BMP graphics: the BMP header, the ZIP archive of encoding 10 and the UTF-16 Base64
// of encoding 19, read back by a ZIP and BMP reader written here and by zipfile and Pillow.
#include "driver/graphics/encode_zipbmp.h"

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
using test::Hex;

std::uint32_t Le(const Bytes& bytes, std::size_t at, int size) {
  if (at + static_cast<std::size_t>(size) > bytes.size()) throw std::runtime_error("short");
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// Reads the one-entry archive as a ZIP reader would, checking every field the writer sets, and
// returns the entry's bytes.
Bytes ReadZipEntry(const Bytes& zip) {
  if (Le(zip, 0, 4) != 0x04034B50) throw std::runtime_error("local header");
  const std::uint32_t crc = Le(zip, 14, 4);
  const std::uint32_t compressed = Le(zip, 18, 4);
  const std::uint32_t size = Le(zip, 22, 4);
  if (Le(zip, 4, 2) != 20 || Le(zip, 8, 2) != 8 || Le(zip, 26, 2) != 9 || Le(zip, 28, 2) != 0)
    throw std::runtime_error("local header fields");
  if (std::string(zip.begin() + 30, zip.begin() + 39) != "image.bmp")
    throw std::runtime_error("name");
  const Bytes data(zip.begin() + 39, zip.begin() + 39 + compressed);
  const std::size_t central = 39 + compressed;
  if (Le(zip, central, 4) != 0x02014B50 || Le(zip, central + 16, 4) != crc ||
      Le(zip, central + 20, 4) != compressed || Le(zip, central + 24, 4) != size ||
      Le(zip, central + 38, 4) != 0x20 || Le(zip, central + 42, 4) != 0)
    throw std::runtime_error("central directory");
  const std::size_t end = central + 55;
  if (Le(zip, end, 4) != 0x06054B50 || Le(zip, end + 10, 2) != 1 || Le(zip, end + 12, 4) != 55 ||
      Le(zip, end + 16, 4) != central || end + 22 != zip.size())
    throw std::runtime_error("end record");
  Bytes entry = test::Inflate(data, -15);
  if (entry.size() != size) throw std::runtime_error("uncompressed size");
  if (crc32(0, entry.data(), static_cast<uInt>(entry.size())) != crc)
    throw std::runtime_error("CRC");
  return entry;
}

// The rows of a 1-bit BMP, in the order they are stored (bottom row first), ceil(w/8) bytes each.
std::vector<Bytes> ReadBmpRows(const Bytes& bmp, int* width, int* height) {
  if (bmp.size() < 62 || bmp[0] != 'B' || bmp[1] != 'M' || Le(bmp, 2, 4) != bmp.size() ||
      Le(bmp, 10, 4) != 62 || Le(bmp, 28, 2) != 1 || Le(bmp, 46, 4) != 2)
    throw std::runtime_error("not a 1-bit BMP");
  *width = static_cast<int>(Le(bmp, 18, 4));
  *height = static_cast<int>(Le(bmp, 22, 4));
  const std::size_t stride = ((static_cast<std::size_t>(*width) + 31) / 32) * 4;
  if (Le(bmp, 34, 4) != stride * static_cast<std::size_t>(*height) ||
      bmp.size() != 62 + stride * static_cast<std::size_t>(*height))
    throw std::runtime_error("image size");
  std::vector<Bytes> rows;
  for (int y = 0; y < *height; ++y) {
    const auto start = bmp.begin() + 62 + static_cast<long>(stride) * y;
    rows.emplace_back(start, start + static_cast<long>((*width + 7) / 8));
  }
  return rows;
}

Bytes Zip(const Bitmap& bitmap) {
  CaptureSink out;
  const std::size_t size = WriteZipBmpGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes,
                                              bitmap.width, bitmap.height);
  EXPECT_EQ(size, out.bytes.size());
  return out.bytes;
}

Bytes Wide(const Bitmap& bitmap) {
  CaptureSink out;
  const std::size_t size = WriteBmpBase64Graphic(&out.sink, bitmap.data.data(), bitmap.row_bytes,
                                                 bitmap.width, bitmap.height);
  EXPECT_EQ(size, out.bytes.size());
  return out.bytes;
}

std::string NarrowText(const Bytes& wide) {
  if (wide.size() % 2 != 0) throw std::runtime_error("odd UTF-16 length");
  std::string text;
  for (std::size_t i = 0; i < wide.size(); i += 2) {
    if (wide[i + 1] != 0) throw std::runtime_error("not an ASCII character");
    text.push_back(static_cast<char>(wide[i]));
  }
  return text;
}

TEST(BuildMonoBmpHeader, Bytes) {
  unsigned char header[kMonoBmpHeaderSize];
  BuildMonoBmpHeader(header, 8, 20, 2);
  EXPECT_EQ(Bytes(header, header + sizeof header),
            Hex("42 4D 46 00 00 00 00 00 00 00 3E 00 00 00"
                " 28 00 00 00 14 00 00 00 02 00 00 00 01 00 01 00 00 00 00 00 08 00 00 00"
                " 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"
                " 00 00 00 00 FF FF FF 00"));
}

TEST(WriteZipBmpGraphic, ArchiveHoldsTheBmpRoundTrip) {
  for (const auto& c : test::kBitmapCases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    try {
      int width = 0, height = 0;
      const std::vector<Bytes> rows = ReadBmpRows(ReadZipEntry(Zip(bitmap)), &width, &height);
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
      EXPECT_EQ(rows, test::RowsOf(bitmap, static_cast<std::size_t>(bitmap.data_bytes())))
          << "the block's first row is stored first";
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

TEST(WriteBmpBase64Graphic, GroupsAndPadding) {
  struct Case {
    const char* name;
    int width;
    int height;
    std::size_t groups;
    const char* last_group;
  };
  const Case cases[] = {
      // 62 + 4 bytes: 22 whole groups.
      {"whole groups", 8, 1, 22, nullptr},
      // 62 + 8 bytes: 24 groups, the last of one byte with two '='.
      {"one byte left", 8, 2, 24, "=="},
      // 62 + 12 bytes: 25 groups, the last of two bytes with one '='.
      {"two bytes left", 32, 3, 25, "="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes wide = Wide(test::MakeBitmap(test::Pattern::kChecker, c.width, c.height));
    ASSERT_EQ(wide.size(), c.groups * 8);
    const std::string text = NarrowText(wide);
    const std::string tail(text.end() - 2, text.end());
    if (c.last_group == nullptr)
      EXPECT_EQ(tail.find('='), std::string::npos);
    else
      EXPECT_EQ(tail.substr(2 - std::string(c.last_group).size()), c.last_group);
  }
}

TEST(WriteBmpBase64Graphic, RoundTripsUpright) {
  for (const auto& c : test::kBitmapCases) {
    if (c.height > 2000) continue;
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    try {
      int width = 0, height = 0;
      const std::vector<Bytes> rows =
          ReadBmpRows(test::DecodeBase64(NarrowText(Wide(bitmap))), &width, &height);
      EXPECT_EQ(rows, test::RowsOf(bitmap, static_cast<std::size_t>(bitmap.data_bytes()), true))
          << "the last row is stored first";
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

TEST(BmpEncoders, PythonZipfileAndPillowReadThem) {
  test::CheckWithPublicDecoder("zipbmp", Zip);
  test::CheckWithPublicDecoder("bmp19", Wide);
}

}  // namespace
}  // namespace pella::graphics
