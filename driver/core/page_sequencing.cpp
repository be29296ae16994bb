// Document and page sequencing. The printer's document and page commands are not sent yet: the
// hooks keep the document flags and the surface, and DrvStartPage gives the engine a white page.
#include "driver/core/page_sequencing.h"

#include <algorithm>
#include <cstring>

#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/ddi_hooks.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"

namespace pella::driver {
namespace {

// A block step of the definition; steps below 1 band in single dots.
std::int32_t BlockStep(std::int64_t step) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(step, 1, INT32_MAX));
}

}  // namespace

std::int32_t SetBandRect(DeviceState* state, std::int32_t y) {
  std::int64_t horizontal = static_cast<std::int64_t>(GetJobValue(state, kParamMinHBlockSize)) *
                            GetJobValue(state, kParamHDPIRatio);
  std::int32_t right =
      RoundUpToMultiple(GetJobValue(state, kParamPageWidth), BlockStep(horizontal));
  std::int64_t rows = static_cast<std::int64_t>(GetJobValue(state, kParamPageHeight)) - y;
  std::int32_t height = RoundUpToMultiple(
      static_cast<std::int32_t>(std::clamp<std::int64_t>(rows, INT32_MIN, INT32_MAX)),
      BlockStep(GetJobValue(state, kParamMinVBlockSize)));
  state->band_rect = {0, y, right,
                      static_cast<std::int32_t>(std::min<std::int64_t>(
                          static_cast<std::int64_t>(y) + height, INT32_MAX))};
  BandSizeHook(state);
  return height;
}

void BandSizeHook(DeviceState* /*state*/) {}

BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR /*document_name*/, DWORD /*job_id*/) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  state->current_surface = surface;
  state->job_flags |= kJobInDocument;
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* surface) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  if (!IsOutputWriteOk(state)) return FALSE;
  state->job_flags &= ~kJobAfterReset;
  // A blank page is white: every bit set.
  if (surface->pvBits && surface->sizlBitmap.cy > 0)
    std::memset(surface->pvBits, 0xFF, surface->cjBits);
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* surface) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  state->current_surface = surface;
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* surface, FLONG /*flags*/) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  state->job_flags &= ~(kJobInDocument | kJobAfterReset | kJobOutputFailed | kJobRawDataWritten);
  return TRUE;
}

}  // namespace pella::driver
