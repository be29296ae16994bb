// The vocabulary tables are checked as data (every range complete, in order, names unique), the
// lookups through the cases other code depends on, and the choice labels as a table.
#include "common/definitions/vocabulary.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace pella {
namespace {

// ---- Lookups ----

enum class Lookup { kParameterId, kStringConstantId, kTemplateId, kBarcodeId };

struct IdCase {
  Lookup lookup;
  const char* name;
  std::int32_t expected;
};

const IdCase kIdCases[] = {
    {Lookup::kTemplateId, "Error", 0},                // the error template
    {Lookup::kTemplateId, "NoSuchCommand", 0},        // unknown names read as Error
    {Lookup::kTemplateId, "RecallVariable", 75},      // the last template
    {Lookup::kTemplateId, "startdoc", 0},             // comparison is case-sensitive
    {Lookup::kTemplateId, "String20", 63},            // last of the option lists
    {Lookup::kParameterId, "RecallModes", 668},       // found in the capability table
    {Lookup::kParameterId, "Speed", 309},             // a job setting
    {Lookup::kParameterId, "speed", -1},              // case-sensitive
    {Lookup::kParameterId, "x", 100},                 // first element parameter
    {Lookup::kParameterId, "MaxHeightSpecial", 900},  // last printer constant
    {Lookup::kParameterId, "CurrentRecallModes", 460},
    {Lookup::kParameterId, "DarknessLimits", -1},  // string constants are a table of their own
    {Lookup::kParameterId, "", -1},
    {Lookup::kStringConstantId, "DarknessLimits", 500},
    {Lookup::kStringConstantId, "MultiHeadDarkness", 508},
    {Lookup::kStringConstantId, "Data", 670},
    {Lookup::kStringConstantId, "Speed", -1},
    {Lookup::kStringConstantId, "", -1},      // the end row's empty name is not a name
    {Lookup::kBarcodeId, "POSTNET62", 69},    // out of id order in the table
    {Lookup::kBarcodeId, "POSTNET6210", 16},  // likewise
    {Lookup::kBarcodeId, "POSTNET52", 15},
    {Lookup::kBarcodeId, "2DPHARMACODE", 37},
    {Lookup::kBarcodeId, "IMB", 70},
    {Lookup::kBarcodeId, "ean13", -1},
    {Lookup::kBarcodeId, "", -1},
};

TEST(VocabularyTest, IdsByName) {
  for (const IdCase& c : kIdCases) {
    SCOPED_TRACE(c.name);
    switch (c.lookup) {
      case Lookup::kParameterId:
        EXPECT_EQ(ParameterIdByName(c.name), c.expected);
        break;
      case Lookup::kStringConstantId:
        EXPECT_EQ(StringConstantIdByName(c.name), c.expected);
        break;
      case Lookup::kTemplateId:
        EXPECT_EQ(TemplateIdByName(c.name), c.expected);
        break;
      case Lookup::kBarcodeId:
        EXPECT_EQ(BarcodeIdByName(c.name), c.expected);
        break;
    }
  }
}

TEST(VocabularyTest, NamesById) {
  EXPECT_STREQ(ParameterName(668), "RecallModes");
  EXPECT_STREQ(ParameterName(324), "UnitMM");
  EXPECT_STREQ(ParameterName(850), "Version");
  EXPECT_STREQ(ParameterName(167), "<UNKNOWN>");  // just past the element parameters
  EXPECT_STREQ(ParameterName(500), "<UNKNOWN>");  // a string constant, not a parameter
  EXPECT_STREQ(ParameterName(-1), "<UNKNOWN>");   // the end rows' id
  EXPECT_STREQ(StringConstantName(670), "Data");
  EXPECT_STREQ(StringConstantName(509), "<UNKNOWN>");
  EXPECT_STREQ(StringConstantName(-1), "<UNKNOWN>");
  EXPECT_STREQ(TemplateName(0), "Error");
  EXPECT_STREQ(TemplateName(44), "String1");
  EXPECT_STREQ(TemplateName(76), "<UNKNOWN>");
  EXPECT_STREQ(TemplateName(-1), "<UNKNOWN>");
}

TEST(VocabularyTest, NullNamesAreUnknown) {
  EXPECT_EQ(ParameterIdByName(nullptr), -1);
  EXPECT_EQ(StringConstantIdByName(nullptr), -1);
  EXPECT_EQ(TemplateIdByName(nullptr), 0);
  EXPECT_EQ(BarcodeIdByName(nullptr), -1);
}

// Numbers that other code and stored data rely on, spelled out once against the enumerators.
TEST(VocabularyTest, EnumeratorsCarryTheStoredNumbers) {
  EXPECT_EQ(kParamVDPI, 303);
  EXPECT_EQ(kParamUnitMM, 324);
  EXPECT_EQ(kParamTCSel0, 356);
  EXPECT_EQ(kParamSwitch8, 385);
  EXPECT_EQ(kParamSwitch9, 395);
  EXPECT_EQ(kParamSpeedFactor, 860);
  EXPECT_EQ(kParamEscapingType, 870);
  EXPECT_EQ(kParamExportNameLenght, 667);
  EXPECT_EQ(kParamSpeedUnit, 502);
  EXPECT_EQ(kParamData, 670);
  EXPECT_EQ(kTemplateString1, 44);
  EXPECT_EQ(kTemplateVariable, 64);
  EXPECT_EQ(kTemplateRFIDStart, 65);
  EXPECT_EQ(kTemplateRecallVariable, 75);
}

// ---- The tables as data ----

// Walks one id range of a table from row *row on: ids first..last in order, names non-empty.
void ExpectRange(const ParameterNameRow* table, std::size_t* row, std::int32_t first,
                 std::int32_t last) {
  for (std::int32_t id = first; id <= last; ++id, ++*row) {
    ASSERT_EQ(table[*row].id, id) << "row " << *row;
    EXPECT_NE(table[*row].name[0], '\0') << "id " << id;
  }
}

TEST(VocabularyTest, ParameterTableHoldsItsRangesInOrder) {
  std::size_t row = 0;
  ExpectRange(ParameterNameTable, &row, kElementParameterFirst, kElementParameterLast);
  ExpectRange(ParameterNameTable, &row, kPrinterConstantFirst, kPrinterConstantLast);
  ExpectRange(ParameterNameTable, &row, kJobSettingFirst, kJobSettingLast);
  ExpectRange(ParameterNameTable, &row, kJobCounterFirst, kJobCounterLast);
  ASSERT_LT(row, kParameterNameRows);
  EXPECT_EQ(ParameterNameTable[row].id, -1);
  EXPECT_EQ(row + 1, kParameterNameRows);
}

TEST(VocabularyTest, CapabilityAndStringTablesHoldTheirRanges) {
  std::size_t row = 0;
  ExpectRange(CapabilityNameTable, &row, kCapabilityFirst, kCapabilityLast);
  EXPECT_EQ(CapabilityNameTable[row].id, -1);

  row = 0;
  ExpectRange(StringConstantNameTable, &row, kStringConstantFirst, kStringConstantLast);
  ExpectRange(StringConstantNameTable, &row, kElementDataParameter, kElementDataParameter);
  EXPECT_EQ(StringConstantNameTable[row].id, -1);
  EXPECT_STREQ(StringConstantNameTable[row].name, "");
}

// Every name of the parameter, capability and string tables is one name only, so a lookup by
// name cannot find the wrong one; and each finds its own row back.
TEST(VocabularyTest, ParameterNamesAreUniqueAndFindTheirRows) {
  std::set<std::string> names;
  for (const ParameterNameRow* table :
       {ParameterNameTable, CapabilityNameTable, StringConstantNameTable}) {
    for (const ParameterNameRow* row = table; row->id != -1; ++row) {
      SCOPED_TRACE(row->name);
      EXPECT_TRUE(names.insert(row->name).second) << "duplicate name";
      if (table == StringConstantNameTable) {
        EXPECT_EQ(StringConstantIdByName(row->name), row->id);
        EXPECT_STREQ(StringConstantName(row->id), row->name);
      } else {
        EXPECT_EQ(ParameterIdByName(row->name), row->id);
        EXPECT_STREQ(ParameterName(row->id), row->name);
      }
    }
  }
}

TEST(VocabularyTest, TemplateTableIsInIdOrder) {
  std::set<std::string> names;
  for (std::int32_t id = kTemplateFirst; id <= kTemplateLast; ++id) {
    const TemplateNameRow& row = TemplateNameTable[id];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.id, id);
    EXPECT_TRUE(names.insert(row.name).second) << "duplicate name";
    EXPECT_EQ(TemplateIdByName(row.name), id);
  }
}

