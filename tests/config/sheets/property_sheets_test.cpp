#include "config/sheets/property_sheets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/device_mode_checks.h"
#include "config/sheets/label_stocks.h"
#include "config/language_resources.h"
#include "tests/config/config_fixture.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

class PropertySheets : public test::ConfigTest {
 protected:
  std::vector<platform::PrinterDataValue> Data(const std::string& name) {
    std::vector<platform::PrinterDataValue> values;
    platform::ListPrinterData(name, &values);
    return values;
  }
  const platform::PrinterDataValue* Find(const std::vector<platform::PrinterDataValue>& values,
                                         const std::string& name) {
    for (const auto& value : values)
      if (value.name == name) return &value;
    return nullptr;
  }
};

TEST_F(PropertySheets, DeviceSheetOkCommitsTheLanguageAndTheSettings) {
  ConfigPrinter printer("PLZ203.DAT");
  DEVICEPROPERTYHEADER header{sizeof header, 0, printer.handle(), printer.wide_name()};
  platform::PropertySheetHost* sheet =
      platform::OpenPropertySheet(DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header));
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(platform::SheetPageCount(sheet), 5);
  EXPECT_EQ(platform::SheetPageTemplate(sheet, 0), 110);  // the driver options
  EXPECT_EQ(platform::SheetPageTemplate(sheet, 1), kStocksPageTemplate);
  EXPECT_EQ(platform::SheetPageTemplate(sheet, 2), kLanguagePageTemplate);
  EXPECT_EQ(platform::SheetPageTemplate(sheet, 3), 108);  // the barcode fonts
  EXPECT_EQ(platform::SheetPageTemplate(sheet, 4), 145);  // the command fonts
  ASSERT_TRUE(platform::SheetSwitchPage(sheet, 2));
  HWND page = platform::SheetPageWindow(sheet, 2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(platform::ControlItems(page, kLanguageCombo).size(), 20u);
  ASSERT_TRUE(platform::UserSelectText(page, kLanguageCombo, u"Slovenian"));
  EXPECT_TRUE(platform::SheetChanged(sheet));
  ASSERT_TRUE(platform::SheetOk(sheet));
  // Each page applied reports OK.
  EXPECT_EQ(platform::SheetResults(sheet), std::vector<LRESULT>(2, CPSUI_OK));
  platform::CloseSheet(sheet);
  EXPECT_EQ(test::ReadFileBytes(printer.folder() + "/ZKLANG.DAT"),
            std::string("\x01\x00\x02\x00", 4));
  std::vector<platform::PrinterDataValue> values = Data(printer.name());
  ASSERT_NE(Find(values, "PageWidth"), nullptr);
  EXPECT_EQ(Find(values, "PageWidth")->type, REG_DWORD);
  ASSERT_NE(Find(values, "Switch20"), nullptr);
  ASSERT_NE(Find(values, "Slot3"), nullptr);
  EXPECT_EQ(Find(values, "Slot3")->type, REG_SZ);
  EXPECT_EQ(Find(values, "Slot3")->data.size(), 0u);  // no card: an empty text, no NUL counted
  EXPECT_EQ(platform::LiveWindows(), 0);
}

TEST_F(PropertySheets, CancelWritesNothing) {
  ConfigPrinter printer("PLZ203.DAT");
  DEVICEPROPERTYHEADER header{sizeof header, 0, printer.handle(), printer.wide_name()};
  platform::PropertySheetHost* sheet =
      platform::OpenPropertySheet(DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header));
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(platform::SheetSwitchPage(sheet, 2));
  platform::UserSelectText(platform::SheetPageWindow(sheet, 2), kLanguageCombo, u"German");
  EXPECT_TRUE(platform::SheetCancel(sheet));
  platform::CloseSheet(sheet);
  EXPECT_FALSE(std::filesystem::exists(printer.folder() + "/ZKLANG.DAT"));
  EXPECT_EQ(Find(Data(printer.name()), "PageWidth"), nullptr);
}

