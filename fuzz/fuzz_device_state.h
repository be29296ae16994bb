// A DeviceState for the driver's fuzz targets: the test base definition with the target's
// changes, written as INI text to the process's scratch folder and loaded from there. Made once
// per process; null when the definition cannot be made.
#pragma once

#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "tests/driver/support/device_state_fixture.h"
#include "win/standin.h"

namespace pella::fuzz {

inline driver::DeviceState* MakeFuzzDeviceState(const std::vector<test::IniKey>& changes) {
  const std::string text = test::TextDefinition(changes);
  const std::string path = WriteScratchFile("state-model.ini", text.data(), text.size());
  const std::string windows_path = platform::ToWindowsPath(path);
  return test::MakeTestDeviceState(
      LoadPrinterDefinitionFromText(nullptr, windows_path.c_str(), nullptr, 1));
}

// Printer constants and job settings of the state, as the targets set them from their input.
inline void Constant(driver::DeviceState* state, int id, std::int32_t value) {
  driver::SetPrinterConstant(state->definition, id, value);
}
inline void Setting(driver::DeviceState* state, int id, std::int32_t value) {
  SetDevModeSetting(state->devmode, id, value);
}

}  // namespace pella::fuzz
