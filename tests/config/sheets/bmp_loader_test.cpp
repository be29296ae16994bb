#include "config/sheets/bmp_loader.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/config/config_fixture.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A BMP file as a writer of the format lays it out; every field can be set wrong on purpose.
struct BmpFile {
  bool file_header = true;
  bool core = false;  // 12-byte header with 16-bit sides and 3-byte palette entries
  std::int32_t width = 3;
  std::int32_t height = 2;
  std::uint16_t bits = 24;
  std::uint16_t planes = 1;
  std::uint32_t compression = 0;
  std::uint32_t size_image = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t palette = 0;      // entries written
  std::int64_t offset = -1;       // bfOffBits, -1: right after the palette
  std::int64_t pixel_bytes = -1;  // bytes of pixel data written, -1: what the rows take

  std::uint32_t RowBytes() const {
    return (bits * static_cast<std::uint32_t>(width) + 31) / 32 * 4;
  }
  std::string Bytes() const {
    std::string info;
    if (core) {
      Put32(info, 12);
      Put16(info, static_cast<std::uint32_t>(width));
      Put16(info, static_cast<std::uint32_t>(height));
      Put16(info, planes);
      Put16(info, bits);
    } else {
      Put32(info, 40);
      Put32(info, static_cast<std::uint32_t>(width));
      Put32(info, static_cast<std::uint32_t>(height));
      Put16(info, planes);
      Put16(info, bits);
      Put32(info, compression);
      Put32(info, size_image);
      Put32(info, 2835);
      Put32(info, 2835);
      Put32(info, colours_used);
      Put32(info, 0);
    }
    for (std::uint32_t i = 0; i < palette; ++i) {
      info += static_cast<char>(i);        // blue
      info += static_cast<char>(i * 2);    // green
      info += static_cast<char>(255 - i);  // red
      if (!core) info += '\0';
    }
    const std::uint32_t rows =
        RowBytes() * static_cast<std::uint32_t>(height < 0 ? -height : height);
    std::string pixels(pixel_bytes < 0 ? rows : static_cast<std::size_t>(pixel_bytes), '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 7 + 1);
    if (!file_header) return info + pixels;
    std::string out = "BM";
    const std::uint32_t start = 14 + static_cast<std::uint32_t>(info.size());
    Put32(out, start + static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 0);
    Put32(out, offset < 0 ? start : static_cast<std::uint32_t>(offset));
    return out + info + pixels;
  }
};

class BmpLoader : public test::ConfigTest {
 protected:
  // Loads the bytes from a file; the holder, to be freed.
  DibImage* Load(const std::string& bytes, BOOL* loaded) {
    const std::string path = platform::ToWindowsPath(dir_.Write("picture.bmp", bytes));
    DibImage* image = CreateDibImage();
    EXPECT_NE(image, nullptr);
    *loaded = LoadDibFile(image, path.c_str());
    return image;
  }
  test::TempDir dir_;
};

TEST_F(BmpLoader, FilesThatDisagreeWithThemselvesAreRefused) {
  BmpFile good;
  BmpFile truncated;
  truncated.pixel_bytes = 11;  // the rows take 16
  BmpFile small_size;
  small_size.size_image = 8;  // less than the rows take
  BmpFile wide;
  wide.width = 100000;
  BmpFile huge;  // 16384 x 16384 x 4 bytes: each side allowed, the bytes not
  huge.width = huge.height = 16384;
  huge.bits = 32;
  huge.pixel_bytes = 0;
  BmpFile overflowing;  // a row size that overflows 32 bits when multiplied out
  overflowing.width = 0x7FFFFFFF;
  overflowing.bits = 32;
  overflowing.pixel_bytes = 0;
  BmpFile offset_past_end;
  offset_past_end.offset = 5000;
  BmpFile offset_in_headers;
  offset_in_headers.offset = 20;
  BmpFile too_many_colours;
  too_many_colours.bits = 8;
  too_many_colours.colours_used = 300;
  too_many_colours.palette = 256;
  BmpFile compressed;
  compressed.bits = 8;
  compressed.compression = 1;
  compressed.palette = 256;
  BmpFile too_many_for_four_bits;  // fits the colour table, not what four bits can index
  too_many_for_four_bits.bits = 4;
  too_many_for_four_bits.colours_used = 20;
  too_many_for_four_bits.palette = 20;
  BmpFile two_planes;
  two_planes.planes = 2;
  BmpFile zero_width;
  zero_width.width = 0;
  BmpFile no_planes_kind;
  no_planes_kind.bits = 7;
  BmpFile palette_cut;
  palette_cut.bits = 8;
  palette_cut.palette = 100;  // 256 entries expected
  palette_cut.pixel_bytes = 0;
  palette_cut.file_header = false;
  struct Case {
    const char* name;
    std::string bytes;
    bool loaded;
    int error;
  };
  const Case kCases[] = {
      {"a plain 24-bit file", good.Bytes(), true, kDibNoError},
      {"pixel data cut short", truncated.Bytes(), false, kDibUnreadable},
      {"image size below the rows", small_size.Bytes(), false, kDibBadHeader},
      {"width above the cap", wide.Bytes(), false, kDibBadHeader},
      {"image bytes above the cap", huge.Bytes(), false, kDibBadHeader},
      {"sizes that overflow", overflowing.Bytes(), false, kDibBadHeader},
      {"data offset past the end", offset_past_end.Bytes(), false, kDibBadHeader},
      {"data offset inside the headers", offset_in_headers.Bytes(), false, kDibBadHeader},
      {"more colours than the bits hold", too_many_colours.Bytes(), false, kDibBadHeader},
      {"more colours than four bits hold", too_many_for_four_bits.Bytes(), false, kDibBadHeader},
      {"two colour planes", two_planes.Bytes(), false, kDibBadHeader},
      {"compressed rows", compressed.Bytes(), false, kDibBadHeader},
      {"no width", zero_width.Bytes(), false, kDibBadHeader},
      {"an unknown bit count", no_planes_kind.Bytes(), false, kDibBadHeader},
      {"colour table cut short", palette_cut.Bytes(), false, kDibBadHeader},
      {"headers cut short", good.Bytes().substr(0, 30), false, kDibBadHeader},
      {"an empty file", "", false, kDibBadHeader},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BOOL loaded = FALSE;
    DibImage* image = Load(c.bytes, &loaded);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(loaded != FALSE, c.loaded);
    EXPECT_EQ(image->error, c.error);
    EXPECT_EQ(image->bits != nullptr, c.loaded);
    FreeDibImage(image);
  }
  DibImage* image = CreateDibImage();
  EXPECT_FALSE(LoadDibFile(image, "C:\\no\\such\\picture.bmp"));
  EXPECT_EQ(image->error, kDibUnreadable);
  FreeDibImage(image);
}

TEST_F(BmpLoader, CoreHeaderWithEightBitsReadsItsPaletteFromTriples) {
  BmpFile file;
  file.core = true;
  file.bits = 8;
  file.width = 5;
  file.height = 3;
  file.palette = 256;
  BOOL loaded = FALSE;
  DibImage* image = Load(file.Bytes(), &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(DibColorCount(&image->header, true), 256u);
  EXPECT_EQ(image->header.biSize, kDibInfoHeaderSize);
  EXPECT_EQ(image->header.biWidth, 5);
  EXPECT_EQ(image->header.biHeight, 3);
  EXPECT_EQ(image->header.biClrUsed, 256u);
  EXPECT_EQ(image->header.biSizeImage, 24u);  // rows of 8 bytes
  for (int i : {0, 1, 200, 255}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(image->palette[i].rgbBlue, i);
    EXPECT_EQ(image->palette[i].rgbGreen, (i * 2) & 0xFF);
    EXPECT_EQ(image->palette[i].rgbRed, 255 - i);
    EXPECT_EQ(image->palette[i].rgbReserved, 0);
  }
  // The pixel data starts right after the triples.
  EXPECT_EQ(image->bits[0], 1);
  EXPECT_EQ(image->bits[23], static_cast<std::uint8_t>(23 * 7 + 1));
  FreeDibImage(image);
}

TEST_F(BmpLoader, TopDownPictureAndDrawing) {
  BmpFile file;
  file.height = -2;  // rows from the top
  file.file_header = false;
  BOOL loaded = FALSE;
  DibImage* image = Load(file.Bytes(), &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(image->header.biSizeImage, 24u);  // two rows of 12 bytes
  HDC dc = GetDC(nullptr);
  platform::TakeDrawingRecord();
  const RECT rect{0, 0, 100, 50};
  EXPECT_TRUE(DrawDibImage(image, dc, &rect));
  EXPECT_EQ(platform::TakeDrawingRecord(), std::vector<std::string>{"dib 3,-2 to 0,0,100,50"});
  // Without pixel data: a white box with its outline and both diagonals.
  FreeDibBits(image);
  EXPECT_FALSE(DrawDibImage(image, dc, &rect));
  EXPECT_EQ(platform::TakeDrawingRecord(),
            (std::vector<std::string>{"rectangle 0,0,100,50 pen=1 #000000 brush=#FFFFFF",
                                      "line 0,0,100,50", "line 100,0,0,50"}));
  ReleaseDC(nullptr, dc);
  FreeDibImage(image);
}

TEST_F(BmpLoader, ReadsWhatAnIndependentWriterWrote) {
  // Pillow writes an 8-bit palette picture of 3 x 2 pixels: indices 0 1 2 on the top row,
  // 3 4 5 below, each index i coloured (i, 10 i, 20 i).
  const std::string path = dir_.path() + "/pillow.bmp";
  std::string out;
  ASSERT_EQ(test::RunCommand(
                "/usr/bin/python3 -c \"from PIL import Image\n"
                "im = Image.new('P', (3, 2))\n"
                "im.putpalette([v for i in range(256) for v in (i, 10 * i % 256, 20 * i % 256)])\n"
                "im.putdata([0, 1, 2, 3, 4, 5])\n"
                "im.save('" +
                    path + "')\" 2>&1",
                &out),
            0)
      << out;
  DibImage* image = CreateDibImage();
  ASSERT_TRUE(LoadDibFile(image, platform::ToWindowsPath(path).c_str()));
  EXPECT_EQ(image->header.biWidth, 3);
  EXPECT_EQ(image->header.biHeight, 2);
  EXPECT_EQ(image->header.biBitCount, 8);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(image->palette[i].rgbRed, i);
    EXPECT_EQ(image->palette[i].rgbGreen, 10 * i);
    EXPECT_EQ(image->palette[i].rgbBlue, 20 * i);
  }
  // Rows are stored bottom up, each padded to four bytes.
  EXPECT_EQ(std::vector<int>(image->bits, image->bits + 3), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(std::vector<int>(image->bits + 4, image->bits + 7), (std::vector<int>{0, 1, 2}));
  FreeDibImage(image);
}

}  // namespace
}  // namespace pella::config
