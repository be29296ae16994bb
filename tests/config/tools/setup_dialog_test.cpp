#include "config/tools/setup_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "config/language_resources.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

// Byte-exact commands.
std::string Framed(const std::string& inner) {
  return "\x02\x1b"
         "A\x1b" +
         inner + "\x1bZ\x03";
}
std::string Unframed(const std::string& inner) {
  return "\x1b"
         "A\x1b" +
         inner + "\x1bZ";
}
std::string Clock(const std::string& inner) {
  char length[16];
  std::snprintf(length, sizeof length, "~1%06zu", inner.size());
  return length + inner;
}

// What the user does on the dialog.
struct Act {
  enum Kind { kType, kCheck, kUncheck, kSelect, kPress } kind;
  int id;
  const char* text = "";
};

struct Job {
  std::string name;
  std::string bytes;
  bool operator==(const Job&) const = default;
};

void PlayActs(HWND dialog, void* context) {
  for (const Act& act : *static_cast<const std::vector<Act>*>(context)) {
    bool done = false;
    switch (act.kind) {
      case Act::kType:
        done = platform::UserType(dialog, act.id, platform::Utf8ToWide(act.text));
        break;
      case Act::kCheck:
        done = platform::UserCheck(dialog, act.id, BST_CHECKED);
        break;
      case Act::kUncheck:
        done = platform::UserCheck(dialog, act.id, BST_UNCHECKED);
        break;
      case Act::kSelect:
        done = platform::UserSelectText(dialog, act.id, platform::Utf8ToWide(act.text));
        break;
      case Act::kPress:
        done = platform::UserClick(dialog, act.id);
        break;
    }
    EXPECT_TRUE(done) << "control " << act.id;
  }
}

class SetupDialog : public test::ConfigTest {
 protected:
  void TearDown() override {
    platform::RemoveFakePrinter();
    ConfigTest::TearDown();
  }
  // Opens the set-up dialog of the family as the template, plays the acts and returns the jobs
  // the printer received.
  std::vector<Job> Run(int family, int dialog_template, const std::vector<Act>& acts,
                       const std::vector<std::pair<int, int>>& settings = {}) {
    std::string fixture = "config/SETUP" + std::to_string(family) + ".ini";
    ConfigPrinter printer("SETUP" + std::to_string(family) + ".ini", fixture);
    PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
    EXPECT_NE(session, nullptr);
    if (!session) return {};
    for (auto [id, value] : settings) SetDevModeSetting(session->ui.working_devmode, id, value);
    platform::SetModalScript(dialog_template, PlayActs, const_cast<std::vector<Act>*>(&acts));
    EXPECT_EQ(ShowSubDialog(dialog_template, nullptr, PrinterSetupDialogProc, &session->ui),
              IDCANCEL);
    platform::ClearModalScripts();
    DestroySession(session, false);
    platform::JobOutputLog log;
    EXPECT_TRUE(platform::GetJobOutput(printer.handle(), &log));
    std::vector<Job> jobs;
    for (const auto& job : log.jobs)
      jobs.push_back({job.document, std::string(log.bytes.begin() + job.first_byte,
                                                log.bytes.begin() + job.end_byte)});
    return jobs;
  }
};

