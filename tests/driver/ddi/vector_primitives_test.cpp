// The drawing hooks: which drawing calls become printer shape elements and which the engine draws
// into the page bitmap, with the element each recognised call gives and the pixels each other
// call leaves.
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/ddi/ddi_hooks.h"
#include "tests/driver/support/test_job.h"
#include "win/gdi.h"
#include "win/gdi_standin.h"

namespace pella::driver {
namespace {

constexpr MIX kCopyPen = R2_COPYPEN << 8 | R2_COPYPEN;
constexpr ULONG kBlack = 0, kWhite = 1;
constexpr int kPageWidth = 400, kPageHeight = 300;

// Engine objects of one drawing, deleted with it.
struct Objects {
  Objects() : path(EngCreatePath()), clip(EngCreateClip()) {}
  ~Objects() {
    EngDeletePath(path);
    EngDeleteClip(clip);
    for (BRUSHOBJ* brush : brushes) platform::DeleteBrush(brush);
    if (transform) platform::DeleteTransform(transform);
  }
  BRUSHOBJ* Brush(ULONG color) { return brushes.emplace_back(platform::CreateSolidBrush(color)); }
  XFORMOBJ* Identity() {
    if (!transform) transform = platform::CreateTransform({1, 0, 0, 1, 0, 0});
    return transform;
  }
  // A polyline through whole-dot points, closed or not.
  PATHOBJ* Polyline(std::vector<POINTL> points, bool closed) {
    PATHOBJ_bMoveTo(path, {points[0].x * 16, points[0].y * 16});
    for (std::size_t i = 1; i < points.size(); ++i) {
      POINTFIX p{points[i].x * 16, points[i].y * 16};
      PATHOBJ_bPolyLineTo(path, &p, 1);
    }
    if (closed) PATHOBJ_bCloseFigure(path);
    return path;
  }
  PATHOBJ* Rectangle(LONG left, LONG top, LONG right, LONG bottom) {
    return Polyline({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, true);
  }
  // An upright ellipse in its box, as four quarter curves clockwise from its right end.
  PATHOBJ* Ellipse(double left, double top, double right, double bottom) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2,
                 ry = (bottom - top) / 2, k = 0.5522847498;
    auto f = [](double v) { return static_cast<FIX>(v * 16); };
    POINTFIX curves[] = {
        {f(cx + rx), f(cy + k * ry)}, {f(cx + k * rx), f(cy + ry)}, {f(cx), f(cy + ry)},
        {f(cx - k * rx), f(cy + ry)}, {f(cx - rx), f(cy + k * ry)}, {f(cx - rx), f(cy)},
        {f(cx - rx), f(cy - k * ry)}, {f(cx - k * rx), f(cy - ry)}, {f(cx), f(cy - ry)},
        {f(cx + k * rx), f(cy - ry)}, {f(cx + rx), f(cy - k * ry)}, {f(cx + rx), f(cy)}};
    PATHOBJ_bMoveTo(path, {f(cx + rx), f(cy)});
    PATHOBJ_bPolyBezierTo(path, curves, 12);
    PATHOBJ_bCloseFigure(path);
    return path;
  }
  CLIPOBJ* Complex() {
    RECTL rects[] = {{0, 0, 200, 150}, {200, 150, kPageWidth, kPageHeight}};
    platform::SetClipRects(clip, rects, 2);
    return clip;
  }
  LINEATTRS Pen(float width) {
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.iJoin = JOIN_MITER;
    line.iEndCap = ENDCAP_BUTT;
    line.elWidth.e = width;
    line.eMiterLimit = 10;
    return line;
  }

