#include <string>

#include <gtest/gtest.h>

#include "win/base.h"
#include "win/standin.h"

namespace {

struct DecodeCase {
  UINT code_page;
  unsigned char byte;
  char16_t expected;
};

const DecodeCase kDecodeCases[] = {
    {1252, 0x41, u'A'},      // ASCII is the same everywhere
    {1252, 0x80, 0x20AC},    // euro sign
    {1252, 0x81, 0x0081},    // undefined byte keeps its value
    {1252, 0xC4, 0x00C4},    // A with diaeresis
    {1250, 0x8A, 0x0160},    // S with caron
    {1251, 0xC0, 0x0410},    // Cyrillic A
    {1253, 0xC1, 0x0391},    // Greek Alpha
    {1255, 0xE0, 0x05D0},    // Hebrew Alef
    {874, 0xA1, 0x0E01},     // Thai Ko Kai
    {1258, 0xFE, 0x20AB},    // dong sign
    {1258, 0xD2, 0x0309},    // combining hook above
    {CP_OEMCP, 0xB3, 0x2502},  // box drawing in the OEM page
};

TEST(MultiByteToWideChar, DecodesEachCodePage) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.code_page << " byte " << int(c.byte));
    char in[1] = {static_cast<char>(c.byte)};
    WCHAR out[2] = {};
    ASSERT_EQ(MultiByteToWideChar(c.code_page, 0, in, 1, out, 2), 1);
    EXPECT_EQ(out[0], c.expected);
    char back[2] = {};
    ASSERT_EQ(WideCharToMultiByte(c.code_page, 0, out, 1, back, 2, nullptr, nullptr), 1);
    EXPECT_EQ(static_cast<unsigned char>(back[0]), c.byte);
  }
}

TEST(MultiByteToWideChar, SizeQueryAndShortBuffer) {
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, nullptr, 0), 7);
  WCHAR out[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, out, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(out, 3), u"abc");  // what fits is converted
  EXPECT_EQ(out[3], u'x');                    // and nothing beyond
}

TEST(WideCharToMultiByte, UnmappableGivesTheDefaultCharacter) {
  const WCHAR text[] = {0x4E2D, u'a', 0};
  char out[4] = {};
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, -1, out, 4, nullptr, &used), 3);
  EXPECT_STREQ(out, "?a");
  EXPECT_TRUE(used);
}

TEST(CodePages, Utf8RoundTripWithSurrogates) {
  const std::string utf8 = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, a-umlaut, euro, emoji
  WCHAR wide[16] = {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, 16);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(wide[3], 0xD83D);
  EXPECT_EQ(wide[4], 0xDE00);
  char back[16] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 16, nullptr, nullptr),
            static_cast<int>(utf8.size()) + 1);
  EXPECT_EQ(utf8, back);
}

TEST(CodePages, AnsiCodePageCanBeConfigured) {
  EXPECT_EQ(GetACP(), 1252u);
  ASSERT_TRUE(PlatformSetAnsiCodePage(1251));
  char in[1] = {static_cast<char>(0xC0)};
  WCHAR out[1];
  MultiByteToWideChar(CP_ACP, 0, in, 1, out, 1);
  EXPECT_EQ(out[0], 0x0410);
  EXPECT_FALSE(PlatformSetAnsiCodePage(12345));
  ASSERT_TRUE(PlatformSetAnsiCodePage(1252));
}

}  // namespace
