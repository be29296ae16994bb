// Tests of the display values: lengths in the user's unit, dots and 0.1 mm, packed positions
// for display and as printer commands, and the darkness and speed choice lists.
#include "common/definitions/display_values.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "tests/common/definitions/definition_test_support.h"

namespace pella {
namespace {

// A driver device mode with the display unit and vertical resolution given.
std::vector<std::uint8_t> UnitDevMode(std::int32_t unit, std::int32_t vdpi) {
  std::vector<std::uint8_t> devmode = test::DriverDevMode({{kParamUnitMM, unit}});
  SetDevModeSetting(devmode.data(), kParamVDPI, vdpi);
  return devmode;
}

std::uint32_t Packed(std::uint32_t rotation, std::uint32_t x, std::uint32_t y) {
  return rotation << 30 | x << 15 | y;
}

TEST(ToDisplayUnits, CentimetresMillimetresAndInches) {
  struct Case {
    std::int32_t unit;
    std::int32_t value;  // 0.1 mm
    std::int32_t shown;  // hundredths of the unit
  };
  const Case kCases[] = {
      {1, 127, 127},              // centimetres: as it is
      {3, 127, 1270},             // millimetres
      {0, 127, 50},               // inches: 12.7 mm is half an inch
      {2, 254, 100},  {0, 1, 0},  // 0.39 hundredths
      {0, 2, 1},                  // 0.79 rounds up
      {0, -2, -1},                // away from zero
      {0, -1, 0},
  };
  for (const Case& c : kCases) {
    auto devmode = UnitDevMode(c.unit, 300);
    EXPECT_EQ(ToDisplayUnits(devmode.data(), c.value), c.shown) << c.unit << " " << c.value;
  }
}

TEST(ConvertDotsUnits, BothDirectionsAndNoResolution) {
  struct Case {
    std::int32_t vdpi;
    std::int32_t value;
    int direction;
    std::int32_t result;
  };
  const Case kCases[] = {
      {300, 300, 1, 254},                      // one inch of dots
      {300, 254, 2, 300}, {203, 100, 1, 125},  // 125.12 rounded
      {203, 125, 2, 100},                      // 99.9 rounded
      {300, 100, 3, 0},                        // no such direction
      {0, 100, 1, 100},  // no resolution: unchanged instead of a division by zero
      {0, 100, 2, 100},
  };
  for (const Case& c : kCases) {
    auto devmode = UnitDevMode(1, c.vdpi);
    EXPECT_EQ(ConvertDotsUnits(devmode.data(), c.value, c.direction), c.result)
        << c.vdpi << " " << c.value << " " << c.direction;
  }
}

TEST(FormatPackedPosition, CommandAndDisplayForms) {
  struct Case {
    std::uint32_t position;
    int command;
    std::int32_t unit;
    const char* text;
  };
  const Case kCases[] = {
      {Packed(3, 100, 200), 1, 1,
       "\x1b"
       "2S2V0100Y0200"},
      {Packed(2, 5, 7), 1, 1,
       "\x1b"
       "2S0V0005Y0007"},
      {Packed(1, 32767, 0), 1, 1,
       "\x1b"
       "2S1V32767Y0000"},
      {Packed(0, 300, 600), 0, 3, ": 25.40, 50.80"},  // millimetres at 300 dpi
      {Packed(0, 300, 150), 0, 0, ": 1.00, 0.50"},    // inches
      {Packed(0, 3, 1), 0, 1, ": 0.03, 0.01"},        // centimetres
      {0, 1, 1, ""},
      {0, 0, 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    auto devmode = UnitDevMode(c.unit, 300);
    char text[64];
    EXPECT_EQ(FormatPackedPosition(devmode.data(), c.position, c.command, text, sizeof text),
              static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
  }
  // A short buffer keeps what fits and its terminator.
  auto devmode = UnitDevMode(1, 300);
  char small[6];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(FormatPackedPosition(devmode.data(), Packed(3, 100, 200), 1, small, sizeof small), 14);
  EXPECT_STREQ(small,
               "\x1b"
               "2S2V");
}

// A definition with the given choice-list texts and speed factor.
class ChoiceDefinition {
 public:
  ChoiceDefinition(const char* darkness, const char* speed, const char* unit, std::int32_t factor)
      : d_(std::make_unique<PrinterDefinition>()) {
    std::strcpy(d_->resolution.string_constants[kParamDarknessLimits - kStringConstantFirst],
                darkness);
    std::strcpy(d_->resolution.string_constants[kParamSpeedLimits - kStringConstantFirst], speed);
    std::strcpy(d_->resolution.string_constants[kParamSpeedUnit - kStringConstantFirst], unit);
    d_->resolution.printer_constants[kParamSpeedFactor - kPrinterConstantFirst] = factor;
  }
  const PrinterDefinition* get() const { return d_.get(); }

 private:
  std::unique_ptr<PrinterDefinition> d_;
};

TEST(BuildChoiceList, ListsAndUnits) {
  struct Case {
    const char* what;
    const char* darkness;
    const char* speed;
    const char* speed_unit;
    std::int32_t factor;
    int setting;
    const char* list;
    const char* unit;
  };
  const Case kCases[] = {
      {"speed in a unit", "", "2,3,4", "ips", 0, kParamSpeed, "2|2|3|3|4|4", "ips"},
      {"speed with labels", "", "2,3,4", "slow|normal|fast", 0, kParamSpeed,
       "2|slow|3|normal|4|fast", ""},
      {"speed with a factor", "", "25,30", "ips", 10, kParamSpeed, "25|2.5|30|3", "ips"},
      {"darkness range", "0..2", "", "ips", 0, kParamDarkness, "0|0|1|1|2|2", ""},
      {"named darkness choices", "-30001,-30005", "", "", 0, kParamDarkness,
       "-30001|Default|-30005|Max", ""},
      {"no limits", "", "", "", 0, kParamSpeed, "", ""},
      {"unit of sixteen characters", "", "1", "abcdefghijklmnop", 0, kParamSpeed, "1|1",
       "abcdefghijklmnop"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ChoiceDefinition definition(c.darkness, c.speed, c.speed_unit, c.factor);
    char list[256];
    char unit[kChoiceUnitSize + 1] = {};
    std::memset(unit, 'z', kChoiceUnitSize);
    EXPECT_EQ(BuildChoiceList(definition.get(), 1, list, sizeof list, unit, c.setting),
              static_cast<int>(std::strlen(c.list)));
    if (c.list[0]) {
      EXPECT_STREQ(list, c.list);
    }
    EXPECT_STREQ(unit, c.unit);
    // Without the write flag only the length.
    std::strcpy(list, "untouched");
    EXPECT_EQ(BuildChoiceList(definition.get(), 0, list, sizeof list, nullptr, c.setting),
              static_cast<int>(std::strlen(c.list)));
    EXPECT_STREQ(list, "untouched");
  }
}

TEST(BuildChoiceList, OtherSettingsAndShortBuffers) {
  ChoiceDefinition definition("0..30", "2..6", "ips", 0);
  char list[8];
  EXPECT_EQ(BuildChoiceList(definition.get(), 1, list, sizeof list, nullptr, kParamCutter), 0);
  int length = BuildChoiceList(definition.get(), 1, list, sizeof list, nullptr, kParamDarkness);
  EXPECT_GT(length, 100);  // the whole list's length, though only 7 characters fit
  EXPECT_STREQ(list, "0|0|1|1");
}

}  // namespace
}  // namespace pella
