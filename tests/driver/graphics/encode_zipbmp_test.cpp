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

Bytes InflateRaw(const Bytes& compressed) {
  z_stream stream{};
  inflateInit2(&stream, -15);
  Bytes out;
  unsigned char buffer[16384];
  stream.next_in = const_cast<unsigned char*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("broken deflate data");
  return out;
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
  if (std::string(zip.begin() + 30, zip.begin() + 39) != "image.bmp") throw std::runtime_error("name");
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
  Bytes entry = InflateRaw(data);
  if (entry.size() != size) throw std::runtime_error("uncompressed size");
  if (crc32(0, entry.data(), static_cast<uInt>(entry.size())) != crc) throw std::runtime_error("CRC");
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

std::vector<Bytes> RowsOf(const Bitmap& bitmap, bool reversed) {
  std::vector<Bytes> rows;
  for (int i = 0; i < bitmap.height; ++i) {
    const int y = reversed ? bitmap.height - 1 - i : i;
    rows.emplace_back(bitmap.row(y), bitmap.row(y) + bitmap.data_bytes());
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

Bytes NarrowText(const Bytes& wide) {
  if (wide.size() % 2 != 0) throw std::runtime_error("odd UTF-16 length");
  Bytes text;
  for (std::size_t i = 0; i < wide.size(); i += 2) {
    if (wide[i + 1] != 0) throw std::runtime_error("not an ASCII character");
    text.push_back(wide[i]);
  }
  return text;
}

Bytes DecodeBase64(const Bytes& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes bytes;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : text) {
    if (c == '=') break;
    value = value << 6 | static_cast<unsigned>(alphabet.find(static_cast<char>(c)));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<unsigned char>(value >> bits));
    }
  }
  return bytes;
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
      EXPECT_EQ(rows, RowsOf(bitmap, false)) << "the block's first row is stored first";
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
    const Bytes text = NarrowText(wide);
    const std::string tail(text.end() - 2, text.end());
    if (c.last_group == nullptr) EXPECT_EQ(tail.find('='), std::string::npos);
    else EXPECT_EQ(tail.substr(2 - std::string(c.last_group).size()), c.last_group);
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
          ReadBmpRows(DecodeBase64(NarrowText(Wide(bitmap))), &width, &height);
      EXPECT_EQ(rows, RowsOf(bitmap, true)) << "the last row is stored first";
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

TEST(BmpEncoders, PythonZipfileAndPillowReadThem) {
  pella::test::TempDir dir;
  for (const auto& c : test::kBitmapCases) {
    if (c.height > 2000) continue;
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    const std::string zip = test::TempPath(dir, "graphic.zip");
    const std::string wide = test::TempPath(dir, "graphic.b64");
    const std::string expected = test::TempPath(dir, "expected.pbm");
    test::WriteFile(zip, Zip(bitmap));
    test::WriteFile(wide, Wide(bitmap));
    test::WriteFile(expected, test::PbmOfZeroInk(bitmap));
    PELLA_RUN_PUBLIC_DECODER("zipbmp " + zip + " " + expected);
    PELLA_RUN_PUBLIC_DECODER("bmp19 " + wide + " " + expected);
  }
}

}  // namespace
}  // namespace pella::graphics
