// Drawing hooks. Solid black axis-parallel lines, rectangles, boxes, rectangular fills, ellipses
// and inverted rectangles are recognised among the engine's drawing calls and become printer
// shape elements (lines, boxes, inverse areas, ellipses); every other call, and every recognised
// shape that the printer cannot take (a limit of the definition, a complex clip, a shape that
// reaches past the page), goes to the engine's own service, which draws it into the page bitmap.
//
// The colour dither and the stretch mode of images follow the job's DitherType; brushes are
// realized as a copy of their pattern in a block of their own.
//
// A call is planned whole before anything is queued: every element it would give is checked
// against the definition's limits first, so a call either becomes printer elements entirely or
// is drawn by the engine entirely, and a drawing is never lost.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/containers.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/ddi/text_output.h"
#include "driver/elements/element_placement.h"

namespace pella::driver {
namespace {

// The result of a drawing hook whose surface has no valid DeviceState.
constexpr BOOL kDrawError = -1;

// Mixes that paint with the pen as it is: R2_COPYPEN and R2_BLACK in both halves.
constexpr MIX kCopyPenMix = R2_COPYPEN << 8 | R2_COPYPEN;
constexpr MIX kBlackMix = R2_BLACK << 8 | R2_BLACK;
// Palette indices of the page surface.
constexpr ULONG kBlackIndex = 0;
constexpr ULONG kWhiteIndex = 1;

// Raster operations (ROP3, both halves of the ROP4 equal) whose result is known without the
// destination: black, the pattern, the inverted pattern; and the inverted destination.
constexpr ULONG kRopBlackness = 0x00;     // every dot black
constexpr ULONG kRopNotPattern = 0x0F;    // the brush inverted: a white brush paints black
constexpr ULONG kRopInvertTarget = 0x55;  // every dot of the target inverted
constexpr ULONG kRopPatternCopy = 0xF0;   // the brush: a black brush paints black

// Miter limit below which a polyline's corners are not square enough for line elements (x 10000).
constexpr double kMinMiterLimit = 1.4;

// The colour dither of DrvDitherColor for monochrome devices: an 8 x 8 ordered matrix whose cell
// becomes white when its order is at most the colour's grey level (0..64), written into the first
// byte of each 4-byte row of the 32-byte pattern, the left column in the top bit.
constexpr ULONG kDitherMonochrome = 2;
constexpr int kDitherPatternBytes = 32;
constexpr int kDitherRowBytes = 4;
// DitherType values up to this one dither (halftone answers); the others ask for solid colours.
constexpr std::int32_t kLastHalftoneDither = 3;
// DitherType values below this one stretch images by averaging (HALFTONE), whatever the caller
// asked for.
constexpr std::int32_t kFirstCallerStretchDither = 3;
// clang-format off
constexpr int kDitherOrder[8][8] = {
  //  c0  c1  c2  c3  c4  c5  c6  c7
    {  1, 33,  9, 41,  3, 35, 11, 43},  // row 0
    { 49, 17, 57, 25, 51, 19, 59, 27},  // row 1
    { 13, 45,  5, 37, 15, 47,  7, 39},  // row 2
    { 61, 29, 53, 21, 63, 31, 55, 23},  // row 3
    {  4, 36, 12, 44,  2, 34, 10, 42},  // row 4
    { 52, 20, 60, 28, 50, 18, 58, 26},  // row 5
    { 16, 48,  8, 40, 14, 46,  6, 38},  // row 6
    { 64, 32, 56, 24, 62, 30, 54, 22},  // row 7
};
// clang-format on

// The realized brush: a header of eight 32-bit values (width, height, bitmap format, flags,
// colour count, offset of the colour table, hatch index, reserved), the pattern's rows padded to
// 4 bytes, then the colour table of the translation. Hatch indices below kHatchStyles are the
// engine's hatches and carry no pattern.
constexpr int kRealizedHeaderBytes = 32;
constexpr ULONG kHatchStyles = 6;
// The largest pattern side realized; brush patterns are small tiles.
constexpr LONG kMaxPatternSide = 4096;

// Shapes one call may give; a call that would give more is drawn by the engine.
constexpr int kMaxPlannedShapes = 64;
// Points of one subpath the recognition reads; a longer subpath is drawn by the engine.
constexpr int kMaxSubpathPoints = 64;
// An ellipse path: its start and four quarter curves of three points each.
constexpr int kEllipsePoints = 13;
// The Bezier handle of a quarter ellipse as a fraction of its radius, and how far a handle may
// stray from it and still be read as an ellipse.
constexpr double kQuarterHandle = 0.5523;
constexpr double kHandleTolerance = 0.03;

// One printer element planned from a drawing call. The rectangle is in page dots, right and
// bottom exclusive, as EmitShapeElement takes it.
struct PlannedShape {
  std::int32_t type;       // kShapeLine, kShapeBox, kShapeInverse or kShapeEllipse
  Rect rect;               // where it prints on the page
  std::int32_t thickness;  // box frame or ellipse border; a line's is its smaller side
};

// The elements of one call, in drawing order.
struct ShapePlan {
  PlannedShape shapes[kMaxPlannedShapes];
  int count = 0;
  bool Add(std::int32_t type, Rect rect, std::int32_t thickness) {
    if (count == kMaxPlannedShapes) return false;
    shapes[count++] = PlannedShape{type, rect, thickness};
    return true;
  }
};

// The size limits of each shape kind among the definition's capabilities (0: no limit). The
// kinds the recognition adds beyond lines and boxes also need their capability switched on.
struct ShapeLimits {
  std::int32_t type;
  int enabled;  // capability that must be set, or 0 when none is needed
  int min_width, min_height, max_width, max_height;
};
// clang-format off
constexpr ShapeLimits kShapeLimits[] = {
  // type          enabled           min width          min height          max width          max height
  {kShapeLine,    0,                kParamLnMinWidth,  kParamLnMinHeight,  kParamLnMaxWidth,  kParamLnMaxHeight},
  {kShapeBox,     0,                kParamBoxMinWidth, kParamBoxMinHeight, kParamBoxMaxWidth, kParamBoxMaxHeight},
  {kShapeInverse, kParamInvEnabled, kParamInvMinWidth, kParamInvMinHeight, kParamInvMaxWidth, kParamInvMaxHeight},
  {kShapeEllipse, kParamEllEnabled, kParamEllMinWidth, kParamEllMinHeight, kParamEllMaxWidth, kParamEllMaxHeight},
};
// clang-format on

// A path coordinate (28.4) as the nearest whole dot: the dot edge the engine's fill reaches there.
std::int32_t Dots(FIX value) {
  return static_cast<std::int32_t>((std::int64_t{value} + 8) >> 4);
}

bool SubstitutesLines(DeviceState* state) {
  return GetJobValue(state, kParamSubstLines) != 0;
}

// The mix paints with the pen as it is, the brush is solid black, and lines are substituted.
bool IsSolidBlackMix(DeviceState* state, MIX mix, const BRUSHOBJ* brush) {
  return SubstitutesLines(state) && (mix == kCopyPenMix || mix == kBlackMix) && brush &&
         brush->iSolidColor == kBlackIndex;
}

// No clip, a trivial one or one rectangle: what the printer's elements can follow.
bool IsSimpleClip(const CLIPOBJ* clip) {
  return !clip || clip->iDComplexity == DC_TRIVIAL || clip->iDComplexity == DC_RECT;
}

// Both points lie inside the clip (edges included); always without a clip or a trivial one.
bool IsInsideClip(const CLIPOBJ* clip, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                  std::int32_t y2) {
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return true;
  if (clip->iDComplexity != DC_RECT) return false;
  const RECTL& b = clip->rclBounds;
  auto inside = [&b](std::int32_t x, std::int32_t y) {
    return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
  };
  return inside(x1, y1) && inside(x2, y2);
}

bool CanSubstituteLine(DeviceState* state, const CLIPOBJ* clip, std::int32_t x1, std::int32_t y1,
                       std::int32_t x2, std::int32_t y2) {
  return SubstitutesLines(state) && (x1 == x2 || y1 == y2) && IsInsideClip(clip, x1, y1, x2, y2);
}

// The rectangle of a horizontal or vertical segment of thickness t: centred across the segment's
// axis or lying below/right of it, extended past its ends by half the thickness or not. False for
// a slanted segment.
bool LineRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t t,
              bool centre, bool extend, Rect* out) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const std::int32_t g = t / 2;
  if (x1 == x2) {
    out->left = centre ? x1 - g : x1;
    out->top = extend ? y1 - g : y1;
    out->right = out->left + t;
    out->bottom = extend ? y2 + g : y2;
    return true;
  }
  if (y1 == y2) {
    out->left = extend ? x1 - g : x1;
    out->top = centre ? y1 - g : y1;
    out->bottom = out->top + t;
    out->right = extend ? x2 + g : x2;
    return true;
  }
  return false;
}

