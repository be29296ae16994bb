// Tests of the languages' field-data tables through EscapeElementData: each language's framing
// bytes and command characters in text, linear barcodes, Code 128 and the two-dimensional
// symbols, escaped or refused; the modes in which a family writes its control bytes as printable
// characters; and, per language, every byte once through the escape and back through a decoder
// written here from the manual, so that what is sent is always exactly the data or refused.
#include "driver/elements/field_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/elements/data_escaping.h"
#include "tests/driver/support/device_state_fixture.h"

namespace pella::driver {
namespace {

constexpr const char* kCannotCarry = "<cannot carry>";
constexpr unsigned char kFnc1 = 0xBC;  // FNC1 in Data Matrix element data

class FieldTablesTest : public test::TextDeviceStateTest {
 protected:
  // A switch of the family, whether the definition fixes it or the job's settings carry it.
  void Switch(int id, std::int32_t value) {
    Constant(id, value);
    Setting(id, value);
  }

  // The escaped data (barcode data, or text with a plain font for barcode 0), or kCannotCarry
  // with the data checked to be untouched.
  std::string Escape(std::int32_t type, std::int32_t barcode, const std::string& input,
                     std::int32_t kind = -1) {
    Constant(kParamEscapingType, type);
    FontRecord font{};
    const auto length = static_cast<std::int32_t>(input.size());
    std::vector<unsigned char> buffer(static_cast<std::size_t>(EscapeCapacityFor(length)) + 1);
    std::memcpy(buffer.data(), input.data(), input.size());
    const std::int32_t capacity = static_cast<std::int32_t>(buffer.size()) - 1;
    const FontRecord* text_font = barcode == kBarcodeText ? &font : nullptr;
    const std::int32_t result =
        kind < 0 ? EscapeElementData(state(), buffer.data(), length, capacity, text_font, barcode)
                 : EscapeFieldData(state(), buffer.data(), length, capacity, text_font, barcode,
                                   kind);
    if (result == kEscapeCannotCarry) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), input);
      return kCannotCarry;
    }
    EXPECT_GE(result, 0);
    return std::string(buffer.begin(), buffer.begin() + std::max(result, 0));
  }
};

struct FieldCase {
  std::int32_t type;
  std::int32_t barcode;
  std::string input;
  std::string expected;  // or kCannotCarry
  const char* name;
};

