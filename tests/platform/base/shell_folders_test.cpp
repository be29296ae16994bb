#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "win/language.h"
#include "win/shell.h"
#include "win/standin.h"

namespace {

TEST(ShellFolders, CommonApplicationDataLiesOnDriveCUnderTheRoot) {
  pella::test::TempDir root;
  PlatformSetRoot(root.path().c_str());
  char path[260];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path),
            S_OK);
  EXPECT_STREQ(path, "C:\\ProgramData");
  std::string native = root.path() + "/drives/c/ProgramData";
  EXPECT_FALSE(std::filesystem::exists(native));
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                             SHGFP_TYPE_CURRENT, path),
            S_OK);
  EXPECT_TRUE(std::filesystem::is_directory(native));
  EXPECT_EQ(GetFileAttributesA("c:\\programdata"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x1A, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, nullptr),
            E_INVALIDARG);
  PlatformSetRoot(nullptr);
}

TEST(UserLanguage, EnglishUnlessChosen) {
  EXPECT_EQ(GetUserDefaultLangID(), 1033);
  PlatformSetUserDefaultLangID(2055);
  EXPECT_EQ(GetUserDefaultLangID(), 2055);
  EXPECT_EQ(PrimaryLangId(2055), 7);
  EXPECT_EQ(SubLangId(2055), 2);
  PlatformSetUserDefaultLangID(0);
  EXPECT_EQ(GetUserDefaultLangID(), 1033);
}

}  // namespace
