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
