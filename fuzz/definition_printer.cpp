// Fuzzes loading the compiled-in model for a printer whose data the input gives (records as in
// fuzz_printer.h): the five settings the printer's data may override, the stock papers and the
// barcode and command fonts it may keep. Bit 0 of the input's length chooses the full load (the
// driver) or the counting load (the configuration library).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_definition_load.h"
#include "fuzz/fuzz_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pella;
  HANDLE printer = fuzz::FuzzPrinter();
  fuzz::CheckLoad(printer != nullptr);
  fuzz::WithPrinterData(printer, data, size, [&] {
    const int full_load = static_cast<int>(size & 1);
    const long globals = PlatformLiveGlobalBlocks();
    DefinitionLoadError error{};
    PrinterDefinition* d =
        LoadPrinterDefinition(printer, u"C:\\Drivers\\PLZ203.DAT", nullptr, full_load, &error);
    fuzz::CheckAndFreeLoad(d, error, full_load, globals);
  });
  return 0;
}
