// Tests of element data escaping: every EscapingType with the inputs that expand most, the
// Unicode forms, the refusal of data that does not fit, and the code-page output compared with
// Python's codecs.
#include "driver/elements/data_escaping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "tests/driver/support/device_state_fixture.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella::driver {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The fonts a case can name.
enum FontKind {
  kNoFont,        // barcode data
  kWestern,       // charset 0, bytes
  kCyrillic,      // charset 204, bytes
  kTurkish,       // charset 162, bytes
  kVietnamese,    // charset 163: no UTF-8 table
  kUnicodeLE,     // UTF-16, form 1
  kUnicodeUtf8,   // form 2
  kUnicodeBE,     // form 3
  kUnicodeHex,    // form 4
  kUnicodeAnsi,   // form 5
  kUnicodeOther,  // form 6
  kAnyCharset,    // a font that names no character set (Codepage -1), bytes
};

FontRecord MakeFont(FontKind kind) {
  FontRecord font{};
  switch (kind) {
    case kCyrillic:
      font.code_page = 204;
      break;
    case kTurkish:
      font.code_page = 162;
      break;
    case kVietnamese:
      font.code_page = 163;
      break;
    case kAnyCharset:
      font.code_page = -1;
      break;
    case kUnicodeLE:
    case kUnicodeUtf8:
    case kUnicodeBE:
    case kUnicodeHex:
    case kUnicodeAnsi:
    case kUnicodeOther:
      font.unicode = 1;
      font.unicode_encoding = static_cast<std::int16_t>(kind - kUnicodeLE + 1);
      break;
    default:
      break;
  }
  return font;
}

// UTF-16 little-endian bytes of the units.
std::string Wide(std::u16string_view units) {
  std::string bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The same units high byte first.
std::string WideBigEndian(std::u16string_view units) {
  std::string bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

std::string Hex(const std::string& bytes) {
  std::string text;
  char digits[4];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    text += digits;
  }
  return text;
}

class DataEscapingTest : public test::TextDeviceStateTest {
 protected:
  // The escaped data, or "<refused>" (with the data checked to be untouched).
  std::string Escape(std::int32_t type, std::int32_t barcode, FontKind kind,
                     const std::string& input, std::int64_t capacity = -1) {
    Constant(kParamEscapingType, type);
    const FontRecord font = MakeFont(kind);
    const std::int32_t length = static_cast<std::int32_t>(input.size());
    if (capacity < 0) capacity = EscapeCapacityFor(length);
    // Exactly the capacity (or the data when it is longer), so the sanitizer sees a write past it.
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(std::max<std::int64_t>({capacity, length, 1})));
    std::memcpy(buffer.data(), input.data(), input.size());
    const std::int32_t result =
        EscapeElementData(state(), buffer.data(), length, static_cast<std::int32_t>(capacity),
                          kind == kNoFont ? nullptr : &font, barcode);
    if (result == kEscapeRefused) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), input)
          << "refused data changed";
      return "<refused>";
    }
    EXPECT_LE(result, capacity);
    return std::string(buffer.begin(), buffer.begin() + result);
  }
};

struct EscapeCase {
  std::int32_t type;
  std::int32_t barcode;
  FontKind font;
  std::string input;
  std::string expected;
  const char* name;
};

