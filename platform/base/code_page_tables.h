// Single-byte code pages as tables of 256 UTF-16 code units, generated at build time.
#pragma once

namespace pella::platform {

struct CodePageTable {
  unsigned code_page;         // Windows code-page number
  const char16_t* to_unicode;  // byte -> UTF-16 code unit
};

extern const CodePageTable kCodePageTables[];
extern const int kCodePageTableCount;

// The table of a code page, or null when the stand-in does not know it.
const CodePageTable* FindCodePage(unsigned code_page);

}  // namespace pella::platform
