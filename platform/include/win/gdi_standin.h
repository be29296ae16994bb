// Controls of the stand-in graphics engine that Windows keeps inside GDI: the engine objects an
// application's drawing turns into (devices, clips, brushes, colour translations, transforms,
// fonts and strings), TrueType fonts found among the machine's font files, and PNG images in
// and out. The host builds its DDI calls with these; drivers never call them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/gdi.h"

namespace pella::platform {

// ---- Devices and surfaces ----
// The engine's handle of a device. It is made before DrvEnablePDEV (which receives it) and
// bound to the driver's PDEV afterwards, so that EngAssociateSurface can fill in dhpdev.
PELLA_PLATFORM_API HDEV CreateEngineDevice();
PELLA_PLATFORM_API void BindEngineDevice(HDEV device, DHPDEV pdev);
PELLA_PLATFORM_API void DeleteEngineDevice(HDEV device);
// The HOOK_* flags a surface was associated with (0 for an unknown surface).
PELLA_PLATFORM_API FLONG SurfaceHooks(const SURFOBJ* surface);
// Surfaces, palettes and engine objects still alive (tests check that nothing leaks).
PELLA_PLATFORM_API long LiveEngineObjects();

// ---- Clips ----
// Makes a clip the union of count rectangles (DC_RECT for one, DC_COMPLEX otherwise; an empty
// list clips everything away). False for a clip the engine did not make.
PELLA_PLATFORM_API bool SetClipRects(CLIPOBJ* clip, const RECTL* rects, ULONG count);

// ---- Brushes ----
// A solid brush of a palette index (0 black, 1 white on a page surface).
PELLA_PLATFORM_API BRUSHOBJ* CreateSolidBrush(ULONG color_index);
// A pattern brush from a 1-bpp surface (copied): the pattern repeats from the brush origin.
PELLA_PLATFORM_API BRUSHOBJ* CreatePatternBrush(SURFOBJ* pattern);
PELLA_PLATFORM_API void DeleteBrush(BRUSHOBJ* brush);
// The driver's brush realization, called by BRUSHOBJ_pvGetRbrush for a pattern brush.
using BrushRealizer = BOOL (*)(void* context, BRUSHOBJ* brush, SURFOBJ* pattern);
PELLA_PLATFORM_API void SetBrushRealizer(BRUSHOBJ* brush, BrushRealizer realizer, void* context);

// ---- Colour translation ----
// Translation of a source of a bitmap format to the 1-bpp page palette. Indexed sources (1, 4
// and 8 bpp) take their palette as 0x00RRGGBB colours; direct sources (24 and 32 bpp, pixels
// as 0x00RRGGBB) need none. A colour whose luminance is at least half is white (1), else black.
// Null for an unknown format or a palette of more than the format's colours.
PELLA_PLATFORM_API XLATEOBJ* CreateXlateToMono(ULONG source_format, const ULONG* palette,
                                               ULONG palette_count);
PELLA_PLATFORM_API void DeleteXlate(XLATEOBJ* xlate);

// ---- Transforms ----
PELLA_PLATFORM_API XFORMOBJ* CreateTransform(const XFORML& transform);
PELLA_PLATFORM_API void DeleteTransform(XFORMOBJ* transform);

// ---- Fonts ----
// A realized device font of the driver: its face (1-based), the notional-to-device transform,
// and the face's metrics and glyph set as the driver gave them (not copied; they must outlive
// the font object).
PELLA_PLATFORM_API FONTOBJ* CreateDeviceFont(ULONG face, const XFORML& transform,
                                             IFIMETRICS* metrics, FD_GLYPHSET* glyphs,
                                             SIZEL resolution);
// A TrueType font of the machine found by face name ("DejaVu Sans", "DejaVu Sans Bold"; case
// does not matter), with an em height in pixels. Null with a message when none is found.
PELLA_PLATFORM_API FONTOBJ* CreateTrueTypeFont(std::string_view face_name, double em_pixels,
                                               SIZEL resolution, std::string* error);
PELLA_PLATFORM_API void DeleteFont(FONTOBJ* font);
// Closes the font files that engine fonts opened and no live font uses any more. They are kept
// open from one font to the next (a job's text items mostly share a few faces); a host calls
// this when it is done drawing. Whatever is still open is closed when the process ends.
PELLA_PLATFORM_API void ReleaseTrueTypeFaces();
// Forgets the faces listed and the names found, so that the next font is looked for as by a new
// process: from the record of the machine's faces in the root folder when it still holds, else
// through fontconfig.
PELLA_PLATFORM_API void ForgetTrueTypeFaceList();
// Lays a text out in an engine font from the top-left corner of its first character cell:
// glyph handles and baseline positions, and the text's box. False for a device font.
PELLA_PLATFORM_API bool LayoutTrueTypeText(FONTOBJ* font, std::u16string_view text, POINTL top_left,
                                           std::vector<GLYPHPOS>* glyphs, RECTL* box);

// ---- Strings ----
// A string object over copies of the glyphs and the text (the text stays writable and
// zero-terminated, as drivers may rewrite it in place).
PELLA_PLATFORM_API STROBJ* CreateStringObject(const GLYPHPOS* glyphs, ULONG count,
                                              std::u16string_view text, FLONG accel,
                                              const RECTL& background);
PELLA_PLATFORM_API void DeleteStringObject(STROBJ* string);

// ---- Images ----
// A PNG file as a 32-bpp top-down bitmap (pixels 0x00RRGGBB), transparency laid over white.
// Null with a message for a file that cannot be read or is larger than 16384 pixels a side.
PELLA_PLATFORM_API HBITMAP LoadPngBitmap(const char* path, std::string* error);
// Writes a 1-bpp surface as an 8-bit grey PNG (set bits white).
PELLA_PLATFORM_API bool SaveSurfacePng(SURFOBJ* surface, const char* path, std::string* error);

// ---- Diagnostics ----
// The messages the driver gave the engine's diagnostic output (EngDebugPrint) since the last
// call, each without its prefix and line end, oldest first (the last 16 at most); the list is
// emptied. A host reads here why the driver refused what it was asked to draw.
PELLA_PLATFORM_API std::vector<std::string> TakeDiagnostics();

}  // namespace pella::platform