const EscapeCase kByteCases[] = {
    // type 0: nothing changes for byte text
    {0, kBarcodeText, kWestern, "a^b~\x01", "a^b~\x01", "type 0 leaves bytes"},
    // type 1: hex escapes, the Data Matrix FNC1, full ASCII for Code 39 and Code 93
    {1, kBarcodeCode128, kNoFont, "A\x1D", "A\\1D", "Code 128 group separator"},
    {1, kBarcodeDataMatrix, kNoFont, "\xBCZ", "\\7E1Z", "Data Matrix FNC1, its tilde escaped"},
    {1, kBarcodeText, kWestern, "a\\41", "a\\5C41", "text: a backslash escaped, not read as \\41"},
    {1, kBarcodeCode128, kNoFont, "\\", "\\5C", "barcode: a backslash escaped"},
    {1, kBarcodeText, kWestern, "^~\x01\xFF\xBC", "\\5E\\7E\\01\\FF\\BC",
     "text: every reserved byte"},
    {1, kBarcodeText, kWestern, "\x1F\x20\x7F\x80", "\\1F \x7F\\80",
     "text: the edges of the range"},
    {1, kBarcodeExtCode39, kNoFont, "ab:c", "+A+B/Z+C", "extended Code 39"},
    {1, kBarcodeExtCode39, kNoFont, "`'+/$%", "%W/G/K/O/D/E", "extended Code 39: shifts"},
    {1, kBarcodeCode93, kNoFont, "ab:c", ")A)B(Z)C", "Code 93"},
    {1, kBarcodeCode93, kNoFont, "{|}~@'[\\]^_;<=>?!\"#$%&()*,",
     "'P'Q'R'S'V(G'K'L'M'N'O'F'G'H'I'J(A(B(C(D(E(F(H(I(J(L", "Code 93: every table row"},
    {1, kBarcodeCode93, kNoFont, "`+/", "'W(K(O", "Code 93: grave accent, plus, slash"},
    {1, kBarcodeExtCode39, kNoFont, std::string("A\x01\xFF", 3), std::string("A\x01\xFF", 3),
     "Code 39: other bytes unchanged"},
    // type 2
    {2, kBarcodeText, kWestern, "a#b##", "a##b####", "# doubled"},
    // type 3
    {3, kBarcodeText, kWestern, std::string("^~#\0\xFF", 5), std::string("^~#\0\xFF", 5),
     "unchanged"},
    // type 4: euro sign for every charset, UTF-8 tables for the eight charsets
    {4, kBarcodeText, kCyrillic, "\xC0", "\xD0\x90", "Cyrillic A"},
    {4, kBarcodeText, kCyrillic, "\x80", "[U:$20AC]", "euro, charset 204"},
    {4, kBarcodeText, kWestern, "\x80\x80", "[U:$20AC][U:$20AC]", "euro, charset 0"},
    {4, kBarcodeText, kVietnamese, "\x80\xC0", "[U:$20AC]\xC0", "charset without a table"},
    // Barcode data: UTF-8 stays UTF-8 (U+0100 ends in the byte 0x80, which is no euro sign
    // there); a byte outside a UTF-8 sequence is code page 1252.
    {4, kBarcodeText, kNoFont, "\x80\xC0", "[U:$20AC]\xC3\x80", "barcode data: code page 1252"},
    {4, kBarcodeText, kNoFont, "\xC4\x80\xE2\x82\xAC\xF0\x9F\x98\x80",
     "\xC4\x80\xE2\x82\xAC\xF0\x9F\x98\x80", "barcode data: UTF-8 kept whole"},
    {4, kBarcodeText, kNoFont, "\xC4\xE0\x80\x80\x81", "\xC3\x84\xC3\xA0[U:$20AC][U:$20AC][U:$0081]",
     "barcode data: a cut or overlong sequence is code page 1252, an undefined byte its number"},
    {4, kBarcodeText, kAnyCharset, "caf\xE9 \x80", "caf\xC3\xA9 [U:$20AC]",
     "a font of any character set: code page 1252"},
    {4, kBarcodeText, kWestern, "a\x81z", "az", "undefined byte: nothing"},
    {4, kBarcodeText, kTurkish, "\x9F", "", "0x9F of 1254 has no entry"},
    // type 5: EscapeBarcodeByte
    {5, kBarcodePdf417, kNoFont, "\"", "\\22", "PDF417 quote as hex"},
    {5, kBarcodeText, kWestern, "\"%\\", "\"\"%%\\\\", "text: quote, percent, backslash doubled"},
    {5, kBarcodeEan13, kNoFont, "%", "%%", "barcode percent doubled"},
    {5, kBarcodeDataMatrix, kNoFont, "\x01\\", "\\x01\\x5C", "Data Matrix prefix"},
    {5, kBarcodeMaxiCode, kNoFont, "\xA6", "\\xA6", "MaxiCode broken bar"},
    {5, kBarcodeQr, kNoFont, "\x1F", "\\1F", "QR prefix"},
    {5, kBarcodeRss, kNoFont, "\"", "#22", "RSS prefix"},
    {5, kBarcodeCode128, kNoFont, "\x01\"", "\x01\"", "Code 128 family copies"},
    {5, kBarcodeText, kWestern, "\x01\xA6", "01\xA6", "text control byte: digits only"},
    // type 6
    {6, kBarcodeText, kWestern, "^a^", "^^a^^", "^ doubled"},
    // type 7
    {7, kBarcodeText, kWestern, "\"\\", "\\\"\\\\", "text: quote and backslash"},
    {7, kBarcodeCode128, kNoFont, "\"F1\"x\"", "\"F1\"x\\\"", "function group quotes kept"},
    {7, kBarcodeCode128, kNoFont, "\\\x01", "\\\\\x01", "backslash before 1 escaped"},
    // type 8
    {8, kBarcodeText, kWestern, "a^b", "a~094b", "caret"},
    {8, kBarcodeText, kWestern, "~\"\xB4", "~126~034~180", "tilde, quote, acute accent"},
    {8, kBarcodeText, kWestern, "^5\"7", "~0945~0347", "three digits before a digit"},
    // type 9
    {9, kBarcodeText, kWestern, "a\"", "a\\[\"]", "quote bracketed"},
    // type 10
    {10, kBarcodePdf417, kNoFont, ">>", ">0>0", "PDF417"},
    {10, kBarcodeDataMatrix, kNoFont, ">", ">0", "Data Matrix"},
    {10, kBarcodeMaxiCode, kNoFont, ">", ">0", "MaxiCode"},
    {10, kBarcodeCode128, kNoFont, ">", ">", "other barcodes keep >"},
    // type 11
    {11, kBarcodeText, kWestern, "'\\", "\\'\\\\", "apostrophe and backslash"},
    // type 12
    {12, kBarcodeText, kWestern, "a;b", "a\x1A;b", "semicolon marked"},
    // type 13: the fixture lists EAN13 with flag bit 0 set
    {13, kBarcodeDataMatrix, kNoFont, "\xBC", "\\<DMX_FNC1>", "Data Matrix FNC1"},
    {13, kBarcodeEan13, kNoFont, "\\", "\\", "entry flag bit 0 keeps the backslash"},
    {13, kBarcodeCode39, kNoFont, "\\", "\\\\", "no entry: doubled"},
    {13, kBarcodeText, kWestern, "\\\xBC", "\\\\\xBC", "text: FNC1 kept, backslash doubled"},
    // unknown types drop every byte
    {19, kBarcodeText, kWestern, "abc", "", "type 19"},
    {-1, kBarcodeText, kWestern, "abc", "", "type -1"},
    // empty data
    {2, kBarcodeText, kWestern, "", "", "empty text"},
};

