// Fuzzes barcode element records emitted on a printer of the compiled-in ZPL model: a record of
// any bytes goes through EmitBarcodeElement (the linear checks and shaping, the Code 128
// notation, the two-dimensional sizes, the escaping, the readable line) and the model's barcode
// list and templates. The record must be refused or queued, never read or written outside.
//
// Input: byte 0 the printer family (bit 0: a SATO type, which shapes the data its own way; bit 1:
// the printer labels no barcode itself, so the driver adds the readable line); the rest is the
// record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/elements/barcode_elements.h"
#include "fuzz/fuzz_device_state.h"

namespace {

using namespace pella;

// A printer of the compiled-in ZPL model with a 400 x 600 portrait page in a document.
driver::DeviceState* ZplState() {
  static driver::DeviceState* state = [] {
    PlatformSetRoot(fuzz::ScratchFolder().c_str());
    driver::DeviceState* made = test::MakeTestDeviceState("PLZ203");
    if (made) {
      fuzz::Setting(made, kParamPageWidth, 400);
      fuzz::Setting(made, kParamPageHeight, 600);
      made->page_state = 8;
      made->job_flags |= driver::kJobInDocument;
    }
    return made;
  }();
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  driver::DeviceState* state = ZplState();
  if (!state) std::abort();
  fuzz::Constant(state, kParamPrinterType, data[0] & 1 ? 2 : 200);
  fuzz::Constant(state, kParamHumanBC, data[0] & 2 ? 0 : 1);
  std::vector<std::uint8_t> record(data + 1, data + size);  // the payload alone, for ASan
  const int result = driver::EmitBarcodeElement(state, 10, 20, 210, 120, record.data(),
                                                record.size());
  if (result != 0 && result != 1) std::abort();
  driver::DropQueuedCommands(state, true);
  return 0;
}