TEST_F(PropertySheets, DocumentSheetWritesTheOutputOnlyWhenItHoldsTheDevMode) {
  ConfigPrinter printer("PLZ203.DAT");
  // The application's device mode, of this printer's model.
  std::vector<std::uint8_t> input = test::PrinterDefaultDevMode(printer);
  SetDevModeSetting(input.data(), kParamDarkness, 23);
  StampDevModeChecksum(input.data());
  for (DWORD size : {DWORD{kDriverDevModeSize}, DWORD{kDriverDevModeSize - 1}}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> output(size, 0xEE);
    DOCUMENTPROPERTYHEADER header{sizeof header,
                                  0,
                                  printer.handle(),
                                  printer.wide_name(),
                                  reinterpret_cast<const DEVMODEW*>(input.data()),
                                  reinterpret_cast<DEVMODEW*>(output.data()),
                                  size,
                                  DM_UPDATE | DM_COPY};
    platform::PropertySheetHost* sheet =
        platform::OpenPropertySheet(DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(platform::SheetTitle(sheet), std::u16string(printer.wide_name()));
    // The document sheet's pages are yet to come; its About page reports the result.
    platform::CloseSheet(sheet);
    EXPECT_EQ(header.cbOut, size);
  }
  // Without a user interface, and fMode 0, the size is the answer.
  DOCUMENTPROPERTYHEADER query{
      sizeof query, 0, printer.handle(), printer.wide_name(), nullptr, nullptr, 0, 0};
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&query)), 1709);
  EXPECT_EQ(query.cbOut, 1709u);
  std::vector<std::uint8_t> output(kDriverDevModeSize);
  DOCUMENTPROPERTYHEADER copy{sizeof copy,
                              0,
                              printer.handle(),
                              printer.wide_name(),
                              reinterpret_cast<const DEVMODEW*>(input.data()),
                              reinterpret_cast<DEVMODEW*>(output.data()),
                              kDriverDevModeSize,
                              DM_COPY};
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&copy)), 1);
  EXPECT_EQ(GetDevModeSetting(output.data(), kParamDarkness), 23);
  EXPECT_EQ(CheckDevModeChecksum(output.data()), 1);
}

// Without a user interface the device mode goes only into a buffer that holds it; a smaller
// one is left as it was and the size it needs is reported.
TEST_F(PropertySheets, DocumentPropertiesWithoutWindowWritesOnlyIntoABufferThatHoldsIt) {
  ConfigPrinter printer("PLZ203.DAT");
  std::vector<std::uint8_t> input = test::PrinterDefaultDevMode(printer);
  SetDevModeSetting(input.data(), kParamDarkness, 23);
  StampDevModeChecksum(input.data());
  constexpr std::uint8_t kUntouched = 0xEE;
  const struct {
    DWORD size;
    LONG result;
  } cases[] = {{220, -1}, {kDriverDevModeSize - 1, -1}, {kDriverDevModeSize, 1},
               {kDriverDevModeSize + 300, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // The buffer is exactly as large as the caller says, so a write past it is an overrun.
    std::vector<std::uint8_t> output(c.size, kUntouched);
    DOCUMENTPROPERTYHEADER header{sizeof header,
                                  0,
                                  printer.handle(),
                                  printer.wide_name(),
                                  reinterpret_cast<const DEVMODEW*>(input.data()),
                                  reinterpret_cast<DEVMODEW*>(output.data()),
                                  c.size,
                                  DM_COPY};
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), c.result);
    EXPECT_EQ(header.cbOut, DWORD{kDriverDevModeSize});
    const std::size_t written = c.result == 1 ? kDriverDevModeSize : 0;
    EXPECT_EQ(std::count(output.begin() + static_cast<std::ptrdiff_t>(written), output.end(),
                         kUntouched),
              static_cast<std::ptrdiff_t>(c.size - written));
    if (c.result == 1) {
      EXPECT_EQ(GetDevModeSetting(output.data(), kParamDarkness), 23);
      EXPECT_EQ(CheckDevModeChecksum(output.data()), 1);
    }
  }
}

