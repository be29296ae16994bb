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

TEST_F(SpoolerTest, TheNthWriteCanFailOrWriteShortOnItsOwnCall) {
  // The same injected faults in memory output, and in a document to a file, whose bytes are
  // gathered into pieces: each fault is met by the call it was set for, and the output holds
  // exactly the bytes the calls reported written.
  const std::string large(70000, 'x');  // fills a piece of file output, which is then written
  struct Call {
    const std::string& bytes;
    long fail_nth;       // FailWritePrinter before the call: 0 none, else its nth
    long short_written;  // and its written argument
    BOOL ok;             // what the call returns
    DWORD written;       // and reports written
  };
  const std::string one = "one", two = "two", three = "three", four = "four", five = "five",
                    six = "six";
  const Call kCalls[] = {
      {one, 2, -1, TRUE, 3},                            // the fault is set for the next call
      {two, 0, -1, FALSE, 0},                           // which fails
      {three, 0, -1, TRUE, 5},                          // and the one after it is whole
      {four, 1, 2, TRUE, 2},                            // a short write of 2 bytes
      {large, 0, -1, TRUE, static_cast<DWORD>(70000)},  //
      {five, 1, -1, FALSE, 0},                          // a failure right after a piece
      {six, 0, -1, TRUE, 3},
  };
  const std::string expected = "onethreefo" + large + "six";
  std::vector<DWORD> lengths;  // the log keeps every call of the handle
  std::uint64_t total = 0;
  for (bool in_document : {false, true}) {
    SCOPED_TRACE(in_document ? "a document to a file" : "memory, outside a document");
    std::string path = root_.path() + "/job.prn";
    ASSERT_TRUE(in_document ? pella::platform::SetJobOutputFile(printer_, path)
                            : pella::platform::SetJobOutputMemory(printer_));
    if (in_document) {
      ASSERT_TRUE(StartDocument(printer_));
    }
    for (const Call& call : kCalls) {
      SCOPED_TRACE(call.bytes.substr(0, 8));
      if (call.fail_nth) {
        ASSERT_TRUE(pella::platform::FailWritePrinter(printer_, call.fail_nth, call.short_written));
      }
      DWORD written = 99;
      EXPECT_EQ(Write(printer_, call.bytes, &written), call.ok);
      if (!call.ok) {
        EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
      }
      EXPECT_EQ(written, call.written);
      lengths.push_back(static_cast<DWORD>(call.bytes.size()));
    }
    JobOutputLog log;
    if (in_document) {
      ASSERT_TRUE(EndDocPrinter(printer_));
      EXPECT_EQ(pella::test::ReadFileBytes(path), expected);
    }
    ASSERT_TRUE(pella::platform::GetJobOutput(printer_, &log));
    if (!in_document) {
      EXPECT_EQ(Bytes(log), expected);
    }
    total += expected.size();
    EXPECT_EQ(log.total_bytes, total);
    EXPECT_EQ(log.call_lengths, lengths);
  }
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
