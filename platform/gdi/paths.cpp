// Lines and paths of the stand-in engine. Fills and wide (geometric) lines are rendered by cairo
// into an 8-bit mask over the path's box and applied to the 1-bpp surface with the brush and
// the mix; cosmetic lines, one pixel wide, are stepped pixel by pixel.
//
// Device coordinates have pixel centres at whole numbers. cairo samples the mask without
// anti-aliasing at pixel centres, and the geometry is moved a 64th of a pixel up and left, so
// that an edge through a pixel centre takes the pixel on its left or top side only: a filled
// rectangle (0, 0)-(10, 10) covers pixels 0 to 9, and a wide line of whole width w along y
// covers rows y - w/2 to y - w/2 + w - 1, exactly where the printer would put it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine_objects.h"

namespace pella::platform::gdi {
namespace {

constexpr double kEdgeBias = 1.0 / 64;  // moves edges off the pixel centres they pass through

struct CairoCanvas {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  RECTL box{};
  ~CairoCanvas() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

// Sets up an A8 mask over box with device coordinates moved by shift (0 or 0.5).
bool OpenCanvas(const RECTL& box, double shift, CairoCanvas* canvas) {
  canvas->box = box;
  canvas->surface =
      cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top);
  if (cairo_surface_status(canvas->surface) != CAIRO_STATUS_SUCCESS) return false;
  canvas->cr = cairo_create(canvas->surface);
  cairo_set_antialias(canvas->cr, CAIRO_ANTIALIAS_NONE);
  cairo_translate(canvas->cr, shift - kEdgeBias - box.left, shift - kEdgeBias - box.top);
  return cairo_status(canvas->cr) == CAIRO_STATUS_SUCCESS;
}

// Applies the canvas's covered pixels to the surface.
void ApplyCanvas(SURFOBJ* surface, CLIPOBJ* clip, CairoCanvas* canvas, const BrushSource& brush,
                 BYTE rop3) {
  cairo_surface_flush(canvas->surface);
  ApplyAlphaMask(surface, clip, canvas->box, cairo_image_surface_get_data(canvas->surface),
                 cairo_image_surface_get_stride(canvas->surface), nullptr, false, brush, rop3);
}

// Adds a path's figures to a cairo context, in device units.
void AddPath(cairo_t* cr, const Path& path) {
  for (const PathFigure& figure : path.figures) {
    bool first = true;
    for (const PathRun& run : figure.runs) {
      std::size_t i = 0;
      if (first) {
        cairo_move_to(cr, run.points[0].x / 16.0, run.points[0].y / 16.0);
        i = 1;
        first = false;
      }
      if (!run.bezier) {
        for (; i < run.points.size(); ++i)
          cairo_line_to(cr, run.points[i].x / 16.0, run.points[i].y / 16.0);
        continue;
      }
      for (; i + 2 < run.points.size(); i += 3)
        cairo_curve_to(cr, run.points[i].x / 16.0, run.points[i].y / 16.0,
                       run.points[i + 1].x / 16.0, run.points[i + 1].y / 16.0,
                       run.points[i + 2].x / 16.0, run.points[i + 2].y / 16.0);
    }
    if (figure.closed) cairo_close_path(cr);
  }
}

// The pixel box of a path grown by margin pixels, cut to the surface and the clip's bounds.
RECTL PathBox(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, double margin) {
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  auto lo = [&](FIX v) { return static_cast<LONG>(std::floor(v / 16.0 - margin)) - 1; };
  auto hi = [&](FIX v) { return static_cast<LONG>(std::ceil(v / 16.0 + margin)) + 2; };
  RECTL box{lo(bounds.xLeft), lo(bounds.yTop), hi(bounds.xRight), hi(bounds.yBottom)};
  box = IntersectRects(box, {0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
  if (clip && clip->iDComplexity != DC_TRIVIAL) box = IntersectRects(box, clip->rclBounds);
  return box;
}

bool IsDrawable(const SURFOBJ* surface) {
  return surface && surface->iBitmapFormat == BMF_1BPP && surface->pvScan0;
}

// cairo keeps coordinates in 24.8 fixed point; paths reaching further than this many pixels
// from the page are refused rather than drawn wrong.
constexpr FIX kMaxPathCoordinate = 4000000 * 16;

bool IsPathInRange(PATHOBJ* path) {
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  return bounds.xLeft >= -kMaxPathCoordinate && bounds.yTop >= -kMaxPathCoordinate &&
         bounds.xRight <= kMaxPathCoordinate && bounds.yBottom <= kMaxPathCoordinate;
}

BOOL FillPathWith(SURFOBJ* surface, Path* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                  POINTL* brush_origin, MIX mix, FLONG options) {
  BrushSource source;
  if (!MakeBrushSource(brush, brush_origin, &source)) return FALSE;
  RECTL box = PathBox(surface, &path->obj, clip, 0);
  if (IsEmptyRect(box)) return TRUE;
  CairoCanvas canvas;
  if (!OpenCanvas(box, 0, &canvas)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  cairo_set_fill_rule(
      canvas.cr, (options & FP_WINDINGMODE) ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  AddPath(canvas.cr, *path);
  cairo_fill(canvas.cr);
  ApplyCanvas(surface, clip, &canvas, source, Rop3FromMix(mix));
  return TRUE;
}

// Steps a cosmetic line from (x1, y1) towards (x2, y2), leaving out the last pixel, and applies
// the brush to each pixel inside the visible rectangles. Step k of the major axis lies at
// minor offset round(k * minor / major), halves rounded up; only the steps whose major
// coordinate falls within the visible region are visited, however long the line.
void StepLine(SURFOBJ* surface, const std::vector<RECTL>& visible, LONG x1, LONG y1, LONG x2,
              LONG y2, const BrushSource& brush, BYTE rop3) {
  if (visible.empty()) return;
  RECTL reach = visible[0];
  for (const RECTL& r : visible) {
    reach.left = std::min(reach.left, r.left);
    reach.top = std::min(reach.top, r.top);
    reach.right = std::max(reach.right, r.right);
    reach.bottom = std::max(reach.bottom, r.bottom);
  }
  std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
  std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  bool x_major = adx >= ady;
  std::int64_t major = x_major ? adx : ady, minor = x_major ? ady : adx;
  if (major == 0) return;
  // Steps whose major coordinate lies in [lo, hi).
  std::int64_t start = x_major ? x1 : y1;
  int step = x_major ? sx : sy;
  std::int64_t lo = x_major ? reach.left : reach.top, hi = x_major ? reach.right : reach.bottom;
  std::int64_t k0 = step > 0 ? lo - start : start - (hi - 1);
  std::int64_t k1 = step > 0 ? hi - start : start - lo + 1;
  k0 = std::max<std::int64_t>(k0, 0);
  k1 = std::min<std::int64_t>(k1, major);
  for (std::int64_t k = k0; k < k1; ++k) {
    auto offset =
        static_cast<std::int64_t>((static_cast<__int128>(2) * k * minor + major) / (2 * major));
    std::int64_t x = x_major ? x1 + sx * k : x1 + sx * offset;
    std::int64_t y = x_major ? y1 + sy * offset : y1 + sy * k;
    for (const RECTL& r : visible) {
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
      BYTE coverage[1] = {static_cast<BYTE>(0x80 >> (x & 7))};
      ApplyCoverageRow(surface, static_cast<LONG>(y), static_cast<LONG>(x),
                       static_cast<LONG>(x) + 1, coverage, brush, rop3);
      break;
    }
  }
}

inline LONG RoundFix(double v) {
  return static_cast<LONG>(std::floor(v + 0.5));
}

// A cosmetic path: flattened by cairo, then stepped segment by segment.
BOOL StrokeCosmetic(SURFOBJ* surface, Path* path, CLIPOBJ* clip, const BrushSource& brush,
                    BYTE rop3) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  cairo_set_tolerance(cr, 0.25);
  AddPath(cr, *path);
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  std::vector<RECTL> visible = VisibleRects(surface, clip);
  LONG cx = 0, cy = 0, start_x = 0, start_y = 0;
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* d = &flat->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        cx = start_x = RoundFix(d[1].point.x);
        cy = start_y = RoundFix(d[1].point.y);
        break;
      case CAIRO_PATH_LINE_TO: {
        LONG nx = RoundFix(d[1].point.x), ny = RoundFix(d[1].point.y);
        StepLine(surface, visible, cx, cy, nx, ny, brush, rop3);
        cx = nx;
        cy = ny;
        break;
      }
      case CAIRO_PATH_CLOSE_PATH:
        StepLine(surface, visible, cx, cy, start_x, start_y, brush, rop3);
        cx = start_x;
        cy = start_y;
        break;
      default:
        break;
    }
  }
  cairo_path_destroy(flat);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  Touch(surface);
  return TRUE;
}

BOOL StrokeGeometric(SURFOBJ* surface, Path* path, CLIPOBJ* clip, XFORMOBJ* transform,
                     const BrushSource& brush, const LINEATTRS& line, BYTE rop3) {
  XFORML m{1, 0, 0, 1, 0, 0};
  if (transform && XFORMOBJ_iGetXform(transform, &m) == DDI_ERROR) return FALSE;
  double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  if (det == 0 || !std::isfinite(det)) m = {1, 0, 0, 1, 0, 0}, det = 1;
  double width = std::max(0.0, static_cast<double>(line.elWidth.e));
  if (!std::isfinite(width)) width = 0;
  double device_width = width * std::sqrt(std::fabs(det));
  double scale = std::max({std::fabs(double{m.eM11}) + std::fabs(double{m.eM21}),
                           std::fabs(double{m.eM12}) + std::fabs(double{m.eM22}), 1e-9});
  double miter =
      line.iJoin == JOIN_MITER ? std::max(1.0, static_cast<double>(line.eMiterLimit)) : 1.5;
  double margin = std::min(width * scale / 2 * std::min(miter, 64.0) + 2, 1e6);
  RECTL box = PathBox(surface, &path->obj, clip, margin);
  if (IsEmptyRect(box)) return TRUE;
  // Lines of odd whole width are centred on a pixel row, lines of even width on a pixel edge.
  double shift = (std::lround(device_width) % 2 == 1) ? 0.5 : 0;
  CairoCanvas canvas;
  if (!OpenCanvas(box, shift, &canvas)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  AddPath(canvas.cr, *path);
  // The path stays in device space; the pen is measured in world units through the transform.
  cairo_matrix_t pen{m.eM11, m.eM12, m.eM21, m.eM22, 0, 0};
  cairo_transform(canvas.cr, &pen);
  cairo_set_line_width(canvas.cr, width);
  cairo_set_line_cap(canvas.cr, line.iEndCap == ENDCAP_ROUND    ? CAIRO_LINE_CAP_ROUND
                                : line.iEndCap == ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                                : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(canvas.cr, line.iJoin == JOIN_ROUND   ? CAIRO_LINE_JOIN_ROUND
                                 : line.iJoin == JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(canvas.cr, miter);
  if (line.pstyle && line.cstyle > 0 && line.cstyle <= 64) {
    // Dash and gap lengths; a style that starts with a gap is turned to start with its dash.
    std::vector<double> dashes;
    double total = 0;
    for (ULONG i = 0; i < line.cstyle; ++i) {
      dashes.push_back(std::max(0.0, static_cast<double>(line.pstyle[i].e)));
      total += dashes.back();
    }
    double offset = 0;
    if (line.fl & LA_STARTGAP) {
      std::rotate(dashes.begin(), dashes.begin() + 1, dashes.end());
      offset = total - dashes.back();
    }
    if (total > 0)
      cairo_set_dash(canvas.cr, dashes.data(), static_cast<int>(dashes.size()), offset);
  }
  cairo_stroke(canvas.cr);
  ApplyCanvas(surface, clip, &canvas, brush, rop3);
  return TRUE;
}

BOOL StrokePathWith(SURFOBJ* surface, Path* path, CLIPOBJ* clip, XFORMOBJ* transform,
                    BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  BrushSource source;
  if (!line || !MakeBrushSource(brush, brush_origin, &source)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BYTE rop3 = Rop3FromMix(mix);
  if (line->fl & LA_GEOMETRIC)
    return StrokeGeometric(surface, path, clip, transform, source, *line, rop3);
  return StrokeCosmetic(surface, path, clip, source, rop3);
}

}  // namespace
}  // namespace pella::platform::gdi

using namespace pella::platform::gdi;

extern "C" {

BOOL EngLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL*, MIX mix) {
  BrushSource source;
  if (!IsDrawable(surface) || !MakeBrushSource(brush, nullptr, &source)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  StepLine(surface, VisibleRects(surface, clip), x1, y1, x2, y2, source, Rop3FromMix(mix));
  Touch(surface);
  return TRUE;
}

BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                   BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  Path* ours = PathFromObject(path);
  if (!IsDrawable(surface) || !ours || !IsPathInRange(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StrokePathWith(surface, ours, clip, transform, brush, brush_origin, line, mix);
}

BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brush_origin, MIX mix, FLONG options) {
  Path* ours = PathFromObject(path);
  if (!IsDrawable(surface) || !ours || !IsPathInRange(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return FillPathWith(surface, ours, clip, brush, brush_origin, mix, options);
}

BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                          POINTL* brush_origin, MIX fill_mix, FLONG options) {
  Path* ours = PathFromObject(path);
  if (!IsDrawable(surface) || !ours || !IsPathInRange(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The inside first, then the outline over it.
  return FillPathWith(surface, ours, clip, fill_brush, brush_origin, fill_mix, options) &&
         StrokePathWith(surface, ours, clip, transform, stroke_brush, brush_origin, line, fill_mix);
}

}  // extern "C"