bool PlanLine(ShapePlan* plan, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t t, bool centre, bool extend) {
  Rect r;
  return LineRect(x1, y1, x2, y2, t, centre, extend, &r) &&
         plan->Add(kShapeLine, r, std::min(r.right - r.left, r.bottom - r.top));
}

// A box over the corners (left, top) and (right, bottom), both inside the frame.
bool PlanBox(ShapePlan* plan, std::int32_t left, std::int32_t top, std::int32_t right,
             std::int32_t bottom, std::int32_t t) {
  return plan->Add(kShapeBox, Rect{left, top, right + 1, bottom + 1}, t);
}

// A filled rectangle (right and bottom exclusive) as one thick line along its longer side.
bool PlanFilledRect(ShapePlan* plan, const Rect& r) {
  const std::int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  if (height >= width) return PlanLine(plan, r.left, r.top, r.left, r.bottom, width, false, false);
  return PlanLine(plan, r.left, r.top, r.right, r.top, height, false, false);
}

// Whether the printer takes the shape where the application drew it: inside the page surface,
// within the definition's size and thickness limits, and not refused for its place in the
// printer's axes.
bool ShapeFits(DeviceState* state, const SURFOBJ* surface, const PlannedShape& shape) {
  const Rect& r = shape.rect;
  if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top) return false;
  if (r.right > surface->sizlBitmap.cx || r.bottom > surface->sizlBitmap.cy) return false;
  auto over = [state](int limit, std::int32_t value) {
    const std::int32_t max = GetJobValue(state, limit);
    return max != 0 && value > max;
  };
  switch (shape.type) {
    case kShapeLine:
      if (over(kParamLnMaxThick, shape.thickness)) return false;
      break;
    case kShapeBox:
      if (over(kParamBoxMaxThickX, shape.thickness) || over(kParamBoxMaxThickY, shape.thickness))
        return false;
      break;
    case kShapeEllipse:
      if (over(kParamEllMaxThick, shape.thickness)) return false;
      break;
    default:
      break;
  }
  Rect printer = r;
  PageRectToPrinter(state, &printer);
  if (printer.left < 0 || printer.top < 0) return false;
  const std::int32_t width = printer.right - printer.left, height = printer.bottom - printer.top;
  for (const ShapeLimits& limits : kShapeLimits) {
    if (limits.type != shape.type) continue;
    if (limits.enabled != 0 && GetJobValue(state, limits.enabled) == 0) return false;
    auto below = [state](int limit, std::int32_t value) {
      const std::int32_t min = GetJobValue(state, limit);
      return min != 0 && value < min;
    };
    if (below(limits.min_width, width) || below(limits.min_height, height) ||
        over(limits.max_width, width) || over(limits.max_height, height))
      return false;
  }
  return true;
}

