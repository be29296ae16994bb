// Surfaces, palettes and devices of the stand-in engine, and the registry that tells the engine's
// own objects from anything else a caller passes.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "engine_objects.h"

namespace pella::platform::gdi {
namespace {

std::mutex g_registry_lock;
std::unordered_map<const void*, std::uint32_t> g_objects;  // live object -> tag
std::uint32_t g_next_uniq = 1;

// Bits per pixel of a bitmap format; 0 for one the engine does not know.
ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

// A palette: its header and colours in one global block.
struct Palette {
  ULONG mode;       // PAL_*
  ULONG count;      // colours
  ULONG colors[1];  // 0x00RRGGBB, count of them (indexed palettes)
};

}  // namespace

void RegisterObject(const void* object, std::uint32_t tag) {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  g_objects[object] = tag;
}

void UnregisterObject(const void* object) {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  g_objects.erase(object);
}

bool IsObject(const void* object, std::uint32_t tag) {
  if (!object) return false;
  std::lock_guard<std::mutex> guard(g_registry_lock);
  auto it = g_objects.find(object);
  return it != g_objects.end() && it->second == tag;
}

Surface* SurfaceFromHandle(HSURF handle) {
  return IsObject(handle, kSurfaceTag) ? static_cast<Surface*>(handle) : nullptr;
}

Surface* SurfaceFromObject(const SURFOBJ* surface) {
  return IsObject(surface, kSurfaceTag) ? reinterpret_cast<Surface*>(const_cast<SURFOBJ*>(surface))
                                        : nullptr;
}

Device* DeviceFromHandle(HDEV handle) {
  return IsObject(handle, kDeviceTag) ? static_cast<Device*>(handle) : nullptr;
}

void Touch(SURFOBJ* surface) {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  surface->iUniq = g_next_uniq++;
}

}  // namespace pella::platform::gdi

using pella::platform::gdi::BitsPerPixel;
using pella::platform::gdi::Device;
using pella::platform::gdi::Palette;
using pella::platform::gdi::Surface;

extern "C" {

HBITMAP EngCreateBitmap(SIZEL size, LONG stride, ULONG format, FLONG flags, PVOID bits) {
  ULONG bpp = BitsPerPixel(format);
  // Bitmaps beyond 65535 pixels a side or 2 GB of bits are refused rather than overflowed.
  if (bpp == 0 || size.cx <= 0 || size.cy <= 0 || size.cx > 0xFFFF || size.cy > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::uint64_t min_row = (static_cast<std::uint64_t>(size.cx) * bpp + 7) / 8;
  // Given bits come with their stride; bits the engine allocates get rows padded to 32 bits.
  if (bits && stride <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::uint64_t row = bits ? static_cast<std::uint64_t>(stride)
                           : (static_cast<std::uint64_t>(size.cx) * bpp + 31) / 32 * 4;
  std::uint64_t total = row * static_cast<std::uint64_t>(size.cy);
  if (row < min_row || total > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool owns = bits == nullptr;
  if (owns) {
    bits = GlobalAlloc((flags & BMF_NOZEROINIT) ? GMEM_FIXED : GPTR, static_cast<SIZE_T>(total));
    if (!bits) return nullptr;  // GlobalAlloc set the error
  }
  auto* surface = new (std::nothrow) Surface{};
  if (!surface) {
    if (owns) GlobalFree(bits);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SURFOBJ& so = surface->obj;
  so.hsurf = surface;
  so.sizlBitmap = size;
  so.cjBits = static_cast<ULONG>(total);
  so.pvBits = bits;
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  bool top_down = (flags & BMF_TOPDOWN) != 0;
  so.fjBitmap = top_down ? BMF_TOPDOWN : 0;
  so.lDelta = top_down ? static_cast<LONG>(row) : -static_cast<LONG>(row);
  // A bottom-up bitmap's top row is its last one in memory.
  so.pvScan0 = top_down ? bits : static_cast<BYTE*>(bits) + row * (size.cy - 1);
  surface->owns_bits = owns;
  pella::platform::gdi::RegisterObject(surface, pella::platform::gdi::kSurfaceTag);
  pella::platform::gdi::Touch(&so);
  return surface;
}

BOOL EngAssociateSurface(HSURF handle, HDEV hdev, FLONG hooks) {
  Surface* surface = pella::platform::gdi::SurfaceFromHandle(handle);
  Device* device = pella::platform::gdi::DeviceFromHandle(hdev);
  if (!surface || !device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  surface->obj.hdev = hdev;
  surface->obj.dhpdev = device->pdev;
  surface->hooks = hooks;
  return TRUE;
}

BOOL EngDeleteSurface(HSURF handle) {
  Surface* surface = pella::platform::gdi::SurfaceFromHandle(handle);
  if (!surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  pella::platform::gdi::UnregisterObject(surface);
  if (surface->owns_bits) GlobalFree(surface->obj.pvBits);
  delete surface;
  return TRUE;
}

SURFOBJ* EngLockSurface(HSURF handle) {
  Surface* surface = pella::platform::gdi::SurfaceFromHandle(handle);
  if (!surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &surface->obj;
}

void EngUnlockSurface(SURFOBJ*) {}

HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                          FLONG blue) {
  if (mode != PAL_INDEXED && mode != PAL_BITFIELDS && mode != PAL_RGB && mode != PAL_BGR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (mode == PAL_INDEXED && (count == 0 || count > 256)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ULONG stored = mode == PAL_INDEXED ? count : 3;
  auto* palette =
      static_cast<Palette*>(GlobalAlloc(GPTR, offsetof(Palette, colors) + stored * sizeof(ULONG)));
  if (!palette) return nullptr;
  palette->mode = mode;
  palette->count = stored;
  if (mode == PAL_INDEXED) {
    for (ULONG i = 0; i < count; ++i) palette->colors[i] = colors ? colors[i] & 0xFFFFFF : 0;
  } else {
    palette->colors[0] = red;
    palette->colors[1] = green;
    palette->colors[2] = blue;
  }
  pella::platform::gdi::RegisterObject(palette, pella::platform::gdi::kPaletteTag);
  return palette;
}

BOOL EngDeletePalette(HPALETTE handle) {
  if (!pella::platform::gdi::IsObject(handle, pella::platform::gdi::kPaletteTag)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  pella::platform::gdi::UnregisterObject(handle);
  GlobalFree(handle);
  return TRUE;
}

}  // extern "C"

namespace pella::platform {

HDEV CreateEngineDevice() {
  auto* device = new Device{nullptr};
  gdi::RegisterObject(device, gdi::kDeviceTag);
  return device;
}

void BindEngineDevice(HDEV handle, DHPDEV pdev) {
  if (Device* device = gdi::DeviceFromHandle(handle)) device->pdev = pdev;
}

void DeleteEngineDevice(HDEV handle) {
  Device* device = gdi::DeviceFromHandle(handle);
  if (!device) return;
  gdi::UnregisterObject(device);
  delete device;
}

FLONG SurfaceHooks(const SURFOBJ* surface) {
  gdi::Surface* ours = gdi::SurfaceFromObject(surface);
  return ours ? ours->hooks : 0;
}

long LiveEngineObjects() {
  std::lock_guard<std::mutex> guard(gdi::g_registry_lock);
  return static_cast<long>(gdi::g_objects.size());
}

}  // namespace pella::platform
