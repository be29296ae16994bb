// EngStretchBlt: a source rectangle scaled into a destination rectangle of a 1-bpp surface.
// The source becomes an 8-bit ink image (255 black), cairo scales it into the destination box,
// and the result is thresholded to 1 bpp by the stretching mode: HALFTONE dithers with an
// ordered 8x8 matrix, BLACKONWHITE keeps any ink, WHITEONBLACK keeps only full ink, and
// COLORONCOLOR takes the nearest source pixel. Enlarging always takes the nearest source pixel,
// so a 1-bpp image grows without blur; a destination rectangle given right-to-left or
// bottom-to-top mirrors the image.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "engine_objects.h"

namespace pella::platform::gdi {
namespace {

// Thresholds of the ordered dither: the 8x8 Bayer matrix spread over 2..254, so that white
// (ink 0) never and black (ink 255) always becomes black.
struct DitherTable {
  BYTE values[64];
  DitherTable() {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        int v = 0, xy = x ^ y;
        for (int bit = 0; bit < 3; ++bit)
          v |= ((xy >> bit) & 1) << (5 - 2 * bit) | ((y >> bit) & 1) << (4 - 2 * bit);
        values[y * 8 + x] = static_cast<BYTE>(v * 4 + 2);
      }
  }
};

struct ConstantTable {
  BYTE values[64];
  explicit ConstantTable(BYTE v) { std::fill(values, values + 64, v); }
};

bool IsReadable(const SURFOBJ* surface) {
  return surface && surface->pvScan0 && surface->sizlBitmap.cx > 0 && surface->sizlBitmap.cy > 0 &&
         surface->iBitmapFormat != BMF_16BPP;
}

}  // namespace
}  // namespace pella::platform::gdi

using namespace pella::platform::gdi;

extern "C" {

BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT*, POINTL*, RECTL* target_rect, RECTL* source_rect, POINTL*,
                   ULONG mode) {
  // Masked stretches are not offered by this engine.
  if (!target || target->iBitmapFormat != BMF_1BPP || !target->pvScan0 || !IsReadable(source) ||
      mask || !target_rect || !source_rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool indexed = source->iBitmapFormat == BMF_1BPP || source->iBitmapFormat == BMF_4BPP ||
                 source->iBitmapFormat == BMF_8BPP;
  if (indexed && source->iBitmapFormat != BMF_1BPP && !xlate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Orientation: a reversed rectangle on either side mirrors that axis.
  RECTL d = *target_rect, s = *source_rect;
  bool mirror_x = (d.left > d.right) != (s.left > s.right);
  bool mirror_y = (d.top > d.bottom) != (s.top > s.bottom);
  if (d.left > d.right) std::swap(d.left, d.right);
  if (d.top > d.bottom) std::swap(d.top, d.bottom);
  if (s.left > s.right) std::swap(s.left, s.right);
  if (s.top > s.bottom) std::swap(s.top, s.bottom);
  if (IsEmptyRect(d) || IsEmptyRect(s)) return TRUE;
  if (s.left < 0 || s.top < 0 || s.right > source->sizlBitmap.cx ||
      s.bottom > source->sizlBitmap.cy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL box = IntersectRects(d, {0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy});
  if (clip && clip->iDComplexity != DC_TRIVIAL) box = IntersectRects(box, clip->rclBounds);
  if (IsEmptyRect(box)) return TRUE;
  LONG sw = s.right - s.left, sh = s.bottom - s.top;
  double scale_x = static_cast<double>(d.right - d.left) / sw;
  double scale_y = static_cast<double>(d.bottom - d.top) / sh;

  // The source as ink: grey levels for direct colours when halftoning, else black or white
  // through the colour translation.
  cairo_surface_t* ink = cairo_image_surface_create(CAIRO_FORMAT_A8, sw, sh);
  cairo_surface_t* canvas =
      cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top);
  BOOL ok = cairo_surface_status(ink) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_status(canvas) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    bool grey = mode == HALFTONE && !indexed && (!xlate || XlateFromObject(xlate));
    BYTE* data = cairo_image_surface_get_data(ink);
    int stride = cairo_image_surface_get_stride(ink);
    for (LONG y = 0; y < sh; ++y)
      for (LONG x = 0; x < sw; ++x) {
        ULONG value = ReadPixel(source, s.left + x, s.top + y);
        BYTE v;
        if (grey) {
          ULONG r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
          v = static_cast<BYTE>(255 - ((77 * r + 151 * g + 28 * b) >> 8));
        } else {
          ULONG index = indexed ? (xlate ? XLATEOBJ_iXlate(xlate, value) : value)
                                : (xlate ? XLATEOBJ_iXlate(xlate, value) : MonoIndexOfRgb(value));
          v = (index & 1) ? 0 : 255;
        }
        data[static_cast<std::ptrdiff_t>(y) * stride + x] = v;
      }
    cairo_surface_mark_dirty(ink);

    cairo_t* cr = cairo_create(canvas);
    // Destination pixel centres map to source pixel centres.
    cairo_translate(cr, d.left - box.left, d.top - box.top);
    if (mirror_x) {
      cairo_translate(cr, d.right - d.left, 0);
      cairo_scale(cr, -1, 1);
    }
    if (mirror_y) {
      cairo_translate(cr, 0, d.bottom - d.top);
      cairo_scale(cr, 1, -1);
    }
    cairo_scale(cr, scale_x, scale_y);
    cairo_set_source_surface(cr, ink, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    bool shrinking = scale_x < 1 || scale_y < 1;
    cairo_pattern_set_filter(
        pattern, shrinking && mode != COLORONCOLOR ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
  }
  if (ok) {
    cairo_surface_flush(canvas);
    static const DitherTable kDither;
    static const ConstantTable kAnyInk(1), kFullInk(255);
    const BYTE* thresholds = mode == HALFTONE       ? kDither.values
                             : mode == BLACKONWHITE ? kAnyInk.values
                             : mode == WHITEONBLACK ? kFullInk.values
                                                    : nullptr;
    BrushSource black, white;
    white.solid = 0xFF;
    const BYTE* alpha = cairo_image_surface_get_data(canvas);
    int stride = cairo_image_surface_get_stride(canvas);
    ApplyAlphaMask(target, clip, box, alpha, stride, thresholds, false, black, 0xF0);
    ApplyAlphaMask(target, clip, box, alpha, stride, thresholds, true, white, 0xF0);
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  cairo_surface_destroy(canvas);
  cairo_surface_destroy(ink);
  return ok;
}

}  // extern "C"
