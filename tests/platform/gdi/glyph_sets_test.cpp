// Glyph sets of the code pages: every byte's character maps back to the byte as its glyph
// handle, the runs are sorted and consecutive, and the block is one global allocation.
#include <set>

#include "tests/platform/gdi/surface_fixture.h"
#include "tests/support/test_support.h"

namespace pella::test {
namespace {

// Character -> handle, read back from a glyph set.
std::map<char16_t, HGLYPH> Mapping(const FD_GLYPHSET* set) {
  std::map<char16_t, HGLYPH> out;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    for (USHORT k = 0; k < run.cGlyphs; ++k)
      out[static_cast<char16_t>(run.wcLow + k)] = run.phg ? run.phg[k] : run.wcLow + k;
  }
  return out;
}

TEST(EngComputeGlyphSet, EveryCodePageOfTheDeviceFonts) {
  // Each code page's byte -> character pairs, checked through MultiByteToWideChar.
  const int kCodePages[] = {1252, 1250, 1251, 1257, 1255, 1256, 1253, 1254, 874};
  for (int code_page : kCodePages) {
    SCOPED_TRACE(code_page);
    LeakGuard guard;
    FD_GLYPHSET* set = EngComputeGlyphSet(code_page, 0, 256);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cjThis, GlobalSize(set));
    EXPECT_EQ(set->flAccel & GS_UNICODE_HANDLES, 0u);
    std::map<char16_t, HGLYPH> mapping = Mapping(set);
    EXPECT_EQ(mapping.size(), set->cGlyphsSupported);
    // Runs ascend without overlapping.
    for (ULONG r = 1; r < set->cRuns; ++r)
      EXPECT_GT(set->awcrun[r].wcLow, set->awcrun[r - 1].wcLow + set->awcrun[r - 1].cGlyphs - 1);
    for (const auto& [ch, handle] : mapping) {
      ASSERT_LT(handle, 256u);
      char byte = static_cast<char>(handle);
      WCHAR wide = 0;
      ASSERT_EQ(MultiByteToWideChar(code_page, 0, &byte, 1, &wide, 1), 1);
      EXPECT_EQ(wide, ch) << "byte " << handle;
    }
    EXPECT_EQ(GlobalFree(set), nullptr);
    guard.Check();
  }
}

TEST(EngComputeGlyphSet, KnownCharactersHaveTheirBytes) {
  struct Case {
    int code_page;
    char16_t ch;
    HGLYPH byte;
  };
  const Case kCases[] = {
      {1252, u'A', 0x41},       // ASCII stays
      {1252, u'\u20AC', 0x80},  // euro sign
      {1251, u'\u0416', 0xC6},  // Cyrillic Zhe
      {874, u'\u0E01', 0xA1},   // Thai Ko Kai
      {1253, u'\u03A9', 0xD9},  // Greek Omega
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code_page);
    FD_GLYPHSET* set = EngComputeGlyphSet(c.code_page, 0, 256);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Mapping(set)[c.ch], c.byte);
    GlobalFree(set);
  }
}

TEST(EngComputeGlyphSet, RangeWithinTheCodePage) {
  FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0x41, 3);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->cRuns, 1u);
  EXPECT_EQ(set->awcrun[0].wcLow, u'A');
  EXPECT_EQ(set->awcrun[0].cGlyphs, 3);
  EXPECT_EQ(set->awcrun[0].phg[2], 0x43u);
  GlobalFree(set);
}

TEST(EngComputeGlyphSet, RefusesUnknownPagesAndRanges) {
  EXPECT_EQ(EngComputeGlyphSet(932, 0, 256), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, 200, 100), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, -1, 10), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, 0, 0), nullptr);
}

TEST(EngComputeGlyphSet, AllocationFailureGivesNull) {
  LeakGuard guard;
  PlatformFailAllocation(1);
  EXPECT_EQ(EngComputeGlyphSet(1252, 0, 256), nullptr);
  PlatformFailAllocation(0);
  guard.Check();
}

}  // namespace
}  // namespace pella::test
