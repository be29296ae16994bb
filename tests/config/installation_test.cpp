#include "config/installation.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "tests/config/config_fixture.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

struct Form {
  std::string name;
  DWORD flags;
  LONG cx, cy, right, bottom;
  bool operator==(const Form&) const = default;
};

// Form names of these tests: the spooler's forms are shared with every other test's printers.
constexpr const char* kFormNames[] = {"Install Big", "Install Flat", "Install Wide",
                                      "Install Other"};

// The spooler's forms of these tests.
std::vector<Form> AddedForms(HANDLE printer) {
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumPrinterForms(printer, &count);
  std::vector<Form> added;
  for (DWORD i = 0; forms && i < count; ++i) {
    std::string name = platform::WideToUtf8(forms[i].pName);
    bool ours = false;
    for (const char* n : kFormNames) ours = ours || name == n;
    if (!ours) continue;
    added.push_back({platform::WideToUtf8(forms[i].pName), forms[i].Flags, forms[i].Size.cx,
                     forms[i].Size.cy, forms[i].ImageableArea.right,
                     forms[i].ImageableArea.bottom});
  }
  FreePrinterForms(forms);
  return added;
}

void AddUserForm(HANDLE printer, const char* name) {
  std::u16string wide = platform::Utf8ToWide(name);
  FORM_INFO_1W form{FORM_USER, wide.data(), {1000, 1000}, {0, 0, 1000, 1000}};
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form)));
}

DWORD FormsValue(HANDLE printer) {
  DWORD type = 0, needed = 0;
  std::uint8_t data[4] = {};
  if (GetPrinterDataA(printer, "Forms", &type, data, sizeof data, &needed) != ERROR_SUCCESS)
    return 0xFFFFFFFF;
  return LoadU32(data);
}

// The printer's stored default device mode, empty when it has none.
std::vector<std::uint8_t> StoredDefault(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  std::vector<BYTE> info(needed + 1);
  if (!needed || !GetPrinterW(printer, 8, info.data(), needed, &needed)) return {};
  const auto* devmode = reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode;
  if (!devmode) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
  return {bytes, bytes + DevModeTotalSize(devmode)};
}

class Installation : public test::ConfigTest {
 protected:
  void TearDown() override {
    // Forms are shared by all printers: leave none behind.
    for (const char* name : kFormNames) {
      std::u16string wide = platform::Utf8ToWide(name);
      if (printer_) DeleteFormW(printer_->handle(), wide.c_str());
    }
    printer_.reset();
    test::ConfigTest::TearDown();
  }
  // A printer whose data file (written after it is installed) holds `text`.
  void MakePrinter(const std::string& file_name, const std::string& text) {
    printer_ = std::make_unique<ConfigPrinter>(file_name);
    printer_->dir().Write(file_name, text);
  }
  BOOL Initialise() {
    return DrvPrinterEvent(printer_->wide_name(), PRINTER_EVENT_INITIALIZE, 0, 0);
  }

  std::unique_ptr<ConfigPrinter> printer_;
};

TEST_F(Installation, ToolEntriesArePublishedAndMissingOnesDeleted) {
  MakePrinter("tools.ini", "[FileInfo]\nBase=PLZ203\n[ToolInfo]\nTool0=First tool\nTool2=Third\n");
  // A stale entry from an earlier installation goes.
  const char* stale = "stale";
  ASSERT_EQ(SetPrinterDataExA(printer_->handle(), "PrinterDriverData\\ToolInfo\\Tool3", "Data",
                              REG_SZ, reinterpret_cast<const BYTE*>(stale), 6),
            ERROR_SUCCESS);
  EXPECT_TRUE(Initialise());
  std::vector<platform::PrinterDataValue> values;
  platform::ListPrinterData(printer_->name(), &values);
  std::vector<std::string> tools;
  for (const auto& v : values) {
    if (v.key.find("ToolInfo") == std::string::npos) continue;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < v.data.size(); i += 2)
      text += static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
    tools.push_back(v.key + "=" + platform::WideToUtf8(text.c_str()));
  }
  EXPECT_EQ(tools, (std::vector<std::string>{"PrinterDriverData\\ToolInfo\\Tool0=First tool",
                                             "PrinterDriverData\\ToolInfo\\Tool2=Third"}));
  EXPECT_TRUE(StoredDefault(printer_->handle()).empty());  // not a settings file
}

