// What every definition load a fuzz target makes must give: a definition whose names end within
// their fields, whose font count fits its table and whose papers end their names, or a refusal
// that says why; freeing either leaves no global block behind.
#pragma once

#include <cstring>

#include "common/definitions/printer_definition.h"
#include "win/standin.h"

namespace pella::fuzz {

inline void CheckLoad(bool condition) {
  if (!condition) __builtin_trap();
}

// Checks the result of a load begun when `globals` blocks were live, then frees it.
inline void CheckAndFreeLoad(PrinterDefinition* d, const DefinitionLoadError& error, int full_load,
                             long globals) {
  if (d) {
    CheckLoad(std::memchr(d->model_name, '\0', sizeof d->model_name) != nullptr);
    const std::int32_t fonts = GetPrinterConstant(d, kParamNumFonts);
    CheckLoad(fonts >= 0 && (!full_load || fonts <= d->resolution.font_capacity));
    for (const MemoryCardSlot& slot : d->memory_card_slots)
      CheckLoad(std::memchr(slot.name, '\0', sizeof slot.name) != nullptr && slot.size >= 0);
    const StockPaperList& papers = d->stock_papers;
    CheckLoad(papers.paper_count >= 0 && (papers.paper_count == 0 || papers.papers != nullptr));
    for (int i = 0; i < papers.paper_count; ++i)
      CheckLoad(std::memchr(papers.papers[i].name, '\0', sizeof papers.papers[i].name) != nullptr);
  } else {
    CheckLoad(error.status != DefinitionLoadStatus::kOk && error.reason[0] != '\0');
  }
  FreePrinterDefinition(d);
  CheckLoad(PlatformLiveGlobalBlocks() == globals);
}

}  // namespace pella::fuzz