TEST(VocabularyTest, BarcodeTableHoldsEveryIdOnce) {
  std::set<std::int32_t> ids;
  std::set<std::string> names;
  std::size_t row = 0;
  for (; BarcodeNameTable[row].id != 0; ++row) {
    const NamedIdRow& r = BarcodeNameTable[row];
    ASSERT_NE(r.name, nullptr);
    EXPECT_GE(r.id, kBarcodeFirst);
    EXPECT_LE(r.id, kBarcodeLast);
    EXPECT_TRUE(ids.insert(r.id).second) << "id " << r.id;
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kBarcodeLast - kBarcodeFirst + 1));
  EXPECT_EQ(row + 1, kBarcodeNameRows);
  // The two rows out of id order stand where the search must meet them.
  EXPECT_STREQ(BarcodeNameTable[15].name, "POSTNET62");
  EXPECT_STREQ(BarcodeNameTable[14].name, "POSTNET52");
  EXPECT_STREQ(BarcodeNameTable[67].name, "USPSONECODE");
  EXPECT_STREQ(BarcodeNameTable[68].name, "POSTNET6210");
  // Every other row is in id order.
  for (std::size_t i = 0; i < row; ++i) {
    if (i == 15 || i == 68) continue;
    EXPECT_EQ(BarcodeNameTable[i].id, static_cast<std::int32_t>(i + 1)) << "row " << i;
  }
}

