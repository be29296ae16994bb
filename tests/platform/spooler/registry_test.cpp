#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/spooler/spooler_fixture.h"

namespace {

using pella::test::SpoolerTest;
using pella::test::W;

constexpr const char* kCounterKey = "Software\\Zentrak\\TavoDrivers\\PLZ203";

// The driver's graphic counter: read GraphMax (1000 when missing) and GraphNum (0 when
// missing), store the next number, wrap after GraphMax.
DWORD NextGraphicNumber() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kCounterKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 0;
  DWORD maximum = 0, number = 0, size = 4, type = 0;
  if (RegQueryValueExA(key, "GraphMax", nullptr, &type, reinterpret_cast<BYTE*>(&maximum), &size) !=
      ERROR_SUCCESS) {
    maximum = 1000;
    RegSetValueExA(key, "GraphMax", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&maximum), 4);
  }
  size = 4;
  if (RegQueryValueExA(key, "GraphNum", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) !=
      ERROR_SUCCESS)
    number = 0;
  DWORD next = number + 1 > maximum ? 1 : number + 1;
  RegSetValueExA(key, "GraphNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), 4);
  RegFlushKey(key);
  RegCloseKey(key);
  return number;
}

TEST_F(SpoolerTest, TheGraphicCounterLivesAcrossKeyOpeningsAndWraps) {
  EXPECT_EQ(NextGraphicNumber(), 0u);
  EXPECT_EQ(NextGraphicNumber(), 1u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\ZENTRAK\\TavoDrivers\\plz203\\", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  const DWORD stored = 1000;
  ASSERT_EQ(
      RegSetValueExA(key, "graphnum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), 4),
      ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(NextGraphicNumber(), 1000u);
  EXPECT_EQ(NextGraphicNumber(), 1u);
}

TEST_F(SpoolerTest, KeysAreCreatedWithTheirParentsAndOpenedOnlyWhenTheyExist) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zentrak", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kCounterKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kCounterKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  // A parent exists, and a key opened below an open key is found by its relative path.
  HKEY parent = nullptr, child = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zentrak", 0, KEY_READ, &parent),
            ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(parent, "TavoDrivers\\PLZ203", 0, KEY_READ, &child), ERROR_SUCCESS);
  RegCloseKey(child);
  RegCloseKey(parent);
  // The hives are separate.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCounterKey, 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(SpoolerTest, ValueReadsReportTheSizeAndConvertStrings) {
  // The port monitor's address of a network port, written wide and read as ANSI.
  const char* port_key =
      "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP "
      "Port\\Ports\\IP_10.0.0.5";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(port_key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::u16string address = u"10.0.0.5";
  ASSERT_EQ(
      RegSetValueExW(key, W("IPAddress").c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(address.c_str()), (address.size() + 1) * 2),
      ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, port_key, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "IPAddress", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 9u);
  char text[16];
  std::memset(text, 'x', sizeof text);
  size = 4;
  EXPECT_EQ(
      RegQueryValueExA(key, "IPAddress", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
      ERROR_MORE_DATA);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(text[0], 'x');
  size = sizeof text;
  ASSERT_EQ(
      RegQueryValueExA(key, "IPAddress", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(size, 9u);
  EXPECT_STREQ(text, "10.0.0.5");
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "IPAddress", nullptr, &type, nullptr, &size),
            ERROR_INVALID_HANDLE);
}

}  // namespace
