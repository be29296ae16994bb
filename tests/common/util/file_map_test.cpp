// Read-only mapping of a whole file: the view holds the file's bytes and size, and a missing
// file fails without touching the out pointers.
#include <string>

#include <gtest/gtest.h>

#include "common/util/text.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

std::u16string WindowsPath(const std::string& native) {
  return platform::Utf8ToWide(platform::ToWindowsPath(native));
}

TEST(FileMapTest, MapsTheWholeFile) {
  test::TempDir dir;
  const std::string bytes("PAPER1\0with a NUL", 17);
  std::u16string path = WindowsPath(dir.Write("papers.ppr", bytes));
  const void* view = nullptr;
  const void* second = nullptr;
  DWORD size = 0;
  ASSERT_EQ(MapFileReadOnly(path.c_str(), &view, &second, &size), 1);
  EXPECT_EQ(view, second);
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(std::string(static_cast<const char*>(view), size), bytes);
  EXPECT_TRUE(UnmapViewOfFile(view));

  // The size is optional.
  ASSERT_EQ(MapFileReadOnly(path.c_str(), &view, &second, nullptr), 1);
  EXPECT_TRUE(UnmapViewOfFile(view));
}

TEST(FileMapTest, MissingFileFails) {
  test::TempDir dir;
  std::u16string path = WindowsPath(dir.path() + "/missing.ppr");
  const void* view = &dir;
  const void* second = &dir;
  DWORD size = 7;
  EXPECT_EQ(MapFileReadOnly(path.c_str(), &view, &second, &size), 0);
  EXPECT_EQ(view, &dir);
  EXPECT_EQ(second, &dir);
}

}  // namespace
}  // namespace pella
