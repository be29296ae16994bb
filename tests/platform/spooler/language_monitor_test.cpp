#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/spooler/spooler_fixture.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace {

using pella::platform::FakePrinterCommands;
using pella::platform::InstallFakePrinter;
using pella::platform::RemoveFakePrinter;

// A fake printer on the test clock: its delays pass only when the test sleeps.
class FakePrinterTest : public pella::test::SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    PlatformUseTestClock(TRUE);
  }
  void TearDown() override {
    RemoveFakePrinter();
    PlatformUseTestClock(FALSE);
    SpoolerTest::TearDown();
  }
  void Install(const std::string& body) {
    std::string error;
    ASSERT_TRUE(
        InstallFakePrinter(std::string(pella::platform::kFakePrinterMagic) + "\n" + body, &error))
        << error;
  }
  DWORD Message(const std::string& name) {
    DWORD needed = 0;
    char ignored[16];
    return GetPrinterDataA(printer_, name.c_str(), nullptr, reinterpret_cast<BYTE*>(ignored),
                           sizeof ignored, &needed);
  }
  // One KPWReadData into a buffer of `size` bytes: the bytes, or the status when it failed.
  std::string Read(DWORD size = 64, DWORD* status_out = nullptr, DWORD* needed_out = nullptr) {
    std::string buffer(size, '\0');
    DWORD needed = 0;
    DWORD status = GetPrinterDataA(printer_, "KPWReadData", nullptr,
                                   reinterpret_cast<BYTE*>(buffer.data()), size, &needed);
    if (status_out) *status_out = status;
    if (needed_out) *needed_out = needed;
    return status == ERROR_SUCCESS ? buffer.substr(0, needed) : "";
  }
};

TEST_F(FakePrinterTest, RepliesArriveAfterTheirDelaysInTimeOrder) {
  Install(
      "# the status query, in two parts\n"
      "on \\x0e\n"
      "reply 40 Direction : 1\\r\\n\n"
      "reply 20 Shaft encoder : 0\\r\\n\n"
      "on \\eR17\n"
      "reply 0 ~0000005\\eZOK1\n");
  EXPECT_EQ(Message("KPWOpenDoc"), ERROR_SUCCESS);
  EXPECT_EQ(Message("KPWPassThrough\x0e"), ERROR_SUCCESS);
  EXPECT_EQ(Read(), "KPWFailed");  // nothing yet
  Sleep(20);
  EXPECT_EQ(Read(), "Shaft encoder : 0\r\n");
  EXPECT_EQ(Read(), "KPWFailed");
  Sleep(25);
  EXPECT_EQ(Read(), "Direction : 1\r\n");
  EXPECT_EQ(Message("KPWPassThrough\x1bR17"), ERROR_SUCCESS);
  EXPECT_EQ(Read(), "~0000005\x1bZOK1");
  EXPECT_EQ(FakePrinterCommands(), (std::vector<std::string>{"\x0e", "\x1bR17"}));
}

TEST_F(FakePrinterTest, ASilentPrinterAndAnUnknownCommandNeverAnswer) {
  Install("on ~HS\n");
  Message("KPWPassThrough~HS");
  Message("KPWPassThrough~WC");
  Sleep(60000);
  EXPECT_EQ(Read(), "KPWFailed");
}

TEST_F(FakePrinterTest, AnAnswerLargerThanTheBufferIsRefusedAndKept) {
  Install("on Q\nreply 0 0123456789\n");
  Message("KPWPassThrough" + std::string("Q"));
  DWORD status = 0, needed = 0;
  Read(4, &status, &needed);
  EXPECT_EQ(status, static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 10u);
  EXPECT_EQ(Read(10), "0123456789");
}

TEST_F(FakePrinterTest, ClosingDropsWhatWasNotRead) {
  Install("on Q\nreply 5 late\n");
  Message("KPWPassThrough" + std::string("Q"));
  EXPECT_EQ(Message("KPWCloseDoc"), ERROR_SUCCESS);
  Sleep(10);
  EXPECT_EQ(Read(), "KPWFailed");
}

TEST_F(FakePrinterTest, TheMediaStatusHasItsFlagAndIndexBytes) {
  DWORD needed = 0;
  unsigned char status[33] = {};
  Install("on Q\n");
  EXPECT_EQ(GetPrinterDataA(printer_, "KPWMG", nullptr, status, sizeof status, &needed),
            static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  Install("media 0 -2\n");
  EXPECT_EQ(GetPrinterDataA(printer_, "KPWMG", nullptr, status, 32, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  ASSERT_EQ(GetPrinterDataA(printer_, "KPWMG", nullptr, status, sizeof status, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(needed, 33u);
  EXPECT_EQ(status[1], 0);
  EXPECT_EQ(static_cast<signed char>(status[4]), -2);
}

TEST_F(FakePrinterTest, BadScriptsAreRefusedWithTheirLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case kCases[] = {
      {"on Q\n", "line 1: not a fake-printer script"},  // no first line
      {"PELLA-FAKE-PRINTER 1\nreply 0 x\n", "line 2: a reply before any command"},
      {"PELLA-FAKE-PRINTER 1\non Q\nreply soon x\n", "line 3: the delay must be milliseconds"},
      {"PELLA-FAKE-PRINTER 1\non Q\nreply -1 x\n", "line 3: the delay must be milliseconds"},
      {"PELLA-FAKE-PRINTER 1\non \\x4\n", "line 2: a bad escape"},  // one hex digit
      {"PELLA-FAKE-PRINTER 1\non Q\\x00R\n", "line 2: a command cannot hold a zero byte"},
      {"PELLA-FAKE-PRINTER 1\nmedia 0 128\n",
       "line 2: media takes a flag and an index, each -128 to 127"},
      {"PELLA-FAKE-PRINTER 1\nanswer Q\n", "line 2: unknown entry"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    std::string error;
    EXPECT_FALSE(InstallFakePrinter(c.script, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(EscapedBytes, RoundTripEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string text = pella::platform::EscapeBytes(all), back;
  EXPECT_EQ(text.find_first_of(std::string("\0\n\r\x1b\x7f", 5)), std::string::npos);
  ASSERT_TRUE(pella::platform::DecodeEscapedBytes(text, &back));
  EXPECT_EQ(back, all);
  ASSERT_TRUE(pella::platform::DecodeEscapedBytes("a\\eb\\\\\\n", &back));
  EXPECT_EQ(back,
            "a\x1b"
            "b\\\n");
}

}  // namespace
