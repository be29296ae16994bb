#include "config/sheets/binding_tables.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "tests/config/config_fixture.h"
#include "win/profile.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

INT_PTR PlainPageProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// Each table's rows: row 0 is the sentinel and a Find loop over a template visits exactly the
// rows of that template, in order.
template <typename Row>
void CheckTable(int count, int (*find)(int, int), const Row& (*at)(int)) {
  ASSERT_EQ(at(0).page, -1);
  std::set<int> pages;
  for (int i = 1; i < count; ++i) pages.insert(at(i).page);
  for (int page : pages) {
    std::string visited, expected;
    for (int i = find(0, page); i != 0; i = find(i, page)) visited += std::to_string(i) + " ";
    for (int i = 1; i < count; ++i)
      if (at(i).page == page) expected += std::to_string(i) + " ";
    EXPECT_EQ(visited, expected) << "template " << page;
  }
  EXPECT_EQ(find(0, -1), 0);
  EXPECT_EQ(find(0, 999), 0);
}

const MeasureFieldRow& ConstMeasureFieldAt(int i) {
  return MeasureFieldAt(i);
}

TEST(BindingTables, RowsSentinelsAndTemplateLoops) {
  EXPECT_EQ(CountScrollBars(), 4);
  EXPECT_EQ(CountComboFields(), 50);
  EXPECT_EQ(CountIntFields(), 66);
  EXPECT_EQ(CountMeasureFields(), 207);
  EXPECT_EQ(CountButtonValues(), 675);
  CheckTable(CountValueRules(), FindValueRule, ValueRuleAt);
  CheckTable(CountMeasureFields(), FindMeasureField, ConstMeasureFieldAt);
  CheckTable(CountIntFields(), FindIntField, IntFieldAt);
  CheckTable(CountButtonValues(), FindButtonValue, ButtonValueAt);
  CheckTable(CountComboFields(), FindComboField, ComboFieldAt);
  CheckTable(CountScrollBars(), FindScrollBar, ScrollBarAt);
  CheckTable(CountControlRules(), FindControlRule, ControlRuleAt);
  for (int i = 1; i < CountMeasureFields(); ++i) {
    const MeasureFieldRow& row = MeasureFieldAt(i);
    EXPECT_TRUE(row.clamp_kind >= 0 && row.clamp_kind <= 3) << i;
    EXPECT_LE(row.minimum, row.maximum) << i;
    EXPECT_TRUE(row.setting >= 300 && row.setting <= 406) << i;
  }
  for (int i = 1; i < CountIntFields(); ++i)
    EXPECT_LE(IntFieldAt(i).minimum, IntFieldAt(i).maximum);
  for (int i = 1; i < CountComboFields(); ++i)
    EXPECT_TRUE(ComboFieldAt(i).list >= 1 && ComboFieldAt(i).list <= 20) << i;
}

// A row as text: its kind and its numbers, parameters by name.
std::string RowText(const char* kind, std::initializer_list<std::int32_t> numbers,
                    int parameter_at) {
  std::string text = kind;
  int i = 0;
  for (std::int32_t n : numbers) {
    text += " ";
    text += i++ == parameter_at ? std::string(ParameterName(n)) : std::to_string(n);
  }
  return text;
}

