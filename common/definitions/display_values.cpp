// Display values: lengths in the user's unit, dots and 0.1 mm, packed positions and the
// darkness and speed choice lists.
#include "common/definitions/display_values.h"

#include <cstdio>
#include <cstring>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"

namespace pella {

namespace {

constexpr int kStringConstantReadSize = 128;
constexpr int kChoiceSlots = 64;
constexpr int kLabelSize = 256;

// Appends text to a bounded buffer, counting every character whether it fits or not.
struct BoundedText {
  char* buffer;
  std::size_t capacity;
  std::size_t length = 0;

  void Append(const char* text, std::size_t count) {
    if (buffer && length + 1 < capacity) {
      std::size_t room = capacity - 1 - length;
      std::memcpy(buffer + length, text, count < room ? count : room);
    }
    length += count;
    if (buffer && capacity > 0) buffer[length < capacity ? length : capacity - 1] = '\0';
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }
};

// The packed position's rotation as the printer command writes it.
int CommandRotation(std::uint32_t rotation) {
  switch (rotation) {
    case 2:
      return 0;
    case 3:
      return 2;
    default:
      return static_cast<int>(rotation);
  }
}

}  // namespace

std::int32_t ToDisplayUnits(const void* devmode, std::int32_t value) {
  std::int32_t unit = devmode ? GetDevModeSetting(devmode, kParamUnitMM) : 0;
  if (unit == kUnitCentimetre) return value;
  if (unit == kUnitMillimetre)
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * 10);
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  std::int64_t inches = (magnitude * 100 + 127) / 254;
  return static_cast<std::int32_t>(value < 0 ? -inches : inches);
}

std::int32_t ConvertDotsUnits(const void* devmode, std::int32_t value, int direction) {
  if (direction != kDotsToTenthsMm && direction != kTenthsMmToDots) return 0;
  std::int32_t vdpi = devmode ? GetDevModeSetting(devmode, kParamVDPI) : 0;
  auto r = static_cast<std::uint32_t>(vdpi);
  if (r == 0 || vdpi == kUnsetValue) return value;  // no resolution: nothing to convert by
  auto v = static_cast<std::uint32_t>(value);
  if (direction == kDotsToTenthsMm) return static_cast<std::int32_t>((v * 254u + r / 2) / r);
  return static_cast<std::int32_t>((v * r + r / 2) / 254u);
}

int FormatPackedPosition(const void* devmode, std::uint32_t position, int command, char* buffer,
                         std::size_t capacity) {
  std::uint32_t rotation = position >> 30;
  auto x = static_cast<std::int32_t>((position >> 15) & 0x7FFF);
  auto y = static_cast<std::int32_t>(position & 0x7FFF);
  char text[64] = {};
  int length = 0;
  if (position == 0) {
    length = 0;
  } else if (command) {
    length = std::snprintf(text, sizeof text,
                           "\x1b"
                           "2S%dV%04dY%04d",
                           CommandRotation(rotation), x, y);
  } else {
    std::int32_t shown_x = ToDisplayUnits(devmode, ConvertDotsUnits(devmode, x, kDotsToTenthsMm));
    std::int32_t shown_y = ToDisplayUnits(devmode, ConvertDotsUnits(devmode, y, kDotsToTenthsMm));
    length = std::snprintf(text, sizeof text, ": %d.%02d, %d.%02d", shown_x / 100, shown_x % 100,
                           shown_y / 100, shown_y % 100);
  }
  BoundedText out{buffer, capacity};
  out.Append(text, static_cast<std::size_t>(length));
  return length;
}

int BuildChoiceList(const PrinterDefinition* definition, int write, char* list,
                    std::size_t capacity, char* unit, int setting) {
  if (setting != kParamDarkness && setting != kParamSpeed) return 0;
  bool speed = setting == kParamSpeed;
  char values_text[kStringConstantReadSize] = {};
  GetStringConstant(definition, values_text, sizeof values_text,
                    speed ? kParamSpeedLimits : kParamDarknessLimits);
  char labels[kStringConstantReadSize] = {};
  if (speed) GetStringConstant(definition, labels, sizeof labels, kParamSpeedUnit);
  std::int32_t divisor = speed ? GetPrinterConstant(definition, kParamSpeedFactor) : 0;
  const char* label_list = speed ? labels : nullptr;

  std::int32_t values[kChoiceSlots];
  int count = ParseNumberList(values_text, values, kChoiceSlots, kChoiceListEnd);
  BoundedText out{write ? list : nullptr, write ? capacity : 0};
  for (int i = 0; i < count; ++i) {
    char number[16];
    char label[kLabelSize];
    std::snprintf(number, sizeof number, "%d", values[i]);
    FormatChoiceLabel(i, divisor, values, label_list, label, sizeof label);
    if (i > 0) out.Append("|");
    out.Append(number);
    out.Append("|");
    out.Append(label);
  }
  if (unit) {
    std::memset(unit, 0, kChoiceUnitSize);
    if (label_list && GetListField(label_list, nullptr, 0, 0) < 2)
      std::strncpy(unit, label_list, kChoiceUnitSize);
  }
  return static_cast<int>(out.length);
}

}  // namespace pella
