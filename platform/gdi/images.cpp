// PNG images in and out of the stand-in engine, through cairo: an application's image becomes a
// 32-bpp bitmap for a blit, and a page surface becomes a grey PNG a person can look at.
#include <cairo.h>

#include <cstdio>
#include <cstring>

#include "engine_objects.h"

namespace pella::platform {
namespace {

constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = 64ull << 20;

// Reads the size from a PNG's header, so that an image too large to hold is refused before
// anything is decoded.
bool ReadPngSize(const char* path, std::uint32_t* width, std::uint32_t* height) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  unsigned char header[24];
  bool ok = std::fread(header, 1, sizeof header, file) == sizeof header &&
            std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0 &&
            std::memcmp(header + 12, "IHDR", 4) == 0;
  std::fclose(file);
  if (!ok) return false;
  auto be32 = [&](int at) {
    return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
           std::uint32_t{header[at + 2]} << 8 | header[at + 3];
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}

}  // namespace

HBITMAP LoadPngBitmap(const char* path, std::string* error) {
  auto fail = [&](const std::string& message) -> HBITMAP {
    if (error) *error = message;
    return nullptr;
  };
  std::uint32_t width = 0, height = 0;
  if (!path || !ReadPngSize(path, &width, &height))
    return fail(std::string("cannot read a PNG image from ") + (path ? path : "(none)"));
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      std::uint64_t{width} * height > kMaxImagePixels)
    return fail(std::string("the image ") + path + " is too large");
  cairo_surface_t* png = cairo_image_surface_create_from_png(path);
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return fail(std::string("cannot decode the PNG image ") + path);
  }
  int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  // Lay the image over white so that transparent parts print as paper.
  cairo_surface_t* flat = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(flat);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(png);
  HBITMAP bitmap = nullptr;
  if (drawn) bitmap = EngCreateBitmap({w, h}, 0, BMF_32BPP, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  if (bitmap) {
    cairo_surface_flush(flat);
    SURFOBJ* target = EngLockSurface(bitmap);
    const unsigned char* data = cairo_image_surface_get_data(flat);
    int stride = cairo_image_surface_get_stride(flat);
    for (int y = 0; y < h; ++y)
      std::memcpy(
          static_cast<BYTE*>(target->pvScan0) + static_cast<std::ptrdiff_t>(y) * target->lDelta,
          data + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(w) * 4);
  }
  cairo_surface_destroy(flat);
  if (!bitmap) return fail(std::string("no memory for the image ") + path);
  return bitmap;
}

bool SaveSurfacePng(SURFOBJ* surface, const char* path, std::string* error) {
  if (!surface || surface->iBitmapFormat != BMF_1BPP || !surface->pvScan0 || !path) {
    if (error) *error = "not a 1-bpp surface";
    return false;
  }
  int w = surface->sizlBitmap.cx, h = surface->sizlBitmap.cy;
  cairo_surface_t* grey = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  bool ok = cairo_surface_status(grey) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    unsigned char* data = cairo_image_surface_get_data(grey);
    int stride = cairo_image_surface_get_stride(grey);
    for (int y = 0; y < h; ++y) {
      const BYTE* row = static_cast<const BYTE*>(surface->pvScan0) +
                        static_cast<std::ptrdiff_t>(y) * surface->lDelta;
      for (int x = 0; x < w; ++x)
        data[static_cast<std::ptrdiff_t>(y) * stride + x] =
            (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
    cairo_surface_mark_dirty(grey);
    ok = cairo_surface_write_to_png(grey, path) == CAIRO_STATUS_SUCCESS;
    if (!ok && error) *error = std::string("cannot write ") + path;
  } else if (error) {
    *error = "no memory for the page image";
  }
  cairo_surface_destroy(grey);
  return ok;
}

}  // namespace pella::platform
