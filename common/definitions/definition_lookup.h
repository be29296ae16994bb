// Printer definitions and their lookup: the definitions compiled into the graphics driver, the
// build values compiled with them, the one lookup by (section, key, source) that all other code
// uses, the same lookup over INI text files through a one-file cache, and the rules that turn a
// printer's data-file path into a definition source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win/base.h"

namespace pella {

// One section of a compiled definition.
struct SectionIndex {
  std::uint32_t name_offset;  // offset of the section name in the pool
  std::uint32_t first_key;    // index into key offsets of the section's first key
  std::uint32_t end_key;      // index one past the section's last key
};

// One compiled-in printer definition, read-only data.
struct CompiledDefinition {
  const char* name;                  // model name (case-insensitive against data-file names)
  const unsigned char* pool;         // section names, then key NUL value NUL per key
  const SectionIndex* sections;      // sorted by section name
  std::int32_t section_count;        // records in sections
  const std::uint32_t* key_offsets;  // every key's pool offset, one more holding the pool length
};

// A row of the build-value table; the table ends with a row whose text is null.
struct BuildDefine {
  std::uint32_t id;
  const char* text;
};

// The argument of every lookup: a value up to 0xFFFF is the 1-based number of a compiled-in
// definition, a larger value is the address of the NUL-terminated ANSI path of an INI file.
// 0 names no definition.
using DefinitionSource = std::uintptr_t;
constexpr DefinitionSource kMaxDefinitionIndex = 0xFFFF;
inline DefinitionSource SourceFromPath(const char* path) {
  return reinterpret_cast<DefinitionSource>(path);
}
inline bool IsFileSource(DefinitionSource source) {
  return source > kMaxDefinitionIndex;
}

// Supplied by whichever library links this code: the graphics driver its compiled definitions
// and build values, the configuration library its fallbacks, tests their fixtures.
void LocalDefinitionTable(const CompiledDefinition* const** table, int* count);
const BuildDefine* LocalBuildDefines();

// ---- Tables and build values ----

// The table of the bound library (the configuration library's binding) or the local one; 0 when
// the bound library lacks the export (the table is then empty).
int GetDefinitionTable(const CompiledDefinition* const** table, int* count);
// Text of a build value; empty (never null) when there is no such row.
const char* GetInstallDefine(std::uint16_t id);
std::int32_t GetInstallDefine111();

// Binds the configuration library to the graphics driver's tables (a loaded module, or null to
// go back to the local tables).
void BindDefinitionModule(HMODULE module);
HMODULE BoundDefinitionModule();

// ---- Lookups ----

// Names compared as signed bytes: 1 when a > b, -1 when a < b, 0 when equal.
int CompareDefinitionNames(const char* a, const char* b);

// Compiled source: 0 when missing, else the bytes copied (with the NUL) + 1; a zero-length buffer
// gives 0 and writes nothing. File source: the value's length, 0 when missing or empty.
int GetDefinitionString(const char* section, const char* key, char* buffer,
                        std::uint16_t buffer_length, DefinitionSource source);
std::int32_t GetDefinitionInt(const char* section, const char* key, std::int32_t fallback,
                              DefinitionSource source);
// Compiled lookup in one entry: mode 1 the entry given by index (0-based), 2 the override entry
// first then the source's entry, 3 the entry named by the source.
int LookupCompiledDefinition(const char* section, const char* key, char* buffer,
                             std::uint16_t buffer_length, int mode, std::uintptr_t entry);

// ---- Many keys of one section ----

// A fixed list of key names a load asks one section for, with their order under
// CompareDefinitionNames worked out once (keep it in a static: building it sorts the names).
class DefinitionKeyNames {
 public:
  // The names are `name(0)` ... `name(count - 1)`; they must outlive the list.
  template <typename NameOf>
  DefinitionKeyNames(int count, NameOf name) {
    names_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) names_.push_back(name(i));
    Sort();
  }
  int Count() const { return static_cast<int>(names_.size()); }
  const char* Name(int i) const { return names_[static_cast<std::size_t>(i)]; }
  // Indexes of the names in CompareDefinitionNames order (equal names side by side).
  const std::vector<int>& Sorted() const { return sorted_; }

 private:
  void Sort();
  std::vector<const char*> names_;
  std::vector<int> sorted_;
};

// The values of a list of keys in one section of a definition source. From a compiled source all
// of them are found in one walk of the section's keys (in the override entry, the model and its
// '#' includes, as the lookup searches them) instead of a search per name; from an INI file each
// is looked up by name when asked for. Either way each value is the one GetDefinitionString gives.
class DefinitionSectionValues {
 public:
  DefinitionSectionValues(const char* section, DefinitionSource source,
                          const DefinitionKeyNames& names);
  // GetDefinitionString(section, names.Name(i), buffer, buffer_length, source).
  int GetString(int i, char* buffer, std::uint16_t buffer_length) const;
  // GetDefinitionInt(section, names.Name(i), fallback, source).
  std::int32_t GetInt(int i, std::int32_t fallback) const;

  // Where a compiled value lies: its bytes in the pool (its NUL included when whole), or null
  // when the lookup finds no such key.
  struct Found {
    const char* text = nullptr;
    std::int64_t bytes = 0;
  };

 private:
  const char* section_;
  DefinitionSource source_;
  const DefinitionKeyNames& names_;
  bool walked_ = false;       // a compiled source: found_ holds every name's value
  std::vector<Found> found_;  // by name index
};

int DefinitionIndexByName(const char* model_name);
int DefinitionIndexFromPath(const char* path);
DefinitionSource ResolveDefinitionSource(DefinitionSource data_file);

int GetDirectoryPart(const char* path, char* buffer, int buffer_length);
int MakeCompanionPath(const char* data_file, char* buffer, int buffer_length,
                      const char* extension);

// The INI lookup through the one-file cache; the value's length, 0 when missing or empty.
int GetIniString(const char* section, const char* key, char* buffer, int buffer_length,
                 const char* path);
void ReleaseIniCache(bool take_lock);
// The lock that guards the cache: the owner's (the driver's second lock, the configuration
// library's third), or a lock of this library's own when none was set.
void SetIniCacheLock(CRITICAL_SECTION* lock);

// 0 when equal ignoring ASCII case (n < 0: whole texts; else the first min(n, lengths) chars).
int CompareTextNoCase(const char* a, const char* b, int n);
bool EqualsNoCase(const char* a, const char* b);

}  // namespace pella
