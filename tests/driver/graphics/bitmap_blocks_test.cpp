// Blank rows and used columns, the grid of non-blank blocks and the quarter turn.
#include "driver/graphics/bitmap_blocks.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/driver/graphics/encoder_test_util.h"

namespace pella::graphics {
namespace {

TEST(CountBlankRows, FromTopAndBottomWithMultiples) {
  // 20 dots wide (3 data bytes) in rows of 4 bytes; InvertGr 1, so 0x00 is blank. The fourth
  // byte of each row is padding and never makes a row ink.
  test::Bitmap bitmap(20, 30, 1);
  for (int y = 0; y < 30; ++y) bitmap.row(y)[3] = 0xFF;
  bitmap.row(13)[0] = 0x01;
  bitmap.row(17)[2] = 0x10;
  struct Case {
    const char* name;
    bool from_top;
    int multiple;
    int expected;
  };
  const Case cases[] = {
      {"leading", true, 0, 13},
      {"leading rounded down", true, 8, 8},
      {"kept", false, 0, 18},
      {"kept rounded up", false, 8, 24},
      {"kept rounded up but not past the bitmap", false, 16, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        CountBlankRows(bitmap.data.data(), bitmap.row_bytes, 20, 30, 1, c.from_top, c.multiple),
        c.expected);
  }
  // With InvertGr 0 the blank byte is 0xFF: every row of this bitmap is ink.
  EXPECT_EQ(CountBlankRows(bitmap.data.data(), bitmap.row_bytes, 20, 30, 0, true, 0), 0);
  const test::Bitmap blank(20, 30);
  EXPECT_EQ(CountBlankRows(blank.data.data(), blank.row_bytes, 20, 30, 1, false, 8), 0);
}

}  // namespace
}  // namespace pella::graphics

