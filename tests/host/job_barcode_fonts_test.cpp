#include "host/job_barcode_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::host {
namespace {

// A print's barcode fonts replace the printer's list whole or not at all: a store write that
// fails at any statement leaves the old list with its count.
TEST(JobBarcodeFonts, AFailedStoreLeavesTheOldListWhole) {
  test::TempDir dir;
  const std::string name = "barcode fonts " + std::to_string(getpid());
  platform::PrinterSetup setup;
  setup.name = name;
  setup.port = "LPT1:";
  setup.driver_name = "Pella test driver";
  setup.data_file = platform::ToWindowsPath(dir.path() + "/PLZ203.DAT");
  ASSERT_EQ(platform::InstallPrinter(setup), ERROR_SUCCESS) << platform::StoreErrorMessage();
  const std::u16string wide = platform::Utf8ToWide(name);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(wide.c_str(), &printer, nullptr));
  auto list = [printer] {
    std::vector<std::string> names;
    DWORD type = 0, needed = 0, count = 0;
    if (GetPrinterDataExA(printer, "PrinterDriverData\\BarcodeFonts", "BarcodeFontNum", &type,
                          reinterpret_cast<BYTE*>(&count), sizeof count, &needed) != ERROR_SUCCESS)
      return names;
    for (DWORD n = 0; n < count; ++n) {
      char16_t text[64] = {};
      const std::u16string key = platform::Utf8ToWide("PrinterDriverData\\BarcodeFonts\\" +
                                                      std::to_string(n));
      if (GetPrinterDataExW(printer, key.c_str(), u"Name", &type, reinterpret_cast<BYTE*>(text),
                            sizeof text - 2, &needed) != ERROR_SUCCESS)
        names.push_back("(missing)");
      else
        names.push_back(platform::WideToUtf8(text));
    }
    return names;
  };
  auto fonts = [](std::vector<std::string> names) {
    std::vector<JobBarcodeFont> list;
    for (const std::string& n : names) list.push_back({"barcode_fonts", n, {{"Kind", 0}}});
    return list;
  };
  std::string error;
  ASSERT_TRUE(StoreJobBarcodeFonts(printer, fonts({"Old one", "Old two"}), &error)) << error;
  const std::vector<std::string> old = list();
  ASSERT_EQ(old, (std::vector<std::string>{"Old one", "Old two"}));
  const std::vector<std::string> fresh = {"New A", "New B", "New C"};
  bool stored = false;
  for (long nth = 1; !stored && nth < 40; ++nth) {
    SCOPED_TRACE(nth);
    platform::FailStoreWrite(nth);
    stored = StoreJobBarcodeFonts(printer, fonts(fresh), &error);
    platform::FailStoreWrite(0);
    EXPECT_EQ(list(), stored ? fresh : old);
  }
  EXPECT_TRUE(stored);
  ClosePrinter(printer);
  platform::RemovePrinter(name);
}

}  // namespace
}  // namespace pella::host
