#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace {

using pella::test::ReadFileBytes;
using pella::test::RunCommand;
using pella::test::TempDir;

const std::string kFixtures = PELLA_FIXTURES_DIR;

class ToolCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Host("printer add Shop --model PLZ203"), 0); }
  void TearDown() override {
    pella::platform::CloseStore();
    PlatformSetRoot(nullptr);
  }
  int Host(const std::string& arguments, std::string* output = nullptr) {
    std::string ignored;
    return RunCommand(std::string(PELLA_HOST_PATH) + " --root '" + root_.path() + "' " + arguments,
                      output ? output : &ignored);
  }
  std::string Write(const std::string& name, const std::string& text) {
    root_.Write(name, text);
    return root_.path() + "/" + name;
  }
  TempDir root_;
};

TEST_F(ToolCommandTest, AFakePrinterAnswersTheStatusQueryInTwoParts) {
  std::string printer = Write("printer.txt",
                              "PELLA-FAKE-PRINTER 1\n"
                              "# the status text, its second half 30 ms later\n"
                              "on \\x0e\n"
                              "reply 0 Shaft encoder : 1\\r\\nPhotocell : 0\\r\\n\n"
                              "reply 30 Direction : 2\\r\\nOrientation : 3\\r\\n\n"
                              "on \\eR17\n"
                              "reply 0 ~0000007\\eZOK150\n"
                              "media 0 2\n");
  std::string script = Write("query.txt", "status\nregister R17\nregister R04\nmedia\n");
  std::string out;
  ASSERT_EQ(
      Host("tool query --printer Shop --fake-printer " + printer + " --script " + script, &out), 0)
      << out;
  EXPECT_EQ(out,
            "status stored 4\n"
            "setting Switch2=1\nsetting SensorType=0\nsetting PrintMode=2\nsetting Switch5=3\n"
            "register R17 150\n"
            "register R04 invalid\n"
            "media 2 flag 0\n"
            "printer got \\x0e\n"
            "printer got \\x1bR17\n"
            "printer got \\x1bR04\n");
}

TEST_F(ToolCommandTest, ASentJobIsCapturedAsTheRawJobThePrinterReceives) {
  std::string script = Write("send.txt",
                             "job Calibrate\n"
                             "bytes ~JC\n"
                             "end\n"
                             "job Feed\n"
                             "bytes ^XA\\r\\n\n"
                             "bytes ^XZ\\x00\n"
                             "end\n");
  std::string out;
  ASSERT_EQ(
      Host("tool send --printer Shop --script " + script + " --out " + root_.path() + "/jobs.prn",
           &out),
      0)
      << out;
  EXPECT_EQ(out, "job Calibrate ~JC\njob Feed ^XA\\x0d\\x0a^XZ\\x00\n");
  EXPECT_EQ(ReadFileBytes(root_.path() + "/jobs.prn"), std::string("~JC^XA\r\n^XZ\0", 12));
}

TEST_F(ToolCommandTest, TheSetupDialogSendsItsButtonsJobs) {
  ASSERT_EQ(Host("printer add Clock --data-file '" + kFixtures + "/config/SETUP502.ini'"), 0);
  std::string script = Write("setup.txt",
                             "type 449 01/12/2026\n"
                             "type 452 08:30:00\n"
                             "press 178\n"
                             "ok\n");
  std::string out;
  ASSERT_EQ(Host("tool setup --printer Clock --script " + script, &out), 0) << out;
  EXPECT_EQ(out,
            "result ok\n"
            "job AC settings1 ~1000013\\x1bX0101122026/\n"
            "job AC settings2 ~1000010\\x1bX00083000\n");
}

TEST_F(ToolCommandTest, TheInterfaceDialogSendsThePrinterSettingsAsOneRawJob) {
  ASSERT_EQ(Host("printer add Binary --data-file '" + kFixtures + "/config/SETUP255.ini'"), 0);
  std::string script = Write("interface.txt", "press 178\nok\n");
  std::string out;
  ASSERT_EQ(Host("tool setup --printer Binary --template 255 --script " + script + " --out " +
                     root_.path() + "/settings.prn",
                 &out),
            0)
      << out;
  EXPECT_EQ(out.substr(0, out.find('\n')), "result ok");
  EXPECT_NE(out.find("job SET RS232 \\x1bA\\x0d\\x0a\\x1bPG"), std::string::npos) << out;
  // Variant 3: the binary form of 30 data bytes, one code set (A), backfeed on.
  std::string bytes = ReadFileBytes(root_.path() + "/settings.prn");
  ASSERT_EQ(bytes.size(), 7u + 30u + 4u);
  EXPECT_EQ(bytes.substr(0, 7),
            "\x1b"
            "A\r\n\x1bPG");
  EXPECT_EQ(bytes[7 + 7], 'A');
  EXPECT_EQ(bytes[7 + 10], 1);
  EXPECT_EQ(bytes.substr(37), "\r\n\x1bZ");
}

