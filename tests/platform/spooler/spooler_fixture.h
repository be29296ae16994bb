// A fresh stand-in root with one installed printer, shared by the spooler's tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::test {

inline std::u16string W(const std::string& text) {
  return pella::platform::Utf8ToWide(text);
}

// The printer every spooler test starts with.
inline pella::platform::PrinterSetup LabelPrinterSetup() {
  pella::platform::PrinterSetup setup;
  setup.name = "Label Printer";
  setup.port = "USB001";
  setup.driver_name = "PLZ203";
  setup.driver_path = "C:\\Drivers\\libPellarin.so";
  setup.data_file = "C:\\Drivers\\PLZ203.DAT";
  setup.config_file = "C:\\Drivers\\libPellaset.so";
  setup.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  return setup;
}

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformSetRoot(root_.path().c_str());
    ASSERT_EQ(pella::platform::InstallPrinter(LabelPrinterSetup()), ERROR_SUCCESS)
        << pella::platform::StoreErrorMessage();
    ASSERT_TRUE(OpenPrinterW(W("Label Printer").c_str(), &printer_, nullptr));
  }

  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    pella::platform::FailStoreWrite(0);
    pella::platform::CloseStore();
    PlatformSetRoot(nullptr);
  }

  TempDir root_;
  HANDLE printer_ = nullptr;
};

}  // namespace pella::test