TEST(VocabularyTest, OverrideSectionTableContinuesWithItems) {
  const char* const kSections[] = {"FileInfo", "ConstParams", "Defaults", "TavoInfo", "MemoryCards",
                                   "Escapes",  "ToolInfo",    "Barcodes", "Fonts",    "About"};
  const std::int32_t kTypes[] = {12, 1, 3, 4, 5, 7, 8, 9, 10, 11};
  for (std::size_t i = 0; i < kOverrideSectionCount; ++i) {
    EXPECT_STREQ(OverrideSectionTable[i].name, kSections[i]);
    EXPECT_EQ(OverrideSectionTable[i].id, kTypes[i]);
  }
  std::set<std::string> names;
  std::size_t row = kOverrideSectionCount;
  for (std::int32_t id = kOverrideItemFirst; id <= kOverrideItemLast; ++id, ++row) {
    ASSERT_EQ(OverrideSectionTable[row].id, id);
    EXPECT_TRUE(names.insert(OverrideSectionTable[row].name).second);
  }
  EXPECT_STREQ(OverrideSectionTable[kOverrideSectionCount].name, "MemName1");
  EXPECT_STREQ(OverrideSectionTable[row - 1].name, "MemType4");
  EXPECT_EQ(OverrideSectionTable[row].id, -1);
  EXPECT_EQ(row + 1, kOverrideSectionRows);
}

