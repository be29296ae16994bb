// Raster operations of the stand-in engine: EngBitBlt, EngCopyBits and EngPaint into 1-bpp
// surfaces, and the row machinery the other drawing services share. Every ROP3 is evaluated by
// its truth table over brush P, source S and destination D, eight pixels per byte; sources of
// 1, 4, 8, 24 and 32 bits per pixel pass through the XLATEOBJ into page indices first.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_objects.h"

namespace pella::platform::gdi {
namespace {

// Does the ROP3 read the source, the brush, the destination?
bool UsesSource(BYTE rop) {
  return ((rop >> 2) & 0x33) != (rop & 0x33);
}
bool UsesPattern(BYTE rop) {
  return ((rop >> 4) & 0x0F) != (rop & 0x0F);
}

// The ROP3 truth table: bit (P << 2 | S << 1 | D) of the code is the result for those inputs.
inline BYTE EvalRop3(BYTE rop, BYTE p, BYTE s, BYTE d) {
  BYTE r = 0;
  if (rop & 0x01) r |= ~p & ~s & ~d;
  if (rop & 0x02) r |= ~p & ~s & d;
  if (rop & 0x04) r |= ~p & s & ~d;
  if (rop & 0x08) r |= ~p & s & d;
  if (rop & 0x10) r |= p & ~s & ~d;
  if (rop & 0x20) r |= p & ~s & d;
  if (rop & 0x40) r |= p & s & ~d;
  if (rop & 0x80) r |= p & s & d;
  return r;
}

// Combines n bytes of a row: where mask bits are set the destination takes the ROP's result.
// The common ROPs get loops of their own; the rest go through the truth table.
template <typename Op>
void CombineWith(BYTE* d, const BYTE* p, const BYTE* s, const BYTE* m, std::size_t n, Op op) {
  for (std::size_t i = 0; i < n; ++i)
    d[i] = static_cast<BYTE>((d[i] & ~m[i]) | (op(p[i], s[i], d[i]) & m[i]));
}

void CombineRow(BYTE rop, BYTE* d, const BYTE* p, const BYTE* s, const BYTE* m, std::size_t n) {
  switch (rop) {
    case 0x00:
      return CombineWith(d, p, s, m, n, [](BYTE, BYTE, BYTE) { return BYTE{0}; });
    case 0xFF:
      return CombineWith(d, p, s, m, n, [](BYTE, BYTE, BYTE) { return BYTE{0xFF}; });
    case 0xCC:
      return CombineWith(d, p, s, m, n, [](BYTE, BYTE sv, BYTE) { return sv; });
    case 0x33:
      return CombineWith(d, p, s, m, n, [](BYTE, BYTE sv, BYTE) { return BYTE(~sv); });
    case 0xF0:
      return CombineWith(d, p, s, m, n, [](BYTE pv, BYTE, BYTE) { return pv; });
    case 0x0F:
      return CombineWith(d, p, s, m, n, [](BYTE pv, BYTE, BYTE) { return BYTE(~pv); });
    case 0x55:
      return CombineWith(d, p, s, m, n, [](BYTE, BYTE, BYTE dv) { return BYTE(~dv); });
    case 0x66:
      return CombineWith(d, p, s, m, n, [](BYTE, BYTE sv, BYTE dv) { return BYTE(sv ^ dv); });
    case 0x88:
      return CombineWith(d, p, s, m, n, [](BYTE, BYTE sv, BYTE dv) { return BYTE(sv & dv); });
    case 0xEE:
      return CombineWith(d, p, s, m, n, [](BYTE, BYTE sv, BYTE dv) { return BYTE(sv | dv); });
    case 0x5A:
      return CombineWith(d, p, s, m, n, [](BYTE pv, BYTE, BYTE dv) { return BYTE(pv ^ dv); });
    case 0xA0:
      return CombineWith(d, p, s, m, n, [](BYTE pv, BYTE, BYTE dv) { return BYTE(pv & dv); });
    case 0xFA:
      return CombineWith(d, p, s, m, n, [](BYTE pv, BYTE, BYTE dv) { return BYTE(pv | dv); });
    case 0xAA:
      return;
    default:
      return CombineWith(d, p, s, m, n,
                         [rop](BYTE pv, BYTE sv, BYTE dv) { return EvalRop3(rop, pv, sv, dv); });
  }
}

// First byte of a row of a 1-bpp surface.
inline BYTE* RowOf(const SURFOBJ* surface, LONG y) {
  return static_cast<BYTE*>(surface->pvScan0) + static_cast<std::ptrdiff_t>(y) * surface->lDelta;
}

// Eight bits of a 1-bpp row starting at pixel x (which may lie outside the row: bits beyond it
// read as 0 and are masked off by the caller).
inline BYTE Fetch8(const BYTE* row, LONG row_bytes, LONG x) {
  LONG q = x >= 0 ? x / 8 : -((-x + 7) / 8);
  int shift = static_cast<int>(x - q * 8);
  unsigned hi = q >= 0 && q < row_bytes ? row[q] : 0;
  unsigned lo = q + 1 >= 0 && q + 1 < row_bytes ? row[q + 1] : 0;
  return static_cast<BYTE>(((hi << 8 | lo) << shift) >> 8);
}

// Edge masks of the bytes of [x0, x1) of a row.
inline BYTE FirstMask(LONG x0) {
  return static_cast<BYTE>(0xFF >> (x0 & 7));
}
inline BYTE LastMask(LONG x1) {
  return static_cast<BYTE>(0xFF << (7 - ((x1 - 1) & 7)));
}

// Writes the brush's pixels of row y, [x0, x1), aligned like the destination row.
void BrushRow(const BrushSource& brush, LONG y, LONG x0, LONG x1, BYTE* out) {
  LONG b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
  if (!brush.pattern) {
    std::memset(out, brush.solid, static_cast<std::size_t>(b1 - b0 + 1));
    return;
  }
  LONG pw = brush.bits->sizlBitmap.cx, ph = brush.bits->sizlBitmap.cy;
  std::size_t n = static_cast<std::size_t>(b1 - b0 + 1);
  if (brush.cached_x0 != x0 || brush.cached_x1 != x1 || brush.cached_rows.empty()) {
    // Every pattern row across the span, once; later rows of the span copy them.
    brush.cached_rows.assign(n * static_cast<std::size_t>(ph), 0);
    for (LONG py = 0; py < ph; ++py) {
      const BYTE* prow = RowOf(brush.bits, py);
      BYTE* out_row = brush.cached_rows.data() + static_cast<std::size_t>(py) * n;
      for (LONG b = b0; b <= b1; ++b) {
        BYTE v = 0;
        for (int bit = 0; bit < 8; ++bit) {
          LONG px = ((b * 8 + bit - brush.origin.x) % pw + pw) % pw;
          if (prow[px >> 3] & (0x80 >> (px & 7))) v |= static_cast<BYTE>(0x80 >> bit);
        }
        out_row[b - b0] = v;
      }
    }
    brush.cached_x0 = x0;
    brush.cached_x1 = x1;
  }
  LONG py = ((y - brush.origin.y) % ph + ph) % ph;
  std::memcpy(out, brush.cached_rows.data() + static_cast<std::size_t>(py) * n, n);
}

// Reads source pixels into page indices, aligned to the destination's bytes.
struct SourceReader {
  const SURFOBJ* surface = nullptr;
  std::vector<BYTE> copy;        // the source's bits when it is also the destination
  LONG dx = 0, dy = 0;           // source point minus destination point
  BYTE one_bit_map[2] = {0, 1};  // page index of source index 0 and 1 (1-bpp sources)
  BYTE index_map[256] = {};      // page index of each source index (4- and 8-bpp sources)
  XLATEOBJ* xlate = nullptr;     // direct-colour sources
  bool our_xlate = false;        // the threshold of our own translation applies

