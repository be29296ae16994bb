// Glyph sets: which Unicode characters a font has and their glyph handles. The sets of the
// single-byte code pages come from the code-page tables generated at build time, so nobody
// types a mapping by hand; a character's glyph handle is its code-page byte.
#include <algorithm>
#include <cstring>

#include "code_page_tables.h"
#include "engine_objects.h"

namespace pella::platform::gdi {

FD_GLYPHSET* BuildGlyphSet(const std::vector<std::pair<WCHAR, HGLYPH>>& pairs,
                           bool unicode_handles) {
  // Runs of consecutive characters.
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // first pair, pair count
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (!runs.empty() && pairs[i].first == pairs[i - 1].first + 1 && runs.back().second < 0xFFFF)
      ++runs.back().second;
    else
      runs.push_back({i, 1});
  }
  std::size_t header =
      offsetof(FD_GLYPHSET, awcrun) + std::max<std::size_t>(runs.size(), 1) * sizeof(WCRUN);
  std::size_t handles = unicode_handles ? 0 : pairs.size();
  std::size_t size = header + handles * sizeof(HGLYPH);
  auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, size));
  if (!set) return nullptr;
  set->cjThis = static_cast<ULONG>(size);
  set->flAccel = unicode_handles ? GS_UNICODE_HANDLES : 0;
  set->cGlyphsSupported = static_cast<ULONG>(pairs.size());
  set->cRuns = static_cast<ULONG>(runs.size());
  auto* handle_array = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + header);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    WCRUN& run = set->awcrun[r];
    run.wcLow = pairs[runs[r].first].first;
    run.cGlyphs = static_cast<USHORT>(runs[r].second);
    if (unicode_handles) {
      run.phg = nullptr;
      continue;
    }
    run.phg = handle_array + runs[r].first;
    for (std::size_t k = 0; k < runs[r].second; ++k) run.phg[k] = pairs[runs[r].first + k].second;
  }
  return set;
}

}  // namespace pella::platform::gdi

extern "C" {

FD_GLYPHSET* EngComputeGlyphSet(INT code_page, INT first, INT count) {
  UINT page = code_page == static_cast<INT>(CP_ACP) ? GetACP() : static_cast<UINT>(code_page);
  const pella::platform::CodePageTable* table = pella::platform::FindCodePage(page);
  if (!table || first < 0 || count <= 0 || first + count > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::pair<WCHAR, HGLYPH>> pairs;
  for (INT byte = first; byte < first + count; ++byte)
    pairs.push_back({table->to_unicode[byte], static_cast<HGLYPH>(byte)});
  // Sorted by character; where two bytes give one character the lower byte keeps it.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              pairs.end());
  return pella::platform::gdi::BuildGlyphSet(pairs, false);
}

}  // extern "C"
