// Alignment, turning, row order and polarity of prepared regions, checked against a reference
// built from quarter turns and mirrors of a pixel matrix.
#include "driver/graphics/region_prepare.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/driver/graphics/encoder_test_util.h"

namespace pella::graphics {
namespace {

using Pixels = std::vector<std::vector<int>>;  // [row][column], 1 = ink

// A quarter turn counter-clockwise: the top row becomes the left column, read upward.
Pixels TurnCounterClockwise(const Pixels& in) {
  const std::size_t rows = in.size();
  const std::size_t columns = rows > 0 ? in[0].size() : 0;
  Pixels out(columns, std::vector<int>(rows, 0));
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < columns; ++c) out[columns - 1 - c][r] = in[r][c];
  return out;
}

Pixels MirrorRows(Pixels in) {
  return Pixels(in.rbegin(), in.rend());
}

TEST(AlignGraphicRect, GridBoxesAndOffsets) {
  std::int32_t dx = -1;
  std::int32_t dy = -1;
  PrinterRect r = AlignGraphicRect({13, 7, 33, 20}, 8, 4, nullptr, nullptr, &dx, &dy);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 4);
  // From the moved corner: 25 dots rounded up to 32, so the image moved by dx still fits.
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 20);
  EXPECT_EQ(dx, 5);
  EXPECT_EQ(dy, 3);
  // A negative start keeps its truncated remainder.
  r = AlignGraphicRect({-3, 0, 5, 4}, 8, 4, nullptr, nullptr, &dx, &dy);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(dx, -3);
  // Boxes of 10 dots on the horizontal axis: the start moves to its box, the image further in.
  const BoxSnap tens{nullptr, [](void*, std::int32_t dots, std::int32_t* remainder) {
                       *remainder = dots % 10;
                       return dots - dots % 10;
                     }};
  r = AlignGraphicRect({13, 7, 33, 20}, 8, 4, &tens, nullptr, &dx, &dy);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(dx, 13);
  EXPECT_EQ(dy, 3);
  // Zero block sizes count as 1: nothing moves, nothing divides by zero.
  r = AlignGraphicRect({13, 7, 33, 20}, 0, 0, nullptr, nullptr, &dx, &dy);
  EXPECT_EQ(r.left, 13);
  EXPECT_EQ(r.bottom, 20);
  EXPECT_EQ(dx, 0);
}

TEST(PreparedRowBytes, WholeWordsOfWholeBlocks) {
  EXPECT_EQ(PreparedRowBytes(20, 8), 4);  // 24 dots in two words
  EXPECT_EQ(PreparedRowBytes(16, 16), 2);
  EXPECT_EQ(PreparedRowBytes(17, 0), 4);  // a zero block width counts as 1
  EXPECT_EQ(PreparedRowBytes(100, 64), 16);
}

TEST(PrepareRegionBitmap, OrientationRowOrderAndInversion) {
  struct Case {
    const char* name;
    std::int32_t printer_type;
    std::int32_t download;
  };
  const Case kCases[] = {
      {"plain", 0, 0},
      {"rows against TopDown", 500, 0},  // its rows run the other way
      {"turned half", 900, 0},           // turned a half more
      {"inversion swapped", 1020, 4},    // its polarity is the other way with Download 4
  };
  std::mt19937 random(110);
  const int w = 5;
  const int h = 3;
  test::Bitmap source(w, h, 1, 0x00);
  Pixels ink(h, std::vector<int>(w, 0));
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      ink[i][j] = static_cast<int>(random() & 1);
      source.Set(j, i, ink[i][j] ? 0 : 1);  // a 0 bit is ink in the source
    }
  const SourceRegion region{w, h, source.row_bytes, source.data.data()};
  for (const Case& c : kCases) {
    for (std::int32_t o = 0; o < 4; ++o) {
      for (std::int32_t top_down : {0, 1}) {
        for (std::int32_t invert_gr : {0, 1}) {
          SCOPED_TRACE(testing::Message() << c.name << " o " << o << " TopDown " << top_down
                                          << " InvertGr " << invert_gr);
          const PrepareLayout layout{o, c.printer_type, top_down, invert_gr, c.download, 8};
          const PrinterRect rect{16, 8, 16 + 9, 8 + 8};
          GraphicBlock block{};
          ASSERT_TRUE(PrepareRegionBitmap(region, rect, 2, 1, layout, &block));
          EXPECT_EQ(block.x, 16);
          EXPECT_EQ(block.y, 8);
          EXPECT_EQ(block.width, 9);
          EXPECT_EQ(block.height, 8);
          EXPECT_EQ(block.row_bytes, 2);
          // The reference: turn, mirror, place at (2, 1).
          const int turns = (o + (c.printer_type == 900 ? 2 : 0)) % 4;
          Pixels expected = ink;
          for (int t = 0; t < turns; ++t) expected = TurnCounterClockwise(expected);
          const bool mirror = c.printer_type == 500 ? top_down == 0 : top_down != 0;
          if (mirror) expected = MirrorRows(expected);
          const bool set_is_ink = (invert_gr != 0) != (c.printer_type == 1020);
          for (int y = 0; y < block.height; ++y) {
            for (int x = 0; x < block.row_bytes * 8; ++x) {
              const int ey = y - 1;
              const int ex = x - 2;
              int want = 0;
              if (x < block.width && ey >= 0 && ey < static_cast<int>(expected.size()) && ex >= 0 &&
                  ex < static_cast<int>(expected[0].size()))
                want = expected[ey][ex];
              const int bit = (block.data[y * block.row_bytes + x / 8] >> (7 - x % 8)) & 1;
              ASSERT_EQ(bit, set_is_ink ? want : 1 - want) << "x " << x << " y " << y;
            }
          }
          FreeGraphicBlock(&block);
          EXPECT_EQ(block.buffer, nullptr);
        }
      }
    }
  }
}

TEST(PrepareRegionBitmap, PixelsOutsideTheRectangleAreDropped) {
  test::Bitmap source(16, 4, 0, 0x00);  // all ink
  const SourceRegion region{16, 4, source.row_bytes, source.data.data()};
  const PrepareLayout layout{0, 0, 0, 1, 0, 8};
  GraphicBlock block{};
  // Moved left and up by 3 into an 8 x 2 block: only source row 3, columns 3 to 10, land.
  ASSERT_TRUE(PrepareRegionBitmap(region, {0, 0, 8, 2}, -3, -3, layout, &block));
  EXPECT_EQ(block.data[0], 0xFF);  // row 0 holds source row 3
  EXPECT_EQ(block.data[1], 0x00);  // past the width: never set
  EXPECT_EQ(block.data[2], 0x00);  // row 1 would hold source row 4, which does not exist
  FreeGraphicBlock(&block);
  // A rectangle turned inside out is refused and leaves an empty block.
  EXPECT_FALSE(PrepareRegionBitmap(region, {8, 0, 0, 2}, 0, 0, layout, &block));
  EXPECT_EQ(block.buffer, nullptr);
}

}  // namespace
}  // namespace pella::graphics
