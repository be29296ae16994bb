#include "config/tools/printer_channel.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

// A session on a printer whose port's monitor is a fake printer on the test clock.
class PrinterChannel : public test::ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    PlatformUseTestClock(TRUE);
    session_ = CreateSession(printer_.handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    DestroySession(session_, false);
    platform::RemoveFakePrinter();
    PlatformUseTestClock(FALSE);
    ConfigTest::TearDown();
  }
  void Printer(const std::string& body) {
    std::string error;
    ASSERT_TRUE(platform::InstallFakePrinter(std::string(platform::kFakePrinterMagic) + "\n" + body,
                                             &error))
        << error;
  }
  UiData* ui() { return &session_->ui; }
  std::int32_t Setting(int id) { return GetDevModeSetting(ui()->working_devmode, id); }

  ConfigPrinter printer_{"PLZ203.DAT"};
  PropertySheetSession* session_ = nullptr;
};

TEST_F(PrinterChannel, StatusRepliesSetOnlyTheLabelsThatCameWithTheirDigits) {
  constexpr int kUnchanged = 7;  // every setting's value before the query
  struct Case {
    const char* name;
    std::string printer;  // the fake printer's entries for the status command
    int stored;
    int switch2, sensor, mode, switch5;
  };
  const std::string kGood =
      "Shaft encoder : 1\\r\\nPhotocell : 0\\r\\nDirection : 2\\r\\nOrientation : 3\\r\\n";
  const Case kCases[] = {
      {"good", "reply 0 " + kGood, 4, 1, 0, 2, 3},
      // The reply comes in two parts, the second after 600 ms: it is awaited.
      {"slow",
       "reply 30 Shaft encoder : 1\\r\\nPhotocell : 1\\r\\n\n"
       "reply 600 Direction : 0\\r\\nOrientation : 1\\r\\n",
       4, 1, 1, 0, 1},
      // Cut after a label: that label has no value and sets nothing.
      {"short", "reply 0 Shaft encoder : 1\\r\\nPhotocell : ", 1, 1, kUnchanged, kUnchanged,
       kUnchanged},
      // The printer never answers: nothing is stored.
      {"silent", "", 0, kUnchanged, kUnchanged, kUnchanged, kUnchanged},
      // Later than the wait: what arrived in time counts.
      {"too slow", "reply 50 Photocell : 1\\r\\n\nreply 5000 Orientation : 1\\r\\n", 1, kUnchanged,
       1, kUnchanged, kUnchanged},
      // Labels followed by something other than a digit set nothing.
      {"garbage", "reply 0 \\xff\\x00Photocell : x\\rDirection : \\xb9Orientation : 4", 1,
       kUnchanged, kUnchanged, kUnchanged, 4},
      // Two reads that together do not fit the 1024-byte reply: nothing is taken.
      {"too large",
       "reply 0 " + std::string(600, 'a') + "\nreply 100 " + std::string(600, 'b') + kGood, 0,
       kUnchanged, kUnchanged, kUnchanged, kUnchanged},
      // One read larger than a read can hold.
      {"larger than a read", "reply 0 " + kGood + std::string(2100, 'c'), 0, kUnchanged, kUnchanged,
       kUnchanged, kUnchanged},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Printer("on \\x0e\n" + c.printer + "\n");
    for (int id : {kParamSwitch2, kParamSensorType, kParamPrintMode, kParamSwitch5})
      SetDevModeSetting(ui()->working_devmode, id, kUnchanged);
    EXPECT_EQ(QueryPrinterStatus(nullptr, ui()), c.stored);
    EXPECT_EQ(Setting(kParamSwitch2), c.switch2);
    EXPECT_EQ(Setting(kParamSensorType), c.sensor);
    EXPECT_EQ(Setting(kParamPrintMode), c.mode);
    EXPECT_EQ(Setting(kParamSwitch5), c.switch5);
    EXPECT_EQ(platform::FakePrinterCommands(), std::vector<std::string>{"\x0e"});
  }
}

