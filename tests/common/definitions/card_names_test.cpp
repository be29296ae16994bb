// One table of card names, accepted or refused the same way wherever a card name becomes part
// of a path: the name check, the path a name resolves to and the device mode's card field.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/memory_cards.h"
#include "tests/common/definitions/definition_test_support.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

struct NameCase {
  std::string name;
  bool plain;
};

const std::vector<NameCase> kNames = {
    {"Labels", true},
    {"Labels(0)", true},
    {"Labels(1)", true},
    {"Fonts (1).v2", true},
    {"a.b.c", true},
    {std::string(79, 'n'), true},
    {std::string(76, 'n') + "(1)", true},
    {std::string(80, 'n'), false},
    {std::string(77, 'n') + "(1)", false},
    {"", false},
    {"(0)", false},
    {"(1)", false},
    {"..", false},
    {"..\\up", false},
    {"../up", false},
    {"dots..name", false},
    {"sub\\card", false},
    {"sub/card", false},
    {"C:card", false},
    {"\\\\server\\share", false},
    {"tab\tname", false},
    {"line\nbreak", false},
    {"bell\x07", false},
    {"del\x7f", false},
};

class CardNames : public ::testing::Test {
 protected:
  void SetUp() override { PlatformSetRoot(root_.path().c_str()); }
  void TearDown() override { PlatformSetRoot(nullptr); }
  std::string GlyphatorFolder() const { return root_.path() + "/drives/c/ProgramData/Glyphator"; }
  test::TempDir root_;
};

TEST_F(CardNames, OneRuleForTheCheckThePathAndTheDeviceMode) {
  std::filesystem::create_directories(GlyphatorFolder());
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPlainCardName(c.name.c_str()), c.plain);
    char path[kCardPathSize] = "stale";
    EXPECT_EQ(ResolveCardFilePath("C:\\data\\P.DAT", c.name.c_str(), path, sizeof path),
              c.plain ? 1 : 0);
    if (!c.plain) {
      EXPECT_STREQ(path, "");
    }
    std::vector<std::uint8_t> devmode = test::DriverDevMode({});
    EXPECT_EQ(SetDevModeCardName(devmode.data(), 1, c.name.c_str()) != 0,
              c.plain || c.name.empty());
  }
}

// Where a list name leads: "(0)" beside the data file, "(1)" in the tool's folder even before
// the file is there, a bare name in the tool's folder only when its file exists there.
TEST_F(CardNames, ListNamesResolveToTheirFolder) {
  std::filesystem::create_directories(GlyphatorFolder());
  std::FILE* f = std::fopen((GlyphatorFolder() + "/There.MMF").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fclose(f);
  const struct {
    const char* name;
    const char* path;
  } kCases[] = {
      {"abc(0)", "C:\\data\\abc.MMF"},     {"abc(1)", "C:\\ProgramData\\Glyphator\\abc.MMF"},
      {"abc", "C:\\data\\abc.MMF"},        {"There", "C:\\ProgramData\\Glyphator\\There.MMF"},
      {"There(0)", "C:\\data\\There.MMF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    char path[kCardPathSize] = {};
    ASSERT_EQ(ResolveCardFilePath("C:\\data\\P.DAT", c.name, path, sizeof path), 1);
    EXPECT_STREQ(path, c.path);
  }
  // The driver's reader of a slot takes the same path for the same name.
  std::vector<std::uint8_t> devmode = test::DriverDevMode({});
  ASSERT_TRUE(SetDevModeCardName(devmode.data(), 2, "abc(1)"));
  char path[kCardPathSize] = {};
  ASSERT_EQ(GetMemoryCardFileForSlot(devmode.data(), 2, "C:\\data\\P.DAT", path, sizeof path), 1);
  EXPECT_STREQ(path, "C:\\ProgramData\\Glyphator\\abc.MMF");
  // A path that does not fit is refused, not cut.
  char small[12] = {};
  EXPECT_EQ(ResolveCardFilePath("C:\\data\\P.DAT", "abc(0)", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

}  // namespace
}  // namespace pella