  const BYTE* Row(LONG y) const {
    if (copy.empty()) return RowOf(surface, y);
    const BYTE* top = copy.data() + (surface->lDelta < 0 ? copy.size() + surface->lDelta : 0);
    return top + static_cast<std::ptrdiff_t>(y) * surface->lDelta;
  }
  ULONG Direct(ULONG rgb) const {
    return our_xlate || !xlate ? MonoIndexOfRgb(rgb) : XLATEOBJ_iXlate(xlate, rgb) & 1;
  }
  // Destination row y, pixels [x0, x1): out[0] is destination byte x0 >> 3.
  void Fetch(LONG y, LONG x0, LONG x1, BYTE* out) const {
    const BYTE* row = Row(y + dy);
    LONG b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
    switch (surface->iBitmapFormat) {
      case BMF_1BPP: {
        LONG row_bytes = (surface->sizlBitmap.cx + 7) / 8;
        for (LONG b = b0; b <= b1; ++b) {
          BYTE s = Fetch8(row, row_bytes, b * 8 + dx);
          out[b - b0] = static_cast<BYTE>((one_bit_map[1] ? s : 0) | (one_bit_map[0] ? ~s : 0));
        }
        return;
      }
      default:
        break;
    }
    std::memset(out, 0, static_cast<std::size_t>(b1 - b0 + 1));
    bool indexed = surface->iBitmapFormat == BMF_4BPP || surface->iBitmapFormat == BMF_8BPP;
    for (LONG x = x0; x < x1; ++x) {
      ULONG value = ReadPixel(surface, x + dx, y + dy);
      ULONG index = indexed ? index_map[value & 0xFF] : Direct(value);
      if (index) out[(x >> 3) - b0] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
  }
};

// Prepares a source reader; false for a format the engine cannot read.
bool MakeSourceReader(const SURFOBJ* source, XLATEOBJ* xlate, SourceReader* reader) {
  reader->surface = source;
  reader->xlate = xlate;
  reader->our_xlate = XlateFromObject(xlate) != nullptr;
  switch (source->iBitmapFormat) {
    case BMF_1BPP:
      for (ULONG i = 0; i < 2; ++i)
        reader->one_bit_map[i] = static_cast<BYTE>(xlate ? XLATEOBJ_iXlate(xlate, i) & 1 : i);
      return true;
    case BMF_4BPP:
    case BMF_8BPP:
      if (!xlate) return false;
      for (ULONG i = 0; i < 256; ++i)
        reader->index_map[i] = static_cast<BYTE>(XLATEOBJ_iXlate(xlate, i) & 1);
      return true;
    case BMF_24BPP:
    case BMF_32BPP:
      return true;
    default:
      return false;
  }
}

bool IsDrawable(const SURFOBJ* surface) {
  return surface && surface->iBitmapFormat == BMF_1BPP && surface->pvScan0 &&
         surface->sizlBitmap.cx > 0 && surface->sizlBitmap.cy > 0;
}

bool IsReadable(const SURFOBJ* surface) {
  return surface && surface->pvScan0 && surface->sizlBitmap.cx > 0 && surface->sizlBitmap.cy > 0;
}

RECTL SurfaceRect(const SURFOBJ* surface) {
  return {0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy};
}

}  // namespace

ULONG ReadPixel(const SURFOBJ* surface, LONG x, LONG y) {
  const BYTE* row = RowOf(surface, y);
  switch (surface->iBitmapFormat) {
    case BMF_1BPP:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case BMF_8BPP:
      return row[x];
    case BMF_24BPP: {
      const BYTE* px = row + static_cast<std::ptrdiff_t>(x) * 3;
      return px[0] | px[1] << 8 | static_cast<ULONG>(px[2]) << 16;
    }
    case BMF_32BPP: {
      ULONG value;
      std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
      return value & 0xFFFFFF;
    }
    default:
      return 0;
  }
}

RECTL IntersectRects(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (IsEmptyRect(r)) r = {0, 0, 0, 0};
  return r;
}

std::vector<RECTL> VisibleRects(const SURFOBJ* surface, CLIPOBJ* clip) {
  RECTL bounds = SurfaceRect(surface);
  std::vector<RECTL> out;
  auto add = [&](const RECTL& r) {
    RECTL v = IntersectRects(r, bounds);
    if (!IsEmptyRect(v)) out.push_back(v);
  };
  if (!clip || clip->iDComplexity == DC_TRIVIAL) {
    add(bounds);
  } else if (clip->iDComplexity == DC_RECT) {
    add(clip->rclBounds);
  } else {
    // A complex clip: its rectangles, each within the bounds. A clip the engine did not make
    // has no rectangles to give; its bounds stand for it.
    if (!IsObject(clip, kClipTag)) {
      add(clip->rclBounds);
      return out;
    }
    CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
    struct {
      ULONG c;
      RECTL arcl[16];
    } batch;
    BOOL more = TRUE;
    while (more) {
      batch.c = 0;
      more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
      for (ULONG i = 0; i < batch.c; ++i) add(IntersectRects(batch.arcl[i], clip->rclBounds));
      if (batch.c == 0) break;
    }
  }
  return out;
}

BYTE Rop3FromMix(MIX mix) {
  // ROP2 - 1 is a function of P (0b1100) and D (0b1010); spread it over S.
  ULONG rop2 = ((mix & 0xFF) - 1) & 0xF;
  BYTE rop3 = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if (rop2 & (1u << (p << 1 | d))) rop3 |= static_cast<BYTE>(1 << i);
  }
  return rop3;
}

bool MakeBrushSource(BRUSHOBJ* brush, const POINTL* origin, BrushSource* out) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *out = BrushSource{};
  if (origin) out->origin = *origin;
  if (brush->iSolidColor != kPatternBrushColor) {
    out->solid = (brush->iSolidColor & 1) ? 0xFF : 0x00;
    return true;
  }
  Brush* ours = BrushFromObject(brush);
  if (!ours || !ours->pattern) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  out->pattern = true;
  out->bits = EngLockSurface(ours->pattern);
  return out->bits != nullptr;
}