// A sheet closed after the header it was opened with is gone (its caller returned early) ends
// its session from what it stored, never reading the freed header.
TEST_F(PropertySheets, ASheetClosedAfterItsHeaderIsGoneEndsCleanly) {
  ConfigPrinter printer("PLZ203.DAT");
  std::vector<std::uint8_t> input = test::PrinterDefaultDevMode(printer);
  std::vector<std::uint8_t> output(kDriverDevModeSize);
  auto document = std::make_unique<DOCUMENTPROPERTYHEADER>(DOCUMENTPROPERTYHEADER{
      sizeof(DOCUMENTPROPERTYHEADER), 0, printer.handle(), printer.wide_name(),
      reinterpret_cast<const DEVMODEW*>(input.data()), reinterpret_cast<DEVMODEW*>(output.data()),
      kDriverDevModeSize, DM_UPDATE | DM_COPY});
  auto device = std::make_unique<DEVICEPROPERTYHEADER>(
      DEVICEPROPERTYHEADER{sizeof(DEVICEPROPERTYHEADER), 0, printer.handle(), printer.wide_name()});
  platform::PropertySheetHost* sheets[] = {
      platform::OpenPropertySheet(DrvDocumentPropertySheets,
                                  reinterpret_cast<LPARAM>(document.get())),
      platform::OpenPropertySheet(DrvDevicePropertySheets, reinterpret_cast<LPARAM>(device.get()))};
  document.reset();
  device.reset();
  for (platform::PropertySheetHost* sheet : sheets) {
    ASSERT_NE(sheet, nullptr);
    platform::CloseSheet(sheet);
  }
  EXPECT_EQ(platform::LiveWindows(), 0);
}

TEST_F(PropertySheets, ForcedSettingsIgnoreADevModeWithoutTheMark) {
  ConfigPrinter printer("PLZ203.DAT");
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(printer.handle(), const_cast<LPWSTR>(u"ForceDriverSettings"), REG_DWORD,
                            reinterpret_cast<BYTE*>(&one), sizeof one),
            ERROR_SUCCESS);
  struct Case {
    const char* what;
    int extra;  // private bytes the application's device mode has
  };
  const Case kCases[] = {{"a whole private part", kPrivateDevModeSize},
                         {"no private part", 0},
                         {"a private part short of the mark", 600}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> full(kDriverDevModeSize);
    BuildDefaultDevMode(full.data(), u"app", nullptr);
    SetDevModeSetting(full.data(), kParamQuantity, 7);
    StampDevModeChecksum(full.data());
    // In a block of exactly its size, so that reading the mark past its end is caught.
    std::vector<std::uint8_t> input(full.begin(), full.begin() + kPublicDevModeSize + c.extra);
    StoreU16(input.data() + kDmDriverExtra, static_cast<std::uint16_t>(c.extra));
    std::vector<std::uint8_t> output(kDriverDevModeSize);
    DOCUMENTPROPERTYHEADER header{sizeof header,
                                  0,
                                  printer.handle(),
                                  printer.wide_name(),
                                  reinterpret_cast<const DEVMODEW*>(input.data()),
                                  reinterpret_cast<DEVMODEW*>(output.data()),
                                  kDriverDevModeSize,
                                  DM_COPY};
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
    EXPECT_EQ(GetDevModeForcedMark(output.data()), 1);
    EXPECT_NE(GetDevModeSetting(output.data(), kParamQuantity), 7);
    if (c.extra == kPrivateDevModeSize) {
      // A device mode a forced session wrote back carries the mark and is merged.
      DOCUMENTPROPERTYHEADER again = header;
      std::vector<std::uint8_t> forced = output;
      SetDevModeSetting(forced.data(), kParamQuantity, 9);
      StampDevModeChecksum(forced.data());
      again.pdmIn = reinterpret_cast<const DEVMODEW*>(forced.data());
      EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&again)), 1);
      EXPECT_EQ(GetDevModeSetting(output.data(), kParamQuantity), 9);
    }
  }
}

}  // namespace
}  // namespace pella::config
