// Fuzzes DrvEnablePDEV with arbitrary bytes as the job's device mode: the label-application
// check, the merge into the model's default, the page geometry from whatever sizes, margins and
// resolutions the device mode carries, GDIINFO and DEVINFO, and the release. The device mode is
// a block of exactly its bytes, so the sanitizers see any access beyond it; every enable must
// leave no heap or global block behind. The first input byte chooses which parts of the header
// and trailer are made to match, so that the deeper paths are reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/definitions/device_mode.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/driver_entry.h"
#include "fuzz/fuzz_printer.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace {

using namespace pella;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void Put16(std::uint8_t* bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A printer of the compiled-in model in a spooler of its own, and the driver bound once.
HANDLE Printer() {
  static HANDLE printer = [] {
    HANDLE handle = fuzz::FuzzPrinter();
    Check(handle != nullptr);
    DRVENABLEDATA data{};
    Check(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data));
    return handle;
  }();
  return printer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HANDLE printer = Printer();
  if (size < 1) return 0;
  std::uint8_t shape = data[0];
  std::size_t length = size - 1;
  if (length < kDmDriverExtra + 2) return 0;
  auto devmode = std::make_unique<std::uint8_t[]>(length);
  std::memcpy(devmode.get(), data + 1, length);
  std::uint8_t* d = devmode.get();
  // Bit 0: a driver device mode's header (sizes that fit the bytes); bit 1: the PRNP tag;
  // bit 2: the trailer's TPMR tag and the signature at the end of the private part.
  if (shape & 1) {
    Put16(d, kDmSpecVersion, kDevModeSpecVersion);
    Put16(d, kDmDriverVersion, kDevModeDriverVersion);
    Put16(d, kDmSize, kPublicDevModeSize);
    Put16(
        d, kDmDriverExtra,
        static_cast<std::uint16_t>(length > kPublicDevModeSize ? length - kPublicDevModeSize : 0));
  }
  if ((shape & 2) && length >= kPdmTag + 4) std::memcpy(d + kPdmTag, "PRNP", 4);
  if (!DevModeFitsBuffer(d, length)) return 0;
  std::size_t end = DevModeTotalSize(d);
  if ((shape & 4) && end >= kPublicDevModeSize + kTrailerSize) {
    std::memcpy(d + end - kTrailerTag, "TPMR", 4);
    std::memcpy(d + end - kTrailerSignature, kLabelAppSignature1, kSignatureSize);
  }

  long heaps = PlatformLiveHeaps(), globals = PlatformLiveGlobalBlocks();
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF patterns[6] = {};
  char16_t name[] = u"fuzz";
  DHPDEV pdev = driver::DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(d), nullptr, 6, patterns,
                                      sizeof gdi, &gdi, sizeof dev, &dev, nullptr, name, printer);
  if (pdev) {
    driver::DrvCompletePDEV(pdev, nullptr);
    driver::DrvDisablePDEV(pdev);
  }
  Check(PlatformLiveHeaps() == heaps && PlatformLiveGlobalBlocks() == globals);
  return 0;
}
