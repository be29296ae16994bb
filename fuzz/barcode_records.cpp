// Fuzzes the barcode record readers and builders: a barcode element record of any bytes, read
// only within its payload; the same bytes as text turned into Code 128 values in each set and
// written in every notation; and a check digit added for every barcode id. Checks that a read
// record's data and texts lie within the payload, that built values are Code 128 values whose
// check value is right, that no notation writes past the room it is given, and that a check
// digit adds at most two bytes and never passes the capacity. The record is then emitted as a
// barcode element on a printer of the compiled-in ZPL model (its barcode list and templates),
// under the printer family byte 0 chooses: refused or queued, never read or written outside.
//
// Input: byte 0 the barcode id for the check digit and the printer family (bit 0: a SATO type,
// bit 1: the printer labels no barcode itself, so the driver adds the readable line); the rest
// is the record and the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/elements/barcode_check_digits.h"
#include "driver/elements/barcode_elements.h"
#include "driver/elements/barcode_records.h"
#include "driver/elements/code128.h"
#include "fuzz/fuzz_device_state.h"

namespace {

using namespace pella;
using namespace pella::driver;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Within(const void* p, std::size_t n, const std::uint8_t* base, std::size_t size) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return n == 0 || (b >= base && b + n <= base + size);
}

void FuzzRecord(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> exact(data, data + size);  // the payload alone, so ASan sees overruns
  BarcodeRecord record;
  if (ReadBarcodeRecord(exact.data(), exact.size(), &record) != kRecordOk) return;
  Check(record.data_length >= 0);
  Check(Within(record.data, static_cast<std::size_t>(record.data_length), exact.data(), size));
  for (const auto& text : {record.postal_code, record.country_code, record.service_class})
    Check(Within(text.data(), text.size(), exact.data(), size));
}

void FuzzCode128(const std::uint8_t* text, std::size_t size) {
  const auto length = static_cast<std::int32_t>(size);
  std::vector<unsigned char> values(2 * size + 2);
  for (std::int32_t set = kCode128SetA; set <= kCode128SetAuto; ++set) {
    const std::int32_t n = BuildCode128Values(text, length, values.data(),
                                              static_cast<std::int32_t>(values.size()), set);
    if (n == kCode128Refused) continue;
    Check(n >= 2 && n <= static_cast<std::int32_t>(values.size()));
    std::int32_t sum = values[0];
    for (std::int32_t i = 1; i + 1 < n; ++i) sum += values[i] * i;
    Check(values[n - 1] == sum % 103);
    for (std::int32_t i = 0; i < n; ++i) Check(values[i] <= kCode128MaxValue);
    for (std::int32_t notation = 0; notation <= kNotationCount; ++notation) {
      // Room for exactly the promised bytes, on the heap so ASan sees a write past it.
      std::vector<unsigned char> out(static_cast<std::size_t>(n) * kCode128BytesPerValue);
      const std::int32_t written = ConvertCode128Values(out.data(), values.data(), n, notation, 26);
      Check(written >= 0 && written <= static_cast<std::int32_t>(out.size()));
    }
  }
  // The raw bytes as a value stream: refused or written within its room.
  if (size > 0) {
    std::vector<unsigned char> out(size * kCode128BytesPerValue);
    const std::int32_t written = ConvertCode128Values(out.data(), text, length, 0, 11);
    Check(written == kCode128Refused ||
          (written >= 0 && written <= static_cast<std::int32_t>(out.size())));
  }
}

void FuzzCheckDigit(std::int32_t barcode_id, const std::uint8_t* text, std::size_t size) {
  for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
    std::vector<unsigned char> buffer(text, text + size);
    buffer.resize(size + room);
    const std::int32_t n = AddCheckDigit(barcode_id, buffer.data(), static_cast<std::int32_t>(size),
                                         static_cast<std::int32_t>(buffer.size()));
    Check(n >= static_cast<std::int32_t>(size) && n <= static_cast<std::int32_t>(buffer.size()));
    Check(n <= static_cast<std::int32_t>(size) + 2);
  }
}

// A printer of the compiled-in ZPL model with a 400 x 600 portrait page in a document.
driver::DeviceState* ZplState() {
  static driver::DeviceState* state = [] {
    PlatformSetRoot(pella::fuzz::ScratchFolder().c_str());
    driver::DeviceState* made = pella::test::MakeTestDeviceState("PLZ203");
    if (made) {
      pella::fuzz::Setting(made, kParamPageWidth, 400);
      pella::fuzz::Setting(made, kParamPageHeight, 600);
      made->page_state = 8;
      made->job_flags |= driver::kJobInDocument;
    }
    return made;
  }();
  return state;
}

void FuzzEmit(std::uint8_t family, const std::uint8_t* data, std::size_t size) {
  driver::DeviceState* state = ZplState();
  if (!state) std::abort();
  pella::fuzz::Constant(state, kParamPrinterType, family & 1 ? 2 : 200);
  pella::fuzz::Constant(state, kParamHumanBC, family & 2 ? 0 : 1);
  std::vector<std::uint8_t> exact(data, data + size);
  const int result = EmitBarcodeElement(state, 10, 20, 210, 120, exact.data(), exact.size());
  Check(result == 0 || result == 1);
  driver::DropQueuedCommands(state, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  FuzzRecord(data + 1, size - 1);
  FuzzCode128(data + 1, size - 1);
  FuzzCheckDigit(data[0], data + 1, size - 1);
  FuzzEmit(data[0], data + 1, size - 1);
  return 0;
}
