// The spooler's SQLite store: the database of the current root (opened once per process and
// root, in WAL mode so that readers and a writer in other processes never block each other for
// long), its schema and version check, one transaction per call, the injected faults, and the
// key trees that printer data and registry values share.
#include "store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ansi_text.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::platform::spooler {

// Hashes SQL text given as a string or a view, so that a kept statement is found without a copy.
struct SqlHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

struct Store {
  sqlite3* db = nullptr;
  std::string root;             // root folder the database lives in
  pid_t pid = 0;                // process that opened the connection
  bool in_write = false;        // inside a writing transaction
  DWORD error = ERROR_SUCCESS;  // first failure of the current call
  // Statements prepared once and kept, idle and reset, for the next call with the same SQL:
  // preparing one costs far more than running it, and every call runs several. A statement in
  // use leaves its slot empty; the slots stay, so taking and giving back allocates nothing.
  std::unordered_map<std::string, sqlite3_stmt*, SqlHash, std::equal_to<>> prepared;
};

namespace {

constexpr int kBusyTimeoutMs = 10000;  // how long a call waits for another process's write
// The write-ahead log is copied into the database once it holds this many pages (of 4 KiB), and
// cut back to kLogSizeLimit bytes when it starts over, so it stays small however long a process
// runs; closing the connection empties it.
constexpr int kLogCheckpointPages = 64;
constexpr int kLogSizeLimit = 256 * 1024;
constexpr std::size_t kMaxKeyNameLength = 255;

std::mutex g_store_lock;  // guards g_store and every use of its connection
Store g_store;
bool g_durable_writes = true;  // under g_store_lock: each commit waits for the disk
// Set on the thread that runs a shared transaction (RunInOneStoreTransaction), which holds
// g_store_lock throughout: its calls join that transaction instead of taking the lock.
thread_local bool t_in_shared_transaction = false;

std::mutex g_message_lock;
std::string g_message;  // text of the last failure

std::atomic<long> g_fault_countdown{0};  // write statements left before the injected fault
std::atomic<int> g_fault_kind{0};

// The tables of schema version 1. Names compare ignoring ASCII case (COLLATE NOCASE), as the
// spooler and the registry compare them.
constexpr const char* kSchema = R"sql(
CREATE TABLE printers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,     -- never reused, so a stale handle never finds another
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  port TEXT NOT NULL,
  driver_name TEXT NOT NULL,
  driver_path TEXT NOT NULL,
  data_file TEXT NOT NULL,
  config_file TEXT NOT NULL,
  help_file TEXT NOT NULL,
  attributes INTEGER NOT NULL,
  devmode BLOB,                             -- global default device mode, or NULL
  write_denied INTEGER NOT NULL DEFAULT 0);
CREATE TABLE data_keys (
  owner INTEGER NOT NULL,                   -- printer id, or a registry hive (< 0)
  path TEXT NOT NULL COLLATE NOCASE,
  PRIMARY KEY (owner, path));
CREATE TABLE data_values (
  owner INTEGER NOT NULL,
  path TEXT NOT NULL COLLATE NOCASE,
  name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (owner, path, name));
CREATE TABLE forms (
  position INTEGER PRIMARY KEY AUTOINCREMENT,  -- enumeration order
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  flags INTEGER NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  area_left INTEGER NOT NULL,
  area_top INTEGER NOT NULL,
  area_right INTEGER NOT NULL,
  area_bottom INTEGER NOT NULL);
CREATE TABLE ports (
  position INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  description TEXT NOT NULL,
  monitor TEXT NOT NULL);
)sql";

void SetMessage(const std::string& text) {
  std::lock_guard<std::mutex> guard(g_message_lock);
  g_message = text;
}

DWORD StatusOf(int result) {
  switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_IOERR:
      return ERROR_WRITE_FAULT;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_BADDB;
  }
}

void Fail(Store& store, DWORD status, const std::string& message) {
  if (store.error == ERROR_SUCCESS) store.error = status;
  SetMessage(message);
}

void FailWithDatabase(Store& store, int result) {
  Fail(store, StatusOf(result),
       "spooler store " + store.root + "/spooler.db: " + sqlite3_errmsg(store.db));
}

