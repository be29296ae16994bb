// The printer's stock papers: label papers of fixed size kept in the printer's data, imported
// once from the paper file beside the data file. This holds the list a definition carries; the
// import, the paper codes and the paper selection join it here.
#pragma once

#include <cstdint>

namespace pella {

struct PrinterDefinition;

constexpr int kStockPaperSize = 236;      // bytes of one stored StockPaper record
constexpr int kPaperKindRecordSize = 136;  // bytes of one paper-kind record

// The stock papers of a printer, entry 0 being the user-defined paper (not stored).
struct StockPaperList {
  void* kind_block;           // block of paper kinds (global allocator), or null
  void* paper_block;          // block of papers (global allocator), or null
  std::int32_t constant_a;    // always 3
  std::int32_t constant_b;    // always 6
  std::int32_t kind_count;
  std::uint8_t* kinds;        // kind_count records of kPaperKindRecordSize bytes (in kind_block)
  std::int32_t paper_count;
  std::uint8_t* papers;       // paper_count records of kStockPaperSize bytes (in paper_block)
  std::int32_t valid;         // result of the last read
};

// Sets the list to empty (no blocks, constants 3 and 6).
void StockPaperListInit(StockPaperList* list);
// Frees both blocks and empties the list.
void StockPaperListFree(StockPaperList* list);
// Reads the printer's stock papers into the definition's list; 1 on success, also when there
// are none.
int LoadStockPapers(PrinterDefinition* definition, StockPaperList* list, const char* data_file);

}  // namespace pella
