// The label-size rules of the main page: a length field clamped into its range, and a width or
// length the printer cannot print moved into the margins by the printer's own rule.
#pragma once

#include <cstdint>

#include "common/definitions/printer_definition.h"
#include "win/ui.h"

namespace pella::config {

// Rules that move what exceeds the printable maximum into the margins (HorzUAMode/VertUAMode).
enum MarginMode : int {
  kSecondMarginTakesAll = 0,
  kFirstMarginUpToLimit = 1,
  kSecondMarginUpToLimit = 2,
  kMarginsShareEvenly = 3,
};

struct Margins {
  std::int32_t first;   // left or top, 0.1 mm
  std::int32_t second;  // right or bottom, 0.1 mm
};

// The margins after a size whose printable part (size - first - second) exceeds `maximum` has
// the excess moved into them; unchanged when nothing exceeds or the mode is unknown.
Margins DistributeExcess(std::int32_t size, Margins margins, std::int32_t maximum, int mode,
                         std::int32_t limit);

// Stores the field into the setting, then clamps the setting into [minimum, maximum] and shows
// it again when it was out of range.
void ClampSettingField(HWND dialog, void* devmode, int control, int setting, std::int32_t minimum,
                       std::int32_t maximum);

constexpr int kWidthField = 108;
constexpr int kLengthField = 109;

// Reads the size field (108 width, 109 length) and its two margins, distributes what the printer
// cannot print, and stores and shows both margins (a negative margin as 0).
void DistributeMargins(HWND dialog, void* devmode, const PrinterDefinition* definition,
                       int size_control);

// The number of decimal digits of a value (0 for 0).
int CountDecimalDigits(std::int32_t value);

}  // namespace pella::config
