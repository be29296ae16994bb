// The printer constants whose value picks one of a fixed set of behaviours in the driver. A value
// outside the set would leave the driver with nothing to do: graphics sent nowhere (Download),
// element data dropped byte by byte (EscapingType). A definition or a data file that gives such a
// value is refused at load, naming the key; defcompile refuses it too.
// Header-only: the build-time compiler shares it without the platform.
#pragma once

#include <string>

namespace pella {

struct EnumeratedConstant {
  const char* key;  // the key of [ConstParams]
  long first;       // the values the driver acts on: first..last
  long last;
  const char* meaning;  // what the values choose, for the message
};

// Download 0-8: in place, stored pages, PCX, stored rows, stored PCX or rows, per element,
// PCX without stored pages, line text, PCX with checksum lines. OverrideDownload takes the
// same modes (0: no override). EscapingType 0-18: the data rules of the element code.
inline constexpr EnumeratedConstant kEnumeratedConstants[] = {
    {"Download", 0, 8, "graphic download modes"},
    {"OverrideDownload", 0, 8, "graphic download modes"},
    {"EscapingType", 0, 18, "data escaping rules"},
};

// Empty when the value is one the driver acts on; else a sentence naming the key.
inline std::string EnumeratedValueProblem(const EnumeratedConstant& constant, long value) {
  if (value >= constant.first && value <= constant.last) return {};
  return "[ConstParams] " + std::string(constant.key) + "=" + std::to_string(value) +
         " is none of the " + constant.meaning + " the driver has (" +
         std::to_string(constant.first) + "-" + std::to_string(constant.last) + ")";
}

}  // namespace pella
