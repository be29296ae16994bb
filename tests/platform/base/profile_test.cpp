#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "win/profile.h"
#include "win/standin.h"

namespace {

using pella::test::ReadFileBytes;
using pella::test::TempDir;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { PlatformSetRoot(dir_.path().c_str()); }
  void TearDown() override { PlatformSetRoot(nullptr); }

  // The Windows form of a file in the test folder, and its path here.
  std::string File(const std::string& name) const {
    return pella::platform::ToWindowsPath(dir_.path() + "/" + name);
  }
  std::string Native(const std::string& name) const { return dir_.path() + "/" + name; }

  TempDir dir_;
};

constexpr const char* kSample =
    "; settings of one printer\r\n"
    "[Printer]\r\n"
    "Name = PLZ 203  \r\n"
    "Quoted = \"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "\ttabbed\t=\tvalue\t\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "NoEquals\r\n"
    "[printer]\r\n"
    "Name=second section\r\n"
    "[ Other ]\r\n"
    "Key=other\r";

TEST_F(ProfileTest, ReadsFollowWindowsRules) {
  dir_.Write("sample.ini", kSample);
  std::string file = File("sample.ini");
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    DWORD size;
    const char* expected;
  };
  const Case kCases[] = {
      {"Printer", "Name", "-", 64, "PLZ 203"},               // blanks around the value trimmed
      {"PRINTER", "nAME", "-", 64, "PLZ 203"},               // names ignore case
      {"Printer", "Quoted", "-", 64, "  spaced  "},          // matching quotes removed, inside kept
      {"Printer", "Single", "-", 64, "x"},                   // single quotes too
      {"Printer", "Half", "-", 64, "\"open"},                // an unmatched quote stays
      {"Printer", "Empty", "-", 64, ""},                     // present but empty: no default
      {"Printer", "tabbed", "-", 64, "value"},               // tabs are blanks
      {"Printer", "DUP", "-", 64, "first"},                  // the first key of a name
      {"Printer", "NoEquals", "none", 64, "none"},           // a line without '=' is no key
      {"Printer", "Missing", "fallback  ", 64, "fallback"},  // default without trailing blanks
      {"Absent", "Name", nullptr, 64, ""},                   // null default is empty
      {"Other", "Key", "-", 64, "other"},                    // blanks inside the brackets trimmed
      {"Printer", "Name", "-", 4, "PLZ"},                    // cut to size - 1
      {"Printer", "Name", "-", 1, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " size " + std::to_string(c.size));
    char buffer[64];
    DWORD n = GetPrivateProfileStringA(c.section, c.key, c.fallback, buffer, c.size, file.c_str());
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(n, std::string(c.expected).size());
  }
}

TEST_F(ProfileTest, NullNamesListSectionsOrKeysAndCutTheListToTheBuffer) {
  dir_.Write("sample.ini", kSample);
  std::string file = File("sample.ini");
  char buffer[128];
  DWORD n =
      GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, sizeof buffer, file.c_str());
  EXPECT_EQ(std::string(buffer, n + 1), std::string("Printer\0printer\0Other\0", 23));
  n = GetPrivateProfileStringA("other", nullptr, nullptr, buffer, sizeof buffer, file.c_str());
  EXPECT_EQ(std::string(buffer, n + 1), std::string("Key\0\0", 5));
  n = GetPrivateProfileStringA("Printer", nullptr, nullptr, buffer, 8, file.c_str());
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::string(buffer, 8), std::string("Name\0Q\0\0", 8));
}

TEST_F(ProfileTest, NumbersAreReadFromTheStartOfTheValue) {
  dir_.Write("n.ini", "[N]\nA=42\nB=-5\nC=12abc\nD=abc\nE=\" 7\"\n");
  std::string file = File("n.ini");
  EXPECT_EQ(GetPrivateProfileIntA("N", "A", 9, file.c_str()), 42u);
  EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("N", "B", 9, file.c_str())), -5);
  EXPECT_EQ(GetPrivateProfileIntA("N", "C", 9, file.c_str()), 12u);
  EXPECT_EQ(GetPrivateProfileIntA("N", "D", 9, file.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntA("N", "Missing", 9, file.c_str()), 9u);
  EXPECT_EQ(GetPrivateProfileIntA("N", "A", 9, File("absent.ini").c_str()), 9u);
}

