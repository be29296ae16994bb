// Raster operations: ROP3 codes by their truth tables, sources of every depth through the
// colour translation, masks, pattern brushes, clips and unaligned edges.
#include "tests/platform/gdi/surface_fixture.h"
#include "tests/support/test_support.h"

namespace pella::test {
namespace {

using platform::CreateXlateToMono;
using platform::DeleteXlate;

// A 1-bpp source whose pixel (x, y) is black when (x + y) is odd.
struct Checkerboard : Page {
  Checkerboard(LONG w, LONG h) : Page(w, h) {
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) Set(x, y, (x + y) % 2 == 1);
  }
};

TEST(EngBitBlt, RopTableWithBlackAndWhiteBrushes) {
  // Destination: left half black. Source: checkerboard. Each ROP3 is checked pixel by pixel
  // against its own truth table.
  struct Case {
    BYTE rop;
    ULONG brush;  // palette index of the brush
  };
  const Case kCases[] = {
      {0x00, 0}, {0xFF, 0}, {0xCC, 0}, {0x66, 0}, {0xF0, 0},  // black brush
      {0x00, 1}, {0xFF, 1}, {0xCC, 1}, {0x66, 1}, {0xF0, 1},  // white brush
      {0xB8, 0}, {0xE2, 1},                                   // ROPs through the truth table
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "rop " << std::hex << int{c.rop} << " brush " << c.brush);
    Page page(21, 6);
    for (LONG y = 0; y < 6; ++y)
      for (LONG x = 0; x < 10; ++x) page.Set(x, y, true);
    Checkerboard source(21, 6);
    Brush brush(c.brush);
    RECTL target{0, 0, 21, 6};
    POINTL origin{0, 0};
    ROP4 rop4 = static_cast<ROP4>(c.rop << 8 | c.rop);
    ASSERT_TRUE(EngBitBlt(page.surface(), source.surface(), nullptr, nullptr, nullptr, &target,
                          &origin, nullptr, brush.obj, nullptr, rop4));
    for (LONG y = 0; y < 6; ++y)
      for (LONG x = 0; x < 21; ++x) {
        // Values as page bits: 1 white, 0 black.
        int p = static_cast<int>(c.brush), s = source.Black(x, y) ? 0 : 1, d = x < 10 ? 0 : 1;
        int expected = (c.rop >> (p << 2 | s << 1 | d)) & 1;
        ASSERT_EQ(page.Black(x, y) ? 0 : 1, expected) << "at " << x << ", " << y;
      }
  }
}

TEST(EngBitBlt, UnalignedCopyKeepsTheBitsAroundIt) {
  Page page(40, 4);
  Page source(40, 4);
  for (LONG x = 0; x < 40; x += 3) source.Set(x, 1, true);
  for (LONG x = 0; x < 40; ++x) page.Set(x, 1, x % 2 == 0);
  RECTL target{5, 1, 27, 2};  // starts and ends inside bytes
  POINTL from{11, 1};         // a different bit offset from the target
  ASSERT_TRUE(EngCopyBits(page.surface(), source.surface(), nullptr, nullptr, &target, &from));
  for (LONG x = 0; x < 40; ++x) {
    bool expected = x >= 5 && x < 27 ? source.Black(x + 6, 1) : x % 2 == 0;
    EXPECT_EQ(page.Black(x, 1), expected) << x;
  }
  EXPECT_EQ(page.CountBlack({0, 0, 40, 1}) + page.CountBlack({0, 2, 40, 4}), 0);
}

TEST(EngBitBlt, OverlappingCopyWithinOneSurface) {
  Page page(32, 8);
  for (LONG x = 0; x < 8; ++x) page.Set(x, 0, true);
  RECTL target{3, 0, 19, 1};
  POINTL from{0, 0};
  ASSERT_TRUE(EngCopyBits(page.surface(), page.surface(), nullptr, nullptr, &target, &from));
  // The copy reads the row as it was before, not its own output.
  EXPECT_EQ(page.Picture({0, 0, 20, 1}), "###########.........\n");
}

