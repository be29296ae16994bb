// pellahost info: the graphics driver enabled for a model on a port, its report read back.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace pella::host {
namespace {

using pella::test::RunCommand;
using pella::test::TempDir;

std::string Info(const TempDir& root, const std::string& args, int* status) {
  std::string output;
  *status = RunCommand(std::string(PELLA_HOST_PATH) + " --root " + root.path() + " info " + args,
                       &output);
  return output;
}

TEST(InfoCommand, ReportsPortKindHooksVersionAndTheDeviceDescription) {
  TempDir root;
  struct Case {
    const char* port;
    const char* kind;
  };
  const Case kCases[] = {{"usb001", "USB"}, {"COM2:", "COM"}, {"IP_10.0.0.9", "other"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.port);
    int status = 0;
    std::string output = Info(root, std::string("--model PLZ203 --port ") + c.port, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find(std::string("port kind ") + c.kind + "\n"), std::string::npos) << output;
    for (const char* line :
         {"version 4635\n", "hook count 30\n", "surface hooks 0x4FB ", "ulHorzRes 812\n",
          "ulVertRes 1218\n", "ulLogPixelsX 203\n", "ulHorzSize -101600\n",
          "flGraphicsCaps 0x243F\n", "lfDefaultFont \"Courier\" height -28"})
      EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
  // The printer made for the command is gone.
  std::string list;
  ASSERT_EQ(
      RunCommand(std::string(PELLA_HOST_PATH) + " --root " + root.path() + " printer list", &list),
      0);
  EXPECT_EQ(list.find("pellahost"), std::string::npos) << list;
}

TEST(InfoCommand, UnknownModelAndUsage) {
  TempDir root;
  int status = 0;
  std::string output = Info(root, "--model NOSUCH", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("no model named 'NOSUCH'"), std::string::npos) << output;
  output = Info(root, "--port usb001", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(output.find("usage: pellahost info"), std::string::npos) << output;
}

}  // namespace
}  // namespace pella::host
