#include "common/definitions/definition_lookup.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixture_build_defines.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

using test::ScopedBuildDefine;
using test::TempDir;

DefinitionSource Model(const char* name) {
  int index = DefinitionIndexByName(name);
  EXPECT_NE(index, 0) << name;
  return static_cast<DefinitionSource>(index);
}

struct CompiledCase {
  const char* model;
  const char* section;
  const char* key;
  int buffer_length;
  int expected_result;    // 0 for a miss
  const char* expected;   // buffer contents when found
};

const CompiledCase kCompiledCases[] = {
    {"ALPHA", "ConstParams", "MaxWidth", 32, 6, "1040"},         // length 4 gives 4 + 2
    {"ALPHA", "ConstParams", "Empty", 32, 2, ""},               // empty value: found, 2
    {"ALPHA", "ConstParams", "Ten", 6, 7, "01234"},             // cut: last byte is the NUL
    {"ALPHA", "ConstParams", "Ten", 11, 12, "0123456789"},      // exactly fits
    {"ALPHA", "ConstParams", "Quoted", 32, 12, "  padded  "},   // quotes kept the blanks
    {"ALPHA", "ConstParams", "OverrideMe", 32, 15, "from override"},  // override entry first
    {"ALPHA", "ConstParams", "Missing", 32, 0, ""},             // no such key
    {"ALPHA", "NoSection", "MaxWidth", 32, 0, ""},              // no such section
    {"ALPHA", "constparams", "MaxWidth", 32, 0, ""},            // compiled names are exact
    {"ALPHA", "\xC4hnlich", "Key", 32, 14, "high section"},     // 0x80+ names sort first
    {"ALPHA", "Names", "\xC4Key", 32, 10, "high key"},
    {"ALPHA", "Names", "Plain", 32, 7, "ascii"},
    {"BETA", "ConstParams", "MaxWidth", 32, 6, "2080"},          // its own value wins
    {"BETA", "ConstParams", "Ten", 32, 12, "0123456789"},        // through #Base=ALPHA
    {"BETA", "Escapes", "StartPage", 32, 0, ""},                 // includes act per section
    {"BETA", "Shared", "Family", 32, 9, "fixture"},              // text shared by @include
};