// ---- Shapes under an inverse area the engine draws ----
// An inverse area the printer takes no element for is drawn into the page bitmap; the line and
// box elements queued before it would print over the bitmap unreversed. They are tracked as they
// are queued, and the ones under such an area are drawn into the bitmap first and taken back
// from the queue, so the area reverses them as it reverses the rest of the page.

bool IsTrackedKind(std::int32_t type) {
  return type == kShapeLine || type == kShapeBox;
}

// Whether the plan's lines and boxes can be tracked: room in the page's table, and no more
// passes than a shape's records hold.
bool CanTrackPlan(DeviceState* state, const ShapePlan& plan) {
  int wanted = 0;
  for (int i = 0; i < plan.count; ++i) wanted += IsTrackedKind(plan.shapes[i].type) ? 1 : 0;
  return wanted == 0 ||
         (state->tracked_shapes.count + wanted <= kTrackedShapes &&
          std::max(GetJobValue(state, kParamPassesRequired), 1) <= kTrackedShapeRecords);
}

// Remembers a queued line or box with the records queued for it (from `first` on).
void TrackShape(DeviceState* state, const PlannedShape& shape, int first) {
  TrackedShapes& table = state->tracked_shapes;
  const int last = PtrArrayCount(&state->element_queue);
  if (!IsTrackedKind(shape.type) || table.count >= kTrackedShapes || last <= first ||
      last - first > kTrackedShapeRecords)
    return;
  TrackedShape& t = table.shapes[table.count++];
  t = TrackedShape{shape.rect, shape.type, shape.thickness, last - first, {}};
  for (int i = first; i < last; ++i) t.records[i - first] = PtrArrayGet(&state->element_queue, i);
}

bool Overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether a text the printer draws lies under the area (or one may, having found no room).
bool TextUnder(DeviceState* state, const Rect& area) {
  const TrackedShapes& table = state->tracked_shapes;
  if (table.lost_text) return true;
  for (int n = 0; n < table.count; ++n)
    if (table.shapes[n].type == kTrackedText && Overlaps(table.shapes[n].rect, area)) return true;
  return false;
}

// Blackens a rectangle of the 1-bpp page surface (a set bit is white), clipped to it.
void InkSurfaceRect(SURFOBJ* surface, Rect r) {
  if (!surface->pvScan0) return;
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, static_cast<std::int32_t>(surface->sizlBitmap.cx));
  r.bottom = std::min(r.bottom, static_cast<std::int32_t>(surface->sizlBitmap.cy));
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    auto* row = static_cast<unsigned char*>(surface->pvScan0) + std::int64_t{y} * surface->lDelta;
    for (std::int32_t x = r.left; x < r.right; ++x)
      row[x >> 3] &= static_cast<unsigned char>(~(0x80u >> (x & 7)));
  }
}

// The index of a record in the element queue, -1 when it is no longer queued.
int QueueIndexOf(DeviceState* state, const void* record) {
  for (int i = 0; i < PtrArrayCount(&state->element_queue); ++i)
    if (PtrArrayGet(&state->element_queue, i) == record) return i;
  return -1;
}

// Draws the tracked shapes that an inverse area over `area` will reverse into the bitmap and
// takes their records back. A shape of the stored part, or one whose records have gone out
// already, stays as it is.
void DrawShapesUnderInverse(DeviceState* state, SURFOBJ* surface, const Rect& area) {
  TrackedShapes& table = state->tracked_shapes;
  for (int n = 0; n < table.count; ++n) {
    TrackedShape& t = table.shapes[n];
    const Rect& r = t.rect;
    if (!IsTrackedKind(t.type) || !Overlaps(r, area)) continue;
    bool queued = true;
    for (int k = 0; k < t.record_count && queued; ++k) {
      const int i = QueueIndexOf(state, t.records[k]);
      queued = i >= 0 && (static_cast<const QueuedCommand*>(t.records[k])->class_flags &
                          kClassStoredForm) == 0;
    }
    if (!queued) continue;
    // Its field number stays used: the elements queued after it were numbered past it.
    for (int k = 0; k < t.record_count; ++k)
      PtrArrayDelete(&state->element_queue, QueueIndexOf(state, t.records[k]));
    if (t.type == kShapeLine) {
      InkSurfaceRect(surface, r);
    } else {
      const std::int32_t w = t.thickness;
      InkSurfaceRect(surface, Rect{r.left, r.top, r.right, r.top + w});
      InkSurfaceRect(surface, Rect{r.left, r.bottom - w, r.right, r.bottom});
      InkSurfaceRect(surface, Rect{r.left, r.top, r.left + w, r.bottom});
      InkSurfaceRect(surface, Rect{r.right - w, r.top, r.right, r.bottom});
    }
    t.type = 0;
  }
}

