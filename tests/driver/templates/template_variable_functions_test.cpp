// The template functions for label variables: which variable a command is about, in the
// printer's numbering, and the fields of the variable table's rows, given only to the commands
// that describe variables (or to an element bound to one) while the printer keeps variables.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/templates/template_export.h"
#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl::test {
namespace {

class TemplateVariableFunctionsTest : public TemplateTest {
 protected:
  void SetUp() override {
    state_.reset(pella::test::MakeTestDeviceState(file_.Load()));
    ASSERT_NE(state_, nullptr);
  }

  // Stores rows as the page protocol does: id, kind, size, name, default value, data text.
  struct Row {
    std::int16_t id, kind, size;
    std::string name, value, data;
  };
  void SetVariables(const std::vector<Row>& rows) {
    state()->variables.announced = static_cast<std::int32_t>(rows.size());
    ASSERT_TRUE(driver::AllocVariableTable(state()));
    for (const Row& row : rows) {
      unsigned char record[driver::kVariableLongForm] = {};
      StoreU16(record, driver::kVariableLongForm);
      StoreU16(record + 2, static_cast<std::uint16_t>(row.size));
      StoreU16(record + 4, static_cast<std::uint16_t>(row.kind));
      StoreU16(record + 9, static_cast<std::uint16_t>(row.id));
      std::memcpy(record + 11, row.name.data(), row.name.size());
      std::memcpy(record + 43, row.value.data(), row.value.size());
      std::memcpy(record + 75, "Prompt", 6);
      std::memcpy(record + 177, row.data.data(), row.data.size());
      ASSERT_TRUE(driver::StoreVariableRecord(state(), record, sizeof record));
    }
  }
  void Constant(int id, std::int32_t value) {
    driver::SetPrinterConstant(state()->definition, id, value);
  }
  std::string Text(std::string_view text, std::int32_t command) {
    Expansion expansion = Expand(text, command);
    EXPECT_EQ(expansion.error, kTemplateOk) << text;
    return expansion.bytes;
  }

  pella::test::TextDefinitionFile file_{pella::test::TextDefinition({})};
};

TEST_F(TemplateVariableFunctionsTest, NothingWithoutPrinterVariables) {
  SetVariables({{1, 310, 10, "NAME", "Bolts", ""}});
  state()->element_descriptor.element_id = 1;
  EXPECT_EQ(Text("{VarID()}|{VarIdParam(1)}|{VarData(0)}|{VarLen(0)}", kTemplateVariable),
            "-1|-1||-1");
  EXPECT_EQ(Text("{VarCount()}", kTemplateVariable), "1") << "the count is always given";
}

TEST_F(TemplateVariableFunctionsTest, RowsInsideTheCommandsThatDescribeVariables) {
  Constant(kParamSendVariables, 1);
  SetVariables({{4, 316, 10, "COUNT", "0042", ""}, {7, 310, 20, "NAME", "Bolts", "Item"}});
  const ExpansionCase kInside[] = {
      {"{VarCount()}|{VarLen(1)}|{VarLen(2)}|{VarLen(-1)}", "2|20|-1|-1", kTemplateOk,
       "the count, a row, one past the table, below it"},
      {"{VarData(0)}|{VarData(1)}", "COUNT|Item", kTemplateOk, "empty data gives the name"},
      {"{VarDefault(0)}|{VarPrompt(1)}|{VarType(0)}", "0042|Prompt|316", kTemplateOk},
      {"{VarPrefix(0)}|{VarSuffix(0)}|{VarConcat(0)}", "||", kTemplateOk, "empty slots"},
      {"{VarEPLNdx(1)}", "1", kTemplateOk, "the printer's number of variable 7"},
  };
  for (const ExpansionCase& c : kInside) {
    SCOPED_TRACE(*c.name ? std::string(c.name) : c.text);
    EXPECT_EQ(Text(c.text, kTemplateVariable), c.bytes);
  }
  // Another command about no variable gets the start values.
  EXPECT_EQ(Text("{VarLen(0)}|{VarData(0)}", kTemplateText), "-1|");
  // An element bound to variable 7 (its element id): VarID gives the printer's number.
  state()->element_descriptor.element_id = 7;
  EXPECT_EQ(Text("{VarID()}|{VarLen(0)}", kTemplateText), "1|10");
  state()->element_descriptor.element_id = 9;
  EXPECT_EQ(Text("{VarID()}", kTemplateText), "-1") << "no row for element 9";
}

TEST_F(TemplateVariableFunctionsTest, SlotTextsSetByTheApplication) {
  Constant(kParamSendVariables, 1);
  SetVariables({{3, 318, 10, "SIZE", "M", ""}});
  const std::string prefix = "Size: ";
  ASSERT_TRUE(driver::SetVariableSlotText(state(), 3, 2, prefix.data(), 6));
  ASSERT_TRUE(driver::SetVariableSlotText(state(), 3, 1, "XL", 2));
  EXPECT_EQ(Text("{VarPrefix(0)}{VarDefault(0)}", kTemplateVariable), "Size: XL");
}

// A variable's value reaches the printer as data of the language's field: escaped in its own
// way (ZPL's ^FH hex inside ^FD, Domino's doubled brace), as it stands on a line of its own
// (EPL's values after ?), or, holding a byte the language cannot carry there, not at all: the
// command fails rather than end the field.
TEST_F(TemplateVariableFunctionsTest, VarDefaultIsTheLanguagesFieldData) {
  Constant(kParamSendVariables, 1);
  struct Case {
    std::int32_t escaping;
    std::string value;
    std::string bytes;  // empty: the command fails
  };
  const Case kCases[] = {
      {1, "^XZ~JA\\\x01\xE9", "\\5EXZ\\7EJA\\5C\\01\\E9"},
      {7, "say \"hi\" C:\\", "say \"hi\" C:\\"},
      {7, "x\nP99", ""},
      {7, "y\rP99", ""},
      {18, "X{A}", "X{{A}"},
      {18, "a\x1BP", ""},
  };
  SetVariables({{1, 310, 40, "V", "", ""}});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    Constant(kParamEscapingType, c.escaping);
    ASSERT_TRUE(driver::SetVariableSlotText(state(), 1, 1, c.value.data(),
                                            static_cast<std::int32_t>(c.value.size())));
    for (const std::int32_t command : {kTemplateVariable, kTemplateRecallVariable}) {
      const Expansion expansion = Expand("[{VarDefault(0)}]", command);
      if (c.bytes.empty()) {
        EXPECT_EQ(expansion.error, kTemplateErrorData);
      } else {
        EXPECT_EQ(expansion.error, kTemplateOk);
        EXPECT_EQ(expansion.bytes, "[" + c.bytes + "]");
      }
    }
  }
}

