#include "common/definitions/setting_limits.h"

#include <algorithm>
#include <cstdint>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"

namespace pella {
namespace {

// The device mode keeps the label's size in signed 16-bit fields.
constexpr std::int64_t kLargestLength = 32767;
constexpr std::int64_t kUnheldCopyCount = 32768;
constexpr int kLimitSlots = 64;
constexpr std::int32_t kLimitFill = -30000;
constexpr int kStringConstantSize = 200;

std::string Range(std::int64_t low, std::int64_t high) {
  return std::to_string(low) + ".." + std::to_string(high);
}

// A value among the definition's list of darkness or speed values (string constant 500 or 501,
// "0..30" or "2,4,6"); any value when the definition lists none.
bool Listed(const PrinterDefinition* d, std::int64_t value, int limits_id, std::string* range) {
  char text[kStringConstantSize] = {};
  if (GetStringConstant(d, text, sizeof text, limits_id) <= 0) return true;
  std::int32_t values[kLimitSlots];
  int count = ParseNumberList(text, values, kLimitSlots, kLimitFill);
  if (count <= 0) return true;
  if (std::find(values, values + count, value) != values + count) return true;
  if (range) *range = text;
  return false;
}

// The widest or longest label of the printer's media, in 0.1 mm, within the 16-bit fields.
std::int64_t LargestSize(const PrinterDefinition* d, bool height) {
  if (!height) {
    std::int64_t widest = GetPrinterConstant(d, kParamMaxMediaWidth);
    if (widest == 0) widest = static_cast<std::int64_t>(GetPrinterConstant(d, kParamMaxWidth)) + 200;
    return std::min(widest, kLargestLength);
  }
  std::int64_t longest = GetPrinterConstant(d, kParamMaxMediaLength);
  if (longest == 0) {
    DriverDevmode defaults{};
    BuildDefaultDevMode(defaults.bytes, nullptr, d);
    longest = static_cast<std::int64_t>(ExtraLabelHeight(d)) + MaxLabelHeight(d, defaults.bytes);
  }
  return std::min(longest, kLargestLength);
}

bool Within(std::int64_t value, std::int64_t low, std::int64_t high, std::string* range) {
  if (value >= low && value <= high) return true;
  if (range) *range = Range(low, high);
  return false;
}

}  // namespace

bool StockSizeInRange(const PrinterDefinition* d, bool height, std::int64_t value,
                      std::string* range) {
  const std::int64_t low = GetPrinterConstant(d, height ? kParamMinHeight : kParamMinWidth);
  return Within(value, std::max<std::int64_t>(low, 1), LargestSize(d, height), range);
}

bool JobSettingInRange(const PrinterDefinition* d, int id, std::int64_t value,
                       std::string* range) {
  switch (id) {
    case kParamDarkness:
      return Listed(d, value, kParamDarknessLimits, range);
    case kParamSpeed:
      return Listed(d, value, kParamSpeedLimits, range);
    case kParamQuantity: {
      const std::int64_t copies = GetPrinterConstant(d, kParamMaxCopies);
      const std::int64_t high = copies > 0 ? copies : kLargestLength;
      // The device mode keeps copy counts below 32769 in its 16-bit dmCopies and larger ones
      // in the private settings: 32768 is the one count it cannot hold.
      if (value == kUnheldCopyCount && high >= kUnheldCopyCount) {
        if (range) *range = Range(1, high) + " but for 32768";
        return false;
      }
      return Within(value, 1, high, range);
    }
    case kParamPageWidth:
    case kParamPageHeight:
      return StockSizeInRange(d, id == kParamPageHeight, value, range);
    case kParamOrientation:
      return Within(value, 0, 3, range);
    case kParamLeftMargin:
    case kParamRightMargin:
    case kParamTopMargin:
    case kParamBottomMargin:
      return Within(value, 0, kLargestLength, range);
    default:
      return true;
  }
}

}  // namespace pella