// Queues the planned elements when the printer takes every one of them. False when it does not
// (nothing is queued then) or when an element is refused on the way (those before it stay): the
// caller then has the engine draw the whole call, so nothing the application drew is lost.
bool EmitPlan(DeviceState* state, const SURFOBJ* surface, const ShapePlan& plan) {
  if (plan.count == 0) return false;
  for (int i = 0; i < plan.count; ++i)
    if (!ShapeFits(state, surface, plan.shapes[i])) return false;
  // Where inverse areas are drawn into the bitmap, a shape that could not be taken back from
  // under one goes into the bitmap itself.
  if (GetJobValue(state, kParamInvEnabled) == 0 && !CanTrackPlan(state, plan)) return false;
  EnsureDocumentStarted(state);
  state->page_state = kPageElements;
  for (int i = 0; i < plan.count; ++i) {
    const PlannedShape& s = plan.shapes[i];
    const Rect& r = s.rect;
    const int first = PtrArrayCount(&state->element_queue);
    int emitted = 0;
    if (s.type == kShapeBox) {
      BoxShape box{s.thickness, s.thickness, 0, 0, 0};
      emitted = EmitShapeElement(state, kShapeBox, r.left, r.top, r.right, r.bottom, &box);
    } else if (s.type == kShapeEllipse) {
      // The ellipse record as the label application sends it: length, thickness, line and
      // fill style.
      unsigned char record[12] = {12};
      StoreU16(record + 2, static_cast<std::uint32_t>(s.thickness));
      emitted = EmitShapeElement(state, kShapeEllipse, r.left, r.top, r.right, r.bottom, record);
    } else {
      emitted = EmitShapeElement(state, s.type, r.left, r.top, r.right, r.bottom, nullptr);
    }
    if (emitted == 0) return false;
    TrackShape(state, s, first);
  }
  return true;
}

// The pen width in dots and whether line ends extend past the path, from the line attributes.
// False when the lines cannot be printed as line elements: styled (dashed) lines, corners that
// are not square, a transform that cannot be read, round ends of a thick open path. A cosmetic
// line is one dot wide: the engine sends LineTo calls that the surface does not hook as cosmetic
// paths.
bool CheckLineAttributes(const LINEATTRS* line, std::int32_t path_points, bool open_subpath,
                         XFORMOBJ* transform, std::int32_t* width, bool* extend) {
  *width = 1;
  *extend = false;
  if (!line || line->pstyle || (line->fl & LA_STYLED) != 0) return false;
  if ((line->fl & LA_GEOMETRIC) == 0) return true;
  if (path_points > 2 && (line->iJoin != JOIN_MITER || line->eMiterLimit < kMinMiterLimit))
    return false;
  XFORML matrix;
  if (!transform || XFORMOBJ_iGetXform(transform, &matrix) == DDI_ERROR) return false;
  *extend = line->iEndCap != ENDCAP_BUTT;
  const double w = std::trunc(static_cast<double>(line->elWidth.e)) * matrix.eM11;
  if (!std::isfinite(w) || std::fabs(w) > 1e6) return false;
  *width = static_cast<std::int32_t>(w);
  if ((open_subpath || path_points < 3) && line->iEndCap == ENDCAP_ROUND && *width >= 3)
    return false;
  if (*width < 1) *width = 1;
  return true;
}

// One subpath of a path, its points gathered from the path's records.
struct Subpath {
  POINTFIX points[kMaxSubpathPoints];
  int count = 0;
  bool closed = false;
  bool beziers = false;
};

// Walks the subpaths of a path; false (and nothing more read) when one is too long to recognise.
template <typename Visit>
bool ForEachSubpath(PATHOBJ* path, Visit visit) {
  Subpath subpath;
  PATHDATA data;
  PATHOBJ_vEnumStart(path);
  bool more;
  do {
    more = PATHOBJ_bEnum(path, &data) != FALSE;
    if (data.count == 0) continue;
    if (data.flags & PD_BEGINSUBPATH) subpath = Subpath{};
    if (subpath.count + static_cast<std::int64_t>(data.count) > kMaxSubpathPoints) return false;
    for (ULONG i = 0; i < data.count; ++i) subpath.points[subpath.count++] = data.pptfx[i];
    if (data.flags & PD_BEZIERS) subpath.beziers = true;
    if (data.flags & PD_ENDSUBPATH) {
      subpath.closed = (data.flags & PD_CLOSEFIGURE) != 0;
      if (!visit(subpath)) return false;
    }
  } while (more);
  return true;
}

// p0.y = p1.y, p1.x = p2.x, p2.y = p3.y and p3.x = p0.x: four corners of an upright rectangle.
bool IsAxisRectangle(const POINTFIX* p) {
  return p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
}

