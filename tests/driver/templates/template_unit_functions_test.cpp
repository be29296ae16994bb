// Tests of the unit, barcode-point, bar-height and size-code template functions: each printer
// family's conversion with its edge cases as rows, and the resolutions and box sizes of 0 that
// must fail instead of dividing.
#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/templates/template_functions.h"
#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl::test {
namespace {

// The printer values a row sets before its expansions.
struct Printer {
  std::int32_t type;
  std::int32_t hdpi;
  std::int32_t vdpi;
  std::vector<std::pair<int, std::int32_t>> more = {};  // other parameters
};

struct UnitCase {
  Printer printer;
  ExpansionCase expansion;
};

class TemplateUnitFunctionsTest : public TemplateTest {
 protected:
  void SetPrinter(const Printer& printer) {
    Set(kParamPrinterType, printer.type);
    Set(kParamHDPI, printer.hdpi);
    Set(kParamVDPI, printer.vdpi);
    for (const auto& [id, value] : printer.more) Set(id, value);
  }
  template <std::size_t N>
  void ExpectUnitCases(const UnitCase (&cases)[N]) {
    for (const UnitCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "PrinterType " << c.printer.type << ": "
                                      << (*c.expansion.name ? c.expansion.name : c.expansion.text));
      SetPrinter(c.printer);
      ExpectExpansion(c.expansion.text, c.expansion.bytes, c.expansion.error);
    }
  }
};

// Box coordinates: 10 boxes of 20 dots an inch, no offset steps.
const std::vector<std::pair<int, std::int32_t>> kBoxes = {{kParamHBoxRes, 10},
                                                          {kParamHPixPerBox, 20},
                                                          {kParamHOffsetIncrement, 1},
                                                          {kParamHOffsetPoint, 100},
                                                          {kParamHOffsetDelta, 0}};

const UnitCase kUnitCases[] = {
    // tenths of a millimetre
    {{300, 203, 203}, {"{UX(203, 4)}", "0254", kTemplateOk}},
    {{300, 203, 203}, {"{UROUND(203, 4)}", "0260", kTemplateOk}},
    {{300, 203, 203}, {"{UX(203, 2)}", "99", kTemplateOk, "too wide: nines"}},
    {{300, 203, 203}, {"{UX(0, -3)}", "001", kTemplateOk, "negative width: at least 1"}},
    {{300, 203, 203},
     {"{UX(0, -2147483648)}", "000000000000000000000000000001", kTemplateOk,
      "most negative width"}},
    {{300, 203, 300}, {"{UY(300, 0)}", "254", kTemplateOk, "UY at VDPI"}},
    {{1130, 203, 203}, {"{UX(-203, 0)}", "-253", kTemplateOk, "toward zero"}},
    {{0, 203, 203}, {"{UX(203, 0)}", "25", kTemplateOk, "millimetres"}},
    {{0, 203, 203}, {"{UROUND(199, 0)}", "25", kTemplateOk, "rounded, then millimetres"}},
    {{300, 203, 203}, {"{UX(2147483647, 0)}", "2147483647", kTemplateOk, "held to 32 bits"}},
    {{300, 0, 203}, {"{UX(203, 4)}", "", kTemplateErrorSyntax, "HDPI 0"}},
    {{300, 203, 0}, {"{UY(203, 4)}", "", kTemplateErrorSyntax, "VDPI 0"}},
    {{300, 203, 203}, {"{UX(\"1\", 4)}", "", kTemplateErrorType}},
    {{300, 203, 203}, {"{UX(1, \"4\")}", "", kTemplateErrorType}},
    // hundredths of a millimetre with two decimals
    {{800, 300, 300}, {"{UX(300, 3)}", "025.40", kTemplateOk}},
    {{800, 300, 300}, {"{UROUND(300, 3)}", "026.00", kTemplateOk}},
    {{800, 300, 300}, {"{UX(-300, 0)}", "-25.39", kTemplateOk, "half added, toward zero"}},
    {{800, 300, 300}, {"{UX(0, -1)}", "0.01", kTemplateOk, "negative width: at least 0.01"}},
    {{800, 300, 300},
     {"{UX(0, -2147483648)}", "000000000000000000000000000000.01", kTemplateOk,
      "most negative width"}},
    {{800, 300, 300}, {"{UX(300000, 1)}", "25400.00", kTemplateOk, "wide whole part in full"}},
    {{860, 300, 300}, {"{UROUND(301, 0)}", "25.50", kTemplateOk, "860 rounds to 0.1"}},
    {{850, 300, 300}, {"{UX(300, 0)}", "25.41", kTemplateOk, "850 at 300 dpi"}},
    {{850, 300, 300}, {"{UY(300, 0)}", "25.07", kTemplateOk, "850 at 300 dpi, vertical"}},
    {{700, 0, 0, {{kParamConstPar1, 5}, {kParamConstPar2, 7}}},
     {"{UX(10, 0)} {UY(10, 0)}", "0.07 0.05", kTemplateOk, "700 with ConstPar1 and 2"}},
    {{700, 0, 0, {{kParamConstPar1, 0}, {kParamConstPar4, 8}}},
     {"{UX(10, 0)}", "1.25", kTemplateOk, "700 with ConstPar4"}},
    {{700, 0, 0, {{kParamConstPar4, 0}}}, {"{UX(10, 0)}", "", kTemplateErrorSyntax, "700, DPI 0"}},
    {{1160, 203, 203}, {"{UX(-1, -2)}", "-00.12", kTemplateOk, "1160"}},
    // the single families
    {{955, 203, 203}, {"{UX(203, 5)}", "01000", kTemplateOk, "thousandths of an inch"}},
    {{970, 203, 203}, {"{UX(1024, 0)} {UX(1023, 0)}", "1279 1280", kTemplateOk, "1024 as 1022"}},
    {{970, 203, 203}, {"{UROUND(1024, 0)}", "1280", kTemplateOk}},
    {{970, 203, 203}, {"{UX(203, 2)} {UX(0, -2)}", "254 0", kTemplateOk, "no nines, no minimum"}},
    {{970, 300, 203}, {"{UX(1024, 0)}", "867", kTemplateOk, "1024 kept at 300 dpi"}},
    {{1010, 203, 203}, {"{UX(203, 3)}", "025", kTemplateOk}},
    {{1140, 203, 203}, {"{UX(203, 0)}", "26", kTemplateOk}},
    {{1151, 203, 203}, {"{UX(203, 0)}", "2540", kTemplateOk}},
    {{1151, 0, 203}, {"{UX(203, 0)}", "", kTemplateErrorSyntax}},
    // any other family: box index
    {{200, 203, 203, kBoxes}, {"{UX(100, 3)} {UX(203, 0)}", "005 10", kTemplateOk, "box index"}},
    {{200, 203, 203, {{kParamHPixPerBox, 0}}},
     {"{UX(100, 3)} {UROUND(100, 0)}", "000 0", kTemplateOk, "no dots per box: index 0"}},
    {{200, 0, 0, {{kParamHPixPerBox, 20}, {kParamVPixPerBox, 20}}},
     {"{UX(100, 3)} {UY(100, 2)}", "000 00", kTemplateOk, "no dots per inch: index 0"}},
};

