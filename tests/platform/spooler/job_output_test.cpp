#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/spooler/spooler_fixture.h"

namespace {

using pella::platform::JobOutputLog;
using pella::test::SpoolerTest;
using pella::test::W;

BOOL Write(HANDLE printer, const std::string& bytes, DWORD* written = nullptr) {
  DWORD ignored = 0;
  return WritePrinter(printer, bytes.data(), static_cast<DWORD>(bytes.size()),
                      written ? written : &ignored);
}

std::string Bytes(const JobOutputLog& log) {
  return std::string(log.bytes.begin(), log.bytes.end());
}

TEST_F(SpoolerTest, DriverOutputIsCollectedWithEveryCallsLength) {
  ASSERT_TRUE(Write(printer_, "^XA"));
  ASSERT_TRUE(Write(printer_, ""));
  DWORD written = 0;
  ASSERT_TRUE(Write(printer_, "^FDHello^FS^XZ", &written));
  EXPECT_EQ(written, 14u);
  JobOutputLog log;
  ASSERT_TRUE(pella::platform::GetJobOutput(printer_, &log));
  EXPECT_EQ(Bytes(log), "^XA^FDHello^FS^XZ");
  EXPECT_EQ(log.total_bytes, 17u);
  EXPECT_EQ(log.call_lengths, (std::vector<DWORD>{3, 0, 14}));
  EXPECT_TRUE(log.jobs.empty());
}

TEST_F(SpoolerTest, RawJobsAreRecordedWithTheirNameTypeAndBytes) {
  DOC_INFO_1A doc{const_cast<char*>("Calibrate"), nullptr, const_cast<char*>("RAW")};
  ASSERT_TRUE(Write(printer_, "before"));
  DWORD job = StartDocPrinterA(printer_, 1, reinterpret_cast<const BYTE*>(&doc));
  EXPECT_NE(job, 0u);
  EXPECT_EQ(StartDocPrinterA(printer_, 1, reinterpret_cast<const BYTE*>(&doc)), 0u);
  ASSERT_TRUE(Write(printer_, "~JC"));
  ASSERT_TRUE(Write(printer_, "^XA^XZ"));
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_FALSE(EndDocPrinter(printer_));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);

  JobOutputLog log;
  ASSERT_TRUE(pella::platform::GetJobOutput(printer_, &log));
  ASSERT_EQ(log.jobs.size(), 1u);
  const auto& record = log.jobs[0];
  EXPECT_EQ(record.document, "Calibrate");
  EXPECT_EQ(record.datatype, "RAW");
  EXPECT_TRUE(record.ended);
  EXPECT_EQ(Bytes(log).substr(record.first_byte, record.end_byte - record.first_byte), "~JC^XA^XZ");
}

TEST_F(SpoolerTest, FileOutputAppendsAcrossHandles) {
  std::string path = root_.path() + "/job.prn";
  ASSERT_TRUE(pella::platform::SetJobOutputFile(printer_, path));
  ASSERT_TRUE(Write(printer_, "first "));
  HANDLE second = nullptr;
  ASSERT_TRUE(OpenPrinterW(W("Label Printer").c_str(), &second, nullptr));
  ASSERT_TRUE(pella::platform::SetJobOutputFile(second, path));
  ASSERT_TRUE(Write(second, "second"));
  ClosePrinter(second);
  EXPECT_EQ(pella::test::ReadFileBytes(path), "first second");
  JobOutputLog log;
  ASSERT_TRUE(pella::platform::GetJobOutput(printer_, &log));
  EXPECT_TRUE(log.bytes.empty());
  EXPECT_EQ(log.total_bytes, 6u);
  EXPECT_FALSE(pella::platform::SetJobOutputFile(printer_, root_.path() + "/missing/job.prn"));
}

TEST_F(SpoolerTest, TheNthWriteCanFailOrWriteShort) {
  ASSERT_TRUE(pella::platform::FailWritePrinter(printer_, 2));
  DWORD written = 99;
  EXPECT_TRUE(Write(printer_, "one", &written));
  EXPECT_FALSE(Write(printer_, "two", &written));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(Write(printer_, "three", &written));

  ASSERT_TRUE(pella::platform::FailWritePrinter(printer_, 1, 2));
  EXPECT_TRUE(Write(printer_, "four", &written));
  EXPECT_EQ(written, 2u);
  EXPECT_TRUE(Write(printer_, "five", &written));
  EXPECT_EQ(written, 4u);

  JobOutputLog log;
  ASSERT_TRUE(pella::platform::GetJobOutput(printer_, &log));
  EXPECT_EQ(Bytes(log), "onethreefofive");
  EXPECT_EQ(log.call_lengths, (std::vector<DWORD>{3, 3, 5, 4, 4}));
}

// Starts a document on the printer; false when the spooler refuses it.
bool StartDocument(HANDLE printer) {
  DOC_INFO_1A doc{const_cast<char*>("Labels"), nullptr, nullptr};
  return StartDocPrinterA(printer, 1, reinterpret_cast<const BYTE*>(&doc)) != 0;
}

