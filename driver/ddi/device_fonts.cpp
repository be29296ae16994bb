// Device fonts: the glyph sets the driver builds once per process, and the font hooks. The
// driver offers the engine no device-font faces, so every text is drawn by the engine into the
// page bitmap.
#include "driver/ddi/device_fonts.h"

#include <cstddef>
#include <cstdint>

#include "driver/core/device_state.h"
#include "driver/ddi/ddi_hooks.h"

namespace pella::driver {
namespace {

// A run of Unicode codes a device font may hold.
struct UnicodeRun {
  std::uint32_t first;
  std::uint32_t count;
};

// The Unicode codes of the device fonts' Unicode glyph sets (1004 codes in 42 runs); the set
// with Thai has the run U+0E01 (91 codes) after the run of U+0590.
constexpr UnicodeRun kUnicodeRuns[] = {
    {0x0020, 351}, {0x0192, 1}, {0x01FA, 6},   {0x02C6, 2}, {0x02C9, 1}, {0x02D8, 6},  {0x0384, 74},
    {0x0401, 95},  {0x0490, 2}, {0x0590, 366}, {0x1E80, 6}, {0x1EF2, 2}, {0x2013, 49}, {0x207F, 1},
    {0x20A3, 2},   {0x20A7, 1}, {0x20AC, 1},   {0x2105, 1}, {0x2113, 1}, {0x2116, 1},  {0x2122, 1},
    {0x2126, 1},   {0x212E, 1}, {0x215B, 4},   {0x2190, 6}, {0x21A8, 1}, {0x2202, 1},  {0x2206, 1},
    {0x220F, 1},   {0x2211, 2}, {0x2215, 1},   {0x2219, 1}, {0x221A, 1}, {0x221E, 2},  {0x2229, 1},
    {0x222B, 1},   {0x2248, 1}, {0x2260, 2},   {0x2264, 2}, {0x2302, 1}, {0x2310, 1},  {0x2320, 2},
};
constexpr UnicodeRun kThaiRun = {0x0E01, 91};
constexpr std::uint32_t kThaiAfter = 0x0590;
// The last run of every Unicode set: the East Asian block, handles the codes themselves.
constexpr UnicodeRun kEastAsianRun = {0x2E80, 53631};
constexpr ULONG kUnicodeGlyphsSupported = 54727;

FD_GLYPHSET* BuildUnicodeGlyphSet(bool with_thai) {
  constexpr std::size_t kBaseRuns = sizeof kUnicodeRuns / sizeof kUnicodeRuns[0];
  std::size_t runs = kBaseRuns + (with_thai ? 1 : 0) + 1;
  std::size_t size = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
  auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, size));
  if (!set) return nullptr;
  set->cjThis = static_cast<ULONG>(size);
  set->flAccel = GS_UNICODE_HANDLES;
  set->cGlyphsSupported = kUnicodeGlyphsSupported;
  set->cRuns = static_cast<ULONG>(runs);
  WCRUN* out = set->awcrun;
  auto add = [&out](const UnicodeRun& run) {
    *out++ = {static_cast<WCHAR>(run.first), static_cast<USHORT>(run.count), nullptr};
  };
  for (const UnicodeRun& run : kUnicodeRuns) {
    add(run);
    if (with_thai && run.first == kThaiAfter) add(kThaiRun);
  }
  add(kEastAsianRun);
  return set;
}

}  // namespace

FD_GLYPHSET* BuildGlyphSet(int code_page) {
  if (code_page > 0) return EngComputeGlyphSet(code_page, 0, 256);
  return BuildUnicodeGlyphSet(code_page == -2);
}

PrinterDefinition* BuildDeviceFontTable(const WCHAR* /*data_file*/, PrinterDefinition* definition,
                                        const void* /*devmode*/, int /*build*/) {
  return definition;
}

// ---- Font hooks: no device faces are offered ----

IFIMETRICS* DrvQueryFont(DHPDEV pdev, ULONG_PTR /*file*/, ULONG face, ULONG_PTR* id) {
  if (id) *id = 0;
  if (!DeviceStateFromPdev(pdev)) return nullptr;
  // Face 0 asks for the number of faces, answered in place of a pointer: none.
  if (face != 0) SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PVOID DrvQueryFontTree(DHPDEV pdev, ULONG_PTR /*file*/, ULONG /*face*/, ULONG /*mode*/,
                       ULONG_PTR* id) {
  if (id) *id = 0;
  if (DeviceStateFromPdev(pdev)) SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV pdev, FONTOBJ* /*font*/, ULONG /*mode*/, HGLYPH /*glyph*/,
                      GLYPHDATA* /*data*/, PVOID /*buffer*/, ULONG /*size*/) {
  if (DeviceStateFromPdev(pdev)) SetLastError(ERROR_INVALID_PARAMETER);
  return FD_ERROR;
}

BOOL DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* /*font*/, ULONG /*mode*/, HGLYPH* /*glyphs*/,
                           PVOID /*widths*/, ULONG /*count*/) {
  if (DeviceStateFromPdev(pdev)) SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

ULONG DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* /*font*/) {
  if (!DeviceStateFromPdev(pdev)) return 0;
  return FO_GLYPHBITS;
}

}  // namespace pella::driver