TEST(EngBitBlt, TwentyFourBitImageIsThresholdedByLuminance) {
  // Columns: black, dark grey, mid grey just below and at half luminance, light, white, red.
  const ULONG kColors[] = {0x000000, 0x404040, 0x7F7F7F, 0x808080, 0xC0C0C0, 0xFFFFFF, 0xFF0000};
  const bool kBlack[] = {true, true, true, false, false, false, true};
  const LONG n = 7;
  HBITMAP image = EngCreateBitmap({n, 2}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* bits = EngLockSurface(image);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < n; ++x) {
      BYTE* px = static_cast<BYTE*>(bits->pvScan0) + y * bits->lDelta + x * 3;
      px[0] = kColors[x] & 0xFF;  // blue first, as 24-bpp bitmaps keep it
      px[1] = (kColors[x] >> 8) & 0xFF;
      px[2] = (kColors[x] >> 16) & 0xFF;
    }
  Page page(16, 4);
  XLATEOBJ* xlate = CreateXlateToMono(BMF_24BPP, nullptr, 0);
  RECTL target{3, 1, 3 + n, 3};
  POINTL from{0, 0};
  ASSERT_TRUE(EngBitBlt(page.surface(), bits, nullptr, nullptr, xlate, &target, &from, nullptr,
                        nullptr, nullptr, 0xCCCC));
  for (LONG x = 0; x < n; ++x) {
    EXPECT_EQ(page.Black(3 + x, 1), kBlack[x]) << x;
    EXPECT_EQ(page.Black(3 + x, 2), kBlack[x]) << x;
  }
  EXPECT_EQ(page.CountBlack({0, 0, 16, 1}) + page.CountBlack({0, 3, 16, 4}), 0);
  DeleteXlate(xlate);
  EngDeleteSurface(image);
}

TEST(EngBitBlt, IndexedSourcesGoThroughTheirPalette) {
  struct Case {
    ULONG format;
    int bits;
  };
  const Case kCases[] = {{BMF_8BPP, 8}, {BMF_4BPP, 4}, {BMF_1BPP, 1}};
  // Palette: white, black, then alternating; index i is black when odd.
  ULONG palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = i % 2 ? 0x000000 : 0xFFFFFF;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bits);
    LONG n = 12;
    HBITMAP image = EngCreateBitmap({n, 1}, 0, c.format, BMF_TOPDOWN, nullptr);
    SURFOBJ* bits = EngLockSurface(image);
    auto* row = static_cast<BYTE*>(bits->pvScan0);
    for (LONG x = 0; x < n; ++x) {
      int index = x % (1 << c.bits);
      if (c.bits == 8) row[x] = static_cast<BYTE>(index);
      if (c.bits == 4) row[x / 2] |= static_cast<BYTE>(index << (x % 2 ? 0 : 4));
      if (c.bits == 1 && index) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    XLATEOBJ* xlate = CreateXlateToMono(c.format, palette, 1u << c.bits);
    Page page(n, 1);
    RECTL target{0, 0, n, 1};
    POINTL from{0, 0};
    ASSERT_TRUE(EngCopyBits(page.surface(), bits, nullptr, xlate, &target, &from));
    for (LONG x = 0; x < n; ++x) EXPECT_EQ(page.Black(x, 0), (x % (1 << c.bits)) % 2 == 1) << x;
    DeleteXlate(xlate);
    EngDeleteSurface(image);
  }
}

TEST(EngBitBlt, MaskChoosesForegroundOrBackgroundRop) {
  Page page(16, 1);
  Page mask(16, 1);                                   // white (1) = foreground
  for (LONG x = 0; x < 8; ++x) mask.Set(x, 0, true);  // left half: background
  Brush black(0);
  RECTL target{0, 0, 16, 1};
  POINTL zero{0, 0};
  // Foreground BLACKNESS, background leaves the destination (0xAA).
  ASSERT_TRUE(EngBitBlt(page.surface(), nullptr, mask.surface(), nullptr, nullptr, &target, nullptr,
                        &zero, black.obj, nullptr, 0xAA00));
  EXPECT_EQ(page.Picture(target), "........########\n");
}