TEST_F(DataEscapingTest, ByteTextByEscapingType) {
  for (const EscapeCase& c : kByteCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Escape(c.type, c.barcode, c.font, c.input)), Hex(c.expected));
  }
}

TEST_F(DataEscapingTest, BackslashBeforeDigitsOnTheFamilyThatKeepsThem) {
  Constant(kParamAdvancedDlg, 235);
  EXPECT_EQ(Escape(7, kBarcodeCode128, kNoFont, "\\\x01\\\x03\\\x04"), "\\\x01\\\x03\\\\\x04");
  EXPECT_EQ(Escape(7, kBarcodeCode128, kNoFont, "\\"), "\\\\");  // nothing follows
}

const EscapeCase kUnicodeCases[] = {
    {0, kBarcodeText, kUnicodeUtf8, Wide(u"a\u00E9\u20AC"), "a\xC3\xA9\xE2\x82\xAC", "form 2"},
    {0, kBarcodeText, kUnicodeUtf8, Wide(u"\U0001F600"), "\xF0\x9F\x98\x80", "surrogate pair"},
    {0, kBarcodeText, kUnicodeUtf8, Wide(u"a\xD800z"), "", "unpaired surrogate: empty"},
    {4, kBarcodeText, kUnicodeLE, Wide(u"\u0410"), "\xD0\x90", "type 4 takes form 2"},
    {1, kBarcodeText, kUnicodeLE, Wide(u"a^\x01\u0410"), Wide(u"a\\5E\\01\u0410"),
     "form 1, type 1"},
    {1, kBarcodeText, kUnicodeLE, Wide(u"a\\41"), Wide(u"a\\5C41"),
     "form 1, type 1: a backslash escaped, not read as \\41"},
    {2, kBarcodeText, kUnicodeBE, Wide(u"#\u0410"), WideBigEndian(u"##\u0410"), "form 3, type 2"},
    {1, kBarcodeText, kUnicodeBE, Wide(u"\x1B\x1B#003ab\u0410"), "\x1B\x1B#003ab\x10",
     "export tag: low bytes"},
    {2, kBarcodeText, kUnicodeHex, Wide(u"#\u20AC"), "##\\u20AC", "form 4, type 2"},
    {5, kBarcodeText, kUnicodeHex, Wide(u"\"\u0100"), "\"\"\\u0100", "form 4, type 5"},
    {3, kBarcodeText, kUnicodeHex, Wide(u"a\u0100"), "a0100", "form 4, type 3"},
    {0, kBarcodeText, kUnicodeAnsi, Wide(u"a\u00E9\u4E00"), "a\xE9?", "form 5: ANSI, ? for others"},
    {0, kBarcodeText, kUnicodeOther, Wide(u"abc"), "", "unknown form: empty"},
    {0, kBarcodeText, kUnicodeLE, Wide(u"ab") + "c", Wide(u"ab"), "odd byte left out"},
};