// The rows of every table as text, by kind and template, in table order.
std::map<std::string, std::vector<std::string>> TableRows() {
  std::map<std::string, std::vector<std::string>> rows;
  auto add = [&](const char* kind, std::int32_t page, std::string text) {
    rows[std::string(kind) + " " + std::to_string(page)].push_back(std::move(text));
  };
  for (int i = 1; i < CountScrollBars(); ++i) {
    const ScrollBarRow& r = ScrollBarAt(i);
    add("scroll", r.page,
        RowText("scroll", {r.page, r.control, r.setting, r.minimum, r.maximum}, 2));
  }
  for (int i = 1; i < CountComboFields(); ++i) {
    const ComboFieldRow& r = ComboFieldAt(i);
    add("combo", r.page, RowText("combo", {r.page, r.combo, r.parameter, r.list}, 2));
  }
  for (int i = 1; i < CountIntFields(); ++i) {
    const IntFieldRow& r = IntFieldAt(i);
    std::string text = RowText("int", {r.page, r.control, r.setting}, 2);
    // Limits of a field that is not clamped are never read.
    text += (r.clamp & 0xFF) ? " 1 " + std::to_string(r.minimum) + " " + std::to_string(r.maximum)
                             : " 0 - -";
    add("int", r.page, text);
  }
  for (int i = 1; i < CountMeasureFields(); ++i) {
    const MeasureFieldRow& r = MeasureFieldAt(i);
    const int kind = r.clamp_kind & 0xFF;
    std::string text = RowText("measure", {r.page, r.control, r.setting, r.unit_label}, 2);
    text += " " + std::to_string(kind) +
            (kind ? " " + std::to_string(r.minimum) + " " + std::to_string(r.maximum) : " - -");
    add("measure", r.page, text);
  }
  for (int i = 1; i < CountButtonValues(); ++i) {
    const ButtonValueRow& r = ButtonValueAt(i);
    add("button", r.page, RowText("button", {r.page, r.button, r.parameter, r.value}, 2));
  }
  for (auto& [key, list] : rows)
    if (key.rfind("button ", 0) == 0) std::sort(list.begin(), list.end());
  return rows;
}

// Every row the page descriptions give is in the tables with each of its values, and the
// complete tables hold nothing else.
TEST(BindingTables, TablesHoldEveryDescribedRowWithItsValues) {
  std::istringstream file(test::ReadFileBytes(test::FixturePath("config/binding_rows.txt")));
  std::map<std::string, std::vector<std::string>> expected;
  std::set<std::string> rules, control_rules;
  int control_rules_316 = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, page;
    fields >> kind >> page;
    if (kind == "value") {
      std::string control, parameter, value;
      fields >> control >> parameter >> value;
      rules.insert(page + " " + control + " " + std::to_string(ParameterIdByName(parameter.c_str())) +
                   " " + value);
    } else if (kind == "control") {
      control_rules.insert(line.substr(8));
    } else {
      expected[kind + " " + page].push_back(line);
    }
  }
  for (auto& [key, list] : expected)
    if (key.rfind("button ", 0) == 0) std::sort(list.begin(), list.end());
  const std::map<std::string, std::vector<std::string>> actual = TableRows();
  for (const auto& [key, list] : expected) {
    auto found = actual.find(key);
    ASSERT_NE(found, actual.end()) << key;
    EXPECT_EQ(found->second, list) << key;
  }
  for (const auto& [key, list] : actual) EXPECT_TRUE(expected.count(key)) << "extra rows " << key;
  std::set<std::string> table_rules, table_control_rules;
  for (int i = 1; i < CountValueRules(); ++i) {
    const ValueRuleRow& r = ValueRuleAt(i);
    table_rules.insert(std::to_string(r.page) + " " + std::to_string(r.control) + " " +
                       std::to_string(r.parameter) + " " + std::to_string(r.value));
  }
  for (int i = 1; i < CountControlRules(); ++i) {
    const ControlRuleRow& r = ControlRuleAt(i);
    table_control_rules.insert(std::to_string(r.page) + " " + std::to_string(r.trigger) + " " +
                               std::to_string(r.target) + " " + std::to_string(r.value) + " " +
                               std::to_string(r.kind));
    if (r.page == 201 && r.trigger == 316 && r.value == 1 && r.kind == 0) ++control_rules_316;
  }
  for (const std::string& rule : rules) EXPECT_TRUE(table_rules.count(rule)) << rule;
  for (const std::string& rule : control_rules)
    EXPECT_TRUE(table_control_rules.count(rule)) << rule;
  // The printer's own darkness and speed (box 316) turns 26 controls of the ZPL page off.
  EXPECT_EQ(control_rules_316, 26);
}

