#include "config/interface_commands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "config/binding_tables.h"
#include "common/definitions/printer_definition.h"
#include "config/language_resources.h"
#include "config/options_page.h"
#include "config/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

// The printer-settings command in its two forms, built from their parts.
std::string TextForm(const std::string& fields) {
  return "\x1b"
         "A\x1bPG" +
         fields + "\x1bZ";
}
std::string BinaryForm(const std::vector<int>& data) {
  std::string bytes =
      "\x1b"
      "A\r\n\x1bPG";
  for (int byte : data) bytes += static_cast<char>(byte);
  return bytes + "\r\n\x1bZ";
}

// One thing the user does on a dialog; false when it cannot be done.
using Act = std::function<bool(HWND)>;
Act Press(int id) {
  return [id](HWND d) { return platform::UserClick(d, id); };
}
Act Choose(int id, int index) {
  return [id, index](HWND d) { return platform::UserSelect(d, id, index); };
}
Act Type(int id, const char16_t* text) {
  return [id, text](HWND d) { return platform::UserType(d, id, text); };
}
void PlayActs(HWND dialog, void* context) {
  int step = 0;
  for (const Act& act : *static_cast<const std::vector<Act>*>(context))
    EXPECT_TRUE(act(dialog)) << "act " << step++;
}

struct Job {
  std::string name, bytes;
  bool operator==(const Job&) const = default;
};

class InterfaceCommands : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    std::string path = platform::ToWindowsPath(test::FixturePath("config/interface_pack.res"));
    pack_ = LoadLibraryA(path.c_str());
    ASSERT_NE(pack_, nullptr);
    printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
    // The definition whose lists the dialog's combos show, in place of the model's.
    std::string text = platform::ToWindowsPath(test::FixturePath("config/INTERFACE.ini"));
    DefinitionLoadError error{};
    PrinterDefinition* definition =
        LoadPrinterDefinitionFromText(nullptr, text.c_str(), nullptr, 0, &error);
    ASSERT_NE(definition, nullptr) << error.reason;
    FreePrinterDefinition(session_->definition);
    session_->definition = definition;
    session_->ui.definition = definition;
    StartSettings();
  }
  // The settings every case starts from: 203 dpi, a 100 x 50 mm label, offsets of both signs.
  void StartSettings() {
    struct Start {
      int id;
      std::int32_t value;
    };
    const Start kStart[] = {
        {kParamHDPI, 203},       {kParamVDPI, 203},    {kParamPageWidth, 1000},
        {kParamPageHeight, 500}, {kParamSpeed, 4},     {kParamDarkness, 3},
        {kParamSensorType, 1},   {kParamMediaType, 0}, {kParamYOffset, -25},
        {kParamXOffset, 50},     {kParamPeelOff, 30},  {kParamUnit1, 10},
        {kParamUnit2, 0},        {kParamUnit3, -10},   {kParamUnit4, 20},
        {kParamUnit7, 50},       {kParamSwitch4, 7},   {kParamSwitch6, 1},
        {kParamSwitch7, 0},      {kParamSwitch8, 1},   {kParamSwitch9, 0},
        {kParamPauseLabel, 0},   {kParamGapLen, 100},  {kParamGapOffset, -30},
        {kParamUnitMM, 1},
    };
    for (const Start& s : kStart) SetSetting(s.id, s.value);
  }
  void TearDown() override {
    platform::RemoveFakePrinter();
    platform::ResetUi();
    if (session_) DestroySession(session_, false);
    printer_.reset();
    FreeLibrary(pack_);
    test::ConfigTest::TearDown();
  }
  UiData* ui() { return &session_->ui; }
  void* devmode() { return session_->ui.working_devmode; }
  void SetConstant(int id, std::int32_t value) {
    session_->definition->resolution.printer_constants[id - 800] = value;
  }
  void SetSetting(int id, std::int32_t value) { SetDevModeSetting(devmode(), id, value); }
  std::int32_t Setting(int id) { return GetDevModeSetting(devmode(), id); }
  // A dialog or page of this pack or the language library, made as the sheet makes a page.
  HWND Open(HMODULE module, int template_id, DLGPROC procedure) {
    records_.push_back(std::make_unique<PROPSHEETPAGEW>());
    records_.back()->dwSize = sizeof(PROPSHEETPAGEW);
    records_.back()->lParam = reinterpret_cast<LPARAM>(ui());
    return CreateDialogParamW(module, MakeIntResourceW(static_cast<WORD>(template_id)), nullptr,
                              procedure, reinterpret_cast<LPARAM>(records_.back().get()));
  }
  HWND OpenPage(int t) {
    SetConstant(kParamAdvancedDlg, t);
    return Open(pack_, t, OptionsPageProc);
  }
  // The raw jobs the printer received.
  std::vector<Job> Jobs() {
    platform::JobOutputLog log;
    EXPECT_TRUE(platform::GetJobOutput(printer_->handle(), &log));
    std::vector<Job> jobs;
    for (const auto& job : log.jobs)
      jobs.push_back({job.document, std::string(log.bytes.begin() + job.first_byte,
                                                log.bytes.begin() + job.end_byte)});
    return jobs;
  }
  // Runs a modal dialog of the language library with a script of acts.
  INT_PTR RunModal(int template_id, DLGPROC procedure, const std::vector<Act>& acts) {
    platform::SetModalScript(template_id, PlayActs, const_cast<std::vector<Act>*>(&acts));
    INT_PTR result = ShowSubDialog(template_id, nullptr, procedure, ui());
    platform::ClearModalScripts();
    return result;
  }

  HMODULE pack_ = nullptr;
  std::unique_ptr<ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
  std::vector<std::unique_ptr<PROPSHEETPAGEW>> records_;
};