TEST(EngBitBlt, PatternBrushRepeatsFromItsOrigin) {
  // A 2x2 pattern with one black pixel at its top-left.
  Page pattern(2, 2);
  pattern.Set(0, 0, true);
  BRUSHOBJ* brush = platform::CreatePatternBrush(pattern.surface());
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->iSolidColor, kPatternBrushColor);
  Page page(8, 4);
  RECTL target{0, 0, 8, 4};
  POINTL origin{1, 0};
  ASSERT_TRUE(EngBitBlt(page.surface(), nullptr, nullptr, nullptr, nullptr, &target, nullptr,
                        nullptr, brush, &origin, 0xF0F0));
  EXPECT_EQ(page.Picture(target), ".#.#.#.#\n........\n.#.#.#.#\n........\n");
  platform::DeleteBrush(brush);
}

TEST(EngPaint, PaintsTheClipRegionOnly) {
  Page page(32, 8);
  Brush black(0);
  Clip region({{1, 1, 5, 3}, {3, 2, 9, 4}, {20, 0, 32, 1}});
  // XOR shows a pixel painted twice: overlapping clip rectangles must not do that.
  MIX invert = R2_NOT << 8 | R2_NOT;
  ASSERT_TRUE(EngPaint(page.surface(), region.obj, black.obj, nullptr, invert));
  EXPECT_EQ(page.Picture({0, 0, 10, 5}),
            "..........\n"
            ".####.....\n"
            ".########.\n"
            "...######.\n"
            "..........\n");
  EXPECT_EQ(page.CountBlack({20, 0, 32, 1}), 12);
}

TEST(EngBitBlt, RefusesMissingSourceOrBrush) {
  Page page(8, 8);
  RECTL target{0, 0, 8, 8};
  POINTL zero{0, 0};
  EXPECT_FALSE(EngBitBlt(page.surface(), nullptr, nullptr, nullptr, nullptr, &target, &zero,
                         nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_FALSE(EngBitBlt(page.surface(), nullptr, nullptr, nullptr, nullptr, &target, nullptr,
                         nullptr, nullptr, nullptr, 0xF0F0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A ROP without source or brush needs neither.
  ASSERT_TRUE(EngBitBlt(page.surface(), nullptr, nullptr, nullptr, nullptr, &target, nullptr,
                        nullptr, nullptr, nullptr, 0x0000));
  EXPECT_EQ(page.CountBlack(), 64);
}

TEST(EngBitBlt, SourceRunningOffItsSurfaceIsCut) {
  Page page(16, 16);
  Page source(4, 4);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) source.Set(x, y, true);
  RECTL target{2, 2, 14, 14};
  POINTL from{1, 1};
  ASSERT_TRUE(EngCopyBits(page.surface(), source.surface(), nullptr, nullptr, &target, &from));
  EXPECT_TRUE(page.BlackExactly({2, 2, 5, 5}));
}

TEST(Rop3FromMix, EveryRop2MapsToItsRop3) {
  Page page(4, 1);
  Brush black(0);
  // Each ROP2 painted over destination pixels white, black with a black brush.
  for (ULONG rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
    SCOPED_TRACE(rop2);
    page.Set(0, 0, false);
    page.Set(1, 0, true);
    ASSERT_TRUE(EngPaint(page.surface(), nullptr, black.obj, nullptr, rop2 << 8 | rop2));
    // ROP2 - 1 gives the result for pen P (bit 1) and destination D (bit 0), as page bits.
    ULONG table = rop2 - 1;
    EXPECT_EQ(page.Black(0, 0) ? 0u : 1u, (table >> (0 << 1 | 1)) & 1);
    EXPECT_EQ(page.Black(1, 0) ? 0u : 1u, (table >> (0 << 1 | 0)) & 1);
  }
}

}  // namespace
}  // namespace pella::test
