// A printer of the stand-in spooler for a driver test, open for as long as the object lives and
// removed with it. Its data file selects the definition: a compiled-in model's name
// ("C:\Printers\FULLDEF.DAT") or a text file that names its base model.
#pragma once

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::test {

class TestPrinter {
 public:
  explicit TestPrinter(const std::string& data_file, const std::string& port = "LPT1:") {
    static int counter = 0;
    name_ = "driver test " + std::to_string(getpid()) + "-" + std::to_string(++counter);
    platform::PrinterSetup setup;
    setup.name = name_;
    setup.port = port;
    setup.driver_name = "Pellarin test";
    setup.driver_path = "C:\\Drivers\\libPellarin.so";
    setup.data_file = data_file;
    EXPECT_EQ(platform::InstallPrinter(setup), ERROR_SUCCESS) << platform::StoreErrorMessage();
    std::u16string wide = platform::Utf8ToWide(name_);
    EXPECT_TRUE(OpenPrinterW(wide.c_str(), &handle_, nullptr));
  }
  ~TestPrinter() {
    if (handle_) ClosePrinter(handle_);
    platform::RemovePrinter(name_);
  }
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;

  HANDLE handle() const { return handle_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  HANDLE handle_ = nullptr;
};

}  // namespace pella::test
