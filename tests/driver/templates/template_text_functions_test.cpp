// The text functions of templates: one table of calls and results, then the ones that read the
// job or the definition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/definitions/printer_definition.h"
#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl {
namespace {

using test::Expansion;
using test::TemplateTest;

class TemplateTextFunctionsTest : public TemplateTest {};

// clang-format off
const test::ExpansionCase kCases[] = {
    // MID: start from 0; length 0 to the end, negative to that many bytes before the end.
    {"{MID(\"abcdef\", 2, 2)}",    "cd",            kTemplateOk},
    {"{MID(\"abcdef\", 2, 0)}",    "cdef",          kTemplateOk},
    {"{MID(\"abcdef\", 2, -1)}",   "cde",           kTemplateOk},
    {"[{MID(\"abcdef\", 6, 0)}]",  "[]",            kTemplateOk},
    {"[{MID(\"abcdef\", 2, -4)}]", "[]",            kTemplateOk},
    {"{MID(\"abcdef\", 5, 2)}",    "",              kTemplateErrorSyntax},
    {"{MID(\"abcdef\", -1, 2)}",   "",              kTemplateErrorSyntax},
    {"{MID(\"abcdef\", 7, 0)}",    "",              kTemplateErrorSyntax},
    {"{MID(\"abcdef\", 4, -3)}",   "",              kTemplateErrorSyntax},
    {"{MID(\"abcdef\", 1, 2147483647)}", "",        kTemplateErrorSyntax},
    {"{MID(\"\", 0, -1)}",         "",              kTemplateErrorSyntax},
    {"{MID(\"abc\", \"1\", 1)}",   "",              kTemplateErrorType},
    // Replace: every byte equal to from's first by to's first.
    {"{Replace(\"a\", \"o\", \"banana\")}",   "bonono",  kTemplateOk},
    {"{Replace(\"ax\", \"oy\", \"banana\")}", "bonono",  kTemplateOk},
    {"{Replace(\"\", \"o\", \"banana\")}",    "banana",  kTemplateOk},
    {"{Replace(\"a\", \"\", \"banana\")}",    "banana",  kTemplateOk},
    {"{Replace(\"a\", 1, \"banana\")}",       "",        kTemplateErrorType},
    {"{Replace(\"a\", \"o\", 1)}",            "",        kTemplateErrorType},
    // Trailing bytes.
    {"{StripZero(\"ab\\000\\000\")}",  "ab",        kTemplateOk},
    {"{StripZero(\"a\\000b\")}",       std::string("a\0b", 3), kTemplateOk},
    {"{Trim(\"ab  \")}",           "ab",            kTemplateOk},
    {"{Trim(\"   \")}",            " ",             kTemplateOk},
    {"{Trim(\" a b \")}",          " a b",          kTemplateOk},
    {"[{Trim(\"\")}]",             "[]",            kTemplateOk},
    // Letter case of ASCII letters only.
    {"{ToUpper(\"abz AZ1\\351\")}", "ABZ AZ1\xE9",  kTemplateOk},
    {"{ToLower(\"ABZ az1\\311\")}", "abz az1\xC9",  kTemplateOk},
    // UPC-E to UPC-A by the sixth digit.
    {"{SUPRESS(\"01234505\")}",    "01200000345",   kTemplateOk},
    {"{SUPRESS(\"01234515\")}",    "01210000345",   kTemplateOk},
    {"{SUPRESS(\"01234525\")}",    "01220000345",   kTemplateOk},
    {"{SUPRESS(\"01234535\")}",    "01230000045",   kTemplateOk},
    {"{SUPRESS(\"01234545\")}",    "01234000005",   kTemplateOk},
    {"{SUPRESS(\"01234565\")}",    "01234500006",   kTemplateOk},
    {"{SUPRESS(\"01234595\")}",    "01234500009",   kTemplateOk},
    {"{SUPRESS(\"0123456\")}",     "0123456",       kTemplateOk},
    {"[{SUPRESS(\"\")}]",          "[]",            kTemplateOk},
    // Option lists of the definition: String1 is low|mid|high.
    {"{EscStr(1, 1)}{EscStr(1, 2)}{EscStr(1, 3)}", "lowmidhigh", kTemplateOk},
    {"[{EscStr(1, 4)}{EscStr(21, 1)}{EscStr(0, 1)}{EscStr(4, 1)}]", "[]", kTemplateOk},
    {"{EscStr(1, \"2\")}",         "",              kTemplateErrorType},
    // CustomEsc: field 1 of the list, the printed form feed with CR LF made bytes.
    {"{CustomEsc(1)}",             "low",           kTemplateOk},
    {"{CustomEsc(2)}",             "\x0C\r\n",      kTemplateOk},
    {"{CustomEsc(3)}",             "one\x0C\r\ntwo\x0C\r\n", kTemplateOk},
    {"[{CustomEsc(30)}]",          "[]",            kTemplateOk},
};
// clang-format on

TEST_F(TemplateTextFunctionsTest, Table) {
  ExpectCases(kCases);
}

TEST_F(TemplateTextFunctionsTest, MidIsNotCheckedInAnInactiveBranch) {
  EXPECT_EQ(Expand("{if (0)}{MID(\"abc\", 9, 9)}{endif}ok").bytes, "ok");
  EXPECT_EQ(Expand("{if (0)}{LEN(MID(\"abc\", 0, 2))}{endif}ok").bytes, "ok");
  EXPECT_EQ(Expand("{if (1)}{MID(\"abc\", 9, 9)}{endif}").error, kTemplateErrorSyntax);
}

TEST_F(TemplateTextFunctionsTest, DateTimeCab) {
  Set(kParamDateTimeOffset1, 1);
  Set(kParamDateTimeOffset2, -2);
  Set(kParamDateTimeOffset3, 30);
  EXPECT_EQ(Expand("{DateTimeCab(\"a]b]\")}").bytes, "a:1,-2,30]b:1,-2,30]");
  EXPECT_EQ(Expand("{DateTimeCab(\"none\")}").bytes, "none");
  EXPECT_EQ(Expand("{DateTimeCab(\"x\" * 2700)}").bytes.size(), 2700u);
  EXPECT_EQ(Expand("{DateTimeCab(\"x\" * 2701)}").error, kTemplateErrorOverflow);
  // Each `]` becomes nine bytes here: 600 of them fill a value, 601 do not fit.
  EXPECT_EQ(Expand("{DateTimeCab(\"]\" * 600)}").bytes.size(), 5400u);
  EXPECT_EQ(Expand("{DateTimeCab(\"]\" * 601)}").error, kTemplateErrorOverflow);
}

TEST_F(TemplateTextFunctionsTest, CustomEscWithCustomFonts) {
  // With custom fonts the card's end-of-label text, whatever the list number.
  std::strcpy(state()->definition->end_of_label,
              "\x0C"
              "END");
  Set(kParamCustomFonts, 1);
  EXPECT_EQ(Expand("{CustomEsc(1)}|{CustomEsc(99)}").bytes,
            "\x0C"
            "END|\x0C"
            "END");
}

}  // namespace
}  // namespace pella::tmpl
