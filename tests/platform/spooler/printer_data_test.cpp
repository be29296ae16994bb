#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/spooler/spooler_fixture.h"

namespace {

using pella::platform::FailStoreWrite;
using pella::platform::StoreFault;
using pella::test::SpoolerTest;
using pella::test::W;

DWORD SetDword(HANDLE printer, const char* key, const char* name, DWORD value) {
  return SetPrinterDataExA(printer, key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value);
}

// The DWORD stored under key\name, or -1 when the read fails.
long GetDword(HANDLE printer, const char* key, const char* name) {
  DWORD value = 0, type = 0, needed = 0;
  DWORD status = GetPrinterDataExA(printer, key, name, &type, reinterpret_cast<BYTE*>(&value),
                                   sizeof value, &needed);
  return status == ERROR_SUCCESS && type == REG_DWORD && needed == 4 ? static_cast<long>(value)
                                                                     : -1;
}

TEST_F(SpoolerTest, DataReadsReportTheSizeFirstAndThenCopy) {
  const BYTE record[236] = {1, 2, 3};
  ASSERT_EQ(SetPrinterDataExA(printer_, "PrinterDriverData\\Papers\\0", "Data", REG_BINARY, record,
                              sizeof record),
            ERROR_SUCCESS);
  using Read = std::function<DWORD(BYTE*, DWORD, DWORD*, DWORD*)>;
  struct Case {
    const char* name;
    Read read;
  };
  const Case kCases[] = {
      {"GetPrinterDataExA",
       [&](BYTE* b, DWORD s, DWORD* t, DWORD* n) {
         return GetPrinterDataExA(printer_, "PrinterDriverData\\Papers\\0", "Data", t, b, s, n);
       }},
      {"GetPrinterDataExW",
       [&](BYTE* b, DWORD s, DWORD* t, DWORD* n) {
         return GetPrinterDataExW(printer_, W("PrinterDriverData\\Papers\\0").c_str(),
                                  W("Data").c_str(), t, b, s, n);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DWORD type = 0, needed = 0;
    EXPECT_EQ(c.read(nullptr, 0, &type, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, sizeof record);
    std::vector<BYTE> buffer(sizeof record + 8, 0xEE);
    EXPECT_EQ(c.read(buffer.data(), sizeof record - 1, &type, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(c.read(buffer.data(), sizeof record, &type, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::memcmp(buffer.data(), record, sizeof record), 0);
    EXPECT_EQ(buffer[sizeof record], 0xEE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  }
}

TEST_F(SpoolerTest, MissingValuesAndKeysAreNotFound) {
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, W("StockNum").c_str(), nullptr, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExA(printer_, "PrinterDriverData\\Papers\\", "StockNum", nullptr, nullptr,
                              0, &needed),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeletePrinterKeyA(printer_, "PrinterDriverData\\Papers"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExA(printer_, "", "x", nullptr, nullptr, 0, &needed),
            ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerTest, KeyPathsAndValueNamesIgnoreCaseAndStraySeparators) {
  struct Case {
    const char* write_key;
    const char* read_key;
    const char* read_name;
  };
  const Case kCases[] = {
      {"PrinterDriverData\\Papers\\", "PrinterDriverData\\Papers", "StockNum"},    // trailing '\'
      {"PrinterDriverData\\Papers", "printerdriverdata\\PAPERS\\", "stocknum"},    // case
      {"\\PrinterDriverData\\\\Papers", "PrinterDriverData\\Papers", "STOCKNUM"},  // doubled '\'
  };
  DWORD value = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.write_key);
    ++value;
    ASSERT_EQ(SetDword(printer_, c.write_key, "StockNum", value), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(printer_, c.read_key, c.read_name), static_cast<long>(value));
  }
  // One value under one key, however it was spelled.
  std::vector<pella::platform::PrinterDataValue> values;
  ASSERT_EQ(pella::platform::ListPrinterData("Label Printer", &values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].key, "PrinterDriverData\\Papers");
}

TEST_F(SpoolerTest, AKeyNameHoldsAtMost255Characters) {
  struct Case {
    std::size_t length;  // of the last name of the key path
    DWORD status;
  };
  const Case kCases[] = {{255, ERROR_SUCCESS}, {256, ERROR_INVALID_PARAMETER}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    std::string key = "PrinterDriverData\\" + std::string(c.length, 'k');
    EXPECT_EQ(SetDword(printer_, key.c_str(), "Data", 3), c.status);
    EXPECT_EQ(GetDword(printer_, key.c_str(), "Data"), c.status == ERROR_SUCCESS ? 3 : -1);
  }
}

TEST_F(SpoolerTest, PlainDataCallsUseThePrinterDriverDataKey) {
  const DWORD two = 2;
  ASSERT_EQ(SetPrinterDataW(printer_, W("Forms").c_str(), REG_DWORD,
                            reinterpret_cast<const BYTE*>(&two), 4),
            ERROR_SUCCESS);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData", "Forms"), 2);
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData", "NumZeros", 7), ERROR_SUCCESS);
  DWORD value = 0, type = 0, needed = 0;
  ASSERT_EQ(
      GetPrinterDataA(printer_, "numzeros", &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
      ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
}

TEST_F(SpoolerTest, DeletingAKeyRemovesItsWholeTreeAndNothingElse) {
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 2), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers\\0", "Data", 10), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers\\1\\Deeper", "Data", 11), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers2", "Kept", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData", "Forms", 2), ERROR_SUCCESS);

  ASSERT_EQ(DeletePrinterKeyA(printer_, "printerdriverdata\\PAPERS\\"), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers", "StockNum"), -1);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers\\0", "Data"), -1);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers\\1\\Deeper", "Data"), -1);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers2", "Kept"), 1);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData", "Forms"), 2);
  EXPECT_EQ(DeletePrinterKeyA(printer_, "PrinterDriverData\\Papers\\1"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeletePrinterKeyW(printer_, W("PrinterDriverData\\Papers").c_str()),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(SpoolerTest, StringValuesReadTheSameThroughAnsiAndWideCalls) {
  // "Größe" in the ANSI code page 1252, with its terminating zero as the callers write it.
  const char ansi[] =
      "Gr\xF6\xDF"
      "e";
  ASSERT_EQ(SetPrinterDataExA(printer_, "PrinterDriverData\\BarcodeFonts\\0", "Name", REG_SZ,
                              reinterpret_cast<const BYTE*>(ansi), sizeof ansi),
            ERROR_SUCCESS);
  std::u16string expected = u"Gr\u00F6\u00DFe";
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataExW(printer_, W("PrinterDriverData\\BarcodeFonts\\0").c_str(),
                              W("Name").c_str(), &type, nullptr, 0, &needed),
            ERROR_MORE_DATA);
  EXPECT_EQ(needed, (expected.size() + 1) * 2);
  std::u16string wide(expected.size() + 1, u'?');
  ASSERT_EQ(GetPrinterDataExW(printer_, W("PrinterDriverData\\BarcodeFonts\\0").c_str(),
                              W("Name").c_str(), &type, reinterpret_cast<BYTE*>(wide.data()),
                              needed, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(wide, expected + u'\0');

  // Written wide without the zero (as the session writes slot names), read as ANSI.
  std::u16string slot = u"Card\u00E9";
  ASSERT_EQ(SetPrinterDataW(printer_, W("Slot0").c_str(), REG_SZ,
                            reinterpret_cast<const BYTE*>(slot.data()), slot.size() * 2),
            ERROR_SUCCESS);
  char text[16] = {};
  ASSERT_EQ(GetPrinterDataA(printer_, "Slot0", &type, reinterpret_cast<BYTE*>(text), sizeof text,
                            &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(needed, 5u);
  EXPECT_EQ(std::string(text, needed), "Card\xE9");

  // Binary values are never converted.
  const BYTE binary[3] = {0x41, 0x00, 0xFF};
  ASSERT_EQ(SetPrinterDataExA(printer_, "dummy", "dummyData", REG_BINARY, binary, 3),
            ERROR_SUCCESS);
  BYTE back[3] = {};
  ASSERT_EQ(GetPrinterDataExW(printer_, W("dummy").c_str(), W("dummyData").c_str(), &type, back, 3,
                              &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(back, binary, 3), 0);
}

TEST_F(SpoolerTest, ARefusedPrinterFailsTheWriteProbeAndKeepsItsData) {
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\BarcodeFonts", "BarcodeFontNum", 3),
            ERROR_SUCCESS);
  ASSERT_EQ(pella::platform::SetPrinterWriteAccess("Label Printer", false), ERROR_SUCCESS);
  const BYTE zero = 0;
  EXPECT_EQ(SetPrinterDataExA(printer_, "dummy", "dummyData", REG_BINARY, &zero, 1),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterKeyA(printer_, "PrinterDriverData\\BarcodeFonts"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterKeyA(printer_, "dummy"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetPrinterDataW(printer_, W("Forms").c_str(), REG_BINARY, &zero, 1),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\BarcodeFonts", "BarcodeFontNum"), 3);

  ASSERT_EQ(pella::platform::SetPrinterWriteAccess("Label Printer", true), ERROR_SUCCESS);
  EXPECT_EQ(SetPrinterDataExA(printer_, "dummy", "dummyData", REG_BINARY, &zero, 1), ERROR_SUCCESS);
  EXPECT_EQ(DeletePrinterKeyA(printer_, "dummy"), ERROR_SUCCESS);
}

TEST_F(SpoolerTest, AWriteThatFailsHalfwayLeavesTheOldData) {
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 2), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers\\0", "Data", 10), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers\\1", "Data", 11), ERROR_SUCCESS);
  struct Case {
    const char* name;
    std::function<DWORD()> write;
  };
  const Case kCases[] = {
      {"replace a value in a new subkey",
       [&] { return SetDword(printer_, "PrinterDriverData\\Papers\\1\\New", "Data", 99); }},
      {"replace the count",
       [&] { return SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 5); }},
      {"delete the tree", [&] { return DeletePrinterKeyA(printer_, "PrinterDriverData\\Papers"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fail each statement of the write in turn until the write has no statement left to fail.
    int failures = 0;
    for (long nth = 1;; ++nth) {
      FailStoreWrite(nth);
      DWORD status = c.write();
      FailStoreWrite(0);
      if (status == ERROR_SUCCESS) break;
      ++failures;
      EXPECT_EQ(status, ERROR_WRITE_FAULT);
      EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers", "StockNum"), 2);
      EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers\\0", "Data"), 10);
      EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers\\1", "Data"), 11);
      EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers\\1\\New", "Data"), -1);
      ASSERT_LT(nth, 50) << "the write never succeeded";
    }
    EXPECT_GE(failures, 2) << "the write should take several statements";
    // Put the starting state back for the next case.
    DeletePrinterKeyA(printer_, "PrinterDriverData\\Papers\\1\\New");
    ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 2), ERROR_SUCCESS);
  }
}

TEST_F(SpoolerTest, CallsInOneTransactionSeeEachOtherAndAreKeptOrUndoneTogether) {
  using pella::platform::RunInOneStoreTransaction;
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "rolled back");
    long seen = 0, after_failure = 0;
    DWORD failed = ERROR_SUCCESS, missing = ERROR_SUCCESS, nested = ERROR_SUCCESS;
    DWORD status = RunInOneStoreTransaction(
        [&] {
          SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 3);
          seen = GetDword(printer_, "PrinterDriverData\\Papers", "StockNum");
          // A call that fails is undone whole (its fifth statement fails, after the key
          // Papers\0 was made); the calls before it stay.
          FailStoreWrite(5);
          failed = SetDword(printer_, "PrinterDriverData\\Papers\\0\\New", "Data", 7);
          FailStoreWrite(0);
          DWORD type = 0, needed = 0;
          missing =
              GetPrinterDataExA(printer_, "PrinterDriverData", "None", &type, nullptr, 0, &needed);
          after_failure = GetDword(printer_, "PrinterDriverData\\Papers", "StockNum");
          nested = RunInOneStoreTransaction([] {}, true);
        },
        keep);
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(failed, ERROR_WRITE_FAULT);
    EXPECT_EQ(missing, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(after_failure, 3);
    EXPECT_EQ(nested, ERROR_BUSY);
    EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers\\0\\New", "Data"), -1);
    EXPECT_EQ(DeletePrinterKeyA(printer_, "PrinterDriverData\\Papers\\0"), ERROR_FILE_NOT_FOUND)
        << "the failed call's new key is gone";
    EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers", "StockNum"), keep ? 3 : -1);
    pella::platform::CloseStore();  // what was kept is in the file
    EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers", "StockNum"), keep ? 3 : -1);
  }
}

TEST_F(SpoolerTest, ACallThatThrowsInOneTransactionIsUndoneAndTheNextCanBegin) {
  using pella::platform::RunInOneStoreTransaction;
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 2), ERROR_SUCCESS);
  EXPECT_THROW(RunInOneStoreTransaction(
                   [&] {
                     SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 5);
                     throw std::runtime_error("caller gave up");
                   },
                   true),
               std::runtime_error);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers", "StockNum"), 2);
  EXPECT_EQ(RunInOneStoreTransaction(
                [&] { SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 4); }, true),
            ERROR_SUCCESS);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers", "StockNum"), 4);
}

// Runs `child` in a forked process and returns its exit status (-1 when it did not exit).
int RunInChild(const std::function<int()>& child) {
  pella::platform::CloseStore();  // the child opens its own connection
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SpoolerTest, AProcessThatDiesInTheMiddleOfAWriteLeavesTheOldData) {
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers", "StockNum", 2), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData\\Papers\\0", "Data", 10), ERROR_SUCCESS);
  for (long nth : {2L, 3L, 4L}) {
    SCOPED_TRACE(nth);
    int status = RunInChild([&] {
      HANDLE printer = nullptr;
      if (!OpenPrinterW(W("Label Printer").c_str(), &printer, nullptr)) return 1;
      FailStoreWrite(nth, StoreFault::kCrash);
      DeletePrinterKeyA(printer, "PrinterDriverData\\Papers");
      return 2;  // not reached: the fault ends the process
    });
    EXPECT_EQ(status, 86);
    EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers", "StockNum"), 2);
    EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers\\0", "Data"), 10);
  }
  // The store takes writes again.
  EXPECT_EQ(DeletePrinterKeyA(printer_, "PrinterDriverData\\Papers"), ERROR_SUCCESS);
}