// The points of a subpath in dots.
POINTL DotPoint(const POINTFIX& p) {
  return POINTL{Dots(p.x), Dots(p.y)};
}

// Every segment of every subpath is a horizontal or vertical line inside the clip.
bool PathIsAxisParallel(DeviceState* state, const CLIPOBJ* clip, PATHOBJ* path,
                        std::int32_t* points, bool* open) {
  if (!SubstitutesLines(state)) return false;
  *points = 0;
  *open = false;
  return ForEachSubpath(path, [&](const Subpath& s) {
    if (s.beziers) return false;
    *points += s.count;
    if (!s.closed) *open = true;
    for (int i = 1; i < s.count; ++i) {
      POINTL a = DotPoint(s.points[i - 1]), b = DotPoint(s.points[i]);
      if (!CanSubstituteLine(state, clip, a.x, a.y, b.x, b.y)) return false;
    }
    return true;
  });
}

// Every subpath is a closed upright rectangle inside the clip whose smaller side is within
// LnMaxThick. The sides are compared by their length, whichever way the rectangle was drawn.
bool PathIsRectangles(DeviceState* state, const CLIPOBJ* clip, PATHOBJ* path) {
  if (!SubstitutesLines(state)) return false;
  const std::int32_t max_thick = GetJobValue(state, kParamLnMaxThick);
  int subpaths = 0;
  bool ok = ForEachSubpath(path, [&](const Subpath& s) {
    if (s.beziers || !s.closed || s.count != 4 || !IsAxisRectangle(s.points)) return false;
    POINTL p0 = DotPoint(s.points[0]), p1 = DotPoint(s.points[1]), p2 = DotPoint(s.points[2]);
    if (!IsInsideClip(clip, p1.x, p1.y, p0.x, p2.y)) return false;
    const std::int64_t smaller =
        std::min(std::llabs(std::int64_t{p0.x} - p1.x), std::llabs(std::int64_t{p2.y} - p1.y));
    ++subpaths;
    return max_thick == 0 || smaller <= max_thick;
  });
  return ok && subpaths > 0;
}

// The elements of a path of rectangles and axis-parallel lines drawn with a pen of width w:
// frames become boxes, fills one thick line each, other subpaths one line per segment.
bool PlanPathElements(PATHOBJ* path, std::int32_t w, bool frames, bool fill, bool extend,
                      ShapePlan* plan) {
  return ForEachSubpath(path, [&](const Subpath& s) {
    if (s.beziers) return false;
    if (s.closed && s.count == 4 && IsAxisRectangle(s.points)) {
      POINTL p0 = DotPoint(s.points[0]), p2 = DotPoint(s.points[2]);
      const std::int32_t g = w / 2;
      std::int32_t left = std::min(p0.x, p2.x) - g, right = std::max(p0.x, p2.x) + g;
      std::int32_t top = std::min(p0.y, p2.y) - g, bottom = std::max(p0.y, p2.y) + g;
      if (frames && !PlanBox(plan, left, top, right, bottom, w)) return false;
      // A fill alone covers the rectangle as the engine fills it (right and bottom edges
      // exclusive); inside a frame it covers what the frame leaves.
      if (fill && !frames) return PlanFilledRect(plan, Rect{left, top, right, bottom});
      if (fill) {
        if (bottom - top >= right - left)
          return PlanLine(plan, left + w, top + w, left + w, bottom - w + 1,
                          (right - left) - 2 * w + 1, false, false);
        return PlanLine(plan, left + w, top + w, right - w + 1, top + w, (bottom - top) - 2 * w + 1,
                        false, false);
      }
      return true;
    }
    const int segments = s.closed ? s.count : s.count - 1;
    for (int i = 0; i < segments; ++i) {
      POINTL a = DotPoint(s.points[i]), b = DotPoint(s.points[(i + 1) % s.count]);
      if (!PlanLine(plan, a.x, a.y, b.x, b.y, w, true, extend)) return false;
    }
    return true;
  });
}

// An upright ellipse: one closed subpath of four quarter curves whose ends are the ellipse's
// right, bottom, left and top (or the other way round) and whose handles lie on the tangents at
// those ends, about 0.55 of the radius long. Its bounds in FIX come out.
bool PathIsEllipse(PATHOBJ* path, RECTFX* bounds) {
  int subpaths = 0;
  bool ok = ForEachSubpath(path, [&](const Subpath& s) {
    if (++subpaths > 1 || !s.beziers || !s.closed || s.count != kEllipsePoints) return false;
    const POINTFIX* p = s.points;
    if (p[12].x != p[0].x || p[12].y != p[0].y) return false;
    FIX left = p[0].x, right = p[0].x, top = p[0].y, bottom = p[0].y;
    for (int i = 3; i < kEllipsePoints; i += 3) {
      left = std::min(left, p[i].x), right = std::max(right, p[i].x);
      top = std::min(top, p[i].y), bottom = std::max(bottom, p[i].y);
    }
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    if (rx < 16 || ry < 16) return false;
    auto near = [](double a, double b) { return std::fabs(a - b) <= 16; };
    for (int q = 0; q < 4; ++q) {
      const POINTFIX& from = p[3 * q];
      const POINTFIX& c1 = p[3 * q + 1];
      const POINTFIX& c2 = p[3 * q + 2];
      const POINTFIX& to = p[3 * q + 3];
      // An end on the horizontal axis (left or right) has a vertical tangent, and the other way.
      const bool from_side = near(from.y, cy) && (near(from.x, left) || near(from.x, right));
      const bool from_pole = near(from.x, cx) && (near(from.y, top) || near(from.y, bottom));
      const bool to_side = near(to.y, cy) && (near(to.x, left) || near(to.x, right));
      const bool to_pole = near(to.x, cx) && (near(to.y, top) || near(to.y, bottom));
      if (!((from_side && to_pole) || (from_pole && to_side))) return false;
      auto handle_ok = [&](const POINTFIX& end, const POINTFIX& handle, bool side) {
        if (side)
          return near(handle.x, end.x) &&
                 std::fabs(std::fabs(handle.y - end.y) - kQuarterHandle * ry) <=
                     kHandleTolerance * ry + 16;
        return near(handle.y, end.y) &&
               std::fabs(std::fabs(handle.x - end.x) - kQuarterHandle * rx) <=
                   kHandleTolerance * rx + 16;
      };
      if (!handle_ok(from, c1, from_side) || !handle_ok(to, c2, to_side)) return false;
    }
    *bounds = RECTFX{left, top, right, bottom};
    return true;
  });
  return ok && subpaths == 1;
}

