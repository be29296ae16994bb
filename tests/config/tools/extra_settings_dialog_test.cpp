#include "config/tools/extra_settings_dialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/binding_tables.h"
#include "config/language_resources.h"
#include "config/sheets/options_page.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::Act;
using test::CheckBox;
using test::Choose;
using test::ControlText;
using test::Press;
using test::RawJob;
using test::Scroll;
using test::Select;
using test::Type;
using test::UncheckBox;

constexpr char kStx = 0x02, kEtx = 0x03, kEsc = 0x1B;

// The RFID set-up command around its fields.
std::string RfidSetup(const std::string& fields) {
  return std::string{kStx, kEsc} + "A" + kEsc + "IPSPs:" + fields + ";" + kEsc + "Z" + kEtx;
}

// A fake printer that answers each command with its reply (an empty reply: never answers).
std::string FakePrinter(const std::vector<std::pair<std::string, std::string>>& answers) {
  std::string script = std::string(platform::kFakePrinterMagic) + "\n";
  for (const auto& [command, reply] : answers) {
    script += "on " + platform::EscapeBytes(command) + "\n";
    if (!reply.empty()) script += "reply 0 " + platform::EscapeBytes(reply) + "\n";
  }
  return script;
}

// The 24 hex characters of the bytes of "0123456789AB".
constexpr char kTagHex[] = "303132333435363738394142";

class ExtraDialogs : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    printer_ = std::make_unique<test::ConfigPrinter>("PLZ203.DAT");
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
    SetSetting(kParamUnitMM, kUnitMillimetre);
  }
  void TearDown() override {
    platform::ClearModalScripts();
    platform::RemoveFakePrinter();
    PlatformUseTestClock(FALSE);
    if (session_) DestroySession(session_, false);
    platform::SetPrinterWriteAccess(printer_->name(), true);
    printer_.reset();
    test::ConfigTest::TearDown();
  }
  UiData* ui() { return &session_->ui; }
  void SetConstant(int id, std::int32_t value) {
    session_->definition->resolution.printer_constants[id - 800] = value;
  }
  void SetSetting(int id, std::int32_t value) {
    SetDevModeSetting(ui()->working_devmode, id, value);
  }
  std::int32_t Setting(int id) { return GetDevModeSetting(ui()->working_devmode, id); }
  void UseFakePrinter(const std::vector<std::pair<std::string, std::string>>& answers) {
    std::string error;
    ASSERT_TRUE(platform::InstallFakePrinter(FakePrinter(answers), &error)) << error;
    PlatformUseTestClock(TRUE);
  }

  // Opens the dialog of the template for options template t, plays the acts, lets `look` see
  // the dialog before it closes and returns the jobs sent while it was open.
  std::vector<RawJob> Run(int t, int dialog_template, DLGPROC procedure,
                          const std::vector<Act>& acts,
                          const std::function<void(HWND)>& look = nullptr,
                          INT_PTR* result = nullptr) {
    SetConstant(kParamAdvancedDlg, t);
    const std::size_t first_job = test::RawJobCount(printer_->handle());
    struct Context {
      const std::vector<Act>* acts;
      const std::function<void(HWND)>* look;
    } context{&acts, &look};
    platform::SetModalScript(
        dialog_template,
        [](HWND dialog, void* raw) {
          auto* context = static_cast<Context*>(raw);
          test::PlayActs(dialog, *context->acts);
          if (*context->look && IsWindow(dialog)) (*context->look)(dialog);
        },
        &context);
    INT_PTR shown = ShowSubDialog(dialog_template, nullptr, procedure, ui());
    EXPECT_NE(shown, -1) << "no template " << dialog_template;
    if (result) *result = shown;
    platform::ClearModalScripts();
    return test::RawJobs(printer_->handle(), first_job);
  }

  std::unique_ptr<test::ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
};

