// Helpers of the template-engine tests: a DeviceState on the template fixture model, expansion
// into an output buffer of exactly the given size (so the sanitizers see any write beyond it),
// and setters for the element data, the export job record and the form-mode block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/templates/template_interpreter.h"
#include "tests/driver/support/device_state_fixture.h"
#include "tests/support/test_support.h"

namespace pella::tmpl::test {

// What an expansion gave: its bytes (empty on error) and its error code.
struct Expansion {
  std::string bytes;
  std::int32_t error;
};

inline std::ostream& operator<<(std::ostream& out, const Expansion& expansion) {
  return out << "error " << expansion.error << ", bytes \"" << expansion.bytes << "\"";
}

// A template text, what it expands to (ignored on error) and its error code.
struct ExpansionCase {
  std::string text;
  std::string bytes;
  std::int32_t error;
  const char* name = "";  // shown when the case fails; the text when empty
};

// ESC followed by the text.
inline std::string Esc(std::string_view text) {
  return "\x1B" + std::string(text);
}

// An export tag record: ESC ESC '#', the length of the text in three digits, the text.
inline std::string Tag(std::string_view text) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03zu", text.size());
  return "\x1B\x1B#" + std::string(digits) + std::string(text);
}

// A DeviceState on the compiled-in template fixture model TMPLDEF.
class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.reset(pella::test::MakeTestDeviceState("TMPLDEF"));
    ASSERT_NE(state_, nullptr);
  }

  DeviceState* state() { return state_.get(); }

  // Expands the text as command `command` into a buffer of `size` bytes.
  Expansion Expand(std::string_view text, std::int32_t command = -1, std::int32_t size = 8096) {
    std::vector<unsigned char> output(static_cast<std::size_t>(size));
    std::int32_t error = -1;
    std::int32_t length =
        ExpandCommandTemplate(state(), command, text, output.data(), size, &error);
    EXPECT_GE(length, 0);
    EXPECT_LE(length, size);
    return {std::string(output.begin(), output.begin() + length), error};
  }

  // Expands a free-standing text and checks the error and, without one, the bytes.
  void ExpectExpansion(std::string_view text, std::string_view bytes, std::int32_t error) {
    Expansion expansion = Expand(text);
    EXPECT_EQ(expansion.error, error);
    if (error == kTemplateOk) {
      EXPECT_EQ(expansion.bytes, bytes);
    }
  }

  // Every case of a table, each free-standing.
  template <std::size_t N>
  void ExpectCases(const ExpansionCase (&cases)[N]) {
    for (const ExpansionCase& c : cases) {
      SCOPED_TRACE(*c.name ? std::string(c.name) : c.text);
      ExpectExpansion(c.text, c.bytes, c.error);
    }
  }

  // A numbered parameter (element parameter, job setting or printer constant).
  void Set(int id, std::int32_t value) { driver::SetJobValue(state(), id, value); }

  void SetData(std::string data) {
    data_ = std::move(data);
    state()->element_data = data_.data();
    state()->element_data_length = static_cast<std::int32_t>(data_.size());
  }

  // Export mode on with the kind and names (by number 1-10) of the export job record.
  void SetExport(std::int32_t kind, const std::vector<std::pair<int, std::string>>& names,
                 std::int16_t variant = 0) {
    static constexpr int kNameOffsets[] = {4, 20, 36, 52, 68, 90, 106, 122, 138, 154};
    unsigned char record[170] = {};
    StoreU16(record, 170);
    StoreU16(record + 2, static_cast<std::uint16_t>(kind));
    StoreU16(record + 84, static_cast<std::uint16_t>(variant));
    for (const auto& [number, name] : names)
      std::memcpy(record + kNameOffsets[number - 1], name.data(),
                  std::min<std::size_t>(name.size(), 16));
    std::memcpy(state()->export_job, record, sizeof state()->export_job);
    state()->export_job_extra = static_cast<std::int16_t>(LoadU16(record + 168));
    state()->export_mode = 1;
  }

  // A job printing into a printer-resident form: the form-mode block with its flag word, export
  // variant and form name.
  void SetFormMode(std::int16_t variant, std::string_view name) {
    unsigned char* block = state()->form_job;
    std::memset(block, 0, sizeof state()->form_job);
    StoreU16(block, 522);    // the block's length
    StoreU16(block + 2, 1);  // form flags: a printer-resident form
    StoreU16(block + 4, static_cast<std::uint16_t>(variant));
    std::memcpy(block + 6, name.data(), name.size());
  }

  // The job is driven by the label application.
  void SetLabelApplicationJob() { StoreU16(state()->devmode + driver::kDevmodeTrailerMode, 3); }

  pella::test::TestDeviceState state_;
  std::string data_;
};

}  // namespace pella::tmpl::test
