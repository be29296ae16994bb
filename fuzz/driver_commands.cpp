// Fuzzes the label application's driver commands: a sequence of records of any bytes sent
// through PASSTHROUGH to a printer of the compiled-in ZPL RFID model in a job the application
// prepared. Every input starts from a fresh DeviceState, so that what earlier records set (any
// job value or printer constant, through 6128) belongs to the input and every finding replays
// alone. Each record is refused or run, and no command reads or writes outside its record.
//
// Input: byte 0 the calls (bit 0: no output buffer, so the driver runs a copy of its own; bit 1:
// the output buffer one byte shorter than the input, which must be refused (a negative code is
// answered 1 first, without running); bit 2: a page is being drawn, so shapes and barcodes reach
// the element code; bit 3: afterwards the RFID output of a page pass and the RFID template
// functions read what the records kept (data blocks, EPC field table, read block), which the
// application may have sent broken); then the records one after another, each as long as its
// own size word says (at least its 6-byte header; the last one takes what is left), each sent
// in a buffer of exactly its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/elements/rfid_output.h"
#include "driver/templates/template_interpreter.h"
#include "fuzz/fuzz_device_state.h"

namespace {

using namespace pella;

// A printer of the compiled-in ZPL RFID model with a 400 x 600 portrait page, in a job the label
// application prepared; a new one for each input.
driver::DeviceState* ZplState() {
  static const bool rooted = [] {
    PlatformSetRoot(fuzz::ScratchFolder().c_str());
    return true;
  }();
  (void)rooted;
  driver::DeviceState* made = test::MakeTestDeviceState("PLZ203R");
  if (made) {
    fuzz::Setting(made, kParamPageWidth, 400);
    fuzz::Setting(made, kParamPageHeight, 600);
    StoreU16(made->devmode + driver::kDevmodeTrailerMode, 3);
    made->job_flags |= driver::kJobInDocument;
    made->element_descriptor.rect = {10, 20, 210, 120};
  }
  return made;
}

// One record through PASSTHROUGH as the flags say.
void SendRecord(driver::DeviceState* state, std::uint8_t flags, const std::uint8_t* bytes,
                std::size_t size) {
  std::vector<std::uint8_t> in(bytes, bytes + size);
  const ULONG in_size = static_cast<ULONG>(in.size());
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(state);
  ULONG answer;
  if (flags & 1) {
    answer = driver::DrvEscape(&surface, 19, in_size, in.empty() ? nullptr : in.data(), 0, nullptr);
  } else {
    const ULONG out_size = flags & 2 && in_size > 0 ? in_size - 1 : in_size;
    std::vector<std::uint8_t> out(out_size);
    answer = driver::DrvEscape(&surface, 19, in_size, in.empty() ? nullptr : in.data(), out_size,
                               out.empty() ? nullptr : out.data());
    // A shorter output buffer is refused; only a record of negative code, which never runs, is
    // answered 1 before the buffers are compared.
    if (out_size != in_size && answer != 0xFFFFFFFFu && answer != 1) std::abort();
  }
  if (answer != 0xFFFFFFFFu && answer > 0x7FFF) std::abort();
}

// Every RFID function over every slot and EPC field row the records may have filled.
constexpr char kRfidReaders[] =
    "{RfField(1)}{RfFldLen(2)}{RfFldLock(4)}{RfFldSize(1)}{SatoRfidLockMask()}{SatoRfidComma(1)}"
    "{RfidReadStoreFieldFormat(-1)}{RfidEPCType(RfField(1))}"
    "{GEFD(0)}{GEFD(1)}{GEFD(2)}{GEFD(3)}{GEFD(4)}{GEFD(5)}{GEFD(6)}{GEFD(7)}"
    "{GetEpcFieldType(6)}{GetEpcFieldLen(7)}{FindEpcField(2, 3)}{FFEF(0)}"
    "{CalcEpcLen(7, 5, 1)}{CalcEpcLenPrt(8, 0)}{CalcEpcLenPrt(9, 1)}";

void ReadRfidRecords(driver::DeviceState* state) {
  unsigned char output[8192];
  std::int32_t error = 0;
  tmpl::ExpandCommandTemplate(state, -1, kRfidReaders, output, sizeof output, &error);
  driver::EmitRfidEncoding(state);
  driver::EmitRfidReadBack(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  test::TestDeviceState state(ZplState());
  if (!state) std::abort();
  state->page_state = data[0] & 4 ? 8 : 1;
  std::size_t at = 1;
  do {
    std::size_t length = size - at;
    if (length >= 6) length = std::clamp<std::size_t>(LoadU16(data + at), 6, length);
    SendRecord(state.get(), data[0], data + at, length);
    at += length;
  } while (at < size);
  if (data[0] & 8) ReadRfidRecords(state.get());
  driver::DropQueuedCommands(state.get(), true);
  return 0;
}
