#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/spooler/spooler_fixture.h"

namespace {

using pella::test::SpoolerTest;
using pella::test::TempDir;
using pella::test::W;

// Runs one statement on the store's file with SQLite directly; returns the first column of the
// first row as text.
std::string Sql(const std::string& root, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open((root + "/spooler.db").c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** values, char**) {
          if (values[0]) *static_cast<std::string*>(out) = values[0];
          return 0;
        },
        &result, nullptr);
  }
  sqlite3_close(db);
  return result;
}

TEST_F(SpoolerTest, ANewStoreRecordsItsSchemaVersionAndUsesWal) {
  EXPECT_EQ(Sql(root_.path(), "SELECT version FROM schema_version"),
            std::to_string(pella::platform::kSpoolerSchemaVersion));
  EXPECT_EQ(Sql(root_.path(), "PRAGMA journal_mode"), "wal");
}

TEST_F(SpoolerTest, AStoreOfANewerVersionIsRefusedAndLeftAlone) {
  pella::platform::CloseStore();
  Sql(root_.path(), "UPDATE schema_version SET version = 99");
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterW(W("Label Printer").c_str(), &printer, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_REVISION_MISMATCH);
  std::string message = pella::platform::StoreErrorMessage();
  EXPECT_NE(message.find("schema version 99"), std::string::npos) << message;
  EXPECT_NE(message.find(root_.path()), std::string::npos) << message;
  std::vector<pella::platform::PrinterSetup> printers;
  EXPECT_EQ(pella::platform::ListPrinters(&printers), ERROR_REVISION_MISMATCH);
  EXPECT_EQ(Sql(root_.path(), "SELECT version FROM schema_version"), "99");
  EXPECT_EQ(Sql(root_.path(), "SELECT name FROM printers"), "Label Printer");
}

TEST(SpoolerStore, AFileThatIsNoDatabaseIsReportedClearly) {
  TempDir root;
  root.Write("spooler.db", std::string(4096, 'x'));
  PlatformSetRoot(root.path().c_str());
  std::vector<pella::platform::PrinterSetup> printers;
  EXPECT_EQ(pella::platform::ListPrinters(&printers), ERROR_BADDB);
  EXPECT_NE(pella::platform::StoreErrorMessage().find("spooler.db"), std::string::npos);
  EXPECT_EQ(pella::test::ReadFileBytes(root.path() + "/spooler.db"), std::string(4096, 'x'));
  pella::platform::CloseStore();
  PlatformSetRoot(nullptr);
}

TEST_F(SpoolerTest, EachRootHasItsOwnStore) {
  TempDir other;
  PlatformSetRoot(other.path().c_str());
  std::vector<pella::platform::PrinterSetup> printers;
  ASSERT_EQ(pella::platform::ListPrinters(&printers), ERROR_SUCCESS);
  EXPECT_TRUE(printers.empty());
  PlatformSetRoot(root_.path().c_str());
  ASSERT_EQ(pella::platform::ListPrinters(&printers), ERROR_SUCCESS);
  EXPECT_EQ(printers.size(), 1u);
  pella::platform::CloseStore();
}

// Bytes of the store's write-ahead log; 0 when there is none.
std::uintmax_t LogSize(const std::string& root) {
  std::error_code missing;
  std::uintmax_t size = std::filesystem::file_size(root + "/spooler.db-wal", missing);
  return missing ? 0 : size;
}

TEST_F(SpoolerTest, TheLogStaysSmallOverManyChangesAndIsEmptiedOnClose) {
  // A long-running process: printers made and removed as a print does, with their data.
  pella::platform::PrinterSetup setup = pella::test::LabelPrinterSetup();
  std::uintmax_t largest = 0;
  for (int i = 0; i < 150; ++i) {
    setup.name = "Job printer " + std::to_string(i);
    ASSERT_EQ(pella::platform::InstallPrinter(setup), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(W(setup.name).c_str(), &printer, nullptr));
    std::string value(2000, static_cast<char>('a' + i % 26));
    ASSERT_EQ(SetPrinterDataExA(printer, "PrinterDriverData", "Papers", REG_BINARY,
                                reinterpret_cast<const BYTE*>(value.data()),
                                static_cast<DWORD>(value.size())),
              ERROR_SUCCESS);
    ClosePrinter(printer);
    ASSERT_EQ(pella::platform::RemovePrinter(setup.name), ERROR_SUCCESS);
    largest = std::max(largest, LogSize(root_.path()));
  }
  // Without checkpoints the log would hold every change: megabytes by now.
  EXPECT_LT(largest, 512u * 1024u);
  EXPECT_GT(largest, 0u);
  // Closing puts the log into the database, even while another connection has the store open.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((root_.path() + "/spooler.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM printers", nullptr, nullptr, nullptr),
            SQLITE_OK);
  pella::platform::CloseStore();
  EXPECT_EQ(LogSize(root_.path()), 0u);
  sqlite3_close(other);
  EXPECT_EQ(Sql(root_.path(), "SELECT count(*) FROM printers"), "1");
}

}  // namespace
