// Device text output: DrvTextOut (ddi_hooks.h) and the pass-through-marker text mode, in which
// text between a start and an end marker is sent to the printer as a raw command.
#pragma once

namespace pella::driver {

struct DeviceState;

// The text mode is on for printer families 201, 203, 231 and 508 (AdvancedDlg) with Switch7
// set; the DeviceState then holds the marker-text blocks.
bool IsPassThroughEnabled(DeviceState* state);

// Sizes of the two blocks of the pass-through-marker text mode.
constexpr int kMarkerTextSize = 2000;
constexpr int kPendingFragmentCount = 5;
constexpr int kPendingFragmentSize = 52;

}  // namespace pella::driver
