#include "config/sheets/label_size.h"

#include <algorithm>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/page_toolkit.h"

namespace pella::config {
namespace {

constexpr int kLeftMarginField = 142;
constexpr int kRightMarginField = 145;
constexpr int kTopMarginField = 143;
constexpr int kBottomMarginField = 144;

// Grows the margin by the excess, at most up to the limit; returns what it took.
std::int32_t GrowUpToLimit(std::int32_t& margin, std::int32_t excess, std::int32_t limit) {
  if (margin >= limit) return 0;
  const std::int32_t taken = std::min(excess, limit - margin);
  margin += taken;
  return taken;
}

}  // namespace

Margins DistributeExcess(std::int32_t size, Margins margins, std::int32_t maximum, int mode,
                         std::int32_t limit) {
  const std::int32_t printable = size - margins.first - margins.second;
  if (printable <= maximum) return margins;
  const std::int32_t excess = printable - maximum;
  switch (mode) {
    case kSecondMarginTakesAll:
      margins.second += excess;
      break;
    case kFirstMarginUpToLimit:
      margins.second += excess - GrowUpToLimit(margins.first, excess, limit);
      break;
    case kSecondMarginUpToLimit:
      margins.first += excess - GrowUpToLimit(margins.second, excess, limit);
      break;
    case kMarginsShareEvenly:
      margins.first += excess / 2;
      margins.second += excess - excess / 2;
      break;
    default:
      break;
  }
  return margins;
}

void ClampSettingField(HWND dialog, void* devmode, int control, int setting, std::int32_t minimum,
                       std::int32_t maximum) {
  StoreSettingMeasurement(dialog, devmode, control, setting);
  const std::int32_t value = GetDevModeSetting(devmode, setting);
  if (value >= minimum && value <= maximum) return;
  SetDevModeSetting(devmode, setting, value < minimum ? minimum : maximum);
  ShowSettingMeasurement(dialog, devmode, control, setting);
}

void DistributeMargins(HWND dialog, void* devmode, const PrinterDefinition* definition,
                       int size_control) {
  const bool horizontal = size_control == kWidthField;
  const int first_field = horizontal ? kLeftMarginField : kTopMarginField;
  const int second_field = horizontal ? kRightMarginField : kBottomMarginField;
  const int first_setting = horizontal ? kParamLeftMargin : kParamTopMargin;
  const int second_setting = horizontal ? kParamRightMargin : kParamBottomMargin;
  std::int32_t maximum = 0;
  if (horizontal)
    maximum = GetPrinterConstant(definition, kParamMaxWidth);
  else if (HasPrivateDevMode(devmode))
    maximum = MaxLabelHeight(definition, devmode);
  else
    maximum = GetPrinterConstant(definition, kParamMaxHeight);
  const int mode = GetPrinterConstant(definition, horizontal ? kParamHorzUAMode : kParamVertUAMode);
  const std::int32_t limit =
      GetPrinterConstant(definition, horizontal ? kParamFixedHorzUA : kParamFixedVertUA);
  const int size_setting = horizontal ? kParamPageWidth : kParamPageHeight;
  const Margins margins =
      DistributeExcess(ReadSettingMeasurement(dialog, devmode, size_control, size_setting),
                       {ReadSettingMeasurement(dialog, devmode, first_field, first_setting),
                        ReadSettingMeasurement(dialog, devmode, second_field, second_setting)},
                       maximum, mode, limit);
  SetDevModeSetting(devmode, first_setting, std::max(margins.first, 0));
  SetDevModeSetting(devmode, second_setting, std::max(margins.second, 0));
  ShowSettingMeasurement(dialog, devmode, first_field, first_setting);
  ShowSettingMeasurement(dialog, devmode, second_field, second_setting);
}

SpeedLabels FormatSpeedLabels(const std::int32_t* values, std::int32_t factor,
                              const std::string& unit_text, std::int32_t unit_mm) {
  static const std::string kInchText = "\"/s";
  if (factor == 0) factor = 1;
  std::int32_t base = 0;
  if (unit_text == "mm/s")
    base = 100;
  else if (unit_text == kInchText || unit_text == "inch/s")
    base = 2540;
  else if (unit_text == "cm/s")
    base = 1000;
  const bool metric = base == 100 || base == 1000;
  SpeedLabels result;
  std::vector<std::int32_t> shown;
  for (int i = 0; values[i] != kChoiceListEnd; ++i) shown.push_back(values[i]);
  std::int32_t decimals = 0;
  result.unit = unit_text;
  if (base != 0) {
    const std::int32_t scale = base / factor;
    std::int32_t divisor = 254;
    if (unit_mm == kUnitMillimetre) {
      result.unit = "mm/s";
      divisor = 10;
    } else if (unit_mm == kUnitCentimetre) {
      result.unit = "cm/s";
      divisor = 100;
    } else if (unit_text != "inch/s") {
      result.unit = kInchText;
    }
    const bool quarters = divisor == 254 && metric;
    decimals = quarters ? 100 : 10;
    for (std::int32_t& n : shown) {
      if (n == kChoiceDefault) continue;
      n = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * scale / divisor);
      if (quarters) n = ((n * 40 + 50) / 100) * 100 / 4;
    }
  }
  shown.push_back(kChoiceListEnd);
  for (int i = 0; shown[i] != kChoiceListEnd; ++i) {
    char label[64];
    FormatChoiceLabel(i, decimals, shown.data(), unit_text.c_str(), label, sizeof label);
    result.items.emplace_back(label);
  }
  if (std::count(unit_text.begin(), unit_text.end(), '|') >= 2) result.unit.clear();
  return result;
}

int CountDecimalDigits(std::int32_t value) {
  int digits = 0;
  for (std::int64_t rest = value < 0 ? -static_cast<std::int64_t>(value) : value; rest != 0;
       rest /= 10)
    ++digits;
  return digits;
}

}  // namespace pella::config
