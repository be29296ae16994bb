// The accessors drivers call on engine objects: clip and path enumeration, strings, transforms,
// colour translation and brush realization.
#include "tests/platform/gdi/surface_fixture.h"
#include "tests/support/test_support.h"

namespace pella::test {
namespace {

struct Batch {
  ULONG c;
  RECTL arcl[8];
};

std::vector<RECTL> EnumerateAll(CLIPOBJ* clip, ULONG direction, ULONG size = sizeof(Batch)) {
  std::vector<RECTL> out;
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, direction, 0);
  Batch batch;
  BOOL more = TRUE;
  while (more) {
    more = CLIPOBJ_bEnum(clip, size, reinterpret_cast<ULONG*>(&batch));
    out.insert(out.end(), batch.arcl, batch.arcl + batch.c);
    if (batch.c == 0) break;
  }
  return out;
}

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ClipObject, OverlappingRectanglesBecomeDisjointBands) {
  Clip clip({{0, 0, 10, 10}, {5, 5, 15, 15}});
  EXPECT_EQ(clip.obj->iDComplexity, DC_COMPLEX);
  EXPECT_TRUE(SameRect(clip.obj->rclBounds, {0, 0, 15, 15}));
  std::vector<RECTL> rects = EnumerateAll(clip.obj, CD_RIGHTDOWN);
  long area = 0;
  for (const RECTL& r : rects) area += (r.right - r.left) * (r.bottom - r.top);
  EXPECT_EQ(area, 100 + 100 - 25);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_TRUE(SameRect(rects[0], {0, 0, 10, 5}));
  EXPECT_TRUE(SameRect(rects[1], {0, 5, 15, 10}));
  EXPECT_TRUE(SameRect(rects[2], {5, 10, 15, 15}));
}

TEST(ClipObject, EnumerationFollowsTheDirectionAndTheBufferSize) {
  Clip clip({{0, 0, 2, 2}, {4, 0, 6, 2}, {0, 4, 2, 6}, {4, 4, 6, 6}});
  struct Case {
    ULONG direction;
    LONG first_left, first_top;
  };
  const Case kCases[] = {
      {CD_RIGHTDOWN, 0, 0}, {CD_LEFTDOWN, 4, 0}, {CD_RIGHTUP, 0, 4}, {CD_LEFTUP, 4, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.direction);
    std::vector<RECTL> rects = EnumerateAll(clip.obj, c.direction);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].left, c.first_left);
    EXPECT_EQ(rects[0].top, c.first_top);
  }
  // A buffer with room for one rectangle takes them one at a time and nothing more is written.
  struct {
    ULONG c;
    RECTL arcl[1];
    ULONG guard;
  } one;
  one.guard = 0xDEADBEEF;
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.obj, TRUE, CT_RECTANGLES, CD_ANY, 0), 4u);
  int calls = 0;
  BOOL more = TRUE;
  while (more && calls < 10) {
    more = CLIPOBJ_bEnum(clip.obj, offsetof(ENUMRECTS, arcl) + sizeof(RECTL),
                         reinterpret_cast<ULONG*>(&one));
    EXPECT_EQ(one.c, 1u);
    ++calls;
  }
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(one.guard, 0xDEADBEEFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.obj, TRUE, CT_RECTANGLES, CD_ANY, 3), 0xFFFFFFFFu);
}

TEST(ClipObject, SingleRectangleIsARectClip) {
  Clip clip({{3, 4, 5, 6}});
  EXPECT_EQ(clip.obj->iDComplexity, DC_RECT);
  std::vector<RECTL> rects = EnumerateAll(clip.obj, CD_ANY);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(SameRect(rects[0], {3, 4, 5, 6}));
}

TEST(PathObject, RecordsPerRunWithSubpathFlags) {
  PATHOBJ* path = EngCreatePath();
  POINTFIX line[] = {{16, 0}, {16, 16}};
  POINTFIX curve[] = {{8, 24}, {0, 24}, {0, 16}};
  POINTFIX second[] = {{80, 80}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, line, 2));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curve, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, {64, 64}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, second, 1));
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path, curve, 2));  // Beziers come in threes
  EXPECT_EQ(path->fl & PO_BEZIERS, PO_BEZIERS);
  EXPECT_EQ(path->cCurves, 4u);
  struct Expected {
    FLONG flags;
    ULONG count;
    FIX first_x;
  };
  const Expected kRecords[] = {
      {PD_BEGINSUBPATH, 3, 0},                              // start point and two lines
      {PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS, 3, 8},  // one curve, closed
      {PD_BEGINSUBPATH | PD_ENDSUBPATH, 2, 64},             // an open line
  };
  PATHOBJ_vEnumStart(path);
  PATHDATA data;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    BOOL more = PATHOBJ_bEnum(path, &data);
    EXPECT_EQ(more, i < 2 ? TRUE : FALSE);
    EXPECT_EQ(data.flags, kRecords[i].flags);
    ASSERT_EQ(data.count, kRecords[i].count);
    EXPECT_EQ(data.pptfx[0].x, kRecords[i].first_x);
  }
  EXPECT_FALSE(PATHOBJ_bEnum(path, &data));
  EXPECT_EQ(data.count, 0u);
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  EXPECT_EQ(bounds.xRight, 80);
  EXPECT_EQ(bounds.yBottom, 80);
  EngDeletePath(path);
}

