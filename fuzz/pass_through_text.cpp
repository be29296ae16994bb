// Fuzzes the pass-through-marker text mode: a page's text calls in a device font, any texts, the
// glyphs placed by the engine or one by one, with markers that may be empty, equal or overlap
// themselves, and page ends between the calls. Checks that the collected marker text always ends
// inside its block and never holds more than the texts collected since the page began.
//
// Input: byte 0 chooses the start and end markers, the rest is the calls' texts, separated by
// 0xFF; a text beginning with 0xFE ends the page instead (its queue dropped), one beginning with
// 0xFD is drawn glyph by glyph.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/device_fonts.h"
#include "driver/ddi/text_output.h"
#include "fuzz/fuzz_device_state.h"
#include "win/gdi_standin.h"

namespace {

// Markers as Switch8 and Switch9 hold them (most significant byte first).
constexpr std::uint32_t kMarkers[] = {0x247B0000, 0x7D240000, 0x24000000, 0x24242400,
                                      0x7C7C0000, 0x00000000, 0x41424344, 0x5F5F5F5F};

struct Fixture {
  pella::driver::DeviceState* state = nullptr;
  SURFOBJ surface{};
  FONTOBJ* font = nullptr;
};

Fixture* GetFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    f->state = pella::fuzz::MakeFuzzDeviceState({
        {"Face", "XExpansions", "1..2"},
        {"Face", "YExpansions", "1..2"},
        {"Resolution0", "Font0", "Face,2"},
        {"ConstParams", "AdvancedDlg", "201"},
        {"ConstParams", "EscapingType", "1"},
        {"Escapes", "Text", "{x},{y}:{Data}\\n"},
    });
    if (!f->state) return f;
    pella::fuzz::Setting(f->state, pella::kParamPageWidth, 800);
    pella::fuzz::Setting(f->state, pella::kParamPageHeight, 600);
    pella::fuzz::Setting(f->state, pella::kParamSwitch7, 1);
    f->state->definition =
        pella::driver::BuildDeviceFontTable(nullptr, f->state->definition, f->state->devmode, 1);
    f->state->job_flags |= pella::driver::kJobInDocument;
    f->state->marker_text = static_cast<char*>(GlobalAlloc(GPTR, pella::driver::kMarkerTextSize));
    f->state->pending_fragments = static_cast<unsigned char*>(GlobalAlloc(
        GPTR, pella::driver::kPendingFragmentCount * pella::driver::kPendingFragmentSize));
    f->surface.dhpdev = f->state;
    const pella::driver::DeviceFontFace* face =
        pella::driver::GetDeviceFontFace(f->state->definition, 1);
    if (face)
      f->font = pella::platform::CreateDeviceFont(
          1, {1, 0, 0, -1, 0, 0}, const_cast<IFIMETRICS*>(&face->metrics), nullptr, {203, 203});
    return f;
  }();
  // A fixture that does not reach the mode would fuzz nothing.
  if (!fixture->state || !fixture->font || !fixture->state->marker_text ||
      !pella::driver::IsPassThroughEnabled(fixture->state))
    __builtin_trap();
  return fixture;
}

void Draw(Fixture* f, const std::u16string& text, FLONG accel) {
  std::vector<GLYPHPOS> glyphs;
  for (std::size_t i = 0; i < text.size(); ++i)
    glyphs.push_back({text[i], nullptr, {10 + 10 * static_cast<LONG>(i), 50}});
  STROBJ* string = pella::platform::CreateStringObject(
      glyphs.data(), static_cast<ULONG>(glyphs.size()), text, accel, {0, 0, 800, 600});
  pella::driver::DrvTextOut(&f->surface, string, f->font, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, 0x0D0D);
  pella::platform::DeleteStringObject(string);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture* f = GetFixture();
  if (!f || size < 1) return 0;
  pella::driver::DeviceState* state = f->state;
  pella::fuzz::Setting(state, pella::kParamSwitch8,
                       static_cast<std::int32_t>(kMarkers[data[0] % std::size(kMarkers)]));
  pella::fuzz::Setting(state, pella::kParamSwitch9,
                       static_cast<std::int32_t>(kMarkers[(data[0] / 8) % std::size(kMarkers)]));
  // Every input starts on a fresh page.
  pella::driver::DropQueuedCommands(state, true);
  ++state->page_num;
  std::size_t collected = 0;  // characters drawn since the page began
  std::size_t start = 1;
  while (start <= size) {
    std::size_t end = start;
    while (end < size && data[end] != 0xFF) ++end;
    const std::uint8_t* text = data + start;
    const std::size_t length = end - start;
    if (length > 0 && text[0] == 0xFE) {
      pella::driver::DropQueuedCommands(state, true);
      ++state->page_num;
      collected = 0;
    } else {
      const bool per_glyph = length > 0 && text[0] == 0xFD;
      std::u16string wide(text, text + length);
      Draw(f, wide, per_glyph ? 0 : SO_FLAG_DEFAULT_PLACEMENT);
      collected += length;
      const std::size_t block = GlobalSize(state->marker_text);
      const std::size_t held = strnlen(state->marker_text, block);
      if (held >= block || held > collected) __builtin_trap();
    }
    start = end + 1;
  }
  return 0;
}
