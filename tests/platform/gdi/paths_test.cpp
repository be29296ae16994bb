// Lines and paths of the engine: axis-aligned shapes land exactly on their pixels (right and
// bottom edges excluded), fills follow their fill rule, and clips hold.
#include "tests/platform/gdi/surface_fixture.h"
#include "tests/support/test_support.h"

namespace pella::test {
namespace {

// The tests draw lines and paths on a small white 1-bpp page through the engine's entry points and
// compare the resulting pixels with rectangles or counts worked out by hand. The usual path is a
// fresh page, a brush, a figure in whole pixels that the Path helper scales by 16, one engine
// call, then the comparison. Pens come from two builders: an all-zero LINEATTRS is a cosmetic
// line, while the geometric builder sets a width, a cap and a join. Most calls pass null for clip
// and transform, and the tests about those pass a real one.
LINEATTRS Cosmetic() {
  return LINEATTRS{};
}

// Everything not set here stays zero, so the pen has no dash style. The defaults, butt ends and
// mitred joins, give stroked rectangles square corners.
LINEATTRS Geometric(float width, ULONG cap = ENDCAP_BUTT, ULONG join = JOIN_MITER) {
  LINEATTRS line{};
  line.fl = LA_GEOMETRIC;
  line.iJoin = join;
  line.iEndCap = cap;
  // The width is a union: geometric pens use its float member e, cosmetic ones its integer member.
  line.elWidth.e = width;
  // A right-angled corner has a miter ratio of about 1.41, far below 10, so it keeps its point
  // instead of being bevelled.
  line.eMiterLimit = 10;
  return line;
}

TEST(EngFillPath, RectangleCoversItsPixelsExactly) {
  Page page(64, 48);
  Brush black(0);
  Path path;
  path.Move(10, 5).Line(30, 5).Line(30, 25).Line(10, 25).Close();
  ASSERT_TRUE(EngFillPath(page.surface(), path.obj, nullptr, black.obj, nullptr, kCopyPen,
                          FP_ALTERNATEMODE));
  // Right and bottom are exclusive, so the fill is 20 by 20 pixels, and a single black pixel
  // elsewhere on the page would fail too.
  EXPECT_TRUE(page.BlackExactly({10, 5, 30, 25}));
}

TEST(EngFillPath, FillRulesDifferOnAnOverlappingStar) {
  // Two squares drawn the same way round: the overlap is inside for winding, outside for
  // alternate.
  struct Case {
    FLONG rule;
    bool overlap_black;
  };
  const Case kCases[] = {
      {FP_ALTERNATEMODE, false},  // even-odd: covered twice is outside
      {FP_WINDINGMODE, true},     // winding number 2 is inside
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rule);
    Page page(40, 40);
    Brush black(0);
    Path path;
    // Both squares belong to one path, so the fill rule sees them together. Two separate fills
    // would blacken the overlap under either rule.
    path.Move(0, 0).Line(20, 0).Line(20, 20).Line(0, 20).Close();
    path.Move(10, 10).Line(30, 10).Line(30, 30).Line(10, 30).Close();
    ASSERT_TRUE(
        EngFillPath(page.surface(), path.obj, nullptr, black.obj, nullptr, kCopyPen, c.rule));
    // The overlap is 10 by 10 pixels, hence 100 or 0. The next two boxes are covered by one square
    // each and must be black under both rules, and the last box lies outside both.
    EXPECT_EQ(page.CountBlack({10, 10, 20, 20}), c.overlap_black ? 100 : 0);
    EXPECT_EQ(page.CountBlack({0, 0, 10, 10}), 100);
    EXPECT_EQ(page.CountBlack({20, 20, 30, 30}), 100);
    EXPECT_EQ(page.CountBlack({30, 0, 40, 40}), 0);
  }
}

TEST(EngFillPath, TriangleIsFilledBetweenItsEdges) {
  Page page(40, 40);
  Brush black(0);
  Path path;
  path.Move(0, 0).Line(32, 0).Line(0, 32).Close();
  ASSERT_TRUE(EngFillPath(page.surface(), path.obj, nullptr, black.obj, nullptr, kCopyPen,
                          FP_ALTERNATEMODE));
  // Fills cover the pixels whose squares' centres (x + 1/2, y + 1/2) lie inside: row y holds
  // those left of x + y = 31.
  for (LONG y = 0; y < 32; ++y) {
    SCOPED_TRACE(y);
    // Row 0 holds 31 pixels, x = 0 to 30, because the centre of x = 31 lies exactly on the slanted
    // edge. Row 31 holds none.
    EXPECT_EQ(page.CountBlack({0, y, 40, y + 1}), 31 - y);
  }
}

TEST(EngStrokePath, WideAxisLinesMatchTheirNominalRectangles) {
  // A horizontal line from (10, 20) to (50, 20) of width w covers rows 20 - w/2 .. and its
  // butt ends stop at x = 10 and before x = 50; square ends reach w/2 further.
  struct Case {
    float width;
    ULONG cap;
    RECTL expected;
  };
  // With odd widths both long edges run through pixel centres: width 3 spans 18.5 to 21.5, and the
  // tie goes to the lower row, giving rows 19 to 21. Even widths end on pixel boundaries: width 4
  // gives 18 to 22. The square cap adds 4 / 2 = 2 pixels at each end, 8 to 52.
  const Case kCases[] = {
      {1, ENDCAP_BUTT, {10, 20, 50, 21}},  {2, ENDCAP_BUTT, {10, 19, 50, 21}},
      {3, ENDCAP_BUTT, {10, 19, 50, 22}},  {4, ENDCAP_BUTT, {10, 18, 50, 22}},
      {4, ENDCAP_SQUARE, {8, 18, 52, 22}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " cap " << c.cap);
    Page page(64, 40);
    Brush black(0);
    Path path;
    path.Move(10, 20).Line(50, 20);
    LINEATTRS line = Geometric(c.width, c.cap);
    ASSERT_TRUE(EngStrokePath(page.surface(), path.obj, nullptr, nullptr, black.obj, nullptr, &line,
                              kCopyPen));
    EXPECT_TRUE(page.BlackExactly(c.expected));
  }
}

TEST(EngStrokePath, RectangleFrameHasEqualSides) {
  Page page(64, 64);
  Brush black(0);
  Path path;
  path.Move(10, 10).Line(50, 10).Line(50, 40).Line(10, 40).Close();
  // Width 4 puts two pixels on each side of the path, which makes the outer box 44 by 34 and the
  // hole 36 by 26.
  LINEATTRS line = Geometric(4);
  ASSERT_TRUE(EngStrokePath(page.surface(), path.obj, nullptr, nullptr, black.obj, nullptr, &line,
                            kCopyPen));
  // Outer edge from 8 to 52 by 8 to 42, inner hole from 12 to 48 by 12 to 38.
  EXPECT_EQ(page.CountBlack({8, 8, 52, 42}), 44 * 34 - 36 * 26) << page.Picture({6, 6, 54, 44});
  EXPECT_EQ(page.CountBlack({12, 12, 48, 38}), 0);
  // The same 1496 - 936 = 560 over the whole page shows that no pixel falls outside the outer box.
  EXPECT_EQ(page.CountBlack(), 44 * 34 - 36 * 26);
}

TEST(EngStrokePath, TransformWidensThePen) {
  Page page(64, 40);
  Brush black(0);
  Path path;
  path.Move(10, 20).Line(50, 20);
  // The transform applies to the pen and not to the path, whose points are already in device
  // units. Width 2 becomes 4, so rows 18 to 21 are black while x still runs from 10 to 50.
  XFORMOBJ* twice = platform::CreateTransform({2, 0, 0, 2, 0, 0});
  LINEATTRS line = Geometric(2);
  ASSERT_TRUE(
      EngStrokePath(page.surface(), path.obj, nullptr, twice, black.obj, nullptr, &line, kCopyPen));
  platform::DeleteTransform(twice);
  EXPECT_TRUE(page.BlackExactly({10, 18, 50, 22}));
}

TEST(EngStrokePath, CosmeticPolylineLeavesOutItsLastPoint) {
  Page page(32, 32);
  Brush black(0);
  Path path;
  path.Move(2, 2).Line(12, 2).Line(12, 8);
  LINEATTRS line = Cosmetic();
  ASSERT_TRUE(EngStrokePath(page.surface(), path.obj, nullptr, nullptr, black.obj, nullptr, &line,
                            kCopyPen));
  // The first segment gives x = 2 to 11 and leaves the corner to the second, which gives y = 2 to
  // 7. The corner is thus drawn once and the total is 10 + 6 = 16.
  EXPECT_EQ(page.CountBlack({2, 2, 12, 3}), 10);
  EXPECT_EQ(page.CountBlack({12, 2, 13, 8}), 6);
  EXPECT_FALSE(page.Black(12, 8));
  EXPECT_EQ(page.CountBlack(), 16);
}

TEST(EngLineTo, AxisLinesAreExactAndDiagonalsStepOncePerPixel) {
  Page page(40, 40);
  Brush black(0);
  ASSERT_TRUE(EngLineTo(page.surface(), nullptr, black.obj, 5, 7, 25, 7, nullptr, kCopyPen));
  // The start point is drawn and the end point is not: x = 5 to 24.
  EXPECT_TRUE(page.BlackExactly({5, 7, 25, 8}));
  page.Clear();
  ASSERT_TRUE(EngLineTo(page.surface(), nullptr, black.obj, 9, 30, 9, 10, nullptr, kCopyPen));
  EXPECT_TRUE(page.BlackExactly({9, 11, 10, 31}));  // upwards: from 30 to just below 10
  page.Clear();
  ASSERT_TRUE(EngLineTo(page.surface(), nullptr, black.obj, 0, 0, 20, 10, nullptr, kCopyPen));
  // The line is longer in x, so it takes one pixel in each of its 20 columns. Two in a column, or
  // none, would mean a wrong step.
  EXPECT_EQ(page.CountBlack(), 20);
  for (LONG x = 0; x < 20; ++x) EXPECT_EQ(page.CountBlack({x, 0, x + 1, 40}), 1) << x;
  EXPECT_TRUE(page.Black(0, 0));
  // At x = 19 the ideal y is 9.5, exactly between two rows, so either rounding is accepted.
  EXPECT_TRUE(page.Black(19, 10) || page.Black(19, 9));
}

TEST(EngLineTo, ClippedLineStaysInsideTheClip) {
  Page page(40, 40);
  Brush black(0);
  Clip rect({{10, 0, 20, 40}});
  ASSERT_TRUE(EngLineTo(page.surface(), rect.obj, black.obj, 0, 5, 40, 5, nullptr, kCopyPen));
  EXPECT_TRUE(page.BlackExactly({10, 5, 20, 6}));
  // A complex clip of two pieces lets both through and nothing between them.
  page.Clear();
  Clip two({{0, 0, 8, 40}, {30, 0, 36, 40}});
  // The line crosses the whole page, so its black pixels are the clip widths alone: 8 + 6 = 14.
  ASSERT_TRUE(EngLineTo(page.surface(), two.obj, black.obj, 0, 9, 40, 9, nullptr, kCopyPen));
  EXPECT_EQ(page.CountBlack({0, 9, 8, 10}), 8);
  EXPECT_EQ(page.CountBlack({30, 9, 36, 10}), 6);
  EXPECT_EQ(page.CountBlack(), 14);
}

TEST(EngLineTo, VeryLongLineFinishesAndDrawsOnlyWhatIsVisible) {
  Page page(40, 40);
  Brush black(0);
  // The length is 4000000000, more than a signed 32-bit value holds, so the distance needs wider
  // arithmetic. Walking the line pixel by pixel from its start would also take billions of steps
  // to reach the 40 that show.
  ASSERT_TRUE(EngLineTo(page.surface(), nullptr, black.obj, -2000000000, 3, 2000000000, 3, nullptr,
                        kCopyPen));
  EXPECT_TRUE(page.BlackExactly({0, 3, 40, 4}));
}

TEST(EngStrokePath, ClippedWideLineIsCutAtTheClip) {
  Page page(64, 40);
  Brush black(0);
  Clip rect({{20, 0, 30, 40}});
  Path path;
  path.Move(0, 20).Line(64, 20);
  LINEATTRS line = Geometric(4);
  ASSERT_TRUE(EngStrokePath(page.surface(), path.obj, rect.obj, nullptr, black.obj, nullptr, &line,
                            kCopyPen));
  // Only the clip bounds x, leaving 10 columns, while the pen's four rows, 18 to 21, lie wholly
  // inside it.
  EXPECT_TRUE(page.BlackExactly({20, 18, 30, 22}));
}

TEST(EngStrokeAndFillPath, WhiteInsideBlackFrame) {
  Page page(40, 40);
  Brush black(0), white(1);
  // A black page first, so that the white fill shows.
  ASSERT_TRUE(EngPaint(page.surface(), nullptr, black.obj, nullptr, kCopyPen));
  Path path;
  path.Move(10, 10).Line(30, 10).Line(30, 30).Line(10, 30).Close();
  LINEATTRS line = Geometric(2);
  // The fill covers 10 to 30 and the stroke 9 to 11 on each side, so they share a ring one pixel
  // wide. That ring must end up black, which needs the stroke to lie over the fill.
  ASSERT_TRUE(EngStrokeAndFillPath(page.surface(), path.obj, nullptr, nullptr, black.obj, &line,
                                   white.obj, nullptr, kCopyPen, FP_ALTERNATEMODE));
  EXPECT_EQ(page.CountBlack({11, 11, 29, 29}), 0);
  // The frame is 484 - 324 = 160 pixels; the 18 by 18 middle must be white.
  EXPECT_EQ(page.CountBlack({9, 9, 31, 31}), 22 * 22 - 18 * 18);
}

TEST(EngFillPath, XorMixInvertsWhatIsThere) {
  Page page(16, 16);
  Brush black(0);
  Path path;
  path.Move(0, 0).Line(8, 0).Line(8, 8).Line(0, 8).Close();
  // R2_NOT inverts the destination whatever the brush colour. The low byte is the foreground mix
  // and the high byte the background mix, and both are the same here.
  MIX xor_pen = R2_NOT << 8 | R2_NOT;
  ASSERT_TRUE(EngFillPath(page.surface(), path.obj, nullptr, black.obj, nullptr, xor_pen,
                          FP_ALTERNATEMODE));
  EXPECT_TRUE(page.BlackExactly({0, 0, 8, 8}));
  ASSERT_TRUE(EngFillPath(page.surface(), path.obj, nullptr, black.obj, nullptr, xor_pen,
                          FP_ALTERNATEMODE));
  // The second fill inverts the same 64 pixels back. This works only if both calls cover the same
  // pixels, each of them once.
  EXPECT_EQ(page.CountBlack(), 0);
}

TEST(EngFillPath, RefusesWhatItCannotDraw) {
  Page page(16, 16);
  Brush black(0);
  Path far;
  // Scaled by 16 the far point is 1600000000, which still fits a signed 32-bit coordinate. The
  // engine therefore gets the value intact and has to refuse it by itself.
  far.Move(0, 0).Line(100000000, 0).Line(0, 10).Close();
  EXPECT_FALSE(EngFillPath(page.surface(), far.obj, nullptr, black.obj, nullptr, kCopyPen,
                           FP_ALTERNATEMODE));
  Path path;
  path.Move(0, 0).Line(8, 0).Line(0, 8).Close();
  // The path is good here and the brush is missing; the call after it lacks the surface instead.
  EXPECT_FALSE(
      EngFillPath(page.surface(), path.obj, nullptr, nullptr, nullptr, kCopyPen, FP_ALTERNATEMODE));
  EXPECT_FALSE(
      EngFillPath(nullptr, path.obj, nullptr, black.obj, nullptr, kCopyPen, FP_ALTERNATEMODE));
  // A refused call must leave the page as it was, with no partly drawn shape.
  EXPECT_EQ(page.CountBlack(), 0);
}

TEST(EngStrokePath, EllipseOfBeziersStaysInsideItsBox) {
  Page page(64, 64);
  Brush black(0);
  Path path;
  // A circle of radius 20 around (32, 32) from four Bezier quarters.
  constexpr double k = 0.5523 * 20;
  // Converts to 28.4 and drops what is finer than 1/16 pixel: 43.046 becomes 688, which is 43.0.
  auto fx = [](double v) { return static_cast<FIX>(v * 16); };
  PATHOBJ_bMoveTo(path.obj, {fx(52), fx(32)});
  POINTFIX curves[] = {
      {fx(52), fx(32 + k)}, {fx(32 + k), fx(52)}, {fx(32), fx(52)},     {fx(32 - k), fx(52)},
      {fx(12), fx(32 + k)}, {fx(12), fx(32)},     {fx(12), fx(32 - k)}, {fx(32 - k), fx(12)},
      {fx(32), fx(12)},     {fx(32 + k), fx(12)}, {fx(52), fx(32 - k)}, {fx(52), fx(32)},
  };
  // Each curve takes three points, two controls and an end, and starts where the previous one
  // ended. Twelve points make four curves, and the last returns to the starting point (52, 32).
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path.obj, curves, 12));
  PATHOBJ_bCloseFigure(path.obj);
  LINEATTRS line = Geometric(2);
  ASSERT_TRUE(EngStrokePath(page.surface(), path.obj, nullptr, nullptr, black.obj, nullptr, &line,
                            kCopyPen));
  // The outline reaches 12 to 52 and the pen adds one pixel on each side, hence the box 11 to 53.
  // Equal counts mean that nothing lies outside it.
  EXPECT_EQ(page.CountBlack({11, 11, 53, 53}), page.CountBlack()) << page.Picture({8, 8, 56, 56});
  // The corners of this square are about 15.6 from the centre, well inside the pen's inner radius
  // of 19.
  EXPECT_EQ(page.CountBlack({21, 21, 43, 43}), 0);  // the middle stays white
  // The pixels on both sides of the nominal edge are accepted, since the curve is only
  // approximated.
  EXPECT_TRUE(page.Black(52, 32) || page.Black(51, 32));
  EXPECT_TRUE(page.Black(32, 12) || page.Black(32, 11));
}

}  // namespace
}  // namespace pella::test
