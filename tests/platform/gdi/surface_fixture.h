// Small helpers for the engine tests: a white 1-bpp page, pixel reads, and pictures of a region
// as text ('#' black, '.' white) so that a failing test shows what was drawn.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "win/gdi.h"
#include "win/gdi_standin.h"
#include "win/standin.h"

namespace pella::test {

// A top-down 1-bpp surface, all white, deleted with the object.
class Page {
 public:
  Page(LONG width, LONG height) {
    handle_ = EngCreateBitmap({width, height}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    surface_ = EngLockSurface(handle_);
    Clear();
  }
  ~Page() { EngDeleteSurface(handle_); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  SURFOBJ* surface() const { return surface_; }
  void Clear() { std::memset(surface_->pvBits, 0xFF, surface_->cjBits); }
  bool Black(LONG x, LONG y) const {
    const BYTE* row = static_cast<const BYTE*>(surface_->pvScan0) + y * surface_->lDelta;
    return (row[x >> 3] & (0x80 >> (x & 7))) == 0;
  }
  void Set(LONG x, LONG y, bool black) {
    BYTE* row = static_cast<BYTE*>(surface_->pvScan0) + y * surface_->lDelta;
    if (black)
      row[x >> 3] &= static_cast<BYTE>(~(0x80 >> (x & 7)));
    else
      row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
  }
  long CountBlack(const RECTL& r) const {
    long n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) n += Black(x, y);
    return n;
  }
  long CountBlack() const {
    return CountBlack({0, 0, surface_->sizlBitmap.cx, surface_->sizlBitmap.cy});
  }
  // The region as rows of '#' and '.', each ended by '\n'.
  std::string Picture(const RECTL& r) const {
    std::string out;
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) out += Black(x, y) ? '#' : '.';
      out += '\n';
    }
    return out;
  }
  // The black pixels are exactly those of the rectangle.
  ::testing::AssertionResult BlackExactly(const RECTL& r) const {
    LONG w = surface_->sizlBitmap.cx, h = surface_->sizlBitmap.cy;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (Black(x, y) != inside)
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << (Black(x, y) ? "black" : "white")
                 << "\n"
                 << Picture({std::max(0, r.left - 3), std::max(0, r.top - 3),
                             std::min(w, r.right + 3), std::min(h, r.bottom + 3)});
      }
    return ::testing::AssertionSuccess();
  }

 private:
  HBITMAP handle_ = nullptr;
  SURFOBJ* surface_ = nullptr;
};

// Engine objects that go when the test ends.
struct Brush {
  explicit Brush(ULONG color) : obj(pella::platform::CreateSolidBrush(color)) {}
  ~Brush() { pella::platform::DeleteBrush(obj); }
  BRUSHOBJ* obj;
};

struct Clip {
  Clip() : obj(EngCreateClip()) {}
  explicit Clip(std::initializer_list<RECTL> rects) : obj(EngCreateClip()) {
    pella::platform::SetClipRects(obj, rects.begin(), static_cast<ULONG>(rects.size()));
  }
  ~Clip() { EngDeleteClip(obj); }
  CLIPOBJ* obj;
};

// A path in whole device units (converted to 28.4).
struct Path {
  Path() : obj(EngCreatePath()) {}
  ~Path() { EngDeletePath(obj); }
  Path& Move(LONG x, LONG y) {
    PATHOBJ_bMoveTo(obj, {x * 16, y * 16});
    return *this;
  }
  Path& Line(LONG x, LONG y) {
    POINTFIX p{x * 16, y * 16};
    PATHOBJ_bPolyLineTo(obj, &p, 1);
    return *this;
  }
  Path& Close() {
    PATHOBJ_bCloseFigure(obj);
    return *this;
  }
  PATHOBJ* obj;
};

constexpr MIX kCopyPen = R2_COPYPEN << 8 | R2_COPYPEN;

}  // namespace pella::test
