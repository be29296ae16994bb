// Fuzzes the configuration library's spooler-side checks with arbitrary bytes as the device
// mode an application or the spooler hands it: the job check (which must change nothing), the
// label application's validity rule, the conversions of every mode into outputs of the byte
// count they were given (which must be written only within it), the copy-and-validate of the
// document sheet's commit, and the list of papers that fit. The device mode and every output
// are blocks of exactly their bytes, so the sanitizers see any access beyond them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "config/capabilities.h"
#include "config/device_mode_checks.h"
#include "fuzz/fuzz_devmode.h"

namespace {

using namespace pella;
using namespace pella::config;
using namespace pella::fuzz;

// An output of `count` bytes that starts as a default device mode cut to that size.
std::vector<std::uint8_t> Output(std::size_t count) {
  DriverDevmode fresh;
  BuildDefaultDevMode(fresh.bytes, u"Fuzz Printer", Definition());
  std::vector<std::uint8_t> output(count);
  if (count)
    std::memcpy(output.data(), fresh.bytes, std::min<std::size_t>(count, kDriverDevModeSize));
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t selector = data[0];
  // The byte count the caller claims for its output: short, exact or generous.
  const std::size_t output_size = static_cast<std::size_t>(data[1]) * 8;
  data += 2;
  size -= 2;
  if (size < 72) return 0;
  auto block = std::make_unique<std::uint8_t[]>(size);
  std::uint8_t* dm = block.get();
  std::memcpy(dm, data, size);
  ShapeDevMode(selector, dm, size);
  Check(DevModeFitsBuffer(dm, size));

  // Checking changes nothing.
  auto before = std::make_unique<std::uint8_t[]>(size);
  std::memcpy(before.get(), dm, size);
  CheckJobDevMode(nullptr, Definition(), dm);
  bool valid = SignedDevModeIsValid(dm);
  StockPaperList list;
  StockPaperListInit(&list);
  EnumerateStocks(Definition(), &list, dm, nullptr, nullptr, nullptr);
  Check(std::memcmp(before.get(), dm, size) == 0);

  // Conversions into outputs of the size claimed: nothing lands beyond it.
  if (valid) {
    for (DWORD mode :
         {DWORD{CDM_CONVERT}, DWORD{CDM_CONVERT351}, DWORD{CDM_DRIVER_DEFAULT}, DWORD{3}}) {
      std::vector<std::uint8_t> output = Output(output_size);
      DWORD count = static_cast<DWORD>(output.size());
      ConvertDevModeHelper(dm, output.empty() ? nullptr : output.data(), &count, mode,
                           kConversionVersions);
    }
  }
  // The commit's copy: the target holds the source's declared bytes.
  std::vector<std::uint8_t> target(std::max<std::size_t>(size, kDriverDevModeSize));
  DriverDevmode reference;
  BuildDefaultDevMode(reference.bytes, u"Fuzz Printer", Definition());
  CopyAndValidateDevmode(dm, reference.bytes, target.data());
  return 0;
}