TEST(CompiledLookup, Cases) {
  for (const auto& c : kCompiledCases) {
    SCOPED_TRACE(testing::Message() << c.model << " [" << c.section << "] " << c.key);
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    int result = GetDefinitionString(c.section, c.key, buffer,
                                     static_cast<std::uint16_t>(c.buffer_length), Model(c.model));
    EXPECT_EQ(result, c.expected_result);
    if (c.expected_result) {
      EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_EQ(buffer[c.buffer_length], '#') << "wrote past the buffer";
  }
}

// The values of a section read in one walk match the lookup of each name alone: every case of
// the table read among all the keys its section is asked for (in no sorted order, one twice),
// whether the value is the model's, the override entry's or an include's.
TEST(SectionValues, GiveWhatEachLookupGives) {
  for (const auto& c : kCompiledCases) {
    SCOPED_TRACE(testing::Message() << c.model << " [" << c.section << "] " << c.key);
    std::vector<const char*> keys = {"Zzz", c.key, "Missing", "#Base",    "\xC4Key",
                                     c.key, "Ten", "",        "MaxWidth", "Empty"};
    DefinitionKeyNames names(static_cast<int>(keys.size()),
                             [&](int i) { return keys[static_cast<std::size_t>(i)]; });
    DefinitionSectionValues values(c.section, Model(c.model), names);
    for (int i : {1, 5}) {
      char buffer[64];
      std::memset(buffer, '#', sizeof buffer);
      EXPECT_EQ(values.GetString(i, buffer, static_cast<std::uint16_t>(c.buffer_length)),
                c.expected_result);
      if (c.expected_result) {
        EXPECT_STREQ(buffer, c.expected);
      }
      EXPECT_EQ(buffer[c.buffer_length], '#') << "wrote past the buffer";
    }
    EXPECT_EQ(values.GetInt(2, -7), -7);  // "Missing"
  }
}

TEST(SectionValues, IntegersAndAZeroLengthBuffer) {
  const char* keys[] = {"MaxWidth", "Empty", "Missing"};
  DefinitionKeyNames names(3, [&](int i) { return keys[i]; });
  DefinitionSectionValues values("ConstParams", Model("ALPHA"), names);
  EXPECT_EQ(values.GetInt(0, -1), 1040);
  EXPECT_EQ(values.GetInt(1, -1), 0);
  EXPECT_EQ(values.GetInt(2, -1), -1);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(values.GetString(0, buffer, 0), 0);
  EXPECT_EQ(buffer[0], 'x');
  DefinitionSectionValues none("ConstParams", DefinitionSource{0}, names);
  EXPECT_EQ(none.GetInt(0, -1), -1);
}

TEST(SectionValues, AnIncludeCycleEndsAtTheDepthLimit) {
  HMODULE module = LoadLibraryA(PELLA_INCLUDE_CYCLE_TABLE_PATH);
  ASSERT_NE(module, nullptr);
  BindDefinitionModule(module);
  const char* keys[] = {"Missing", "Deep"};
  DefinitionKeyNames names(2, [&](int i) { return keys[i]; });
  DefinitionSectionValues values("S", DefinitionSource{1}, names);
  char buffer[16] = {};
  EXPECT_EQ(values.GetString(1, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "found");
  EXPECT_EQ(values.GetString(0, buffer, sizeof buffer), 0);
  BindDefinitionModule(nullptr);
  FreeLibrary(module);
}

TEST(CompiledLookup, BinaryValuesAreReadByTheirCount) {
  unsigned char buffer[16] = {};
  int result = GetDefinitionString("ConstParams", "Width_bin", reinterpret_cast<char*>(buffer),
                                   sizeof buffer, Model("ALPHA"));
  ASSERT_EQ(result, 8);  // six bytes, the NUL, plus one
  const unsigned char expected[] = {0x20, 0x00, 0x40, 0x00, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
}

TEST(CompiledLookup, ZeroLengthBufferReturnsZeroAndWritesNothing) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetDefinitionString("ConstParams", "MaxWidth", buffer, 0, Model("ALPHA")), 0);
  EXPECT_EQ(buffer[0], 'x');
}

TEST(CompiledLookup, SourcesThatNameNoModelMiss) {
  const CompiledDefinition* const* table = nullptr;
  int count = 0;
  GetDefinitionTable(&table, &count);
  char buffer[16];
  for (DefinitionSource source : {DefinitionSource{0}, static_cast<DefinitionSource>(count),
                                  static_cast<DefinitionSource>(count + 1),
                                  DefinitionSource{kMaxDefinitionIndex}}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(GetDefinitionString("ConstParams", "MaxWidth", buffer, sizeof buffer, source), 0);
  }
}

TEST(CompiledLookup, AnIncludeCycleEndsAtTheDepthLimit) {
  // A table the compiler would refuse: A and B include each other in [S].
  HMODULE module = LoadLibraryA(PELLA_INCLUDE_CYCLE_TABLE_PATH);
  ASSERT_NE(module, nullptr);
  BindDefinitionModule(module);
  char buffer[16] = {};
  constexpr auto kModelA = DefinitionSource{1};
  // Found through the include, and a miss that goes round the cycle until the limit.
  EXPECT_EQ(GetDefinitionString("S", "Deep", buffer, sizeof buffer, kModelA), 7);
  EXPECT_STREQ(buffer, "found");
  EXPECT_EQ(GetDefinitionString("S", "Missing", buffer, sizeof buffer, kModelA), 0);
  EXPECT_EQ(GetDefinitionInt("S", "Missing", -5, DefinitionSource{2}), -5);
  BindDefinitionModule(nullptr);
  FreeLibrary(module);
}

TEST(CompiledLookup, IntegerDefaultOnlyForAMissingKey) {
  EXPECT_EQ(GetDefinitionInt("ConstParams", "MaxWidth", -1, Model("ALPHA")), 1040);
  EXPECT_EQ(GetDefinitionInt("ConstParams", "Empty", -1, Model("ALPHA")), 0);
  EXPECT_EQ(GetDefinitionInt("ConstParams", "Missing", -1, Model("ALPHA")), -1);
}

TEST(DefinitionIndex, NamesAndPaths) {
  EXPECT_EQ(DefinitionIndexByName("alpha"), DefinitionIndexByName("ALPHA"));
  EXPECT_EQ(DefinitionIndexByName("nothing"), 0);
  EXPECT_EQ(DefinitionIndexByName(nullptr), 0);
  int alpha = DefinitionIndexByName("ALPHA");
  EXPECT_EQ(DefinitionIndexFromPath("C:\\Drivers\\Alpha.DAT"), alpha);
  EXPECT_EQ(DefinitionIndexFromPath("alpha"), alpha);
  EXPECT_EQ(DefinitionIndexFromPath("C:\\a.b\\alpha.x.y"), alpha);
  EXPECT_EQ(DefinitionIndexFromPath("C:\\Drivers\\printer.dat"), 0);
}

class IniFile : public testing::Test {
 protected:
  void SetUp() override {
    ReleaseIniCache(true);
    path_ = platform::ToWindowsPath(dir_.Write("printer.ini", kText));
  }
  void TearDown() override { ReleaseIniCache(true); }

  static constexpr const char* kText =
      "; a comment\r\n"
      "[Section]\r\n"
      "  Padded  =  abc  \r\n"
      "Quoted=\"  q  \"\r\n"
      "Open=\"unterminated  \r\n"
      "Forty=0123456789012345678901234567890123456789\r\n"
      "Empty=\r\n"
      "Name = x\r\n"
      "   ; Hidden=1\r\n"
      "\r\n"
      "   \n"
      "Late=after blank lines\n"
      "[ Section ]\n"
      "Inner=1\n"
      "[Section] ; comment\n"
      "Trailing=1\n"
      "[Other]\n"
      "Only=other\n"
      "[Comment] ; note\n"
      "Noted=1\n"
      "[RFID1]\n"
      "K=one\n"
      "[RFID10]\n"
      "K=ten\n"
      "[FileInfo]\n"
      "Base=BETA\n";

  TempDir dir_;
  std::string path_;
};

struct IniCase {
  const char* section;
  const char* key;
  int buffer_length;
  const char* expected;  // empty: a miss (result 0)
};

const IniCase kIniCases[] = {
    {"Section", "Padded", 32, "abc"},          // blanks around key and value dropped
    {"section", "PADDED", 32, "abc"},          // names ignore case
    {"Section", "Quoted", 32, "  q  "},        // quotes keep inner blanks
    {"Section", "Open", 32, "unterminated"},   // no closing quote: the rest, trimmed
    {"Section", "Forty", 32, "012345678901234567890123456789"},  // buffer - 2 characters
    {"Section", "Empty", 32, ""},              // an empty value is missing
    {"Section", "Name", 32, "x"},              // "Name = x"
    {"Section", "Hidden", 32, ""},             // commented out
    {"Section", "Late", 32, "after blank lines"},  // blank lines do not end a section
    {"Section", "Inner", 32, ""},              // "[ Section ]" is another section
    {"Section", "Trailing", 32, ""},           // so is "[Section] ; comment"
    {"Comment", "Noted", 32, ""},              // "[Comment] ; note" names no section
    {"Section", "Only", 32, ""},               // keys of the next section are not ours
    {"RFID1", "K", 32, "one"},
    {"RFID10", "K", 32, "ten"},                // not the shortcut of RFID1
    {"Missing", "K", 32, ""},
    {"Missing", "K", 32, ""},                  // a missing section leaves no shortcut
    {"Other", "Only", 32, "other"},
};

TEST_F(IniFile, Cases) {
  for (const auto& c : kIniCases) {
    SCOPED_TRACE(testing::Message() << "[" << c.section << "] " << c.key);
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    int result = GetIniString(c.section, c.key, buffer, c.buffer_length, path_.c_str());
    EXPECT_EQ(result, static_cast<int>(std::strlen(c.expected)));
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[c.buffer_length], '#');
  }
}

