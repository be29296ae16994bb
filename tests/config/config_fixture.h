// What the configuration library's tests share: the library started as the spooler starts it,
// and a printer of the stand-in spooler whose data file lies in a fresh folder and whose
// graphics driver is the real one, so that the compiled-in models are at hand.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/stock_papers.h"
#include "config/config_library.h"
#include "config/device_mode_checks.h"
#include "config/sheets/property_sheets.h"
#include "tests/support/test_support.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::test {

// The module handle the tests start the library with.
inline HMODULE ConfigTestModule() {
  static int module;
  return &module;
}

inline std::string FixturePath(const std::string& relative) {
  return std::string(PELLA_FIXTURES_DIR) + "/" + relative;
}

// A printer whose data file is `data_file_name` in a fresh folder: a compiled-in model's name
// ("PLZ203.DAT", no file needed) or a text definition copied from the fixtures. Its graphics
// driver is the real one unless another path is given.
class ConfigPrinter {
 public:
  explicit ConfigPrinter(const std::string& data_file_name, const std::string& fixture = "",
                         const std::string& driver_path = PELLA_DRIVER_PATH) {
    static int counter = 0;
    name_ = "config test " + std::to_string(getpid()) + "-" + std::to_string(++counter);
    if (!fixture.empty()) dir_.Write(data_file_name, ReadFileBytes(FixturePath(fixture)));
    platform::PrinterSetup setup;
    setup.name = name_;
    setup.port = "LPT1:";
    setup.driver_name = "Pella test driver";
    setup.driver_path = platform::ToWindowsPath(driver_path);
    setup.config_file = platform::ToWindowsPath(PELLA_CONFIG_PATH);
    setup.data_file = platform::ToWindowsPath(dir_.path() + "/" + data_file_name);
    EXPECT_EQ(platform::InstallPrinter(setup), ERROR_SUCCESS) << platform::StoreErrorMessage();
    wide_name_ = platform::Utf8ToWide(name_);
    EXPECT_TRUE(OpenPrinterW(wide_name_.c_str(), &handle_, nullptr));
  }
  ~ConfigPrinter() {
    if (handle_) ClosePrinter(handle_);
    platform::RemovePrinter(name_);
  }
  ConfigPrinter(const ConfigPrinter&) = delete;
  ConfigPrinter& operator=(const ConfigPrinter&) = delete;

  HANDLE handle() const { return handle_; }
  LPWSTR wide_name() { return wide_name_.data(); }
  const std::string& name() const { return name_; }
  const std::string& folder() const { return dir_.path(); }
  const TempDir& dir() const { return dir_; }

  // Stores stock papers in the printer's data, as the stock editor does.
  void AddPapers(const std::vector<StockPaper>& papers) {
    for (std::size_t i = 0; i < papers.size(); ++i) {
      std::uint8_t record[kStockPaperSize];
      EncodeStockPaper(papers[i], record);
      std::string key = std::string(kPapersKey) + std::to_string(i);
      ASSERT_EQ(SetPrinterDataExA(handle_, key.c_str(), "Data", REG_BINARY, record, sizeof record),
                ERROR_SUCCESS);
    }
    DWORD count = static_cast<DWORD>(papers.size());
    ASSERT_EQ(SetPrinterDataExA(handle_, kPapersKey, "StockNum", REG_DWORD,
                                reinterpret_cast<const BYTE*>(&count), sizeof count),
              ERROR_SUCCESS);
  }

 private:
  TempDir dir_;
  std::string name_;
  std::u16string wide_name_;
  HANDLE handle_ = nullptr;
};

inline StockPaper MakePaper(const char* name, std::int16_t width, std::int16_t height) {
  StockPaper paper{};
  std::snprintf(paper.name, sizeof paper.name, "%s", name);
  paper.width = width;
  paper.height = height;
  paper.print_width = width;
  paper.print_height = height;
  paper.flags = -1;
  paper.size = kStockPaperSize;
  return paper;
}

// Starts the library as the spooler does, on a library that has bound no graphics driver yet,
// and leaves no windows, records or bound driver behind.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DllInitialize(ConfigTestModule(), DLL_PROCESS_DETACH, nullptr);  // what a test left bound
    DllInitialize(ConfigTestModule(), DLL_PROCESS_ATTACH, nullptr);
    platform::ResetUi();
  }
  void TearDown() override {
    platform::ResetUi();
    EXPECT_EQ(platform::LiveWindows(), 0);
    DllInitialize(ConfigTestModule(), DLL_PROCESS_DETACH, nullptr);
  }
};

// The printer's default device mode, as DrvConvertDevMode builds it for the spooler.
inline std::vector<std::uint8_t> PrinterDefaultDevMode(ConfigPrinter& printer) {
  std::vector<std::uint8_t> devmode(kDriverDevModeSize);
  LONG count = kDriverDevModeSize;
  EXPECT_TRUE(DrvConvertDevMode(printer.wide_name(), nullptr,
                                reinterpret_cast<DEVMODEW*>(devmode.data()), &count,
                                CDM_DRIVER_DEFAULT));
  return devmode;
}

// A device mode as bytes, in a block of exactly its size so that a read or write past it is
// caught.
inline std::vector<std::uint8_t> DevModeBytes(const void* devmode) {
  const auto* bytes = static_cast<const std::uint8_t*>(devmode);
  return std::vector<std::uint8_t>(bytes, bytes + DevModeTotalSize(devmode));
}

// The document sheet of a printer opened on an application's device mode; what OK commits goes
// to `output`.
class DocumentSheet {
 public:
  DocumentSheet(ConfigPrinter& printer, std::vector<std::uint8_t> input)
      : input_(std::move(input)), output_(kDriverDevModeSize) {
    StampDevModeChecksum(input_.data());
    header_ = DOCUMENTPROPERTYHEADER{sizeof header_,
                                     0,
                                     printer.handle(),
                                     printer.wide_name(),
                                     reinterpret_cast<const DEVMODEW*>(input_.data()),
                                     reinterpret_cast<DEVMODEW*>(output_.data()),
                                     kDriverDevModeSize,
                                     DM_UPDATE | DM_COPY};
    sheet_ =
        platform::OpenPropertySheet(DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header_));
  }
  ~DocumentSheet() { platform::CloseSheet(sheet_); }
  platform::PropertySheetHost* sheet() { return sheet_; }
  HWND page() { return platform::SheetPageWindow(sheet_, 0); }
  std::string Text(int control) {
    char text[64] = {};
    GetDlgItemTextA(page(), control, text, sizeof text);
    return text;
  }
  bool Type(int control, const char* text) {
    return platform::UserType(page(), control, platform::Utf8ToWide(text));
  }
  // OK; the committed device mode.
  const std::vector<std::uint8_t>& Ok() {
    EXPECT_TRUE(platform::SheetOk(sheet_));
    EXPECT_EQ(platform::SheetResults(sheet_), std::vector<LRESULT>{CPSUI_OK});
    return output_;
  }
  std::int32_t Committed(int setting) const { return GetDevModeSetting(output_.data(), setting); }
  const std::vector<std::uint8_t>& output() const { return output_; }

 private:
  std::vector<std::uint8_t> input_, output_;
  DOCUMENTPROPERTYHEADER header_{};
  platform::PropertySheetHost* sheet_ = nullptr;
};

}  // namespace pella::test
