// DominoData and DominoMsg: the message and the header of the current element, from its own text
// or, for an element bound to a counter, date or time variable, from the field text built from
// the variable and the element descriptor.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/record_fields.h"
#include "driver/core/variable_table.h"
#include "driver/templates/template_functions.h"
#include "tests/driver/templates/domino_header.h"
#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl::test {
namespace {

using namespace domino;

const std::vector<pella::test::IniKey> kDefinition = {
    {"DatePictures", "NumPictures", "1"},
    {"DatePictures", "Picture0", "dd.MM.yy|DD.OO.YY"},
    {"TimePictures", "NumPictures", "1"},
    {"TimePictures", "Picture0", "HH:mm|HH:MM"},
};

class TemplateDominoFunctionsTest : public TemplateTest {
 protected:
  void SetUp() override {
    state_.reset(pella::test::MakeTestDeviceState(file_.Load()));
    ASSERT_NE(state_, nullptr);
  }

  // One variable as the page protocol stores it: id, kind, size, default value, prefix, suffix.
  struct Variable {
    std::int16_t id, kind, size;
    std::string value, prefix, suffix;
  };
  void SetVariables(const std::vector<Variable>& rows) {
    state()->variables.announced = static_cast<std::int32_t>(rows.size());
    ASSERT_TRUE(driver::AllocVariableTable(state()));
    for (const Variable& row : rows) {
      unsigned char record[driver::kVariableLongForm] = {};
      StoreU16(record, driver::kVariableLongForm);
      StoreU16(record + 2, static_cast<std::uint16_t>(row.size));
      StoreU16(record + 4, static_cast<std::uint16_t>(row.kind));
      StoreU16(record + 9, static_cast<std::uint16_t>(row.id));
      std::memcpy(record + driver::kVariableDefault.offset, row.value.data(), row.value.size());
      std::memcpy(record + driver::kVariablePrefix.offset, row.prefix.data(), row.prefix.size());
      std::memcpy(record + driver::kVariableSuffix.offset, row.suffix.data(), row.suffix.size());
      ASSERT_TRUE(driver::StoreVariableRecord(state(), record, sizeof record));
    }
  }
  // The element being emitted: its id, text sub-kind, counter step and count, date offsets.
  void Describe(std::int32_t id, std::int32_t kind, std::int32_t step = 0, std::int32_t count = 0,
                std::int32_t days = 0, std::int32_t months = 0) {
    driver::ElementDescriptor& element = state()->element_descriptor;
    element.element_id = id;
    element.text_kind = kind;
    element.counter_step = step;
    element.counter_count = count;
    element.date_offsets[0] = days;
    element.date_offsets[1] = months;
  }
  std::string Built() {
    char text[kDominoElementTextSize];
    return std::string(
        text, static_cast<std::size_t>(BuildDominoElementText(state(), text, sizeof text)));
  }

