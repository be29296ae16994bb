// Tests of the printer-side fields: date/time pictures, clock references in element text, the
// printer's numbering of variables, field expressions built from variable markers, and FNC1.
#include "driver/elements/date_time_fields.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "tests/driver/support/device_state_fixture.h"

namespace pella::driver {
namespace {

// A picture list over rows the test owns.
struct Pictures {
  explicit Pictures(const std::vector<std::string>& texts) : rows(texts.size()) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      std::memcpy(rows[i].text, texts[i].data(), std::min<std::size_t>(texts[i].size(), 32));
    list.entries = rows.data();
    list.count = static_cast<std::int32_t>(rows.size());
  }
  std::vector<DateTimePicture> rows;
  PictureList list{};
};

std::string Utf16(std::string_view ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

struct PictureCase {
  std::string text;
  bool unicode;
  std::string expected;
  const char* name;
};

TEST(MapDateTimePicture, PictureTable) {
  const std::string full_row = std::string(30, 'N') + "|X";  // 32 characters, no NUL
  const Pictures pictures({"HH:MM|%H:%M~", "DD/MM/YYYY|%d/%m/%Y~", full_row, "|empty name"});
  const PictureCase kCases[] = {
      {"HH:MM", false, "%H:%M~", "exact name"},
      {"HH:MMabc", false, "%H:%M~", "three more characters: second try"},
      {"HH:MMa", false, "HH:MMa", "one more character: no match"},
      {"HH:M", false, "HH:M", "a shorter name does not match"},
      {"DD/MM/YYYY", false, "%d/%m/%Y~", "second row"},
      {std::string(30, 'N'), false, "X", "a row that fills its 32 characters"},
      {std::string(31, 'N'), false, std::string(31, 'N'), "longer than any name"},
      {"", false, "", "empty text names no picture, not the row with an empty name"},
      {Utf16("HH:MM"), true, "%H:%M~", "UTF-16 compared in ANSI"},
      {Utf16("HH:MMabc"), true, "%H:%M~", "UTF-16, second try"},
      {"HH:MM", true, "%H:%M~", "Unicode flag but byte text"},
      {Utf16("XX"), true, Utf16("XX"), "UTF-16 without a match comes back as it was"},
  };
  for (const PictureCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapDateTimePicture(pictures.list, c.text, c.unicode), c.expected);
  }
  EXPECT_EQ(MapDateTimePicture(PictureList{}, "HH:MM", false), "HH:MM");
}

// One variable record as the label application's table keeps it.
struct VariableSpec {
  std::int16_t id;
  std::int16_t kind;
  std::string default_text;
  std::string data;
  std::string name;
  std::int16_t format;
};

class VariableFieldsTest : public test::TextDeviceStateTest {
 protected:
  VariableFieldsTest()
      : TextDeviceStateTest({{"DatePictures", "NumPictures", "1"},
                             {"DatePictures", "Picture0", "DD/MM/YYYY|%d/%m/%Y~"},
                             {"TimePictures", "NumPictures", "1"},
                             {"TimePictures", "Picture0", "HH:MM|%H:%M~"}}) {}
  void TearDown() override { state()->variables = VariableTable{}; }

  void SetVariables(const std::vector<VariableSpec>& specs) {
    rows_.assign(specs.size() * kVariableRowSize, 0);
    for (std::size_t i = 0; i < specs.size(); ++i) {
      unsigned char* row = rows_.data() + i * kVariableRowSize;
      const VariableSpec& v = specs[i];
      StoreU16(row + kVariableRowKind, static_cast<std::uint16_t>(v.kind));
      StoreU16(row + kVariableRowId, static_cast<std::uint16_t>(v.id));
      std::memcpy(row + kVariableRowName, v.name.data(), v.name.size());
      std::memcpy(row + kVariableRowDefault, v.default_text.data(), v.default_text.size());
      std::memcpy(row + kVariableRowData, v.data.data(), v.data.size());
      StoreU16(row + kVariableRowFormat, static_cast<std::uint16_t>(v.format));
    }
    state()->variables.block = rows_.data();
    state()->variables.rows = static_cast<std::int32_t>(specs.size());
  }

  // The text after ReplaceClockReferences in a buffer of `size` bytes; *replaced gets the result.
  std::string Replace(std::string text, std::int32_t size, bool unicode = false,
                      bool* replaced = nullptr) {
    std::vector<char> buffer(static_cast<std::size_t>(size));
    std::memcpy(buffer.data(), text.data(), std::min<std::size_t>(text.size(), buffer.size()));
    std::int32_t length = static_cast<std::int32_t>(text.size());
    const bool result = ReplaceClockReferences(state(), buffer.data(), &length, size, unicode);
    if (replaced) *replaced = result;
    EXPECT_GE(length, 0);
    EXPECT_LT(length, size);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
  }