TEST_F(DataEscapingTest, UnicodeForms) {
  for (const EscapeCase& c : kUnicodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Escape(c.type, c.barcode, c.font, c.input)), Hex(c.expected));
  }
}

// The worst byte of each type, 4000 times, in a buffer of exactly EscapeCapacityFor bytes: each
// is escaped whole, nothing is written past the capacity.
TEST_F(DataEscapingTest, WorstCaseInputsFitTheCapacityForTheirLength) {
  struct Worst {
    std::int32_t type;
    std::int32_t barcode;
    FontKind font;
    std::string unit;  // repeated
    std::size_t grows_to;
  };
  const Worst kWorst[] = {
      {1, kBarcodeText, kWestern, "\xFF", 3},
      {1, kBarcodeCode93, kNoFont, "a", 2},
      {2, kBarcodeText, kWestern, "#", 2},
      {4, kBarcodeText, kWestern, "\x80", 9},
      {4, kBarcodeText, kCyrillic, "\xB9", 3},  // numero sign: three UTF-8 bytes
      {5, kBarcodeDataMatrix, kNoFont, "\x01", 4},
      {6, kBarcodeText, kWestern, "^", 2},
      {7, kBarcodeText, kWestern, "\"", 2},
      {8, kBarcodeText, kWestern, "\xB4", 4},
      {9, kBarcodeText, kWestern, "\"", 4},
      {10, kBarcodePdf417, kNoFont, ">", 2},
      {11, kBarcodeText, kWestern, "'", 2},
      {12, kBarcodeText, kWestern, ";", 2},
      {13, kBarcodeDataMatrix, kNoFont, "\xBC", 11},
      {1, kBarcodeText, kUnicodeLE, Wide(u"\x01"), 6},
      {2, kBarcodeText, kUnicodeHex, Wide(u"\u20AC"), 6},
      {5, kBarcodeDataMatrix, kUnicodeHex, Wide(u"\x01"), 4},
      {0, kBarcodeText, kUnicodeUtf8, Wide(u"\u20AC"), 3},
  };
  for (const Worst& w : kWorst) {
    SCOPED_TRACE(testing::Message() << "type " << w.type << " unit " << Hex(w.unit));
    std::string input;
    for (int i = 0; i < 4000; ++i) input += w.unit;
    const std::string escaped = Escape(w.type, w.barcode, w.font, input);
    EXPECT_EQ(escaped.size(), 4000 * w.grows_to);
  }
}