void ApplyCoverageRow(SURFOBJ* surface, LONG y, LONG x0, LONG x1, const BYTE* coverage,
                      const BrushSource& brush, BYTE rop3) {
  if (x0 >= x1) return;
  LONG b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
  std::size_t n = static_cast<std::size_t>(b1 - b0 + 1);
  // A glyph's row or a pixel fits on the stack (a page's text calls this for every glyph row);
  // longer rows take the heap.
  constexpr std::size_t kShortRow = 64;
  BYTE p_short[kShortRow], m_short[kShortRow];
  std::vector<BYTE> p_long, m_long;
  BYTE* p = p_short;
  BYTE* m = m_short;
  if (n > kShortRow) {
    p_long.resize(n);
    m_long.resize(n);
    p = p_long.data();
    m = m_long.data();
  }
  std::memcpy(m, coverage, n);
  BrushRow(brush, y, x0, x1, p);
  m[0] &= FirstMask(x0);
  m[n - 1] &= LastMask(x1);
  CombineRow(rop3, RowOf(surface, y) + b0, p, p, m, n);
}

namespace {

// Applies brush and ROP3 over box cut by the clip, row by row: cover(y, r, coverage) sets the
// coverage bits of row y within r (bit 0 of byte 0 is pixel r.left & ~7; the bytes start at 0)
// and says whether any is set.
template <typename Cover>
void ApplyCoverage(SURFOBJ* surface, CLIPOBJ* clip, const RECTL& box, const BrushSource& brush,
                   BYTE rop3, Cover cover) {
  std::vector<BYTE> coverage;
  for (const RECTL& visible : VisibleRects(surface, clip)) {
    RECTL r = IntersectRects(visible, box);
    if (IsEmptyRect(r)) continue;
    coverage.resize(static_cast<std::size_t>(((r.right - 1) >> 3) - (r.left >> 3) + 1));
    for (LONG y = r.top; y < r.bottom; ++y) {
      std::fill(coverage.begin(), coverage.end(), 0);
      if (cover(y, r, coverage.data()))
        ApplyCoverageRow(surface, y, r.left, r.right, coverage.data(), brush, rop3);
    }
  }
  Touch(surface);
}

}  // namespace

