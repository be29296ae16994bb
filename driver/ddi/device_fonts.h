// Device fonts: the process-wide glyph sets, the per-definition table of device-font faces and
// the engine's font queries (DrvQueryFont and the others in ddi_hooks.h).
#pragma once

#include "win/gdi.h"

namespace pella {
struct PrinterDefinition;
}

namespace pella::driver {

// The glyph set of a single-byte code page (its 256 characters), or of a Unicode set: -2 the
// run table with Thai, any other value the one without. One block from the global allocator
// (GlobalFree releases it); null when it cannot be made.
FD_GLYPHSET* BuildGlyphSet(int code_page);

// Builds the definition's table of device-font faces when `build` is set. Returns the
// definition, or null after freeing it when the table cannot be built.
PrinterDefinition* BuildDeviceFontTable(const WCHAR* data_file, PrinterDefinition* definition,
                                        const void* devmode, int build);

}  // namespace pella::driver
