// Stretching: doubling and halving keep the picture, mirroring reverses it, and the stretching
// modes decide what a shrunk pixel becomes.
#include "tests/platform/gdi/surface_fixture.h"

namespace pella::test {
namespace {

// A 1-bpp source of 2x2 blocks: block (bx, by) is black when bx + by is odd.
struct Blocks : Page {
  // Integer division groups the pixels in pairs: (2, 0) is in block (1, 0) and black, (2, 2) is in
  // block (1, 1) and white.
  Blocks(LONG w, LONG h) : Page(w, h) {
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) Set(x, y, ((x / 2) + (y / 2)) % 2 == 1);
  }
};

// Takes the rectangles by value so that callers can write them as brace lists. No mask, clip or
// colour translation is passed, which leaves the rectangles and the mode to decide the result.
BOOL Stretch(Page& target, Page& source, RECTL to, RECTL from, ULONG mode) {
  return EngStretchBlt(target.surface(), source.surface(), nullptr, nullptr, nullptr, nullptr,
                       nullptr, &to, &from, nullptr, mode);
}

TEST(EngStretchBlt, DoublingRepeatsEachPixelTwiceEachWay) {
  const ULONG kModes[] = {COLORONCOLOR, HALFTONE, BLACKONWHITE, WHITEONBLACK};
  for (ULONG mode : kModes) {
    SCOPED_TRACE(mode);
    Blocks source(8, 6);
    Page page(24, 16);
    // The 8 by 6 source fills 16 by 12 pixels starting at (4, 2). No source pixels are merged, so
    // all four modes must agree.
    ASSERT_TRUE(Stretch(page, source, {4, 2, 20, 14}, {0, 0, 8, 6}, mode));
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 24; ++x) {
        bool inside = x >= 4 && x < 20 && y >= 2 && y < 14;
        // Target pixel (7, 5) comes from source pixel (1, 1). Testing inside first also keeps the
        // source from being read at coordinates it does not have.
        bool expected = inside && source.Black((x - 4) / 2, (y - 2) / 2);
        ASSERT_EQ(page.Black(x, y), expected) << x << ", " << y << "\n"
                                              << page.Picture({0, 0, 24, 16});
      }
  }
}

TEST(EngStretchBlt, HalvingUniformBlocksKeepsOnePixelPerBlock) {
  const ULONG kModes[] = {COLORONCOLOR, HALFTONE, BLACKONWHITE, WHITEONBLACK};
  for (ULONG mode : kModes) {
    SCOPED_TRACE(mode);
    Blocks source(16, 12);
    Page page(8, 6);
    // Each target pixel covers one whole block of a single colour, so there is nothing to average
    // or choose, and the result is a one-pixel checkerboard in every mode.
    ASSERT_TRUE(Stretch(page, source, {0, 0, 8, 6}, {0, 0, 16, 12}, mode));
    for (LONG y = 0; y < 6; ++y)
      for (LONG x = 0; x < 8; ++x) ASSERT_EQ(page.Black(x, y), (x + y) % 2 == 1) << x << ", " << y;
  }
}

TEST(EngStretchBlt, ShrinkingModesDecideAboutMixedBlocks) {
  // One black pixel in each 2x2 block: black wins with BLACKONWHITE, white with WHITEONBLACK.
  struct Case {
    ULONG mode;
    long black;
  };
  // All 16 target pixels face the same mix of one black and three white, so the count is all or
  // nothing.
  const Case kCases[] = {{BLACKONWHITE, 16}, {WHITEONBLACK, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    Page source(8, 8);
    for (LONG y = 0; y < 8; y += 2)
      for (LONG x = 0; x < 8; x += 2) source.Set(x + 1, y + 1, true);
    Page page(4, 4);
    ASSERT_TRUE(Stretch(page, source, {0, 0, 4, 4}, {0, 0, 8, 8}, c.mode));
    EXPECT_EQ(page.CountBlack(), c.black);
  }
}

TEST(EngStretchBlt, HalftoneDithersGrey) {
  // A fine checkerboard halved is 50% grey: about half the pixels come out black.
  Page source(64, 64);
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) source.Set(x, y, (x + y) % 2 == 1);
  Page page(32, 32);
  // Every 2 by 2 group holds two black and two white pixels. Half of the 1024 target pixels is
  // 512, and the margin of 64 leaves the dither pattern free.
  ASSERT_TRUE(Stretch(page, source, {0, 0, 32, 32}, {0, 0, 64, 64}, HALFTONE));
  EXPECT_NEAR(page.CountBlack(), 512, 64);
}

TEST(EngStretchBlt, ReversedTargetMirrors) {
  Page source(4, 1);
  source.Set(0, 0, true);
  Page page(8, 1);
  // Left is greater than right, which asks for a mirrored copy. The black source pixel at x = 0
  // lands at the right end, doubled to x = 6 and 7.
  ASSERT_TRUE(Stretch(page, source, {8, 0, 0, 1}, {0, 0, 4, 1}, COLORONCOLOR));
  EXPECT_EQ(page.Picture({0, 0, 8, 1}), "......##\n");
}

TEST(EngStretchBlt, ClipAndPageCutTheTarget) {
  Page source(2, 2);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 2; ++x) source.Set(x, y, true);
  Page page(10, 10);
  Clip clip({{0, 0, 5, 10}});
  // The target is 18 by 18 and runs off the 10 by 10 page. The clip ends it at x = 5 and the page
  // at y = 10, while the scale still follows from the full rectangle.
  RECTL to{2, 2, 20, 20}, from{0, 0, 2, 2};
  ASSERT_TRUE(EngStretchBlt(page.surface(), source.surface(), nullptr, clip.obj, nullptr, nullptr,
                            nullptr, &to, &from, nullptr, COLORONCOLOR));
  EXPECT_TRUE(page.BlackExactly({2, 2, 5, 10}));
}

TEST(EngStretchBlt, RefusesASourceRectangleOutsideItsSurface) {
  Page source(4, 4);
  Page page(8, 8);
  // The source rectangle is one column too wide, 5 on a surface of 4. The call fails as a whole
  // instead of drawing the part that exists, so the page stays white.
  EXPECT_FALSE(Stretch(page, source, {0, 0, 8, 8}, {0, 0, 5, 4}, COLORONCOLOR));
  EXPECT_EQ(page.CountBlack(), 0);
}

}  // namespace
}  // namespace pella::test
