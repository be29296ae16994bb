// Device text output: DrvTextOut (ddi_hooks.h) and the pass-through-marker text mode, in which
// text between a start and an end marker is sent to the printer as a raw command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/core/device_state.h"
#include "win/gdi.h"

namespace pella::driver {

struct FontScale;

// The most glyphs one text call sends.
constexpr std::size_t kMaxTextGlyphs = 895;

// FO_TYPE_DEVICE is set and the face is one of the face table's.
bool IsDeviceFontObject(FONTOBJ* font, DeviceState* state);
// The box of a text from its reference point on the baseline, its height h and descent d, by
// quadrant; 0 for a quadrant outside 0..3.
int ComputeTextBox(Rect* box, DeviceState* state, std::int32_t x, std::int32_t y, std::int32_t h,
                   std::int32_t d, std::int32_t quadrant);
// The glyphs of one text call as printer text: one element per glyph or one for the string (a
// text already collected as bytes is sent as it is). 1, 0 when the face is missing, -1 when a
// text element was refused.
int OutputDeviceText(DeviceState* state, const FontScale& scale,
                     const std::vector<GLYPHPOS>& glyphs, STROBJ* string, const char* collected,
                     std::int32_t collected_length);
// One text element from a box in page dots; AddTextElement's result.
std::int32_t EmitTextElement(DeviceState* state, const FontScale& scale, float x_size, float y_size,
                             Rect box, const char* text, std::int32_t length);

// The text mode is on for printer families 201, 203, 231 and 508 (AdvancedDlg) with Switch7
// set; the DeviceState then holds the marker-text blocks.
bool IsPassThroughEnabled(DeviceState* state);

// Sizes of the two blocks of the pass-through-marker text mode.
constexpr int kMarkerTextSize = 2000;
constexpr int kPendingFragmentCount = 5;
constexpr int kPendingFragmentSize = 52;

}  // namespace pella::driver