TEST_F(TemplateUnitFunctionsTest, UnitConversionByPrinterFamily) {
  ExpectUnitCases(kUnitCases);
}

const ExpansionCase kBarcodePointCases[] = {
    {"{PTXX(11, 100, 100, 50, 60, 0, 0, 1)},{PTXY(11, 100, 100, 50, 60, 0, 0, 1)}", "100,70",
     kTemplateOk, "Code 128, rotation 0"},
    {"{PTXY(11, 100, 25, 50, 60, 0, 0, 1)}", "1", kTemplateOk, "-5 becomes 1"},
    {"{PTXX(11, 100, 100, 50, 60, 3, 0, 1)},{PTXX(11, 100, 100, 50, 60, 3, 0, 0)}", "1,40",
     kTemplateOk, "Code 128 rotation 3: B 50 or 0"},
    {"{PTXX(1, 100, 100, 50, 60, 0, 0, 1)},{PTXY(1, 100, 100, 50, 60, 3, 0, 0)}", "60,100",
     kTemplateOk, "EAN-13: A 40, 0 without the line at rotation 3"},
    {"{PTXY(2, 100, 100, 50, 60, 3, 0, 1)}", "100", kTemplateOk, "EAN-8 keeps y at rotation 3"},
    {"{PTXY(46, 100, 100, 50, 60, 1, 2, 1)}", "210", kTemplateOk, "UPC-E+5: E = 40 x 2 + 80"},
    {"{PTXX(45, 100, 100, 50, 60, 2, 1, 0)}", "90", kTemplateOk, "UPC-E+2 rotation 2"},
    {"{PTXY(13, 100, 200, 50, 60, 0, 0, 1)}", "80", kTemplateOk, "POSTNET: B twice the height"},
    {"{PTXY(30, 100, 200, 50, 60, 2, 0, 1)}", "130", kTemplateOk, "MSI rotation 2: B 10"},
    {"{PTXY(35, 100, 200, 50, 60, 1, 0, 1)}", "150", kTemplateOk, "KIX rotation 1"},
    {"{PTXX(5, 100, 100, 50, 60, 5, 0, 1)}", "100", kTemplateOk, "rotation 5 changes nothing"},
    {"{PTXX(11, 100, 100, 50, 60, 0, 0, \"1\")}", "", kTemplateErrorType},
    {"{PTXX(11, -2147483647, 0, 2147483647, 0, 2, 0, 0)}", "1", kTemplateOk, "no overflow"},
};