class BindingEngine : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    // WIN.INI (the decimal separator) lives under a root of this test's own.
    PlatformSetRoot(root_.path().c_str());
    std::filesystem::create_directories(root_.path() + "/drives/c/Windows");
    std::string path = platform::ToWindowsPath(test::FixturePath("config/binding_pack.res"));
    pack_ = LoadLibraryA(path.c_str());
    ASSERT_NE(pack_, nullptr);
    BuildDefaultDevMode(devmode_, u"PLZ203", nullptr);
    SetDevModeSetting(devmode_, kParamUnitMM, 1);  // centimetres
  }
  void TearDown() override {
    platform::ResetUi();
    FreeLibrary(pack_);
    PlatformSetRoot(nullptr);
    test::ConfigTest::TearDown();
  }
  HWND Open(int page) {
    return CreateDialogParamW(pack_, MakeIntResourceW(static_cast<WORD>(page)), nullptr,
                              PlainPageProc, 0);
  }
  test::TempDir root_;
  HMODULE pack_ = nullptr;
  std::uint8_t devmode_[kDriverDevModeSize] = {};
};

TEST_F(BindingEngine, LengthFieldsClampedInTheirUnits) {
  struct Case {
    int page, control, setting, hdpi, vdpi, media_type;
    const char* typed;  // centimetres
    std::int32_t stored;
  };
  // The resolutions differ, so that a limit in dots of the wrong direction shows.
  const Case kCases[] = {
      {204, 113, kParamPeelOff, 203, 600, 0, "1.20", 95},  // 0.1 mm limits
      {204, 113, kParamPeelOff, 203, 600, 0, "-1.20", -95},
      {204, 113, kParamPeelOff, 203, 600, 0, "0.95", 95},  // the limits themselves
      {204, 113, kParamPeelOff, 203, 600, 0, "-0.95", -95},
      {204, 113, kParamPeelOff, 203, 600, 0, "0.50", 50},    // inside: unchanged
      {200, 118, kParamXOffset, 203, 600, 0, "200", 1250},   // 999 horizontal dots at 203 dpi
      {200, 118, kParamXOffset, 300, 203, 0, "200", 846},    // 999 horizontal dots at 300 dpi
      {200, 119, kParamYOffset, 203, 600, 0, "200", 423},    // 999 vertical dots at 600 dpi
      {200, 119, kParamYOffset, 600, 203, 0, "200", 1250},
      {200, 119, kParamYOffset, 600, 203, 0, "0.00", 0},     // the minimum itself
      {205, 174, kParamYOffset, 200, 600, 0, "-40", -3003},  // below 300 dpi: wider range
      {205, 174, kParamYOffset, 300, 200, 0, "-40", -2398},
      {226, 105, kParamGapLen, 203, 600, 1, "-200", -999},  // media 1: negated maximum
      {226, 105, kParamGapLen, 203, 600, 0, "-200", 0},
  };
  for (const Case& c : kCases) {
    SetDevModeSetting(devmode_, kParamHDPI, c.hdpi);
    SetDevModeSetting(devmode_, kParamVDPI, c.vdpi);
    SetDevModeSetting(devmode_, kParamMediaType, c.media_type);
    SetDevModeSetting(devmode_, kParamSwitch3, 0);
    HWND page = Open(c.page);
    ASSERT_NE(page, nullptr);
    SetDlgItemTextA(page, c.control, c.typed);
    ClampPageValues(page, c.page, devmode_, nullptr, c.control);
    EXPECT_EQ(GetDevModeSetting(devmode_, c.setting), c.stored) << c.page << " " << c.typed;
    ReadPageControls(page, c.page, devmode_, nullptr);
    EXPECT_EQ(GetDevModeSetting(devmode_, c.setting), c.stored) << c.page << " " << c.typed;
    DestroyWindow(page);
  }
}

TEST_F(BindingEngine, NumbersAreStoredWithinTheirRange) {
  const struct {
    const char* typed;
    std::int32_t stored;
  } kCases[] = {{"0", 1}, {"1", 1}, {"2", 2}, {"999", 999}, {"1000", 999}, {"-5", 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    SetDevModeSetting(devmode_, kParamSwitch4, 500);
    HWND page = Open(200);
    FillPageControls(page, 200, devmode_, nullptr);
    SetDlgItemTextA(page, 171, c.typed);  // Switch4 1..999
    ReadPageControls(page, 200, devmode_, nullptr);
    EXPECT_EQ(GetDevModeSetting(devmode_, kParamSwitch4), c.stored);
    char shown[16] = {};
    GetDlgItemTextA(page, 171, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), std::to_string(c.stored));
    DestroyWindow(page);
  }
}