// clang-format off
const FieldCase kCases[] = {
  // ZPL: ^FH hex for ^ ~ \ and control bytes everywhere; > of Code 128 text as >0; the Data
  // Matrix escape character doubled, so that a literal ~1 and FNC1 differ.
  {1, kBarcodeText,       "a^XZ~JA",          "a\\5EXZ\\7EJA",        "ZPL text: ^XZ and ~JA"},
  {1, kBarcodeCode128,    "AB>:CD",           "AB>0:CD",              "ZPL Code 128: >: is no code set"},
  {1, kBarcodeCode128,    "x>5y",             "x>05y",                "ZPL Code 128: >5 is no code set"},
  {1, kBarcodeCode39,     ">",                ">",                    "ZPL Code 39 keeps >"},
  {1, kBarcodeQr,         "^FS\r\n",          "\\5EFS\\0D\\0A",       "ZPL QR"},
  {1, kBarcodeDataMatrix, "~1",               "\\7E\\7E1",            "ZPL Data Matrix: a literal ~1"},
  {1, kBarcodeDataMatrix, "\xBC" "1",         "\\7E11",               "ZPL Data Matrix: FNC1, then 1"},
  {1, kBarcodePdf417,     "\\",               "\\5C",                 "ZPL PDF417: the hex indicator"},
  // EPL: quote and backslash behind a backslash in every field; CR and LF end the line.
  {7, kBarcodeText,       "say \"hi\\\"",     "say \\\"hi\\\\\\\"",   "EPL text"},
  {7, kBarcodeQr,         "\"\\",             "\\\"\\\\",             "EPL QR"},
  {7, kBarcodeRss,        "\"",               "\\\"",                 "EPL DataBar"},
  {7, kBarcodeDataMatrix, "\"F1\"",           "\\\"F1\\\"",           "EPL Data Matrix: no function group"},
  {7, kBarcodeCode128,    "\"F1\"x\"",        "\"F1\"x\\\"",          "EPL Code 128: function group kept"},
  {7, kBarcodeCode128,    "\"F1\"F2\"",       "\"F1\"F2\\\"",         "EPL Code 128: a closing quote opens no group"},
  {7, kBarcodeCode128,    "\"F\"\"",          "\\\"F\\\"\\\"",    "EPL Code 128: a quote is no function"},
  {7, kBarcodeText,       "a\rP999",          kCannotCarry,           "EPL text: CR"},
  {7, kBarcodeCode39,     "A\nP999",          kCannotCarry,           "EPL Code 39: LF"},
  {7, kBarcodePdf417,     "\n",               kCannotCarry,           "EPL PDF417: LF"},
  // DPL: SOH, STX, CR and LF refused everywhere, & in Code 128 text; ^ and ~ carried.
  {14, kBarcodeText,      "a\x01#",           kCannotCarry,           "DPL text: SOH #, a reset"},
  {14, kBarcodeText,      "a\x02" "E",        kCannotCarry,           "DPL text: STX"},
  {14, kBarcodeCode39,    "A\rE\r",           kCannotCarry,           "DPL Code 39: CR"},
  {14, kBarcodeQr,        "A\n",              kCannotCarry,           "DPL QR: LF"},
  {14, kBarcodeCode128,   "A&G",              kCannotCarry,           "DPL Code 128: & is a function code"},
  {14, kBarcodeCode39,    "A&G",              "A&G",                  "DPL Code 39 carries &"},
  {14, kBarcodeText,      "^~&<",             "^~&<",                 "DPL text carries ^ ~ & <"},
  // SBPL: ESC and the other control bytes refused; printable characters carried.
  {15, kBarcodeText,      "a\x1BQ999",        kCannotCarry,           "SBPL text: ESC"},
  {15, kBarcodeCode128,   "A\x1BZ",           kCannotCarry,           "SBPL Code 128: ESC"},
  {15, kBarcodeQr,        "\x03",             kCannotCarry,           "SBPL QR: ETX"},
  {15, kBarcodeText,      "\x18",             kCannotCarry,           "SBPL text: CAN"},
  {15, kBarcodeText,      "^{}~@!",           "^{}~@!",               "SBPL text carries its alternate codes"},
  // IPL: STX, ETX, ESC and the other control bytes refused, and a control byte's name.
  {16, kBarcodeText,      "a\x03\x02R",       kCannotCarry,           "IPL text: ETX STX"},
  {16, kBarcodeCode39,    "A\x1B" "C",        kCannotCarry,           "IPL Code 39: ESC"},
  {16, kBarcodeText,      "\x17",             kCannotCarry,           "IPL text: ETB"},
  {16, kBarcodeText,      "a<ETX>R",          kCannotCarry,           "IPL text: the name of ETX"},
  {16, kBarcodeText,      "x<US>",            kCannotCarry,           "IPL text: the name of US, at the end"},
  {16, kBarcodeCode39,    "<ESC>",            kCannotCarry,           "IPL Code 39: the name of ESC"},
  {16, kBarcodeText,      "a;R;<C> <ETX <>",  "a;R;<C> <ETX <>",      "IPL text carries ; and other <"},
  // cab: line ends, ESC and [ as the character by its number; ; and , carried.
  {4,  kBarcodeText,      "a\r\nA 9\x1B.",     "a[U:$000D][U:$000A]A 9[U:$001B].", "cab text: CR LF ESC"},
  {4,  kBarcodeCode128,   "[U:FNC1];,",       "[U:$005B]U:FNC1];,",   "cab Code 128: a notation spelled in data"},
  {4,  kBarcodeQr,        "[DATE]\x7F",       "[U:$005B]DATE][U:$007F]", "cab QR: a clock field, DEL"},
  // Direct Protocol: the quote and control bytes leave the string as CHR$; NUL, and in Code 128
  // text the function characters 128-131, refused.
  {17, kBarcodeText,      "a\":KILL",         "a\"+CHR$(34)+\":KILL", "DP text: a quote"},
  {17, kBarcodeQr,        "\r\nRUN",          "\"+CHR$(13)+\"\"+CHR$(10)+\"RUN", "DP QR: CR LF"},
  {17, kBarcodeText,      std::string("a\0", 2), kCannotCarry,         "DP text: NUL"},
  {17, kBarcodeCode128,   "A\x80",            kCannotCarry,           "DP Code 128 text: FNC1"},
  {17, kBarcodeQr,        "A\x80",            "A\x80",                "DP QR carries 128"},
  // MPCL: the packet's own characters and control bytes as ~ and three digits.
  {8,  kBarcodeText,      "{B,1|}^\"",        "~123B,1~124~125~094~034", "MPCL text: packet framing"},
  {8,  kBarcodeCode128,   "\r\n~1",           "~013~010~1261",        "MPCL Code 128: line ends, tilde"},
  {8,  kBarcodeCode128,   "A\x86",            kCannotCarry,           "MPCL Code 128 text: FNC1"},
  // Domino: { doubled, control bytes refused.
  {18, kBarcodeText,      "{I:1,4,1,0,0}}",   "{{I:1,4,1,0,0}}",      "Domino: a field specification"},
  {18, kBarcodeText,      "a\x1BP9\r",        kCannotCarry,           "Domino: ESC and CR"},
};
// clang-format on

