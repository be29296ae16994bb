#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace {

using pella::test::RunCommand;
using pella::test::TempDir;

const std::string kFixtures = PELLA_FIXTURES_DIR;
const std::string kChecker = kFixtures + "/config/check_converted_devmode.py";

class ConfigCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Host("printer add Caps --data-file '" + kFixtures + "/config/CAPS.ini'"), 0);
    ASSERT_EQ(Host("printer add Spare --model PLZ203"), 0);
  }
  void TearDown() override {
    pella::platform::CloseStore();
    PlatformSetRoot(nullptr);
  }
  int Host(const std::string& arguments, std::string* output = nullptr) {
    std::string ignored;
    return RunCommand(std::string(PELLA_HOST_PATH) + " --root '" + root_.path() + "' " + arguments,
                      output ? output : &ignored);
  }
  std::string Path(const std::string& name) const { return root_.path() + "/" + name; }
  TempDir root_;
};

TEST_F(ConfigCommandTest, CapabilitiesAsTheSpoolerAsks) {
  struct Case {
    const char* arguments;
    int status;
    const char* output;
  };
  const Case kCases[] = {
      {"caps --printer Caps papers", 0, "1\n256\n"},
      {"caps --printer Caps papernames", 0, "1\nUser defined\n"},
      {"caps --printer Caps minextent", 0, "3276900\n100 x 50\n"},
      {"caps --printer Caps copies", 0, "500\n"},
      {"caps --printer Caps binnames", 0, "1\nManual feed\n"},
      {"caps --printer Caps 11", 0, "1024\n"},
      {"caps --printer Caps 21", 1, "-1\n"},
      {"caps --printer Caps colours", 2, "pellahost: no capability named 'colours'\n"},
      {"caps --printer Nobody papers", 1, "pellahost: no printer named 'Nobody'\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    std::string out;
    EXPECT_EQ(Host(std::string("config ") + c.arguments, &out), c.status);
    EXPECT_EQ(out, c.output);
  }
  std::string out;
  ASSERT_EQ(Host("config caps --printer Caps maxextent", &out), 0);
  EXPECT_EQ(out.substr(out.find('\n') + 1, 7), "1240 x ");  // MaxWidth 1040 + 200
}

TEST_F(ConfigCommandTest, ConvertedDevModesReadRightByAnIndependentChecker) {
  std::string out;
  ASSERT_EQ(Host("config convert --printer Spare --mode default --out " + Path("d.dm"), &out), 0)
      << out;
  EXPECT_EQ(out, "result TRUE\ncount 1709\n");
  EXPECT_EQ(RunCommand("python3 " + kChecker + " " + Path("d.dm") +
                           " 401 --device-name PLZ203 HDPI=203 VDPI=203 Speed=4",
                       &out),
            0)
      << out;
  ASSERT_EQ(Host("config convert --printer Spare --mode convert351 --size 1677 --in " +
                     Path("d.dm") + " --out " + Path("old.dm"),
                 &out),
            0)
      << out;
  EXPECT_EQ(RunCommand("python3 " + kChecker + " " + Path("old.dm") + " 351 Speed=4", &out), 0)
      << out;
  // One byte short: the size needed comes back and nothing is written.
  EXPECT_EQ(
      Host("config convert --printer Spare --mode default --size 1708 --out " + Path("short.dm"),
           &out),
      1);
  EXPECT_EQ(out, "result FALSE\ncount 1709\nerror 122\n");
  EXPECT_FALSE(std::filesystem::exists(Path("short.dm")));
}

TEST_F(ConfigCommandTest, ChecksSayWhyAJobMayNotPrint) {
  std::string out;
  ASSERT_EQ(Host("config convert --printer Caps --mode default --out " + Path("d.dm"), &out), 0);
  EXPECT_EQ(Host("config check --printer Caps --devmode " + Path("d.dm"), &out), 0);
  EXPECT_EQ(out, "may print\n");
  std::string bytes = pella::test::ReadFileBytes(Path("d.dm"));
  bytes[92] = 2;  // dmColor
  TempDir dir;
  std::string colour = dir.Write("colour.dm", bytes);
  EXPECT_EQ(Host("config check --printer Caps --devmode " + colour + " --error-chars 16", &out), 1);
  EXPECT_EQ(out, "refused: DEVMODE indicat\nneeded 56\n");
  std::string cut = dir.Write("cut.dm", bytes.substr(0, 1000));
  EXPECT_EQ(Host("config check --printer Caps --devmode " + cut, &out), 1);
  EXPECT_NE(out.find("shorter than the device mode it declares"), std::string::npos) << out;
}

TEST_F(ConfigCommandTest, DeviceSheetPlaysAScriptAndPrintsWhatItCommitted) {
  TempDir dir;
  std::string script = dir.Write("language.txt",
                                 "# choose a language and press OK\n"
                                 "page 2\n"
                                 "select 100 Slovenian\n"
                                 "ok\n");
  std::string out;
  ASSERT_EQ(Host("sheet device --printer Spare --script " + script, &out), 0) << out;
  EXPECT_EQ(out.rfind("pages 5\nresult ok\n", 0), 0u) << out;
  EXPECT_NE(out.find("data PrinterDriverData\\PageWidth=1016\n"), std::string::npos) << out;
  EXPECT_NE(out.find("data PrinterDriverData\\Slot0=\"\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("language file 2\n"), std::string::npos) << out;
  const std::string driver_folder =
      root_.path() + "/drives/c/Windows/System32/spool/drivers/w32x86/3";
  EXPECT_EQ(pella::test::ReadFileBytes(driver_folder + "/ZKLANG.DAT"),
            std::string("\x01\x00\x02\x00", 4));
  // The model printer got the English pack beside its data file when it was added.
  EXPECT_TRUE(std::filesystem::exists(driver_folder + "/QLXENG50.DLL"));

  std::string cancel = dir.Write("cancel.txt", "page 2\nselect 100 German\ncancel\n");
  ASSERT_EQ(Host("sheet device --printer Spare --script " + cancel, &out), 0) << out;
  EXPECT_EQ(out, "pages 5\nresult cancel\n");

  std::string missing = dir.Write("missing.txt", "page 2\nselect 100 Klingon\nok\n");
  EXPECT_EQ(Host("sheet device --printer Spare --script " + missing, &out), 1);
  EXPECT_NE(out.find("missing.txt line 2: the action cannot be done"), std::string::npos) << out;
  EXPECT_NE(out.find("result cancel"), std::string::npos) << out;

  std::string bad = dir.Write("bad.txt", "dialog 113\nok\n");
  EXPECT_EQ(Host("sheet device --printer Spare --script " + bad, &out), 1);
  EXPECT_NE(out.find("bad.txt line 2: dialog without end"), std::string::npos) << out;
}

// A page chosen by its template wherever the sheet puts it: a barcode font added on the
// barcode-fonts page is written to the printer's data; a template the sheet lacks is an action
// that cannot be done.
TEST_F(ConfigCommandTest, SheetScriptChoosesAPageByItsTemplate) {
  TempDir dir;
  std::string script = dir.Write("font.txt",
                                 "template 108\n"
                                 "press 101\n"
                                 "dialog 109\n"
                                 "select 102 Code 128\n"
                                 "type 101 Box label\n"
                                 "ok\n"
                                 "end\n"
                                 "ok\n");
  std::string out;
  ASSERT_EQ(Host("sheet device --printer Spare --script " + script, &out), 0) << out;
  EXPECT_NE(out.find("data PrinterDriverData\\BarcodeFonts\\0\\Name=\"Box label\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("data PrinterDriverData\\BarcodeFonts\\BarcodeFontNum=1\n"), std::string::npos)
      << out;
  std::string missing = dir.Write("missing.txt", "template 999\nok\n");
  EXPECT_EQ(Host("sheet device --printer Spare --script " + missing, &out), 1);
  EXPECT_NE(out.find("missing.txt line 1: the action cannot be done"), std::string::npos) << out;
  // A dialog block for a dialog the pages never open (the button that opens it is not pressed):
  // the run fails naming the block instead of committing as though the block had done its part.
  std::string unplayed = dir.Write("unplayed.txt",
                                   "template 108\n"
                                   "dialog 109\n"
                                   "type 101 Never typed\n"
                                   "ok\n"
                                   "end\n"
                                   "ok\n");
  EXPECT_EQ(Host("sheet device --printer Spare --script " + unplayed, &out), 1);
  EXPECT_NE(out.find("unplayed.txt line 2: dialog 109 never opened"), std::string::npos) << out;
}

// The lines a document sheet printed for its committed settings (and any printer data).
std::vector<std::string> CommittedLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    if (line.rfind("setting ", 0) == 0 || line.rfind("data ", 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TEST_F(ConfigCommandTest, OptionsPageCalibratesAtOnceAndCommitsItsOptions) {
  TempDir dir;
  std::string out;
  // The ZPL family's options page: calibrate, the rewinder, darkness and speed from the printer.
  std::string script = dir.Write("options.txt",
                                 "page 1\n"
                                 "press 313\n"
                                 "press 103\n"
                                 "check 316 1\n"
                                 "ok\n");
  ASSERT_EQ(Host("sheet document --printer Spare --script " + script, &out), 0) << out;
  EXPECT_EQ(out.rfind("pages 10\nresult ok\n", 0), 0u) << out;
  for (const char* line : {"setting PrintMode=2", "setting Switch6=1", "setting Cutter=0",
                           "setting CutterUsed=0", "job Calibrate ~JC\\x0a"})
    EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
  // A cancelled sheet commits nothing, but the calibration was sent all the same.
  std::string cancel = dir.Write("cancel.txt", "page 1\npress 313\ncheck 316 1\ncancel\n");
  ASSERT_EQ(Host("sheet document --printer Spare --script " + cancel, &out), 0) << out;
  EXPECT_EQ(out.find("setting "), std::string::npos) << out;
  EXPECT_NE(out.find("job Calibrate ~JC\\x0a\n"), std::string::npos) << out;
}

TEST_F(ConfigCommandTest, DocumentSheetCommitsTheMainPageAndAJobPrintsWithIt) {
  TempDir dir;
  std::string out;
  std::string job =
      dir.Write("box.json",
                "{ \"document\": \"box\", \"pages\": [ { \"draw\": [\n"
                "  { \"rect\": [5, 4, 24, 14], \"width\": 0.5, \"fill\": false } ] } ] }\n");
  // A width in centimetres and two copies.
  std::string width = dir.Write("width.txt",
                                "press 138\n"
                                "type 108 8.00\n"
                                "type 100 2\n"
                                "ok\n");
  const std::string width_dm = Path("width.dm");
  ASSERT_EQ(Host("sheet document --printer Spare --script " + width + " --out " + width_dm, &out),
            0)
      << out;
  // The main page, the options, dithering, stocks, code pages, custom commands and import/export
  // pages.
  EXPECT_EQ(out.rfind("pages 10\nresult ok\n", 0), 0u) << out;
  for (const char* line : {"setting PageWidth=800", "setting PageHeight=1524", "setting Quantity=2",
                           "setting UnitMM=1", "setting RightMargin=0"})
    EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
  // The document sheet writes no printer data; the printer's first use imported its (no) papers.
  EXPECT_EQ(out.find("data "), out.find("data PrinterDriverData\\Papers\\StockNum=0\n")) << out;
  EXPECT_EQ(out.find("data ", out.find("data ") + 1), std::string::npos) << out;
  ASSERT_EQ(Host("print " + job + " --printer Spare --devmode " + width_dm + " --out " +
                     Path("width.prn"),
                 &out),
            0)
      << out;
  std::string stream = pella::test::ReadFileBytes(Path("width.prn"));
  // 80 mm at 203 dpi is 639 dots; the label is 6 inches long (1218 dots); two copies.
  EXPECT_NE(stream.find("^PW639^LL1218^"), std::string::npos) << stream;
  EXPECT_NE(stream.find("^PQ2,"), std::string::npos) << stream;

  // Lengths typed in millimetres that inches cannot show exactly, shown in inches on OK; then
  // OK without edits: nothing changes.
  std::string inch = dir.Write("inch.txt",
                               "press 140\n"
                               "type 108 50.30\n"
                               "type 142 1.30\n"
                               "press 139\n"
                               "ok\n");
  const std::string inch_dm = Path("inch.dm");
  ASSERT_EQ(Host("sheet document --printer Spare --script " + inch + " --out " + inch_dm, &out), 0)
      << out;
  for (const char* line : {"setting PageWidth=503", "setting LeftMargin=13", "setting UnitMM=0"})
    EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
  const std::vector<std::string> first = CommittedLines(out);
  for (const std::string& line : first) EXPECT_EQ(line.rfind("setting ", 0), 0u) << line;
  std::string ok = dir.Write("ok.txt", "ok\n");
  const std::string again_dm = Path("again.dm");
  ASSERT_EQ(Host("sheet document --printer Spare --devmode " + inch_dm + " --script " + ok +
                     " --out " + again_dm,
                 &out),
            0)
      << out;
  EXPECT_EQ(CommittedLines(out), first);
  ASSERT_EQ(Host("print " + job + " --printer Spare --devmode " + again_dm + " --out " +
                     Path("again.prn"),
                 &out),
            0)
      << out;
  stream = pella::test::ReadFileBytes(Path("again.prn"));
  // A 50.3 mm label with a 1.3 mm left margin: 49.0 mm printable (392 dots) after 10 dots.
  EXPECT_NE(stream.find("^PW402^LL1218^LH10,0^"), std::string::npos) << stream;
}

TEST_F(ConfigCommandTest, PrintRefusesADevModeFileThatIsNotAWholeDriverDevMode) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(Host("config convert --printer Spare --mode default --out " + Path("d.dm"), &out), 0)
      << out;
  const std::string whole = pella::test::ReadFileBytes(Path("d.dm"));
  std::string other_version = whole;
  other_version[64] = static_cast<char>(other_version[64] + 1);  // dmSpecVersion
  std::string job = dir.Write("job.json",
                              "{ \"document\": \"dm\", \"pages\": [ { \"draw\": [\n"
                              "  { \"rect\": [5, 4, 24, 14], \"width\": 0.5 } ] } ] }\n");
  struct Case {
    const char* name;
    std::string bytes;  // the file's bytes; none written for "missing.dm"
    const char* message;
  };
  const Case kCases[] = {
      {"missing.dm", "", "cannot read "},
      {"cut.dm", whole.substr(0, 1000), " is not a device mode of this driver"},
      {"long.dm", whole + std::string(64, '\x7f'), " is not a device mode of this driver"},
      {"version.dm", other_version, " is not a device mode of this driver"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        c.bytes.empty() ? dir.path() + "/" + c.name : dir.Write(c.name, c.bytes);
    const std::string prn = Path(std::string(c.name) + ".prn");
    EXPECT_EQ(Host("print " + job + " --printer Spare --devmode " + path + " --out " + prn, &out),
              1);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(prn));
  }
  // The whole device mode prints.
  ASSERT_EQ(Host("print " + job + " --printer Spare --devmode " + Path("d.dm") + " --out " +
                     Path("whole.prn"),
                 &out),
            0)
      << out;
}

}  // namespace

// The stored paper record of the sheet's output line "data ...\Papers\<n>\Data=<hex>".
std::string PaperRecordBytes(const std::string& out, int n) {
  const std::string prefix = "data PrinterDriverData\\Papers\\" + std::to_string(n) + "\\Data=";
  std::size_t at = out.find(prefix);
  if (at == std::string::npos) return "";
  std::string hex = out.substr(at + prefix.size(), out.find('\n', at) - at - prefix.size());
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

int Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

TEST_F(ConfigCommandTest, DocumentSheetDefinesAStockAndAppliesIt) {
  TempDir dir;
  // On the stocks page a new stock of 2 x 1 inch (typed in centimetres, its name with a trailing
  // blank); back on the main page it is chosen; OK.
  std::string script = dir.Write("stock.txt",
                                 "press 138\n"
                                 "page 3\n"
                                 "press 101\n"
                                 "dialog 115\n"
                                 "type 1101 Two by one \n"
                                 "type 108 5.08\n"
                                 "type 109 2.54\n"
                                 "ok\n"
                                 "end\n"
                                 "page 0\n"
                                 "select 134 Two by one\n"
                                 "ok\n");
  std::string out;
  ASSERT_EQ(
      Host("sheet document --printer Spare --script " + script + " --out " + Path("dm"), &out), 0)
      << out;
  EXPECT_NE(out.find("result ok\n"), std::string::npos) << out;
  EXPECT_NE(out.find("data PrinterDriverData\\Papers\\StockNum=1\n"), std::string::npos) << out;
  std::string record = PaperRecordBytes(out, 0);
  ASSERT_EQ(record.size(), 236u) << out;
  EXPECT_EQ(record.substr(0, 11), std::string("Two by one\0", 11));
  EXPECT_EQ(Word(record, 76), 508);   // width
  EXPECT_EQ(Word(record, 78), 254);   // height
  EXPECT_EQ(Word(record, 232), 236);  // size
  // The committed device mode carries the stock as its paper, read by an independent checker.
  EXPECT_EQ(RunCommand("python3 " + kChecker + " " + Path("dm") +
                           " 401 --paper 257 'Two by one' PageWidth=508 PageHeight=254 UnitMM=1",
                       &out),
            0)
      << out;

  // A job printed afterwards on the printer's first stock gets its size: 406 x 203 dots.
  std::string job = dir.Write("job.json",
                              "{ \"paper\": 1, \"pages\": [ { \"draw\": [ "
                              "{ \"line\": [2, 2, 40, 2], \"width\": 0.5 } ] } ] }");
  ASSERT_EQ(Host("print " + job + " --printer Spare --out " + Path("job.prn"), &out), 0) << out;
  std::string stream = pella::test::ReadFileBytes(Path("job.prn"));
  EXPECT_NE(stream.find("^PW406^LL203^"), std::string::npos) << stream.substr(0, 200);
}

TEST_F(ConfigCommandTest, PassThroughMarkersChosenOnTheSheetGovernTheJob) {
  TempDir dir;
  std::string out;
  // The ZPL options page's set-up button opens its extra settings: new pass-through markers
  // and the alternate control characters.
  std::string script = dir.Write("markers.txt",
                                 "page 1\n"
                                 "press 314\n"
                                 "dialog 301\n"
                                 "type 174 <<\n"
                                 "type 175 >>\n"
                                 "choose 180 1\n"
                                 "ok\n"
                                 "end\n"
                                 "ok\n");
  const std::string devmode = Path("markers.dm");
  ASSERT_EQ(Host("sheet document --printer Spare --script " + script + " --out " + devmode, &out),
            0)
      << out;
  // '<' is 0x3C and '>' 0x3E, packed from the highest byte down.
  for (const char* line :
       {"setting Switch8=1010565120", "setting Switch9=1044250624", "setting Switch2=1"})
    EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;

  // With pass-through on (Switch7), device-font text between the markers reaches the printer
  // as it is, without the markers.
  std::string job = dir.Write("raw.json",
                              "{ \"document\": \"raw\", \"settings\": { \"Switch7\": 1 },\n"
                              "  \"pages\": [ { \"draw\": [\n"
                              "  { \"text\": \"<<^FO20,20^GB100,50,3^FS>>\", \"x\": 5, \"y\": 5, "
                              "\"font\": \"ZPL Font D\",\n"
                              "    \"height\": 4 } ] } ] }\n");
  ASSERT_EQ(
      Host("print " + job + " --printer Spare --devmode " + devmode + " --out " + Path("raw.prn"),
           &out),
      0)
      << out;
  std::string stream = pella::test::ReadFileBytes(Path("raw.prn"));
  EXPECT_NE(stream.find("^FO20,20^GB100,50,3^FS"), std::string::npos) << stream;
  EXPECT_EQ(stream.find("<<"), std::string::npos) << stream;
}

TEST_F(ConfigCommandTest, SecondaryPagesCommitDitheringCustomCommandsAndDriverOptions) {
  TempDir dir;
  std::string out;
  // Document sheet: halftone dithering, a text command at the start of each document and one at
  // the end of each page.
  std::string commands = dir.Write("commands.txt",
                                   "page 2\n"
                                   "press 104\n"
                                   "page 8\n"
                                   "choose 109 2\n"
                                   "type 100 ^XA^LH10,10^XZ\n"
                                   "choose 102 2\n"
                                   "choose 110 2\n"
                                   "type 101 ^XA^FXend^FS^XZ\n"
                                   "ok\n");
  ASSERT_EQ(
      Host("sheet document --printer Spare --script " + commands + " --out " + Path("c.dm"), &out),
      0)
      << out;
  EXPECT_NE(out.find("setting DitherType=3\n"), std::string::npos) << out;
  const std::string dm = pella::test::ReadFileBytes(Path("c.dm"));
  ASSERT_GE(dm.size(), 892u);
  auto field = [&](std::size_t offset) { return std::string(dm.c_str() + offset); };
  EXPECT_EQ(Word(dm, 236), 3);  // StartDocument: text, sent as it stands
  EXPECT_EQ(field(244), "^XA^LH10,10^XZ");
  EXPECT_EQ(Word(dm, 242), 3);  // EndPage: text
  EXPECT_EQ(field(484), "^XA^FXend^FS^XZ");
  for (std::size_t offset : {238u, 240u, 564u, 566u, 568u, 570u}) EXPECT_EQ(Word(dm, offset), 0);

  // A box prints as a graphic-box object until the device sheet's driver options (its first
  // page) send lines and boxes as graphics.
  std::string job =
      dir.Write("box.json",
                "{ \"pages\": [ { \"draw\": [ "
                "{ \"rect\": [5, 4, 24, 14], \"width\": 0.5, \"fill\": false } ] } ] }");
  ASSERT_EQ(Host("print " + job + " --printer Spare --out " + Path("before.prn"), &out), 0) << out;
  EXPECT_NE(pella::test::ReadFileBytes(Path("before.prn")).find("^GB"), std::string::npos);
  std::string options = dir.Write("options.txt", "press 104\npress 108\nok\n");
  ASSERT_EQ(Host("sheet device --printer Spare --script " + options, &out), 0) << out;
  EXPECT_NE(out.find("data PrinterDriverData\\UseVectorFonts=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("data PrinterDriverData\\SubstituteLines=0\n"), std::string::npos) << out;
  ASSERT_EQ(Host("print " + job + " --printer Spare --out " + Path("after.prn"), &out), 0) << out;
  const std::string after = pella::test::ReadFileBytes(Path("after.prn"));
  EXPECT_EQ(after.find("^GB"), std::string::npos) << after;
  EXPECT_NE(after.find("^GF"), std::string::npos) << after;
}

// The download tool's return file, read when the memory-card page gets the tool's command: its
// first name fills the first card slot, a name that would leave the card folders is ignored, and
// the file is deleted.
TEST_F(ConfigCommandTest, MemoryCardPageTakesTheDownloadToolsCards) {
  TempDir dir;
  const std::string driver_folder =
      root_.path() + "/drives/c/Windows/System32/spool/drivers/w32x86/3";
  {
    std::ofstream(driver_folder + "/Made.MMF") << "[CARD]\nCardSize=2048\n";
    std::ofstream(driver_folder + "/PLZ203.ini") << "[Memory Card]\nFilename0=Made\n"
                                                    "Filename1=..\\..\\up\n";
  }
  std::string script = dir.Write("cards.txt", "page 4\ncommand 1005\nok\n");
  std::string out;
  ASSERT_EQ(
      Host("sheet document --printer Spare --script " + script + " --out " + Path("m.dm"), &out), 0)
      << out;
  EXPECT_NE(out.find("setting MCSlotType1=2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("setting MCSlotType2=0\n"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(driver_folder + "/PLZ203.ini"));
  const std::string dm = pella::test::ReadFileBytes(Path("m.dm"));
  ASSERT_GE(dm.size(), 1220u);
  EXPECT_EQ(std::string(dm.c_str() + 900), "Made");  // the card name of slot 1
}
