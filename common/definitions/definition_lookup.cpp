// Definition sources and lookup: the compiled tables with their override entry and '#'
// includes, the build values, the configuration library's binding to the driver's tables, the
// INI lookup through the one-file cache, and data-file and companion-file paths.
#include "common/definitions/definition_lookup.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "common/util/containers.h"
#include "common/util/text.h"

namespace pella {

namespace {

// How deep '#' includes may lead before a lookup gives up: the compiler refuses cycles, this
// keeps a table that was not compiled by it from looping.
constexpr int kMaxIncludeDepth = 8;
constexpr int kIniPathCapacity = 256;     // bytes of the cached path, NUL included
constexpr int kIniSectionCapacity = 100;  // bytes of the remembered section name
constexpr int kIniLinesInitial = 500;
constexpr int kIniLinesGrowStep = 100;
constexpr int kIniHeapInitialSize = 8192;

std::atomic<HMODULE> g_bound_module{nullptr};

using GetCDatStructureFn = int (*)(const CompiledDefinition* const**, int*);
using InstallDefineFn = int (*)(std::uint32_t, const char**);

// ---- Compiled lookup ----

const char* PoolText(const CompiledDefinition* entry, std::uint32_t offset) {
  return reinterpret_cast<const char*>(entry->pool) + offset;
}

// Binary search as the tables were sorted: an equal name ends it; a greater record name moves
// the upper bound to the midpoint, anything else the lower bound past it.
int FindSection(const CompiledDefinition* entry, const char* name) {
  // A load asks for the keys of one section after another: the section found last is tried
  // first (its name is checked, so a changed table is never misread; equal names are equal
  // bytes, which the C library compares fastest).
  thread_local const CompiledDefinition* last_entry = nullptr;
  thread_local int last_section = 0;
  if (entry == last_entry && last_section < entry->section_count &&
      std::strcmp(PoolText(entry, entry->sections[last_section].name_offset), name) == 0)
    return last_section;
  int lo = 0, hi = entry->section_count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int cmp = CompareDefinitionNames(PoolText(entry, entry->sections[mid].name_offset), name);
    if (cmp == 0) {
      last_entry = entry;
      last_section = mid;
      return mid;
    }
    if (cmp > 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return -1;
}

int FindKey(const CompiledDefinition* entry, const SectionIndex& section, const char* name) {
  auto lo = static_cast<std::int64_t>(section.first_key);
  auto hi = static_cast<std::int64_t>(section.end_key);
  while (lo < hi) {
    std::int64_t mid = (lo + hi) / 2;
    int cmp = CompareDefinitionNames(PoolText(entry, entry->key_offsets[mid]), name);
    if (cmp == 0) return static_cast<int>(mid);
    if (cmp > 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return -1;
}

// Where the value of key index k lies in the pool.
DefinitionSectionValues::Found ValueOf(const CompiledDefinition* entry, std::uint32_t k) {
  std::uint32_t start = entry->key_offsets[k];
  std::uint32_t next = entry->key_offsets[k + 1];
  const char* key = PoolText(entry, start);
  auto key_length = static_cast<std::int64_t>(std::strlen(key));
  return {key + key_length + 1, static_cast<std::int64_t>(next) - start - (key_length + 1)};
}

// Copies a compiled value into the buffer; returns the bytes copied + 1.
int CopyFound(const DefinitionSectionValues::Found& value, char* buffer,
              std::uint16_t buffer_length) {
  std::int64_t n = value.bytes;
  if (n < 0) n = 0;
  if (n > buffer_length) n = buffer_length;
  if (n > 0) {
    std::memcpy(buffer, value.text, static_cast<std::size_t>(n));
    buffer[n - 1] = '\0';  // a cut value loses its last byte to the terminator
  }
  return static_cast<int>(n) + 1;
}

// Calls `follow(m)` for each '#' include of the section `record` of `entry`, in key order, with m
// the first model entry of the name the include gives, until `follow` returns true. Includes are
// keys of the section whose names begin with '#'; they sort together, from the first name not
// before "#" on.
template <typename Follow>
bool FollowIncludes(const CompiledDefinition* const* table, int count,
                    const CompiledDefinition* entry, const SectionIndex& record, Follow follow) {
  std::uint32_t first = record.first_key;
  for (std::uint32_t end = record.end_key; first < end;) {
    const std::uint32_t mid = first + (end - first) / 2;
    if (CompareDefinitionNames(PoolText(entry, entry->key_offsets[mid]), "#") < 0)
      first = mid + 1;
    else
      end = mid;
  }
  for (std::uint32_t i = first; i < record.end_key; ++i) {
    const char* include_key = PoolText(entry, entry->key_offsets[i]);
    if (include_key[0] != '#') break;
    const char* target = include_key + std::strlen(include_key) + 1;
    for (int m = 0; m < count - 1; ++m) {
      if (!table[m] || !table[m]->name || std::strcmp(table[m]->name, target) != 0) continue;
      if (follow(m)) return true;
      break;
    }
  }
  return false;
}

// The section `section` of table entry `index`, or null when the entry or the section is missing.
const SectionIndex* EntrySection(const CompiledDefinition* const* table, int count, int index,
                                 const char* section) {
  if (index < 0 || index >= count || !table[index]) return nullptr;
  const CompiledDefinition* entry = table[index];
  if (!entry->pool || entry->section_count <= 0) return nullptr;
  int s = FindSection(entry, section);
  return s < 0 ? nullptr : &entry->sections[s];
}

int LookupInEntry(const CompiledDefinition* const* table, int count, int index, const char* section,
                  const char* key, char* buffer, std::uint16_t buffer_length, int depth) {
  const SectionIndex* record = EntrySection(table, count, index, section);
  if (!record) return 0;
  const CompiledDefinition* entry = table[index];
  int k = FindKey(entry, *record, key);
  if (k >= 0)
    return CopyFound(ValueOf(entry, static_cast<std::uint32_t>(k)), buffer, buffer_length);
  if (depth >= kMaxIncludeDepth) return 0;
  int result = 0;
  FollowIncludes(table, count, entry, *record, [&](int m) {
    result = LookupInEntry(table, count, m, section, key, buffer, buffer_length, depth + 1);
    return result != 0;
  });
  return result;
}

// Gives each name of `names` that one entry's section holds and no entry walked before gave its
// value there, then walks the entry's '#' includes: the entries are walked in the order
// LookupInEntry searches them, so each name gets the value a lookup finds. The section's keys
// and the names are both in CompareDefinitionNames order, so one pass over both finds them all.
void WalkEntry(const CompiledDefinition* const* table, int count, int index, const char* section,
               const DefinitionKeyNames& names, DefinitionSectionValues::Found* found, int depth) {
  const SectionIndex* record = EntrySection(table, count, index, section);
  if (!record) return;
  const CompiledDefinition* entry = table[index];
  const std::vector<int>& sorted = names.Sorted();
  std::size_t at = 0;
  for (std::uint32_t k = record->first_key; k < record->end_key && at < sorted.size(); ++k) {
    const char* key = PoolText(entry, entry->key_offsets[k]);
    int cmp = -1;
    while (at < sorted.size() && (cmp = CompareDefinitionNames(names.Name(sorted[at]), key)) < 0)
      ++at;
    for (std::size_t i = at; cmp == 0 && i < sorted.size(); ++i) {
      if (i > at && CompareDefinitionNames(names.Name(sorted[i]), key) != 0) break;
      DefinitionSectionValues::Found& value = found[sorted[i]];
      if (!value.text) value = ValueOf(entry, k);
    }
  }
  if (depth >= kMaxIncludeDepth) return;
  FollowIncludes(table, count, entry, *record, [&](int m) {
    WalkEntry(table, count, m, section, names, found, depth + 1);
    return false;
  });
}

// ---- INI file cache ----

// A section header of the cached file: its name (between the brackets) and its line.
struct IniSectionEntry {
  const char* name;     // first byte of the name, within the header line
  std::int32_t length;  // bytes of the name
  std::int32_t line;    // line index of the header
};

struct IniFileCache {
  char path[kIniPathCapacity];             // ANSI path of the cached file
  char last_section[kIniSectionCapacity];  // section of the previous lookup, when it was found
  HANDLE heap;                             // private heap of the text, lines and section index
  char* text;                              // the file's bytes, each kept line ended by a NUL
  PtrArray lines;                          // the kept lines, pointing into text
  IniSectionEntry* sections;               // every header, by name without case, then by line
  std::int32_t section_count;              // entries in sections
  std::int32_t section_line;               // line index of the current section header
  std::int32_t key_line;                   // line index of the current key
};

IniFileCache* g_ini_cache = nullptr;
std::atomic<CRITICAL_SECTION*> g_ini_lock{nullptr};

CRITICAL_SECTION* IniLock() {
  if (CRITICAL_SECTION* lock = g_ini_lock.load()) return lock;
  static CRITICAL_SECTION own_lock = [] {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    return section;
  }();
  return &own_lock;
}

void DropCache() {
  if (!g_ini_cache) return;
  if (g_ini_cache->heap) HeapDestroy(g_ini_cache->heap);  // frees the text, lines and index
  GlobalFree(g_ini_cache);
  g_ini_cache = nullptr;
}

// Keeps the line of `length` bytes at `start` (within the cache's text) unless it is a comment,
// ending it with a NUL in place of its line break.
bool StoreLine(IniFileCache* cache, char* start, std::size_t length) {
  std::size_t lead = 0;
  while (lead < length && start[lead] == ' ') ++lead;
  if (lead < length && start[lead] == ';') return true;  // comment line, not kept
  start[length] = '\0';
  return PtrArrayPush(&cache->lines, start) != 0;
}

// Splits the file's text into lines: CR and LF end a line, a run of them separates two.
bool ReadLines(IniFileCache* cache, char* text, std::size_t size) {
  // The list is made as long as the lines at once: grown step by step, a file of a hundred
  // thousand sections would be copied over thousands of times.
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < size; ++i) breaks += text[i] == '\n' || text[i] == '\r';
  if (breaks + 1 > static_cast<std::size_t>(cache->lines.capacity) &&
      (breaks >= static_cast<std::size_t>(INT32_MAX) ||
       !PtrArrayResize(&cache->lines, static_cast<int>(breaks + 1))))
    return false;
  std::size_t i = 0;
  while (i < size) {
    std::size_t start = i;
    while (i < size && text[i] != '\r' && text[i] != '\n') ++i;
    std::size_t end = i;
    while (i < size && (text[i] == '\r' || text[i] == '\n')) ++i;
    if (!StoreLine(cache, text + start, end - start)) return false;
  }
  return true;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Orders names as the index keeps them: byte by byte without case, a shorter name first.
int CompareSectionNames(const char* a, int a_length, const char* b, int b_length) {
  int n = a_length < b_length ? a_length : b_length;
  for (int i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
    auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a_length == b_length ? 0 : (a_length < b_length ? -1 : 1);
}

// Indexes every header line ("[name]" and nothing else) so that a section is found by binary
// search: a definition's load asks after hundreds of sections of the same file.
bool IndexSections(IniFileCache* cache) {
  int count = PtrArrayCount(&cache->lines);
  int headers = 0;
  for (int i = 0; i < count; ++i) {
    const char* line = static_cast<const char*>(PtrArrayGet(&cache->lines, i));
    if (line[0] != '[') continue;
    std::size_t length = std::strlen(line);
    if (length >= 2 && line[length - 1] == ']') ++headers;
  }
  if (headers == 0) return true;
  cache->sections = static_cast<IniSectionEntry*>(
      HeapAlloc(cache->heap, 0, sizeof(IniSectionEntry) * static_cast<std::size_t>(headers)));
  if (!cache->sections) return false;
  for (int i = 0; i < count; ++i) {
    const char* line = static_cast<const char*>(PtrArrayGet(&cache->lines, i));
    if (line[0] != '[') continue;
    std::size_t length = std::strlen(line);
    if (length >= 2 && line[length - 1] == ']')
      cache->sections[cache->section_count++] = {line + 1, static_cast<std::int32_t>(length - 2),
                                                 i};
  }
  std::sort(cache->sections, cache->sections + cache->section_count,
            [](const IniSectionEntry& a, const IniSectionEntry& b) {
              int cmp = CompareSectionNames(a.name, a.length, b.name, b.length);
              return cmp != 0 ? cmp < 0 : a.line < b.line;
            });
  return true;
}

// The line of the first header naming the section (compared without case), or -1.
int FindSectionLine(const IniFileCache* cache, const char* section) {
  std::size_t section_length = std::strlen(section);
  if (section_length > static_cast<std::size_t>(INT32_MAX)) return -1;
  auto length = static_cast<int>(section_length);
  const IniSectionEntry* first = cache->sections;
  const IniSectionEntry* last = cache->sections + cache->section_count;
  const IniSectionEntry* found = std::lower_bound(
      first, last, section, [length](const IniSectionEntry& entry, const char* name) {
        return CompareSectionNames(entry.name, entry.length, name, length) < 0;
      });
  if (found == last || CompareSectionNames(found->name, found->length, section, length) != 0)
    return -1;
  return found->line;
}

IniFileCache* BuildCache(const char* path) {
  auto* cache = static_cast<IniFileCache*>(GlobalAlloc(GPTR, sizeof(IniFileCache)));
  if (!cache) return nullptr;
  std::strcpy(cache->path, path);  // the caller checked the length
  cache->section_line = -1;
  cache->key_line = -1;
  cache->heap = HeapCreate(0, kIniHeapInitialSize, 0);
  if (!cache->heap ||
      !PtrArrayCreate(cache->heap, &cache->lines, kIniLinesInitial, kIniLinesGrowStep)) {
    if (cache->heap) HeapDestroy(cache->heap);
    GlobalFree(cache);
    return nullptr;
  }
  // The file is read whole into the cache's heap and split there. A file that cannot be opened
  // or read leaves a cache without lines.
  WCHAR wide[kIniPathCapacity];
  int converted = MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kIniPathCapacity);
  HANDLE file = converted > 0 ? CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                              : INVALID_HANDLE_VALUE;
  bool ok = true;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD size = GetFileSize(file, nullptr);
    DWORD read = 0;
    if (size != INVALID_FILE_SIZE && size > 0) {
      cache->text = static_cast<char*>(HeapAlloc(cache->heap, 0, std::size_t{size} + 1));
      ok = cache->text != nullptr;
      if (ok && ReadFile(file, cache->text, size, &read, nullptr))
        ok = ReadLines(cache, cache->text, read) && IndexSections(cache);
    }
    CloseHandle(file);
  }
  if (!ok) {
    HeapDestroy(cache->heap);
    GlobalFree(cache);
    return nullptr;
  }
  return cache;
}

const char* CacheLine(const IniFileCache* cache, int index) {
  return static_cast<const char*>(PtrArrayGet(&cache->lines, index));
}

// The key's line within the current section, or -1.
int FindIniKey(const IniFileCache* cache, const char* key) {
  std::size_t key_length = std::strlen(key);
  int count = PtrArrayCount(&cache->lines);
  for (int i = cache->section_line + 1; i < count; ++i) {
    const char* line = CacheLine(cache, i);
    while (*line == ' ') ++line;
    if (*line == '\0') continue;
    if (*line == '[') break;
    if (std::strlen(line) < key_length) continue;
    if (CompareTextNoCase(line, key, static_cast<int>(key_length)) != 0) continue;
    const char* after = line + key_length;
    while (*after == ' ') ++after;
    if (*after == '=') return i;
  }
  return -1;
}

// Copies the value of a key line under the cut and trim rules; returns its length.
int CopyIniValue(const char* line, char* buffer, int buffer_length) {
  const char* value = std::strchr(line, '=') + 1;
  while (*value == ' ') ++value;
  if (*value == '\0') return 0;
  bool quoted = *value == '"';
  if (quoted) ++value;
  int limit = buffer_length - 2;
  if (limit <= 0) return 0;
  auto length = static_cast<int>(std::strlen(value));
  if (length >= limit) {  // fills the limit: cut, blanks and quotes kept
    std::memcpy(buffer, value, static_cast<std::size_t>(limit));
    buffer[limit] = '\0';
    return limit;
  }
  while (length > 1 && value[length - 1] == ' ') --length;
  if (quoted && length > 0 && value[length - 1] == '"') --length;
  std::memcpy(buffer, value, static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return length;
}

// Everything of the INI lookup that runs under the lock.
int LookupIni(const char* section, const char* key, char* buffer, int buffer_length,
              const char* path) {
  if (g_ini_cache && std::strcmp(g_ini_cache->path, path) != 0) {
    // A file that does not exist holds no values. Answering so without dropping the cached file
    // keeps it for the next lookup, which most likely wants it again: a definition's load asks
    // after companion files that mostly do not exist between its own lookups, and reading the
    // definition again after each was most of the load's time.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 0;
    DropCache();
  }
  if (!g_ini_cache) {
    g_ini_cache = BuildCache(path);
    if (!g_ini_cache) return 0;
  }
  IniFileCache* cache = g_ini_cache;
  bool shortcut = cache->last_section[0] != '\0' && std::strcmp(cache->last_section, section) == 0;
  if (!shortcut) {
    cache->last_section[0] = '\0';
    cache->section_line = -1;
    cache->section_line = FindSectionLine(cache, section);
    if (cache->section_line < 0) return 0;
    if (std::strlen(section) < sizeof cache->last_section)
      std::strcpy(cache->last_section, section);
  }
  cache->key_line = FindIniKey(cache, key);
  if (cache->key_line < 0) return 0;
  return CopyIniValue(CacheLine(cache, cache->key_line), buffer, buffer_length);
}

}  // namespace

// ---- Tables and build values ----

void BindDefinitionModule(HMODULE module) {
  g_bound_module = module;
}
HMODULE BoundDefinitionModule() {
  return g_bound_module.load();
}

int GetDefinitionTable(const CompiledDefinition* const** table, int* count) {
  HMODULE module = g_bound_module.load();
  if (!module) {
    LocalDefinitionTable(table, count);
    return 1;
  }
  auto fn = reinterpret_cast<GetCDatStructureFn>(GetProcAddress(module, "_GetCDatStructure@8"));
  if (!fn) {
    *table = nullptr;
    *count = 0;
    return 0;
  }
  fn(table, count);
  return 1;
}

const char* GetInstallDefine(std::uint16_t id) {
  HMODULE module = g_bound_module.load();
  if (module) {
    auto fn = reinterpret_cast<InstallDefineFn>(GetProcAddress(module, "_InstallDefine@8"));
    const char* text = nullptr;
    if (fn && fn(id, &text) && text) return text;
    return "";
  }
  for (const BuildDefine* row = LocalBuildDefines(); row && row->text; ++row)
    if (row->id == id) return row->text;
  return "";
}

std::int32_t GetInstallDefine111() {
  return ParseDecimal(GetInstallDefine(111));
}

// ---- Lookups ----

int CompareDefinitionNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    auto ca = static_cast<signed char>(*a);
    auto cb = static_cast<signed char>(*b);
    if (ca != cb) return ca > cb ? 1 : -1;
    if (ca == 0) return 0;
  }
}

int LookupCompiledDefinition(const char* section, const char* key, char* buffer,
                             std::uint16_t buffer_length, int mode, std::uintptr_t entry) {
  if (!buffer || buffer_length == 0 || !section || !key) return 0;
  const CompiledDefinition* const* table = nullptr;
  int count = 0;
  GetDefinitionTable(&table, &count);
  if (!table || count <= 0) return 0;
  switch (mode) {
    case 1:
      return LookupInEntry(table, count, static_cast<int>(entry), section, key, buffer,
                           buffer_length, 0);
    case 2:
      if (int result =
              LookupInEntry(table, count, count - 1, section, key, buffer, buffer_length, 0))
        return result;
      [[fallthrough]];
    case 3:
      // Only model entries can be named; the override entry is last.
      if (entry == 0 || entry > kMaxDefinitionIndex || static_cast<int>(entry) > count - 1)
        return 0;
      return LookupInEntry(table, count, static_cast<int>(entry) - 1, section, key, buffer,
                           buffer_length, 0);
    default:
      return 0;
  }
}

// ---- Many keys of one section ----

void DefinitionKeyNames::Sort() {
  sorted_.resize(names_.size());
  for (std::size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = static_cast<int>(i);
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [this](int a, int b) { return CompareDefinitionNames(Name(a), Name(b)) < 0; });
}

DefinitionSectionValues::DefinitionSectionValues(const char* section, DefinitionSource source,
                                                 const DefinitionKeyNames& names)
    : section_(section), source_(source), names_(names) {
  // An INI file, no source and a missing section name go through the lookup by name.
  if (source == 0 || IsFileSource(source) || !section) return;
  for (int i = 0; i < names.Count(); ++i)
    if (!names.Name(i)) return;
  const CompiledDefinition* const* table = nullptr;
  int count = 0;
  GetDefinitionTable(&table, &count);
  walked_ = true;
  found_.resize(static_cast<std::size_t>(names.Count()));
  if (!table || count <= 0) return;
  // As LookupCompiledDefinition's mode 2: the override entry first, then the source's model.
  WalkEntry(table, count, count - 1, section, names, found_.data(), 0);
  if (static_cast<int>(source) <= count - 1)
    WalkEntry(table, count, static_cast<int>(source) - 1, section, names, found_.data(), 0);
}

int DefinitionSectionValues::GetString(int i, char* buffer, std::uint16_t buffer_length) const {
  if (!walked_)
    return GetDefinitionString(section_, names_.Name(i), buffer, buffer_length, source_);
  const Found& value = found_[static_cast<std::size_t>(i)];
  if (!buffer || buffer_length == 0 || !value.text) return 0;
  return CopyFound(value, buffer, buffer_length);
}

std::int32_t DefinitionSectionValues::GetInt(int i, std::int32_t fallback) const {
  char value[32] = {};
  if (GetString(i, value, sizeof value) == 0) return fallback;
  return ParseDecimal(value);
}

int GetDefinitionString(const char* section, const char* key, char* buffer,
                        std::uint16_t buffer_length, DefinitionSource source) {
  if (source == 0) {
    if (buffer && buffer_length) buffer[0] = '\0';
    return 0;
  }
  if (IsFileSource(source))
    return GetIniString(section, key, buffer, buffer_length, reinterpret_cast<const char*>(source));
  return LookupCompiledDefinition(section, key, buffer, buffer_length, 2, source);
}

std::int32_t GetDefinitionInt(const char* section, const char* key, std::int32_t fallback,
                              DefinitionSource source) {
  char value[32] = {};
  if (GetDefinitionString(section, key, value, sizeof value, source) == 0) return fallback;
  return ParseDecimal(value);
}

int DefinitionIndexByName(const char* model_name) {
  if (!model_name) return 0;
  const CompiledDefinition* const* table = nullptr;
  int count = 0;
  GetDefinitionTable(&table, &count);
  for (int i = 0; i < count - 1; ++i)
    if (table[i] && table[i]->name && EqualsNoCase(table[i]->name, model_name)) return i + 1;
  return 0;
}

int DefinitionIndexFromPath(const char* path) {
  if (!path) return 0;
  const char* base = std::strrchr(path, '\\');
  base = base ? base + 1 : path;
  char name[32];
  std::size_t n = 0;
  while (n < 31 && base[n]) {
    name[n] = base[n];
    ++n;
  }
  name[n] = '\0';
  if (char* dot = std::strchr(name, '.')) *dot = '\0';
  return DefinitionIndexByName(name);
}

DefinitionSource ResolveDefinitionSource(DefinitionSource data_file) {
  if (!IsFileSource(data_file)) return data_file;
  const auto* path = reinterpret_cast<const char*>(data_file);
  if (int index = DefinitionIndexFromPath(path)) return static_cast<DefinitionSource>(index);
  char base[32];
  if (GetIniString("FileInfo", "Base", base, sizeof base, path) > 0) {
    if (int index = DefinitionIndexByName(base)) return static_cast<DefinitionSource>(index);
  }
  return 1;
}

int GetDirectoryPart(const char* path, char* buffer, int buffer_length) {
  if (!path || !buffer || buffer_length <= 0) return 0;
  std::size_t length = std::strlen(path);
  if (const char* slash = std::strrchr(path, '\\'))
    length = static_cast<std::size_t>(slash - path) + 1;
  if (length >= static_cast<std::size_t>(buffer_length)) return 0;
  std::memcpy(buffer, path, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

int MakeCompanionPath(const char* data_file, char* buffer, int buffer_length,
                      const char* extension) {
  if (!data_file || !buffer || buffer_length <= 0 || !extension) return 0;
  std::size_t length = std::strlen(data_file);
  const char* slash = std::strrchr(data_file, '\\');
  std::size_t keep = length;  // bytes of the data-file path kept in front
  const char* tail_word = "";
  if (ParseDecimal(GetInstallDefine(103)) == 2) {
    // The vendor word names the file in the data file's folder; a bare file name has an empty
    // folder part, so the companion never comes out as the data file itself.
    keep = slash ? static_cast<std::size_t>(slash - data_file) + 1 : 0;
    tail_word = GetInstallDefine(108);
  } else {
    // Only an extension after the last '\' is replaced; a name without one gets it appended.
    const char* name = slash ? slash + 1 : data_file;
    if (const char* dot = std::strrchr(name, '.')) keep = static_cast<std::size_t>(dot - data_file);
  }
  std::size_t total = keep + std::strlen(tail_word) + std::strlen(extension);
  if (total >= static_cast<std::size_t>(buffer_length)) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, data_file, keep);
  buffer[keep] = '\0';
  std::strcat(buffer, tail_word);
  std::strcat(buffer, extension);
  return 1;
}

int GetIniString(const char* section, const char* key, char* buffer, int buffer_length,
                 const char* path) {
  char own[32];
  if (!buffer || buffer_length <= 0) {
    buffer = own;
    buffer_length = sizeof own;
  }
  buffer[0] = '\0';
  if (!section || !key || !path) return 0;
  // A path the cache cannot hold whole is a miss, never cut down to another file's name.
  if (std::strlen(path) >= static_cast<std::size_t>(kIniPathCapacity)) return 0;
  CRITICAL_SECTION* lock = IniLock();
  EnterCriticalSection(lock);
  int result = LookupIni(section, key, buffer, buffer_length, path);
  LeaveCriticalSection(lock);
  return result;
}

void ReleaseIniCache(bool take_lock) {
  if (!take_lock) {
    DropCache();
    return;
  }
  CRITICAL_SECTION* lock = IniLock();
  EnterCriticalSection(lock);
  DropCache();
  LeaveCriticalSection(lock);
}

void SetIniCacheLock(CRITICAL_SECTION* lock) {
  g_ini_lock = lock;
}

int CompareTextNoCase(const char* a, const char* b, int n) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  std::size_t la = std::strlen(a), lb = std::strlen(b);
  std::size_t count;
  if (n < 0) {
    if (la != lb) return 1;
    count = la;
  } else {
    count = static_cast<std::size_t>(n);
    if (la < count) count = la;
    if (lb < count) count = lb;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (lower(a[i]) != lower(b[i])) return 1;
  return 0;
}

bool EqualsNoCase(const char* a, const char* b) {
  return CompareTextNoCase(a, b, -1) == 0;
}

}  // namespace pella