TEST_F(ExtraDialogs, RfidSetupSendsItsFieldsAsOneCommand) {
  struct Case {
    const char* name;
    int t;
    std::vector<Act> acts;
    std::string fields;
  };
  const Case kCases[] = {
      {"as it opens", 223, {}, "0, Tb:0, Mr:0, Ed:0, Ec:00, Es:0, Eo:0, Pl:1, To:026"},
      // A template other than 206 and 223 gets the same lists: no character outside them.
      {"as it opens from another template",
       230,
       {},
       "0, Tb:0, Mr:0, Ed:0, Ec:00, Es:0, Eo:0, Pl:1, To:026"},
      {"antennas 0 and 2, 96 bits, 4 retries, 7 errors, power 300, 45 mm",
       223,
       {CheckBox(195), Select(184, "96"), Select(190, "4"), Type(185, "7"), Select(189, "300"),
        Type(191, "45")},
       "02, Tb:1, Mr:2, Ed:0, Ec:07, Es:0, Eo:0, Pl:3, To:045"},
      {"every switch the other way, the numbers beyond their ranges",
       223,
       {UncheckBox(197), CheckBox(193), UncheckBox(186), CheckBox(192), UncheckBox(188),
        Select(190, "128"), Select(189, "500"), Type(185, "123"), Type(191, "170")},
       "4, Tb:0, Mr:7, Ed:1, Ec:99, Es:1, Eo:1, Pl:5, To:160"},
      {"numbers below their ranges",
       223,
       {Type(185, "-5"), Type(191, "2")},
       "0, Tb:0, Mr:0, Ed:0, Ec:00, Es:0, Eo:0, Pl:1, To:026"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Act> acts = c.acts;
    acts.push_back(Press(145));
    EXPECT_EQ(Run(c.t, kRfidSetupTemplate, RfidSetupDialogProc, acts),
              (std::vector<RawJob>{{"SENDING RFID", RfidSetup(c.fields)}}));
  }
}

TEST(RfidTexts, ErrorCountIsSentAsTwoDigits) {
  struct Case {
    const char* text;
    const char* sent;
  };
  const Case kCases[] = {
      {"7", "07"},   {"07", "07"}, {"99", "99"}, {" 5 ", "05"},  // blanks around a number
      {"123", "00"},                                             // beyond two digits
      {"-3", "00"},  {"", "00"},   {"ab", "00"}, {"5x", "00"},   // no whole number
  };
  for (const Case& c : kCases) EXPECT_EQ(FormatRfidErrorCount(c.text), c.sent) << c.text;
}

TEST(RfidTexts, TagIsConvertedOnlyAsFarAsItArrived) {
  std::uint8_t bytes[2] = {};
  EXPECT_EQ(HexToBytes("1G", bytes, 2), 1);
  EXPECT_EQ(bytes[0], 0x20);  // G counts as 16
  EXPECT_EQ(HexToBytes("fF", bytes, 2), 1);
  EXPECT_EQ(bytes[0], 0xFF);
  struct Case {
    const char* name;
    std::string reply;
    bool as_bytes;
    std::string shown;
  };
  const Case kCases[] = {
      {"24 hex characters as bytes", kTagHex, true, "0123456789AB"},
      {"24 characters as they came", kTagHex, false, kTagHex},
      {"a longer reply is cut after 24", std::string(kTagHex) + "FFFF", false, kTagHex},
      {"a longer reply as bytes gives only 12", std::string(kTagHex) + "4344", true,
       "0123456789AB"},
      {"a short reply gives only its bytes", "3031", true, "01"},
      {"an odd character is left out", "30313", true, "01"},
      {"a zero byte ends the text", "30003132", true, "0"},
      {"garbage wraps as the digits say", "ZZ41", true,
       "\x10"
       "A"},
      {"nothing came", "", true, ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(FormatRfidTag(c.reply, c.as_bytes), c.shown) << c.name;
}

TEST_F(ExtraDialogs, RfidToolsSendAndClampTheirNumbers) {
  struct Case {
    const char* name;
    std::vector<Act> acts;
    std::vector<RawJob> jobs;
    std::string retries, attempts, power;  // shown afterwards
  };
  const Case kCases[] = {
      {"out-of-range numbers are sent as their defaults, an empty power as 0",
       {Type(151, "12"), Type(152, "0"), Type(159, ""), Press(158)},
       {{"RFID Send", ">RFS,5,3,2,0\r"}},
       "3",
       "2",
       ""},
      {"defaults",
       {Type(151, "7"), Press(153)},
       {{"RFID Send", ">RFS,5,3,2,15\r"}},
       "3",
       "2",
       "15"},
      {"text is sent as a number",
       {Type(151, "9 tries"), Type(159, "abc"), Press(158)},
       {{"RFID Send", ">RFS,5,9,2,0\r"}},
       "9 tries",
       "2",
       "abc"},
      {"calibration", {Press(128)}, {{"RFID Calibration", ">RFCP\r"}}, "", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string retries, attempts, power;
    auto jobs = Run(248, kRfidToolsTemplate, ExtraSettingsDialogProc, c.acts, [&](HWND dialog) {
      retries = ControlText(dialog, kRfidRetriesEdit);
      attempts = ControlText(dialog, kRfidAttemptsEdit);
      power = ControlText(dialog, kRfidPowerEdit);
    });
    EXPECT_EQ(jobs, c.jobs);
    EXPECT_EQ(retries, c.retries);
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(power, c.power);
  }
}

TEST_F(ExtraDialogs, RfidInfoReadsFillTheirFieldsFromWhatArrived) {
  UseFakePrinter({{">RFI,2\r", "20\r\n"},  // power
                  {">RFI,3\r", "v1x"},     // garbage: no number
                  {">RFI,4\r", ""},        // never answers
                  {">RFI,5\r", "4\r"}});
  std::string power, info, retries, attempts;
  Run(248, kRfidToolsTemplate, ExtraSettingsDialogProc, {Press(kRfidInfoButton)}, [&](HWND dialog) {
    power = ControlText(dialog, kRfidPowerEdit);
    info = ControlText(dialog, kRfidInfoText);
    retries = ControlText(dialog, kRfidRetriesEdit);
    attempts = ControlText(dialog, kRfidAttemptsEdit);
  });
  EXPECT_EQ(power, "20");
  // A reply that is no whole number, or none, shows nothing rather than a 0 it did not say.
  EXPECT_EQ(info, "");
  EXPECT_EQ(retries, "");
  EXPECT_EQ(attempts, "4");
  std::vector<std::string> asked;
  for (const std::string& command : platform::FakePrinterCommands())
    if (command.rfind(">RFI", 0) == 0) asked.push_back(command);
  EXPECT_EQ(asked, (std::vector<std::string>{">RFI,2\r", ">RFI,3\r", ">RFI,4\r", ">RFI,5\r"}));
}

TEST_F(ExtraDialogs, ReadTagShowsWhatTheTagReplyCarried) {
  struct Case {
    const char* name;
    std::string reply;  // empty: the printer stays silent
    bool as_bytes;
    std::string shown;
  };
  const Case kCases[] = {
      {"a whole tag as bytes", kTagHex, true, "0123456789AB"},
      {"a whole tag as text", kTagHex, false, kTagHex},
      {"a short reply", "30313233", true, "0123"},
      {"garbage",
       "\xff\xfe"
       "ZZ",
       true, "\x10\x10"},
      {"silence", "", true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    UseFakePrinter({{">RFR,H,4,12,S\r", c.reply}});
    std::string shown = "unchanged";
    std::vector<Act> acts;
    if (c.as_bytes) acts.push_back(CheckBox(kRfidTagAsBytesBox));
    acts.push_back(Press(kRfidReadTagButton));
    Run(248, kRfidToolsTemplate, ExtraSettingsDialogProc, acts,
        [&](HWND dialog) { shown = ControlText(dialog, kRfidTagText); });
    EXPECT_EQ(shown, c.shown);
    platform::RemoveFakePrinter();
  }
}

TEST_F(ExtraDialogs, RfidReadsNeedWriteAccessButSendingDoesNot) {
  ASSERT_EQ(platform::SetPrinterWriteAccess(printer_->name(), false), ERROR_SUCCESS);
  bool info_enabled = true, tag_enabled = true;
  auto jobs = Run(248, kRfidToolsTemplate, ExtraSettingsDialogProc, {Press(153), Press(158)},
                  [&](HWND dialog) {
                    info_enabled = IsWindowEnabled(GetDlgItem(dialog, kRfidInfoButton));
                    tag_enabled = IsWindowEnabled(GetDlgItem(dialog, kRfidReadTagButton));
                  });
  EXPECT_FALSE(info_enabled);
  EXPECT_FALSE(tag_enabled);
  EXPECT_EQ(jobs, (std::vector<RawJob>{{"RFID Send", ">RFS,5,3,2,15\r"},
                                       {"RFID Send", ">RFS,5,3,2,15\r"}}));
  // With access the probe leaves nothing behind in the printer's data.
  ASSERT_EQ(platform::SetPrinterWriteAccess(printer_->name(), true), ERROR_SUCCESS);
  Run(248, kRfidToolsTemplate, ExtraSettingsDialogProc, {},
      [&](HWND dialog) { info_enabled = IsWindowEnabled(GetDlgItem(dialog, kRfidInfoButton)); });
  EXPECT_TRUE(info_enabled);
  std::vector<platform::PrinterDataValue> values;
  platform::ListPrinterData(printer_->name(), &values);
  for (const auto& value : values) EXPECT_NE(value.key, "dummy");
}

TEST_F(ExtraDialogs, RfidOptionsShowAndStoreTheirSettings) {
  SetConstant(kParamUseRibbonSaver, 5);
  SetSetting(kParamImmediatePrint, 1);
  SetSetting(kParamDualBuffer, 0);
  SetSetting(kParamSwitch8, 1);
  SetSetting(kParamSwitch9, 0);
  SetSetting(kParamSwitch10, 0);
  SetSetting(kParamRibbonSaver, 1);
  SetSetting(kParamSlashedZero, 0);
  SetSetting(kParamSwitch11, 4);
  SetSetting(kParamCutterTime, 7);
  struct Shown {
    std::vector<int> checked;
    bool buffers_enabled = true, buffers_enabled_after = false;
    std::string group, cutter;
  } shown;
  INT_PTR result = 0;
  Run(
      220, kRfidOptionsTemplate, RfidOptionsDialogProc, {},
      [&](HWND dialog) {
        for (int box = 144; box <= 157; ++box)
          if (IsDlgButtonChecked(dialog, box) == BST_CHECKED) shown.checked.push_back(box);
        shown.buffers_enabled = IsWindowEnabled(GetDlgItem(dialog, 146));
        shown.group = ControlText(dialog, 152);
        shown.cutter = ControlText(dialog, 153);
        platform::UserClick(dialog, 145);
        shown.buffers_enabled_after = IsWindowEnabled(GetDlgItem(dialog, 147));
        platform::UserClick(dialog, 146);  // Switch8 off
        platform::UserClick(dialog, 149);  // Switch9 on
        platform::UserClick(dialog, 154);  // RibbonSaver off
        platform::UserClick(dialog, 157);  // SlashedZero on
        platform::UserType(dialog, 152, u"12");
        platform::UserType(dialog, 153, u"3");
        platform::UserClick(dialog, IDOK);
      },
      &result);
  EXPECT_EQ(shown.checked, (std::vector<int>{144, 147, 148, 150, 155, 156}));
  EXPECT_FALSE(shown.buffers_enabled);
  EXPECT_TRUE(shown.buffers_enabled_after);
  EXPECT_EQ(shown.group, "4");
  EXPECT_EQ(shown.cutter, "7");
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Setting(kParamImmediatePrint), 1);
  EXPECT_EQ(Setting(kParamDualBuffer), 1);
  EXPECT_EQ(Setting(kParamSwitch8), 0);
  EXPECT_EQ(Setting(kParamSwitch9), 1);
  EXPECT_EQ(Setting(kParamSwitch10), 0);
  EXPECT_EQ(Setting(kParamRibbonSaver), 0);
  EXPECT_EQ(Setting(kParamSlashedZero), 1);
  EXPECT_EQ(Setting(kParamSwitch11), 12);
  EXPECT_EQ(Setting(kParamCutterTime), 3);
}

TEST_F(ExtraDialogs, SetupButtonOfTheZplPageOpensItsExtraSettings) {
  // The model's own options page (template 201), its set-up button pressed.
  SetSetting(kParamSwitch8, 0);
  SetSetting(kParamSwitch9, ('[' << 24) | ('[' << 16));
  SetSetting(kParamSwitch2, 0);
  SetSetting(kParamCutter, 5);
  struct Seen {
    std::string start, end;
    std::vector<std::u16string> control_chars;
  } seen;
  platform::SetModalScript(
      201, [](HWND page, void*) { EXPECT_TRUE(platform::UserClick(page, kSetupButton)); }, nullptr);
  SetConstant(kParamAdvancedDlg, 201);
  struct Context {
    Seen* seen;
  } context{&seen};
  platform::SetModalScript(
      301,
      [](HWND dialog, void* raw) {
        Seen* seen = static_cast<Context*>(raw)->seen;
        seen->start = ControlText(dialog, 174);
        seen->end = ControlText(dialog, 175);
        seen->control_chars = platform::ControlItems(dialog, 180);
        test::PlayActs(dialog, {Type(174, "<\u00a7"), Type(175, ">>>>>>"), Choose(180, 1),
                                CheckBox(139), Press(IDOK)});
      },
      &context);
  ShowSubDialog(201, nullptr, OptionsPageProc, ui());
  platform::ClearModalScripts();
  EXPECT_EQ(seen.start, "${");  // 0: the default markers
  EXPECT_EQ(seen.end, "[[");
  EXPECT_EQ(seen.control_chars.size(), 2u);
  // A character beyond 7 bits (0xA7 in the ANSI code page) packs as its own byte.
  EXPECT_EQ(static_cast<std::uint32_t>(Setting(kParamSwitch8)), 0x3CA70000u);
  EXPECT_EQ(Setting(kParamSwitch9), 0x3E3E3E3E);  // four characters at the most
  EXPECT_EQ(Setting(kParamSwitch2), 1);
  EXPECT_EQ(Setting(kParamDualBuffer), 1);
  EXPECT_EQ(Setting(kParamCutter), 5);  // the page's settings stay as they were
}

TEST_F(ExtraDialogs, PrinterLimitsOfLengthFieldsHoldForTheirDialogOnly) {
  auto limits = [](int control) {
    for (int i = FindMeasureField(0, 608); i != 0; i = FindMeasureField(i, 608))
      if (MeasureFieldAt(i).control == control)
        return std::pair(MeasureFieldAt(i).minimum, MeasureFieldAt(i).maximum);
    return std::pair(-1, -1);
  };
  const auto table200 = limits(200), table198 = limits(198);
  SetConstant(kParamConstPar1, 500);
  SetConstant(kParamConstPar2, 300);
  std::string shown200, shown198;
  INT_PTR result = 0;
  Run(
      508, 608, ExtraSettingsDialogProc, {Type(200, "90"), Type(198, "45"), Type(212, "5")},
      [&](HWND dialog) {
        shown200 = ControlText(dialog, 200);
        shown198 = ControlText(dialog, 198);
        platform::UserClick(dialog, IDOK);
      },
      &result);
  EXPECT_EQ(shown200, "50.00");
  EXPECT_EQ(shown198, "30.00");
  EXPECT_EQ(Setting(kParamUnit3), 500);
  EXPECT_EQ(Setting(kParamUnit4), 300);
  // The table keeps its own limits: another printer of the family, or another dialog, is not
  // bound by this printer's.
  EXPECT_EQ(limits(200), table200);
  EXPECT_EQ(limits(198), table198);
  SetConstant(kParamConstPar1, 2000);
  Run(508, 608, ExtraSettingsDialogProc, {Type(200, "90"), Type(198, "45")},
      [&](HWND dialog) { shown200 = ControlText(dialog, 200); });
  EXPECT_EQ(shown200, "90");  // within this printer's limit: left as typed
}

TEST_F(ExtraDialogs, FamilyCommandsGoOutAsTheirJobs) {
  SetSetting(kParamPageWidth, 1000);  // 393.7 hundredths of an inch
  SetConstant(kParamConstPar8, 8);
  struct Case {
    const char* name;
    int t, dialog;
    std::vector<Act> acts;
    std::vector<RawJob> jobs;
  };
  const Case kCases[] = {
      {"width, reset and calibration",
       202,
       252,
       {Press(136), Press(141), Press(142)},
       {{"Width setting", "\x02KW0394\r\n"},
        {"Reset Printer", "\x01#\r\n"},
        {"Calibrate Printer", "\x02K}Q\r\n"}}},
      {"form feed and test feed",
       211,
       261,
       {Press(130), Press(131)},
       {{"FormFeed", "FF\n"}, {"TestFeed", "TESTFEED\n"}}},
      {"RFID set-up position",
       223,
       273,
       {Scroll(502, 17), Press(501)},
       {{"SendRfidSetup",
         "\x1b"
         "A\r\n\x1bIP517\r\n\x1bZ\r\n"}}},
      {"peripheral 7 after entry 6",
       209,
       259,
       {Choose(142, 6), Press(543)},
       {{"SendPeripheralCmd", "#!A1#PC2031/7"}, {"SendPeripheralEnd", "#PC999999/-1#G"}}},
      {"peripheral 5 at entry 5",
       209,
       259,
       {Choose(142, 5), Press(543)},
       {{"SendPeripheralCmd", "#!A1#PC2031/5"}, {"SendPeripheralEnd", "#PC999999/-1#G"}}},
      {"the peripheral combo is no calibration button", 209, 259, {Choose(142, 2)}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.t, c.dialog, ExtraSettingsDialogProc, c.acts), c.jobs);
  }
}

TEST_F(ExtraDialogs, PeripheralCommandSaysWhenTheDecimalTextChanges) {
  SetConstant(kParamConstPar8, 3);  // the list offers three peripherals
  std::vector<std::u16string> items;
  platform::TakeUiEvents();
  auto jobs = Run(209, 259, ExtraSettingsDialogProc, {Press(543)},
                  [&](HWND dialog) { items = platform::ControlItems(dialog, 142); });
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(jobs.size(), 2u);
  std::vector<platform::UiEvent> events = platform::TakeUiEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "message-box");
  EXPECT_EQ(events[0].text, GetResString(351));
  EXPECT_EQ(events[0].caption, GetResString(352));
  EXPECT_EQ(events[0].value, static_cast<ULONG_PTR>(MB_ICONINFORMATION));
}

}  // namespace
}  // namespace pella::config
