// pellahost as a new user meets it: one table of invocations, each with the exit status and
// the message it must give. Every run starts with an old output file in place; a run that fails
// must leave it as it was, and one that succeeds must replace it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>

#include "tests/support/test_support.h"

namespace {

using pella::test::ReadFileBytes;
using pella::test::RunCommand;
using pella::test::TempDir;

constexpr const char* kOldOutput = "old output\n";

struct Case {
  const char* name;      // the test's name
  const char* settings;  // the job's "settings" (and other top-level keys), a JSON fragment
  const char* args;      // after "pellahost --root ROOT"; {dir} is the test's folder
  int status;            // the exit status
  const char* says;      // a part of the output ({dir} as above)
};

// Printer Shop is a PLZ203 by its data file; {dir}/job.json holds the case's settings and one
// small drawing; {dir}/out.prn holds the old output.
const Case kCases[] = {
    // Job settings outside what the printer's definition allows.
    {"DarknessAboveTheLimits", R"("settings": {"Darkness": 1000})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.Darkness: 1000 lies outside what the printer takes (0..30)"},
    {"NegativeDarkness", R"("settings": {"Darkness": -5})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.Darkness: -5 lies outside what the printer takes (0..30)"},
    {"NegativeQuantity", R"("settings": {"Quantity": -1})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.Quantity: -1 lies outside what the printer takes (1..99999)"},
    {"QuantityTheDeviceModeCannotHold", R"("settings": {"Quantity": 32768})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.Quantity: the device mode cannot hold a count of 32768"},
    {"SpeedAboveTheLimits", R"("settings": {"Speed": 999999})",
     "print {dir}/job.json --model PLZ600 --out {dir}/out.prn", 1,
     "settings.Speed: 999999 lies outside what the printer takes (2..6)"},
    {"NegativeMargin", R"("settings": {"TopMargin": -100000})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.TopMargin: -100000 lies outside what the printer takes (0..32767)"},
    {"HugeMargin", R"("settings": {"LeftMargin": 2147483647})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.LeftMargin: 2147483647 lies outside what the printer takes (0..32767)"},
    {"WidthBeyondTheMedia", R"("settings": {"PageWidth": 2147483647})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.PageWidth: 2147483647 lies outside what the printer takes (100..1240)"},
    {"HeightBeyondTheDeviceMode", R"("settings": {"PageHeight": 2147483647})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.PageHeight: 2147483647 lies outside what the printer takes (50..32767)"},
    {"LabelBelowTheMinimum", R"("settings": {"PageHeight": 49})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "settings.PageHeight: 49 lies outside what the printer takes (50..32767)"},
    {"MarginsLeaveNoRows", R"("settings": {"TopMargin": 1515})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "the margins leave no printable area: the label's height 1524 less TopMargin 1515 and "
     "BottomMargin 0 leaves 7 dots, and the printer prints nothing on fewer than 8"},
    {"MarginsLeaveNoRowsOfALandscapeLabel",
     R"("settings": {"Orientation": 1, "LeftMargin": 600, "RightMargin": 410})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "the label's width 1016 less LeftMargin 600 and RightMargin 410 leaves 5 dots"},
    {"MarginsWiderThanTheLabel", R"("settings": {"LeftMargin": 900, "RightMargin": 200})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "the label's width 1016 less LeftMargin 900 and RightMargin 200 leaves 0 dots"},
    {"StockPaperThePrinterLacks", R"("paper": 1)",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 1,
     "paper: 1 is not a stock paper of the printer (it has 0)"},
    {"SettingsAtTheirLimitsPrint",
     R"("settings": {"Darkness": 30, "Speed": 14, "Quantity": 99999, "TopMargin": 1514})",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn", 0, ""},
    // Options that disagree, or that are not options.
    {"ModelThatDisagreesWithThePrinter", "",
     "print {dir}/job.json --model PLZ600 --printer Shop --out {dir}/out.prn", 2,
     "--model PLZ600 disagrees with printer 'Shop', which prints as PLZ203"},
    {"InfoModelThatDisagreesWithThePrinter", "", "info --model PLZ600 --printer Shop", 2,
     "--model PLZ600 disagrees with printer 'Shop', which prints as PLZ203"},
    {"ThePrinterNeedsNoModel", "", "print {dir}/job.json --printer Shop --out {dir}/out.prn", 0,
     ""},
    {"ModelThatAgreesWithThePrinter", "",
     "print {dir}/job.json --model plz203 --printer Shop --out {dir}/out.prn", 0, ""},
    {"UnknownOption", "", "print {dir}/job.json --model PLZ203 --out {dir}/out.prn --bogus", 2,
     "pellahost: unknown option --bogus"},
    // Failures that must keep the old output.
    {"NoSuchPrinter", "", "print {dir}/job.json --printer NoSuch --out {dir}/out.prn", 1,
     "no printer named 'NoSuch'"},
    {"DriverThatDoesNotLoad", "",
     "print {dir}/job.json --model PLZ203 --out {dir}/out.prn --driver {dir}/none.so", 1,
     "cannot load the driver library {dir}/none.so: cannot open shared object file: No such "
     "file or directory"},
    {"FullDisk", "", "print {dir}/job.json --model PLZ203 --out /dev/full", 1,
     "cannot write /dev/full: No space left on device"},
    {"MissingOutputFolder", "", "print {dir}/job.json --model PLZ203 --out {dir}/no/out.prn", 1,
     "cannot write {dir}/no/out.prn: No such file or directory"},
    {"OutputIsAFolder", "", "print {dir}/job.json --model PLZ203 --out {dir}", 1,
     "cannot write {dir}: Is a directory"},
    // Data files that name no compiled-in model, or another one.
    {"EmptyDataFile", "", "printer add New --model PLZ203 --data-file {dir}/empty.ini", 1,
     "the data file {dir}/empty.ini names no compiled-in model"},
    {"GarbageDataFile", "", "printer add New --model PLZ203 --data-file {dir}/garbage.ini", 1,
     "the data file {dir}/garbage.ini names no compiled-in model"},
    {"Utf16DataFile", "", "printer add New --model PLZ203 --data-file {dir}/utf16.ini", 1,
     "the data file {dir}/utf16.ini names no compiled-in model"},
    {"DataFileOfAnUnknownModel", "", "printer add New --data-file {dir}/nope.ini", 1,
     "its [FileInfo] Base 'NOPE' is not a compiled-in model"},
    {"DataFileOfAnotherModel", "", "printer add New --model PLZ203 --data-file {dir}/plz600.ini", 1,
     "the data file {dir}/plz600.ini is for PLZ600, not --model PLZ203"},
    {"MissingDataFile", "", "printer add New --model PLZ203 --data-file {dir}/none.ini", 1,
     "cannot read {dir}/none.ini: No such file or directory"},
    {"MissingDataFileToLookUp", "", "lookup --data-file {dir}/none.ini Sec Key", 1,
     "cannot read {dir}/none.ini: No such file or directory"},
    // Several keys of a section: a line each in their order, an empty one for a key not there.
    {"SeveralKeysLookedUp", "", "lookup PLZ203 Defaults VDPI Nope HDPI 2>/dev/null", 1,
     "203\n\n203\n"},
    {"AKeyNotThereIsNamed", "", "lookup PLZ203 Defaults VDPI Nope HDPI", 1,
     "[Defaults] Nope is not defined"},
    // Names and numbers.
    {"PrinterNameWithABackslash", "", "printer add 'a\\b' --model PLZ203", 1,
     "'a\\b' is not a valid printer name: it may not hold '\\' or ','"},
    {"PrinterNameWithATab", "", "printer add \"$(printf 'a\\tb')\" --model PLZ203", 1,
     "is not a valid printer name: it may not hold control characters"},
    {"PrinterNameOfATemporaryPrinter", "", "printer add 'pellahost 1 PLZ203' --model PLZ203", 1,
     "names of that form are kept for the printers pellahost makes"},
    {"NumberWithALeadingBlank", "", "printer data Shop 'PrinterDriverData\\N' ' 5' --dword", 2,
     "' 5' is not a 32-bit number"},
    {"NumberWithATrailingBlank", "", "printer data Shop 'PrinterDriverData\\N' '5 ' --dword", 2,
     "'5 ' is not a 32-bit number"},
    {"DwordWithoutAValue", "", "printer data Shop 'PrinterDriverData\\N' --dword", 2,
     "--dword needs a VALUE to write"},
    {"EmptyRoot", "", "--root '' models", 2, "--root needs a folder"},
    {"Help", "", "--help", 0, "definition MODEL|--data-file PATH [--counts-only] [--card"},
    {"ShortHelp", "", "-h", 0, "usage: pellahost [--root DIR] COMMAND"},
    {"HelpCommand", "", "help", 0, "usage: pellahost [--root DIR] COMMAND"},
    {"Version", "", "--version", 0, "pellahost (Pella label-printer driver system) Version"},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

std::string Expand(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class Invocation : public ::testing::TestWithParam<Case> {};

TEST_P(Invocation, GivesItsStatusAndMessage) {
  const Case& c = GetParam();
  TempDir dir;
  std::string settings = c.settings[0] ? std::string(c.settings) + ", " : "";
  dir.Write("job.json",
            "{" + settings + R"("pages": [{"draw": [{"rect": [1, 1, 20, 20], "fill": true}]}]})");
  dir.Write("out.prn", kOldOutput);
  dir.Write("shop.ini", "[FileInfo]\nBase=PLZ203\n");
  dir.Write("empty.ini", "");
  dir.Write("garbage.ini", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[FileInfo", 25));
  // "[FileInfo]\r\nBase=PLZ203\r\n" in UTF-16 with its byte-order mark.
  std::string utf16 = "\xFF\xFE";
  for (char ch : std::string("[FileInfo]\r\nBase=PLZ203\r\n")) utf16 += std::string{ch, '\0'};
  dir.Write("utf16.ini", utf16);
  dir.Write("nope.ini", "[FileInfo]\nBase=NOPE\n");
  dir.Write("plz600.ini", "[FileInfo]\nBase=PLZ600\n");
  std::string host = std::string(PELLA_HOST_PATH) + " --root '" + dir.path() + "/root' ";
  std::string output;
  ASSERT_EQ(RunCommand(host + "printer add Shop --data-file " + dir.path() + "/shop.ini", &output),
            0)
      << output;

  int status = RunCommand(host + Expand(c.args, dir.path()), &output);
  EXPECT_EQ(status, c.status) << output;
  EXPECT_NE(output.find(Expand(c.says, dir.path())), std::string::npos) << output;
  std::string after = ReadFileBytes(dir.path() + "/out.prn");
  if (status != 0) {
    EXPECT_EQ(after, kOldOutput) << "a failed run changed the old output";
  } else if (std::string(c.args).find("--out {dir}/out.prn") != std::string::npos) {
    EXPECT_EQ(after.rfind("~SD", 0), 0u) << "the new output did not replace the old: " << after;
  }
  // Nothing is left beside the output file.
  EXPECT_EQ(RunCommand("ls -A " + dir.path() + " | grep -c pellahost", &output), 1) << output;
}

INSTANTIATE_TEST_SUITE_P(Pellahost, Invocation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

namespace {

// The options a usage text names ("--out", "--page-png", ...).
std::set<std::string> OptionsNamed(const std::string& text) {
  std::set<std::string> options;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
      ++end;
    options.insert(text.substr(at, end - at));
  }
  return options;
}

// The overview of --help names every option that each command's own usage names: a command
// given an option it does not take prints its own usage, which the overview must not lag behind.
TEST(Help, NamesEveryOptionOfEveryCommand) {
  const std::string host = std::string(PELLA_HOST_PATH) + " ";
  std::string help;
  ASSERT_EQ(RunCommand(host + "--help", &help), 0) << help;
  const std::set<std::string> in_help = OptionsNamed(help);
  for (const char* command :
       {"models", "lookup", "definition", "print", "info", "command", "encode", "printer",
        "devmode", "expand", "config", "sheet", "settings", "tool"}) {
    SCOPED_TRACE(command);
    std::string usage;
    EXPECT_EQ(RunCommand(host + command + " --no-such-option", &usage), 2) << usage;
    ASSERT_NE(usage.find(std::string("pellahost ") + command), std::string::npos) << usage;
    for (const std::string& option : OptionsNamed(usage)) {
      if (option != "--no-such-option") {
        EXPECT_TRUE(in_help.count(option)) << option << " is missing from --help";
      }
    }
  }
}

}  // namespace