TEST_F(FieldTablesTest, FramingBytesOfEachLanguage) {
  for (const FieldCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Escape(c.type, c.barcode, c.input), c.expected);
  }
}

// Code 128 already in the printer's notation keeps its codes: ZPL's >8 is FNC1, and EPL's "F1"
// group stays wherever it stands.
TEST_F(FieldTablesTest, NotationDataKeepsTheLanguagesCodes) {
  EXPECT_EQ(Escape(1, kBarcodeCode128, ">:AB>8CD", kFieldNotation), ">:AB>8CD");
  EXPECT_EQ(Escape(1, kBarcodeCode128, ">:A^", kFieldNotation), ">:A\\5E");
  EXPECT_EQ(Escape(7, kBarcodeCode128, "\"F1\"AB", kFieldNotation), "\"F1\"AB");
  EXPECT_EQ(Escape(7, kBarcodeCode128, "A\n", kFieldNotation), kCannotCarry);
  // cab's notation wrote its data itself; Direct Protocol's function characters are bytes.
  EXPECT_EQ(Escape(4, kBarcodeCode128, "[U:CODEB]A[U:FNC1][U:$005B]", kFieldNotation),
            "[U:CODEB]A[U:FNC1][U:$005B]");
  EXPECT_EQ(Escape(17, kBarcodeCode128, "A\x80\"", kFieldNotation), "A\x80\"+CHR$(34)+\"");
  EXPECT_EQ(Escape(8, kBarcodeCode128, "A\x86|", kFieldNotation), "A~134~124");
}

struct ModeCase {
  std::int32_t type;
  std::int32_t printer_type;
  int setting;            // the parameter that turns the control names on
  std::string character;  // carried without it, refused with it
  const char* name;
};

const ModeCase kModeCases[] = {
    {14, 100, kParamSwitch2, "^", "DPL alternate SOH"},
    {14, 109, kParamSwitch2, "~", "DPL alternate STX"},
    {14, 105, kParamConstPar1, "~", "DPL alternate STX alone"},
    {15, 1, kParamSwitch5, "^", "SBPL alternate ESC"},
    {15, 12, kParamSwitch5, "{", "SBPL alternate STX"},
    {15, 1, kParamSwitch5, "}", "SBPL alternate ETX"},
    {15, 1, kParamSwitch5, "~", "SBPL alternate NUL"},
    {15, 1, kParamSwitch5, "@", "SBPL alternate ENQ (a status request, as in an e-mail address)"},
    {15, 1, kParamSwitch5, "!", "SBPL alternate CAN"},
};