TEST_F(ToolCommandTest, BadScriptsAndPrintersAreRefused) {
  struct Case {
    std::string arguments;
    int status;
    const char* message;
  };
  std::string bad_printer = Write("bad.txt", "PELLA-FAKE-PRINTER 1\nreply 0 x\n");
  std::string query = Write("q.txt", "status\nweather\n");
  std::string send = Write("s.txt", "bytes x\n");
  std::string setup = Write("u.txt", "press 118\n");
  const Case kCases[] = {
      {"tool query --printer Shop --fake-printer " + bad_printer + " --script " + query, 1,
       "a reply before any command"},
      {"tool query --printer Shop --script " + query, 1, "line 2: unknown question"},
      {"tool send --printer Shop --script " + send, 1, "line 1: bytes outside a job"},
      {"tool send --printer Nobody --script " + send, 1, "no printer named 'Nobody'"},
      {"tool setup --printer Shop --template 999 --script " + setup, 1,
       "there is no dialog template 999"},
      {"tool setup --printer Shop --script " + send, 1, "line 1: unknown action"},
      {"tool calibrate --printer Shop --script " + send, 2, "usage"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    std::string out;
    EXPECT_EQ(Host(c.arguments, &out), c.status);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST_F(ToolCommandTest, RfidToolsReadTheTagAndSendTheirSettings) {
  ASSERT_EQ(Host("printer add Rfid --data-file '" + kFixtures + "/config/RFID248.ini'"), 0);
  std::string printer = Write("rfid.txt",
                              "PELLA-FAKE-PRINTER 1\n"
                              "on >RFR,H,4,12,S\\r\n"
                              "reply 0 303132333435363738394142\n");
  std::string script = Write("rfid-script.txt",
                             "type 151 12\n"
                             "check 155 1\n"
                             "press 154\n"
                             "press 158\n"
                             "ok\n");
  std::string out;
  ASSERT_EQ(Host("tool setup --printer Rfid --template 348 --fake-printer " + printer +
                     " --script " + script,
                 &out),
            0)
      << out;
  EXPECT_EQ(out,
            "result ok\n"
            "job RFID Send >RFS,5,3,2,0\\x0d\n"
            "printer got >RFR,H,4,12,S\\x0d\n");
  // The RFID set-up dialog of the same printer sends its one command.
  std::string setup = Write("setup.txt", "check 196 1\npress 145\nok\n");
  ASSERT_EQ(Host("tool setup --printer Rfid --template 250 --script " + setup, &out), 0) << out;
  EXPECT_EQ(out,
            "result ok\n"
            "job SENDING RFID \\x02\\x1bA\\x1bIPSPs:01, Tb:0, Mr:0, Ed:0, Ec:00, Es:0, Eo:0, "
            "Pl:1, To:026;\\x1bZ\\x03\n");
}

}  // namespace

// The card files under the root, by file name.
std::vector<std::string> CardFiles(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.path().extension() == ".MMF") names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(ToolCommandTest, TheCardManagerImportsAndDeletesCardsFromAScript) {
  std::string source = Write("cards/Shop.bin", "[CARD]\nCARDSIZE=1024\n");
  std::string import =
      Write("import.txt", "file " + pella::platform::ToWindowsPath(source) + "\npress 107\nok\n");
  std::string out;
  ASSERT_EQ(Host("tool setup --printer Shop --template 111 --script " + import, &out), 0) << out;
  EXPECT_EQ(out, "result ok\n");
  EXPECT_EQ(CardFiles(root_.path()), std::vector<std::string>{"Shop.MMF"});

  // Without a Yes the card stays; with it the card is gone.
  std::string keep = Write("keep.txt", "select 105 Shop\nanswer no\npress 108\nok\n");
  ASSERT_EQ(Host("tool setup --printer Shop --template 111 --script " + keep, &out), 0) << out;
  EXPECT_EQ(CardFiles(root_.path()), std::vector<std::string>{"Shop.MMF"});
  std::string remove = Write("remove.txt", "select 105 Shop\nanswer yes\npress 108\nok\n");
  ASSERT_EQ(Host("tool setup --printer Shop --template 111 --script " + remove, &out), 0) << out;
  EXPECT_TRUE(CardFiles(root_.path()).empty());
}
