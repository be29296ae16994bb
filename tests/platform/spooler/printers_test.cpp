#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/spooler/spooler_fixture.h"

namespace {

using pella::platform::PrinterSetup;
using pella::test::SpoolerTest;
using pella::test::W;

std::string Text(const WCHAR* text) {
  return text ? pella::platform::WideToUtf8(text) : "(null)";
}

// A device mode of `size` bytes whose header says dmSize = public, dmDriverExtra = extra; the
// bytes count up so that a copy can be checked.
std::vector<BYTE> FakeDevMode(std::size_t size, unsigned public_size, unsigned extra) {
  std::vector<BYTE> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7);
  bytes[kDevModeSizeOffset] = static_cast<BYTE>(public_size);
  bytes[kDevModeSizeOffset + 1] = static_cast<BYTE>(public_size >> 8);
  bytes[kDevModeDriverExtraOffset] = static_cast<BYTE>(extra);
  bytes[kDevModeDriverExtraOffset + 1] = static_cast<BYTE>(extra >> 8);
  return bytes;
}

BOOL StoreDevMode(HANDLE printer, std::vector<BYTE>* devmode) {
  PRINTER_INFO_8W info{devmode ? reinterpret_cast<DEVMODEW*>(devmode->data()) : nullptr};
  return SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&info), 0);
}

// A call of the spooler's sizing protocol.
using SizedCall = std::function<BOOL(HANDLE printer, BYTE* buffer, DWORD size, DWORD* needed)>;