TEST_F(IniFile, DefinitionLookupsThroughAFileSource) {
  DefinitionSource source = SourceFromPath(path_.c_str());
  char buffer[32];
  EXPECT_EQ(GetDefinitionString("Section", "Padded", buffer, sizeof buffer, source), 3);
  EXPECT_EQ(GetDefinitionInt("Section", "Empty", 77, source), 77);  // empty is missing here
  EXPECT_EQ(GetIniString("Section", "Padded", nullptr, 0, path_.c_str()), 3);  // length only
  // Section values of a file are looked up by name, with the file's rules (no case).
  const char* keys[] = {"Empty", "padded"};
  DefinitionKeyNames names(2, [&](int i) { return keys[i]; });
  DefinitionSectionValues values("Section", source, names);
  EXPECT_EQ(values.GetInt(0, 77), 77);
  EXPECT_EQ(values.GetString(1, buffer, sizeof buffer), 3);
}


TEST_F(IniFile, TheCacheKeepsTheFileUntilReleased) {
  char buffer[32];
  EXPECT_EQ(GetIniString("Other", "Only", buffer, sizeof buffer, path_.c_str()), 5);
  dir_.Write("printer.ini", "[Other]\nOnly=changed\n");
  EXPECT_STREQ((GetIniString("Other", "Only", buffer, sizeof buffer, path_.c_str()), buffer),
               "other");
  ReleaseIniCache(true);
  EXPECT_STREQ((GetIniString("Other", "Only", buffer, sizeof buffer, path_.c_str()), buffer),
               "changed");
}

