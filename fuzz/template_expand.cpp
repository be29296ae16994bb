// Fuzzes the command-template engine: an arbitrary template text expanded with arbitrary
// element data, element flags, export settings, command id and output size against the
// template fixture model (read from its INI text, since fuzz targets carry no compiled-in
// models).
//
// Input: byte 0 picks export mode and kind, byte 1 the command id (-1..75), byte 2 the output
// size, bytes 3-4 the element data length (little-endian), bytes 5-8 the element parameter
// Flag; then the element data, then the template text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/templates/template_interpreter.h"
#include "tests/driver/support/device_state_fixture.h"
#include "win/standin.h"

namespace {

constexpr std::size_t kHeaderBytes = 9;
constexpr int kCommandBuffer = 8096;

pella::driver::DeviceState* FixtureState() {
  static pella::driver::DeviceState* state = [] {
    std::string path = pella::platform::ToWindowsPath(PELLA_TEMPLATE_FIXTURE);
    return pella::test::MakeTestDeviceState(
        pella::LoadPrinterDefinitionFromText(nullptr, path.c_str(), nullptr, 1));
  }();
  return state;
}

// Export tags of every kind the engine writes around commands and into counts.
void SetExportJob(pella::driver::DeviceState* state, std::uint8_t control) {
  state->export_mode = control & 1;
  std::memset(state->export_job, 0, sizeof state->export_job);
  pella::StoreU16(state->export_job + 2, (control >> 1) & 7);
  const int kOffsets[] = {4, 20, 36, 52, 68, 90, 106, 122, 138};
  const char* kTags[] = {"\x1B\x1B#002PS",
                         "\x1B\x1B#002PE",
                         "\x1B\x1B#002ES",
                         "\x1B\x1B#001Q",
                         "\x1B\x1B#002EE",
                         "<",
                         ">",
                         "\x1B\x1B#001C",
                         "\x1B\x1B#999K"};
  if (control & 0x10)
    for (int i = 0; i < 9; ++i)
      std::memcpy(state->export_job + kOffsets[i], kTags[i], std::strlen(kTags[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pella::driver::DeviceState* state = FixtureState();
  if (!state) __builtin_trap();
  if (size < kHeaderBytes) return 0;
  SetExportJob(state, data[0]);
  std::int32_t command = data[1] % 77 - 1;
  std::int32_t output_size = data[2] < 0x80 ? kCommandBuffer : data[2] - 0x7F;
  std::size_t data_length = pella::LoadU16(data + 3);
  std::size_t rest = size - kHeaderBytes;
  if (data_length > rest) data_length = rest;

  pella::driver::ResetElementParameters(state);
  pella::driver::SetJobValue(state, pella::kParamFlag, pella::LoadI32(data + 5));
  std::vector<char> element(data + kHeaderBytes, data + kHeaderBytes + data_length);
  state->element_data = element.data();
  state->element_data_length = static_cast<std::int32_t>(data_length);
  std::string_view text(reinterpret_cast<const char*>(data + kHeaderBytes + data_length),
                        rest - data_length);

  // The exact size, so that any write beyond it is seen.
  std::vector<unsigned char> output(static_cast<std::size_t>(output_size));
  std::int32_t error = -1;
  std::int32_t length =
      pella::tmpl::ExpandCommandTemplate(state, command, text, output.data(), output_size, &error);
  if (error < 0 || length < 0 || length >= output_size) __builtin_trap();
  if (error != pella::tmpl::kTemplateOk && length != 0) __builtin_trap();
  state->element_data = nullptr;
  state->element_data_length = 0;
  return 0;
}
