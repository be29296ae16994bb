// Numbered values turned into what a person or a printer reads: lengths in the user's display
// unit, conversions between dots and 0.1 mm at the job's resolution, packed field-code positions
// and the darkness and speed choice lists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pella {

struct PrinterDefinition;

// Display units of job setting UnitMM (324).
constexpr std::int32_t kUnitCentimetre = 1;
constexpr std::int32_t kUnitMillimetre = 3;

// Directions of ConvertDotsUnits.
constexpr int kDotsToTenthsMm = 1;
constexpr int kTenthsMmToDots = 2;

// Bytes of the unit buffer of BuildChoiceList.
constexpr int kChoiceUnitSize = 16;

// A value in 0.1 mm in hundredths of the device mode's display unit: centimetres (UnitMM 1) as
// it is, millimetres (3) times 10, inches (any other) divided by 2.54, rounded half away from 0.
std::int32_t ToDisplayUnits(const void* devmode, std::int32_t value);
// Dots to 0.1 mm (direction 1) or 0.1 mm to dots (2) at the job's vertical resolution (VDPI,
// 303), rounded, in unsigned 32-bit arithmetic; 0 for another direction. Without a resolution
// (0) the value comes back unchanged.
std::int32_t ConvertDotsUnits(const void* devmode, std::int32_t value, int direction);
// A packed position (rotation in bits 31-30, x in 29-15, y in 14-0, dots) as text into the
// caller's buffer: for display (command 0) ": x, y" in display units with two decimals; as a
// printer command ESC "2S" rotation "V" x "Y" y with four-digit coordinates. Position 0 gives an
// empty text. Writes at most capacity - 1 characters and a NUL; returns the text's length.
int FormatPackedPosition(const void* devmode, std::uint32_t position, int command, char* buffer,
                         std::size_t capacity);
// The choice list of setting 308 (Darkness, values from DarknessLimits) or 309 (Speed, values
// from SpeedLimits, divided by SpeedFactor, labels from SpeedUnit): "value|label" pairs joined by
// "|". With `write` the list goes into the buffer (at most capacity - 1 characters and a NUL);
// the unit buffer (16 bytes, may be null) gets a plain unit word such as the speed unit, or is
// emptied. Returns the list's whole length; 0 for any other setting.
int BuildChoiceList(const PrinterDefinition* definition, int write, char* list,
                    std::size_t capacity, char* unit, int setting);

}  // namespace pella