// A definition's load asks after companion files that mostly do not exist between its own
// lookups: asking after a missing file keeps the cached one, and the file, once it exists, is read.
TEST_F(IniFile, AMissingFileKeepsTheCachedOne) {
  char buffer[32];
  EXPECT_EQ(GetIniString("Other", "Only", buffer, sizeof buffer, path_.c_str()), 5);
  dir_.Write("printer.ini", "[Other]\nOnly=changed\n");
  const std::string companion = platform::ToWindowsPath(dir_.path() + "/printer.BAR");
  EXPECT_EQ(GetIniString("BARFONT0", "ID", buffer, sizeof buffer, companion.c_str()), 0);
  EXPECT_STREQ((GetIniString("Other", "Only", buffer, sizeof buffer, path_.c_str()), buffer),
               "other");
  dir_.Write("printer.BAR", "[BARFONT0]\nID=7\n");
  EXPECT_STREQ((GetIniString("BARFONT0", "ID", buffer, sizeof buffer, companion.c_str()), buffer),
               "7");
}

TEST_F(IniFile, MissingAndOverlongPathsMiss) {
  char buffer[32];
  std::string missing = path_ + ".none";
  EXPECT_EQ(GetIniString("Section", "Padded", buffer, sizeof buffer, missing.c_str()), 0);
  // A path longer than the cache holds is never cut down to another file's path.
  std::string longer = path_ + std::string(300, 'x');
  EXPECT_EQ(GetIniString("Section", "Padded", buffer, sizeof buffer, longer.c_str()), 0);
  EXPECT_EQ(GetIniString("Section", "Padded", buffer, sizeof buffer, path_.c_str()), 3);
}

TEST_F(IniFile, AnAllocationFailureWhileCachingIsAMissAndLeaksNothing) {
  test::LeakGuard guard;
  for (long nth = 1; nth <= 4; ++nth) {
    SCOPED_TRACE(nth);
    ReleaseIniCache(true);
    PlatformFailAllocation(nth);
    char buffer[32];
    int result = GetIniString("Section", "Padded", buffer, sizeof buffer, path_.c_str());
    PlatformFailAllocation(0);
    EXPECT_TRUE(result == 0 || result == 3);
  }
  ReleaseIniCache(true);
  guard.Check();
}