TEST_F(BindingEngine, ClickedRadioStoresItsValueAndButtonsFollowTheSetting) {
  SetDevModeSetting(devmode_, kParamSensorType, 1);
  HWND page = Open(200);
  FillPageControls(page, 200, devmode_, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(page, 103), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page, 104), BST_UNCHECKED);
  CheckDlgButton(page, 103, BST_UNCHECKED);
  CheckDlgButton(page, 104, BST_CHECKED);
  ReadRadioSettings(page, 200, devmode_, nullptr, 104);
  EXPECT_EQ(GetDevModeSetting(devmode_, kParamSensorType), 2);
  DestroyWindow(page);
}

TEST_F(BindingEngine, ComboWithoutSelectionKeepsTheSetting) {
  SetDevModeSetting(devmode_, kParamSwitch3, 4);
  HWND page = Open(202);
  FillPageControls(page, 202, devmode_, nullptr);  // no definition: the list stays empty
  ReadPageControls(page, 202, devmode_, nullptr);
  EXPECT_EQ(GetDevModeSetting(devmode_, kParamSwitch3), 4);
  DestroyWindow(page);
}

TEST_F(BindingEngine, RulesDisableByConstantAndByTrigger) {
  HWND page = Open(200);
  FillPageControls(page, 200, devmode_, nullptr);        // no definition: every constant is 0
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 301)));  // CutValue 0
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 170)));  // UseRibbonSaver 0
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 118)));
  DestroyWindow(page);
  page = Open(202);
  FillPageControls(page, 202, devmode_, nullptr);  // combo 146 has no item 2 selected
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 113)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 148)));
  DestroyWindow(page);
}

TEST_F(BindingEngine, TemplateWithoutRowsChangesNothing) {
  std::uint8_t before[kDriverDevModeSize];
  std::memcpy(before, devmode_, sizeof before);
  HWND page = Open(204);
  FillPageControls(page, 999, devmode_, nullptr);
  ReadPageControls(page, 999, devmode_, nullptr);
  EXPECT_EQ(std::memcmp(before, devmode_, sizeof before), 0);
  DestroyWindow(page);
}

TEST_F(BindingEngine, ScrollBarsShowTheirSettingAndItsTextWhenFilled) {
  SetDevModeSetting(devmode_, kParamRibbonSaver, 100);
  SetDevModeSetting(devmode_, kParamDualBuffer, 6000);
  HWND page = Open(206);
  ASSERT_NE(page, nullptr);
  FillPageControls(page, 206, devmode_, nullptr);
  EXPECT_EQ(GetScrollPos(GetDlgItem(page, 113), SB_CTL), 100);
  char text[16] = {};
  GetDlgItemTextA(page, 116, text, sizeof text);
  EXPECT_STREQ(text, "25%");  // of 0..400
  GetDlgItemTextA(page, 117, text, sizeof text);
  EXPECT_STREQ(text, "100%");
  DestroyWindow(page);
}

UiData* g_media_ui = nullptr;
INT_PTR MediaPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || !g_media_ui) return FALSE;
  OnPageCommand(g_media_ui, dialog, 223, LoWord(wparam), wparam);
  return TRUE;
}

// Template 223 keeping its media choice apart (ConstPar5 1): a media picked offers its print
// modes at once.
TEST_F(BindingEngine, MediaChoiceRefillsThePrintModesOnTemplate223) {
  std::string path = platform::ToWindowsPath(test::FixturePath("config/MEDIA223.ini"));
  DefinitionLoadError error{};
  PrinterDefinition* definition =
      LoadPrinterDefinitionFromText(nullptr, path.c_str(), nullptr, 0, &error);
  ASSERT_NE(definition, nullptr) << error.reason;
  auto ui = std::make_unique<UiData>();
  ui->magic = kUiDataMagic;
  ui->definition = definition;
  std::memcpy(ui->working_devmode, devmode_, kDriverDevModeSize);
  SetDevModeSetting(ui->working_devmode, kParamPrintMode, 4);
  LoadResourceLibraries(ui.get());  // no printer: the library's own texts
  g_media_ui = ui.get();
  HWND page = CreateDialogParamW(pack_, MakeIntResourceW(223), nullptr, MediaPageProc, 0);
  ASSERT_NE(page, nullptr);
  FillCombo(page, 152, "Gap|Continuous|Mark", 0);
  ASSERT_TRUE(platform::UserSelect(page, 152, 2));
  EXPECT_EQ(platform::ControlItems(page, 150),
            (std::vector<std::u16string>{u"Tear off", u"Peel off", u"Rewind"}));
  EXPECT_EQ(SendDlgItemMessageW(page, 150, CB_GETCURSEL, 0, 0), 2);  // PrintMode 4
  DestroyWindow(page);
  g_media_ui = nullptr;
  FreeResourceLibraries();
  FreePrinterDefinition(definition);
}