TEST_F(FieldTablesTest, AlternateControlCodesAreRefusedOnlyWhileTheFamilyWritesThem) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.name);
    Constant(kParamPrinterType, c.printer_type);
    Switch(c.setting, 0);
    EXPECT_EQ(Escape(c.type, kBarcodeText, "a" + c.character), "a" + c.character);
    Switch(c.setting, 1);
    EXPECT_EQ(Escape(c.type, kBarcodeText, "a" + c.character), kCannotCarry);
    Switch(c.setting, 0);
  }
  // Another printer type with the same switch set writes no names.
  Constant(kParamPrinterType, 200);
  Switch(kParamSwitch2, 1);
  EXPECT_EQ(Escape(14, kBarcodeText, "^~"), "^~");
}

TEST_F(FieldTablesTest, RefusalNamesTheByteAndTheLanguage) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Escape(14, kBarcodeText, "ok\rE"), kCannotCarry);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("0x0D"), std::string::npos) << said;
  EXPECT_NE(said.find("CR"), std::string::npos) << said;
  EXPECT_NE(said.find("DPL"), std::string::npos) << said;
}

// Text of a Unicode font is converted first; its bytes still go into the language's field.
TEST_F(FieldTablesTest, UnicodeTextPassesTheTableAfterItsConversion) {
  struct UnicodeCase {
    std::int32_t type;
    std::int16_t form;      // UnicodeEncoding: 1 UTF-16LE, 2 UTF-8, 5 ANSI
    std::u16string text;
    std::string expected;  // or kCannotCarry
    const char* name;
  };
  const UnicodeCase cases[] = {
      {1, 2, u"a^\u00E9", "a\\5E\\C3\\A9", "ZPL UTF-8: ^ and both bytes of e acute as hex"},
      {7, 2, u"\"\u00E9", "\\\"\xC3\xA9", "EPL UTF-8: the quote escaped"},
      {14, 5, u"a\rE", kCannotCarry, "DPL ANSI: CR"},
      {16, 1, u"A", kCannotCarry, "IPL UTF-16: its NUL bytes are control bytes"},
      {7, 1, u"\u2222", kCannotCarry, "EPL UTF-16: a unit holding quotes"},
  };
  for (const UnicodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Constant(kParamEscapingType, c.type);
    FontRecord font{};
    font.unicode = 1;
    font.unicode_encoding = c.form;
    std::string input;
    for (char16_t unit : c.text) {
      input.push_back(static_cast<char>(unit & 0xFF));
      input.push_back(static_cast<char>(unit >> 8));
    }
    const auto length = static_cast<std::int32_t>(input.size());
    std::vector<unsigned char> buffer(static_cast<std::size_t>(EscapeCapacityFor(length)));
    std::memcpy(buffer.data(), input.data(), input.size());
    const std::int32_t result =
        EscapeElementData(state(), buffer.data(), length, static_cast<std::int32_t>(buffer.size()),
                          &font, kBarcodeText);
    EXPECT_EQ(result < 0 ? kCannotCarry : std::string(buffer.begin(), buffer.begin() + result),
              c.expected);
  }
}

// ---- Round trips ----
//
// Decoders of the languages' field data, written from the manuals apart from the tables: what
// the printer makes of the bytes sent. A decoder returns false for bytes the printer would read
// as something else than data.

