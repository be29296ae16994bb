// What the stand-in engine keeps behind the DDI objects it hands out, and the raster helpers its
// drawing services share. Private to platform/gdi.
#pragma once

#include <cstdint>
#include <vector>

#include "win/gdi.h"
#include "win/gdi_standin.h"

namespace pella::platform::gdi {

// Tags that tell our own objects from anything else a caller passes.
enum : std::uint32_t {
  kSurfaceTag = 0x46525553,    // "SURF"
  kDeviceTag = 0x56454447,     // "GDEV"
  kPaletteTag = 0x4C415050,    // "PPAL"
  kClipTag = 0x50494C43,       // "CLIP"
  kPathTag = 0x48544150,       // "PATH"
  kBrushTag = 0x48535242,      // "BRSH"
  kXlateTag = 0x54414C58,      // "XLAT"
  kTransformTag = 0x4D524658,  // "XFRM"
  kFontTag = 0x544E4F46,       // "FONT"
  kStringTag = 0x474E5453,     // "STNG"
};

// Every object the engine hands out is registered with its tag until it is deleted, so that a
// pointer a caller passes is only taken for ours when it is one.
void RegisterObject(const void* object, std::uint32_t tag);
void UnregisterObject(const void* object);
bool IsObject(const void* object, std::uint32_t tag);

// A surface; the SURFOBJ comes first so that the two addresses are the same.
struct Surface {
  SURFOBJ obj;     // what drivers see
  FLONG hooks;     // HOOK_* of EngAssociateSurface
  bool owns_bits;  // bits come from GlobalAlloc and go with the surface
};
// Our surface behind a handle or a SURFOBJ, or null.
Surface* SurfaceFromHandle(HSURF handle);
Surface* SurfaceFromObject(const SURFOBJ* surface);

struct Device {
  DHPDEV pdev;  // the driver's PDEV, once bound
};
Device* DeviceFromHandle(HDEV handle);

struct Clip {
  CLIPOBJ obj;                    // what drivers see
  std::vector<RECTL> rects;       // the region of a DC_COMPLEX clip, disjoint rectangles
  std::vector<RECTL> enumerated;  // the rectangles of the running enumeration, in order
  std::size_t next = 0;           // next rectangle CLIPOBJ_bEnum hands out
};

struct PathRun {
  bool bezier;                   // points are Bezier control points, three per curve
  std::vector<POINTFIX> points;  // the first run of a figure starts with the figure's start
};
struct PathFigure {
  std::vector<PathRun> runs;
  bool closed = false;
};
struct Path {
  PATHOBJ obj;  // what drivers see
  std::vector<PathFigure> figures;
  bool figure_open = false;     // the last figure takes more points
  POINTFIX current{0, 0};       // the current point
  std::size_t enum_figure = 0;  // enumeration: figure and run handed out next
  std::size_t enum_run = 0;
};
Path* PathFromObject(PATHOBJ* path);

struct Brush {
  BRUSHOBJ obj;                             // what drivers see
  HSURF pattern;                            // 1-bpp pattern surface, null for a solid brush
  void* realization;                        // BRUSHOBJ_pvAllocRbrush block (global memory)
  pella::platform::BrushRealizer realizer;  // the driver's realization, if any
  void* realizer_context;
};
Brush* BrushFromObject(BRUSHOBJ* brush);

struct Xlate {
  XLATEOBJ obj;              // what drivers see
  ULONG source_format;       // BMF_* of the source
  std::vector<ULONG> table;  // destination index of each source index (indexed sources)
};
Xlate* XlateFromObject(XLATEOBJ* xlate);
// The page index (0 black, 1 white) of a 0x00RRGGBB colour.
inline ULONG MonoIndexOfRgb(ULONG rgb) {
  ULONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return ((77 * r + 151 * g + 28 * b) >> 8) >= 128 ? 1 : 0;
}

struct Transform {
  XFORMOBJ obj;  // what drivers see
  XFORML matrix;
};
Transform* TransformFromObject(XFORMOBJ* transform);

struct TrueTypeFace;  // FreeType state, text_out.cpp
struct Font {
  FONTOBJ obj;          // what drivers see
  Transform transform;  // notional to device
  IFIMETRICS* metrics;  // device fonts: the driver's; engine fonts: owned copy
  FD_GLYPHSET* glyphs;  // device fonts: the driver's; engine fonts: built on demand
  TrueTypeFace* face;   // engine fonts only
};
Font* FontFromObject(FONTOBJ* font);

struct StringObject {
  STROBJ obj;                    // what drivers see
  std::vector<GLYPHPOS> glyphs;  // the glyphs with positions
  std::vector<WCHAR> text;       // the characters, zero-terminated
  bool enumerated = false;       // STROBJ_bEnum has handed out the batch
};
StringObject* StringFromObject(STROBJ* string);

// Builds an FD_GLYPHSET block (global memory) from (character, handle) pairs sorted by
// character; with unicode_handles no handle arrays are stored. Null when out of memory.
FD_GLYPHSET* BuildGlyphSet(const std::vector<std::pair<WCHAR, HGLYPH>>& pairs,
                           bool unicode_handles);

// ---- Raster helpers (raster_ops.cpp) ----

// The region a drawing call may touch: the surface's bounds cut by the clip, as rectangles.
std::vector<RECTL> VisibleRects(const SURFOBJ* surface, CLIPOBJ* clip);
RECTL IntersectRects(const RECTL& a, const RECTL& b);
inline bool IsEmptyRect(const RECTL& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

// The ROP3 that a MIX's foreground ROP2 means.
BYTE Rop3FromMix(MIX mix);

// Where brush pixels come from: a solid colour or a pattern aligned to an origin.
struct BrushSource {
  bool pattern = false;
  BYTE solid = 0;                 // 0x00 black or 0xFF white
  const SURFOBJ* bits = nullptr;  // the 1-bpp pattern
  POINTL origin{0, 0};
  // The pattern's rows laid out for the destination bytes of [cached_x0, cached_x1), one row
  // after the other, made when a row of that span is first asked for.
  mutable std::vector<BYTE> cached_rows;
  mutable LONG cached_x0 = 0, cached_x1 = 0;
};
// False (with the last error set) for a brush that cannot be drawn with.
bool MakeBrushSource(BRUSHOBJ* brush, const POINTL* origin, BrushSource* out);

// Applies a ROP3 between brush P and destination D over the set bits of a coverage row:
// bit x of coverage (MSB first from byte 0 = pixel x0 & ~7) marks pixel x of the row.
void ApplyCoverageRow(SURFOBJ* surface, LONG y, LONG x0, LONG x1, const BYTE* coverage,
                      const BrushSource& brush, BYTE rop3);
// Applies brush and ROP3 to the pixels of box (cut by the clip) whose 8-bit value in alpha
// (rows stride bytes apart, box.left/top at alpha[0]) reaches the threshold: 128, or with a
// table the entry (y % 8) * 8 + x % 8 of 64. With below the pixels under it are taken instead.
void ApplyAlphaMask(SURFOBJ* surface, CLIPOBJ* clip, const RECTL& box, const BYTE* alpha,
                    std::ptrdiff_t stride, const BYTE* thresholds, bool below,
                    const BrushSource& brush, BYTE rop3);
// Applies brush and ROP3 to the pixels of box (cut by the clip) whose bit is set in a one-bit
// mask: rows `pitch` bytes apart, MSB first, bit 0 of row 0 at box.left/top.
void ApplyBitMask(SURFOBJ* surface, CLIPOBJ* clip, const RECTL& box, const BYTE* bits,
                  std::ptrdiff_t pitch, const BrushSource& brush, BYTE rop3);
// Fills a rectangle (already clipped) with brush and ROP3.
void FillRect(SURFOBJ* surface, const RECTL& rect, const BrushSource& brush, BYTE rop3);

// The raw value of a pixel of a readable surface: a palette index (1, 4 and 8 bpp) or a
// 0x00RRGGBB colour (24 and 32 bpp). The pixel must lie inside the surface.
ULONG ReadPixel(const SURFOBJ* surface, LONG x, LONG y);

// The blit behind EngBitBlt, EngCopyBits and EngPaint (and the opaque box of EngTextOut).
BOOL Blit(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
          const RECTL* target_rect, const POINTL* source_point, const POINTL* mask_point,
          BRUSHOBJ* brush, const POINTL* brush_origin, ROP4 rop4);

// Marks the surface as drawn into.
void Touch(SURFOBJ* surface);

}  // namespace pella::platform::gdi