TEST_F(PrinterChannel, TransactionEndsOnAnEmptyReadOnlyAfterTheMinimum) {
  // 8 bytes at once, 8 more after 300 ms, a tail after 1000 ms. Reads are 200 ms apart.
  const std::string kPrinter = "on N\nreply 0 12345678\nreply 300 90123456\nreply 1000 TAIL\n";
  struct Case {
    DWORD minimum;
    const char* reply;
  };
  const Case kCases[] = {
      {16, "1234567890123456"},      // the empty read at 600 ms ends it
      {0, "1234567890123456TAIL"},   // only the eight reads end it
      {30, "1234567890123456TAIL"},  // never reached: the limits end it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.minimum);
    Printer(kPrinter);
    char reply[kReplyBufferSize];
    std::size_t length = 0;
    PassThroughTransaction(ui(), ui()->printer, "KPWPassThroughN", reply, sizeof reply, 0, 0,
                           c.minimum, &length);
    EXPECT_EQ(std::string(reply, length), c.reply);
    EXPECT_EQ(std::strlen(reply), length);
  }
}

TEST_F(PrinterChannel, AReplyLargerThanTheCallersBufferGivesNoDataAndAnError) {
  Printer("on N\nreply 0 0123456789\n");
  char reply[10];
  std::memset(reply, 'x', sizeof reply);
  std::size_t length = 99;
  EXPECT_EQ(PassThroughTransaction(ui(), ui()->printer, "KPWPassThroughN", reply, sizeof reply, 1,
                                   0, 0, &length),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(reply[0], '\0');
  // One byte less fits with its terminator.
  Printer("on N\nreply 0 012345678\n");
  EXPECT_EQ(PassThroughTransaction(ui(), ui()->printer, "KPWPassThroughN", reply, sizeof reply, 1,
                                   0, 0, &length),
            ERROR_SUCCESS);
  EXPECT_STREQ(reply, "012345678");
}

// A number reply is taken only when the line is a whole number: one that saturates or has
// bytes after its digits says nothing the dialog may show.
TEST_F(PrinterChannel, NumberQueriesTakeOnlyAWholeNumber) {
  struct Case {
    const char* reply;  // the fake printer's reply to RN; null for none
    bool read;
    std::int32_t value;
  };
  const Case kCases[] = {
      {"1234\\r\\n", true, 1234},   {"-7\\r\\n", true, -7},
      {"12abc\\r\\n", false, 0},    {"99999999999\\r\\n", false, 0},
      {"2147483648\\r\\n", false, 0}, {"\\r\\n", false, 0},
      {nullptr, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply ? c.reply : "(silent)");
    Printer(c.reply ? std::string("on RN\nreply 0 ") + c.reply + "\n" : "on RN\n");
    std::int32_t value = 0;
    EXPECT_EQ(ReadPassThroughNumber(ui(), "RN", &value), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The status reply arriving in two pieces, split at every byte: the query must wait for the
// last value and its line end, and then store all four.
TEST_F(PrinterChannel, AStatusSplitAnywhereIsAwaitedToItsLastByte) {
  const std::string good =
      "Shaft encoder : 1\r\nPhotocell : 0\r\nDirection : 2\r\nOrientation : 3\r\n";
  auto escaped = [](const std::string& bytes) {
    std::string text;
    char hex[8];
    for (unsigned char c : bytes) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    }
    return text;
  };
  for (std::size_t split = 1; split < good.size(); ++split) {
    SCOPED_TRACE(split);
    Printer("on \\x0e\nreply 0 " + escaped(good.substr(0, split)) + "\nreply 400 " +
            escaped(good.substr(split)) + "\n");
    for (int id : {kParamSwitch2, kParamSensorType, kParamPrintMode, kParamSwitch5})
      SetDevModeSetting(ui()->working_devmode, id, 7);
    ASSERT_EQ(QueryPrinterStatus(nullptr, ui()), 4);
    EXPECT_EQ(Setting(kParamSwitch2), 1);
    EXPECT_EQ(Setting(kParamSensorType), 0);
    EXPECT_EQ(Setting(kParamPrintMode), 2);
    EXPECT_EQ(Setting(kParamSwitch5), 3);
  }
}

TEST(RegisterReplies, OnlyAWholeFrameGivesItsPayload) {
  struct Case {
    std::string reply;
    bool valid;
    const char* payload;
  };
  const Case kCases[] = {
      {"~0000004\x1bZOK", true, ""},                              // the shortest frame
      {"~0000007\x1bZOK123", true, "123"},                        // a payload
      {"~0000003\x1bZO", false, ""},                              // 11 bytes
      {"#0000004\x1bZOK", false, ""},                             // not '~'
      {"~0000005\x1bZOK", false, ""},                             // the length does not match
      {"~0000004\x1bZOK123", false, ""},                          // bytes past the declared length
      {"~ 000004\x1bZOK", false, ""},                             // a blank inside the length field
      {"~000004\x1b\x1bZOK", false, ""},                          // six digits
      {"~0000004abcd", false, ""},                                // no ESC ZOK
      {"~0000092\x1bZOK" + std::string(88, 'p'), true, nullptr},  // 100 bytes
      {"~0000093\x1bZOK" + std::string(89, 'p'), false, ""},      // 101 bytes
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    std::string_view payload = "unchanged";
    EXPECT_EQ(ParseRegisterReply(c.reply, &payload), c.valid);
    if (c.valid && c.payload) {
      EXPECT_EQ(payload, c.payload);
    } else if (!c.valid) {
      EXPECT_EQ(payload, "unchanged");
    }
  }
}

TEST_F(PrinterChannel, MediaStatusIsTakenOnlyForAnEntryOfTheMediaList) {
  struct Case {
    const char* printer;
    bool read;
    int stored;  // the media choice setting afterwards
  };
  const Case kCases[] = {
      {"media 0 2", true, 2},   {"media 1 4", true, 4},  // the last of the five entries
      {"media 0 5", false, 3},                           // past the list
      {"media 0 -1", false, 3}, {"on X", false, 3},      // no media answer
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.printer);
    Printer(std::string(c.printer) + "\n");
    SetDevModeSetting(ui()->working_devmode, kParamPauseLabel, 3);
    MediaStatus status;
    EXPECT_EQ(ReadMediaStatus(ui(), &status), c.read);
    EXPECT_EQ(QueryMediaStatus(nullptr, ui(), 1), 1);
    EXPECT_EQ(Setting(kParamPauseLabel), c.stored);
  }
}

// A media answer is read only as far as it came: one too short to hold the flag and the media
// choice is no answer.
TEST_F(PrinterChannel, AShortMediaAnswerIsNoAnswer) {
  static DWORD answered;
  const DWORD kCounts[] = {0, 2, 4, 5};
  for (DWORD count : kCounts) {
    SCOPED_TRACE(count);
    answered = count;
    platform::SetPortMonitor(
        [](void*, const char*, const char* value_name, DWORD*, BYTE* data, DWORD size,
           DWORD* needed) -> DWORD {
          if (std::strcmp(value_name, kMediaStatusMessage) != 0) return ERROR_FILE_NOT_FOUND;
          *needed = answered;
          if (answered > size) return ERROR_MORE_DATA;
          std::memset(data, 1, answered);  // flag 1, media choice 1
          return ERROR_SUCCESS;
        },
        nullptr);
    MediaStatus status;
    const bool read = ReadMediaStatus(ui(), &status);
    platform::SetPortMonitor(nullptr, nullptr);
    EXPECT_EQ(read, count == 5);
    EXPECT_EQ(status.media, count == 5 ? 1 : -1);
  }
}

TEST_F(PrinterChannel, RawJobsCarryTheirNameAndBytes) {
  ASSERT_NE(StartRawJob(ui(), "Calibrate"), 0u);
  EXPECT_TRUE(WriteRawString(ui(), "~JC"));
  EXPECT_TRUE(WriteRawJob(ui(), "\0\x1b", 2));
  EXPECT_TRUE(EndRawJob(ui()));
  platform::JobOutputLog log;
  ASSERT_TRUE(platform::GetJobOutput(printer_.handle(), &log));
  ASSERT_EQ(log.jobs.size(), 1u);
  EXPECT_EQ(log.jobs[0].document, "Calibrate");
  EXPECT_EQ(log.jobs[0].datatype, "RAW");
  EXPECT_TRUE(log.jobs[0].ended);
  EXPECT_EQ(std::string(log.bytes.begin(), log.bytes.end()), std::string("~JC\0\x1b", 5));
}

TEST_F(PrinterChannel, OnlyAnUpperCaseUsbPortIsAUsbPort) {
  const std::pair<const char*, int> kPorts[] = {{"USB001", 3}, {"usb001", 0}, {"LPT1:", 0}};
  for (const auto& [port, expected] : kPorts) {
    SCOPED_TRACE(port);
    platform::PrinterSetup setup;
    setup.name = std::string("port test ") + port;
    setup.port = port;
    setup.driver_name = "Pella test driver";
    ASSERT_EQ(platform::InstallPrinter(setup), ERROR_SUCCESS);
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(platform::Utf8ToWide(setup.name).c_str(), &handle, nullptr));
    UiData ui{};
    ui.printer = handle;
    EXPECT_EQ(IsUsbPort(&ui), expected);
    ClosePrinter(handle);
    platform::RemovePrinter(setup.name);
  }
}

}  // namespace
}  // namespace pella::config