  std::string Field(std::string_view text) {
    std::string output = "untouched";
    BuildVariableFieldText(state(), text, &output);
    return output;
  }

  std::vector<unsigned char> rows_;
};

// A variable marker of the label application for the id.
std::string Marker(int id) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02d", id);
  return std::string("\x1B\x1B#003X") + digits;
}

TEST_F(VariableFieldsTest, ClockReferencesBecomePictureCodes) {
  SetVariables({{7, kVariableDateTime, "DD/MM/YYYY", "", "", 6},
                {5, kVariableDateTime, "HH:MM", "", "", 7},
                {6, kVariableDateTime, "plain", "", "", 7}});
  bool replaced = false;
  EXPECT_EQ(Replace("A\x1B##007B", 64, false, &replaced), "A%d/%m/%Y~B");
  EXPECT_TRUE(replaced);
  // The time table; a value that names no picture is data, never put in place of a reference.
  EXPECT_EQ(Replace("\x1B##005\x1B##006", 64), "%H:%M~\x1B##006");
  EXPECT_EQ(Replace("\x1B##008", 64, false, &replaced), "\x1B##008");  // no variable 8
  EXPECT_FALSE(replaced);
  EXPECT_EQ(Replace("\x1B##00", 64), "\x1B##00");  // digits cut off

  Constant(kParamEscapingType, 2);
  EXPECT_EQ(Replace("\x1B####007", 64), "%d/%m/%Y~");
  EXPECT_EQ(Replace("\x1B##007", 64), "\x1B##007");
  Constant(kParamEscapingType, 0);
  Constant(kParamAdvancedDlg, 249);
  EXPECT_EQ(Replace("\\1B##005", 64), "%H:%M~");
  EXPECT_EQ(Replace(">5>791##>6005>;", 64, true), "%H:%M~");
}

// A code that would make the text reach the buffer's size stops the replacing; the text stays
// whole.
TEST_F(VariableFieldsTest, ClockReplacementStaysInsideTheBuffer) {
  SetVariables({{7, kVariableDateTime, "DD/MM/YYYY", "", "", 6}});
  EXPECT_EQ(Replace("\x1B##007", 10), "%d/%m/%Y~");
  EXPECT_EQ(Replace("\x1B##007", 9), "\x1B##007");
  EXPECT_EQ(Replace("\x1B##007\x1B##007", 16), "%d/%m/%Y~\x1B##007");
  // A text that fills its buffer keeps every byte.
  char full[6] = {'A', 'B', 'C', 'D', 'E', 'F'};
  std::int32_t length = 6;
  EXPECT_FALSE(ReplaceClockReferences(state(), full, &length, 6, false));
  EXPECT_EQ(length, 6);
}

// The removals of the Unicode family read no byte past the length and never take it below 0.
TEST_F(VariableFieldsTest, ByteRemovalsStayWithinTheText) {
  Constant(kParamAdvancedDlg, 249);
  char text[8] = "x>5";
  std::int32_t length = 2;  // the 5 lies past the text
  ReplaceClockReferences(state(), text, &length, sizeof text, true);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(std::string(text, 2), "x>");

  std::int32_t negative = -4;
  EXPECT_FALSE(ReplaceClockReferences(state(), text, &negative, sizeof text, true));
  EXPECT_EQ(negative, 0);
  EXPECT_EQ(Replace(">5>6>9>:>;", 16, true), "");
}

TEST_F(VariableFieldsTest, PrinterVariableNumbers) {
  SetVariables({{4, kVariableCounter, "", "", "", 0},
                {3, kVariableExpression, "", "", "", 0},
                {9, kVariableCounter, "", "", "", 0},
                {3, kVariablePrompted, "", "", "", 0},
                {2, kVariableField, "", "", "", 0}});
  EXPECT_EQ(GetPrinterVariableNumber(state(), 9, true), 2);  // the row index
  EXPECT_EQ(GetPrinterVariableNumber(state(), 3, true), 3);  // kind 321 skipped
  EXPECT_EQ(GetPrinterVariableNumber(state(), 1, true), -1);
  Constant(kParamAdvancedDlg, 203);
  EXPECT_EQ(GetPrinterVariableNumber(state(), 9, true), 1);   // second counter
  EXPECT_EQ(GetPrinterVariableNumber(state(), 9, false), 2);  // without the family flag
  EXPECT_EQ(GetPrinterVariableNumber(state(), 2, true), 0);   // first field variable
  Constant(kParamAdvancedDlg, 502);
  EXPECT_EQ(GetPrinterVariableNumber(state(), 3, true), 1);  // kind 321 counts on 502
  EXPECT_EQ(GetVariableType(state(), 3), kVariableExpression);
  EXPECT_EQ(GetVariableType(state(), 8), -1);
  EXPECT_EQ(GetVariableSubtype(state(), 8), -1);
  EXPECT_EQ(CountVariablesOfType(state(), 77, kVariableCounter), 1);  // all rows
  EXPECT_EQ(CountVariablesOfType(state(), 4, kVariableField), -1);
}

