// A DeviceState for the driver's fuzz targets: the test base definition with the target's
// changes, written as INI text to a fresh folder under /tmp and loaded from there. Made once per
// process; null when the folder, the file or the definition cannot be made.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/driver/support/device_state_fixture.h"
#include "win/standin.h"

namespace pella::fuzz {

inline driver::DeviceState* MakeFuzzDeviceState(const std::vector<test::IniKey>& changes) {
  const std::string text = test::TextDefinition(changes);
  char folder[] = "/tmp/pella-fuzz-state-XXXXXX";
  if (mkdtemp(folder) == nullptr) return nullptr;
  const std::string path = std::string(folder) + "/model.ini";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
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