  PATHOBJ* path;
  CLIPOBJ* clip;
  std::vector<BRUSHOBJ*> brushes;
  XFORMOBJ* transform = nullptr;
};

// A job whose shape elements come out as readable text, on a white 400 x 300 page.
struct ShapeJob : test::TestJob {
  explicit ShapeJob(std::vector<test::IniKey> more)
      : TestJob([&] {
          std::vector<test::IniKey> keys = {
              {"Escapes", "Rect", "<B {x},{y} {width}x{height} {xThick}>"},
              {"Escapes", "HorzLine", "<H {x},{y} {width}x{height}>"},
              {"Escapes", "VertLine", "<V {x},{y} {width}x{height}>"},
              {"Escapes", "Inverse", "<I {x},{y} {width}x{height}>"},
              {"Escapes", "Ellipse", "<E {x},{y} {width}x{height} {xThick}>"},
              {"TavoInfo", "BoxEnabled", "1"},
              {"TavoInfo", "InvEnabled", "1"},
              {"TavoInfo", "EllEnabled", "1"}};
          keys.insert(keys.end(), more.begin(), more.end());
          return keys;
        }()) {
    surface = Surface(kPageWidth, kPageHeight);
    // The document has begun, so the elements are written as they are flushed.
    state()->job_flags |= kJobInDocument;
    state()->document_started = true;
  }
  // The queued elements.
  std::string Elements() {
    std::string before = Output();
    FlushCommandQueue(state(), 0xFF, false);
    return Output().substr(before.size());
  }
  // Black dots of the page bitmap inside a rectangle (right and bottom exclusive).
  int Black(const RECTL& r) {
    int count = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x)
        if ((bits()[y * surface->lDelta + x / 8] & (0x80 >> (x % 8))) == 0) ++count;
    return count;
  }
  SURFOBJ* surface;
};

struct Case {
  const char* name;
  std::vector<test::IniKey> keys;                // definition changes
  std::function<BOOL(SURFOBJ*, Objects&)> draw;  // the drawing call
  const char* elements;                          // the elements it gives
  RECTL area;                                    // where the engine's pixels are counted
  int black;                                     // black dots there afterwards
};

const std::vector<test::IniKey> kSubst = {{"ConstParams", "SubstLines", "1"}};
const std::vector<test::IniKey> kNoSubst = {{"ConstParams", "SubstLines", "0"}};
std::vector<test::IniKey> With(std::vector<test::IniKey> more) {
  more.insert(more.begin(), kSubst.begin(), kSubst.end());
  return more;
}

TEST(VectorPrimitives, RecognitionTable) {
  const Case kCases[] = {
      // A one-dot LineTo becomes a line element only when lines are substituted.
      {"LineTo, lines substituted",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         return DrvLineTo(s, nullptr, o.Brush(kBlack), 10, 20, 110, 20, nullptr, kCopyPen);
       },
       "<H 10,20 100x1>",
       {0, 0, kPageWidth, kPageHeight},
       0},
      {"LineTo, lines not substituted",
       kNoSubst,
       [](SURFOBJ* s, Objects& o) {
         RECTL bounds{10, 20, 111, 21};
         return DrvLineTo(s, nullptr, o.Brush(kBlack), 10, 20, 110, 20, &bounds, kCopyPen);
       },
       "",
       {10, 20, 110, 21},
       100},
      // A rectangle stroked with a 4-dot pen: the box grown by half the pen on every side.
      {"stroked rectangle",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         LINEATTRS pen = o.Pen(4);
         return DrvStrokePath(s, o.Rectangle(10, 10, 110, 60), nullptr, o.Identity(),
                              o.Brush(kBlack), nullptr, &pen, kCopyPen);
       },
       "<B 8,8 105x55 4>",
       {0, 0, kPageWidth, kPageHeight},
       0},
      // An open two-point path is one centred line, not two.
      {"two-point path",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         LINEATTRS pen = o.Pen(3);
         return DrvStrokePath(s, o.Polyline({{10, 30}, {90, 30}}, false), nullptr, o.Identity(),
                              o.Brush(kBlack), nullptr, &pen, kCopyPen);
       },
       "<H 10,29 80x3>",
       {0, 0, kPageWidth, kPageHeight},
       0},
      {"L-shaped path",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         LINEATTRS pen = o.Pen(3);
         return DrvStrokePath(s, o.Polyline({{10, 30}, {90, 30}, {90, 80}}, false), nullptr,
                              o.Identity(), o.Brush(kBlack), nullptr, &pen, kCopyPen);
       },
       "<H 10,29 80x3><V 89,30 3x50>",
       {0, 0, kPageWidth, kPageHeight},
       0},
      // LnMaxThick 50: a fill whose smaller side is 40 is one thick line...
      {"fill within LnMaxThick",
       With({{"TavoInfo", "LnMaxThick", "50"}}),
       [](SURFOBJ* s, Objects& o) {
         return DrvFillPath(s, o.Rectangle(10, 10, 90, 50), nullptr, o.Brush(kBlack), nullptr,
                            kCopyPen, FP_ALTERNATEMODE);
       },
       "<H 10,10 80x40>",
       {0, 0, kPageWidth, kPageHeight},
       0},
      {"fill at LnMaxThick",
       With({{"TavoInfo", "LnMaxThick", "50"}}),
       [](SURFOBJ* s, Objects& o) {
         return DrvFillPath(s, o.Rectangle(10, 10, 90, 60), nullptr, o.Brush(kBlack), nullptr,
                            kCopyPen, FP_ALTERNATEMODE);
       },
       "<H 10,10 80x50>",
       {0, 0, kPageWidth, kPageHeight},
       0},
      // ...one of 80 x 80 is drawn by the engine, whichever way round its corners were given.
      {"fill over LnMaxThick, clockwise",
       With({{"TavoInfo", "LnMaxThick", "50"}}),
       [](SURFOBJ* s, Objects& o) {
         return DrvFillPath(s, o.Rectangle(10, 10, 90, 90), nullptr, o.Brush(kBlack), nullptr,
                            kCopyPen, FP_ALTERNATEMODE);
       },
       "",
       {10, 10, 90, 90},
       80 * 80},
      {"fill over LnMaxThick, anticlockwise",
       With({{"TavoInfo", "LnMaxThick", "50"}}),
       [](SURFOBJ* s, Objects& o) {
         return DrvFillPath(s, o.Polyline({{90, 10}, {10, 10}, {10, 90}, {90, 90}}, true), nullptr,
                            o.Brush(kBlack), nullptr, kCopyPen, FP_ALTERNATEMODE);
       },
       "",
       {10, 10, 90, 90},
       80 * 80},
      // A complex clip: the engine draws the rectangle rather than the call being dropped.
      {"complex clip",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         return DrvFillPath(s, o.Rectangle(10, 10, 90, 50), o.Complex(), o.Brush(kBlack), nullptr,
                            kCopyPen, FP_ALTERNATEMODE);
       },
       "",
       {10, 10, 90, 50},
       80 * 40},
      // A box frame thicker than the printer's box frames goes to the engine whole.
      {"box over BoxMaxThickX",
       With({{"TavoInfo", "BoxMaxThickX", "3"}}),
       [](SURFOBJ* s, Objects& o) {
         LINEATTRS pen = o.Pen(4);
         return DrvStrokePath(s, o.Rectangle(10, 10, 110, 60), nullptr, o.Identity(),
                              o.Brush(kBlack), nullptr, &pen, kCopyPen);
       },
       "",
       {8, 8, 112, 12},
       104 * 4},
      // A shape reaching past the page is drawn by the engine, clipped as it should be.
      {"box past the page's edge",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         LINEATTRS pen = o.Pen(4);
         return DrvStrokePath(s, o.Rectangle(0, 0, 100, 50), nullptr, o.Identity(), o.Brush(kBlack),
                              nullptr, &pen, kCopyPen);
       },
       "",
       {0, 0, 102, 2},
       102 * 2},
      // Ellipses: stroked, and filled (a border of half the smaller side).
      {"stroked ellipse",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         LINEATTRS pen = o.Pen(4);
         return DrvStrokePath(s, o.Ellipse(100, 100, 200, 150), nullptr, o.Identity(),
                              o.Brush(kBlack), nullptr, &pen, kCopyPen);
       },
       "<E 98,98 104x54 4>",
       {0, 0, kPageWidth, kPageHeight},
       0},
      {"filled ellipse",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         return DrvFillPath(s, o.Ellipse(100, 100, 200, 150), nullptr, o.Brush(kBlack), nullptr,
                            kCopyPen, FP_ALTERNATEMODE);
       },
       "<E 100,100 100x50 25>",
       {0, 0, kPageWidth, kPageHeight},
       0},
      {"ellipse over EllMaxThick",
       With({{"TavoInfo", "EllMaxThick", "10"}}),
       [](SURFOBJ* s, Objects& o) {
         return DrvFillPath(s, o.Ellipse(100, 100, 200, 150), nullptr, o.Brush(kBlack), nullptr,
                            kCopyPen, FP_ALTERNATEMODE);
       },
       "",
       {140, 115, 160, 135},
       20 * 20},
      // Paint without a clip covers the whole surface.
      {"paint without a clip",
       kSubst,
       [](SURFOBJ* s, Objects& o) {
         return DrvPaint(s, nullptr, o.Brush(kBlack), nullptr, kCopyPen);
       },
       "<H 0,0 400x300>",
       {0, 0, kPageWidth, kPageHeight},
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShapeJob job(c.keys);
    Objects objects;
    EXPECT_EQ(c.draw(job.surface, objects), TRUE);
    EXPECT_EQ(job.Elements(), c.elements);
    EXPECT_EQ(job.Black(c.area), c.black);
  }
}

