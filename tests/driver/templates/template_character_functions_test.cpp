// Tests of the template functions that fetch the printer's codes from its definition and that
// translate characters: fonts, barcode and code-page escapes, two-colour positions, date/time
// masks, FNC1, TR, CC, DovozFN and Unicode, with the empty and over-long inputs as rows.
#include <string>

#include <gtest/gtest.h>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/elements/date_time_fields.h"
#include "driver/templates/template_export.h"
#include "tests/driver/templates/template_test_support.h"
#include "tests/support/fixture_build_defines.h"

namespace pella::tmpl::test {
namespace {

// The smallest definition with a selecting font, three barcodes (EAN-13 with ratio preset 7,
// Code 39 with an empty code, PDF417 whose first range is 7), code pages and date/time pictures.
const std::vector<pella::test::IniKey> kDefinition = {
    {"Face", "Esc", "^A0"},
    {"Codes", "BarcodeNum", "3"},
    {"Codes", "Barcode0", "1,0,EAN1,7,2,3,4,5,6,7,1"},
    {"Codes", "Barcode1", "6,0,,7,2,3,4,5,6,7,1"},
    {"Codes", "Barcode2", "22,0,PDF7,7,2,3,4,5,6,0"},
    {"Codepages", "CP2", "866"},
    {"Codepages", "CP15", "LAST"},
    {"DatePictures", "NumPictures", "1"},
    {"DatePictures", "Picture0", "DD/MM/YYYY|%d/%m/%Y~"},
    {"TimePictures", "NumPictures", "1"},
    {"TimePictures", "Picture0", "HH:MM|%H:%M~"},
};

class TemplateCharacterFunctionsTest : public TemplateTest {
 protected:
  void SetUp() override {
    state_.reset(pella::test::MakeTestDeviceState(file_.Load()));
    ASSERT_NE(state_, nullptr);
  }
  void TearDown() override { state()->variables = driver::VariableTable{}; }

  // The label application's variables: (id, kind) rows.
  void SetVariables(const std::vector<std::pair<std::int16_t, std::int16_t>>& rows) {
    rows_.assign(rows.size() * driver::kVariableRowSize, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      unsigned char* row = rows_.data() + i * driver::kVariableRowSize;
      StoreU16(row + driver::kVariableRowId, static_cast<std::uint16_t>(rows[i].first));
      StoreU16(row + driver::kVariableRowKind, static_cast<std::uint16_t>(rows[i].second));
    }
    state()->variables.block = rows_.data();
    state()->variables.rows = static_cast<std::int32_t>(rows.size());
  }