namespace pella::graphics {
namespace {

// A prepared bitmap drawn as cells of 8 x 4 pixels: '#' puts ink into one byte of the cell's
// last row, '.' leaves it blank. InvertGr 1 (blank 0x00) unless `invert_gr` is 0.
struct CellPicture {
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 4;
  int columns;
  int rows;
  test::Bitmap bitmap;
  CellPicture(std::initializer_list<const char*> lines, std::int32_t invert_gr = 1)
      : columns(static_cast<int>(std::string(*lines.begin()).size())),
        rows(static_cast<int>(lines.size())),
        bitmap(columns * kCellWidth, rows * kCellHeight, 1, invert_gr ? 0x00 : 0xFF) {
    const unsigned char blank = BlankByte(invert_gr);
    std::fill(bitmap.data.begin(), bitmap.data.end(), blank);
    int r = 0;
    for (const char* line : lines) {
      for (int c = 0; c < columns; ++c)
        if (line[c] == '#') bitmap.row(r * kCellHeight + kCellHeight - 1)[c] = blank ^ 0x10;
      ++r;
    }
  }
  std::vector<BlockEntry> Find(int max_h, int max_v, std::int32_t invert_gr = 1) const {
    std::vector<BlockEntry> list(static_cast<std::size_t>(columns * rows + 1), {-1, -1, -1, -1});
    EXPECT_EQ(
        FindGraphicBlocks(columns, rows, bitmap.row_bytes, bitmap.height, kCellWidth, kCellHeight,
                          max_h, max_v, invert_gr, bitmap.data.data(), list.data()),
        0);
    std::vector<BlockEntry> found;
    for (const BlockEntry& entry : list) {
      if (entry.width == 0) return found;
      found.push_back(entry);
    }
    ADD_FAILURE() << "list not ended";
    return found;
  }
};

// Block entries in cells: {column, cell row, columns, cell rows}.
using CellRects = std::vector<std::array<int, 4>>;

CellRects InCells(const std::vector<BlockEntry>& found) {
  CellRects cells;
  for (const BlockEntry& e : found)
    cells.push_back({e.x / CellPicture::kCellWidth, e.y / CellPicture::kCellHeight,
                     e.width / CellPicture::kCellWidth, e.height / CellPicture::kCellHeight});
  return cells;
}

TEST(FindGraphicBlocks, JoinsMatchingRunsAndHonoursTheCaps) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> picture;
    int max_h;
    int max_v;
    CellRects expected;
  };
  const Case cases[] = {
      {"all paper", {"....", "...."}, 0, 0, {}},
      {"one rectangle", {".##.", ".##.", "...."}, 0, 0, {{1, 0, 2, 2}}},
      // Five cells cut after three: the same two runs below join them into two rectangles.
      {"horizontal cap", {"#####", "#####"}, 3, 0, {{0, 0, 3, 2}, {3, 0, 2, 2}}},
      {"vertical cap of five rows",
       {"#", "#", "#", "#", "#"},
       0,
       2,
       {{0, 0, 1, 2}, {0, 2, 1, 2}, {0, 4, 1, 1}}},
      {"vertical cap of four rows", {"#", "#", "#", "#"}, 0, 2, {{0, 0, 1, 2}, {0, 2, 1, 2}}},
      // A wider run below does not match: each row is its own rectangle.
      {"runs of different length", {"##.", "###"}, 0, 0, {{0, 0, 2, 1}, {0, 1, 3, 1}}},
      {"shifted run", {"##..", ".##."}, 0, 0, {{0, 0, 2, 1}, {1, 1, 2, 1}}},
      // Two runs above one long run: the long run starts under a start but ends under the first
      // run's end only if nothing starts in between.
      {"two runs over one", {"#.#", "###"}, 0, 0, {{0, 0, 1, 1}, {2, 0, 1, 1}, {0, 1, 3, 1}}},
      {"separate rectangles", {"#..#", "#..#"}, 0, 0, {{0, 0, 1, 2}, {3, 0, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellPicture picture(c.picture);
    EXPECT_EQ(InCells(picture.Find(c.max_h, c.max_v)), c.expected);
  }
}

TEST(FindGraphicBlocks, BlankByteFollowsInversion) {
  const CellPicture picture({".#", ".."}, 0);
  EXPECT_EQ(InCells(picture.Find(0, 0, 0)), (CellRects{{1, 0, 1, 1}}));
}

TEST(FindGraphicBlocks, ReadsOnlyTheRowsTheBitmapHas) {
  // 10 rows with cells of 4 rows: the third cell row has only two rows, and ink in its last row
  // is found without reading past the bitmap (the sanitizer would see it).
  std::vector<unsigned char> data(2 * 10, 0x00);
  data[9 * 2 + 1] = 0x80;
  BlockEntry list[3 * 2 + 1];
  ASSERT_EQ(FindGraphicBlocks(2, 3, 2, 10, 8, 4, 0, 0, 1, data.data(), list), 0);
  EXPECT_EQ(list[0].x, 8);
  EXPECT_EQ(list[0].y, 8);
  EXPECT_EQ(list[1].width, 0);
  // Zero cell sizes make no cell: an empty list, no division.
  EXPECT_EQ(FindGraphicBlocks(2, 3, 2, 10, 0, 4, 0, 0, 1, data.data(), list), 0);
  EXPECT_EQ(list[0].width, 0);
}

TEST(CountUsedByteColumns, RightMostInkColumn) {
  test::Bitmap bitmap(20, 6, 1);
  for (int y = 0; y < 6; ++y) bitmap.row(y)[3] = 0xAA;  // the padding byte never counts
  EXPECT_EQ(CountUsedByteColumns(bitmap.data.data(), bitmap.row_bytes, 20, 6, 1), 0);
  bitmap.row(4)[0] = 0x01;
  EXPECT_EQ(CountUsedByteColumns(bitmap.data.data(), bitmap.row_bytes, 20, 6, 1), 1);
  bitmap.row(5)[2] = 0x10;
  EXPECT_EQ(CountUsedByteColumns(bitmap.data.data(), bitmap.row_bytes, 20, 6, 1), 3);
  // With InvertGr 0 a zero byte is ink: every column is used.
  EXPECT_EQ(CountUsedByteColumns(bitmap.data.data(), bitmap.row_bytes, 20, 6, 0), 3);
}

TEST(RotateBitmap90, TurnsEveryColumnOfOddSizes) {
  struct Case {
    int width;
    int height;
  };
  const Case cases[] = {{1, 1}, {13, 5}, {20, 17}, {32, 32}, {9, 33}, {16, 16}, {40, 7}};
  std::mt19937 random(12);
  for (const Case& c : cases) {
    for (std::int32_t invert_gr : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " invert " << invert_gr);
      test::Bitmap source(c.width, c.height, 1, 0x5A);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) source.Set(x, y, static_cast<int>(random() & 1));
      const GraphicBlock in{3, 4, c.width, c.height, source.row_bytes, nullptr, source.data.data()};
      GraphicBlock out = TurnedBlockShape(in);
      EXPECT_EQ(out.width, c.height);
      EXPECT_EQ(out.height, (c.width + 15) / 16 * 16);
      EXPECT_EQ(out.row_bytes, (c.height + 31) / 32 * 4);
      std::vector<unsigned char> turned(static_cast<std::size_t>(out.row_bytes) * out.height, 0x33);
      out.data = turned.data();
      RotateBitmap90(in, out, invert_gr);
      const int blank_bit = invert_gr ? 0 : 1;
      for (int r = 0; r < out.height; ++r) {
        for (int i = 0; i < out.row_bytes * 8; ++i) {
          const int bit = (turned[r * out.row_bytes + i / 8] >> (7 - i % 8)) & 1;
          const int expected = r < c.width && i < c.height ? source.Get(r, i) : blank_bit;
          ASSERT_EQ(bit, expected) << "turned row " << r << " bit " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pella::graphics
