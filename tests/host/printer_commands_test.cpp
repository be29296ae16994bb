#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace {

using pella::test::RunCommand;
using pella::test::TempDir;

class PrinterCommandTest : public ::testing::Test {
 protected:
  void TearDown() override {
    pella::platform::CloseStore();
    PlatformSetRoot(nullptr);
  }

  // Runs pellahost on the test's root; returns its exit status and output.
  int Host(const std::string& arguments, std::string* output = nullptr) {
    std::string ignored;
    return RunCommand(std::string(PELLA_HOST_PATH) + " --root '" + root_.path() + "' " + arguments,
                      output ? output : &ignored);
  }

  // Opens the printer in this process, on the same root.
  HANDLE Open(const char* name) {
    PlatformSetRoot(root_.path().c_str());
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(pella::platform::Utf8ToWide(name).c_str(), &printer, nullptr));
    return printer;
  }

  TempDir root_;
};

TEST_F(PrinterCommandTest, AddListAndRemoveAgainstAFreshRoot) {
  std::string out;
  ASSERT_EQ(Host("printer add 'Shipping Labels' --model plz203 --port USB001", &out), 0) << out;
  ASSERT_EQ(Host("printer add Spare --model PLZ203", &out), 0) << out;
  EXPECT_EQ(Host("printer list", &out), 0);
  EXPECT_EQ(out,
            "Shipping Labels\tPLZ203\tUSB001\tC:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\"
            "PLZ203.DAT\n"
            "Spare\tPLZ203\tLPT1:\tC:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\PLZ203.DAT\n");
  EXPECT_TRUE(std::filesystem::is_directory(root_.path() +
                                            "/drives/c/Windows/System32/spool/drivers/w32x86/3"));

  EXPECT_EQ(Host("printer add spare --model PLZ203", &out), 1);
  EXPECT_NE(out.find("exists"), std::string::npos) << out;
  EXPECT_EQ(Host("printer add Other --model NOPE", &out), 1);
  EXPECT_NE(out.find("no model named 'NOPE'"), std::string::npos) << out;
  EXPECT_EQ(Host("printer add Other", &out), 2);

  ASSERT_EQ(Host("printer remove SPARE", &out), 0) << out;
  EXPECT_EQ(Host("printer remove Spare", &out), 1);
  EXPECT_EQ(Host("printer list", &out), 0);
  EXPECT_EQ(out.find("Spare"), std::string::npos);
}

TEST_F(PrinterCommandTest, ADataFileIsKeptInWindowsForm) {
  TempDir files;
  std::string data_file = files.Write("Custom.ini", "[FileInfo]\r\nBase=PLZ203\r\n");
  std::string out;
  ASSERT_EQ(Host("printer add Custom --model PLZ203 --data-file '" + data_file + "'", &out), 0)
      << out;
  HANDLE printer = Open("Custom");
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  EXPECT_EQ(pella::platform::WideToUtf8(info->pDataFile),
            pella::platform::ToWindowsPath(data_file));
  EXPECT_EQ(pella::platform::WideToUtf8(info->pDriverPath),
            pella::platform::ToWindowsPath(PELLA_DRIVER_PATH));
  ClosePrinter(printer);
  EXPECT_EQ(Host("printer add Missing --model PLZ203 --data-file /no/such.ini", &out), 1);
}