TEST_F(SetupDialog, EachButtonSendsItsFamilysCommand) {
  const std::string kSetupValues = Framed("CP1") + Framed("CI2") + Framed("CE0") + Framed("CD0,0");
  struct Case {
    const char* name;
    int family, dialog;
    std::vector<Act> acts;
    std::vector<std::pair<int, int>> settings;
    std::vector<Job> jobs;
  };
  const Case kCases[] = {
      {"status print with the initial boxes",
       206,
       256,
       {{Act::kPress, 118}},
       {},
       {{"Status print", kSetupValues + Framed("CT")}}},
      {"status print, interface 1 + 2, nothing printed",
       206,
       256,
       {{Act::kCheck, 155}, {Act::kUncheck, 108}, {Act::kPress, 118}},
       {},
       {{"Status print",
         Framed("CP0") + Framed("CI3") + Framed("CE0") + Framed("CD0,0") + Framed("CT")}}},
      {"calibrate",
       206,
       256,
       {{Act::kPress, 119}},
       {},
       {{"Calibrate", kSetupValues + Framed("CA")}}},
      {"pitch -3",
       206,
       256,
       {{Act::kType, 120, "-3"}, {Act::kPress, 121}},
       {},
       {{"Send pitch", Framed("CB-3")}}},
      {"pitch 12 clamped to 9 when the field loses the focus",
       206,
       256,
       {{Act::kType, 120, "12"}, {Act::kPress, 121}},
       {},
       {{"Send pitch", Framed("CB+9")}}},
      {"serial 19200 odd 8 1",
       206,
       256,
       {{Act::kSelect, 117, "19200"},
        {Act::kCheck, 114},
        {Act::kCheck, 115},
        {Act::kCheck, 110},
        {Act::kPress, 125}},
       {},
       {{"SET RS232", Framed("CI2") + Framed("CR19200,O,8,1")}}},
      {"clear all formats",
       206,
       256,
       {{Act::kPress, 149}},
       {},
       {{"Clear Formats", Framed("CC1\x1b*F")}}},
      {"standalone with two digits",
       206,
       256,
       {{Act::kPress, 150}},
       {{kParamSwitch4, 5}},
       {{"Standalone operation", Framed("@,05")}}},
      {"code page",
       206,
       256,
       {{Act::kUncheck, 127}, {Act::kPress, 129}},
       {},
       {{"SET Codepage", Unframed("SP01")}}},
      {"label dimensions, width first",
       206,
       256,
       {{Act::kPress, 153}},
       {{kParamPageWidth, 1000},
        {kParamPageHeight, 500},
        {kParamHDPI, 203},
        {kParamOrientation, 1}},
       {{"SET Label Dimensions", Unframed("A107990399")}}},
      {"label dimensions, height first",
       206,
       256,
       {{Act::kPress, 153}},
       {{kParamPageWidth, 1000},
        {kParamPageHeight, 500},
        {kParamHDPI, 203},
        {kParamOrientation, 2}},
       {{"SET Label Dimensions", Unframed("A103990799")}}},
      {"immediate set-up, mode 203 and box 210",
       202,
       144,
       {{Act::kCheck, 203}, {Act::kUncheck, 212}, {Act::kPress, 217}},
       {},
       {{"Immediate", std::string("\x02KD\x46,\x41,\x43\r\n")}}},
      {"RFID on wins",
       217,
       317,
       {{Act::kCheck, 137}, {Act::kCheck, 136}, {Act::kPress, 145}},
       {},
       {{"RFID Mode setup", Unframed("RA1")}}},
      {"both language switches",
       217,
       417,
       {{Act::kCheck, 510}, {Act::kCheck, 511}, {Act::kPress, 512}},
       {},
       {{"Printer Mode: PCL to PJL", "\x1b%-12345X"},
        {"Printer Mode: PJL to SBPL", "@PJL ENTER LANGUAGE=SBPL\r\n"},
        {"Printer Mode: SBPL to PCL", Framed("RN")}}},
      {"network settings",
       230,
       280,
       {{Act::kType, 521, "10.0.0.5"},
        {Act::kUncheck, 528},
        {Act::kType, 524, "9100"},
        {Act::kPress, 518}},
       {{kParamSwitch4, 0}},
       {{"Ethernet",
         "! 0 0 0 0\nVARIABLE ETHERNET BOOTP ON\nVARIABLE ETHERNET IP 10.0.0.5\n"
         "VARIABLE ETHERNET NETMASK 0.0.0.0\nVARIABLE ETHERNET GATEWAY 0.0.0.0\n"
         "VARIABLE ETHERNET LPD OFF\nVARIABLE ETHERNET RTEL ON\n"
         "VARIABLE ETHERNET RTEL PORT 9100\nVARIABLE WRITE\nVARIABLE ETHERNET RESET\nEND\n"}}},
      {"stored settings with no resolution",
       230,
       280,
       {{Act::kPress, 535}},
       {{kParamHDPI, 0},
        {kParamPrintMode, 1},
        {kParamSensorType, 2},
        {kParamCutterTime, 1},
        {kParamRibbonSaver, 1},
        {kParamDualBuffer, 1},
        {kParamSpeed, 2},
        {kParamDarkness, 12},
        {kParamMediaType, 0},
        {kParamPeelOff, 100},
        {kParamPaperOut, 52}},
       {{"Store",
         "! 0 0 0 0\nVARIABLE INDEX SETTING 0\nVARIABLE ALLOCATE 127\n"
         "VARIABLE PRINT_MODE TT\nNOINDEX\nVARIABLE PITCH 150\n"
         "VARIABLE AUTOCUT ON\nVARIABLE CUTTER PARTIAL\nVARIABLE HIGHSPEED\n"
         "VARIABLE DARKNESS 12\nVARIABLE PRESENTLABEL ON 20 10\nVARIABLE WRITE\nEND\n"}}},
      {"self test",
       230,
       280,
       {{Act::kPress, 533}},
       {},
       {{"Self Test", std::string(35, 'c') + "\x7FI" + std::string(5, '\x17') + "PRINT INFO" +
                          std::string(5, '\x17') + "\n\x1a"}}},
      {"clock and settings",
       502,
       552,
       {{Act::kType, 449, "29/02/2028"},
        {Act::kType, 452, "23:59:58"},
        {Act::kType, 402, "1234"},
        {Act::kType, 405, "45"},  // shorter than its field: not sent
        {Act::kType, 421, "7"},
        {Act::kPress, 178}},
       {},
       {{"AC settings1", Clock("\x1bX0129022028/")},
        {"AC settings2", Clock("\x1bX00235958")},
        {"AC settings3", Clock("\x1bS123")},
        {"AC settings5", Clock("\x1bX537")}}},
      {"a date or time that does not exist is not sent",
       502,
       552,
       {{Act::kType, 449, "29/02/2027"}, {Act::kType, 452, "24:00:00"}, {Act::kPress, 178}},
       {},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.family, c.dialog, c.acts, c.settings), c.jobs);
  }
}