TEST_F(Installation, ASettingsFileOfTheFamilyBecomesTheDefaultDeviceMode) {
  struct Case {
    const char* what;
    const char* file_info;
    bool imported;
  };
  const Case kCases[] = {
      {"the family's file", "Type=Driver Configuration File\nPrinter Type=201\n", true},
      {"without Printer Type", "Type=Driver Configuration File\n", false},
      {"another family", "Type=Driver Configuration File\nPrinter Type=202\n", false},
      {"not a settings file", "Type=Something\nPrinter Type=201\n", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    MakePrinter("install.drs", std::string("[FileInfo]\nBase=PLZ203\n") + c.file_info +
                                   "[Parameters]\nDarkness=27\nPageWidth=640\n"
                                   "[Custom Escape]\nStartPageData=^FX\\20hi\n");
    EXPECT_TRUE(Initialise());
    std::vector<std::uint8_t> stored = StoredDefault(printer_->handle());
    ASSERT_EQ(!stored.empty(), c.imported);
    if (!c.imported) continue;
    ASSERT_TRUE(IsDriverDevMode(stored.data()));
    EXPECT_TRUE(IsPrivateDevModeValid(stored.data()));
    EXPECT_EQ(GetDevModeSetting(stored.data(), kParamDarkness), 27);
    EXPECT_EQ(GetDevModeSetting(stored.data(), kParamPageWidth), 640);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + 404), "^FX hi");
    // The configuration library's sessions start from it.
    EXPECT_EQ(GetDevModeSetting(test::PrinterDefaultDevMode(*printer_).data(), kParamDarkness), 27);
  }
}

TEST_F(Installation, StockPapersBecomePrinterFormsOnce) {
  printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
  StockPaperList list{};
  StockPaperListInit(&list);
  list.paper_count = 2;
  ASSERT_TRUE(StockPaperListAlloc(&list));
  list.papers[0] = test::MakePaper("Install Big", 1000, 500);
  list.papers[1] = test::MakePaper("Install Flat", 1000, 0);  // no length: no form
  EXPECT_EQ(AddPrinterForms(printer_->handle(), &list, nullptr), 1);
  EXPECT_EQ(AddedForms(printer_->handle()),
            (std::vector<Form>{{"Install Big", FORM_PRINTER, 100000, 50000, 100000, 50000}}));
  EXPECT_EQ(FormsValue(printer_->handle()), kFormsAdded);
  // Once added, a later session adds nothing, even when the form went away.
  std::u16string big = u"Install Big";
  ASSERT_TRUE(DeleteFormW(printer_->handle(), big.c_str()));
  EXPECT_EQ(AddPrinterForms(printer_->handle(), &list, nullptr), 1);
  EXPECT_TRUE(AddedForms(printer_->handle()).empty());
  EXPECT_EQ(AddPrinterForms(printer_->handle(), nullptr, nullptr), 0);
  StockPaperListFree(&list);
}

TEST_F(Installation, UpgradeReplacesUserFormsNamedLikeStockPapers) {
  printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
  StockPaperList list{};
  StockPaperListInit(&list);
  list.paper_count = 1;
  ASSERT_TRUE(StockPaperListAlloc(&list));
  list.papers[0] = test::MakePaper("Install Wide", 800, 400);
  ASSERT_EQ(AddPrinterForms(printer_->handle(), &list, nullptr), 1);  // "Forms" 2, form added
  std::u16string wide = u"Install Wide";
  ASSERT_TRUE(DeleteFormW(printer_->handle(), wide.c_str()));
  AddUserForm(printer_->handle(), "Install Wide");
  AddUserForm(printer_->handle(), "Install Other");
  UpgradePrinterForms(printer_->handle(), &list, nullptr);
  EXPECT_EQ(AddedForms(printer_->handle()),
            (std::vector<Form>{{"Install Other", FORM_USER, 1000, 1000, 1000, 1000},
                               {"Install Wide", FORM_PRINTER, 80000, 40000, 80000, 40000}}));
  EXPECT_EQ(FormsValue(printer_->handle()), kFormsAdded);
  // Without a user form of a paper's name an upgrade changes nothing.
  UpgradePrinterForms(printer_->handle(), &list, nullptr);
  EXPECT_EQ(AddedForms(printer_->handle()).size(), 2u);
  StockPaperListFree(&list);
}

TEST_F(Installation, UpgradeChecksItsArguments) {
  printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
  DRIVER_UPGRADE_INFO_1 info{printer_->wide_name(), nullptr};
  std::u16string name_before(printer_->wide_name());
  SetLastError(0);
  EXPECT_FALSE(DrvUpgradePrinter(2, reinterpret_cast<BYTE*>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvUpgradePrinter(1, nullptr));
  std::u16string missing = u"no such printer";
  DRIVER_UPGRADE_INFO_1 nobody{missing.data(), nullptr};
  EXPECT_FALSE(DrvUpgradePrinter(1, reinterpret_cast<BYTE*>(&nobody)));
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<BYTE*>(&info)));
  EXPECT_EQ(std::u16string(printer_->wide_name()), name_before);
}

}  // namespace
}  // namespace pella::config
