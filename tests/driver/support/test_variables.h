// Label variables for tests of the element code: the page's variables stored in the driver's
// table as the label application declares them (commands 6121).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/record_fields.h"
#include "driver/core/device_state.h"
#include "driver/core/variable_table.h"

namespace pella::test {

// A variable as the application declares it: id, kind, value (string slot 1), name, data text,
// prefix and suffix (slots 2 and 3) and the declared value length.
struct TestVariable {
  std::int32_t id;
  std::int32_t kind;
  const char* value;
  const char* name = "NAME";
  const char* data = "";
  const char* prefix = "";
  const char* suffix = "";
  std::int16_t size = 0;
};

// Stores the variables of a page in the driver's table.
inline void StoreVariables(driver::DeviceState* state, const std::vector<TestVariable>& variables) {
  state->variables.announced = static_cast<std::int32_t>(variables.size());
  ASSERT_TRUE(driver::AllocVariableTable(state));
  for (const TestVariable& v : variables) {
    std::vector<unsigned char> record(driver::kVariableLongForm, 0);
    StoreU16(record.data(), driver::kVariableLongForm);
    StoreU16(record.data() + 4, static_cast<std::uint16_t>(v.kind));
    StoreU16(record.data() + 9, static_cast<std::uint16_t>(v.id));
    std::memcpy(record.data() + driver::kVariableName.offset, v.name, std::strlen(v.name));
    std::memcpy(record.data() + driver::kVariableDefault.offset, v.value, std::strlen(v.value));
    std::memcpy(record.data() + driver::kVariableData.offset, v.data, std::strlen(v.data));
    std::memcpy(record.data() + driver::kVariablePrefix.offset, v.prefix, std::strlen(v.prefix));
    std::memcpy(record.data() + driver::kVariableSuffix.offset, v.suffix, std::strlen(v.suffix));
    StoreU16(record.data() + 2, static_cast<std::uint16_t>(v.size));
    ASSERT_TRUE(driver::StoreVariableRecord(state, record.data(), driver::kVariableLongForm));
  }
}

}  // namespace pella::test