TEST_F(PrinterCommandTest, DataWrittenByTheHostIsReadByAnotherProcessAndBack) {
  ASSERT_EQ(Host("printer add P --model PLZ203"), 0);
  std::string out;
  ASSERT_EQ(Host("printer data P 'PrinterDriverData\\Papers\\3\\Name' 'Label 4x6'", &out), 0)
      << out;
  ASSERT_EQ(Host("printer data P 'PrinterDriverData\\NumZeros' -5 --dword", &out), 0) << out;
  ASSERT_EQ(Host("printer data P 'dummy\\dummyData' '00 ff' --binary", &out), 0) << out;

  HANDLE printer = Open("P");
  char name[32] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExA(printer, "printerdriverdata\\papers\\3", "name", &type,
                              reinterpret_cast<BYTE*>(name), sizeof name, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::string(name, needed), std::string("Label 4x6", 10));  // with its zero
  std::int32_t zeros = 0;
  ASSERT_EQ(
      GetPrinterDataW(printer, u"NumZeros", &type, reinterpret_cast<BYTE*>(&zeros), 4, &needed),
      ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(zeros, -5);

  const DWORD stock = 3;
  ASSERT_EQ(SetPrinterDataExA(printer, "PrinterDriverData\\Papers\\", "StockNum", REG_DWORD,
                              reinterpret_cast<const BYTE*>(&stock), 4),
            ERROR_SUCCESS);
  ClosePrinter(printer);
  EXPECT_EQ(Host("printer data P 'PrinterDriverData\\Papers\\StockNum'", &out), 0);
  EXPECT_EQ(out, "3\n");
  EXPECT_EQ(Host("printer data P", &out), 0);
  EXPECT_EQ(out,
            "dummy\\dummyData\tREG_BINARY\t00ff\n"
            "PrinterDriverData\\NumZeros\tREG_DWORD\t-5\n"
            "PrinterDriverData\\Papers\\StockNum\tREG_DWORD\t3\n"
            "PrinterDriverData\\Papers\\3\\Name\tREG_SZ\tLabel 4x6\n");
}

TEST_F(PrinterCommandTest, ListShowsTheModelOfTheDataFile) {
  TempDir files;
  std::string data_file = files.Write("Custom.ini", "[FileInfo]\r\nBase=PLZ600\r\n");
  std::string out;
  ASSERT_EQ(Host("printer add Custom --data-file '" + data_file + "'", &out), 0) << out;
  EXPECT_EQ(Host("printer list", &out), 0);
  EXPECT_EQ(out.rfind("Custom\tPLZ600\tLPT1:\t", 0), 0u) << out;
}

TEST_F(PrinterCommandTest, NumbersAreDecimalUnlessHex) {
  ASSERT_EQ(Host("printer add P --model PLZ203"), 0);
  struct Case {
    const char* written;
    const char* read;
  };
  const Case kCases[] = {
      {"010", "10\n"},  // a leading zero is no octal
      {"0x10", "16\n"},
      {"-7", "-7\n"},
      {"4294967295", "-1\n"},  // the 32 bits, shown signed
  };
  for (const Case& c : kCases) {
    std::string out;
    ASSERT_EQ(
        Host(std::string("printer data P 'PrinterDriverData\\N' ") + c.written + " --dword", &out),
        0)
        << c.written << ": " << out;
    EXPECT_EQ(Host("printer data P 'PrinterDriverData\\N'", &out), 0);
    EXPECT_EQ(out, c.read) << c.written;
  }
}

TEST_F(PrinterCommandTest, BadDataArgumentsAreRefusedWithAReason) {
  ASSERT_EQ(Host("printer add P --model PLZ203"), 0);
  std::string out;
  struct Case {
    const char* arguments;
    int status;
    const char* says;
  };
  const Case kCases[] = {
      {"printer data P Forms 2 --dword", 2, "KEY is a key path"},
      {"printer data P 'PrinterDriverData\\Forms' 2x --dword", 2, "not a 32-bit number"},
      {"printer data P 'PrinterDriverData\\Forms' 4294967296 --dword", 2, "not a 32-bit number"},
      {"printer data P 'PrinterDriverData\\Forms' abc --binary", 2, "not a run of hex bytes"},
      {"printer data P 'PrinterDriverData\\Missing'", 1, "no such value"},
      {"printer data Nobody 'PrinterDriverData\\Forms'", 1, "no such printer"},
      {"printer data P 'PrinterDriverData\\Forms' 1 --float", 2, "unknown option --float"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Host(c.arguments, &out), c.status) << c.arguments;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.arguments << ": " << out;
  }
}

}  // namespace
