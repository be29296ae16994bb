// The number functions of templates, as one table of calls and their results.
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl {
namespace {

using test::Expansion;
using test::TemplateTest;

class TemplateNumberFunctionsTest : public TemplateTest {};

// clang-format off
const test::ExpansionCase kCases[] = {
    // Hexadecimal: upper case, fixed widths.
    {"{HEX(300)}",                 "2C",            kTemplateOk},
    {"{HEX(-1)}",                  "FF",            kTemplateOk},
    {"{HEX2(1)}",                  "0100",          kTemplateOk},
    {"{HEX2(0x1234)}",             "3412",          kTemplateOk},
    {"{HEX2(0x71234)}",            "3412",          kTemplateOk},
    {"{HEX3(0x123456)}",           "23456",         kTemplateOk},
    {"{HEX4(-1)}",                 "FFFFFFFF",      kTemplateOk},
    {"{HEX4(0xABC)}",              "00000ABC",      kTemplateOk},
    // Characters and codes.
    {"{CHR(321)}",                 "A",             kTemplateOk},
    {"{CHR(0) = \"\\000\"}",       "1",             kTemplateOk},
    {"{ASC(\"\\351x\")}",          "-23",           kTemplateOk},
    {"{ASC(\"A\")}",               "65",            kTemplateOk},
    {"{ASC(\"\")}",                "0",             kTemplateOk},
    {"{LEN(\"abc\")} {LEN(\"\")}", "3 0",           kTemplateOk},
    // Signs, magnitudes and extremes.
    {"{ABS(-5)} {ABS(5)}",         "5 5",           kTemplateOk},
    {"{ABS(-2147483648)}",         "-2147483648",   kTemplateOk},
    {"{SIGN(0)}{SIGN(1)}{SIGN(-3)}", "-+-",         kTemplateOk},
    {"{NumSign(0, 3)}",            "+000",          kTemplateOk},
    {"{NumSign(-5, 3)}",           "-005",          kTemplateOk},
    {"{NumSign(42, 0)}",           "+42",           kTemplateOk},
    {"{NumSign(-2147483648, 0)}",  "-2147483648",   kTemplateOk},
    {"{MIN(3, -4)} {MAX(3, -4)}",  "-4 3",          kTemplateOk},
    // Decimal text.
    {"{VAL(\"  -12ab\")}",         "-12",           kTemplateOk},
    {"{VAL(\"+3\")} {VAL(\"\")}",  "0 0",           kTemplateOk},
    {"{VAL(\"4294967298\")}",      "2",             kTemplateOk},
    // Logarithms: floor of log2 of the magnitude.
    {"{Log(1)} {Log(1024)} {Log(1025)} {Log(-8)} {Log(0)}", "0 10 10 3 -1", kTemplateOk},
    {"{Log(-2147483648)}",         "31",            kTemplateOk},
    // Tenths.
    {"{MM10(123)} {MM10(-123)} {MM10(-7)}", "12.3 -12.3 -0.7", kTemplateOk},
    {"{MM10(25)} {MM10(30)} {MM10(-5)} {MM10(-15)} {MM10(0)}", "2.5 3 -0.5 -1.5 0", kTemplateOk},
    {"{MM10(-2147483648)}",        "-214748364.8",  kTemplateOk},
    // Offsets turned by a rotation counted in quarter turns.
    {"{OFFSETX(10, 3, 0)} {OFFSETX(10, 3, 1)} {OFFSETX(10, 3, 2)} {OFFSETX(10, 3, 3)}",
     "13 10 7 10", kTemplateOk},
    {"{OFFSETX(10, 3, 6)} {OFFSETX(10, 3, -2)} {OFFSETX(10, 3, -2147483648)}", "7 7 13", kTemplateOk},
    {"{OFFSETY(10, 3, 0)} {OFFSETY(10, 3, 1)} {OFFSETY(10, 3, 2)} {OFFSETY(10, 3, 3)}",
     "10 7 10 13", kTemplateOk},
    {"{OFFSETX(2147483647, 1, 0)}", "-2147483648",  kTemplateOk},
    {"{OFFSETX(1, \"a\", 0)}",     "",              kTemplateErrorType},
    {"{OFFSETY(1, 2, \"a\")}",     "",              kTemplateErrorType},
    // Monarch hexadecimal: a tilde and three decimal digits per byte.
    {"{MONARCH_HEXSTR(\"\\033A\\377\")}", "~027~065~255", kTemplateOk},
    {"[{MONARCH_HEXSTR(\"\")}]",   "[]",            kTemplateOk},
    // Types are checked against the table.
    {"{HEX(\"a\")}",               "",              kTemplateErrorType},
    {"{ASC(1)}",                   "",              kTemplateErrorType},
    {"{MIN(1, \"a\")}",            "",              kTemplateErrorType},
};
// clang-format on

TEST_F(TemplateNumberFunctionsTest, Table) {
  ExpectCases(kCases);
}

TEST_F(TemplateNumberFunctionsTest, MonarchHexLimit) {
  std::string text = "{MONARCH_HEXSTR(\"a\" * 1350)}";
  EXPECT_EQ(Expand(text).bytes, [] {
    std::string out;
    for (int i = 0; i < 1350; ++i) out += "~097";
    return out;
  }());
  EXPECT_EQ(Expand("{MONARCH_HEXSTR(\"a\" * 1351)}").error, kTemplateErrorOverflow);
}

}  // namespace
}  // namespace pella::tmpl