UiData* g_switched_ui = nullptr;

INT_PTR SwitchedPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || !g_switched_ui) return FALSE;
  OnPageCommand(g_switched_ui, dialog, 211, LoWord(wparam), wparam);
  return TRUE;
}

TEST_F(BindingEngine, SwitchedListFollowsItsButtonsAndShowsTheChoicesDetails) {
  std::string path = platform::ToWindowsPath(test::FixturePath("config/SWITCHED.ini"));
  DefinitionLoadError error{};
  PrinterDefinition* definition =
      LoadPrinterDefinitionFromText(nullptr, path.c_str(), nullptr, 0, &error);
  ASSERT_NE(definition, nullptr) << error.reason;
  ASSERT_TRUE(IsTemplate211Or216(definition));
  auto ui = std::make_unique<UiData>();
  ui->magic = kUiDataMagic;
  ui->definition = definition;
  std::memcpy(ui->working_devmode, devmode_, kDriverDevModeSize);
  SetDevModeSetting(ui->working_devmode, kParamMediaType, 3);
  SetDevModeSetting(ui->working_devmode, kParamSwitch7, 0);
  SetDevModeSetting(ui->working_devmode, kParamPrintMode, 1);  // checks button 113: rolls
  g_switched_ui = ui.get();
  HWND page = CreateDialogParamW(pack_, MakeIntResourceW(211), nullptr, SwitchedPageProc, 0);
  ASSERT_NE(page, nullptr);
  FillPageControls(page, 211, ui->working_devmode, definition);
  EXPECT_EQ(platform::ControlItems(page, 111),
            (std::vector<std::u16string>{u"None", u"Own", u"Roll 2", u"Roll 3"}));
  EXPECT_EQ(SendDlgItemMessageW(page, 111, CB_GETCURSEL, 0, 0), 3);  // MediaType
  auto text = [&](int control) {
    char buffer[32] = {};
    GetDlgItemTextA(page, control, buffer, sizeof buffer);
    return std::string(buffer);
  };
  struct Step {
    int choice;
    bool shown, enabled;
    const char* first;
    const char* second;
  };
  const Step kSteps[] = {{0, false, false, "", ""},  // no details
                         {1, true, true, "", ""},    // typed by the user
                         {2, true, false, "R2a", "R2b"}};
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.choice);
    SetDlgItemTextA(page, 115, "");
    SetDlgItemTextA(page, 116, "");
    ASSERT_TRUE(platform::UserSelect(page, 111, step.choice));
    for (int control : {115, 116, 138, 137}) {
      EXPECT_EQ(IsWindowVisible(GetDlgItem(page, control)) != FALSE, step.shown) << control;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, control)) != FALSE, step.enabled) << control;
    }
    EXPECT_EQ(text(115), step.first);
    EXPECT_EQ(text(116), step.second);
  }
  // The other button switches the list (and PrintMode); with Switch7 0 this family starts on
  // item 5.
  ASSERT_TRUE(platform::UserClick(page, 114));
  EXPECT_EQ(GetDevModeSetting(ui->working_devmode, kParamPrintMode), 0);
  EXPECT_EQ(platform::ControlItems(page, 111).size(), 6u);
  EXPECT_EQ(SendDlgItemMessageW(page, 111, CB_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(text(115), "F5a");
  EXPECT_EQ(text(116), "F5b");
  DestroyWindow(page);
  g_switched_ui = nullptr;
  FreePrinterDefinition(definition);
}

}  // namespace
}  // namespace pella::config
