// The DDI hooks the graphics driver hands the engine in its hook table, each implemented with
// the concern it belongs to: driver lifetime and the surface (device_state.cpp), drawing
// (vector_primitives.cpp), document and pages (page_sequencing.cpp), escapes (escapes.cpp),
// device fonts (device_fonts.cpp) and text (text_output.cpp). Every hook checks its
// DeviceState first; a bad one sets ERROR_INVALID_PARAMETER.
#pragma once

#include "win/gdi.h"

namespace pella::driver {

// ---- Driver lifetime and the page surface ----
DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR log_address, ULONG pattern_count, HSURF* patterns,
                     ULONG caps_size, GDIINFO* caps, ULONG dev_info_size, DEVINFO* dev_info,
                     HDEV engine_device, LPWSTR device_name, HANDLE printer);
void DrvCompletePDEV(DHPDEV pdev, HDEV engine_device);
void DrvDisablePDEV(DHPDEV pdev);
BOOL DrvResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev);
HSURF DrvEnableSurface(DHPDEV pdev);
void DrvDisableSurface(DHPDEV pdev);

// ---- Drawing ----
BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                     XLATEOBJ* xlate, ULONG hatch);
ULONG DrvDitherColor(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* pattern);
BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* target_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
               POINTL* brush_origin, ROP4 rop4);
BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                 RECTL* target_rect, POINTL* source_point);
BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* halftone_origin, RECTL* target_rect,
                   RECTL* source_rect, POINTL* mask_point, ULONG mode);
BOOL DrvPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix);
BOOL DrvLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* bounds, MIX mix);
BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                   BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix);
BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brush_origin, MIX mix, FLONG options);
BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                          POINTL* brush_origin, MIX fill_mix, FLONG options);

// ---- Document and pages ----
BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR document_name, DWORD job_id);
BOOL DrvStartPage(SURFOBJ* surface);
BOOL DrvSendPage(SURFOBJ* surface);
BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags);

// ---- Escapes ----
// Escapes the driver answers: QUERYESCSUPPORT (8), SETCOPYCOUNT (17), PASSTHROUGH (19),
// GETTECHNOLOGY (20).
bool IsEscapeSupported(ULONG code);
ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out);
ULONG DrvDrawEscape(SURFOBJ* surface, ULONG escape, CLIPOBJ* clip, RECTL* rect, ULONG in_size,
                    PVOID in);
ULONG DrvFontManagement(SURFOBJ* surface, FONTOBJ* font, ULONG mode, ULONG in_size, PVOID in,
                        ULONG out_size, PVOID out);

// ---- Device fonts and text ----
IFIMETRICS* DrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID DrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG DrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                      PVOID buffer, ULONG size);
BOOL DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                           ULONG count);
ULONG DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font);
BOOL DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra_rects,
                RECTL* opaque_rect, BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* brush_origin,
                MIX mix);

}  // namespace pella::driver