TEST_F(TemplateVariableFunctionsTest, VarLenSatoRaisesByTheElementId) {
  Constant(kParamSendVariables, 1);
  SetVariables({{1, 310, 10, "A", "", ""}});
  struct Case {
    std::int32_t id, flag, length;
  };
  const Case kCases[] = {
      {6, 0, 12},               // ID 6 and 10: two more
      {10, 1, 12}, {2, 1, 11},  // ID 1-4 with Flag: one more
      {2, 0, 10},  {5, 1, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id * 10 + c.flag);
    Set(kParamID, c.id);
    Set(kParamFlag, c.flag);
    EXPECT_EQ(Text("{VarLenSato(0)}", kTemplateVariable), std::to_string(c.length));
  }
}

TEST_F(TemplateVariableFunctionsTest, RfidBlockNamesItsVariableByItsData) {
  Constant(kParamSendVariables, 1);
  SetVariables({{42, 310, 8, "EPC", "", ""}});
  SetData("42");
  EXPECT_EQ(Text("{VarID()}|{VarLen(0)}", kTemplateRFIDBlock), "0|8");
}

// Exported into a form, a recalled variable's value is a tag of its id in the Data wrapping.
TEST_F(TemplateVariableFunctionsTest, RecallVariableWhileExportingGivesATag) {
  SetExport(kExportToForm, {{6, "<"}, {7, ">"}});
  SetVariables({{5, 310, 10, "NAME", "Bolts", ""}});
  Set(kParamID, 0);
  Constant(kParamEscapingType, 0);
  EXPECT_EQ(Text("{VarDefault(0)}", kTemplateRecallVariable), "<" + Tag("005") + ">");
  Constant(kParamEscapingType, 2);
  EXPECT_EQ(Text("{VarDefault(0)}", kTemplateRecallVariable), "<" + Tag("005ESC002") + ">");
  EXPECT_EQ(Text("{VarDefault(0)}", kTemplateVariable), "Bolts") << "only inside RecallVariable";
}

TEST_F(TemplateVariableFunctionsTest, AnnouncementsAfterTheTableIsMadeStoreNoMoreRows) {
  // The application may announce more variables once the table exists; the table keeps the
  // rows it was made for, and freeing it touches no more than those.
  SetVariables({{3, 318, 10, "SIZE", "M", ""}});
  ASSERT_TRUE(driver::SetVariableSlotText(state(), 3, 2, "Size: ", 6));
  state()->variables.announced = 4;
  unsigned char record[driver::kVariableLongForm] = {};
  StoreU16(record, driver::kVariableLongForm);
  EXPECT_FALSE(driver::StoreVariableRecord(state(), record, sizeof record));
  driver::FreeVariableRecords(state());
  EXPECT_EQ(state()->variables.slots, nullptr);
}

}  // namespace
}  // namespace pella::tmpl::test