// Data whose escaped form does not fit is refused and stays exactly as it was; the lower-case
// letters of Code 93 data are not made upper case.
TEST_F(DataEscapingTest, DataThatDoesNotFitIsRefusedUntouched) {
  EXPECT_EQ(Escape(2, kBarcodeText, kWestern, "a##", 4), "<refused>");
  EXPECT_EQ(Escape(2, kBarcodeText, kWestern, "a##", 5), "a####");
  EXPECT_EQ(Escape(1, kBarcodeCode93, kNoFont, "ab", 3), "<refused>");
  EXPECT_EQ(Escape(13, kBarcodeDataMatrix, kNoFont, "\xBC", 10), "<refused>");
  EXPECT_EQ(Escape(0, kBarcodeText, kUnicodeUtf8, Wide(u"\u20AC"), 2), "<refused>");
  EXPECT_EQ(Escape(0, kBarcodeText, kUnicodeAnsi, Wide(u"ab"), 1), "<refused>");
  // Capacity 0 with empty data is no refusal.
  EXPECT_EQ(Escape(2, kBarcodeText, kWestern, "", 0), "");
}

TEST_F(DataEscapingTest, UnusableArgumentsAreRefused) {
  unsigned char byte = 'a';
  Constant(kParamEscapingType, 2);
  EXPECT_EQ(EscapeElementData(state(), &byte, -1, 10, nullptr, 0), kEscapeRefused);
  EXPECT_EQ(EscapeElementData(state(), nullptr, 1, 10, nullptr, 0), kEscapeRefused);
  EXPECT_EQ(EscapeElementData(nullptr, &byte, 1, 10, nullptr, 0), kEscapeRefused);
}

TEST(DataEscaping, HexDigits) {
  unsigned char bytes[4];
  WriteHexDigits(bytes, 0x12AB, 4);
  EXPECT_EQ(std::string(bytes, bytes + 4), "12AB");
  WriteHexDigits(bytes, 0x1FE, 2);  // the low 8 bits
  EXPECT_EQ(std::string(bytes, bytes + 2), "FE");
  char16_t units[3];
  WriteHexDigitsWide(units, 0xBC, 3);
  EXPECT_EQ(std::u16string(units, units + 3), u"0BC");
}

TEST(DataEscaping, Code128Family) {
  for (std::int32_t id = 0; id <= kBarcodeLast; ++id) {
    const bool expected = id == 7 || id == 8 || id == 9 || id == 11 || id == 12 || id == 26 ||
                          id == 29 || id == 34 || id == 61 || id == 67;
    EXPECT_EQ(IsCode128Family(id), expected) << id;
  }
}

// ---- Code pages against Python's codecs ----

// What code_page_reference.py says of each upper byte: its UTF-16 unit and UTF-8 bytes, or
// nothing for an undefined byte.
struct ReferenceByte {
  bool defined;
  char16_t unit;
  std::string utf8;
};

std::map<int, ReferenceByte> ReadReference(unsigned code_page, bool* ran) {
  *ran = false;
  std::map<int, ReferenceByte> bytes;
  if (std::FILE* probe = std::fopen(kPython, "r")) {
    std::fclose(probe);
  } else {
    return bytes;
  }
  std::string output;
  const std::string script =
      std::string(PELLA_FIXTURES_DIR) + "/../driver/elements/code_page_reference.py";
  const int status = test::RunCommand(
      std::string(kPython) + " " + script + " " + std::to_string(code_page), &output);
  EXPECT_EQ(status, 0) << output;
  std::istringstream lines(output);
  std::string byte_hex, unit_hex, utf8_hex;
  while (lines >> byte_hex >> unit_hex) {
    ReferenceByte reference{};
    if (unit_hex != "undefined") {
      lines >> utf8_hex;
      reference.defined = true;
      reference.unit = static_cast<char16_t>(std::stoi(unit_hex, nullptr, 16));
      for (std::size_t i = 0; i + 1 < utf8_hex.size(); i += 2)
        reference.utf8.push_back(static_cast<char>(std::stoi(utf8_hex.substr(i, 2), nullptr, 16)));
    }
    bytes[std::stoi(byte_hex, nullptr, 16)] = reference;
  }
  EXPECT_EQ(bytes.size(), 128u) << output;
  *ran = true;
  return bytes;
}

