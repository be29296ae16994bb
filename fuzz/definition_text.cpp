// Fuzzes loading a whole printer definition written as INI text: every count, line and table the
// loader reads comes from the input. A load either fails or gives a definition whose tables hold
// what their counts say; either way freeing it leaves nothing behind. Bit 0 of the input's length
// chooses the full load (the driver) or the counting load (the configuration library), so that an
// input costs one load. The comma-separated field reader and the escape decoder also run over
// every line of the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "fuzz/fuzz_files.h"
#include "win/standin.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Reads every field of a line; the position must move forward until the line is used up.
void SplitLine(const std::string& line) {
  char field[16];
  int position = 0;
  auto length = static_cast<int>(line.size());
  for (int fields = 0; position <= length; ++fields) {
    int before = position;
    pella::NextCsvField(line.c_str(), field, sizeof field, &position);
    Check(position > before && std::strlen(field) < sizeof field && fields <= length);
  }
  char decoded[24];
  Check(pella::DecodeEscapedText(line.c_str(), decoded, sizeof decoded) < 24);
}

void LoadAndFree(const char* path, int full_load) {
  long globals = PlatformLiveGlobalBlocks();
  pella::DefinitionLoadError error{};
  pella::PrinterDefinition* d =
      pella::LoadPrinterDefinitionFromText(nullptr, path, nullptr, full_load, &error);
  if (d) {
    const pella::ResolutionRecord& r = d->resolution;
    for (int id = 0; id <= 76; ++id) Check(std::strlen(pella::GetTemplateText(d, id)) < 5400);
    Check(r.template_pool_size < pella::kTemplatePoolLimit);
    std::int32_t fonts = pella::GetPrinterConstant(d, pella::kParamNumFonts);
    Check(fonts >= 0 && fonts <= (full_load ? r.font_capacity : 0));
    for (int i = 0; i < r.barcode_count; ++i) Check(r.barcodes[i].name[19] == '\0');
    for (int i = 0; i < d->date_pictures.count; ++i)
      Check(std::strlen(d->date_pictures.entries[i].text) < 32);
  } else {
    Check(error.status != pella::DefinitionLoadStatus::kOk && error.reason[0] != '\0');
  }
  pella::FreePrinterDefinition(d);
  Check(PlatformLiveGlobalBlocks() == globals);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string path = pella::fuzz::WriteScratchFile("model.ini", input.data(), input.size());
  std::string windows = pella::platform::ToWindowsPath(path);
  LoadAndFree(windows.c_str(), static_cast<int>(size & 1));
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(start, end - start);
    SplitLine(line.c_str());  // up to a NUL, as the readers see it
    start = end + 1;
  }
  return 0;
}
