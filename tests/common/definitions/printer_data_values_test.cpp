/*
 * Checks how values stored with a printer reach the driver: read one at a time as 32-bit numbers,
 * gathered into overrides, then laid over the constants of a loaded definition. The tests write
 * through Set to the fixture's printer_ and read back through the function under test, so that
 * handle carries the data from one step to the next. A value that is absent or of the wrong form
 * reads as -1 and leaves the definition's or the build's value in force. The last test adds a
 * device mode, which can overrule what the printer stores.
 */
#include "common/definitions/printer_data_values.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "tests/common/definitions/definition_test_support.h"
#include "tests/platform/spooler/spooler_fixture.h"
#include "tests/support/fixture_build_defines.h"

namespace pella {
namespace {

using test::Definition;
using test::W;

class PrinterDataValues : public test::SpoolerTest {
 protected:
  // The null-key path uses the wide call, hence W around the name. ASSERT leaves only this helper,
  // so after a failed store the calling test still runs on.
  void Set(const char* key, const char* name, DWORD type, std::vector<std::uint8_t> bytes) {
    DWORD status = key ? SetPrinterDataExA(printer_, key, name, type, bytes.data(),
                                           static_cast<DWORD>(bytes.size()))
                       : SetPrinterDataW(printer_, W(name).c_str(), type, bytes.data(),
                                         static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(status, ERROR_SUCCESS) << name;
  }
};

TEST_F(PrinterDataValues, OnlyFourByteDwordsCount) {
  struct Case {
    const char* what;
    DWORD type;
    std::vector<std::uint8_t> bytes;
    bool counts;
    std::int32_t value;
  };
  const Case kCases[] = {
      {"a REG_DWORD", REG_DWORD, {3, 0, 0, 0}, true, 3},
      {"a negative REG_DWORD", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}, true, -2},
      {"a 4-byte REG_BINARY", REG_BINARY, {3, 0, 0, 0}, false, -1},
      {"a 2-byte REG_DWORD", REG_DWORD, {3, 0}, false, -1},
      {"an 8-byte REG_DWORD", REG_DWORD, {3, 0, 0, 0, 0, 0, 0, 0}, false, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Set(nullptr, "NumZeros", c.type, c.bytes);
    // Starting from -1 shows that a refused read leaves the output alone: the REG_BINARY case
    // holds the bytes of 3, yet value must still be -1.
    std::int32_t value = -1;
    EXPECT_EQ(ReadPrinterDataDword(printer_, nullptr, "NumZeros", &value), c.counts);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(ReadPrinterDataOverrides(printer_, nullptr).num_zeros, c.value);
  }
  std::int32_t value = -1;
  EXPECT_FALSE(ReadPrinterDataDword(printer_, nullptr, "SpoolMode", &value));  // missing
  EXPECT_FALSE(ReadPrinterDataDword(nullptr, nullptr, "NumZeros", &value));    // no printer
  Set("PrinterDriverData\\BarcodeFonts\\", "BarcodeFontNum", REG_DWORD, {2, 0, 0, 0});
  EXPECT_TRUE(ReadPrinterDataDword(printer_, "PrinterDriverData\\BarcodeFonts\\", "BarcodeFontNum",
                                   &value));
  EXPECT_EQ(value, 2);
  // The name was stored under a key, so a lookup without that key must miss it.
  EXPECT_FALSE(ReadPrinterDataDword(printer_, nullptr, "BarcodeFontNum", &value));
}

TEST_F(PrinterDataValues, OverrideTheLoadedConstants) {
  Set(nullptr, "UseVectorFonts", REG_DWORD, {1, 0, 0, 0});
  Set(nullptr, "SubstituteLines", REG_DWORD, {0, 0, 0, 0});
  Set(nullptr, "NumZeros", REG_DWORD, {5, 0, 0, 0});
  Set(nullptr, "SpoolMode", REG_BINARY, {4, 0, 0, 0});  // not a number: build value 112 rules
  Set(nullptr, "OptimizeTextOutput", REG_DWORD, {2, 0, 0, 0});
  // Build value 112 is applied minus one: 4 gives the spool mode 3 expected below.
  test::ScopedBuildDefine spool(112, "4");
  DefinitionLoadError error{};
  Definition d(LoadPrinterDefinition(printer_, u"C:\\Drivers\\FULLDEF.DAT", nullptr, 1, &error));
  ASSERT_TRUE(d) << error.reason;
  EXPECT_EQ(d->printer, printer_);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamUseVector), 1);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamSubstLines), 0);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamNumZeros), 5);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamSpoolMode), 3);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamOptimizeTextOutput), 2);
  // With vector fonts every stored font is one face.
  EXPECT_EQ(d->resolution.device_font_count, GetPrinterConstant(d.get(), kParamNumFonts));
}

TEST_F(PrinterDataValues, LabelApplicationJobsAlwaysUseVectorFonts) {
  // A stored 0 is a real answer, not absence, so the later 1 can only come from the device mode.
  Set(nullptr, "UseVectorFonts", REG_DWORD, {0, 0, 0, 0});
  std::vector<std::uint8_t> devmode = test::DriverDevMode({});
  ASSERT_EQ(InitPrivateDevModeTrailer(devmode.data()), 1);
  EXPECT_EQ(ReadPrinterDataOverrides(printer_, devmode.data()).use_vector_fonts, 0);
  devmode[kPdmTrailerMode] = static_cast<std::uint8_t>(kLabelAppModeFixed);
  devmode[kPdmTrailerMode + 1] = static_cast<std::uint8_t>(kLabelAppModeFixed >> 8);
  ASSERT_TRUE(IsLabelAppDevMode(devmode.data()));
  EXPECT_EQ(ReadPrinterDataOverrides(printer_, devmode.data()).use_vector_fonts, 1);
}

}  // namespace
}  // namespace pella
