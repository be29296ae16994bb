// The definition library's INI reader and the platform's profile functions read the same files:
// the configuration library writes settings and card files with the profile functions and the
// graphics driver reads them back through the definition lookup. One table of files and lookups
// checks both readers; the rows where their documented rules differ say so.
#include <string>

#include <gtest/gtest.h>

#include "common/definitions/definition_lookup.h"
#include "tests/support/test_support.h"
#include "win/profile.h"
#include "win/standin.h"

namespace pella {
namespace {

using test::TempDir;

struct Case {
  const char* what;
  const char* file;
  const char* section;
  const char* key;
  int size;             // buffer given to both readers
  const char* ini;      // what the definition lookup reads ("" for a miss)
  const char* profile;  // what the profile function reads (default "")
};

const Case kCases[] = {
    // Rows where the two agree.
    {"plain", "[FileInfo]\r\nBase=PLZ203\r\n", "FileInfo", "Base", 64, "PLZ203", "PLZ203"},
    {"names ignore case", "[FileInfo]\r\nBase=PLZ203\r\n", "fileinfo", "BASE", 64, "PLZ203",
     "PLZ203"},
    {"blanks around", "[A]\r\n  Key  =   value  \r\n", "A", "Key", 64, "value", "value"},
    {"quotes", "[A]\r\nKey=\"  two words \"\r\n", "A", "Key", 64, "  two words ", "  two words "},
    {"comment skipped", "[A]\r\n; Key=no\r\nKey=yes\r\n", "A", "Key", 64, "yes", "yes"},
    {"other section", "[A]\r\nX=1\r\n[B]\r\nKey=b\r\n", "A", "Key", 64, "", ""},
    {"first key wins", "[A]\r\nKey=1\r\nkey=2\r\n", "A", "Key", 64, "1", "1"},
    {"first section wins", "[A]\r\nKey=1\r\n[a]\r\nKey=2\r\n", "A", "Key", 64, "1", "1"},
    {"empty value", "[A]\r\nKey=\r\n", "A", "Key", 64, "", ""},
    {"longer key", "[A]\r\nKeyX=1\r\n", "A", "Key", 64, "", ""},
    {"LF endings", "[A]\nX=1\nKey=lf\n", "A", "Key", 64, "lf", "lf"},
    {"CR endings", "[A]\rX=1\rKey=cr\r", "A", "Key", 64, "cr", "cr"},
    {"blank lines", "\r\n[A]\r\n\r\n\r\nKey=v\r\n", "A", "Key", 64, "v", "v"},
    {"no final line end", "[A]\r\nKey=end", "A", "Key", 64, "end", "end"},
    {"missing section", "[A]\r\nKey=1\r\n", "Z", "Key", 64, "", ""},
    // Rows where the rules differ, each as the definition library's own reader takes it.
    {"cut: the lookup keeps size - 2, the profile size - 1", "[A]\r\nKey=abcdefgh\r\n", "A", "Key",
     6, "abcd", "abcde"},
    {"tabs: only the profile trims them", "[A]\r\nKey=\tv\t\r\n", "A", "Key", 64, "\tv\t", "v"},
    {"blanks inside the brackets: only the profile allows them", "[ A ]\r\nKey=1\r\n", "A", "Key",
     64, "", "1"},
    {"an unmatched quote: the lookup drops it", "[A]\r\nKey=\"open\r\n", "A", "Key", 64, "open",
     "\"open"},
};

TEST(ProfileAgreement, BothReadersReadTheSameFilesAlike) {
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string path = pella::platform::ToWindowsPath(dir.Write("case.ini", c.file));
    ReleaseIniCache(true);
    char ini[64] = "unchanged";
    int ini_length = GetIniString(c.section, c.key, ini, c.size, path.c_str());
    EXPECT_EQ(std::string(ini), c.ini);
    EXPECT_EQ(ini_length, static_cast<int>(std::string(c.ini).size()));

    char profile[64] = "unchanged";
    DWORD profile_length = GetPrivateProfileStringA(c.section, c.key, "", profile,
                                                    static_cast<DWORD>(c.size), path.c_str());
    EXPECT_EQ(std::string(profile), c.profile);
    EXPECT_EQ(profile_length, std::string(c.profile).size());
  }
  ReleaseIniCache(true);
}

TEST(ProfileAgreement, WhatTheProfileFunctionsWriteTheLookupReads) {
  TempDir dir;
  std::string path = pella::platform::ToWindowsPath(dir.path() + "/settings.drs");
  struct Entry {
    const char* section;
    const char* key;
    const char* value;
  };
  const Entry kEntries[] = {
      {"FileInfo", "Type", "Driver Configuration File"},
      {"FileInfo", "Printer Type", "230"},
      {"BARFONT0", "Name", "Code 39 small"},
      {"BARFONT0", "ID", "3"},
      {"Parameters", "Darkness", "15"},
      {"BARFONT1", "Name", "\"quoted\""},
      {"fileinfo", "TYPE", "Driver Configuration File"},  // rewrites the first entry
  };
  for (const auto& e : kEntries)
    ASSERT_TRUE(WritePrivateProfileStringA(e.section, e.key, e.value, path.c_str())) << e.key;
  ReleaseIniCache(true);
  const Entry kExpected[] = {
      {"FileInfo", "Type", "Driver Configuration File"},
      {"FileInfo", "Printer Type", "230"},
      {"BARFONT0", "Name", "Code 39 small"},
      {"BARFONT0", "ID", "3"},
      {"Parameters", "Darkness", "15"},
      {"BARFONT1", "Name", "quoted"},
  };
  for (const auto& e : kExpected) {
    char value[64];
    EXPECT_GT(GetIniString(e.section, e.key, value, sizeof value, path.c_str()), 0) << e.key;
    EXPECT_STREQ(value, e.value);
  }
  // A deleted key is gone for the lookup too, once its cache is released.
  ASSERT_TRUE(WritePrivateProfileStringA("BARFONT0", "ID", nullptr, path.c_str()));
  ReleaseIniCache(true);
  char value[64];
  EXPECT_EQ(GetIniString("BARFONT0", "ID", value, sizeof value, path.c_str()), 0);
  EXPECT_GT(GetIniString("BARFONT0", "Name", value, sizeof value, path.c_str()), 0);
  ReleaseIniCache(true);
}

}  // namespace
}  // namespace pella
