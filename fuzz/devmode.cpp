// Fuzzes the device-mode code with arbitrary bytes as an application's or another driver
// version's device mode: the checks, the job-setting and card-name reads, the conversion through
// the trailer in both directions, the version copy, the merge into a default device mode and the
// paper selection. The device mode is a block of exactly its bytes, so the sanitizers see any
// access beyond it. The first input byte chooses which parts of the header and trailer are made
// to match, so that the deeper paths are reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/stock_papers.h"
#include "fuzz/fuzz_devmode.h"

namespace {

using namespace pella;
using namespace pella::fuzz;

DriverDevmode DefaultDevMode() {
  DriverDevmode devmode;
  BuildDefaultDevMode(devmode.bytes, u"Fuzz Printer", Definition());
  return devmode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t selector = data[0];
  ++data;
  --size;
  if (size < 72) return 0;
  auto block = std::make_unique<std::uint8_t[]>(size);
  std::uint8_t* dm = block.get();
  std::memcpy(dm, data, size);

  ShapeDevMode(selector, dm, size);
  Check(DevModeFitsBuffer(dm, size));

  // Checking changes nothing.
  auto before = std::make_unique<std::uint8_t[]>(size);
  std::memcpy(before.get(), dm, size);
  IsPrivateDevModeValid(dm);
  HasLabelAppSignature(dm);
  IsLabelAppDevMode(dm);
  CheckDevModeChecksum(dm);
  for (int id = 298; id <= 460; ++id) GetDevModeSetting(dm, id);
  char name[80];
  for (int slot = 0; slot < 4; ++slot) GetDevModeCardName(dm, slot, name, sizeof name);
  MaxLabelHeight(Definition(), dm);
  Check(std::memcmp(before.get(), dm, size) == 0);

  // Into a default device mode: it stays a full, valid driver device mode.
  DriverDevmode target = DefaultDevMode();
  ConvertPrivateDevMode(dm, target.bytes);
  Check(IsDriverDevMode(target.bytes));
  target = DefaultDevMode();
  CopyDevMode(dm, target.bytes, 1);
  Check(IsDriverDevMode(target.bytes) && CheckDevModeChecksum(target.bytes));
  target = DefaultDevMode();
  MergeDevMode(target.bytes, dm, nullptr, Definition());
  Check(IsDriverDevMode(target.bytes) && CheckDevModeChecksum(target.bytes));

  // Out of a default device mode into the fuzzed one, then the writers on it.
  const DriverDevmode source = DefaultDevMode();
  ConvertPrivateDevMode(source.bytes, dm);
  CopyDevMode(source.bytes, dm, 1);
  StockPaper paper{};
  SelectDevModePaper(nullptr, Definition(), dm, &paper, 1);
  for (int id = 300; id <= 406; id += 7) SetDevModeSetting(dm, id, id);
  SetDevModeCardName(dm, 1, "CARD");
  ApplyDevModeLanguage(dm);
  if (StampDevModeChecksum(dm) || IsDriverDevModeVersion(dm)) {
    // A device mode the stamp reached now carries a checksum that passes.
    if (DevModeTotalSize(dm) >= kPdmTrailerMode + 2) Check(CheckDevModeChecksum(dm) == 1);
  }
  Check(DevModeFitsBuffer(dm, size));
  return 0;
}