TEST(VocabularyTest, AboutKeysAndLanguages) {
  const std::int32_t kAboutIds[] = {750, 751, 752, 753, 754, 755, 766};
  const char* const kAboutNames[] = {"Logo", "Text1", "Text2", "Text3", "Text4", "Text5", "URL"};
  for (std::size_t i = 0; i < std::size(kAboutIds); ++i) {
    EXPECT_EQ(AboutKeyTable[i].id, kAboutIds[i]);
    EXPECT_STREQ(AboutKeyTable[i].name, kAboutNames[i]);
  }
  EXPECT_EQ(AboutKeyTable[std::size(kAboutIds)].id, -1);

  std::set<std::uint16_t> ids;
  std::set<std::string> codes;
  for (const LanguageRow& row : LanguageIdTable) {
    EXPECT_EQ(std::strlen(row.code), 3u);
    EXPECT_TRUE(ids.insert(row.language_id).second) << row.language_id;
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
  }
  EXPECT_STREQ(LanguageIdTable[0].code, "ENG");
  EXPECT_EQ(LanguageIdTable[0].language_id, 1033);
  EXPECT_STREQ(LanguageIdTable[17].code, "SWE");
  EXPECT_EQ(LanguageIdTable[17].language_id, 1053);
}

// ---- Choice labels ----

struct LabelCase {
  std::int32_t value;
  std::int32_t divisor;
  const char* labels;
  const char* expected;
};

const LabelCase kLabelCases[] = {
    {-30005, 0, nullptr, "Max"},
    {-30004, 100, "a|b", "WAX/Resin"},  // named choices win over labels and divisors
    {-30003, 0, nullptr, "Resin"},
    {-30002, 0, nullptr, "WAX"},
    {-30001, 0, nullptr, "Default"},
    {-30000, 0, nullptr, "-30000"},      // the end mark itself is a plain number
    {4, 0, "ips", "4"},                  // one field is a unit word, not a label list
    {4, 0, "slow|normal|fast", "slow"},  // index 0 takes field 1
    {105, 100, nullptr, "1.05"},         // the remainder keeps the divisor's two places
    {150, 100, nullptr, "1.50"},
    {100, 100, nullptr, "1"},  // no fraction for a remainder of 0
    {25, 10, nullptr, "2.5"},
    {-105, 100, nullptr, "-1.05"},  // the sign stands once, in front
    {-5, 100, nullptr, "-0.05"},
    {7, 3, nullptr, "2.1"},
    {-2147483647 - 1, 1, nullptr, "-2147483648"},
    {-12, 0, "", "-12"},
};

TEST(VocabularyTest, ChoiceLabels) {
  for (const LabelCase& c : kLabelCases) {
    SCOPED_TRACE(c.expected);
    std::int32_t values[] = {c.value, kChoiceListEnd};
    char buffer[32];
    std::memset(buffer, 'z', sizeof buffer);
    int length = FormatChoiceLabel(0, c.divisor, values, c.labels, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
    // Without a buffer only the length is measured.
    EXPECT_EQ(FormatChoiceLabel(0, c.divisor, values, c.labels, nullptr, 0), length);
  }
}

TEST(VocabularyTest, ChoiceLabelsPickTheFieldOfTheIndex) {
  std::int32_t values[] = {2, 3, 4, 5, kChoiceListEnd};
  char buffer[16];
  EXPECT_EQ(FormatChoiceLabel(2, 0, values, "slow|normal|fast", buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "fast");
  // A list shorter than the values gives an empty label.
  EXPECT_EQ(FormatChoiceLabel(3, 0, values, "slow|normal|fast", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(VocabularyTest, ChoiceLabelLongerThanTheBufferIsCutButCountedWhole) {
  std::int32_t values[] = {1, kChoiceListEnd};
  const char* labels = "a label much longer than sixteen bytes|b";
  char buffer[8];
  EXPECT_EQ(FormatChoiceLabel(0, 0, values, labels, buffer, sizeof buffer), 38);
  EXPECT_STREQ(buffer, "a label");
  EXPECT_EQ(FormatChoiceLabel(0, 0, values, labels, nullptr, 0), 38);
}

}  // namespace
}  // namespace pella
