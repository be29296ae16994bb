// Why part of a page's ink could not be sent. A page whose ink the printer's commands cannot
// carry is not sent short in silence: the graphic code records the reason on the job, and the
// page's DrvSendPage fails with it as its error. The codes are application-defined error codes
// (bit 29 set), so that a caller can tell them from the platform's own and say what was lost.
#pragma once

#include <cstdint>

namespace pella::driver {

struct DeviceState;

// A graphic is wider than the printer's graphic encoding can address or count.
constexpr std::uint32_t kInkLostTooWide = 0x20004801;
// A graphic is longer than the printer takes in one graphic.
constexpr std::uint32_t kInkLostTooLong = 0x20004804;
// A copy or working buffer of the page's graphic could not be allocated.
constexpr std::uint32_t kInkLostNoMemory = 0x20004802;
// The definition's graphic settings give the graphic no data (an encoding that needs NativeGr
// without it, and no line template to send rows with).
constexpr std::uint32_t kInkLostNoGraphicData = 0x20004803;
// A command template of the page could not be expanded: its command is missing from the output.
constexpr std::uint32_t kInkLostTemplateFailed = 0x20004805;

// Records that ink of the current page was lost and why; the first reason of a page is kept.
void ReportInkLost(DeviceState* state, std::uint32_t reason);

// The sentence a host shows for a page that failed with one of the codes above; null for any
// other code.
inline const char* InkLossText(std::uint32_t code) {
  switch (code) {
    case kInkLostTooWide:
      return "a graphic is wider than the printer's graphic encoding takes";
    case kInkLostTooLong:
      return "a graphic is longer than the printer takes";
    case kInkLostNoMemory:
      return "no memory to prepare the page's graphics";
    case kInkLostNoGraphicData:
      return "the printer definition's graphic settings give the graphics no data";
    case kInkLostTemplateFailed:
      return "a command template of the printer definition could not be expanded";
    default:
      return nullptr;
  }
}

}  // namespace pella::driver
