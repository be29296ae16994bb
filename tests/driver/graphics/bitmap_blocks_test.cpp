// Blank-row counts of prepared bitmaps.
#include "driver/graphics/bitmap_blocks.h"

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