bool Exec(Store& store, const char* sql) {
  int result = sqlite3_exec(store.db, sql, nullptr, nullptr, nullptr);
  if (result == SQLITE_OK) return true;
  FailWithDatabase(store, result);
  return false;
}

// True when the injected fault is due at this write statement; a crash fault ends the process.
bool FaultDue() {
  long left = g_fault_countdown.load();
  if (left <= 0) return false;
  if (g_fault_countdown.fetch_sub(1) != 1) return false;
  if (g_fault_kind.load() == static_cast<int>(StoreFault::kCrash)) ::_exit(86);
  return true;
}

// ERROR_REVISION_MISMATCH with its message for a store of a newer schema version.
DWORD CheckVersion(Store& store, std::int64_t version) {
  if (version <= kSpoolerSchemaVersion) return ERROR_SUCCESS;
  SetMessage("spooler store " + store.root + "/spooler.db has schema version " +
             std::to_string(version) + ", newer than the version " +
             std::to_string(kSpoolerSchemaVersion) +
             " this build knows; use a newer build or another root folder");
  return ERROR_REVISION_MISMATCH;
}

// The version of a store made before, read without taking the write lock; false when there is
// none to read (a new store).
bool ReadVersion(Store& store, std::int64_t* version) {
  sqlite3_stmt* read = nullptr;
  bool found = sqlite3_prepare_v2(store.db, "SELECT version FROM schema_version", -1, &read,
                                  nullptr) == SQLITE_OK &&
               sqlite3_step(read) == SQLITE_ROW;
  if (found) *version = sqlite3_column_int64(read, 0);
  sqlite3_finalize(read);
  return found;
}