TEST_F(SetupDialog, TestPrintLabelHasItsWidthAndModelVariants) {
  std::vector<Job> jobs = Run(206, 256, {{Act::kPress, 126}});
  ASSERT_EQ(jobs.size(), 1u);
  const std::string kSetupValues = Framed("CP1") + Framed("CI2") + Framed("CE0") + Framed("CD0,0");
  ASSERT_EQ(jobs[0].bytes.substr(0, kSetupValues.size()), kSetupValues);
  std::string label = jobs[0].bytes.substr(kSetupValues.size());
  EXPECT_EQ(label.size(), 185u);
  // The fixture is 1040 dots wide and 300 mm long: the wide positions, the CX200 name.
  for (const char* piece : {"\x1bH0372", "\x1bH0405", "\x1bH0462", "\x1bH0333", "H0438",
                            "\x1bUSATO CX200 TEST PRINT", "\x1bOB*CX200*"})
    EXPECT_NE(label.find(piece), std::string::npos) << piece;
}

TEST_F(SetupDialog, StatusRegistersFillTheirControlsAndTheErrorText) {
  std::string error;
  ASSERT_TRUE(platform::InstallFakePrinter(std::string(platform::kFakePrinterMagic) +
                                               "\non \\eR17\nreply 0 ~0000007\\eZOK150\n"
                                               "on \\eR04\nreply 0 ~0000007\\eZ?K150\n"
                                               "on \\eR99\nreply 0 ~0000006\\eZOK61\n",
                                           &error))
      << error;
  const std::vector<Act> acts = {{Act::kType, 405, "old"}, {Act::kPress, 311}};
  struct Seen {
    std::string r17, r04, error;
  } seen;
  ConfigPrinter printer("SETUP502.ini", "config/SETUP502.ini");
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  struct Context {
    const std::vector<Act>* acts;
    Seen* seen;
  } context{&acts, &seen};
  platform::SetModalScript(
      552,
      [](HWND dialog, void* raw) {
        auto* context = static_cast<Context*>(raw);
        PlayActs(dialog, const_cast<std::vector<Act>*>(context->acts));
        char text[128];
        GetDlgItemTextA(dialog, 402, text, sizeof text);
        context->seen->r17 = text;
        GetDlgItemTextA(dialog, 405, text, sizeof text);
        context->seen->r04 = text;
        GetDlgItemTextA(dialog, 459, text, sizeof text);
        context->seen->error = text;
      },
      &context);
  platform::TakeUiEvents();
  ShowSubDialog(552, nullptr, PrinterSetupDialogProc, &session->ui);
  platform::ClearModalScripts();
  DestroySession(session, false);
  // The dialog shows the wait cursor while it asks the registers, and the cursor it had after.
  EXPECT_EQ(test::CursorsShown(), (std::vector<std::string>{"wait", "arrow"}));
  EXPECT_EQ(seen.r17, "150");
  EXPECT_EQ(seen.r04, "old");  // a reply without ESC ZOK changes nothing
  EXPECT_EQ(seen.error, "Parameter out of bounds");
}