TEST_F(TemplateUnitFunctionsTest, BarcodeReferencePoints) {
  ExpectCases(kBarcodePointCases);
}

struct BarHeightCase {
  std::int32_t dialog, id, xexp, flag, hdpi;
  const char* expected;
  std::int32_t error;
};

TEST_F(TemplateUnitFunctionsTest, BarHeightWithoutTheReadableLine) {
  for (const auto& [id, value] : kBoxes) Set(id, value);
  Set(kParamVDPI, 203);
  Set(kParamheight, 100);
  const BarHeightCase kCases[] = {
      {211, 1, 2, 1, 203, "94", kTemplateOk},    // e x 329 / 100
      {211, 1, 2, 0, 203, "100", kTemplateOk},   // no readable line
      {211, 3, 2, 2, 203, "86", kTemplateOk},    // e x 70 / 10
      {211, 6, 3, 1, 203, "99", kTemplateOk},    // + 8e - 25
      {211, 6, 4, 1, 203, "94", kTemplateOk},    // + 8e - 38
      {211, 19, 5, 1, 203, "110", kTemplateOk},  // + 10e - 40
      {211, 22, 5, 1, 203, "100", kTemplateOk},  // other ids keep the height
      {216, 1, 2, 1, 203, "84", kTemplateOk},    // (VDPI x 10 / 254 + 1) x e
      {216, 5, 2, 1, 203, "100", kTemplateOk},
      {202, 1, 2, 1, 203, "20", kTemplateOk},       // box 2 is 40 dots
      {202, 5, 4, 1, 203, "200", kTemplateOk},      // (e - 2) x box 5 (100) x 203 / (2 HDPI)
      {202, 6, 4, 1, 203, "180", kTemplateOk},      // box 4 (80)
      {202, 1, 2, 1, 0, "", kTemplateErrorSyntax},  // HDPI 0 is refused, not divided by
      {202, 22, 2, 1, 0, "100", kTemplateOk},       // no division for other ids
  };
  for (const BarHeightCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.dialog << " id " << c.id << " e " << c.xexp);
    Set(kParamAdvancedDlg, c.dialog);
    Set(kParamID, c.id);
    Set(kParamxExp, c.xexp);
    Set(kParamFlag, c.flag);
    Set(kParamHDPI, c.hdpi);
    ExpectExpansion("{BarHeight()}", c.expected, c.error);
  }
}

struct RatioCase {
  std::int32_t id, xexp, yexp, hi_rat, lo_rat, hdpi;
  const char* text;
  const char* expected;
  const char* name;
};

TEST_F(TemplateUnitFunctionsTest, BarcodeSizeCodes) {
  const RatioCase kCases[] = {
      {6, 2, 0, 3, 0, 203, "{MonarchRatio()}", "6", "Code 39 kind 1 width 2"},
      {6, 7, 0, 3, 0, 203, "{MonarchRatio()}", "12", "no row: the first of Code 39"},
      {6, 258, 0, 3, 0, 203, "{MonarchRatio()}", "6", "width compared as a byte"},
      {6, 2, 0, 99, 3, 203, "{MonarchRatio()}", "3", "hiRat 99 takes loRat"},
      {6, 2, 0, 4, 0, 203, "{MonarchRatio()}", "12", "unknown hiRat: kind 0"},
      {6, 4, 0, 7, 0, 300, "{MonarchRatio()}", "2", "other resolutions: 9/4"},
      {25, 2, 0, 3, 0, 203, "{MonarchRatio()}", "7", "MaxiCode"},
      {23, 2, 0, 3, 0, 203, "{MonarchRatio()}", "0", "no rows for the barcode"},
      {22, 2, 4, 0, 0, 203, "{MonarchRatio2D()}", "2", "PDF417 4/2"},
      {22, 3, 6, 0, 0, 300, "{MonarchRatio2D()}", "2", "PDF417 6/3 at 300 dpi"},
      {28, 9, 9, 0, 0, 203, "{MonarchRatio2D()}", "0", "QR's only row"},
  };
  for (const RatioCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Set(kParamID, c.id);
    Set(kParamxExp, c.xexp);
    Set(kParamyExp, c.yexp);
    Set(kParamhiRat, c.hi_rat);
    Set(kParamloRat, c.lo_rat);
    Set(kParamHDPI, c.hdpi);
    ExpectExpansion(c.text, c.expected, kTemplateOk);
  }
  EXPECT_EQ(BarcodeSizeCodeTable(203).size(), 86u);
  EXPECT_EQ(BarcodeSizeCodeTable(300).size(), 81u);
}

}  // namespace
}  // namespace pella::tmpl::test
