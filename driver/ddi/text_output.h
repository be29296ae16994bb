// Device text output: DrvTextOut (ddi_hooks.h) and the pass-through-marker text mode, in which
// text between a start and an end marker is sent to the printer as a raw command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/core/device_state.h"
#include "driver/elements/text_elements.h"
#include "win/gdi.h"

namespace pella::driver {

struct FontScale;

// Notes a text element the printer draws in the page box (page dots): an inverse area the engine
// draws over it later is refused, since the printer would print the text unreversed.
void TrackTextElement(DeviceState* state, const Rect& box);

// The most glyphs one text call sends.
constexpr std::size_t kMaxTextGlyphs = 895;

// FO_TYPE_DEVICE is set and the face is one of the face table's.
bool IsDeviceFontObject(FONTOBJ* font, DeviceState* state);
// The box of a text from its reference point on the baseline, its height h and descent d, by
// quadrant; 0 for a quadrant outside 0..3.
int ComputeTextBox(Rect* box, DeviceState* state, std::int32_t x, std::int32_t y, std::int32_t h,
                   std::int32_t d, std::int32_t quadrant);
// A text call in the pass-through-marker text mode: whether its text belongs to a marked
// command (HandlePassThroughText's answer) and the call's characters as the driver rebuilt them,
// in a buffer of its own (the application's string is only read).
struct PassThroughCall {
  int marked = 0;         // 1: the call's text belongs to a marked command
  bool draw_too = false;  // text around the markers is drawn by the engine as well
  std::u16string text;    // the call's characters; empty when the application gave none
};

// The glyphs of one text call as printer text: one element per glyph or one for the string (a
// text already collected as bytes is sent as it is). 1, 0 when the face is missing, -1 when a
// text element was refused. call: the pass-through-marker state of the call, null outside
// the mode.
int OutputDeviceText(DeviceState* state, const FontScale& scale,
                     const std::vector<GLYPHPOS>& glyphs, STROBJ* string, const char* collected,
                     std::int32_t collected_length, const PassThroughCall* call);
// One text element from a box in page dots; AddTextElement's result. In the pass-through-marker
// mode the text goes through the marker collection first (call: the call's state; device: the
// text is in a device font, else only a marked command is sent).
std::int32_t EmitTextElement(DeviceState* state, const FontScale& scale, float x_size, float y_size,
                             Rect box, const char* text, std::int32_t length,
                             const PassThroughCall* call, bool device);

// The call's text rebuilt and checked for the markers: 1 when it belongs to a marked command
// (it holds a start marker, or one was seen and its end is awaited), else 0 (also outside the
// mode). call->draw_too is set when text precedes the start marker or follows the end marker.
int HandlePassThroughText(DeviceState* state, STROBJ* string, FONTOBJ* font, PassThroughCall* call);
// The text narrowed to ANSI begins with the start marker and ends with the end marker.
bool HasPassThroughMarkers(DeviceState* state, const WCHAR* text, std::int32_t length);
// The character of a glyph handle in the font's glyph set; false when no run holds it (handle
// 96 never matches).
bool GlyphToUnicode(FONTOBJ* font, HGLYPH glyph, WCHAR* out);

// Sizes of the two blocks of the pass-through-marker text mode.
constexpr int kMarkerTextSize = 2000;
constexpr int kPendingFragmentCount = 5;
constexpr int kPendingFragmentSize = 52;

}  // namespace pella::driver