  pella::test::TextDefinitionFile file_{pella::test::TextDefinition(kDefinition)};
};

TEST_F(TemplateDominoFunctionsTest, ElementDataIsEncoded) {
  SetData("Batch {I:1,4,1,0,0}");
  EXPECT_EQ(Expand("{DominoData()}|{DominoMsg()}").bytes,
            "Batch 0001|" + Counter(Header(), 7, 4, "000000001", 0, 0));
  SetData("");
  EXPECT_EQ(Expand("{DominoData()}|{DominoMsg()}").bytes, "|" + Header()) << "no element data";
}

// A message that the header could not describe, or that would pass the value's area, is an
// error, never a header pointing at the wrong characters.
TEST_F(TemplateDominoFunctionsTest, MessagesTheHeaderCannotDescribeAreErrors) {
  const std::string kCases[] = {
      "{I:1,300,1,0,0}",                 // a counter wider than one byte
      "{FP:name,6000}",                  // a fill wider than the area
      std::string(300, '.') + "{T:DD}",  // a field beyond position 255
      std::string(5401, '.'),            // plain text longer than the area
  };
  for (const std::string& text : kCases) {
    SCOPED_TRACE(text.substr(0, 20));
    SetData(text);
    EXPECT_EQ(Expand("{DominoData()}").error, kTemplateErrorOverflow);
    EXPECT_EQ(Expand("{DominoMsg()}").error, kTemplateErrorOverflow);
  }
  SetData(std::string(5400, '.'));
  EXPECT_EQ(Expand("{LEN(DominoData())}").bytes, "5400") << "a message that fills the area";
}

// An element bound to a variable (by its element id) gets its field text from the variable.
// The counter's field is written start, width, end value (the nines), step, count and read
// back in the parser's order start, width, step, value A, value B: the nines are the step
// (saturated to nine digits), the descriptor's step value A and its count value B.
TEST_F(TemplateDominoFunctionsTest, FieldsBuiltFromTheBoundVariable) {
  SetVariables({{5, 316, 4, "7", "No ", "!"},
                {6, 316, 20, "12", "", ""},
                {7, 317, 8, "dd.MM.yy", "Best before ", ""},
                {8, 317, 5, "HH:mm", "", " h"},
                {9, 310, 5, "plain", "", ""}});
  SetData("element data");
  struct Case {
    std::int32_t id, kind, step, count, days, months;
    std::string built, message, header;
    const char* name;
  };
  const std::string counter = Counter(Header(), 4, 4, "000009999", 2, 3);
  const std::string wide = Counter(Header(), 1, 20, "999999999", 1, 0);
  const std::string dated = Text(Header(), 13, 8);
  const std::string by_days = Barcode(Header(), 1, 13, 8, 'D', "003");
  const std::string by_months = Barcode(Header(), 1, 13, 8, 'M', "002");
  const std::string timed = Text(Header(), 1, 5);
  // clang-format off
  const Case kCases[] = {
      {5, 0, 2, 3, 0, 0, "No {I:7,4,9999,2,3}!", "No 0007!", counter, "a counter"},
      {6, 0, 1, 0, 0, 0, "{I:12,20,99999999999999,1,0}", "00000000000000000012", wide,
       "fourteen nines at most, and they saturate"},
      {7, 2, 0, 0, 0, 0, "Best before {T:\"DD.OO.YY\"}", "Best before EF.GH.IJ", dated,
       "a date picture"},
      {7, 2, 0, 0, 3, 0, "Best before {SB1:\"DD.OO.YY\",D,3}", "Best before EF.GH.IJ", by_days,
       "a date moved by days"},
      {7, 2, 0, 0, 3, 2, "Best before {SB1:\"DD.OO.YY\",M,2}", "Best before EF.GH.IJ", by_months,
       "months before days"},
      {8, 1, 0, 0, 3, 0, "{T:\"HH:MM\"} h", "AB:CD h", timed, "a time is never moved"},
      {9, 0, 0, 0, 0, 0, "", "element data", Header(), "a plain variable: the element data"},
      {5, 3, 0, 0, 0, 0, "", "element data", Header(), "another text kind"},
      {4, 0, 0, 0, 0, 0, "", "element data", Header(), "no variable with the id"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Describe(c.id, c.kind, c.step, c.count, c.days, c.months);
    EXPECT_EQ(Built(), c.built);
    EXPECT_EQ(Expand("{DominoData()}|{DominoMsg()}").bytes, c.message + "|" + c.header);
  }
}

// A variable's texts are label data: a brace in its prefix or suffix prints as a brace and opens
// no field; a start value that is not a number, or a text with a control byte, is not built
// into a field at all (the element's own text prints instead).
TEST_F(TemplateDominoFunctionsTest, VariableTextsNeverBecomeFields) {
  SetVariables({{5, 316, 4, "7", "{T:\"DD\"} {", "}{{"},
                {6, 316, 4, "1}{T:\"DD\"", "", ""},
                {7, 316, 4, "7", "\x1bP9\r", ""}});
  SetData("element data");
  Describe(5, 0, 1, 0);
  EXPECT_EQ(Built(), "{{T:\"DD\"} {{{I:7,4,9999,1,0}}{{{{");
  EXPECT_EQ(Expand("{DominoData()}|{DominoMsg()}").bytes,
            "{T:\"DD\"} {0007}{{|" + Counter(Header(), 11, 4, "000009999", 1, 0));
  for (std::int32_t id : {6, 7}) {
    Describe(id, 0, 1, 0);
    EXPECT_EQ(Built(), "") << "variable " << id;
  }
}

// Built text that would not stay below its area is not built; the element data is used.
TEST_F(TemplateDominoFunctionsTest, BuiltTextThatDoesNotFitGivesWayToTheElementData) {
  SetVariables({{5, 316, 4, "7", "", ""}});
  Describe(5, 0, 1, 0);
  ASSERT_EQ(Built(), "{I:7,4,9999,1,0}");
  const std::string prefix(kDominoElementTextSize - 16, 'p');  // text of exactly the area
  ASSERT_TRUE(driver::SetVariableSlotText(state(), 5, 2, prefix.data(),
                                          static_cast<std::int32_t>(prefix.size())));
  SetData("{T:x}");
  EXPECT_EQ(Built(), "");
  EXPECT_EQ(Expand("{DominoData()}").bytes, "x");
  const std::string shorter(kDominoElementTextSize - 17, 'p');  // one byte below the area
  ASSERT_TRUE(driver::SetVariableSlotText(state(), 5, 2, shorter.data(),
                                          static_cast<std::int32_t>(shorter.size())));
  EXPECT_EQ(Built(), shorter + "{I:7,4,9999,1,0}");
}

}  // namespace
}  // namespace pella::tmpl::test