TEST_F(ProfileTest, WritesKeepOrderCommentsAndTheKeysSpelling) {
  std::string file = File("out.ini");
  ASSERT_TRUE(
      WritePrivateProfileStringA("FileInfo", "Type", "Driver Configuration File", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Barcodes", "BarcodeNum", "2", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("fileinfo", "Printer Type", "230", file.c_str()));
  EXPECT_EQ(ReadFileBytes(Native("out.ini")),
            "[FileInfo]\r\nType=Driver Configuration File\r\nPrinter Type=230\r\n"
            "[Barcodes]\r\nBarcodeNum=2\r\n");

  dir_.Write("kept.ini", "; made by hand\n[A]\nKey = 1\n\n[B]\nx=y\n");
  std::string kept = File("kept.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("a", "KEY", "2", kept.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("A", "New", "3", kept.c_str()));
  EXPECT_EQ(ReadFileBytes(Native("kept.ini")),
            "; made by hand\r\n[A]\r\nKey=2\r\nNew=3\r\n\r\n[B]\r\nx=y\r\n");
}

TEST_F(ProfileTest, NullValuesAndKeysDelete) {
  dir_.Write("d.ini", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
  std::string file = File("d.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "X", nullptr, file.c_str()));
  EXPECT_EQ(ReadFileBytes(Native("d.ini")), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("a", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(ReadFileBytes(Native("d.ini")), "[B]\r\nz=3\r\n");
  // Deleting what is not there changes nothing and creates no file.
  EXPECT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, file.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("Q", nullptr, nullptr, File("none.ini").c_str()));
  EXPECT_FALSE(std::filesystem::exists(Native("none.ini")));
}

TEST_F(ProfileTest, TheCacheFlushDoesNothingAndReturnsFalse) {
  dir_.Write("f.ini", "[A]\r\nx=1\r\n");
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr,
                                          pella::platform::Utf8ToWide(File("f.ini")).c_str()));
  EXPECT_EQ(ReadFileBytes(Native("f.ini")), "[A]\r\nx=1\r\n");
}

TEST_F(ProfileTest, NamesAndValuesThatWouldBreakTheFileAreRefused) {
  dir_.Write("s.ini", "[A]\r\nx=1\r\n");
  std::string file = File("s.ini");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case kCases[] = {
      {"A", "x", "1\r\n[Evil]\r\nkey=2"},  // a value that starts a section
      {"A", "a=b", "1"},                   // '=' in a key
      {"A", "[B]", "1"},                   // a key that reads as a section
      {"A", ";c", "1"},                    // a key that reads as a comment
      {"A]x", "k", "1"},                   // ']' in a section
      {"", "k", "1"},                      // empty section
      {"A", " ", "1"},                     // empty key
      {nullptr, "k", "1"},                 // no section
  };
  for (const auto& c : kCases) {
    EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << c.key;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(ReadFileBytes(Native("s.ini")), "[A]\r\nx=1\r\n");
  EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", File("no/such/folder.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(ProfileTest, WinIniLivesInTheWindowsFolderUnderTheRoot) {
  std::filesystem::create_directories(Native("drives/c/Windows"));
  EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 1), 1u);
  ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", ","));
  ASSERT_TRUE(WriteProfileStringA("intl", "iMeasure", "0"));
  char decimal[4];
  EXPECT_EQ(GetProfileStringA("Intl", "sDecimal", ".", decimal, sizeof decimal), 1u);
  EXPECT_STREQ(decimal, ",");
  EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 1), 0u);
  EXPECT_EQ(ReadFileBytes(Native("drives/c/Windows/WIN.INI")),
            "[intl]\r\nsDecimal=,\r\niMeasure=0\r\n");
  // Any other bare name is found there too.
  EXPECT_EQ(GetPrivateProfileIntA("intl", "iMeasure", 1, "win.ini"), 0u);
}

TEST_F(ProfileTest, WideCallsConvertThroughTheAnsiCodePage) {
  std::u16string file = pella::platform::Utf8ToWide(File("w.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Fonts", u"Name", u"Caf\u00E9", file.c_str()));
  EXPECT_EQ(ReadFileBytes(Native("w.ini")), "[Fonts]\r\nName=Caf\xE9\r\n");
  char16_t buffer[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"fonts", u"name", u"", buffer, 8, file.c_str()), 4u);
  EXPECT_EQ(std::u16string(buffer), u"Caf\u00E9");
  EXPECT_EQ(GetPrivateProfileStringW(u"fonts", u"name", u"", buffer, 3, file.c_str()), 2u);
  EXPECT_EQ(std::u16string(buffer), u"Ca");
  EXPECT_EQ(GetPrivateProfileIntW(u"Fonts", u"Size", 12, file.c_str()), 12u);
}

}  // namespace