TEST_F(VariableFieldsTest, QuotedFieldExpressions) {
  Constant(kParamAdvancedDlg, 203);
  SetVariables({{4, kVariableCounter, "", "", "", 0},
                {9, kVariableCounter, "", "", "", 0},
                {5, kVariablePrompted, "", "", "", 0},
                {6, kVariableDateTime, "", "", "", 6},
                {7, kVariableDateTime, "", "", "", 7},
                {8, kVariableDateTime, "", "", "", 1}});
  EXPECT_EQ(Field("AB" + Marker(9) + "CD"), "\"AB\"C1\"CD\"");
  EXPECT_EQ(Field(Marker(5) + Marker(6) + Marker(7) + Marker(8) + Marker(1)), "V00TDTTT");
  // Eight characters from the marker on: the marker and the character after it drop.
  EXPECT_EQ(Field("AB\x1B\x1B#003X7"), "\"AB\"\"7\"");
  EXPECT_EQ(Field(""), "");
}

// The literals of an expression are the printer's quoted data, escaped as its text is; a byte
// the language cannot carry there (EPL: a line end) builds no expression.
TEST_F(VariableFieldsTest, ExpressionLiteralsInTheLanguagesEscape) {
  Constant(kParamAdvancedDlg, 203);
  Constant(kParamEscapingType, 7);
  SetVariables({{4, kVariableCounter, "", "", "", 0}});
  EXPECT_EQ(Field("a\"b\\" + Marker(4) + "\"P9"), "\"a\\\"b\\\\\"C0\"\\\"P9\"");
  std::string output = "untouched";
  EXPECT_FALSE(BuildVariableFieldText(state(), "x\nP99" + Marker(4), &output));
  EXPECT_EQ(output, "untouched");
}

TEST_F(VariableFieldsTest, PlusFieldExpressions) {
  Constant(kParamAdvancedDlg, 209);
  SetVariables(
      {{4, kVariablePrompted, "", "DATA", "NAME", 0}, {5, kVariablePrompted, "", "", "NAME5", 0}});
  EXPECT_EQ(Field("A#\xBC" + Marker(4) + "B#\xBC"), "\"A##\xBC<FNC1>\"+DATA+\"B#\xBC\"");
  EXPECT_EQ(Field(Marker(5) + Marker(3)), "NAME5");  // name without data; 3 does not exist
  EXPECT_EQ(Field("plain#"), "\"plain#\"");
}

TEST_F(VariableFieldsTest, AmpersandFieldExpressions) {
  Constant(kParamAdvancedDlg, 502);
  SetVariables({{4, kVariableCounter, "", "", "", 0},
                {2, kVariableDateTime, "", "", "", 6},
                {1, kVariableField, "", "", "", 0}});
  EXPECT_EQ(Field("AB" + Marker(4)), "FAB\x0B&VCCNT000\x0B");
  EXPECT_EQ(Field(Marker(2) + Marker(1) + "\xBC"), "VDDT001\x0B&VIIN002\x0B&F\\<FNC1>\x0B");
}

TEST_F(VariableFieldsTest, OtherPrintersLeaveTheOutputUntouched) {
  EXPECT_EQ(Field("AB" + Marker(4)), "untouched");
}

TEST_F(VariableFieldsTest, EscapeFnc1ByFamily) {
  auto escape = [this](std::string_view input, std::int32_t size, std::int32_t* consumed) {
    std::vector<unsigned char> output(static_cast<std::size_t>(size));
    const std::int32_t length =
        EscapeFnc1(state(), reinterpret_cast<const unsigned char*>(input.data()),
                   static_cast<std::int32_t>(input.size()), output.data(), size, consumed);
    return std::string(output.begin(), output.begin() + length);
  };
  std::int32_t consumed = 0;
  EXPECT_EQ(escape("#\xBC", 16, &consumed), "#\xBC");  // other printers copy
  Constant(kParamAdvancedDlg, 209);
  EXPECT_EQ(escape("#", 16, &consumed), "##");
  EXPECT_EQ(escape("a\xBC", 16, &consumed), "a<FNC1>");
  EXPECT_EQ(escape("a\xBC", 6, &consumed), "a");  // the expansion does not fit
  EXPECT_EQ(consumed, 1);
  Constant(kParamAdvancedDlg, 203);
  EXPECT_EQ(escape("\xBC#", 16, &consumed), "\"F1\"#");
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(escape("", 16, &consumed), "");
}

}  // namespace
}  // namespace pella::driver
