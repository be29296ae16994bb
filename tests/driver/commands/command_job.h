// A job prepared by the label application (trailer mode 3 in its device mode) whose records
// are sent through PASSTHROUGH as the application sends them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/definitions/record_fields.h"
#include "driver/core/device_state.h"
#include "driver/ddi/ddi_hooks.h"
#include "tests/driver/commands/command_records.h"
#include "tests/driver/support/test_job.h"

namespace pella::test {

struct CommandJob : TestJob {
  // `bidirectional`: the printer's port has bidirectional support (the monitor filter is on).
  // `companions` and `cards`: the content files beside the definition and the card names of the
  // job's device mode (TestJob).
  explicit CommandJob(const std::vector<IniKey>& changes = {}, bool bidirectional = false,
                      const std::vector<std::pair<std::string, std::string>>& companions = {},
                      const std::vector<std::string>& cards = {})
      : TestJob(changes, bidirectional, companions, cards) {
    StoreU16(state()->devmode + driver::kDevmodeTrailerMode, 3);
  }
  // The record sent in place (output buffer = input buffer); DrvEscape's answer.
  ULONG Send(std::vector<std::uint8_t>& record) {
    return driver::DrvEscape(Surface(8, 8), 19, static_cast<ULONG>(record.size()), record.data(),
                             static_cast<ULONG>(record.size()), record.data());
  }
  // The record's result word after sending it.
  int Result(std::vector<std::uint8_t>& record) {
    Send(record);
    return WordAt(record, 4);
  }
};

}  // namespace pella::test
