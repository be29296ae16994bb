// Fuzzes the label application's page protocol: a sequence of page commands (6094 steps and
// wanted lists, 6095 descriptors, 6121 variables, 6144 slot texts, and the line and box drawn at
// the descriptor) sent through PASSTHROUGH to a printer of the compiled-in ZPL model that stores
// pages, in a job the application prepared. Each record is refused or run inside its bytes, the
// page machine stays in its states, and the variable table never holds more rows than were
// announced.
//
// Input: byte 0 the job (bit 0: a form-mode job; bit 1: pages stored in the printer, Download 3;
// bit 2: two passes), then records: a byte choosing the command (its value modulo 7: 6094 without
// payload, 6094 with a payload, 6095, 6121, 6144, 6129, 6096), a byte of payload length, and the
// payload of that many bytes (fewer at the input's end), sent in a record of exactly its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/commands/page_protocol.h"
#include "driver/core/element_queue.h"
#include "driver/core/variable_table.h"
#include "driver/ddi/ddi_hooks.h"
#include "fuzz/fuzz_device_state.h"

namespace {

using namespace pella;

constexpr std::int16_t kCodes[] = {6094, 6094, 6095, 6121, 6144, 6129, 6096};

driver::DeviceState* ZplState() {
  static driver::DeviceState* state = [] {
    PlatformSetRoot(fuzz::ScratchFolder().c_str());
    driver::DeviceState* made = test::MakeTestDeviceState("PLZ203");
    if (made) {
      fuzz::Setting(made, kParamPageWidth, 400);
      fuzz::Setting(made, kParamPageHeight, 600);
      fuzz::Setting(made, kParamMCSlotType1, 16);
      StoreU16(made->devmode + driver::kDevmodeTrailerMode, 3);
      made->job_flags |= driver::kJobInDocument;
    }
    return made;
  }();
  return state;
}

// Back to a new job's first page.
void ResetJob(driver::DeviceState* state, std::uint8_t job) {
  driver::FreeVariableRecords(state);
  driver::DropQueuedCommands(state, true);
  driver::InitElementDescriptor(state);
  state->page_state = 1;
  state->pass_index = 0;
  state->overlay_stored = 0;
  state->form_job_header_sent = 0;
  state->stored_element_count = state->element_count = 0;
  state->form_job[driver::kFormJobFlagsOffset] = job & 1;
  fuzz::Constant(state, kParamDownload, job & 2 ? 3 : 0);
  fuzz::Constant(state, kParamPassesRequired, job & 4 ? 2 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  driver::DeviceState* state = ZplState();
  if (!state) std::abort();
  ResetJob(state, data[0]);
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(state);
  std::size_t at = 1;
  while (at + 2 <= size) {
    const int choice = data[at] % 7;
    std::size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    const bool payload = choice != 0;
    std::vector<std::uint8_t> record(6 + (payload ? length : 0), 0);
    StoreU16(record.data(), static_cast<std::uint32_t>(record.size()));
    StoreU16(record.data() + 2, static_cast<std::uint16_t>(kCodes[choice]));
    if (payload && length > 0) std::copy(data + at, data + at + length, record.begin() + 6);
    at += length;
    // The output goes nowhere; a failed write must not stop the walk.
    state->job_flags &= ~driver::kJobOutputFailed;
    const ULONG answer =
        driver::DrvEscape(&surface, 19, static_cast<ULONG>(record.size()), record.data(),
                          static_cast<ULONG>(record.size()), record.data());
    if (answer != 0xFFFFFFFFu && answer > 0x7FFF) std::abort();
    if (kCodes[choice] == 6094 && record.size() > 6 &&
        LoadI16(record.data() + 4) > driver::kMaxWantedEntries)
      std::abort();
    if (state->page_state < 0 || state->page_state > 11) std::abort();
    if (state->variables.rows > state->variables.capacity) std::abort();
  }
  driver::DropQueuedCommands(state, true);
  return 0;
}