// Writes left to the system to write out (a process whose printer need not outlive it) are
// still the store's once made: a process that dies right after them, and one that dies in the
// middle of a later write, lose nothing they had written.
TEST_F(SpoolerTest, WritesThatDoNotWaitForTheDiskSurviveTheirProcess) {
  int status = RunInChild([&] {
    pella::platform::SetStoreWritesDurable(false);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(W("Label Printer").c_str(), &printer, nullptr)) return 1;
    if (SetDword(printer, "PrinterDriverData\\Papers", "StockNum", 7) != ERROR_SUCCESS) return 2;
    FailStoreWrite(2, StoreFault::kCrash);
    DeletePrinterKeyA(printer, "PrinterDriverData\\Papers");
    return 3;  // not reached: the fault ends the process
  });
  EXPECT_EQ(status, 86);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData\\Papers", "StockNum"), 7);
}

TEST_F(SpoolerTest, AnotherProcessSeesEachValueWholeWhileItIsRewritten) {
  constexpr int kRewrites = 60;
  constexpr std::size_t kSize = 4096;
  std::vector<BYTE> first(kSize, 0);
  ASSERT_EQ(SetPrinterDataExA(printer_, "PrinterDriverData\\Papers\\0", "Data", REG_BINARY,
                              first.data(), kSize),
            ERROR_SUCCESS);
  pella::platform::CloseStore();
  pid_t writer = ::fork();
  if (writer == 0) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(W("Label Printer").c_str(), &printer, nullptr)) ::_exit(1);
    for (int i = 1; i <= kRewrites; ++i) {
      std::vector<BYTE> value(kSize, static_cast<BYTE>(i));
      if (SetPrinterDataExA(printer, "PrinterDriverData\\Papers\\0", "Data", REG_BINARY,
                            value.data(), kSize) != ERROR_SUCCESS)
        ::_exit(2);
    }
    ::_exit(0);
  }
  int last_seen = 0;
  bool done = false;
  while (!done) {
    int status = 0;
    done = ::waitpid(writer, &status, WNOHANG) == writer;
    if (done) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<BYTE> value(kSize);
    DWORD needed = 0;
    ASSERT_EQ(GetPrinterDataExA(printer_, "PrinterDriverData\\Papers\\0", "Data", nullptr,
                                value.data(), kSize, &needed),
              ERROR_SUCCESS);
    ASSERT_EQ(needed, kSize);
    for (std::size_t i = 1; i < kSize; ++i) ASSERT_EQ(value[i], value[0]) << "torn at " << i;
    EXPECT_GE(value[0], last_seen) << "an older value came back";
    last_seen = value[0];
  }
  EXPECT_EQ(last_seen, kRewrites);
}