  pella::test::TextDefinitionFile file_{pella::test::TextDefinition(kDefinition)};
  std::vector<unsigned char> rows_;
};

TEST_F(TemplateCharacterFunctionsTest, FontsBarcodesAndCodePages) {
  const ExpansionCase kCases[] = {
      {"{FontEsc(1)}|{FontName(1)}|{FontID(1)}", "^A0|Plain|0", kTemplateOk, "font 1"},
      {"{FontEsc(0)}|{FontName(2)}|{FontID(-1)}", "||0", kTemplateOk, "no such font"},
      {"{BarEsc(22)}", "PDF7", kTemplateOk, "barcode code"},
      {"{BarEsc(5)}", "", kTemplateOk, "no entry"},
      {"{CodepageEsc(204)}", "866", kTemplateOk, "fixed slot 2"},
      {"{CodepageEsc(-1)}", "", kTemplateOk, "negative charset: not the free slots"},
      {"{CodepageEsc(999)}", "", kTemplateOk, "no slot"},
      {"{CodepageEsc(\"a\")}", "", kTemplateErrorType},
      {"{GetDateTimeMask(\"HH:MM\")}", "%H:%M~", kTemplateOk, "time picture"},
      {"{GetDateTimeMask(\"DD/MM/YYYY\")}", "%d/%m/%Y~", kTemplateOk, "date picture"},
      {"{GetDateTimeMask(\"HH:MMxyz\")}", "%H:%M~", kTemplateOk, "picture with three more"},
      {"{GetDateTimeMask(\"other\")}", "other", kTemplateOk, "the picture itself"},
      {"{GetDateTimeMask(\"\")}", "", kTemplateOk, "empty"},
  };
  ExpectCases(kCases);
}

// On PrinterType 970 a code whose entry has the first number 7 ends in the ratio's step.
TEST_F(TemplateCharacterFunctionsTest, BarcodeCodeCarriesTheRatio) {
  Set(kParamPrinterType, 970);
  const struct {
    std::int32_t hi_rat;
    const char* expected;
  } kRatios[] = {{2, "EAN2"}, {3, "EAN3"},  {5, "EAN4"},  {7, "EAN8"},
                 {8, "EAN5"}, {11, "EAN7"}, {13, "EAN6"}, {4, "EAN1"}};
  for (const auto& r : kRatios) {
    SCOPED_TRACE(r.hi_rat);
    Set(kParamhiRat, r.hi_rat);
    ExpectExpansion("{BarEsc(1)}", r.expected, kTemplateOk);
  }
  Set(kParamhiRat, 2);
  ExpectExpansion("{BarEsc(6)}", "", kTemplateOk);       // an empty code stays empty
  ExpectExpansion("{BarEsc(22)}", "PDF8", kTemplateOk);  // PDF417's first number is its first range
  Set(kParamPrinterType, 971);
  ExpectExpansion("{BarEsc(1)}", "EAN1", kTemplateOk);
}

TEST_F(TemplateCharacterFunctionsTest, TwoColourPositionsAndBuildValue) {
  ExpectExpansion("{TwoColorEsc()}", "", kTemplateOk);
  Set(kParamTCSupport, 1);
  ExpectExpansion("{TwoColorEsc()}", "", kTemplateOk);  // no positions chosen
  Set(kParamTCSel0, (12 << 15) | 34);
  Set(kParamTCSel9, static_cast<std::int32_t>((3u << 30) | (5u << 15) | 6u));
  ExpectExpansion("{TwoColorEsc()}", Esc("2S0V0012Y0034") + Esc("2S2V0005Y0006"), kTemplateOk);
  pella::test::ScopedBuildDefine cards_disabled(101, "16");
  ExpectExpansion("{MCDisabled()}", "16", kTemplateOk);
}

TEST_F(TemplateCharacterFunctionsTest, FncEncode) {
  Set(kParamAdvancedDlg, 209);
  ExpectExpansion("{FNCEncode(\"a#\" . CHR(188))}", "a##<FNC1>", kTemplateOk);
  Set(kParamAdvancedDlg, 203);
  ExpectExpansion("{FNCEncode(CHR(188))}", "\"F1\"", kTemplateOk);
  ExpectExpansion("{FNCEncode(\"\")}", "", kTemplateOk);
  // A result past the value's size is error 2, never cut.
  Set(kParamAdvancedDlg, 209);
  SetData(std::string(2700, '#'));
  EXPECT_EQ(Expand("{FNCEncode(Data)}").bytes, std::string(5400, '#'));
  SetData(std::string(2701, '#'));
  EXPECT_EQ(Expand("{FNCEncode(Data)}").error, kTemplateErrorOverflow);
}

struct TranslationCase {
  std::int32_t type;
  std::vector<std::pair<int, std::int32_t>> settings;
  ExpansionCase expansion;
};

TEST_F(TemplateCharacterFunctionsTest, CharacterTranslations) {
  const std::string controls =
      "{TR(CHR(2) . CHR(3) . CHR(27) . CHR(0) . CHR(5) . CHR(24) . \"A\")}";
  const TranslationCase kCases[] = {
      {5, {{kParamSwitch5, 1}}, {controls, "{}^~@!A", kTemplateOk, "family 1-12 with Switch5"}},
      {5,
       {{kParamSwitch5, 0}},
       {controls,
        std::string("\x02\x03\x1B\0\x05\x18"
                    "A",
                    7),
        kTemplateOk, "family 1-12 without Switch5"}},
      {450, {{kParamRibbonSaver, 1}}, {"{TR(CHR(27) . \"A\")}", "<ESC>A", kTemplateOk, "450"}},
      {450,
       {{kParamRibbonSaver, 1}},
       {controls, std::string("<STX><ETX><ESC><NUL>\x05<CAN>A"), kTemplateOk, "450: every name"}},
      {450, {{kParamRibbonSaver, 0}}, {"{TR(CHR(27))}", "\x1B", kTemplateOk, "450 off"}},
      {105, {{kParamSwitch2, 1}}, {"{TR(CHR(1) . CHR(2))}", "^~", kTemplateOk, "100-109, Switch2"}},
      {105,
       {{kParamSwitch2, 0}, {kParamConstPar1, 1}},
       {"{TR(CHR(1) . CHR(2))}", "\x01~", kTemplateOk, "100-109, ConstPar1: STX only"}},
      {105,
       {{kParamConstPar1, 0}},
       {"{TR(CHR(1) . CHR(2))}", "\x01\x02", kTemplateOk, "100-109 off"}},
      {5, {{kParamSwitch5, 1}}, {"{TR(\"\")}", "", kTemplateOk, "empty"}},
      {5, {{kParamSwitch2, 1}}, {"{CC(\"^A\")}", "\x1E", kTemplateOk, "CC caret"}},
      {5, {{kParamSwitch2, 1}}, {"{CC(\",\")}{CC(\"~\")}{CC(\"x\")}", "\x1F\x10x", kTemplateOk}},
      {5, {{kParamSwitch2, 0}}, {"{CC(\"^A\")}", "^", kTemplateOk, "CC without Switch2"}},
      {5, {{kParamSwitch2, 1}}, {"{CC(\"\")}", "", kTemplateOk, "CC of nothing"}},
      {801, {}, {"{Unicode(\"AB\")}", std::string("A\0B\0", 4), kTemplateOk, "low byte first"}},
      {1151, {}, {"{Unicode(\"A\")}", std::string("A\0", 2), kTemplateOk, "low byte first"}},
      {5, {}, {"{Unicode(\"AB\")}", std::string("\0A\0B", 4), kTemplateOk, "high byte first"}},
      {5, {}, {"{Unicode(\"\")}", "", kTemplateOk, "Unicode of nothing"}},
  };
  for (const TranslationCase& c : kCases) {
    SCOPED_TRACE(c.expansion.name);
    Set(kParamPrinterType, c.type);
    for (const auto& [id, value] : c.settings) Set(id, value);
    ExpectExpansion(c.expansion.text, c.expansion.bytes, c.expansion.error);
  }
}

// A SAP export applies the translations whatever the switches say, and CC keeps its byte.
TEST_F(TemplateCharacterFunctionsTest, SapExportTranslates) {
  SetExport(kExportSap, {});
  Set(kParamPrinterType, 5);
  ExpectExpansion("{TR(CHR(2))}", "{", kTemplateOk);
  Set(kParamPrinterType, 105);
  ExpectExpansion("{TR(CHR(1))}", "^", kTemplateOk);
  Set(kParamSwitch2, 1);
  ExpectExpansion("{CC(\"^\")}", "^", kTemplateOk);
}

// Results past the 5400 bytes of a value are error 2, never written past it.
TEST_F(TemplateCharacterFunctionsTest, LongTranslationsAreRefused) {
  Set(kParamPrinterType, 450);
  Set(kParamRibbonSaver, 1);
  SetData(std::string(1080, '\x1B'));
  Expansion fits = Expand("{TR(Data)}");
  EXPECT_EQ(fits.error, kTemplateOk);
  EXPECT_EQ(fits.bytes.size(), 5400u);
  SetData(std::string(1081, '\x1B'));
  EXPECT_EQ(Expand("{TR(Data)}").error, kTemplateErrorOverflow);

  Set(kParamPrinterType, 5);
  SetData(std::string(2700, 'u'));
  EXPECT_EQ(Expand("{Unicode(Data)}").bytes.size(), 5400u);
  SetData(std::string(2701, 'u'));
  EXPECT_EQ(Expand("{Unicode(Data)}").error, kTemplateErrorOverflow);
}

TEST_F(TemplateCharacterFunctionsTest, DovozFieldNames) {
  SetVariables({{9, 316}, {3, 310}});
  ExpectExpansion("{DovozFN(\"\")}", "^FN10", kTemplateOk);  // no variable: number -1
  ExpectExpansion("{DovozFN(\"own\")}", "own", kTemplateOk);
  Set(kParamID, 3);
  EXPECT_EQ(Expand("{DovozFN(\"\")}", kTemplateRecallVariable).bytes, "^FN12");
  Set(kParamSwitch2, 1);
  EXPECT_EQ(Expand("{DovozFN(\"\")}", kTemplateRecallVariable).bytes,
            "\x1E"
            "FN12");
  SetExport(kExportFormVariant, {});
  EXPECT_EQ(Expand("{DovozFN(\"x\")}", kTemplateRecallVariable).bytes, "\x1B\x1B#003003");
  Set(kParamID, 0);
  EXPECT_EQ(Expand("{DovozFN(\"x\")}", kTemplateRecallVariable).bytes, "");
}

TEST_F(TemplateCharacterFunctionsTest, UnicodeMarksTheVariableTagWhileExporting) {
  SetExport(kExportToForm, {});
  Set(kParamID, 3);
  SetData(Tag("ab"));
  Set(kParamPrinterType, 801);
  EXPECT_EQ(Expand("{Unicode(\"x\")}", kTemplateRecallVariable).bytes, Tag("abUNI1"));
  Set(kParamPrinterType, 5);
  EXPECT_EQ(Expand("{Unicode(\"x\")}", kTemplateRecallVariable).bytes, Tag("abUNI2"));
  Set(kParamPrinterType, 1151);
  EXPECT_EQ(Expand("{Unicode(\"x\")}", kTemplateRecallVariable).bytes, std::string("x\0", 2));
}

}  // namespace
}  // namespace pella::tmpl::test
