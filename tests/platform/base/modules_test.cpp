#include <gtest/gtest.h>

#include "win/base.h"

namespace {

using GetCDatStructureFn = int (*)(const void* const**, int*);
using InstallDefineFn = int (*)(unsigned, const char**);

TEST(GetProcAddress, FindsTheDecoratedBuildDataExportsOfTheDriver) {
  HMODULE driver = LoadLibraryA(PELLA_DRIVER_PATH);
  ASSERT_NE(driver, nullptr);
  auto get_table = reinterpret_cast<GetCDatStructureFn>(GetProcAddress(driver, "_GetCDatStructure@8"));
  ASSERT_NE(get_table, nullptr);
  const void* const* table = nullptr;
  int count = 0;
  EXPECT_EQ(get_table(&table, &count), 1);
  EXPECT_GE(count, 2);  // at least one model and the override entry
  auto define = reinterpret_cast<InstallDefineFn>(GetProcAddress(driver, "_InstallDefine@8"));
  ASSERT_NE(define, nullptr);
  const char* text = nullptr;
  EXPECT_EQ(define(108, &text), 1);
  EXPECT_STREQ(text, "QUINTARRO");
  EXPECT_EQ(define(105, &text), 0);
  EXPECT_EQ(GetProcAddress(driver, "_NoSuchExport@4"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(driver));
}

TEST(LoadLibrary, AMissingLibraryFails) {
  EXPECT_EQ(LoadLibraryA("Z:\\no\\such\\library.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