TEST_F(InterfaceCommands, TheSendButtonSendsEachVariantsPrinterSettings) {
  // Lengths at 203 dpi: the label 799 x 399 dots (0x031F, 0x018F), YOffset -25 -> -19 (0xFFED),
  // XOffset 50 -> 39 (0x27), PeelOff 30 -> 23, Unit1 10 -> 7, Unit3 -10 -> -7 (0xF9),
  // Unit4 20 -> 15, Unit7 50 -> 39.
  struct Case {
    const char* name;
    int variant;
    std::vector<std::pair<int, std::int32_t>> settings;
    std::vector<Act> acts;
    std::string bytes;
  };
  const std::vector<int> kLabel = {0x01, 0x8F, 0x03, 0x1F, 0xFF, 0xED, 0x00, 0x27};
  auto binary = [&](std::vector<int> head, std::vector<int> tail) {
    head.insert(head.end(), kLabel.begin(), kLabel.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return BinaryForm(head);
  };
  const Case kCases[] = {
      {"variant 1: media letter, gap copies, distance formatted from Switch4",
       1,
       {},
       {Choose(201, 2), Choose(113, 1), Choose(115, 6), Press(178)},
       TextForm("43C20001"
                "0399"
                "0799"
                "+079"
                "-023"
                "07"
                "-19"
                "39"
                "007"
                "40"
                "1")},
      {"variant 2: code set letter, a typed distance sent with three digits",
       2,
       {},
       {Choose(116, 1), Choose(113, 0), Type(110, u"7"), Choose(115, 3), Press(178)},
       TextForm("43B10001"
                "0399"
                "0799"
                "-019"
                "+039"
                "07"
                "00"
                "-07"
                "007"
                "11"
                "1")},
      {"variant 3: the short binary form",
       3,
       {},
       {Press(178)},
       binary({1, 0, 2, 1, 0, 1, 0, 'A', 3, 1, 1, 0, 0, 0, 1}, {7, 0, 15, 0xF9, 0, 0, 0})},
      {"variant 4: six code sets, the priority byte, peel-off and length copies",
       4,
       {},
       {Choose(116, 5), Choose(208, 1), Press(178)},
       binary({0, 0, 2, 0, 0, 1, 0, 'F', 3, 1, 1, 0, 1, 0, 1}, {23, 0, 15, 0xF9, 0, 39, 0, 1})},
      {"variant 10: darkness as sign and magnitude",
       10,
       {{kParamDarkness, -3}},
       {Press(178)},
       binary({1, 0, 2, 1, 0, 1, 0, 0, 3, 1, 1, 0, 0, 0, 1}, {7, 0, 15, 0xF9, 0, 0, 0})},
      {"variant 11: speed in steps of 5, three media kinds apart",
       11,
       {{kParamSpeed, 10}},
       {Press(178)},
       binary({1, 0, 0xFE, 3, 0, 1, 0, 'A', 3, 1, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0})},
      {"variant 14: sensor 3 sent as 4, media kinds from the media list",
       14,
       {},
       {Choose(200, 3), Press(178)},
       binary({1, 0, 2, 1, 0, 1, 0, 'A', 3, 4, 1, 0, 0, 0, 1}, {23, 0, 15, 0xF9, 0, 0, 0, 0})},
      {"variant 15: the length raised to a twentieth of an inch",
       15,
       {{kParamUnit7, 0}},
       {Press(178)},
       binary({1, 0, 2, 1, 0, 1, 0, 'A', 3, 1, 1, 0, 0, 0, 1}, {23, 0, 15, 0xF9, 0, 7, 0, 0})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StartSettings();
    SetConstant(kParamConstPar8, c.variant);
    for (auto [id, value] : c.settings) SetSetting(id, value);
    EXPECT_EQ(RunModal(kInterfaceSettingsTemplate, InterfaceSettingsDialogProc, c.acts), IDCANCEL);
    std::vector<Job> jobs = Jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().name, "SET RS232");
    EXPECT_EQ(platform::EscapeBytes(jobs.back().bytes), platform::EscapeBytes(c.bytes));
  }
}

}  // namespace
}  // namespace pella::config
