// The DDI objects an application's drawing turns into, and the accessors drivers call on them:
// clips and their rectangle enumeration, paths and their record enumeration, brushes with the
// driver's realization, colour translation to the page palette, transforms and strings.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine_objects.h"

namespace pella::platform::gdi {
namespace {

std::atomic<ULONG> g_next_clip_uniq{1};  // iUniq of the next clip region

// Makes overlapping rectangles disjoint: the region is cut into horizontal bands at every top
// and bottom edge, each band's spans are merged, and equal neighbouring bands are joined.
std::vector<RECTL> DisjointRects(const RECTL* rects, ULONG count) {
  std::vector<RECTL> input;
  std::vector<LONG> edges;
  for (ULONG i = 0; i < count; ++i) {
    if (IsEmptyRect(rects[i])) continue;
    input.push_back(rects[i]);
    edges.push_back(rects[i].top);
    edges.push_back(rects[i].bottom);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<RECTL> out;
  std::vector<RECTL> previous_band;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    LONG top = edges[e], bottom = edges[e + 1];
    std::vector<std::pair<LONG, LONG>> spans;
    for (const RECTL& r : input)
      if (r.top <= top && r.bottom >= bottom) spans.push_back({r.left, r.right});
    std::sort(spans.begin(), spans.end());
    std::vector<RECTL> band;
    for (const auto& span : spans) {
      if (!band.empty() && span.first <= band.back().right)
        band.back().right = std::max(band.back().right, span.second);
      else
        band.push_back({span.first, top, span.second, bottom});
    }
    // A band with the same spans as the one just above it extends those rectangles.
    bool same = !previous_band.empty() && band.size() == previous_band.size() &&
                previous_band.front().bottom == top;
    for (std::size_t i = 0; same && i < band.size(); ++i)
      same = band[i].left == previous_band[i].left && band[i].right == previous_band[i].right;
    if (same) {
      for (std::size_t i = 0; i < band.size(); ++i)
        out[out.size() - band.size() + i].bottom = bottom;
      for (RECTL& r : previous_band) r.bottom = bottom;
      continue;
    }
    out.insert(out.end(), band.begin(), band.end());
    previous_band = band;
  }
  return out;
}

Clip* ClipFromObject(CLIPOBJ* clip) {
  return IsObject(clip, kClipTag) ? reinterpret_cast<Clip*>(clip) : nullptr;
}

// Adds a run of points to the open figure of a path, starting one when there is none.
BOOL AddPathPoints(PATHOBJ* object, const POINTFIX* points, ULONG count, bool bezier) {
  Path* path = PathFromObject(object);
  if (!path || (count > 0 && !points) || (bezier && count % 3 != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count == 0) return TRUE;
  if (!path->figure_open) {
    path->figures.push_back({});
    path->figures.back().runs.push_back({bezier, {path->current}});
    path->figure_open = true;
  } else if (path->figures.back().runs.back().bezier != bezier) {
    path->figures.back().runs.push_back({bezier, {}});
  }
  auto& run = path->figures.back().runs.back().points;
  run.insert(run.end(), points, points + count);
  path->current = points[count - 1];
  path->obj.cCurves += bezier ? count / 3 : count;
  if (bezier) path->obj.fl |= PO_BEZIERS;
  return TRUE;
}

}  // namespace

Path* PathFromObject(PATHOBJ* path) {
  return IsObject(path, kPathTag) ? reinterpret_cast<Path*>(path) : nullptr;
}
Brush* BrushFromObject(BRUSHOBJ* brush) {
  return IsObject(brush, kBrushTag) ? reinterpret_cast<Brush*>(brush) : nullptr;
}
Xlate* XlateFromObject(XLATEOBJ* xlate) {
  return IsObject(xlate, kXlateTag) ? reinterpret_cast<Xlate*>(xlate) : nullptr;
}
Transform* TransformFromObject(XFORMOBJ* transform) {
  return IsObject(transform, kTransformTag) ? reinterpret_cast<Transform*>(transform) : nullptr;
}
StringObject* StringFromObject(STROBJ* string) {
  return IsObject(string, kStringTag) ? reinterpret_cast<StringObject*>(string) : nullptr;
}

}  // namespace pella::platform::gdi

using namespace pella::platform::gdi;

extern "C" {

// ---- Clips ----

CLIPOBJ* EngCreateClip() {
  auto* clip = new (std::nothrow) Clip{};
  if (!clip) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  clip->obj.iUniq = g_next_clip_uniq++;
  clip->obj.iDComplexity = DC_TRIVIAL;
  clip->obj.iFComplexity = FC_RECT;
  clip->obj.iMode = TC_RECTANGLES;
  RegisterObject(clip, kClipTag);
  return &clip->obj;
}

void EngDeleteClip(CLIPOBJ* object) {
  Clip* clip = ClipFromObject(object);
  if (!clip) return;
  UnregisterObject(clip);
  delete clip;
}

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* object, BOOL, ULONG, ULONG direction, ULONG limit) {
  Clip* clip = ClipFromObject(object);
  if (!clip) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (clip->obj.iDComplexity == DC_COMPLEX)
    clip->enumerated = clip->rects;
  else if (IsEmptyRect(clip->obj.rclBounds))
    clip->enumerated.clear();
  else
    clip->enumerated.assign(1, clip->obj.rclBounds);
  auto& rects = clip->enumerated;
  bool down = direction == CD_RIGHTDOWN || direction == CD_LEFTDOWN;
  bool right = direction == CD_RIGHTDOWN || direction == CD_RIGHTUP;
  if (direction != CD_ANY) {
    std::stable_sort(rects.begin(), rects.end(), [&](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return down ? a.top < b.top : a.top > b.top;
      return right ? a.left < b.left : a.left > b.left;
    });
  }
  clip->next = 0;
  ULONG count = static_cast<ULONG>(rects.size());
  return limit != 0 && count > limit ? 0xFFFFFFFF : count;
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* object, ULONG size, ULONG* out) {
  Clip* clip = ClipFromObject(object);
  if (!clip || !out || size < sizeof(ULONG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* rects = reinterpret_cast<ENUMRECTS*>(out);
  std::size_t room =
      size < offsetof(ENUMRECTS, arcl) ? 0 : (size - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  std::size_t left = clip->enumerated.size() - clip->next;
  std::size_t n = std::min(room, left);
  rects->c = static_cast<ULONG>(n);
  for (std::size_t i = 0; i < n; ++i) rects->arcl[i] = clip->enumerated[clip->next + i];
  clip->next += n;
  return clip->next < clip->enumerated.size();
}

// ---- Paths ----

PATHOBJ* EngCreatePath() {
  auto* path = new (std::nothrow) Path{};
  if (!path) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  RegisterObject(path, kPathTag);
  return &path->obj;
}

void EngDeletePath(PATHOBJ* object) {
  Path* path = PathFromObject(object);
  if (!path) return;
  UnregisterObject(path);
  delete path;
}

BOOL PATHOBJ_bMoveTo(PATHOBJ* object, POINTFIX point) {
  Path* path = PathFromObject(object);
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  path->figure_open = false;
  path->current = point;
  return TRUE;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  return AddPathPoints(path, points, count, false);
}

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  return AddPathPoints(path, points, count, true);
}

BOOL PATHOBJ_bCloseFigure(PATHOBJ* object) {
  Path* path = PathFromObject(object);
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (path->figure_open) {
    path->figures.back().closed = true;
    path->current = path->figures.back().runs.front().points.front();
    path->figure_open = false;
  }
  return TRUE;
}

void PATHOBJ_vEnumStart(PATHOBJ* object) {
  if (Path* path = PathFromObject(object)) path->enum_figure = path->enum_run = 0;
}

BOOL PATHOBJ_bEnum(PATHOBJ* object, PATHDATA* data) {
  Path* path = PathFromObject(object);
  if (!path || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (path->enum_figure >= path->figures.size()) {
    *data = {0, 0, nullptr};
    return FALSE;
  }
  PathFigure& figure = path->figures[path->enum_figure];
  PathRun& run = figure.runs[path->enum_run];
  bool last_run = path->enum_run + 1 == figure.runs.size();
  data->flags = (path->enum_run == 0 ? PD_BEGINSUBPATH : 0) |
                (last_run ? PD_ENDSUBPATH | (figure.closed ? PD_CLOSEFIGURE : 0) : 0) |
                (run.bezier ? PD_BEZIERS : 0);
  data->count = static_cast<ULONG>(run.points.size());
  data->pptfx = run.points.data();
  if (last_run) {
    ++path->enum_figure;
    path->enum_run = 0;
  } else {
    ++path->enum_run;
  }
  return path->enum_figure < path->figures.size();
}

void PATHOBJ_vGetBounds(PATHOBJ* object, RECTFX* bounds) {
  Path* path = PathFromObject(object);
  if (!bounds) return;
  *bounds = {0, 0, 0, 0};
  if (!path) return;
  bool first = true;
  for (const auto& figure : path->figures)
    for (const auto& run : figure.runs)
      for (const POINTFIX& p : run.points) {
        if (first) {
          *bounds = {p.x, p.y, p.x, p.y};
          first = false;
        }
        bounds->xLeft = std::min(bounds->xLeft, p.x);
        bounds->yTop = std::min(bounds->yTop, p.y);
        bounds->xRight = std::max(bounds->xRight, p.x);
        bounds->yBottom = std::max(bounds->yBottom, p.y);
      }
}

// ---- Strings ----

void STROBJ_vEnumStart(STROBJ* object) {
  if (StringObject* string = StringFromObject(object)) string->enumerated = false;
}

BOOL STROBJ_bEnum(STROBJ* object, ULONG* count, GLYPHPOS** glyphs) {
  if (!object || !count || !glyphs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // All glyphs come in one batch; a second call after it finds none.
  StringObject* string = StringFromObject(object);
  if (string && string->enumerated) {
    *count = 0;
    *glyphs = nullptr;
    return FALSE;
  }
  if (string) string->enumerated = true;
  *count = object->cGlyphs;
  *glyphs = object->pgp;
  return FALSE;
}

// ---- Transforms ----

ULONG XFORMOBJ_iGetXform(XFORMOBJ* object, XFORML* out) {
  Transform* transform = TransformFromObject(object);
  if (!transform) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DDI_ERROR;
  }
  const XFORML& m = transform->matrix;
  if (out) *out = m;
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* object, ULONG mode, ULONG count, PVOID in, PVOID out) {
  Transform* transform = TransformFromObject(object);
  if (!transform || (count > 0 && (!in || !out)) || mode > XF_INV_FXTOL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  double a = transform->matrix.eM11, b = transform->matrix.eM12, c = transform->matrix.eM21,
         d = transform->matrix.eM22, dx = transform->matrix.eDx, dy = transform->matrix.eDy;
  bool inverse = mode == XF_INV_LTOL || mode == XF_INV_FXTOL;
  if (inverse) {
    double det = a * d - b * c;
    if (det == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
    a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
  }
  double in_scale = mode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double out_scale = mode == XF_LTOFX ? 16.0 : 1.0;
  auto* source = static_cast<const LONG*>(in);
  auto* target = static_cast<LONG*>(out);
  for (ULONG i = 0; i < count; ++i) {
    double x = source[2 * i] * in_scale, y = source[2 * i + 1] * in_scale;
    target[2 * i] = static_cast<LONG>(std::lround((x * a + y * c + dx) * out_scale));
    target[2 * i + 1] = static_cast<LONG>(std::lround((x * b + y * d + dy) * out_scale));
  }
  return TRUE;
}

// ---- Colour translation ----

ULONG XLATEOBJ_iXlate(XLATEOBJ* object, ULONG color) {
  if (!object) return color;
  if (Xlate* xlate = XlateFromObject(object)) {
    if (!xlate->table.empty()) return color < xlate->table.size() ? xlate->table[color] : 0;
    return MonoIndexOfRgb(color);
  }
  if ((object->flXlate & XO_TABLE) && object->pulXlate)
    return color < object->cEntries ? object->pulXlate[color] : 0;
  return color;
}

// ---- Brushes ----

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* object, ULONG size) {
  Brush* brush = BrushFromObject(object);
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GlobalFree(brush->realization);
  brush->realization = GlobalAlloc(GPTR, size);
  brush->obj.pvRbrush = brush->realization;
  return brush->realization;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* object) {
  Brush* brush = BrushFromObject(object);
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!brush->obj.pvRbrush && brush->pattern && brush->realizer)
    brush->realizer(brush->realizer_context, &brush->obj, EngLockSurface(brush->pattern));
  return brush->obj.pvRbrush;
}

}  // extern "C"

namespace pella::platform {

bool SetClipRects(CLIPOBJ* object, const RECTL* rects, ULONG count) {
  gdi::Clip* clip = gdi::ClipFromObject(object);
  if (!clip || (count > 0 && !rects)) return false;
  clip->rects = gdi::DisjointRects(rects, count);
  RECTL bounds{0, 0, 0, 0};
  for (std::size_t i = 0; i < clip->rects.size(); ++i) {
    const RECTL& r = clip->rects[i];
    if (i == 0) bounds = r;
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  clip->obj.rclBounds = bounds;
  std::size_t n = clip->rects.size();
  clip->obj.iDComplexity = n == 1 ? DC_RECT : DC_COMPLEX;
  clip->obj.iFComplexity = n == 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX;
  clip->obj.iUniq = gdi::g_next_clip_uniq++;
  return true;
}

BRUSHOBJ* CreateSolidBrush(ULONG color_index) {
  auto* brush = new gdi::Brush{};
  brush->obj.iSolidColor = color_index;
  gdi::RegisterObject(brush, gdi::kBrushTag);
  return &brush->obj;
}

BRUSHOBJ* CreatePatternBrush(SURFOBJ* pattern) {
  if (!pattern || pattern->iBitmapFormat != BMF_1BPP || !pattern->pvScan0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HSURF copy = EngCreateBitmap(pattern->sizlBitmap, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (!copy) return nullptr;
  SURFOBJ* target = EngLockSurface(copy);
  std::size_t row_bytes = (static_cast<std::size_t>(pattern->sizlBitmap.cx) + 7) / 8;
  for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y)
    std::memcpy(static_cast<BYTE*>(target->pvScan0) + y * target->lDelta,
                static_cast<const BYTE*>(pattern->pvScan0) + y * pattern->lDelta, row_bytes);
  auto* brush = new gdi::Brush{};
  brush->obj.iSolidColor = kPatternBrushColor;
  brush->pattern = copy;
  gdi::RegisterObject(brush, gdi::kBrushTag);
  return &brush->obj;
}

void DeleteBrush(BRUSHOBJ* object) {
  gdi::Brush* brush = gdi::BrushFromObject(object);
  if (!brush) return;
  gdi::UnregisterObject(brush);
  GlobalFree(brush->realization);
  if (brush->pattern) EngDeleteSurface(brush->pattern);
  delete brush;
}

void SetBrushRealizer(BRUSHOBJ* object, BrushRealizer realizer, void* context) {
  if (gdi::Brush* brush = gdi::BrushFromObject(object)) {
    brush->realizer = realizer;
    brush->realizer_context = context;
  }
}

XLATEOBJ* CreateXlateToMono(ULONG source_format, const ULONG* palette, ULONG palette_count) {
  ULONG bits = source_format == BMF_1BPP   ? 1
               : source_format == BMF_4BPP ? 4
               : source_format == BMF_8BPP ? 8
                                           : 0;
  bool direct = source_format == BMF_24BPP || source_format == BMF_32BPP;
  if ((!bits && !direct) || (bits && palette_count > (1u << bits)) ||
      (palette_count > 0 && !palette) || (bits > 1 && palette_count == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* xlate = new gdi::Xlate{};
  xlate->source_format = source_format;
  xlate->obj.flXlate = XO_TO_MONO;
  xlate->obj.iDstType = PAL_INDEXED;
  if (direct) {
    xlate->obj.iSrcType = PAL_BGR;
  } else {
    // Indices beyond the palette are black; a 1-bpp source without palette is the page's own.
    xlate->table.assign(1u << bits, 0);
    if (palette_count == 0) xlate->table[1] = 1;
    for (ULONG i = 0; i < palette_count; ++i) xlate->table[i] = gdi::MonoIndexOfRgb(palette[i]);
    xlate->obj.iSrcType = PAL_INDEXED;
    xlate->obj.flXlate |= XO_TABLE;
    if (bits == 1 && xlate->table[0] == 0 && xlate->table[1] == 1) xlate->obj.flXlate |= XO_TRIVIAL;
    xlate->obj.cEntries = static_cast<ULONG>(xlate->table.size());
    xlate->obj.pulXlate = xlate->table.data();
  }
  gdi::RegisterObject(xlate, gdi::kXlateTag);
  return &xlate->obj;
}

void DeleteXlate(XLATEOBJ* object) {
  gdi::Xlate* xlate = gdi::XlateFromObject(object);
  if (!xlate) return;
  gdi::UnregisterObject(xlate);
  delete xlate;
}

XFORMOBJ* CreateTransform(const XFORML& matrix) {
  auto* transform = new gdi::Transform{};
  transform->matrix = matrix;
  gdi::RegisterObject(transform, gdi::kTransformTag);
  return &transform->obj;
}

void DeleteTransform(XFORMOBJ* object) {
  gdi::Transform* transform = gdi::TransformFromObject(object);
  if (!transform) return;
  gdi::UnregisterObject(transform);
  delete transform;
}

STROBJ* CreateStringObject(const GLYPHPOS* glyphs, ULONG count, std::u16string_view text,
                           FLONG accel, const RECTL& background) {
  if (count > 0 && !glyphs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* string = new gdi::StringObject{};
  string->glyphs.assign(glyphs, glyphs + count);
  string->text.assign(text.begin(), text.end());
  string->text.push_back(0);
  string->obj.cGlyphs = count;
  string->obj.flAccel = accel;
  string->obj.rclBkGround = background;
  string->obj.pgp = count ? string->glyphs.data() : nullptr;
  string->obj.pwszOrg = string->text.data();
  gdi::RegisterObject(string, gdi::kStringTag);
  return &string->obj;
}

void DeleteStringObject(STROBJ* object) {
  gdi::StringObject* string = gdi::StringFromObject(object);
  if (!string) return;
  gdi::UnregisterObject(string);
  delete string;
}

}  // namespace pella::platform
