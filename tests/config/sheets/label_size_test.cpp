#include "config/sheets/label_size.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/vocabulary.h"
#include "tests/config/config_fixture.h"
#include "win/profile.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

TEST(LabelSize, ExcessWidthMovesIntoTheMarginsByTheMode) {
  struct Case {
    std::int32_t size, first, second, maximum;
    int mode;
    std::int32_t limit, want_first, want_second;
  };
  const Case kCases[] = {
      {1240, 0, 0, 1040, kMarginsShareEvenly, 0, 100, 100},
      {1241, 0, 0, 1040, kMarginsShareEvenly, 0, 100, 101},
      {1260, 20, 0, 1040, kFirstMarginUpToLimit, 50, 50, 170},
      {1260, 60, 0, 1040, kFirstMarginUpToLimit, 50, 60, 160},  // already past the limit
      {1260, 0, 20, 1040, kSecondMarginUpToLimit, 50, 170, 50},
      {1240, 10, 10, 1040, kSecondMarginTakesAll, 0, 10, 190},
      {1040, 0, 0, 1040, kSecondMarginTakesAll, 0, 0, 0},  // fits: unchanged
      {1240, 0, 0, 1040, 7, 0, 0, 0},                      // unknown mode: unchanged
  };
  for (const Case& c : kCases) {
    const Margins got = DistributeExcess(c.size, {c.first, c.second}, c.maximum, c.mode, c.limit);
    EXPECT_EQ(got.first, c.want_first) << c.size << " mode " << c.mode;
    EXPECT_EQ(got.second, c.want_second) << c.size << " mode " << c.mode;
  }
}

TEST(LabelSize, SpeedLabelForms) {
  struct Case {
    std::vector<std::int32_t> speeds;
    const char* unit_text;
    std::int32_t unit_mm;
    std::vector<std::string> items;
    const char* unit;
  };
  const Case kCases[] = {
      {{100, 110, 50}, "mm/s", 0, {"4", "4.25", "2"}, "\"/s"},
      {{100, 110}, "mm/s", kUnitMillimetre, {"100", "110"}, "mm/s"},
      {{100, 125}, "mm/s", kUnitCentimetre, {"10", "12.5"}, "cm/s"},
      {{4, 6}, "\"/s", kUnitMillimetre, {"101.6", "152.4"}, "mm/s"},
      {{4, 6}, "inch/s", 0, {"4", "6"}, "inch/s"},
      {{2, 3}, "ips", kUnitMillimetre, {"2", "3"}, "ips"},
      {{0, 1, 2}, "slow|medium|fast", 0, {"slow", "medium", "fast"}, ""},
  };
  for (const Case& c : kCases) {
    std::vector<std::int32_t> values = c.speeds;
    values.push_back(kChoiceListEnd);
    const SpeedLabels got = FormatSpeedLabels(values.data(), 0, c.unit_text, c.unit_mm);
    EXPECT_EQ(got.items, c.items) << c.unit_text << " " << c.unit_mm;
    EXPECT_EQ(got.unit, c.unit) << c.unit_text << " " << c.unit_mm;
  }
}

TEST(LabelSize, DecimalDigits) {
  EXPECT_EQ(CountDecimalDigits(0), 0);
  EXPECT_EQ(CountDecimalDigits(9), 1);
  EXPECT_EQ(CountDecimalDigits(9999), 4);
  EXPECT_EQ(CountDecimalDigits(10000), 5);
}

INT_PTR PlainPageProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

class LabelSizeField : public test::ConfigTest {};

TEST_F(LabelSizeField, ClampedWhenOutOfRangeAndLeftAloneInside) {
  // WIN.INI (the decimal separator) lives under a root of this test's own.
  test::TempDir root;
  PlatformSetRoot(root.path().c_str());
  std::filesystem::create_directories(root.path() + "/drives/c/Windows");
  std::string path = platform::ToWindowsPath(test::FixturePath("config/binding_pack.res"));
  HMODULE pack = LoadLibraryA(path.c_str());
  ASSERT_NE(pack, nullptr);
  std::uint8_t devmode[kDriverDevModeSize] = {};
  BuildDefaultDevMode(devmode, u"PLZ203", nullptr);
  SetDevModeSetting(devmode, kParamUnitMM, 3);  // millimetres
  HWND page = CreateDialogParamW(pack, MakeIntResourceW(204), nullptr, PlainPageProc, 0);
  struct Case {
    const char* typed;
    std::int32_t stored;
    const char* shown;
  };
  const Case kCases[] = {{"150", 1240, "124.00"}, {"5", 100, "10.00"}, {"50", 500, "50"}};
  for (const Case& c : kCases) {
    SetDlgItemTextA(page, 113, c.typed);
    ClampSettingField(page, devmode, 113, kParamPageWidth, 100, 1240);
    EXPECT_EQ(GetDevModeSetting(devmode, kParamPageWidth), c.stored) << c.typed;
    char shown[32] = {};
    GetDlgItemTextA(page, 113, shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown) << c.typed;
  }
  DestroyWindow(page);
  platform::ResetUi();
  FreeLibrary(pack);
  PlatformSetRoot(nullptr);
}

}  // namespace
}  // namespace pella::config