TEST(VectorPrimitives, BlitsBecomeShapesOnlyForRopsThatPaintSolidly) {
  struct RopCase {
    const char* name;
    ROP4 rop;
    int brush;  // palette index of a solid brush, -1 for none
    const char* elements;
    int black;  // black dots of the 100 x 20 target afterwards (on a white page)
  };
  const RopCase kCases[] = {
      {"BLACKNESS", 0x0000, -1, "<H 10,10 100x20>", 0},
      {"PATCOPY, black brush", 0xF0F0, kBlack, "<H 10,10 100x20>", 0},
      {"inverted pattern, white brush", 0x0F0F, kWhite, "<H 10,10 100x20>", 0},
      {"DSTINVERT", 0x5555, -1, "<I 10,10 100x20>", 0},
      // Everything else is the engine's: what it leaves depends on the page.
      {"PATCOPY, white brush", 0xF0F0, kWhite, "", 0},
      {"inverted pattern, black brush", 0x0F0F, kBlack, "", 0},
      {"WHITENESS", 0xFFFF, -1, "", 0},
      {"PATINVERT, white brush", 0x5A5A, kWhite, "", 100 * 20},
      {"destination and not pattern, white brush", 0x0A0A, kWhite, "", 100 * 20},
  };
  for (const RopCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ShapeJob job(kSubst);
    Objects objects;
    RECTL target{10, 10, 110, 30};
    BRUSHOBJ* brush = c.brush < 0 ? nullptr : objects.Brush(static_cast<ULONG>(c.brush));
    EXPECT_EQ(DrvBitBlt(job.surface, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                        brush, nullptr, c.rop),
              TRUE);
    EXPECT_EQ(job.Elements(), c.elements);
    EXPECT_EQ(job.Black(target), c.black);
  }
}