// ZPL: ^FH\ turns \hh into a byte first; then Code 128 reads >0 as >, Data Matrix ~~ as ~ and
// ~1 as FNC1. A bare ^ or ~ is a command.
bool DecodeZpl(const std::string& sent, std::int32_t barcode, std::string* data) {
  std::string field;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(sent[i]);
    if (c == '^' || c == '~') return false;
    if (c != '\\') {
      field += sent[i];
      continue;
    }
    if (i + 2 >= sent.size() || !std::isxdigit(static_cast<unsigned char>(sent[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(sent[i + 2])))
      return false;
    field += static_cast<char>(std::stoi(sent.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  data->clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (IsCode128Family(barcode) && field[i] == '>') {
      if (i + 1 >= field.size() || field[i + 1] != '0') return false;
      *data += '>';
      ++i;
    } else if (barcode == kBarcodeDataMatrix && field[i] == '~') {
      if (i + 1 >= field.size()) return false;
      if (field[i + 1] == '~') *data += '~';
      else if (field[i + 1] == '1') *data += static_cast<char>(kFnc1);
      else return false;
      ++i;
    } else {
      *data += field[i];
    }
  }
  return true;
}

// EPL: quoted data; \x is x, a bare quote ends the data, CR and LF end the line.
bool DecodeEpl(const std::string& sent, std::int32_t, std::string* data) {
  data->clear();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '"' || sent[i] == '\r' || sent[i] == '\n') return false;
    if (sent[i] == '\\') {
      if (++i >= sent.size()) return false;
    }
    *data += sent[i];
  }
  return true;
}

// DPL, SBPL and IPL take the data as it is, up to their framing bytes.
bool DecodeRaw(const std::string& sent, const std::string& framing, std::string* data) {
  for (char c : sent)
    if (framing.find(c) != std::string::npos) return false;
  *data = sent;
  return true;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The value of `count` digits of `base` (10 or 16) at s[at], -1 when they are not there.
int DigitsAt(const std::string& s, std::size_t at, std::size_t count, int base) {
  if (at + count > s.size()) return -1;
  for (std::size_t k = at; k < at + count; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    if (base == 16 ? !std::isxdigit(c) : !std::isdigit(c)) return -1;
  }
  return std::stoi(s.substr(at, count), nullptr, base);
}

// cab: [U:$hhhh] is the character of that number; a bare [ starts another notation, and control
// bytes end the line or start a command.
bool DecodeCab(const std::string& sent, std::int32_t, std::string* data) {
  data->clear();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(sent[i]))) return false;
    if (sent[i] != '[') {
      *data += sent[i];
      continue;
    }
    const int code = sent.compare(i, 6, "[U:$00") == 0 ? DigitsAt(sent, i + 6, 2, 16) : -1;
    if (code < 0 || i + 8 >= sent.size() || sent[i + 8] != ']') return false;
    *data += static_cast<char>(code);
    i += 8;
  }
  return true;
}

// Direct Protocol: the data stands inside "..."; a string expression joins strings and CHR$(n)
// with +. A control byte inside a string ends the line or is no printable character.
bool DecodeDirectProtocol(const std::string& sent, std::int32_t, std::string* data) {
  const std::string expression = "\"" + sent + "\"";
  data->clear();
  for (std::size_t i = 0; i < expression.size();) {
    if (expression[i] == '"') {
      const std::size_t end = expression.find('"', i + 1);
      if (end == std::string::npos) return false;
      for (std::size_t k = i + 1; k < end; ++k)
        if (IsControl(static_cast<unsigned char>(expression[k]))) return false;
      *data += expression.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (expression.compare(i, 5, "CHR$(") == 0) {
      const std::size_t end = expression.find(')', i);
      if (end == std::string::npos) return false;
      const int code = std::stoi(expression.substr(i + 5, end - i - 5));
      if (code < 1 || code > 255) return false;
      *data += static_cast<char>(code);
      i = end + 1;
    } else {
      return false;
    }
    if (i < expression.size() && expression[i++] != '+') return false;
  }
  return true;
}

// MPCL: ~ and three digits is a byte; the packet's own characters and control bytes act as such.
bool DecodeMpcl(const std::string& sent, std::int32_t, std::string* data) {
  data->clear();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(sent[i])) ||
        std::string("{|}^\"").find(sent[i]) != std::string::npos)
      return false;
    if (sent[i] != '~') {
      *data += sent[i];
      continue;
    }
    const int code = DigitsAt(sent, i + 1, 3, 10);
    if (code < 0) return false;
    *data += static_cast<char>(code);
    i += 3;
  }
  return true;
}

