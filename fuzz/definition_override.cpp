// Fuzzes loading a printer whose data file names no compiled-in model: the file is read from disk
// for its [FileInfo] Base, the model it names is loaded, and the file's settings are applied over
// it. The input is that file; bit 0 of its length chooses the full load (the driver) or the
// counting load (the configuration library).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_definition_load.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pella;
  static const std::u16string path =
      platform::Utf8ToWide(platform::ToWindowsPath(fuzz::ScratchFolder() + "/SHOP.DAT"));
  fuzz::WriteScratchFile("SHOP.DAT", data, size);
  const int full_load = static_cast<int>(size & 1);
  const long globals = PlatformLiveGlobalBlocks();
  DefinitionLoadError error{};
  PrinterDefinition* d = LoadPrinterDefinition(nullptr, path.c_str(), nullptr, full_load, &error);
  fuzz::CheckAndFreeLoad(d, error, full_load, globals);
  return 0;
}
