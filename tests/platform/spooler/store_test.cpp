#include <sqlite3.h>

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

}  // namespace
