// Drawing hooks. Lines, boxes and ellipses are not yet turned into printer shapes: every
// drawing call goes to the engine's own service, which draws it into the page bitmap.
#include "driver/core/device_state.h"
#include "driver/ddi/ddi_hooks.h"

namespace pella::driver {
namespace {

// The result of a drawing hook whose surface has no valid DeviceState.
constexpr BOOL kDrawError = -1;

}  // namespace

BOOL DrvRealizeBrush(BRUSHOBJ* /*brush*/, SURFOBJ* target, SURFOBJ* /*pattern*/, SURFOBJ* /*mask*/,
                     XLATEOBJ* /*xlate*/, ULONG /*hatch*/) {
  // No realization of its own: the engine fills with the brush as it stands.
  DeviceStateFromSurface(target);
  return FALSE;
}

ULONG DrvDitherColor(DHPDEV pdev, ULONG /*mode*/, ULONG /*rgb*/, ULONG* /*pattern*/) {
  if (!DeviceStateFromPdev(pdev)) return DCR_SOLID;
  return DCR_HALFTONE;
}

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* target_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
               POINTL* brush_origin, ROP4 rop4) {
  if (!DeviceStateFromSurface(target)) return kDrawError;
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
  if (!DeviceStateFromSurface(target)) return FALSE;
  return EngStretchBlt(target, source, mask, clip, xlate, adjustment, halftone_origin, target_rect,
                       source_rect, mask_point, mode);
}

BOOL DrvPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix) {
  if (!DeviceStateFromSurface(surface)) return kDrawError;
  return EngPaint(surface, clip, brush, brush_origin, mix);
}

BOOL DrvLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* bounds, MIX mix) {
  if (!DeviceStateFromSurface(surface)) return FALSE;
  return EngLineTo(surface, clip, brush, x1, y1, x2, y2, bounds, mix);
}

BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                   BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  if (!DeviceStateFromSurface(surface)) return kDrawError;
  return EngStrokePath(surface, path, clip, transform, brush, brush_origin, line, mix);
}

BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brush_origin, MIX mix, FLONG options) {
  if (!DeviceStateFromSurface(surface)) return kDrawError;
  return EngFillPath(surface, path, clip, brush, brush_origin, mix, options);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                          POINTL* brush_origin, MIX fill_mix, FLONG options) {
  if (!DeviceStateFromSurface(surface)) return kDrawError;
  return EngStrokeAndFillPath(surface, path, clip, transform, stroke_brush, line, fill_brush,
                              brush_origin, fill_mix, options);
}

}  // namespace pella::driver
