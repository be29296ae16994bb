// Fuzzes line-text mode: arbitrary queued records printed as text lines, on a line printer
// (PrinterType 410, which also sends page rows as raster graphics) or a common one.
//
// Input: byte 0 chooses the printer (bit 0: type 410, bit 1: CustomFonts, bit 2: UseDrawMode 1,
// bits 3-7: DefFontHeight, 0 for the defaults); then records, each a 16-bit little-endian
// length, a class byte and that many bytes (a record cut short by the end takes what is left).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "tests/driver/support/device_state_fixture.h"
#include "win/standin.h"

namespace {

constexpr int kPageWidth = 64;
constexpr int kPageHeight = 48;

pella::driver::DeviceState* FixtureState() {
  static pella::driver::DeviceState* state = [] {
    std::string path = pella::platform::ToWindowsPath(PELLA_LINE_TEXT_FIXTURE);
    return pella::test::MakeTestDeviceState(
        pella::LoadPrinterDefinitionFromText(nullptr, path.c_str(), nullptr, 1));
  }();
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pella;
  driver::DeviceState* state = FixtureState();
  if (!state) __builtin_trap();
  if (size < 1) return 0;
  std::uint8_t control = data[0];
  driver::SetPrinterConstant(state->definition, kParamPrinterType, control & 1 ? 410 : 0);
  driver::SetPrinterConstant(state->definition, kParamCustomFonts, (control >> 1) & 1);
  driver::SetPrinterConstant(state->definition, kParamUseDrawMode, (control >> 2) & 1);
  driver::SetPrinterConstant(state->definition, kParamDownload, driver::kDownloadLineText);
  state->definition->default_font_height = control >> 3;
  SetDevModeSetting(state->devmode, kParamPageHeight, kPageHeight);

  // A page bitmap for the line printer's raster rows.
  static std::vector<unsigned char> bits(kPageWidth / 8 * kPageHeight, 0xA5);
  SURFOBJ surface{};
  surface.sizlBitmap = {kPageWidth, kPageHeight};
  surface.cjBits = static_cast<ULONG>(bits.size());
  surface.pvBits = surface.pvScan0 = bits.data();
  surface.lDelta = kPageWidth / 8;
  state->current_surface = &surface;

  std::size_t at = 1;
  while (at + 3 <= size) {
    std::size_t length = LoadU16(data + at);
    std::uint32_t flags = data[at + 2];
    at += 3;
    if (length > size - at) length = size - at;
    driver::QueueCommandBytes(state, flags, 0, data + at, static_cast<std::uint32_t>(length));
    at += length;
  }
  driver::FlushCommandQueue(state, driver::kClassStoredForm | driver::kClassMask, false);
  driver::DropQueuedCommands(state, true);
  state->current_surface = nullptr;
  return 0;
}