void ApplyAlphaMask(SURFOBJ* surface, CLIPOBJ* clip, const RECTL& box, const BYTE* alpha,
                    std::ptrdiff_t stride, const BYTE* thresholds, bool below,
                    const BrushSource& brush, BYTE rop3) {
  ApplyCoverage(surface, clip, box, brush, rop3, [&](LONG y, const RECTL& r, BYTE* coverage) {
    const BYTE* row = alpha + static_cast<std::ptrdiff_t>(y - box.top) * stride - box.left;
    const BYTE* table = thresholds ? thresholds + (y & 7) * 8 : nullptr;
    const LONG b0 = r.left >> 3;
    bool any = false;
    for (LONG x = r.left; x < r.right; ++x) {
      BYTE threshold = table ? table[x & 7] : 128;
      if ((row[x] >= threshold) != below) {
        coverage[(x >> 3) - b0] |= static_cast<BYTE>(0x80 >> (x & 7));
        any = true;
      }
    }
    return any;
  });
}

void ApplyBitMask(SURFOBJ* surface, CLIPOBJ* clip, const RECTL& box, const BYTE* bits,
                  std::ptrdiff_t pitch, const BrushSource& brush, BYTE rop3) {
  ApplyCoverage(surface, clip, box, brush, rop3, [&](LONG y, const RECTL& r, BYTE* coverage) {
    const BYTE* row = bits + static_cast<std::ptrdiff_t>(y - box.top) * pitch;
    const LONG b0 = r.left >> 3, b1 = (r.right - 1) >> 3;
    // Each destination byte takes the eight mask bits under it: the end of mask byte k and the
    // start of byte k + 1, k and the shift the same for every byte of the row. Bits outside
    // the mask's row are 0, and ApplyCoverageRow keeps to [r.left, r.right).
    const auto mask_byte = [&](LONG k) -> unsigned { return k >= 0 && k < pitch ? row[k] : 0u; };
    const LONG from = b0 * 8 - box.left;  // the mask bit under the first byte's first pixel
    const LONG lead = from & 7;           // how far the mask's bits move left
    unsigned any = 0;
    for (LONG b = b0, k = from >> 3; b <= b1; ++b, ++k) {
      const unsigned value = (mask_byte(k) << lead | mask_byte(k + 1) >> (8 - lead)) & 0xFF;
      coverage[b - b0] = static_cast<BYTE>(value);
      any |= value;
    }
    return any != 0;
  });
}

