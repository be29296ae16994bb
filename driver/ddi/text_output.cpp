// Device text output: DrvTextOut turns text in the driver's device fonts into printer text
// elements, as one string when the engine placed the glyphs by their advances (or the printer
// is told to optimise text), glyph by glyph when the application placed each glyph. Text in any
// other font is drawn by the engine into the page bitmap.
#include "driver/ddi/text_output.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/device_fonts.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/elements/element_placement.h"
#include "driver/elements/text_elements.h"

namespace pella::driver {
namespace {

// The page state while device text is being output.
constexpr std::int32_t kPageStateText = 8;

std::int32_t FontDivisor(DeviceState* state) {
  return std::max<std::int32_t>(1, GetJobValue(state, kParamFontDivisor));
}

// The glyphs of a string: its positioned glyphs, or every batch the engine enumerates.
std::vector<GLYPHPOS> StringGlyphs(STROBJ* string) {
  std::vector<GLYPHPOS> glyphs;
  if (string->pgp) {
    glyphs.assign(string->pgp, string->pgp + string->cGlyphs);
    return glyphs;
  }
  STROBJ_vEnumStart(string);
  ULONG count = 0;
  GLYPHPOS* batch = nullptr;
  BOOL more = TRUE;
  while (more) {
    more = STROBJ_bEnum(string, &count, &batch);
    if (batch && count > 0) glyphs.insert(glyphs.end(), batch, batch + count);
    if (!batch || count == 0) break;
  }
  return glyphs;
}

// DrvTextOut's answer: a text the printer cannot be sent whole fails the call, so that the
// application learns that it was not printed.
BOOL Finish(int output) {
  if (output >= 0) return TRUE;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}

}  // namespace

bool IsPassThroughEnabled(DeviceState* state) {
  switch (GetJobValue(state, kParamAdvancedDlg)) {
    case 201:
    case 203:
    case 231:
    case 508:
      return GetJobValue(state, kParamSwitch7) != 0;
    default:
      return false;
  }
}

bool IsDeviceFontObject(FONTOBJ* font, DeviceState* state) {
  return font && (font->flFontType & FO_TYPE_DEVICE) &&
         GetDeviceFontFace(state->definition, font->iFace) != nullptr;
}

int ComputeTextBox(Rect* box, DeviceState* state, std::int32_t x, std::int32_t y, std::int32_t h,
                   std::int32_t d, std::int32_t quadrant) {
  const std::int32_t page_width = GetJobValue(state, kParamPageWidth);
  const std::int32_t page_height = GetJobValue(state, kParamPageHeight);
  switch (quadrant) {
    case 0:
      *box = {x, y + d - h, page_width, y + d};
      return 1;
    case 1:
      *box = {x + d - h, 0, x + d, y};
      return 1;
    case 2:
      *box = {0, y - d, x, y + h - d};
      return 1;
    case 3:
      *box = {x - d, y, x + h - d, page_height};
      return 1;
    default:
      return 0;
  }
}

std::int32_t EmitTextElement(DeviceState* state, const FontScale& scale, float x_size, float y_size,
                             Rect box, const char* text, std::int32_t length) {
  const FontRecord& font = *scale.record;
  const std::int32_t d = FontDivisor(state);
  const auto big_h = static_cast<std::int32_t>(font.height * scale.y_scale / d);
  std::int32_t x_exp, y_exp;
  if (font.vector_font) {
    x_exp = static_cast<std::int32_t>(font.width * x_size / d);
    y_exp = static_cast<std::int32_t>(
        (font.height - font.internal_leading - font.external_leading) * y_size / d);
  } else {
    x_exp = static_cast<std::int32_t>(x_size);
    y_exp = static_cast<std::int32_t>(y_size);
  }
  // An edge just off the page (up to four dots) moves onto it, the far edge staying.
  if (box.left >= -4 && box.left < 0) box.left = 0;
  if (box.top >= -4 && box.top < 0) box.top = 0;
  // The box's top is the character cell's; leading above the letters is not printed.
  if (font.external_leading > 0 || font.internal_leading > 0) {
    const std::int32_t shift = (font.external_leading + font.internal_leading) * big_h /
                               std::max<std::int32_t>(1, font.height);
    switch (scale.quadrant) {
      case 0:
        box.top += shift;
        break;
      case 1:
        box.left += shift;
        break;
      case 2:
        box.bottom -= shift;
        break;
      default:
        box.right -= shift;
        break;
    }
  }
  return AddTextElement(state, box.left, box.top, box.right - box.left, box.bottom - box.top,
                        scale.font_index + 1, x_exp, y_exp, 0, scale.quadrant, text, length, 1, 0,
                        100, 1);
}

int OutputDeviceText(DeviceState* state, const FontScale& scale,
                     const std::vector<GLYPHPOS>& glyphs, STROBJ* string, const char* collected,
                     std::int32_t collected_length) {
  if (!scale.face || !scale.record) return 0;
  const FontRecord& font = *scale.record;
  const bool per_glyph = !(string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) &&
                         GetJobValue(state, kParamOptimizeTextOutput) == 0 && !collected;
  const auto count =
      static_cast<std::int32_t>(std::min<std::size_t>(glyphs.size(), kMaxTextGlyphs));
  if (count == 0) return 1;
  const float x_size = scale.x_scale * scale.face->x_expansion;
  const float y_size = scale.y_scale * scale.face->y_expansion;
  const auto h = static_cast<std::int32_t>(scale.y_scale * scale.face->metrics.fwdUnitsPerEm);
  // The descent at the face's magnification, as the height is: the baseline stays where the
  // application put it at every size.
  const auto descent = static_cast<std::int32_t>(y_size * font.descent / FontDivisor(state));
  state->page_state = kPageStateText;
  const std::int32_t unit = font.unicode ? 2 : 1;
  auto code = [&](HGLYPH glyph, char* out) {
    out[0] = static_cast<char>(glyph & 0xFF);
    if (unit == 2) out[1] = static_cast<char>((glyph >> 8) & 0xFF);
  };
  Rect box{};
  bool refused = false;
  if (per_glyph) {
    for (std::int32_t i = 0; i < count; ++i) {
      char one[2];
      code(glyphs[i].hg, one);
      if (!ComputeTextBox(&box, state, glyphs[i].ptl.x, glyphs[i].ptl.y, h, descent,
                          scale.quadrant))
        return 0;
      if (EmitTextElement(state, scale, x_size, y_size, box, one, unit) == kTextRefused)
        refused = true;
    }
    return refused ? -1 : 1;
  }
  std::vector<char> text;
  if (collected) {
    text.assign(collected, collected + collected_length);
  } else {
    text.resize(static_cast<std::size_t>(count * unit));
    for (std::int32_t i = 0; i < count; ++i)
      code(glyphs[i].hg, &text[static_cast<std::size_t>(i * unit)]);
  }
  if (!ComputeTextBox(&box, state, glyphs[0].ptl.x, glyphs[0].ptl.y, h, descent, scale.quadrant))
    return 0;
  return EmitTextElement(state, scale, x_size, y_size, box, text.data(),
                         static_cast<std::int32_t>(text.size())) == kTextRefused
             ? -1
             : 1;
}

BOOL DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra_rects,
                RECTL* opaque_rect, BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* brush_origin,
                MIX mix) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  if (!string || !IsDeviceFontObject(font, state))
    return EngTextOut(surface, string, font, clip, extra_rects, opaque_rect, foreground, opaque,
                      brush_origin, mix);
  FontScale scale;
  if (!ComputeFontScale(font, state, false, &scale)) return FALSE;
  EnsureDocumentStarted(state);
  std::vector<GLYPHPOS> glyphs = StringGlyphs(string);
  const FontRecord& record = *scale.record;
  if (record.barcode_font_number >= 0 || record.command_font_number >= 0 ||
      (GetJobValue(state, kParamAdvancedDlg) == 208 && record.font_number == 0)) {
    // Barcode and command fonts take the text as bytes: the low byte of each glyph.
    std::vector<char> text;
    for (std::size_t i = 0; i < glyphs.size() && i < kMaxTextGlyphs; ++i)
      text.push_back(static_cast<char>(glyphs[i].hg & 0xFF));
    OutputDeviceText(state, scale, glyphs, string, text.data(),
                     static_cast<std::int32_t>(text.size()));
    return TRUE;
  }
  OutputDeviceText(state, scale, glyphs, string, nullptr, 0);
  return TRUE;
}

}  // namespace pella::driver