TEST(StringObject, OneBatchThenNone) {
  GLYPHPOS glyphs[] = {{1, nullptr, {0, 10}}, {2, nullptr, {8, 10}}};
  STROBJ* string =
      platform::CreateStringObject(glyphs, 2, u"ab", SO_FLAG_DEFAULT_PLACEMENT, {0, 0, 16, 12});
  EXPECT_EQ(std::u16string(string->pwszOrg), u"ab");
  ULONG count = 0;
  GLYPHPOS* out = nullptr;
  STROBJ_vEnumStart(string);
  EXPECT_FALSE(STROBJ_bEnum(string, &count, &out));
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(out[1].ptl.x, 8);
  EXPECT_FALSE(STROBJ_bEnum(string, &count, &out));
  EXPECT_EQ(count, 0u);
  STROBJ_vEnumStart(string);
  STROBJ_bEnum(string, &count, &out);
  EXPECT_EQ(count, 2u);
  platform::DeleteStringObject(string);
}

TEST(TransformObject, ComplexityAndApplication) {
  struct Case {
    XFORML m;
    ULONG complexity;
  };
  const Case kCases[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
      {{1, 0, 0, 1, 5, 0}, GX_OFFSET},
      {{2, 0, 0, 3, 0, 0}, GX_SCALE},
      {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const Case& c : kCases) {
    XFORMOBJ* transform = platform::CreateTransform(c.m);
    XFORML out;
    EXPECT_EQ(XFORMOBJ_iGetXform(transform, &out), c.complexity);
    platform::DeleteTransform(transform);
  }
  XFORMOBJ* rotate = platform::CreateTransform({0, 1, -1, 0, 10, 0});
  POINTL in[] = {{1000, 0}}, out[1];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(rotate, XF_LTOL, 1, in, out));
  EXPECT_EQ(out[0].x, 10);
  EXPECT_EQ(out[0].y, 1000);
  POINTL back[1];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(rotate, XF_INV_LTOL, 1, out, back));
  EXPECT_EQ(back[0].x, 1000);
  EXPECT_EQ(back[0].y, 0);
  POINTFIX fix[1];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(rotate, XF_LTOFX, 1, in, fix));
  EXPECT_EQ(fix[0].y, 1000 * 16);
  platform::DeleteTransform(rotate);
  XFORML m;
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, &m), DDI_ERROR);
}

TEST(XlateObject, PalettesAndDirectColours) {
  ULONG palette[] = {0x000000, 0xFFFFFF, 0x808080, 0x7F7F7F};
  XLATEOBJ* indexed = platform::CreateXlateToMono(BMF_8BPP, palette, 4);
  ASSERT_NE(indexed, nullptr);
  EXPECT_TRUE(indexed->flXlate & XO_TABLE);
  EXPECT_EQ(XLATEOBJ_iXlate(indexed, 0), 0u);
  EXPECT_EQ(XLATEOBJ_iXlate(indexed, 1), 1u);
  EXPECT_EQ(XLATEOBJ_iXlate(indexed, 2), 1u);
  EXPECT_EQ(XLATEOBJ_iXlate(indexed, 3), 0u);
  EXPECT_EQ(XLATEOBJ_iXlate(indexed, 200), 0u);  // beyond the palette
  platform::DeleteXlate(indexed);
  XLATEOBJ* direct = platform::CreateXlateToMono(BMF_32BPP, nullptr, 0);
  EXPECT_EQ(XLATEOBJ_iXlate(direct, 0x00FFFF), 1u);  // cyan is light
  EXPECT_EQ(XLATEOBJ_iXlate(direct, 0x0000FF), 0u);  // blue is dark
  platform::DeleteXlate(direct);
  XLATEOBJ* page = platform::CreateXlateToMono(BMF_1BPP, nullptr, 0);
  EXPECT_TRUE(page->flXlate & XO_TRIVIAL);
  platform::DeleteXlate(page);
  EXPECT_EQ(platform::CreateXlateToMono(BMF_8BPP, nullptr, 0), nullptr);
  EXPECT_EQ(platform::CreateXlateToMono(BMF_1BPP, palette, 4), nullptr);
  EXPECT_EQ(platform::CreateXlateToMono(BMF_16BPP, nullptr, 0), nullptr);
}

TEST(BrushObject, RealizationIsAskedOnceAndFreedWithTheBrush) {
  LeakGuard guard;
  BRUSHOBJ* brush = nullptr;
  {
    Page pattern(8, 8);
    brush = platform::CreatePatternBrush(pattern.surface());
  }
  struct Count {
    int calls = 0;
  } count;
  platform::SetBrushRealizer(
      brush,
      [](void* context, BRUSHOBJ* b, SURFOBJ* p) -> BOOL {
        ++static_cast<Count*>(context)->calls;
        EXPECT_EQ(p->sizlBitmap.cx, 8);
        return BRUSHOBJ_pvAllocRbrush(b, 64) != nullptr;
      },
      &count);
  void* first = BRUSHOBJ_pvGetRbrush(brush);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), first);
  EXPECT_EQ(count.calls, 1);
  platform::DeleteBrush(brush);
  BRUSHOBJ* solid = platform::CreateSolidBrush(0);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid), nullptr);
  platform::DeleteBrush(solid);
  guard.Check();
}

TEST(BrushObject, AllocationFailureGivesNull) {
  BRUSHOBJ* brush = platform::CreateSolidBrush(0);
  PlatformFailAllocation(1);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(brush, 32), nullptr);
  PlatformFailAllocation(0);
  EXPECT_EQ(brush->pvRbrush, nullptr);
  platform::DeleteBrush(brush);
}

}  // namespace
}  // namespace pella::test