// EscapingType 4 writes each upper byte as Python's UTF-8 of it, with the driver's exceptions:
// the byte 0x80 is "[U:$20AC]" in every code page, a byte the code page leaves undefined is
// left out, and 0x9F of code page 1254 is left out although it is defined.
TEST_F(DataEscapingTest, Utf8TablesMatchPythonsCodecs) {
  const struct {
    std::int16_t charset;
    unsigned code_page;
  } kCharsets[] = {{0, 1252},   {161, 1253}, {162, 1254}, {177, 1255},
                   {178, 1256}, {186, 1257}, {204, 1251}, {238, 1250}};
  Constant(kParamEscapingType, kEscapingUtf8);
  for (const auto& c : kCharsets) {
    SCOPED_TRACE(c.code_page);
    bool ran = false;
    const std::map<int, ReferenceByte> reference = ReadReference(c.code_page, &ran);
    if (!ran) GTEST_SKIP() << "no " << kPython;
    FontRecord font{};
    font.code_page = c.charset;
    for (int b = 0x80; b <= 0xFF; ++b) {
      SCOPED_TRACE(b);
      unsigned char buffer[16] = {static_cast<unsigned char>(b)};
      const std::int32_t length = EscapeElementData(state(), buffer, 1, sizeof buffer, &font, 0);
      ASSERT_GE(length, 0);
      std::string expected = reference.at(b).utf8;
      if (b == 0x80) expected = "[U:$20AC]";
      if (c.code_page == 1254 && b == 0x9F) expected.clear();
      EXPECT_EQ(Hex(std::string(buffer, buffer + length)), Hex(expected));
    }
  }
}

// Unicode form 5 converts to the system's ANSI code page: for code pages 1250-1258 every
// character Python decodes from an upper byte comes back as that byte. Python refuses
// characters outside the code page; the driver writes '?' for them, as the system's conversion
// does without a best fit.
TEST_F(DataEscapingTest, AnsiFormMatchesPythonsCodecsForEveryCodePage) {
  // The process's ANSI code page comes back whatever the test ends with.
  struct RestoreAnsiCodePage {
    UINT code_page = GetACP();
    ~RestoreAnsiCodePage() { PlatformSetAnsiCodePage(code_page); }
  } restore;
  Constant(kParamEscapingType, kEscapingNone);
  const FontRecord font = MakeFont(kUnicodeAnsi);
  for (unsigned code_page = 1250; code_page <= 1258; ++code_page) {
    SCOPED_TRACE(code_page);
    bool ran = false;
    const std::map<int, ReferenceByte> reference = ReadReference(code_page, &ran);
    if (!ran) GTEST_SKIP() << "no " << kPython;
    ASSERT_TRUE(PlatformSetAnsiCodePage(code_page));
    std::u16string units;
    std::string expected;
    for (const auto& [byte, entry] : reference) {
      if (!entry.defined) continue;
      units.push_back(entry.unit);
      expected.push_back(static_cast<char>(byte));
    }
    units.push_back(u'\u4E00');  // in none of these code pages
    expected.push_back('?');
    std::string data = Wide(units);
    std::vector<unsigned char> buffer(data.begin(), data.end());
    const std::int32_t length =
        EscapeElementData(state(), buffer.data(), static_cast<std::int32_t>(buffer.size()),
                          static_cast<std::int32_t>(buffer.size()), &font, 0);
    ASSERT_GE(length, 0);
    EXPECT_EQ(Hex(std::string(buffer.begin(), buffer.begin() + length)), Hex(expected));
  }
}

}  // namespace
}  // namespace pella::driver
