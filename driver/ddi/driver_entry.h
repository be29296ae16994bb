// The graphics driver's process-wide state and its three exported entry points: the library's
// module handle, the two locks, the device glyph sets, and the driver's own texts.
//
// The engine binds the driver with DrvEnableDriver, which hands back the table of the 30 DDI
// hooks (ddi_hooks.h), makes the locks and builds the glyph sets; DrvDisableDriver releases
// them. The hooks table, in its order (the DDI index is the engine's INDEX_ value):
//
//   row index hook                  row index hook                  row index hook
//    0    8   DrvDisableDriver      10   17   DrvPaint              20   26   DrvQueryFont
//    1    0   DrvEnablePDEV         11    3   DrvEnableSurface      21   27   DrvQueryFontTree
//    2    1   DrvCompletePDEV       12    4   DrvDisableSurface     22   28   DrvQueryFontData
//    3    2   DrvDisablePDEV        13   35   DrvStartDoc           23   53   DrvQueryAdvanceWidths
//    4    7   DrvResetPDEV          14   33   DrvStartPage          24   37   DrvGetGlyphMode
//    5   12   DrvRealizeBrush       15   32   DrvSendPage           25   47   DrvFontManagement
//    6   13   DrvDitherColor        16   34   DrvEndDoc             26   31   DrvLineTo
//    7   18   DrvBitBlt             17   24   DrvEscape             27   14   DrvStrokePath
//    8   19   DrvCopyBits           18   25   DrvDrawEscape         28   16   DrvStrokeAndFillPath
//    9   20   DrvStretchBlt         19   23   DrvTextOut            29   15   DrvFillPath
#pragma once

#include <cstdint>

#include "win/gdi.h"

#define PELLA_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// ---- Exported entry points (plain C symbols) ----

// Binds the driver: refuses an engine older than 0x20000 (ERROR_BAD_DRIVER_LEVEL) and a
// DRVENABLEDATA shorter than the structure (ERROR_INVALID_PARAMETER); fills in DDI version
// 0x30000 and the 30 hooks; builds the glyph sets. The locks are made before any check.
PELLA_DRIVER_EXPORT BOOL DrvEnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data);
// Deletes the two locks and frees the glyph sets.
PELLA_DRIVER_EXPORT void DrvDisableDriver();
// DRVQUERY_USERMODE with room for 4 bytes: writes 1 (a user-mode driver) and TRUE.
PELLA_DRIVER_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed);

namespace pella::driver {

constexpr ULONG kEngineVersionMinimum = DDI_DRIVER_VERSION_NT4;
constexpr ULONG kDriverDdiVersion = DDI_DRIVER_VERSION_NT5;
constexpr ULONG kHookCount = 30;
constexpr int kGlyphSetCount = 11;
// The code pages of the device glyph sets in the order they are built; -1 and -2 are the two
// Unicode sets (-2 with Thai).
constexpr int kGlyphSetCodePages[kGlyphSetCount] = {1252, 1250, 1251, 1257, 1255, 1256,
                                                    1253, 1254, 874,  -1,   -2};

// The hook table DrvEnableDriver hands out.
const DRVFN* HookTable();
// The library's module handle, kept when the library is loaded (null when the driver is linked
// into a program).
HMODULE DriverModule();
// The glyph set of a code page of kGlyphSetCodePages, null when it is not built.
FD_GLYPHSET* DeviceGlyphSet(int code_page);

// Held around loading a PrinterDefinition and building its device-font table; nothing happens
// while the driver is not enabled.
void EnterDefinitionLoadLock();
void LeaveDefinitionLoadLock();

// The driver's own texts by id: 158 is the version text "Version 4.6.35". Copies at most
// size - 1 characters and a NUL; the text's length, 0 (an empty buffer) for an unknown id.
constexpr unsigned kVersionTextId = 158;
int LoadDriverString(unsigned id, char* buffer, int size);
// The version number of a version text ("Version 4.6.35" gives 4635), read only as far as the
// text reaches: a null or short text gives 1.
std::int32_t VersionFromText(const char* text);

}  // namespace pella::driver
