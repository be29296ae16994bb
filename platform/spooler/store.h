// The spooler's store, private to the stand-in: one SQLite database (spooler.db) in the root
// folder, opened once per process and root and used under one process-wide lock. Every call of
// the spooler or the registry runs as one transaction through RunInStore, so a change made by
// another process is seen whole or not at all. Printer data and registry values share one model:
// key trees (paths of names joined by '\', compared ignoring ASCII case) owned by a printer or by
// a registry hive, each key holding typed values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win/base.h"

struct sqlite3_stmt;

namespace pella::platform::spooler {

using Bytes = std::vector<std::uint8_t>;

// Owner of a key tree: a printer (its id, always > 0) or a registry hive.
constexpr std::int64_t kCurrentUserHive = -1;
constexpr std::int64_t kLocalMachineHive = -2;

struct Store;  // the open database of the current root

// One prepared statement. A failure is recorded in the store, which then rolls the whole call
// back; the statement's accessors give empty values after it.
class Statement {
 public:
  Statement(Store& store, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, const std::string& text);
  Statement& BindBlob(int index, const std::uint8_t* data, std::size_t size);
  Statement& BindNull(int index);
  bool Next();  // steps; true while a row is ready
  DWORD Run();  // steps to the end; ERROR_SUCCESS or the store's error
  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  Bytes Blob(int column) const;
  bool IsNull(int column) const;

 private:
  Store& store_;
  sqlite3_stmt** slot_ = nullptr;  // where the store keeps this SQL's statement while idle
  sqlite3_stmt* statement_ = nullptr;
};

// Runs `work` on the store of the current root under the store lock: in a read transaction, or
// with `write` in an immediate (writing) transaction that is committed only when `work` returns
// ERROR_SUCCESS and no statement failed. Returns `work`'s status or the store's own error.
DWORD RunInStore(bool write, const std::function<DWORD(Store&)>& work);

// Rows changed by the last statement that changed any.
int ChangedRows(Store& store);
// The store's error when a statement of this call failed, else `status`: what a lookup that
// found no row reports.
DWORD StoreErrorOr(Store& store, DWORD status);

// ---- Key trees ----

// The key path in its stored form: names joined by single '\', none empty; leading, trailing and
// doubled separators dropped. False for a path with a name longer than 255 characters.
bool NormalizeKeyPath(std::string_view path, std::string* normal);

bool KeyExists(Store& store, std::int64_t owner, const std::string& path);  // "" always exists
// Creates the key and every missing parent; *created tells whether the key itself was new.
void CreateKey(Store& store, std::int64_t owner, const std::string& path, bool* created);
// ERROR_FILE_NOT_FOUND when the key or the value is missing.
DWORD ReadValue(Store& store, std::int64_t owner, const std::string& path, const std::string& name,
                DWORD* type, Bytes* data);
// Creates the key when missing and replaces any value of the same name.
DWORD WriteValue(Store& store, std::int64_t owner, const std::string& path, const std::string& name,
                 DWORD type, const std::uint8_t* data, std::size_t size);
// Deletes the key with its values and subkeys; ERROR_FILE_NOT_FOUND when it does not exist.
DWORD DeleteKeyTree(Store& store, std::int64_t owner, const std::string& path);
// Deletes every key and value of the owner.
DWORD DeleteOwner(Store& store, std::int64_t owner);

// String values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are kept as UTF-16; the ANSI calls convert
// them through the ANSI code page on the way in and on the way out. Other values are bytes.
Bytes ValueFromCaller(DWORD type, const std::uint8_t* data, std::size_t size, bool ansi);
void ValueForCaller(DWORD type, bool ansi, Bytes* value);

// Fills a new store with the built-in forms and the local ports (forms_ports.cpp).
void SeedFormsAndPorts(Store& store);

}  // namespace pella::platform::spooler