TEST_F(SpoolerTest, ADocumentReachesItsFileInLargePiecesAndWholeAtItsEnd) {
  std::string path = root_.path() + "/job.prn";
  ASSERT_TRUE(pella::platform::SetJobOutputFile(printer_, path));
  ASSERT_TRUE(StartDocument(printer_));
  std::string expected;
  std::uintmax_t on_disk = 0;
  int pieces = 0;
  for (int row = 0; row < 20000; ++row) {  // about 300 KB in calls of a graphic row's size
    std::string line = "row " + std::to_string(row) + " :ABCDEF\n";
    ASSERT_TRUE(Write(printer_, line));
    expected += line;
    // While the document is open the file grows by 64 KiB or more at a time, and never lags
    // behind the calls by more than that.
    std::uintmax_t size = std::filesystem::file_size(path);
    if (size != on_disk) {
      EXPECT_GE(size - on_disk, 65536u) << row;
      on_disk = size;
      ++pieces;
    }
    ASSERT_LT(expected.size() - on_disk, 65536u) << row;
  }
  EXPECT_GE(pieces, 4);
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(pella::test::ReadFileBytes(path), expected);
}

TEST_F(SpoolerTest, InADocumentTheNthWriteStillFailsOrWritesShortOnItsOwnCall) {
  // The same injected faults as outside a document: each is met by the call it was set for and
  // the file holds exactly the bytes the calls reported written.
  std::string path = root_.path() + "/job.prn";
  ASSERT_TRUE(pella::platform::SetJobOutputFile(printer_, path));
  ASSERT_TRUE(StartDocument(printer_));
  ASSERT_TRUE(pella::platform::FailWritePrinter(printer_, 2));
  DWORD written = 99;
  EXPECT_TRUE(Write(printer_, "one", &written));
  EXPECT_FALSE(Write(printer_, "two", &written));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(Write(printer_, "three", &written));
  ASSERT_TRUE(pella::platform::FailWritePrinter(printer_, 1, 2));
  EXPECT_TRUE(Write(printer_, "four", &written));
  EXPECT_EQ(written, 2u);
  std::string large(70000, 'x');  // fills a piece, which is then written
  EXPECT_TRUE(Write(printer_, large, &written));
  EXPECT_EQ(written, large.size());
  ASSERT_TRUE(pella::platform::FailWritePrinter(printer_, 1));
  EXPECT_FALSE(Write(printer_, "five", &written));
  EXPECT_TRUE(Write(printer_, "six", &written));
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(pella::test::ReadFileBytes(path), "onethreefo" + large + "six");
  JobOutputLog log;
  ASSERT_TRUE(pella::platform::GetJobOutput(printer_, &log));
  EXPECT_EQ(log.call_lengths, (std::vector<DWORD>{3, 3, 5, 4, 70000, 4, 3}));
  EXPECT_EQ(log.total_bytes, 10u + large.size() + 3u);
}

TEST_F(SpoolerTest, AFileThatCannotTakeADocumentFailsTheCallThatWritesIt) {
  // /dev/full refuses every write with ENOSPC.
  struct Case {
    std::size_t first;  // bytes of the first call
    bool first_fails;   // that call writes a piece
  };
  const Case kCases[] = {
      {10, false},    // the bytes wait for the document's end, which reports the loss
      {70000, true},  // the call that fills a piece meets the failure at once
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(pella::platform::SetJobOutputFile(printer_, "/dev/full"));
    ASSERT_TRUE(StartDocument(printer_));
    DWORD written = 99;
    EXPECT_EQ(Write(printer_, std::string(c.first, 'x'), &written), c.first_fails ? FALSE : TRUE);
    if (c.first_fails) {
      EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
      EXPECT_EQ(written, 0u);
      // What came before is lost, so the rest of the document fails too.
      EXPECT_FALSE(Write(printer_, "more", &written));
      EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    }
    EXPECT_FALSE(EndDocPrinter(printer_));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  }
  // The next document starts afresh on a file that takes it.
  std::string path = root_.path() + "/job.prn";
  ASSERT_TRUE(pella::platform::SetJobOutputFile(printer_, path));
  ASSERT_TRUE(StartDocument(printer_));
  EXPECT_TRUE(Write(printer_, "^XA^XZ"));
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(pella::test::ReadFileBytes(path), "^XA^XZ");
}

TEST_F(SpoolerTest, ADocumentLeftOpenReachesItsFileWhenTheHandleCloses) {
  std::string path = root_.path() + "/job.prn";
  ASSERT_TRUE(pella::platform::SetJobOutputFile(printer_, path));
  ASSERT_TRUE(StartDocument(printer_));
  ASSERT_TRUE(Write(printer_, "^XA^FDcut short^FS"));
  ASSERT_TRUE(ClosePrinter(printer_));
  printer_ = nullptr;
  EXPECT_EQ(pella::test::ReadFileBytes(path), "^XA^FDcut short^FS");
}

TEST_F(SpoolerTest, WritingNeedsAnOpenHandle) {
  HANDLE closed = nullptr;
  ASSERT_TRUE(OpenPrinterW(W("Label Printer").c_str(), &closed, nullptr));
  ASSERT_TRUE(ClosePrinter(closed));
  EXPECT_FALSE(Write(closed, "lost"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  JobOutputLog log;
  EXPECT_FALSE(pella::platform::GetJobOutput(closed, &log));
}

}  // namespace
