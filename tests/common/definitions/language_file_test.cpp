#include "common/definitions/language_file.h"

#include <string>

#include <gtest/gtest.h>

#include "common/definitions/resource_string_offset.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

using test::TempDir;

class LanguageFile : public ::testing::Test {
 protected:
  void TearDown() override {
    PlatformSetUserDefaultLangID(0);
    SetResourceStringOffset(0);
  }
  std::string DataFile() const { return platform::ToWindowsPath(dir_.path() + "/printer.dat"); }
  void WriteWords(const std::string& bytes) const { dir_.Write("zklang.dat", bytes); }
  TempDir dir_;
};

TEST_F(LanguageFile, TheFilesLanguageComesFirst) {
  struct Case {
    const char* what;
    std::string bytes;  // the file's bytes; empty: no file
    WORD user;
    int index;
    std::int32_t offset;
  };
  const Case kCases[] = {
      {"language 2 in the file", std::string("\x01\x00\x02\x00", 4), 1031, 3, 2000},
      {"language 1 in the file", std::string("\x01\x00\x01\x00", 4), 1031, 1, 0},
      {"a 2-byte file: the user's German", std::string("\x01\x00", 2), 1031, 5, 4000},
      {"none chosen: the user's Swiss German by its primary language",
       std::string("\x01\x00\x00\x00", 4), 2055, 5, 4000},
      {"a negative choice: the user's English", std::string("\x01\x00\xFF\xFF", 4), 1033, 1, 0},
      {"no file and a language without a row", "", 1041, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string data_file = platform::ToWindowsPath(dir.path() + "/printer.dat");
    if (!c.bytes.empty()) dir.Write("ZKLANG.DAT", c.bytes);
    PlatformSetUserDefaultLangID(c.user);
    SetResourceStringOffset(-5);
    EXPECT_EQ(LoadLanguageIndex(data_file.c_str()), c.index);
    EXPECT_EQ(ResourceStringOffset(), c.offset);
  }
}

TEST_F(LanguageFile, FoundInAnyLetterCase) {
  WriteWords(std::string("\x01\x00\x04\x00", 4));
  EXPECT_EQ(LoadLanguageIndex(DataFile().c_str()), 5);
  EXPECT_EQ(ResourceStringOffset(), 4000);
}

TEST_F(LanguageFile, UserLanguageRows) {
  PlatformSetUserDefaultLangID(1049);  // Russian, row 15
  EXPECT_EQ(LanguageIndexFromUserLangId(), 15);
  PlatformSetUserDefaultLangID(2057);  // English (United Kingdom): English's row
  EXPECT_EQ(LanguageIndexFromUserLangId(), 1);
  PlatformSetUserDefaultLangID(1041);  // Japanese has no row
  EXPECT_EQ(LanguageIndexFromUserLangId(), 0);
}

TEST_F(LanguageFile, PathNeedsRoom) {
  char small[99];
  EXPECT_EQ(GetLanguageFilePath("C:\\Drivers\\printer.dat", small, sizeof small), 0);
  char buffer[100];
  EXPECT_EQ(GetLanguageFilePath("C:\\Drivers\\printer.dat", buffer, sizeof buffer), 21);
  EXPECT_STREQ(buffer, "C:\\Drivers\\ZKLANG.DAT");
}

}  // namespace
}  // namespace pella