// Creates the schema of a new store or checks the version of an existing one.
DWORD InitSchema(Store& store) {
  store.error = ERROR_SUCCESS;
  std::int64_t version = 0;
  if (ReadVersion(store, &version)) return CheckVersion(store, version);
  if (!Exec(store, "BEGIN IMMEDIATE")) return store.error;
  DWORD status = ERROR_SUCCESS;
  if (Exec(store, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
    Statement read(store, "SELECT version FROM schema_version");
    if (read.Next()) {
      status = CheckVersion(store, read.Int(0));
    } else if (store.error == ERROR_SUCCESS && Exec(store, kSchema)) {
      SeedFormsAndPorts(store);
      Statement write(store, "INSERT INTO schema_version (version) VALUES (?1)");
      write.Bind(1, kSpoolerSchemaVersion).Run();
    }
  }
  if (status == ERROR_SUCCESS) status = store.error;
  if (status == ERROR_SUCCESS && !Exec(store, "COMMIT")) status = store.error;
  if (status != ERROR_SUCCESS) sqlite3_exec(store.db, "ROLLBACK", nullptr, nullptr, nullptr);
  return status;
}

void CloseConnection() {
  // A connection inherited through fork() belongs to the parent: leave it alone.
  const bool own = g_store.db && g_store.pid == ::getpid();
  if (own) {
    for (auto& [sql, statement] : g_store.prepared) sqlite3_finalize(statement);
    // Everything in the log goes into the database and the log is emptied, also when another
    // process still has the store open (then SQLite would leave the log as it is).
    sqlite3_wal_checkpoint_v2(g_store.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close(g_store.db);
  }
  g_store.prepared.clear();
  g_store.db = nullptr;
  g_store.root.clear();
}

// Closes this process's connection when the process ends (or the library is unloaded), so that
// no print leaves its changes in the log.
struct CloseAtExit {
  ~CloseAtExit() {
    std::lock_guard<std::mutex> guard(g_store_lock);
    CloseConnection();
  }
} g_close_at_exit;

// Opens the store of the current root when this process has no connection to it yet.
DWORD EnsureOpen() {
  std::string root = PlatformRoot();
  if (g_store.db && (g_store.pid != ::getpid() || g_store.root != root)) CloseConnection();
  if (g_store.db) return ERROR_SUCCESS;
  std::error_code ignored;
  std::filesystem::create_directories(root, ignored);
  std::string path = root + "/spooler.db";
  sqlite3* db = nullptr;
  int result = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  g_store.db = db;
  g_store.root = root;
  g_store.pid = ::getpid();
  g_store.error = ERROR_SUCCESS;
  if (result != SQLITE_OK) {
    Fail(g_store, StatusOf(result),
         "cannot open the spooler store " + path + ": " + sqlite3_errstr(result));
    DWORD status = g_store.error;
    CloseConnection();
    return status;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  DWORD status = ERROR_SUCCESS;
  const std::string log_limits =
      "PRAGMA wal_autocheckpoint=" + std::to_string(kLogCheckpointPages) +
      "; PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit);
  if (!Exec(g_store, "PRAGMA journal_mode=WAL") ||
      !Exec(g_store, g_durable_writes ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF") ||
      !Exec(g_store, log_limits.c_str()))
    status = g_store.error;
  if (status == ERROR_SUCCESS) status = InitSchema(g_store);
  if (status != ERROR_SUCCESS) CloseConnection();
  return status;
}

}  // namespace

// ---- Statements ----

Statement::Statement(Store& store, const char* sql) : store_(store) {
  if (store.error != ERROR_SUCCESS) return;  // after a failure nothing more runs
  // A kept statement is taken out of its slot while in use, so a nested use of the same SQL
  // prepares its own.
  auto kept = store.prepared.find(std::string_view(sql));
  if (kept == store.prepared.end()) kept = store.prepared.emplace(sql, nullptr).first;
  slot_ = &kept->second;
  if (*slot_) {
    statement_ = std::exchange(*slot_, nullptr);
    return;
  }
  int result =
      sqlite3_prepare_v3(store.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  if (result != SQLITE_OK) {
    FailWithDatabase(store, result);
    statement_ = nullptr;
  }
}

Statement::~Statement() {
  if (!statement_) return;
  // Reset, it holds no rows, locks or bound values, as a finalized one would not.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  if (*slot_ == nullptr)
    *slot_ = statement_;
  else
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
  if (statement_) sqlite3_bind_int64(statement_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, const std::string& text) {
  if (statement_)
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindBlob(int index, const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kEmpty = 0;  // a zero-length blob, not NULL
  if (statement_)
    sqlite3_bind_blob64(statement_, index, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (statement_) sqlite3_bind_null(statement_, index);
  return *this;
}

bool Statement::Next() {
  if (!statement_ || store_.error != ERROR_SUCCESS) return false;
  if (store_.in_write && !sqlite3_stmt_busy(statement_) && FaultDue()) {
    Fail(store_, ERROR_WRITE_FAULT, "spooler store: injected write fault");
    return false;
  }
  int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result != SQLITE_DONE) FailWithDatabase(store_, result);
  return false;
}

DWORD Statement::Run() {
  while (Next()) {
  }
  return store_.error;
}

std::int64_t Statement::Int(int column) const {
  return statement_ ? sqlite3_column_int64(statement_, column) : 0;
}

std::string Statement::Text(int column) const {
  if (!statement_) return std::string();
  const auto* text = sqlite3_column_text(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
              : std::string();
}

Bytes Statement::Blob(int column) const {
  if (!statement_) return Bytes();
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  int size = sqlite3_column_bytes(statement_, column);
  return data ? Bytes(data, data + size) : Bytes();
}

bool Statement::IsNull(int column) const {
  return !statement_ || sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// ---- Transactions ----

namespace {

// Runs a statement that begins or ends a transaction, kept prepared like the others.
bool RunKept(Store& store, const char* sql) {
  Statement statement(store, sql);
  return statement.Run() == ERROR_SUCCESS;
}

// Undoes what the call changed (the transaction, or the call's savepoint within a shared one).
// After a call that only reported a status (a value not found) the kept statements serve; after
// a failed statement they are left alone and the undo is run as text, whose own failure leaves
// the first failure's message as it is.
void Undo(Store& store, const char* sql, const char* release = nullptr) {
  if (store.error == ERROR_SUCCESS && RunKept(store, sql) && (!release || RunKept(store, release)))
    return;
  const DWORD error = store.error;
  sqlite3_exec(store.db, sql, nullptr, nullptr, nullptr);
  if (release) sqlite3_exec(store.db, release, nullptr, nullptr, nullptr);
  store.error = error;
}

// Runs one call inside the shared transaction: a savepoint keeps a writing call whole or undoes
// it; a reading one changes nothing and needs none.
DWORD RunInSharedTransaction(bool write, const std::function<DWORD(Store&)>& work) {
  g_store.error = ERROR_SUCCESS;
  if (!write) {
    const DWORD status = work(g_store);
    return status == ERROR_SUCCESS ? g_store.error : status;
  }
  if (!RunKept(g_store, "SAVEPOINT call")) return g_store.error;
  g_store.in_write = write;
  DWORD status = work(g_store);
  g_store.in_write = false;
  if (status == ERROR_SUCCESS) status = g_store.error;
  if (status == ERROR_SUCCESS && RunKept(g_store, "RELEASE call")) return ERROR_SUCCESS;
  if (status == ERROR_SUCCESS) status = g_store.error;
  Undo(g_store, "ROLLBACK TO call", "RELEASE call");
  return status;
}

}  // namespace

DWORD RunInStore(bool write, const std::function<DWORD(Store&)>& work) {
  if (t_in_shared_transaction) return RunInSharedTransaction(write, work);
  std::lock_guard<std::mutex> guard(g_store_lock);
  DWORD status = EnsureOpen();
  if (status != ERROR_SUCCESS) return status;
  g_store.error = ERROR_SUCCESS;
  if (!RunKept(g_store, write ? "BEGIN IMMEDIATE" : "BEGIN")) return g_store.error;
  g_store.in_write = write;
  status = work(g_store);
  g_store.in_write = false;
  if (status == ERROR_SUCCESS) status = g_store.error;
  if (status == ERROR_SUCCESS && !RunKept(g_store, "COMMIT")) status = g_store.error;
  if (status != ERROR_SUCCESS && sqlite3_get_autocommit(g_store.db) == 0) Undo(g_store, "ROLLBACK");
  return status;
}

int ChangedRows(Store& store) {
  return store.db ? sqlite3_changes(store.db) : 0;
}

DWORD StoreErrorOr(Store& store, DWORD status) {
  return store.error != ERROR_SUCCESS ? store.error : status;
}

// ---- Key trees ----

bool NormalizeKeyPath(std::string_view path, std::string* normal) {
  normal->clear();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(start, end - start);
    if (name.size() > kMaxKeyNameLength) return false;
    if (!name.empty()) {
      if (!normal->empty()) normal->push_back('\\');
      normal->append(name);
    }
    start = end + 1;
  }
  return true;
}

bool KeyExists(Store& store, std::int64_t owner, const std::string& path) {
  if (path.empty()) return true;
  Statement find(store, "SELECT 1 FROM data_keys WHERE owner = ?1 AND path = ?2");
  return find.Bind(1, owner).Bind(2, path).Next();
}

void CreateKey(Store& store, std::int64_t owner, const std::string& path, bool* created) {
  bool made = false;
  for (std::size_t end = 0; end != std::string::npos && !path.empty();) {
    end = path.find('\\', end + 1);
    Statement insert(store, "INSERT OR IGNORE INTO data_keys (owner, path) VALUES (?1, ?2)");
    insert.Bind(1, owner).Bind(2, path.substr(0, end)).Run();
    made = ChangedRows(store) > 0;
  }
  if (created) *created = made;
}

DWORD ReadValue(Store& store, std::int64_t owner, const std::string& path, const std::string& name,
                DWORD* type, Bytes* data) {
  Statement read(store,
                 "SELECT type, data FROM data_values WHERE owner = ?1 AND path = ?2 AND name = ?3");
  if (!read.Bind(1, owner).Bind(2, path).Bind(3, name).Next())
    return StoreErrorOr(store, ERROR_FILE_NOT_FOUND);
  *type = static_cast<DWORD>(read.Int(0));
  *data = read.Blob(1);
  return ERROR_SUCCESS;
}

DWORD WriteValue(Store& store, std::int64_t owner, const std::string& path, const std::string& name,
                 DWORD type, const std::uint8_t* data, std::size_t size) {
  CreateKey(store, owner, path, nullptr);
  Statement write(store,
                  "INSERT OR REPLACE INTO data_values (owner, path, name, type, data) "
                  "VALUES (?1, ?2, ?3, ?4, ?5)");
  return write.Bind(1, owner)
      .Bind(2, path)
      .Bind(3, name)
      .Bind(4, type)
      .BindBlob(5, data, size)
      .Run();
}

DWORD DeleteKeyTree(Store& store, std::int64_t owner, const std::string& path) {
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  if (!KeyExists(store, owner, path)) return StoreErrorOr(store, ERROR_FILE_NOT_FOUND);
  // The key itself and every path that continues it after a '\' (not "Papers2" for "Papers").
  constexpr const char* kInTree =
      " WHERE owner = ?1 AND (path = ?2 OR substr(path, 1, length(?2) + 1) COLLATE NOCASE"
      " = ?2 || '\\')";
  Statement values(store, (std::string("DELETE FROM data_values") + kInTree).c_str());
  values.Bind(1, owner).Bind(2, path).Run();
  Statement keys(store, (std::string("DELETE FROM data_keys") + kInTree).c_str());
  return keys.Bind(1, owner).Bind(2, path).Run();
}

DWORD DeleteOwner(Store& store, std::int64_t owner) {
  Statement values(store, "DELETE FROM data_values WHERE owner = ?1");
  values.Bind(1, owner).Run();
  Statement keys(store, "DELETE FROM data_keys WHERE owner = ?1");
  return keys.Bind(1, owner).Run();
}

namespace {

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

Bytes ValueFromCaller(DWORD type, const std::uint8_t* data, std::size_t size, bool ansi) {
  if (!data || size == 0) return Bytes();
  if (!ansi || !IsStringType(type)) return Bytes(data, data + size);
  std::u16string wide = AnsiToWide(reinterpret_cast<const char*>(data), size);
  const auto* units = reinterpret_cast<const std::uint8_t*>(wide.data());
  return Bytes(units, units + wide.size() * sizeof(WCHAR));
}

void ValueForCaller(DWORD type, bool ansi, Bytes* value) {
  if (!ansi || !IsStringType(type)) return;
  std::u16string wide(value->size() / 2, u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), value->data(), wide.size() * sizeof(WCHAR));
  std::string text = WideToAnsi(wide.data(), wide.size());
  value->assign(text.begin(), text.end());
}

}  // namespace pella::platform::spooler

namespace pella::platform {

std::string StoreErrorMessage() {
  std::lock_guard<std::mutex> guard(spooler::g_message_lock);
  return spooler::g_message;
}

void FailStoreWrite(long nth, StoreFault fault) {
  spooler::g_fault_kind = static_cast<int>(fault);
  spooler::g_fault_countdown = nth > 0 ? nth : 0;
}

DWORD RunInOneStoreTransaction(const std::function<void()>& calls, bool keep) {
  if (spooler::t_in_shared_transaction) return ERROR_BUSY;  // one at a time
  std::lock_guard<std::mutex> guard(spooler::g_store_lock);
  DWORD status = spooler::EnsureOpen();
  if (status != ERROR_SUCCESS) return status;
  spooler::Store& store = spooler::g_store;
  store.error = ERROR_SUCCESS;
  if (!spooler::RunKept(store, "BEGIN IMMEDIATE")) return store.error;
  {
    struct Joining {  // the thread's calls join the transaction until `calls` ends
      Joining() { spooler::t_in_shared_transaction = true; }
      ~Joining() { spooler::t_in_shared_transaction = false; }
    } joining;
    try {
      calls();
    } catch (...) {
      // A call that throws leaves nothing half done, and the next transaction can begin.
      if (sqlite3_get_autocommit(store.db) == 0) spooler::Undo(store, "ROLLBACK");
      throw;
    }
  }
  store.error = ERROR_SUCCESS;
  if (keep && spooler::RunKept(store, "COMMIT")) return ERROR_SUCCESS;
  status = store.error;
  if (sqlite3_get_autocommit(store.db) == 0) spooler::Undo(store, "ROLLBACK");
  return status;
}

bool InOneStoreTransaction() {
  return spooler::t_in_shared_transaction;
}

void SetStoreWritesDurable(bool durable) {
  std::lock_guard<std::mutex> guard(spooler::g_store_lock);
  if (spooler::g_durable_writes == durable) return;
  spooler::g_durable_writes = durable;
  if (spooler::g_store.db && spooler::g_store.pid == ::getpid())
    spooler::Exec(spooler::g_store, durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
}

void CloseStore() {
  std::lock_guard<std::mutex> guard(spooler::g_store_lock);
  spooler::CloseConnection();
}

}  // namespace pella::platform
