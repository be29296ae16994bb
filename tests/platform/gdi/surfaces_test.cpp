// Surfaces, devices and palettes of the engine, and PNG images in and out.
#include "tests/platform/gdi/surface_fixture.h"
#include "tests/support/test_support.h"

namespace pella::test {
namespace {

// These tests check the engine's objects themselves: how bitmaps lay out their rows, how a surface
// is tied to a device, how palettes are made and deleted, and how a page survives being saved as
// PNG and loaded again. A bitmap is created as a handle, locked to reach its SURFOBJ, and deleted
// through the handle. Failure cases expect a null handle or a false result, and several tests also
// compare the live allocations or objects before and after.
TEST(EngCreateBitmap, EngineBitsArePaddedTo32BitsWhateverStrideIsGiven) {
  struct Case {
    LONG width;
    ULONG format;
    LONG stride;  // the row distance the engine keeps
  };
  // A row is rounded up to whole 32-bit words: 812 pixels at 1 bpp need 25.4 words, so 26 words or
  // 104 bytes, and 3 pixels at 24 bpp are 72 bits, so 12 bytes.
  const Case kCases[] = {
      {1, BMF_1BPP, 4}, {32, BMF_1BPP, 4},  {33, BMF_1BPP, 8},  {812, BMF_1BPP, 104},
      {3, BMF_8BPP, 4}, {3, BMF_24BPP, 12}, {3, BMF_32BPP, 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.width);
    LeakGuard guard;
    // With null bits the engine allocates the memory itself, and the 999 passed as row distance
    // must have no effect.
    HBITMAP bitmap = EngCreateBitmap({c.width, 5}, 999, c.format, BMF_TOPDOWN, nullptr);
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* so = EngLockSurface(bitmap);
    EXPECT_EQ(so->lDelta, c.stride);
    EXPECT_EQ(so->cjBits, static_cast<ULONG>(c.stride * 5));
    // Top-down, the first scan line is at the start of the bits and the row distance is positive.
    EXPECT_EQ(so->pvScan0, so->pvBits);
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, BMF_TOPDOWN);
    EXPECT_EQ(static_cast<const BYTE*>(so->pvBits)[so->cjBits - 1], 0);  // cleared
    // The bitmap has to be deleted before the guard is checked, or its own memory would count as a
    // leak.
    EXPECT_TRUE(EngDeleteSurface(bitmap));
    guard.Check();
  }
}

TEST(EngCreateBitmap, CallerBitsKeepTheirStrideAndOrientation) {
  BYTE bits[4 * 3] = {};
  HBITMAP top_down = EngCreateBitmap({16, 3}, 4, BMF_1BPP, BMF_TOPDOWN, bits);
  SURFOBJ* so = EngLockSurface(top_down);
  EXPECT_EQ(so->pvScan0, bits);
  EXPECT_EQ(so->lDelta, 4);
  EngDeleteSurface(top_down);
  HBITMAP bottom_up = EngCreateBitmap({16, 3}, 4, BMF_1BPP, 0, bits);
  so = EngLockSurface(bottom_up);
  // Bottom-up, the top row is stored last, at 2 * 4 = 8 bytes, and the negative distance walks
  // back from there. The same formula, pvScan0 + y * lDelta, then serves both orientations.
  EXPECT_EQ(so->pvScan0, bits + 8);
  EXPECT_EQ(so->lDelta, -4);
  EngDeleteSurface(bottom_up);
  // 16 pixels at 1 bpp take 2 bytes, so a distance of 1 would make rows overlap.
  EXPECT_EQ(EngCreateBitmap({16, 3}, 1, BMF_1BPP, 0, bits), nullptr);  // shorter than a row
}

TEST(EngCreateBitmap, RefusesBadSizesAndFailsWithoutMemory) {
  EXPECT_EQ(EngCreateBitmap({0, 5}, 0, BMF_1BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap({5, -1}, 0, BMF_1BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap({5, 5}, 0, 99, 0, nullptr), nullptr);
  // 60000 * 60000 * 4 is 14400000000 bytes, which does not fit in 32 bits. The size must be judged
  // before it is cut down to a small number.
  EXPECT_EQ(EngCreateBitmap({60000, 60000}, 0, BMF_32BPP, 0, nullptr), nullptr);  // > 2 GB
  LeakGuard guard;
  // The count is compared with its earlier value, not with zero, because other objects may be
  // alive.
  long objects = platform::LiveEngineObjects();
  PlatformFailAllocation(1);
  EXPECT_EQ(EngCreateBitmap({8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr), nullptr);
  // Failure is switched off again before the checks, so that it cannot hit a later allocation.
  PlatformFailAllocation(0);
  EXPECT_EQ(platform::LiveEngineObjects(), objects);
  guard.Check();
}

TEST(EngAssociateSurface, SetsTheDeviceAndTheHooks) {
  HDEV device = platform::CreateEngineDevice();
  // Only the address matters: it must come back unchanged as the surface's dhpdev.
  int pdev_block = 0;
  platform::BindEngineDevice(device, &pdev_block);
  HBITMAP bitmap = EngCreateBitmap({8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
  // The literal values pin the hook bits, and adding HOOK_LINETO changes the sum by 0x100.
  EXPECT_EQ(hooks, 0x4FBu);
  EXPECT_EQ(hooks | HOOK_LINETO, 0x5FBu);
  ASSERT_TRUE(EngAssociateSurface(bitmap, device, hooks));
  SURFOBJ* so = EngLockSurface(bitmap);
  EXPECT_EQ(so->dhpdev, &pdev_block);
  EXPECT_EQ(so->hdev, device);
  EXPECT_EQ(platform::SurfaceHooks(so), hooks);
  EXPECT_FALSE(EngAssociateSurface(bitmap, nullptr, 0));
  // This pointer is not a surface handle, so it must be refused rather than used as one.
  EXPECT_FALSE(EngAssociateSurface(&pdev_block, device, 0));
  EngDeleteSurface(bitmap);
  EXPECT_EQ(EngLockSurface(bitmap), nullptr);  // gone
  EXPECT_FALSE(EngDeleteSurface(bitmap));
  // The device goes last, after the surface that refers to it.
  platform::DeleteEngineDevice(device);
}

TEST(EngCreatePalette, TwoEntryPaletteAndItsFailure) {
  LeakGuard guard;
  ULONG colors[] = {0x000000, 0xFFFFFF};
  HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(EngDeletePalette(palette));
  // Deleting twice must report failure, so a stale handle has to be recognised.
  EXPECT_FALSE(EngDeletePalette(palette));
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, colors, 0, 0, 0), nullptr);
  PlatformFailAllocation(1);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0), nullptr);
  PlatformFailAllocation(0);
  guard.Check();
}

TEST(Png, PageRoundTripsThroughAFile) {
  TempDir dir;
  Page page(37, 11);
  // One black pixel in every second column, running down the rows: x = 12 falls in row 1. A width
  // of 37 leaves the last byte of each row partly used, which shows up errors in padding.
  for (LONG x = 0; x < 37; x += 2) page.Set(x, x % 11, true);
  std::string path = dir.path() + "/page.png";
  std::string error;
  ASSERT_TRUE(platform::SaveSurfacePng(page.surface(), path.c_str(), &error)) << error;
  HBITMAP image = platform::LoadPngBitmap(path.c_str(), &error);
  ASSERT_NE(image, nullptr) << error;
  SURFOBJ* so = EngLockSurface(image);
  ASSERT_EQ(so->sizlBitmap.cx, 37);
  ASSERT_EQ(so->sizlBitmap.cy, 11);
  // The image comes back with 32 bits per pixel although a 1-bpp page was saved, so the comparison
  // below is by colour and not by bytes.
  EXPECT_EQ(so->iBitmapFormat, BMF_32BPP);
  for (LONG y = 0; y < 11; ++y)
    for (LONG x = 0; x < 37; ++x) {
      ULONG pixel;
      std::memcpy(&pixel, static_cast<BYTE*>(so->pvScan0) + y * so->lDelta + x * 4, 4);
      // The top byte is masked off because only the three colour bytes are compared.
      EXPECT_EQ(pixel & 0xFFFFFF, page.Black(x, y) ? 0x000000u : 0xFFFFFFu) << x << "," << y;
    }
  EngDeleteSurface(image);
}

TEST(Png, RefusesMissingBrokenAndHugeFiles) {
  TempDir dir;
  std::string error;
  EXPECT_EQ(platform::LoadPngBitmap((dir.path() + "/none.png").c_str(), &error), nullptr);
  // The message has to name the file that could not be opened.
  EXPECT_NE(error.find("none.png"), std::string::npos);
  std::string broken = dir.Write("broken.png", "not a png at all, just text that is long enough");
  EXPECT_EQ(platform::LoadPngBitmap(broken.c_str(), &error), nullptr);
  // A header that claims 100000 x 100000 pixels is refused before anything is decoded.
  std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0",
                     29);
  // The string was built with an explicit length because it contains zero bytes, which would
  // otherwise end it early.
  std::string huge = dir.Write("huge.png", header);
  EXPECT_EQ(platform::LoadPngBitmap(huge.c_str(), &error), nullptr);
  // The file stops after its header, so it is broken as well. Checking the text proves that the
  // size was the reason for the refusal.
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
}  // namespace pella::test
