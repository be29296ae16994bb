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

// Empty when the text of the value is a plain whole number the reader takes as it stands (an
// optional minus and at most nine digits, spaces around it); else a sentence naming the key. A
// word or a number too long for the reader would otherwise be read as some other value.
inline std::string EnumeratedTextProblem(const EnumeratedConstant& constant, const char* text) {
  std::string value(text);
  const auto first = value.find_first_not_of(" \t");
  const auto last = value.find_last_not_of(" \t");
  value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  std::size_t digits = value.size();
  bool plain = !value.empty();
  for (std::size_t i = 0; i < value.size() && plain; ++i) {
    if (i == 0 && value[i] == '-' && value.size() > 1) {
      --digits;
      continue;
    }
    plain = value[i] >= '0' && value[i] <= '9';
  }
  if (plain && digits <= 9) return {};
  return "[ConstParams] " + std::string(constant.key) + "=" + value +
         " is not a whole number; it must name one of the " + constant.meaning +
         " the driver has (" + std::to_string(constant.first) + "-" +
         std::to_string(constant.last) + ")";
}

}  // namespace pella
