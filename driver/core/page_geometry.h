// Page geometry in printer dots and the device information the graphics engine asks for.
//
// A DeviceState's page size, margins and length settings arrive in 0.1 mm in the device-mode
// copy. ConvertPageToDots turns them into dots once, for the job's resolution and orientation,
// and applies the printer's rotation rules; BuildGdiInfo fits the printable area into the
// printer's maximum width and height by moving the excess into the margins and describes the
// page to the engine; BuildDevInfo describes what the device draws and makes its palette.
#pragma once

#include <cstdint>

#include "win/gdi.h"

namespace pella::driver {

struct DeviceState;

// Converts the page geometry and the length settings to dots (once per DeviceState). 1, or 0
// with nothing changed and the last error set: ERROR_INVALID_PARAMETER when HDPI or VDPI is 0
// or less (no resolution, no page), ERROR_INVALID_FORM_SIZE when the margins leave no dot of
// the page's width or height.
int ConvertPageToDots(DeviceState* state);
// Converts one numbered parameter from 0.1 mm to dots at dpi and stores it with SetJobValue;
// a value of 0x7FFF converts the parameter's current value. Rounds half away from zero for
// printer type 860, else adds half a dot before truncating toward zero.
void ConvertValueToDots(DeviceState* state, int id, std::int32_t value, std::int32_t dpi);

// Fills the engine's GDIINFO (at most `size` bytes are written) after fitting the page into the
// printer's maximum width and height; the fitted margins are stored back. 1, or 0 (nothing
// written) with the last error set: ERROR_INVALID_PARAMETER when a resolution is 0 or less,
// ERROR_INVALID_FORM_SIZE when the fitted page has no dot of width or height.
int BuildGdiInfo(DeviceState* state, ULONG size, GDIINFO* info);
// Fills the engine's DEVINFO (at most `size` bytes) and replaces the DeviceState's palette with
// a new two-entry one (black, white). 0 when the palette cannot be made.
int BuildDevInfo(DeviceState* state, ULONG size, DEVINFO* info);

// Integer length of the vector (a, b): the ceiling of the diagonal, |a| * 1.414 for equal sides.
std::int32_t IntDiagonal(std::int32_t a, std::int32_t b);
// a * b / c in floating point, truncated toward zero; 0 for c = 0.
std::int32_t MulDivLong(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace pella::driver
