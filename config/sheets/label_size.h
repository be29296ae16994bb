// The label-size rules of the main page: a length field clamped into its range, and a width or
// length the printer cannot print moved into the margins by the printer's own rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The items of the speed list and the unit shown beside it. `values` are the definition's speeds
// up to kChoiceListEnd, `factor` its SpeedFactor (1 when 0), `unit_text` its SpeedUnit and
// `unit_mm` the user's unit. Speeds in mm/s, cm/s or inch/s are shown in the user's unit (inch
// per second for inch, metric speeds then rounded to quarters); other unit texts show the
// definition's numbers, or the text's '|' field of each position.
struct SpeedLabels {
  std::vector<std::string> items;
  std::string unit;
};
SpeedLabels FormatSpeedLabels(const std::int32_t* values, std::int32_t factor,
                              const std::string& unit_text, std::int32_t unit_mm);

// The number of decimal digits of a value (0 for 0).
int CountDecimalDigits(std::int32_t value);

}  // namespace pella::config
