// pellahost settings import as a script runs it: what it refuses, its exit status, and the
// printer's settings after, read back through settings export.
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

constexpr char kHeader[] = "[FileInfo]\r\nType=Driver Configuration File\r\nPrinter Type=201\r\n";
// The printer's own settings before each import.
constexpr char kBase[] =
    "[Barcodes]\r\nBarcodeNum=1\r\n[BARFONT0]\r\nName=OldBar\r\nKind=0\r\nID=1\r\n"
    "[Stocks]\r\nStockNum=2\r\n[PAPER0]\r\nName=Old A\r\nWidth=400\r\nHeight=300\r\n"
    "[PAPER1]\r\nName=Old B\r\nWidth=500\r\nHeight=200\r\n"
    "[Parameters]\r\nDarkness=10\r\n";

class SettingsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Host("printer add P --model PLZ203"), 0);
    ASSERT_EQ(Import(kBase), 0);
    base_ = Export();
    ASSERT_NE(base_.find("Name=Old A"), std::string::npos) << base_;
  }
  void TearDown() override {
    pella::platform::CloseStore();
    PlatformSetRoot(nullptr);
  }
  int Host(const std::string& arguments, std::string* output = nullptr) {
    std::string ignored;
    return RunCommand(std::string(PELLA_HOST_PATH) + " --root '" + root_.path() + "' " + arguments +
                          " 2>&1",
                      output ? output : &ignored);
  }
  // Imports the body after the header, or a whole file's text.
  int Import(const std::string& body, std::string* said = nullptr) {
    std::ofstream(Path("in.drs"), std::ios::binary)
        << (body.starts_with("[FileInfo]") ? "" : kHeader) << body;
    return Host("settings import --printer P '" + Path("in.drs") + "'", said);
  }
  std::string Export() {
    EXPECT_EQ(Host("settings export --printer P '" + Path("out.drs") + "'"), 0);
    std::ifstream in(Path("out.drs"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string Path(const std::string& name) const { return root_.path() + "/" + name; }
  TempDir root_;
  std::string base_;
};

// Each row alone in a file: a value the printer or its pages would not take, or a name the pages
// refuse. The import says so and exits 3; the printer keeps what it had, its stocks and fonts
// included. A whole file exits 0, a broken one 1 and changes nothing.
TEST_F(SettingsCommandTest, RefusedValuesAreNamedAndLeaveThePrinterAsItWas) {
  const std::string card76(76, 'c'), card77(77, 'c');
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* said;      // in the messages
    const char* changed;   // in the export after; null: the printer's settings are as before
  };
  const Case kCases[] = {
      {"a stock's darkness off the list",
       "[Stocks]\r\nStockNum=1\r\n[PAPER0]\r\nName=New\r\nWidth=400\r\nHeight=300\r\nDarkness=77\r\n",
       3, "PAPER0 Darkness=77", nullptr},
      {"a stock's speed off the list",
       "[Stocks]\r\nStockNum=1\r\n[PAPER0]\r\nName=New\r\nWidth=400\r\nHeight=300\r\nSpeed=99\r\n",
       3, "PAPER0 Speed=99", nullptr},
      {"a stock named like a form of the spooler",
       "[Stocks]\r\nStockNum=1\r\n[PAPER0]\r\nName=letter\r\nWidth=400\r\nHeight=300\r\n", 3,
       "PAPER0 Name=letter", nullptr},
      {"two stocks whose names differ in case only",
       "[Stocks]\r\nStockNum=2\r\n[PAPER0]\r\nName=Box\r\nWidth=400\r\nHeight=300\r\n"
       "[PAPER1]\r\nName=BOX\r\nWidth=400\r\nHeight=300\r\n",
       3, "PAPER1 Name=BOX", nullptr},
      {"two barcode fonts whose names differ in case only",
       "[Barcodes]\r\nBarcodeNum=2\r\n[BARFONT0]\r\nName=Bars\r\nID=1\r\n"
       "[BARFONT1]\r\nName=BARS\r\nID=2\r\n",
       3, "BARFONT1 Name=BARS", nullptr},
      {"a sensor the page does not offer", "[Parameters]\r\nSensorType=9\r\n", 3, "SensorType=9",
       nullptr},
      {"a media type the page does not offer", "[Parameters]\r\nMediaType=7\r\n", 3,
       "MediaType=7", nullptr},
      {"a print mode the page does not offer", "[Parameters]\r\nPrintMode=9\r\n", 3,
       "PrintMode=9", nullptr},
      {"a negative cut count", "[Parameters]\r\nCutter=-3\r\n", 3, "Cutter=-3", nullptr},
      {"another resolution", "[Parameters]\r\nHDPI=300\r\nVDPI=600\r\n", 3, "VDPI=600", nullptr},
      {"a unit that is none", "[Parameters]\r\nUnitMM=7\r\n", 3, "UnitMM=7", nullptr},
      {"a switch the page sets to 0 or 1", "[Parameters]\r\nSwitch6=5\r\n", 3, "Switch6=5",
       nullptr},
      {"orientation 4", "[Parameters]\r\nOrientation=4\r\n", 3, "Orientation=4", nullptr},
      {"a card whose slot name would be 80 characters",
       "[MemoryCard0]\r\nFileName=" + card77 + "\r\nCardSize=1\r\n", 3,
       "a card whose name is not a plain file name was left out", nullptr},
      {"a card whose slot name is 79 characters",
       "[MemoryCard0]\r\nFileName=" + card76 + "\r\nCardSize=1\r\n", 0, "", "FileName=cccc"},
      {"values the printer takes",
       "[Parameters]\r\nDarkness=20\r\nSensorType=1\r\nSwitch6=1\r\nOrientation=3\r\n", 0, "",
       "Darkness=20"},
      {"an export cut at the end of a line", "", 1, "cut short", nullptr},
  };
  std::string before = base_;  // each row's import starts where the one before left it
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string said;
    std::string body = c.body;
    if (body.empty()) body = base_.substr(0, base_.rfind("[MemoryCard0]"));  // cut at a line end
    EXPECT_EQ(Import(body, &said), c.status) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    const std::string after = Export();
    if (!c.changed) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_NE(after.find(c.changed), std::string::npos) << after;
      EXPECT_NE(after.find("Name=Old A"), std::string::npos);
    }
    before = after;
  }
}

}  // namespace