TEST(VectorPrimitives, WhitePatternUnderPassThroughTextDrawsNothing) {
  // With pass-through text on, a white PATCOPY is the text's background: nothing is drawn.
  ShapeJob job(With({{"ConstParams", "AdvancedDlg", "201"}}));
  job.Setting(kParamSwitch7, 1);
  Objects objects;
  std::fill(job.bits().begin(), job.bits().end(), 0x00);  // a black page
  RECTL target{10, 10, 110, 30};
  EXPECT_EQ(DrvBitBlt(job.surface, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                      objects.Brush(kWhite), nullptr, 0xF0F0),
            TRUE);
  EXPECT_EQ(job.Elements(), "");
  EXPECT_EQ(job.Black(target), 100 * 20);
}

// The realized brush's header field i (32-bit little-endian).
std::int32_t HeaderField(const void* block, int i) {
  const auto* b = static_cast<const unsigned char*>(block) + 4 * i;
  return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                   static_cast<unsigned>(b[3]) << 24);
}

TEST(VectorPrimitives, BrushesAreRealizedAsCopiesOfTheirPattern) {
  ShapeJob job(kSubst);
  Objects objects;
  // A hatch carries no pattern: the header alone.
  BRUSHOBJ* hatched = objects.Brush(kBlack);
  EXPECT_EQ(DrvRealizeBrush(hatched, job.surface, nullptr, nullptr, nullptr, 2), TRUE);
  ASSERT_NE(hatched->pvRbrush, nullptr);
  EXPECT_EQ(HeaderField(hatched->pvRbrush, 0), 0);
  EXPECT_EQ(HeaderField(hatched->pvRbrush, 5), 32);  // the colour table right after the header
  EXPECT_EQ(HeaderField(hatched->pvRbrush, 6), 2);

  // A 1-bpp pattern of 12 x 2 dots: rows of 2 bytes padded to 4, copied as they are.
  unsigned char mono[2][4] = {{0xA5, 0xF0, 0x77, 0x77}, {0x0F, 0x30, 0x77, 0x77}};
  HSURF mono_handle = EngCreateBitmap({12, 2}, 4, BMF_1BPP, BMF_TOPDOWN, mono);
  SURFOBJ* mono_surface = EngLockSurface(mono_handle);
  BRUSHOBJ* patterned = objects.Brush(kBlack);
  EXPECT_EQ(DrvRealizeBrush(patterned, job.surface, mono_surface, nullptr, nullptr, 6), TRUE);
  const auto* block = static_cast<const unsigned char*>(patterned->pvRbrush);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeaderField(block, 0), 12);
  EXPECT_EQ(HeaderField(block, 1), 2);
  EXPECT_EQ(HeaderField(block, 2), static_cast<std::int32_t>(BMF_1BPP));
  EXPECT_EQ(HeaderField(block, 5), 32 + 8);
  EXPECT_EQ(block[32], 0xA5);
  EXPECT_EQ(block[33], 0xF0);
  EXPECT_EQ(block[36], 0x0F);
  EXPECT_EQ(block[37], 0x30);
  EngUnlockSurface(mono_surface);
  EngDeleteSurface(mono_handle);

  // A 32-bpp pattern of 2 x 1 dots: each pixel through the translation, stored in 3 bytes low
  // byte first, the format 24 bpp and flag bit 0 set.
  ULONG pixels[2] = {0x00FFFFFF, 0x00000000};
  HSURF colour_handle = EngCreateBitmap({2, 1}, 8, BMF_32BPP, BMF_TOPDOWN, pixels);
  SURFOBJ* colour_surface = EngLockSurface(colour_handle);
  XLATEOBJ* xlate = platform::CreateXlateToMono(BMF_32BPP, nullptr, 0);
  ASSERT_NE(xlate, nullptr);
  BRUSHOBJ* colour = objects.Brush(kBlack);
  EXPECT_EQ(DrvRealizeBrush(colour, job.surface, colour_surface, nullptr, xlate, 6), TRUE);
  block = static_cast<const unsigned char*>(colour->pvRbrush);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeaderField(block, 2), static_cast<std::int32_t>(BMF_24BPP));
  EXPECT_EQ(HeaderField(block, 3) & 1, 1);
  EXPECT_EQ(HeaderField(block, 5), 32 + 8);                         // 2 x 24 bits padded to 8 bytes
  EXPECT_EQ(block[32], XLATEOBJ_iXlate(xlate, 0x00FFFFFF) & 0xFF);  // white: index 1
  EXPECT_EQ(block[32], 1);
  EXPECT_EQ(block[35], 0);  // black: index 0
  platform::DeleteXlate(xlate);
  EngUnlockSurface(colour_surface);
  EngDeleteSurface(colour_handle);
}

