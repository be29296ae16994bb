// What a printer takes for a job setting: darkness and speed among the definition's lists, the
// copy count up to MaxCopies, the label's size within the printer's media and the 16-bit fields
// of the device mode, orientation 0-3, margins that are not negative. A setting outside them
// would reach the printer as an invalid command or be clamped into another label.
#pragma once

#include <cstdint>
#include <string>

namespace pella {

struct PrinterDefinition;

// The value the device mode keeps for a job setting that is not set.
constexpr std::int64_t kUnsetJobSetting = 32767;

// True when the printer takes `value` for job setting `id` (settings without limits take any
// value). False with *range (when given) the values it takes, as "low..high" or the
// definition's list text.
bool JobSettingInRange(const PrinterDefinition* definition, int id, std::int64_t value,
                       std::string* range);

// The limits of a stock paper's size in 0.1 mm (the same as the label's): false with *range
// when the width or height lies outside them.
bool StockSizeInRange(const PrinterDefinition* definition, bool height, std::int64_t value,
                      std::string* range);

}  // namespace pella