TEST_F(SpoolerTest, EveryRecordAnswerFollowsTheSizingProtocol) {
  std::vector<BYTE> devmode = FakeDevMode(300, 220, 16);
  ASSERT_TRUE(StoreDevMode(printer_, &devmode));
  DWORD returned = 0;
  struct Case {
    const char* name;
    SizedCall call;
  };
  const Case kCases[] = {
      {"GetPrinterW 2",
       [](HANDLE p, BYTE* b, DWORD s, DWORD* n) { return GetPrinterW(p, 2, b, s, n); }},
      {"GetPrinterW 8",
       [](HANDLE p, BYTE* b, DWORD s, DWORD* n) { return GetPrinterW(p, 8, b, s, n); }},
      {"GetPrinterDriverW 2", [](HANDLE p, BYTE* b, DWORD s,
                                 DWORD* n) { return GetPrinterDriverW(p, nullptr, 2, b, s, n); }},
      {"GetPrinterDriverW 3", [](HANDLE p, BYTE* b, DWORD s,
                                 DWORD* n) { return GetPrinterDriverW(p, nullptr, 3, b, s, n); }},
      {"EnumPortsW 2", [&](HANDLE, BYTE* b, DWORD s,
                           DWORD* n) { return EnumPortsW(nullptr, 2, b, s, n, &returned); }},
      {"EnumFormsW 1",
       [&](HANDLE p, BYTE* b, DWORD s, DWORD* n) { return EnumFormsW(p, 1, b, s, n, &returned); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DWORD needed = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(c.call(printer_, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(needed, 0u);
    // A buffer one byte short fails the same way and asks for the same size.
    std::vector<BYTE> buffer(needed + 64, 0xEE);
    DWORD again = 0;
    EXPECT_FALSE(c.call(printer_, buffer.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(again, needed);
    EXPECT_EQ(buffer[0], 0xEE) << "a failed call wrote into the buffer";
    // The exact size works and nothing is written past it.
    EXPECT_TRUE(c.call(printer_, buffer.data(), needed, &again));
    EXPECT_EQ(again, needed);
    for (std::size_t i = needed; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
  }
}

TEST_F(SpoolerTest, PrinterInfo2DescribesTheInstalledPrinterInsideTheBuffer) {
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(Text(info->pPrinterName), "Label Printer");
  EXPECT_EQ(Text(info->pPortName), "USB001");
  EXPECT_EQ(Text(info->pDriverName), "PLZ203");
  EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_ENABLE_BIDI);
  EXPECT_EQ(info->pDevMode, nullptr);
  for (const WCHAR* text : {info->pPrinterName, info->pPortName, info->pDriverName}) {
    EXPECT_GE(reinterpret_cast<const BYTE*>(text), buffer.data());
    EXPECT_LT(reinterpret_cast<const BYTE*>(text), buffer.data() + needed);
  }
}

TEST_F(SpoolerTest, TheDeviceModeIsKeptWithTheSizeItsHeaderGives) {
  // 220 public bytes and 16 private ones; the 64 bytes behind them are not part of it.
  std::vector<BYTE> devmode = FakeDevMode(300, 220, 16);
  ASSERT_TRUE(StoreDevMode(printer_, &devmode));
  for (DWORD level : {2u, 8u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0;
    GetPrinterW(printer_, level, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(printer_, level, buffer.data(), needed, &needed));
    const DEVMODEW* stored = level == 8
                                 ? reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode
                                 : reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode;
    ASSERT_NE(stored, nullptr);
    const auto* bytes = reinterpret_cast<const BYTE*>(stored);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 8, 0u);
    EXPECT_EQ(static_cast<std::size_t>(buffer.data() + needed - bytes), 236u);
    EXPECT_EQ(std::memcmp(bytes, devmode.data(), 236), 0);
  }
  // A header too short to be a device mode is refused and the stored one stays.
  std::vector<BYTE> broken = FakeDevMode(100, 40, 0);
  EXPECT_FALSE(StoreDevMode(printer_, &broken));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DWORD needed = 0;
  GetPrinterW(printer_, 8, nullptr, 0, &needed);
  EXPECT_EQ(needed, sizeof(PRINTER_INFO_8W) + 236);
  // A null device mode removes it.
  ASSERT_TRUE(StoreDevMode(printer_, nullptr));
  PRINTER_INFO_8W info{};
  ASSERT_TRUE(GetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&info), sizeof info, &needed));
  EXPECT_EQ(info.pDevMode, nullptr);
}

TEST_F(SpoolerTest, DriverInfoGivesTheDriverFilesAndNoHelpFileWhenThereIsNone) {
  DWORD needed = 0;
  GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(Text(info->pName), "PLZ203");
  EXPECT_EQ(Text(info->pDriverPath), "C:\\Drivers\\libPellarin.so");
  EXPECT_EQ(Text(info->pDataFile), "C:\\Drivers\\PLZ203.DAT");
  EXPECT_EQ(Text(info->pConfigFile), "C:\\Drivers\\libPellaset.so");
  EXPECT_EQ(info->pHelpFile, nullptr);

  PrinterSetup with_help = pella::test::LabelPrinterSetup();
  with_help.name = "Helped";
  with_help.help_file = "C:\\Drivers\\PLZ.CHM";
  ASSERT_EQ(pella::platform::InstallPrinter(with_help), ERROR_SUCCESS);
  HANDLE helped = nullptr;
  ASSERT_TRUE(OpenPrinterW(W("helped").c_str(), &helped, nullptr));
  GetPrinterDriverW(helped, nullptr, 3, nullptr, 0, &needed);
  buffer.assign(needed, 0);
  ASSERT_TRUE(GetPrinterDriverW(helped, nullptr, 3, buffer.data(), needed, &needed));
  EXPECT_EQ(Text(reinterpret_cast<DRIVER_INFO_3W*>(buffer.data())->pHelpFile),
            "C:\\Drivers\\PLZ.CHM");
  ClosePrinter(helped);
}

TEST_F(SpoolerTest, UnknownLevelsAndHandlesAreRefused) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer_, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(GetPrinterDriverW(printer_, nullptr, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  int not_a_handle = 0;
  EXPECT_FALSE(GetPrinterW(&not_a_handle, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ClosePrinter(&not_a_handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerTest, PrintersAreFoundByNameIgnoringCase) {
  HANDLE other = nullptr;
  EXPECT_TRUE(OpenPrinterW(W("LABEL printer").c_str(), &other, nullptr));
  EXPECT_TRUE(ClosePrinter(other));
  EXPECT_FALSE(ClosePrinter(other));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(OpenPrinterW(W("No Such Printer").c_str(), &other, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(other, nullptr);
}

TEST_F(SpoolerTest, InstallingRefusesDuplicatesAndBadNames) {
  PrinterSetup setup = pella::test::LabelPrinterSetup();
  setup.name = "LABEL PRINTER";
  EXPECT_EQ(pella::platform::InstallPrinter(setup), ERROR_PRINTER_ALREADY_EXISTS);
  for (const char* bad : {"", "a\\b", "a,b"}) {
    setup.name = bad;
    EXPECT_EQ(pella::platform::InstallPrinter(setup), ERROR_INVALID_PRINTER_NAME) << bad;
  }
  setup.name = "Second";
  setup.driver_name.clear();
  EXPECT_EQ(pella::platform::InstallPrinter(setup), ERROR_INVALID_PARAMETER);
  setup.driver_name = "PLZ203";
  ASSERT_EQ(pella::platform::InstallPrinter(setup), ERROR_SUCCESS);
  std::vector<PrinterSetup> printers;
  ASSERT_EQ(pella::platform::ListPrinters(&printers), ERROR_SUCCESS);
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].name, "Label Printer");
  EXPECT_EQ(printers[1].name, "Second");
  EXPECT_EQ(printers[0].data_file, "C:\\Drivers\\PLZ203.DAT");
}

TEST_F(SpoolerTest, RemovingAPrinterTakesItsDataAndEndsItsHandles) {
  const BYTE one = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, W("Forms").c_str(), REG_DWORD, &one, 1), ERROR_SUCCESS);
  ASSERT_EQ(pella::platform::RemovePrinter("label printer"), ERROR_SUCCESS);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(pella::platform::RemovePrinter("Label Printer"), ERROR_INVALID_PRINTER_NAME);

  // A new printer of the same name starts without the old one's data, and the old handle
  // does not reach it.
  ASSERT_EQ(pella::platform::InstallPrinter(pella::test::LabelPrinterSetup()), ERROR_SUCCESS);
  EXPECT_NE(GetPrinterDataW(printer_, W("Forms").c_str(), nullptr, nullptr, 0, &needed),
            ERROR_SUCCESS);
  HANDLE fresh = nullptr;
  ASSERT_TRUE(OpenPrinterW(W("Label Printer").c_str(), &fresh, nullptr));
  EXPECT_EQ(GetPrinterDataW(fresh, W("Forms").c_str(), nullptr, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
  ClosePrinter(fresh);
}

TEST_F(SpoolerTest, AHandleBelongsToTheRootItWasOpenedIn) {
  pella::test::TempDir other_root;
  PlatformSetRoot(other_root.path().c_str());
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE absent = nullptr;
  EXPECT_FALSE(OpenPrinterW(W("Label Printer").c_str(), &absent, nullptr));
  PlatformSetRoot(root_.path().c_str());
  EXPECT_FALSE(GetPrinterW(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(SpoolerTest, ARefusedPrinterKeepsItsDeviceMode) {
  std::vector<BYTE> devmode = FakeDevMode(236, 220, 16);
  ASSERT_TRUE(StoreDevMode(printer_, &devmode));
  ASSERT_EQ(pella::platform::SetPrinterWriteAccess("Label Printer", false), ERROR_SUCCESS);
  EXPECT_FALSE(StoreDevMode(printer_, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  PRINTER_INFO_8W info{};
  DWORD needed = 0;
  GetPrinterW(printer_, 8, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 8, buffer.data(), needed, &needed));
  std::memcpy(&info, buffer.data(), sizeof info);
  EXPECT_NE(info.pDevMode, nullptr);
  EXPECT_EQ(pella::platform::SetPrinterWriteAccess("Nobody", true), ERROR_INVALID_PRINTER_NAME);
}

}  // namespace