// An ellipse drawn with a pen of width w (0: not stroked) and filled or not, as the printer's
// ellipse over the dots the engine would cover.
bool PlanEllipse(const RECTFX& bounds, std::int32_t w, bool fill, ShapePlan* plan) {
  const double grow = w / 2.0;
  Rect r{static_cast<std::int32_t>(std::lround(bounds.xLeft / 16.0 - grow)),
         static_cast<std::int32_t>(std::lround(bounds.yTop / 16.0 - grow)),
         static_cast<std::int32_t>(std::lround(bounds.xRight / 16.0 + grow)),
         static_cast<std::int32_t>(std::lround(bounds.yBottom / 16.0 + grow))};
  const std::int32_t smaller = std::min(r.right - r.left, r.bottom - r.top);
  const std::int32_t thickness = fill ? (smaller + 1) / 2 : std::max(w, 1);
  if (thickness * 2 > smaller && !fill) return false;
  return plan->Add(kShapeEllipse, r, thickness);
}

// A path that is one upright ellipse inside the clip, stroked with the line attributes (none:
// not stroked) and filled or not, planned as the printer's ellipse.
bool PlanPathEllipse(PATHOBJ* path, const CLIPOBJ* clip, const LINEATTRS* line, XFORMOBJ* transform,
                     bool fill, ShapePlan* plan) {
  RECTFX bounds;
  std::int32_t width = 0;
  bool extend = false;
  if (!PathIsEllipse(path, &bounds)) return false;
  if (line && !CheckLineAttributes(line, 2, false, transform, &width, &extend)) return false;
  return IsInsideClip(clip, Dots(bounds.xLeft), Dots(bounds.yTop), Dots(bounds.xRight),
                      Dots(bounds.yBottom)) &&
         PlanEllipse(bounds, width, fill, plan);
}

// Every rectangle of a clip, or the surface's bounds without a clip or with a trivial one.
template <typename Visit>
bool ForEachClipRect(const SURFOBJ* surface, CLIPOBJ* clip, Visit visit) {
  if (!clip || clip->iDComplexity == DC_TRIVIAL)
    return visit(RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
  struct {
    ULONG count;
    RECTL rects[8];
  } batch;
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
  bool more;
  do {
    more = CLIPOBJ_bEnum(clip, sizeof batch, &batch.count) != FALSE;
    for (ULONG i = 0; i < std::min<ULONG>(batch.count, 8); ++i)
      if (!visit(batch.rects[i])) return false;
  } while (more);
  return true;
}

// The ROP3 of a ROP4 whose two halves agree (no mask), or -1.
int PlainRop(ROP4 rop4) {
  if ((rop4 & 0xFF) != ((rop4 >> 8) & 0xFF) || rop4 > 0xFFFF) return -1;
  return static_cast<int>(rop4 & 0xFF);
}

// A blit that paints its target solid black whatever was there: BLACKNESS, a black pattern, an
// inverted white pattern.
bool BlitPaintsBlack(int rop, const BRUSHOBJ* brush) {
  switch (rop) {
    case kRopBlackness:
      return true;
    case kRopPatternCopy:
      return brush && brush->iSolidColor == kBlackIndex;
    case kRopNotPattern:
      return brush && brush->iSolidColor == kWhiteIndex;
    default:
      return false;
  }
}

}  // namespace

void TrackTextElement(DeviceState* state, const Rect& box) {
  TrackedShapes& table = state->tracked_shapes;
  if (table.count >= kTrackedShapes) {
    table.lost_text = 1;
    return;
  }
  table.shapes[table.count++] = TrackedShape{box, kTrackedText, 0, 0, {}};
}

BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* /*mask*/,
                     XLATEOBJ* xlate, ULONG hatch) {
  if (!DeviceStateFromSurface(target) || !brush) return FALSE;
  const bool patterned = hatch >= kHatchStyles && pattern && pattern->pvScan0;
  const LONG width = patterned ? pattern->sizlBitmap.cx : 0;
  const LONG height = patterned ? pattern->sizlBitmap.cy : 0;
  if (width < 0 || height < 0 || width > kMaxPatternSide || height > kMaxPatternSide) return FALSE;
  std::uint32_t format = pattern ? pattern->iBitmapFormat : 0;
  const bool converted = patterned && (format == BMF_16BPP || format == BMF_32BPP);
  const std::int64_t bits_per_pixel = format == BMF_1BPP   ? 1
                                      : format == BMF_4BPP ? 4
                                      : format == BMF_8BPP ? 8
                                                           : 24;
  if (patterned && format != BMF_1BPP && format != BMF_4BPP && format != BMF_8BPP &&
      format != BMF_16BPP && format != BMF_24BPP && format != BMF_32BPP)
    return FALSE;
  const std::int64_t row_bytes = (width * bits_per_pixel + 31) / 32 * 4;
  const std::int64_t bits_size = row_bytes * height;
  const bool table = xlate && (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate;
  const std::int64_t colours = table ? std::min<std::int64_t>(xlate->cEntries, 256) : 0;
  auto* block = static_cast<unsigned char*>(BRUSHOBJ_pvAllocRbrush(
      brush, static_cast<ULONG>(kRealizedHeaderBytes + bits_size + colours * 4)));
  if (!block) return FALSE;
  if (converted) format = BMF_24BPP;
  const std::int32_t header[8] = {
      width,
      height,
      static_cast<std::int32_t>(format),
      static_cast<std::int32_t>((pattern ? pattern->fjBitmap : 0) | (converted ? 1 : 0)),
      static_cast<std::int32_t>(colours),
      static_cast<std::int32_t>(bits_size + kRealizedHeaderBytes),
      static_cast<std::int32_t>(hatch),
      0};
  for (int i = 0; i < 8; ++i) StoreU32(block + 4 * i, static_cast<std::uint32_t>(header[i]));
  unsigned char* bits = block + kRealizedHeaderBytes;
  for (LONG y = 0; y < height; ++y) {
    const auto* row = static_cast<const unsigned char*>(pattern->pvScan0) +
                      static_cast<std::int64_t>(y) * pattern->lDelta;
    unsigned char* out = bits + y * row_bytes;
    if (!converted) {
      std::copy(row, row + std::min<std::int64_t>(row_bytes, std::llabs(pattern->lDelta)), out);
      continue;
    }
    for (LONG x = 0; x < width; ++x) {
      ULONG pixel = 0;
      if (pattern->iBitmapFormat == BMF_16BPP)
        pixel = row[2 * x] | (row[2 * x + 1] << 8);
      else
        pixel = static_cast<ULONG>(row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) |
                                   (static_cast<ULONG>(row[4 * x + 3]) << 24));
      const ULONG colour = xlate ? XLATEOBJ_iXlate(xlate, pixel) : pixel;
      out[3 * x] = static_cast<unsigned char>(colour);
      out[3 * x + 1] = static_cast<unsigned char>(colour >> 8);
      out[3 * x + 2] = static_cast<unsigned char>(colour >> 16);
    }
  }
  for (std::int64_t i = 0; i < colours; ++i) StoreU32(bits + bits_size + 4 * i, xlate->pulXlate[i]);
  return TRUE;
}

ULONG DrvDitherColor(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* pattern) {
  DeviceState* state = DeviceStateFromPdev(pdev);
  if (!state) return DCR_SOLID;
  if (mode != kDitherMonochrome) return DCR_HALFTONE;
  if (pattern) {
    auto* bytes = reinterpret_cast<unsigned char*>(pattern);
    std::fill(bytes, bytes + kDitherPatternBytes, 0);
    const ULONG red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
    const ULONG grey = (77 * red + 151 * green + 28 * blue) >> 8;
    const int level = static_cast<int>((grey + 1) >> 2);  // 0..64 cells white
    for (int row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column)
        if (kDitherOrder[row][column] <= level)
          bytes[row * kDitherRowBytes] |= static_cast<unsigned char>(0x80 >> column);
  }
  return GetJobValue(state, kParamDitherType) <= kLastHalftoneDither ? DCR_HALFTONE : DCR_SOLID;
}

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* target_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
               POINTL* brush_origin, ROP4 rop4) {
  DeviceState* state = DeviceStateFromSurface(target);
  if (!state) return kDrawError;
  const int rop = PlainRop(rop4);
  if (target_rect && !source && !mask && (!clip || clip->iDComplexity == DC_TRIVIAL)) {
    // A white pattern where pass-through text is drawn: the text's background, not ink.
    if (rop == kRopPatternCopy && brush && brush->iSolidColor == kWhiteIndex &&
        IsPassThroughEnabled(state))
      return TRUE;
    Rect r{std::min(target_rect->left, target_rect->right),
           std::min(target_rect->top, target_rect->bottom),
           std::max(target_rect->left, target_rect->right),
           std::max(target_rect->top, target_rect->bottom)};
    ShapePlan plan;
    bool planned = false;
    if (SubstitutesLines(state) && BlitPaintsBlack(rop, brush))
      planned = PlanFilledRect(&plan, r);
    else if (SubstitutesLines(state) && rop == static_cast<int>(kRopInvertTarget))
      planned = plan.Add(kShapeInverse, r, 0);
    if (planned && EmitPlan(state, target, plan)) return TRUE;
  }
  if (target_rect && !source && !mask && rop == static_cast<int>(kRopInvertTarget)) {
    Rect area{std::min(target_rect->left, target_rect->right),
              std::min(target_rect->top, target_rect->bottom),
              std::max(target_rect->left, target_rect->right),
              std::max(target_rect->top, target_rect->bottom)};
    if (clip && clip->iDComplexity != DC_TRIVIAL) {
      const RECTL& b = clip->rclBounds;
      area = Rect{std::max<std::int32_t>(area.left, b.left), std::max<std::int32_t>(area.top, b.top),
                  std::min<std::int32_t>(area.right, b.right),
                  std::min<std::int32_t>(area.bottom, b.bottom)};
    }
    // The printer's text would print over the reversed area as it is: the inverse is refused
    // rather than printed wrong.
    if (TextUnder(state, area)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    DrawShapesUnderInverse(state, target, area);
  }
  return EngBitBlt(target, source, mask, clip, xlate, target_rect, source_point, mask_point, brush,
                   brush_origin, rop4);
}

BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                 RECTL* target_rect, POINTL* source_point) {
  if (!DeviceStateFromSurface(target)) return FALSE;
  return EngCopyBits(target, source, clip, xlate, target_rect, source_point);
}

BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* halftone_origin, RECTL* target_rect,
                   RECTL* source_rect, POINTL* mask_point, ULONG mode) {
  DeviceState* state = DeviceStateFromSurface(target);
  if (!state) return FALSE;
  // The dithering job types stretch by averaging, so shrunk images keep their greys.
  if (GetJobValue(state, kParamDitherType) < kFirstCallerStretchDither) mode = HALFTONE;
  return EngStretchBlt(target, source, mask, clip, xlate, adjustment, halftone_origin, target_rect,
                       source_rect, mask_point, mode);
}

BOOL DrvPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return kDrawError;
  if (IsSimpleClip(clip) && IsSolidBlackMix(state, mix, brush)) {
    const std::int32_t max_thick = GetJobValue(state, kParamLnMaxThick);
    ShapePlan plan;
    bool planned = ForEachClipRect(surface, clip, [&](const RECTL& rect) {
      Rect r{rect.left, rect.top, rect.right, rect.bottom};
      if (max_thick != 0 && r.right - r.left > max_thick && r.bottom - r.top > max_thick)
        return false;
      return PlanFilledRect(&plan, r);
    });
    if (planned && EmitPlan(state, surface, plan)) return TRUE;
  }
  return EngPaint(surface, clip, brush, brush_origin, mix);
}

BOOL DrvLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* bounds, MIX mix) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  if (CanSubstituteLine(state, clip, x1, y1, x2, y2) && IsSolidBlackMix(state, mix, brush)) {
    ShapePlan plan;
    if (PlanLine(&plan, x1, y1, x2, y2, 1, false, false) && EmitPlan(state, surface, plan))
      return TRUE;
  }
  return EngLineTo(surface, clip, brush, x1, y1, x2, y2, bounds, mix);
}

BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                   BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return kDrawError;
  if (path && IsSimpleClip(clip) && IsSolidBlackMix(state, mix, brush)) {
    std::int32_t points = 0, width = 1;
    bool open = false, extend = false;
    ShapePlan plan;
    bool planned;
    if (PathIsAxisParallel(state, clip, path, &points, &open))
      planned = CheckLineAttributes(line, points, open, transform, &width, &extend) &&
                PlanPathElements(path, width, true, false, extend, &plan);
    else
      planned = line && PlanPathEllipse(path, clip, line, transform, false, &plan);
    if (planned && EmitPlan(state, surface, plan)) return TRUE;
  }
  return EngStrokePath(surface, path, clip, transform, brush, brush_origin, line, mix);
}

BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brush_origin, MIX mix, FLONG options) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return kDrawError;
  if (path && IsSimpleClip(clip) && IsSolidBlackMix(state, mix, brush)) {
    ShapePlan plan;
    bool planned;
    if (PathIsRectangles(state, clip, path))
      planned = PlanPathElements(path, 1, false, true, false, &plan);
    else
      planned = PlanPathEllipse(path, clip, nullptr, nullptr, true, &plan);
    if (planned && EmitPlan(state, surface, plan)) return TRUE;
  }
  return EngFillPath(surface, path, clip, brush, brush_origin, mix, options);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                          POINTL* brush_origin, MIX fill_mix, FLONG options) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return kDrawError;
  const bool black_fill = fill_brush && fill_brush->iSolidColor == kBlackIndex;
  const bool white_fill = fill_brush && fill_brush->iSolidColor == kWhiteIndex;
  if (path && IsSimpleClip(clip) && IsSolidBlackMix(state, fill_mix, stroke_brush) &&
      (black_fill || white_fill)) {
    std::int32_t width = 1;
    bool extend = false;
    ShapePlan plan;
    bool planned;
    if (PathIsRectangles(state, clip, path))
      planned = CheckLineAttributes(line, 4, false, transform, &width, &extend) &&
                PlanPathElements(path, width, true, black_fill, extend, &plan);
    else
      planned = line && PlanPathEllipse(path, clip, line, transform, black_fill, &plan);
    if (planned && EmitPlan(state, surface, plan)) return TRUE;
  }
  return EngStrokeAndFillPath(surface, path, clip, transform, stroke_brush, line, fill_brush,
                              brush_origin, fill_mix, options);
}

}  // namespace pella::driver