// Domino: {{ is a brace, a single { opens a field; control bytes frame the records.
bool DecodeDomino(const std::string& sent, std::int32_t, std::string* data) {
  data->clear();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(sent[i]))) return false;
    if (sent[i] == '{' && (i + 1 >= sent.size() || sent[++i] != '{')) return false;
    *data += sent[i];
  }
  return true;
}

struct RoundTripCase {
  std::int32_t type;
  bool (*decode)(const std::string& sent, std::int32_t barcode, std::string* data);
  std::string refused;  // the bytes the language cannot carry in any field
  const char* name;
  bool ascii_only = false;  // bytes above 127 are re-encoded (UTF-8), not round-tripped here
};

std::string ControlBytes() {
  std::string bytes;
  for (int b = 0; b < 0x20; ++b) bytes += static_cast<char>(b);
  return bytes;
}

const RoundTripCase kRoundTrips[] = {
    {1, DecodeZpl, "", "ZPL"},
    {7, DecodeEpl, "\r\n", "EPL"},
    {14, [](const std::string& s, std::int32_t, std::string* d) {
       return DecodeRaw(s, std::string("\x01\x02\r\n", 4), d);
     }, std::string("\x01\x02\r\n", 4), "DPL"},
    {15, [](const std::string& s, std::int32_t, std::string* d) {
       return DecodeRaw(s, ControlBytes(), d);
     }, ControlBytes(), "SBPL"},
    {16, [](const std::string& s, std::int32_t, std::string* d) {
       return DecodeRaw(s, ControlBytes(), d);
     }, ControlBytes(), "IPL"},
    {4, DecodeCab, "", "cab", true},
    {17, DecodeDirectProtocol, std::string("\0", 1), "Direct Protocol"},
    {8, DecodeMpcl, "", "MPCL"},
    {18, DecodeDomino, ControlBytes() + "\x7F", "Domino"},
};

// Every byte between two letters, in text and in each kind of barcode: sent so that the printer
// reads exactly it back, or refused when the language cannot carry it.
TEST_F(FieldTablesTest, EveryByteRoundTripsOrIsRefused) {
  const std::int32_t barcodes[] = {kBarcodeText, kBarcodeCode39, kBarcodeCode128,
                                   kBarcodeQr, kBarcodeDataMatrix, kBarcodePdf417};
  for (const RoundTripCase& c : kRoundTrips) {
    for (std::int32_t barcode : barcodes) {
      for (int b = 0; b < 256; ++b) {
        // FNC1 is the one byte of Data Matrix data with a meaning of its own.
        if (barcode == kBarcodeDataMatrix && b == kFnc1 && c.type != 1) continue;
        if (c.ascii_only && b > 127) continue;
        SCOPED_TRACE(std::string(c.name) + " barcode " + std::to_string(barcode) + " byte " +
                     std::to_string(b));
        const std::string input = std::string("a") + static_cast<char>(b) + "b";
        const std::string sent = Escape(c.type, barcode, input);
        const bool language_refuses = c.refused.find(static_cast<char>(b)) != std::string::npos;
        const bool code128_ampersand = c.type == 14 && b == '&' && IsCode128Family(barcode);
        // Bytes Code 128 data reads as function characters: Direct Protocol's 128-131, MPCL's
        // 128-134.
        const bool code128_function =
            IsCode128Family(barcode) && b >= 0x80 &&
            ((c.type == 17 && b <= 0x83) || (c.type == 8 && b <= 0x86));
        if (language_refuses || code128_ampersand || code128_function) {
          EXPECT_EQ(sent, kCannotCarry);
          continue;
        }
        std::string back;
        ASSERT_NE(sent, kCannotCarry);
        ASSERT_TRUE(c.decode(sent, barcode, &back)) << sent;
        EXPECT_EQ(back, input) << sent;
      }
    }
  }
}

}  // namespace
}  // namespace pella::driver