// A language monitor that knows one message.
DWORD FakeMonitor(void* context, const char* port, const char* value_name, DWORD* type, BYTE* data,
                  DWORD size, DWORD* needed) {
  *static_cast<std::string*>(context) = port;
  if (std::strcmp(value_name, "KPWReadData") != 0) return ERROR_FILE_NOT_FOUND;
  static const char kReply[] = "OK";
  *needed = 2;
  if (type) *type = REG_BINARY;
  if (size < 2) return ERROR_MORE_DATA;
  std::memcpy(data, kReply, 2);
  return ERROR_SUCCESS;
}

TEST_F(SpoolerTest, ThePortMonitorAnswersWhatTheStoreDoesNotHold) {
  std::string port;
  pella::platform::SetPortMonitor(FakeMonitor, &port);
  char reply[8] = {};
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataA(printer_, "KPWReadData", nullptr, reinterpret_cast<BYTE*>(reply),
                            sizeof reply, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(reply, needed), "OK");
  EXPECT_EQ(port, "USB001");
  EXPECT_EQ(GetPrinterDataA(printer_, "KPWUnknown", nullptr, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
  // A stored value wins over the monitor.
  ASSERT_EQ(SetDword(printer_, "PrinterDriverData", "KPWReadData", 5), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(printer_, "PrinterDriverData", "KPWReadData"), 5);
  pella::platform::SetPortMonitor(nullptr, nullptr);
}

}  // namespace