void FillRect(SURFOBJ* surface, const RECTL& rect, const BrushSource& brush, BYTE rop3) {
  if (IsEmptyRect(rect)) return;
  LONG b0 = rect.left >> 3, b1 = (rect.right - 1) >> 3;
  std::size_t n = static_cast<std::size_t>(b1 - b0 + 1);
  std::vector<BYTE> p(n), m(n, 0xFF);
  m[0] &= FirstMask(rect.left);
  m[n - 1] &= LastMask(rect.right);
  // A solid colour that does not depend on the destination is a memset between the edges.
  bool constant = !brush.pattern && (rop3 == 0x00 || rop3 == 0xFF || rop3 == 0xF0 || rop3 == 0x0F);
  BYTE value = rop3 == 0x00   ? 0
               : rop3 == 0xFF ? 0xFF
               : rop3 == 0xF0 ? brush.solid
                              : BYTE(~brush.solid);
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    BYTE* row = RowOf(surface, y) + b0;
    if (constant) {
      if (n == 1) {
        row[0] = static_cast<BYTE>((row[0] & ~m[0]) | (value & m[0]));
      } else {
        row[0] = static_cast<BYTE>((row[0] & ~m[0]) | (value & m[0]));
        std::memset(row + 1, value, n - 2);
        row[n - 1] = static_cast<BYTE>((row[n - 1] & ~m[n - 1]) | (value & m[n - 1]));
      }
      continue;
    }
    BrushRow(brush, y, rect.left, rect.right, p.data());
    CombineRow(rop3, row, p.data(), p.data(), m.data(), n);
  }
}

