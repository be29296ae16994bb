#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "win/base.h"
#include "win/standin.h"

namespace {

using pella::test::TempDir;

TEST(MapWindowsPath, DriveZIsTheMachineRootAndNamesAreFoundIgnoringCase) {
  TempDir dir;
  dir.Write("Data/Printer.DAT", "x");
  std::string windows = pella::platform::ToWindowsPath(dir.path()) + "\\data\\PRINTER.dat";
  std::string native;
  ASSERT_TRUE(pella::platform::MapWindowsPath(windows.c_str(), &native));
  EXPECT_EQ(native, dir.path() + "/Data/Printer.DAT");
}

TEST(MapWindowsPath, OtherDrivesLiveUnderTheRoot) {
  TempDir root;
  PlatformSetRoot(root.path().c_str());
  std::string native;
  ASSERT_TRUE(pella::platform::MapWindowsPath("C:\\Drivers\\x.ini", &native));
  EXPECT_EQ(native, root.path() + "/drives/c/Drivers/x.ini");
  EXPECT_FALSE(pella::platform::MapWindowsPath("C:\\..\\..\\etc\\passwd", &native));
  EXPECT_FALSE(pella::platform::MapWindowsPath("", &native));
  PlatformSetRoot(nullptr);
}

TEST(Files, WriteReadAndSize) {
  TempDir dir;
  std::string path = pella::platform::ToWindowsPath(dir.path()) + "\\out.bin";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "hello", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  CloseHandle(file);
  file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(file, nullptr), 5u);
  char buffer[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 5u);
  EXPECT_STREQ(buffer, "hello");
  CloseHandle(file);
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(CreateFileA((path + ".missing").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A folder where a file is to be opened is refused with access denied, for reading and
// writing alike, as Windows refuses it (the superuser too).
TEST(Files, AFolderInPlaceOfTheFileIsAccessDenied) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/taken");
  std::string path = pella::platform::ToWindowsPath(dir.path()) + "\\taken";
  for (DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
    SCOPED_TRACE(access);
    EXPECT_EQ(CreateFileA(path.c_str(), access, 0, nullptr,
                          access == GENERIC_READ ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/taken"));
}

TEST(FileMapping, MapsAWholeFileAndRefusesAnEmptyOne) {
  TempDir dir;
  dir.Write("full.txt", "[Section]\r\nKey=1\r\n");
  dir.Write("empty.txt", "");
  std::string base = pella::platform::ToWindowsPath(dir.path());
  for (const char* name : {"full.txt", "empty.txt"}) {
    SCOPED_TRACE(name);
    std::u16string wide = pella::platform::Utf8ToWide(base + "\\" + name);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (std::string(name) == "empty.txt") {
      EXPECT_EQ(mapping, nullptr);
      continue;
    }
    ASSERT_NE(mapping, nullptr);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);  // the view stays valid
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(view), 9), "[Section]");
    EXPECT_TRUE(UnmapViewOfFile(view));
  }
}

}  // namespace
