// Fuzzes the readers of what a printer keeps in its data: the stock papers (StockNum and each
// paper's stored record), the barcode fonts and the command fonts, with values of any type and
// size written as the input's records say (see fuzz_printer.h). The readers take only values of
// the right type and size, fill no more than the room given, and end every name. The input's
// first bytes are also decoded as a stored paper record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "common/definitions/companion_files.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/stock_papers.h"
#include "fuzz/fuzz_printer.h"

namespace {

using namespace pella;

constexpr int kFontRoom = fuzz::kPrinterDataEntries + 1;  // one more than any list can fill

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckPaper(const StockPaper& paper) {
  Check(std::memchr(paper.name, '\0', sizeof paper.name) != nullptr);
}

// Reads the stock papers and the font lists the printer's data holds.
void ReadPrinterData(HANDLE printer) {
  long globals = PlatformLiveGlobalBlocks();

  auto* d = new (GlobalAlloc(GPTR, sizeof(PrinterDefinition))) PrinterDefinition{};
  d->printer = printer;
  StockPaperListInit(&d->stock_papers);

  // The counting pass, then the reading pass into blocks of the counted size.
  StockPaperList list;
  StockPaperListInit(&list);
  Check(ReadStockPapers(d, &list) == 1);
  Check(list.paper_count >= 0 && list.paper_count <= kMaxStockPapers);
  const int counted = list.paper_count;
  if (StockPaperListAlloc(&list)) {
    ReadStockPapers(d, &list);
    Check(list.paper_count >= 0 && list.paper_count <= counted);
    for (int i = 0; i < list.paper_count; ++i) CheckPaper(list.papers[i]);
    StockPaperListFree(&list);
  }

  // The font lists, each read into exactly the room it is given.
  std::vector<FontRecord> fonts(kFontRoom);
  std::vector<std::uint8_t> records40(kFontRoom * kBarcodeFontRecordSize);
  std::vector<std::uint8_t> records108(kFontRoom * kBarcodeFontStoredSize);
  std::vector<std::uint8_t> records528(kFontRoom * kCommandFontRecordSize);
  int taken = LoadBarcodeFontsFromPrinterData(d, fonts.data(), records40.data(), records108.data(),
                                              kFontRoom);
  Check(taken >= 0 && taken <= kFontRoom);
  for (int i = 0; i < taken; ++i) Check(fonts[i].family[sizeof fonts[i].family - 1] == '\0');
  taken = LoadCommandFontsFromPrinterData(d, fonts.data(), records528.data(), kFontRoom);
  Check(taken >= 0 && taken <= kFontRoom);
  for (int i = 0; i < taken; ++i) Check(fonts[i].family[sizeof fonts[i].family - 1] == '\0');
  d->~PrinterDefinition();
  GlobalFree(d);
  Check(PlatformLiveGlobalBlocks() == globals);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HANDLE printer = fuzz::FuzzPrinter();
  Check(printer != nullptr);
  fuzz::WithPrinterData(printer, data, size, [&] { ReadPrinterData(printer); });

  std::uint8_t record[kStockPaperSize] = {};
  std::memcpy(record, data, std::min(size, sizeof record));
  StockPaper paper{};
  DecodeStockPaper(record, &paper);
  CheckPaper(paper);
  return 0;
}
