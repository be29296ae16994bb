#include "driver/templates/box_coordinates.h"

#include <cstdint>

#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"

namespace pella::tmpl {
namespace {

struct BoxAxis {
  std::int64_t boxes;      // B: boxes per inch
  std::int64_t point;      // P: the box after which the offset steps start
  std::int64_t increment;  // I: boxes per offset step
  std::int64_t delta;      // D: dots added per offset step
  std::int64_t pixels;     // X: dots per box
  std::int64_t dpi;        // R
  bool type_109;
};

BoxAxis ReadAxis(driver::DeviceState* state, bool horizontal) {
  using driver::GetJobValue;
  BoxAxis axis;
  axis.boxes = GetJobValue(state, horizontal ? kParamHBoxRes : kParamVBoxRes);
  axis.point = GetJobValue(state, horizontal ? kParamHOffsetPoint : kParamVOffsetPoint);
  axis.increment = GetJobValue(state, horizontal ? kParamHOffsetIncrement : kParamVOffsetIncrement);
  axis.delta = GetJobValue(state, horizontal ? kParamHOffsetDelta : kParamVOffsetDelta);
  axis.pixels = GetJobValue(state, horizontal ? kParamHPixPerBox : kParamVPixPerBox);
  axis.dpi = GetJobValue(state, horizontal ? kParamHDPI : kParamVDPI);
  axis.type_109 = GetJobValue(state, kParamPrinterType) == 109;
  return axis;
}

std::int64_t ToDots(const BoxAxis& axis, std::int64_t index) {
  if (axis.boxes == 0 || axis.increment == 0) return 0;
  const std::int64_t n = index / axis.boxes;
  const std::int64_t r = index % axis.boxes;
  std::int64_t k = 0;
  if (r - 1 >= axis.point) {
    k = (r - axis.point - 1) / axis.increment;
    if (!(r == 83 && axis.type_109)) k += 1;
  }
  return axis.dpi * n + axis.pixels * r + axis.delta * k;
}

std::int32_t Clamp(std::int64_t value) {
  return static_cast<std::int32_t>(value < INT32_MIN   ? INT32_MIN
                                   : value > INT32_MAX ? INT32_MAX
                                                       : value);
}

}  // namespace

std::int32_t BoxIndexToDots(driver::DeviceState* state, std::int32_t index, bool horizontal) {
  return Clamp(ToDots(ReadAxis(state, horizontal), index));
}

void DotsToBoxIndex(driver::DeviceState* state, std::int32_t dots, std::int32_t* index,
                    std::int32_t* remainder, bool horizontal) {
  const BoxAxis axis = ReadAxis(state, horizontal);
  *index = *remainder = 0;
  if (axis.dpi == 0 || axis.pixels == 0) return;
  const std::int64_t n = dots / axis.dpi;
  const std::int64_t r = dots % axis.dpi;
  std::int64_t h = r / axis.pixels;
  // The searches step one box at a time; a definition whose boxes do not grow with the index
  // would never end them, so each is bounded by the boxes an inch can hold.
  const std::int64_t limit = (axis.dpi < 0 ? -axis.dpi : axis.dpi) + 1;
  if (axis.delta < 0)
    for (std::int64_t i = 0; i < limit && ToDots(axis, h) < r; ++i) ++h;
  for (std::int64_t i = 0; i < limit && ToDots(axis, h) > r; ++i) --h;
  *index = Clamp(h + axis.boxes * n);
  *remainder = Clamp(r - ToDots(axis, h));
}

}  // namespace pella::tmpl