TEST(StatusTexts, ErrorNumbersAndSplitReplies) {
  struct ErrorCase {
    const char* text;
    int result;
    const char* after;
  };
  const ErrorCase kErrors[] = {
      {"61", 1, "Parameter out of bounds"},
      {"0", 1, "No error"},
      {"2", 0, ""},
      {"61x", 0, ""},  // not a number as a whole
      {"", 0, ""},
  };
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.text);
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    EXPECT_EQ(GetPrinterErrorText(text, sizeof text), c.result);
    EXPECT_STREQ(text, c.after);
  }
  struct SplitCase {
    const char* text;
    int part, result;
    const char* after;
  };
  const SplitCase kSplits[] = {
      {"000", 0, 1, ""},
      {"no tab", 1, 1, "no tab"},
      {"HEAD01Paper out\x0b"
       "Load paper!",
       0, 1, "Paper out"},
      {"HEAD01Paper out\x0b"
       "Load paper!",
       1, 1, "Load paper"},
      {"HEAD01Paper out\x0b", 1, 0, "HEAD01Paper out\x0b"},  // VT last: part 1 cannot be taken
      {"HEAD01Paper out\x0bX", 1, 0, "HEAD01Paper out\x0bX"},
      {"HEA\x0b"
       "D01",
       0, 0, ""},  // the VT inside the six-character head
  };
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(c.text);
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    EXPECT_EQ(SplitStatusReply(text, c.part), c.result);
    EXPECT_STREQ(text, c.after);
  }
}

TEST(StatusTexts, PlaceholdersAreReplacedOnlyWhereTheyFit) {
  char text[32] = "ON {peel} {paper} {peel}";
  EXPECT_EQ(ReplacePlaceholder(text, sizeof text, "peel", 20), 2);
  EXPECT_STREQ(text, "ON 20 {paper} 20");
  char small[14] = "A {n} B";
  EXPECT_EQ(ReplacePlaceholder(small, sizeof small, "n", -1234567890), 0);  // 11 characters
  EXPECT_STREQ(small, "A {n} B");
  EXPECT_EQ(FindText("abc", ""), -1);
  EXPECT_EQ(FindText("abcbc", "bc"), 1);
}

}  // namespace
}  // namespace pella::config
