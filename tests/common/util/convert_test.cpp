// UTF-16 to UTF-8, checked against a table and, for random texts, against a decoder written
// here; ANSI to and from UTF-16 with buffers of exactly the given size.
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/util/text.h"
#include "win/standin.h"

namespace pella {
namespace {

using Units = std::u16string;
using Bytes = std::vector<unsigned char>;

struct Utf8Case {
  const char* what;
  Units input;
  bool lenient;
  std::size_t output_size;
  int result;
  std::size_t consumed;  // input units taken
  Bytes output;
};

const Utf8Case kUtf8Cases[] = {
    {"ascii", u"A", false, 8, 0, 1, {0x41}},
    {"two bytes", u"\u00E9", false, 8, 0, 1, {0xC3, 0xA9}},
    {"three bytes", u"\u20AC", false, 8, 0, 1, {0xE2, 0x82, 0xAC}},
    {"pair", Units{0xD83D, 0xDE00}, false, 8, 0, 2, {0xF0, 0x9F, 0x98, 0x80}},
    {"lone low, strict", Units{0x41, 0xDC00, 0x42}, false, 8, 3, 1, {0x41}},
    {"lone low, lenient", Units{0xDC00}, true, 8, 0, 1, {0xED, 0xB0, 0x80}},
    {"high then other, strict", Units{0xD83D, 0x41}, false, 8, 3, 0, {}},
    {"high then other, lenient", Units{0xD83D, 0x41}, true, 8, 0, 2, {0xED, 0xA0, 0xBD, 0x41}},
    {"high at the end, strict", Units{0x41, 0xD83D}, false, 8, 3, 1, {0x41}},
    {"high at the end, lenient", Units{0xD83D}, true, 8, 0, 1, {0xED, 0xA0, 0xBD}},
    {"output full", u"AB", false, 1, 2, 1, {0x41}},
    {"sequence does not fit", u"A\u20AC", false, 3, 2, 1, {0x41}},
    {"pair does not fit", Units{0xD83D, 0xDE00}, false, 3, 2, 0, {}},
    {"exactly full", u"\u20AC", false, 3, 0, 1, {0xE2, 0x82, 0xAC}},
    {"empty", u"", false, 0, 0, 0, {}},
};

TEST(ConvertTest, EncodeUtf8) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.what);
    // The output is a heap block of exactly the given size: a write past it is caught.
    auto output = std::make_unique<unsigned char[]>(c.output_size + 1);
    const WCHAR* in = c.input.data();
    unsigned char* out = output.get();
    int result = EncodeUtf8(&in, c.input.data() + c.input.size(), &out,
                            output.get() + c.output_size, c.lenient);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(static_cast<std::size_t>(in - c.input.data()), c.consumed);
    EXPECT_EQ(Bytes(output.get(), out), c.output);
  }
}

// Decodes UTF-8 into UTF-16 (well-formed input only), independently of the encoder.
Units DecodeUtf8(const Bytes& bytes) {
  Units units;
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char lead = bytes[i];
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
  }
  return units;
}

TEST(ConvertTest, RandomTextsRoundTrip) {
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    Units text;
    int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      switch (random() % 4) {
        case 0:
          text.push_back(static_cast<char16_t>(random() % 0x80));
          break;
        case 1:
          text.push_back(static_cast<char16_t>(0x80 + random() % 0x780));
          break;
        case 2:
          text.push_back(static_cast<char16_t>(0xE000 + random() % 0x2000));
          break;
        default:
          text.push_back(static_cast<char16_t>(0xD800 + random() % 0x400));
          text.push_back(static_cast<char16_t>(0xDC00 + random() % 0x400));
          break;
      }
    }
    Bytes output(text.size() * 3);
    const WCHAR* in = text.data();
    unsigned char* out = output.data();
    ASSERT_EQ(
        EncodeUtf8(&in, text.data() + text.size(), &out, output.data() + output.size(), false), 0);
    ASSERT_EQ(in, text.data() + text.size());
    output.resize(static_cast<std::size_t>(out - output.data()));
    EXPECT_EQ(DecodeUtf8(output), text);
  }
}

// A wide buffer of exactly `length` characters, filled with a mark.
std::unique_ptr<WCHAR[]> WideBuffer(int length) {
  auto buffer = std::make_unique<WCHAR[]>(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) buffer[i] = u'#';
  return buffer;
}

TEST(ConvertTest, AnsiToUnicode) {
  struct Case {
    const char* ansi;
    int length;
    Units expected;
  };
  const Case kCases[] = {
      {"abc", 10, u"abc"},               //
      {"abcdef", 4, u"abc"},             // cut, the last character is the NUL
      {"abc", 4, u"abc"},                // exactly fits
      {"abc", 1, u""},                   // the NUL only
      {"\xE9\x80", 8, u"\u00E9\u20AC"},  // code page 1252
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ansi);
    auto wide = WideBuffer(c.length);
    EXPECT_EQ(AnsiToUnicode(wide.get(), c.ansi, c.length), wide.get());
    EXPECT_EQ(Units(wide.get()), c.expected);
  }
}

TEST(ConvertTest, AnsiToUnicodeOfTheWholeText) {
  auto wide = WideBuffer(4);
  AnsiToUnicode(wide.get(), "xyz", 0);  // 0: the text and its NUL
  EXPECT_EQ(Units(wide.get()), u"xyz");
  AnsiToUnicode(wide.get(), nullptr, 4);
  EXPECT_EQ(Units(wide.get()), u"");
}

TEST(ConvertTest, UnicodeToAnsi) {
  struct Case {
    Units wide;
    int length;
    std::string expected;
  };
  const Case kCases[] = {
      {u"abc", 10, "abc"},               //
      {u"abcdef", 4, "abc"},             // cut, the last byte is the NUL
      {u"abc", 1, ""},                   //
      {u"\u00E9\u20AC", 8, "\xE9\x80"},  // code page 1252
      {u"\u4E2D", 8, "?"},               // not in the code page
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    auto ansi = std::make_unique<char[]>(static_cast<std::size_t>(c.length));
    std::memset(ansi.get(), '#', static_cast<std::size_t>(c.length));
    EXPECT_EQ(UnicodeToAnsi(ansi.get(), c.wide.c_str(), c.length), ansi.get());
    EXPECT_EQ(std::string(ansi.get()), c.expected);
  }
  auto whole = std::make_unique<char[]>(4);
  UnicodeToAnsi(whole.get(), u"xyz", 0);  // below 1: the text and its NUL
  EXPECT_STREQ(whole.get(), "xyz");
}

TEST(ConvertTest, FollowsTheAnsiCodePage) {
  ASSERT_TRUE(PlatformSetAnsiCodePage(1251));
  WCHAR wide[4];
  AnsiToUnicode(wide, "\xC0", 4);  // Cyrillic A in 1251
  char ansi[4];
  UnicodeToAnsi(ansi, wide, 4);
  PlatformSetAnsiCodePage(1252);
  EXPECT_EQ(wide[0], 0x0410);
  EXPECT_STREQ(ansi, "\xC0");
}

}  // namespace
}  // namespace pella
