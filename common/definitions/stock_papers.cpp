// The stock-paper list of a definition. Reading papers from the printer's data is not wired in
// yet: every printer has only the user-defined paper.
#include "common/definitions/stock_papers.h"

#include "win/base.h"

namespace pella {

void StockPaperListInit(StockPaperList* list) {
  if (!list) return;
  *list = StockPaperList{};
  list->constant_a = 3;
  list->constant_b = 6;
}

void StockPaperListFree(StockPaperList* list) {
  if (!list) return;
  if (list->kind_block) GlobalFree(list->kind_block);
  if (list->paper_block) GlobalFree(list->paper_block);
  StockPaperListInit(list);
}

int LoadStockPapers(PrinterDefinition* /*definition*/, StockPaperList* list,
                    const char* /*data_file*/) {
  StockPaperListInit(list);
  if (list) list->valid = 1;
  return 1;
}

}  // namespace pella
