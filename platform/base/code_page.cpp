// MultiByteToWideChar and WideCharToMultiByte over the generated single-byte tables and UTF-8.
// The ANSI code page is 1252 unless the host configures another.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "code_page_tables.h"
#include "win/base.h"
#include "win/standin.h"

namespace pella::platform {

const CodePageTable* FindCodePage(unsigned code_page) {
  for (int i = 0; i < kCodePageTableCount; ++i)
    if (kCodePageTables[i].code_page == code_page) return &kCodePageTables[i];
  return nullptr;
}

}  // namespace pella::platform

namespace {

std::atomic<UINT> g_ansi_code_page{1252};
constexpr UINT kOemCodePage = 437;

UINT ResolveCodePage(UINT code_page) {
  if (code_page == CP_ACP) return g_ansi_code_page.load();
  if (code_page == CP_OEMCP) return kOemCodePage;
  return code_page;
}

// Decodes one UTF-8 sequence; a malformed byte becomes U+FFFD and advances by one.
char32_t DecodeUtf8(const unsigned char* s, int length, int* used) {
  unsigned char b = s[0];
  int need = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  *used = 1;
  if (need == 0) return b;
  if (need < 0 || need > length - 1) return 0xFFFD;  // stray or cut-off sequence
  char32_t cp = b & (0x3F >> need);
  for (int i = 1; i <= need; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  *used = need + 1;
  return cp;
}

// Appends units to the output while they fit; returns false once the output is full.
bool PutWide(WCHAR* out, int out_length, int* written, const WCHAR* units, int count) {
  if (out_length == 0) {  // size query
    *written += count;
    return true;
  }
  if (*written + count > out_length) return false;
  for (int i = 0; i < count; ++i) out[*written + i] = units[i];
  *written += count;
  return true;
}

bool PutBytes(char* out, int out_length, int* written, const char* bytes, int count) {
  if (out_length == 0) {
    *written += count;
    return true;
  }
  if (*written + count > out_length) return false;
  std::memcpy(out + *written, bytes, count);
  *written += count;
  return true;
}

// A table's bytes ordered by the unit they stand for, then by byte value.
struct ReverseEntry {
  char16_t unit;       // UTF-16 code unit
  unsigned char byte;  // byte of the table that gives it
};
using ReverseTable = std::array<ReverseEntry, 256>;

// The lowest byte of the table that stands for the unit, or -1. The reverse tables of every
// code page are built once, on first use, so a conversion costs a binary search a unit.
int LowestByteFor(const pella::platform::CodePageTable* table, char16_t unit) {
  static const std::vector<ReverseTable> reverse = [] {
    std::vector<ReverseTable> tables(
        static_cast<std::size_t>(pella::platform::kCodePageTableCount));
    for (std::size_t t = 0; t < tables.size(); ++t) {
      for (int b = 0; b < 256; ++b)
        tables[t][static_cast<std::size_t>(b)] = {pella::platform::kCodePageTables[t].to_unicode[b],
                                                  static_cast<unsigned char>(b)};
      std::sort(tables[t].begin(), tables[t].end(),
                [](const ReverseEntry& a, const ReverseEntry& b) {
                  return a.unit != b.unit ? a.unit < b.unit : a.byte < b.byte;
                });
    }
    return tables;
  }();
  const ReverseTable& entries =
      reverse[static_cast<std::size_t>(table - pella::platform::kCodePageTables)];
  const auto* found = std::lower_bound(
      entries.begin(), entries.end(), unit,
      [](const ReverseEntry& entry, char16_t wanted) { return entry.unit < wanted; });
  return found != entries.end() && found->unit == unit ? found->byte : -1;
}

int WideLength(const WCHAR* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

extern "C" {

UINT GetACP() {
  return g_ansi_code_page.load();
}
UINT GetOEMCP() {
  return kOemCodePage;
}

BOOL PlatformSetAnsiCodePage(UINT code_page) {
  if (!pella::platform::FindCodePage(code_page)) return FALSE;
  g_ansi_code_page = code_page;
  return TRUE;
}

int MultiByteToWideChar(UINT code_page, DWORD, LPCSTR source, int source_length, LPWSTR out,
                        int out_length) {
  if (!source || source_length == 0 || out_length < 0 || (out_length > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (source_length < 0) source_length = static_cast<int>(std::strlen(source)) + 1;
  UINT cp = ResolveCodePage(code_page);
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  int written = 0;
  if (cp == CP_UTF8) {
    for (int i = 0; i < source_length;) {
      int used = 1;
      char32_t c = DecodeUtf8(bytes + i, source_length - i, &used);
      WCHAR units[2];
      int count = 1;
      if (c >= 0x10000) {
        c -= 0x10000;
        units[0] = static_cast<WCHAR>(0xD800 + (c >> 10));
        units[1] = static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
        count = 2;
      } else {
        units[0] = static_cast<WCHAR>(c);
      }
      if (!PutWide(out, out_length, &written, units, count)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      i += used;
    }
    return written;
  }
  const auto* table = pella::platform::FindCodePage(cp);
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (int i = 0; i < source_length; ++i) {
    WCHAR unit = table->to_unicode[bytes[i]];
    if (!PutWide(out, out_length, &written, &unit, 1)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
  }
  return written;
}

int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR source, int source_length, LPSTR out,
                        int out_length, LPCSTR default_char, BOOL* used_default_char) {
  if (!source || source_length == 0 || out_length < 0 || (out_length > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (source_length < 0) source_length = WideLength(source) + 1;
  if (used_default_char) *used_default_char = FALSE;
  UINT cp = ResolveCodePage(code_page);
  int written = 0;
  if (cp == CP_UTF8) {
    for (int i = 0; i < source_length; ++i) {
      char32_t c = source[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < source_length && source[i + 1] >= 0xDC00 &&
          source[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (source[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;
      }
      char bytes[4];
      int count;
      if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
        count = 1;
      } else if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        count = 2;
      } else if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        count = 3;
      } else {
        bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        count = 4;
      }
      if (!PutBytes(out, out_length, &written, bytes, count)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
    }
    return written;
  }
  const auto* table = pella::platform::FindCodePage(cp);
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char fallback = default_char ? default_char[0] : '?';
  for (int i = 0; i < source_length; ++i) {
    char byte = fallback;
    bool found = false;
    // Code points below 0x80 are the same in every table; others are looked up.
    if (source[i] < 0x80 && table->to_unicode[source[i]] == source[i]) {
      byte = static_cast<char>(source[i]);
      found = true;
    } else {
      int b = LowestByteFor(table, source[i]);
      if (b >= 0) {
        byte = static_cast<char>(b);
        found = true;
      }
    }
    if (!found && used_default_char) *used_default_char = TRUE;
    if (!PutBytes(out, out_length, &written, &byte, 1)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
  }
  return written;
}

}  // extern "C"