TEST(VectorPrimitives, DitherPatternsFollowTheGreyLevel) {
  struct DitherCase {
    const char* name;
    ULONG mode;
    ULONG rgb;            // 0x00BBGGRR
    std::int32_t dither;  // the job's DitherType
    ULONG answer;
    int white;  // cells set in the pattern, -1 when it is left alone
  };
  const DitherCase kCases[] = {
      {"white", 2, 0xFFFFFF, 0, DCR_HALFTONE, 64},
      {"black", 2, 0x000000, 0, DCR_HALFTONE, 0},
      // grey (77 * 128 + 151 * 128 + 28 * 128) >> 8 = 128: (128 + 1) >> 2 = 32 cells.
      {"mid grey", 2, 0x808080, 3, DCR_HALFTONE, 32},
      // Pure red: 77 * 255 >> 8 = 76, 19 cells.
      {"red", 2, 0x0000FF, 0, DCR_HALFTONE, 19},
      {"solid colours asked for", 2, 0xFFFFFF, 4, DCR_SOLID, 64},
      {"not a monochrome request", 1, 0xFFFFFF, 0, DCR_HALFTONE, -1},
  };
  for (const DitherCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ShapeJob job(kSubst);
    job.Setting(kParamDitherType, c.dither);
    ULONG pattern[8];
    std::fill(std::begin(pattern), std::end(pattern), 0x5A5A5A5Au);
    EXPECT_EQ(DrvDitherColor(job.state(), c.mode, c.rgb, pattern), c.answer);
    const auto* bytes = reinterpret_cast<const unsigned char*>(pattern);
    if (c.white < 0) {
      EXPECT_EQ(bytes[0], 0x5A);
      continue;
    }
    int white = 0;
    for (int i = 0; i < 32; ++i) {
      // Only the first byte of each 4-byte row carries cells; the rest is cleared.
      if (i % 4 != 0) {
        EXPECT_EQ(bytes[i], 0) << i;
      }
      for (int bit = 0; bit < 8; ++bit) white += (bytes[i] >> bit) & 1;
    }
    EXPECT_EQ(white, c.white);
  }
  // The first cell to turn white is the top-left one (order 1), the last the bottom-left (64).
  ShapeJob job(kSubst);
  ULONG pattern[8] = {};
  DrvDitherColor(job.state(), 2, 0x040404, pattern);  // grey 4: one cell
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(pattern)[0], 0x80);
}

}  // namespace
}  // namespace pella::driver
