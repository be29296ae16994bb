// A DeviceState for tests of the driver's parts, built without DrvEnablePDEV: a private heap,
// the element parameters (all unset), an empty element queue, the given PrinterDefinition and
// the definition's default device mode as the job's copy (lengths still in 0.1 mm; call
// ConvertPageToDots for dots). FreeDeviceState releases it with the definition, the heap and
// everything on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/util/containers.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "tests/common/definitions/definition_test_support.h"
#include "win/base.h"
#include "win/standin.h"

namespace pella::test {

// Takes the definition, which is freed with the state (also when the state cannot be made).
// Null for a null definition or when memory runs out.
inline driver::DeviceState* MakeTestDeviceState(PrinterDefinition* definition) {
  if (!definition) return nullptr;
  HANDLE heap = HeapCreate(0, 8192, 0);
  auto* state = heap ? static_cast<driver::DeviceState*>(
                           HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(driver::DeviceState)))
                     : nullptr;
  if (!state) {
    if (heap) HeapDestroy(heap);
    FreePrinterDefinition(definition);
    return nullptr;
  }
  state->tag = driver::kDeviceStateTag;
  state->heap = heap;
  state->page_state = 1;
  driver::InitElementDescriptor(state);
  state->definition = definition;
  state->element_params = static_cast<std::int32_t*>(
      HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(std::int32_t) * driver::kElementParamCount));
  if (!state->element_params || !PtrArrayCreate(heap, &state->element_queue, 5, 5)) {
    driver::FreeDeviceState(state);
    return nullptr;
  }
  BuildDefaultDevMode(state->devmode, u"Test printer", definition);
  driver::ResetElementParameters(state);
  return state;
}

// A compiled-in fixture model by name ("FULLDEF", ...), loaded as a printer whose data file
// names it. Null when the model does not load.
inline driver::DeviceState* MakeTestDeviceState(const char* model) {
  std::u16string data_file = u"C:\\Printers\\" + platform::Utf8ToWide(model) + u".DAT";
  return MakeTestDeviceState(LoadPrinterDefinition(nullptr, data_file.c_str(), nullptr, 1));
}

inline void FreeTestDeviceState(driver::DeviceState* state) {
  driver::FreeDeviceState(state);
}

struct TestDeviceStateDeleter {
  void operator()(driver::DeviceState* state) const { driver::FreeDeviceState(state); }
};
// Owns a test DeviceState: TestDeviceState state(MakeTestDeviceState("FULLDEF"));
using TestDeviceState = std::unique_ptr<driver::DeviceState, TestDeviceStateDeleter>;

// A test on a DeviceState made from the smallest text definition with the given changes, with
// shortcuts that set a printer constant of its definition and a job setting of its copy.
class TextDeviceStateTest : public ::testing::Test {
 protected:
  explicit TextDeviceStateTest(const std::vector<IniKey>& changes = {})
      : file_(TextDefinition(changes)) {}
  void SetUp() override {
    state_.reset(MakeTestDeviceState(file_.Load()));
    ASSERT_TRUE(state_);
  }
  driver::DeviceState* state() { return state_.get(); }
  void Constant(int id, std::int32_t value) {
    driver::SetPrinterConstant(state()->definition, id, value);
  }
  void Setting(int id, std::int32_t value) { SetDevModeSetting(state()->devmode, id, value); }

  TextDefinitionFile file_;
  TestDeviceState state_;
};

}  // namespace pella::test