BOOL Blit(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
          const RECTL* target_rect, const POINTL* source_point, const POINTL* mask_point,
          BRUSHOBJ* brush, const POINTL* brush_origin, ROP4 rop4) {
  BYTE fg = static_cast<BYTE>(rop4 & 0xFF), bg = static_cast<BYTE>((rop4 >> 8) & 0xFF);
  bool use_mask = fg != bg;
  bool use_source = UsesSource(fg) || UsesSource(bg);
  bool use_pattern = UsesPattern(fg) || UsesPattern(bg);
  if (!IsDrawable(target) || !target_rect ||
      (use_source && (!IsReadable(source) || !source_point)) ||
      (use_mask && (!mask || mask->iBitmapFormat != BMF_1BPP || !mask_point))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BrushSource pattern;
  if (use_pattern && !MakeBrushSource(brush, brush_origin, &pattern)) return FALSE;
  SourceReader reader;
  if (use_source && !MakeSourceReader(source, xlate, &reader)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL area = *target_rect;
  if (IsEmptyRect(area)) return TRUE;
  // Keep the source and the mask inside their surfaces.
  if (use_source) {
    reader.dx = source_point->x - area.left;
    reader.dy = source_point->y - area.top;
    RECTL source_rect = SurfaceRect(source);
    area = IntersectRects(area, {source_rect.left - reader.dx, source_rect.top - reader.dy,
                                 source_rect.right - reader.dx, source_rect.bottom - reader.dy});
    if (source->pvScan0 == target->pvScan0) {
      // Reading what this blit writes: work from a copy of the source.
      const BYTE* base = static_cast<const BYTE*>(source->pvScan0) +
                         (source->lDelta < 0 ? static_cast<std::ptrdiff_t>(source->lDelta) *
                                                   (source->sizlBitmap.cy - 1)
                                             : 0);
      reader.copy.assign(
          base, base + static_cast<std::size_t>(std::abs(source->lDelta)) * source->sizlBitmap.cy);
    }
  }
  SourceReader mask_reader;
  if (use_mask) {
    MakeSourceReader(mask, nullptr, &mask_reader);
    mask_reader.dx = mask_point->x - target_rect->left;
    mask_reader.dy = mask_point->y - target_rect->top;
    RECTL mask_rect = SurfaceRect(mask);
    area =
        IntersectRects(area, {mask_rect.left - mask_reader.dx, mask_rect.top - mask_reader.dy,
                              mask_rect.right - mask_reader.dx, mask_rect.bottom - mask_reader.dy});
  }
  if (IsEmptyRect(area)) return TRUE;
  for (const RECTL& visible : VisibleRects(target, clip)) {
    RECTL r = IntersectRects(visible, area);
    if (IsEmptyRect(r)) continue;
    if (!use_source && !use_mask) {
      FillRect(target, r, pattern, fg);
      continue;
    }
    LONG b0 = r.left >> 3, b1 = (r.right - 1) >> 3;
    std::size_t n = static_cast<std::size_t>(b1 - b0 + 1);
    std::vector<BYTE> p(n), s(n), k(n), m(n, 0xFF), fg_row(n), bg_row(n);
    m[0] &= FirstMask(r.left);
    m[n - 1] &= LastMask(r.right);
    for (LONG y = r.top; y < r.bottom; ++y) {
      if (use_pattern) BrushRow(pattern, y, r.left, r.right, p.data());
      if (use_source) reader.Fetch(y, r.left, r.right, s.data());
      BYTE* row = RowOf(target, y) + b0;
      if (!use_mask) {
        CombineRow(fg, row, p.data(), s.data(), m.data(), n);
        continue;
      }
      // Foreground ROP where the mask is set, background ROP where it is clear.
      mask_reader.Fetch(y, r.left, r.right, k.data());
      for (std::size_t i = 0; i < n; ++i) {
        BYTE result = static_cast<BYTE>((EvalRop3(fg, p[i], s[i], row[i]) & k[i]) |
                                        (EvalRop3(bg, p[i], s[i], row[i]) & ~k[i]));
        row[i] = static_cast<BYTE>((row[i] & ~m[i]) | (result & m[i]));
      }
    }
  }
  Touch(target);
  return TRUE;
}

}  // namespace pella::platform::gdi

extern "C" {

BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* target_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
               POINTL* brush_origin, ROP4 rop4) {
  return pella::platform::gdi::Blit(target, source, mask, clip, xlate, target_rect, source_point,
                                    mask_point, brush, brush_origin, rop4);
}

BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                 RECTL* target_rect, POINTL* source_point) {
  return pella::platform::gdi::Blit(target, source, nullptr, clip, xlate, target_rect, source_point,
                                    nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL EngPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix) {
  if (!surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The clip is the area painted: its bounds, or the whole surface.
  RECTL area = !clip || clip->iDComplexity == DC_TRIVIAL
                   ? RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy}
                   : clip->rclBounds;
  BYTE rop3 = pella::platform::gdi::Rop3FromMix(mix);
  return pella::platform::gdi::Blit(surface, nullptr, nullptr, clip, nullptr, &area, nullptr,
                                    nullptr, brush, brush_origin,
                                    static_cast<ROP4>(rop3 << 8 | rop3));
}

}  // extern "C"