TEST_F(IniFile, ResolvingADataFile) {
  int alpha = DefinitionIndexByName("ALPHA");
  int beta = DefinitionIndexByName("BETA");
  // The file's [FileInfo] Base names BETA.
  EXPECT_EQ(ResolveDefinitionSource(SourceFromPath(path_.c_str())),
            static_cast<DefinitionSource>(beta));
  // A data file named after a model, in any case and with any extension.
  std::string named = platform::ToWindowsPath(dir_.Write("Alpha.Dat", "[FileInfo]\nBase=BETA\n"));
  EXPECT_EQ(ResolveDefinitionSource(SourceFromPath(named.c_str())),
            static_cast<DefinitionSource>(alpha));
  // Base naming no model, and no file at all: the first model.
  std::string other = platform::ToWindowsPath(dir_.Write("other.dat", "[FileInfo]\nBase=NOPE\n"));
  EXPECT_EQ(ResolveDefinitionSource(SourceFromPath(other.c_str())), DefinitionSource{1});
  EXPECT_EQ(ResolveDefinitionSource(DefinitionSource{7}), DefinitionSource{7});
}

struct CompanionCase {
  const char* naming;  // build value 103
  const char* data_file;
  int buffer_length;
  int expected_result;
  const char* expected;
};

const CompanionCase kCompanionCases[] = {
    {"", "C:\\x\\printer.dat", 64, 1, "C:\\x\\printer.PPR"},
    {"", "C:\\my.dir\\printer", 64, 1, "C:\\my.dir\\printer.PPR"},  // a folder's dot stays
    {"", "printer", 64, 1, "printer.PPR"},
    {"2", "C:\\x\\printer.dat", 64, 1, "C:\\x\\QUINTARRO.PPR"},
    {"2", "printer.dat", 64, 1, "QUINTARRO.PPR"},  // no folder: never the data file itself
    {"", "C:\\x\\printer.dat", 16, 0, ""},      // does not fit: empty, never cut
    {"", "C:\\x\\printer.dat", 17, 1, "C:\\x\\printer.PPR"},
};

TEST(MakeCompanionPath, Cases) {
  for (const auto& c : kCompanionCases) {
    SCOPED_TRACE(testing::Message() << c.naming << " " << c.data_file << " " << c.buffer_length);
    ScopedBuildDefine naming(103, c.naming);
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(MakeCompanionPath(c.data_file, buffer, c.buffer_length, ".PPR"), c.expected_result);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_STRNE(buffer, c.data_file);
    EXPECT_EQ(buffer[c.buffer_length], '#');
  }
}

TEST(GetDirectoryPart, CopiesUpToTheLastBackslash) {
  char buffer[8];
  EXPECT_EQ(GetDirectoryPart("C:\\x\\y.dat", buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "C:\\x\\");
  EXPECT_EQ(GetDirectoryPart("y.dat", buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "y.dat");
  EXPECT_EQ(GetDirectoryPart("C:\\folder\\y.dat", buffer, sizeof buffer), 0);
}

TEST(BuildValues, TextsByIdAndEmptyForMissingRows) {
  EXPECT_STREQ(GetInstallDefine(108), "QUINTARRO");
  EXPECT_STREQ(GetInstallDefine(105), "");
  EXPECT_EQ(GetInstallDefine111(), 0);
}

struct NoCaseCase {
  const char* a;
  const char* b;
  int n;
  int expected;
};

const NoCaseCase kNoCaseCases[] = {
    {"Alpha", "aLPHA", -1, 0}, {"Alpha", "Alphabet", -1, 1}, {"Alpha", "Alphabet", 5, 0},
    {"Alpha", "Alps", 3, 0},   {"Alpha", "Alps", 4, 1},      {"", "x", 3, 0},
    {"\xC4", "\xE4", -1, 1},  // only ASCII letters fold
};

TEST(CompareTextNoCase, Cases) {
  for (const auto& c : kNoCaseCases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b << " / " << c.n);
    EXPECT_EQ(CompareTextNoCase(c.a, c.b, c.n), c.expected);
  }
}

TEST(CompareDefinitionNames, HighBytesSortFirst) {
  EXPECT_EQ(CompareDefinitionNames("\xC4", "A"), -1);
  EXPECT_EQ(CompareDefinitionNames("A\xC4", "A"), -1);  // even before the end of a shorter name
  EXPECT_EQ(CompareDefinitionNames("B", "A"), 1);
  EXPECT_EQ(CompareDefinitionNames("A", "A"), 0);
}

}  // namespace
}  // namespace pella
