// The template interpreter: operators on numbers and strings, precedence and associativity, the
// conditional operator, conditional statements, the first error, nesting limits and the bound
// of the output buffer.
#include "driver/templates/template_interpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl {
namespace {

using test::Expansion;
using test::TemplateTest;

class TemplateInterpreterTest : public TemplateTest {};

// clang-format off
const test::ExpansionCase kOperatorCases[] = {
    {"AB{1+2}CD",             "AB3CD",   kTemplateOk, "literal around a sum"},
    {"{5 # 3}",               "005",     kTemplateOk, "format pads"},
    {"{-5 # 3}",              "-005",    kTemplateOk, "format keeps the sign"},
    {"{1 # 40}",              std::string(29, '0') + "1", kTemplateOk, "format width is capped"},
    {"{1 # -1}",              "",        kTemplateErrorWidth, "format negative width"},
    {"{1 # 5400}",            "",        kTemplateErrorWidth, "format huge width"},
    {"{\"ab\" # 4}",          "ab  ",    kTemplateOk, "string padded"},
    {"{\"abcdef\" # 3}",      "abc",     kTemplateOk, "string cut"},
    {"{\"ab\" # 5400}",       "",        kTemplateErrorWidth, "string width too large"},
    {"{7/0}",                 "0",       kTemplateOk, "divide by zero"},
    {"{7%0}",                 "0",       kTemplateOk, "remainder by zero"},
    {"{-7/2} {-7%2}",         "-3 -1",   kTemplateOk, "division truncates"},
    {"{2147483647 + 1}",      "-2147483648", kTemplateOk, "sum wraps"},
    {"{-2147483647 - 2}",     "2147483647", kTemplateOk, "difference wraps"},
    {"{65536 * 65536 + 7}",   "7",       kTemplateOk, "product wraps"},
    {"{-2147483648 / -1}",    "-2147483648", kTemplateOk, "most negative over -1"},
    {"{-2147483648 % -1}",    "0",       kTemplateOk, "its remainder"},
    {"{-(0 - 2147483647 - 1)}", "-2147483648", kTemplateOk, "negation wraps"},
    {"{!0}{!7}",              "10",      kTemplateOk, "not"},
    {"{12 | 3} {12 & 4} {12 ^ 4}", "15 4 8", kTemplateOk, "bitwise"},
    {"{2 && 3} {0 || 0}",     "1 0",     kTemplateOk, "logical"},
    {"{1 = 1}{1 == 2}{1 != 2}{1 < 2}{2 <= 2}{3 > 2}{2 >= 3}", "1011110", kTemplateOk, "comparisons"},
    {"{\"ab\" . \"cd\" + \"e\"}", "abcde", kTemplateOk, "string concatenation"},
    {"{\"ab\" * 3}",          "ababab",  kTemplateOk, "string repetition"},
    {"{\"ab\" * -2}",         "ab",      kTemplateOk, "negative count is one"},
    {"[{\"ab\" * 0}]",        "[]",      kTemplateOk, "count zero"},
    {"[{\"\" * 2147483647}]", "[]",      kTemplateOk, "empty repeated at once"},
    {"{\"ab\" < \"abc\"}{\"b\" > \"abc\"}{\"ab\" = \"ab\"}", "111", kTemplateOk, "strings compare"},
    {"{\"\\xFF\" < \"a\"}",   "1",       kTemplateOk, "signed bytes compare"},
    {"{1 . 2}",              "",        kTemplateErrorSyntax, "numbers do not concatenate"},
    {"{\"a\" + 1}",           "",        kTemplateErrorSyntax, "string plus number"},
    {"{1 + \"a\"}",           "",        kTemplateErrorSyntax, "number plus string"},
    {"{\"a\" - \"b\"}",       "",        kTemplateErrorSyntax, "strings do not subtract"},
    {"{-\"a\"}",              "",        kTemplateErrorType, "unary minus of a string"},
    {"{+1}",                  "",        kTemplateErrorSyntax, "unary plus"},
    {"{1 +}",                 "",        kTemplateErrorSyntax, "missing operand"},
    {"{(1 + 2}",              "",        kTemplateErrorMissingToken, "missing close paren"},
    {"{1 + 2",                "",        kTemplateErrorSyntax, "missing close brace"},
    {"{1 2}",                 "",        kTemplateErrorSyntax, "junk before the brace"},
};

const test::ExpansionCase kPrecedenceCases[] = {
    // || and && share a level and bind left to right.
    {"{1 || 0 && 0}",         "0",       kTemplateOk, "or then and"},
    {"{1 + 2 * 3}",           "7",       kTemplateOk, "products before sums"},
    {"{(1 + 2) * 3}",         "9",       kTemplateOk, "parentheses"},
    {"{10 - 3 - 2} {64 / 4 / 2}", "5 8", kTemplateOk, "left associative"},
    {"{1 + 1 = 2}",           "1",       kTemplateOk, "comparison below sums"},
    {"{1 | 2 = 2}",           "1",       kTemplateOk, "bitwise below comparison"},
    // Unary operators take a primary: -x*y is (-x)*y and !a = b is (!a) = b.
    {"{-x * y}",              "-6",      kTemplateOk, "negated product"},
    {"{!0 = 2}",              "0",       kTemplateOk, "not of a primary"},
    {"{- -3}",                "3",       kTemplateOk, "double negation"},
    // # is as loose as ||: x # 4 . "B" reads x # (4 . "B").
    {"{x # 4 . \"B\"}",       "",        kTemplateErrorSyntax, "format before concat"},
    {"{(x # 4) . \"B\"}",     "0002B",   kTemplateOk, "format then concat"},
    {"{x # 2 + 2}",           "0002",    kTemplateOk, "format takes a sum"},
    // The conditional operator.
    {"{1 ? 5 : 6}",           "5",       kTemplateOk, "true branch"},
    {"{0 ? 5 : 6}",           "6",       kTemplateOk, "false branch"},
    {"{0 ? 1 : 0 ? 2 : 3}",   "3",       kTemplateOk, "nests to the right"},
    {"{1 ? 0 ? 7 : 8 : 9}",  "8",       kTemplateOk, "nested in the first branch"},
    {"{0 ? 1 : 2 || 0}",      "1",       kTemplateOk, "second branch extends"},
    {"{y > 2 ? \"big\" : \"small\"}", "big", kTemplateOk, "string branches"},
    {"{\"a\" ? 1 : 2}",       "",        kTemplateErrorType, "string condition"},
    {"{1 ? 2}",               "",        kTemplateErrorMissingToken, "missing colon"},
    // Both branches are evaluated: a failing call in the branch not taken fails the statement.
    {"{1 ? 5 : MID(\"abc\", 9, 1)}", "", kTemplateErrorSyntax, "untaken second branch runs"},
    {"{0 ? MID(\"abc\", 9, 1) : 5}",  "", kTemplateErrorSyntax, "untaken first branch runs"},
    {"{0 && MID(\"abc\", 9, 1) = \"\"}", "", kTemplateErrorSyntax, "both operands run"},
};

const test::ExpansionCase kConditionalCases[] = {
    {"{if (1)}x{else}y{endif}",                 "x",   kTemplateOk, "if taken"},
    {"{if (0)}x{else}y{endif}",                 "y",   kTemplateOk, "else taken"},
    {"{if (0)}x{elseif (1)}y{else}z{endif}",    "y",   kTemplateOk, "elseif taken"},
    {"{if (0)}x{elseif (0)}y{else}z{endif}",    "z",   kTemplateOk, "else after false elseif"},
    // Only the first true branch of a block runs.
    {"{if (1)}x{elseif (0)}y{else}z{endif}",    "x",   kTemplateOk, "elseif after taken if"},
    {"{if (1)}x{elseif (1)}y{endif}",           "x",   kTemplateOk, "true elseif after if"},
    {"{if (0)}w{elseif (1)}x{elseif (1)}y{else}z{endif}", "x", kTemplateOk, "second true elseif"},
    // Nothing inside an inactive block runs, elseif and else included.
    {"{if (0)}{if (1)}a{elseif (1)}b{else}c{endif}{endif}d", "d", kTemplateOk, "elseif in inactive block"},
    {"a{if (0)}b{endif}c",                      "ac",  kTemplateOk, "text after the block"},
    {"{if (x)}yes{endif}",                      "yes", kTemplateOk, "unset parameter is true"},
    {"{if (1)}abc",                             "abc", kTemplateOk, "open block is abandoned"},
    {"{if (\"a\")}x{endif}",                    "",    kTemplateErrorType, "string condition"},
    {"{if (0)}x{elseif (\"a\")}y{endif}",       "",    kTemplateErrorType, "string elseif condition"},
    {"{if (0)}{if (\"a\")}x{endif}{endif}ok",   "ok",  kTemplateOk, "not checked when inactive"},
    // Expressions in inactive branches are parsed, never checked or run.
    {"{if (0)}{1 . 2}{endif}ok",                "ok",  kTemplateOk, "operator not checked inactive"},
    {"{if (0)}{MID(\"abc\", 9, 1)}{endif}ok", "ok",  kTemplateOk, "MID checks only when active"},
    {"a{if (0)}{MID(\"abc\", \"1\", 1)}{endif}b", "ab", kTemplateOk, "argument type not checked inactive"},
    {"{if (0)}{HEX(\"a\") . LEN(1)}{endif}ok", "ok", kTemplateOk, "function types not checked inactive"},
    {"{if (0)}{VarCount()}{endif}ok",           "ok",  kTemplateOk, "missing function not called inactive"},
    {"{if (0)}{\"a\" ? 1 : 2}{-\"a\"}{!\"b\"}{endif}ok", "ok", kTemplateOk, "unary and ? not checked inactive"},
    {"{if (0)}{HEX(1}{endif}",                  "",    kTemplateErrorMissingToken, "syntax still checked inactive"},
    {"{if (0)}x{elseif (VAL(\"5\") = 5)}y{endif}", "y", kTemplateOk, "elseif condition runs in its block"},
    {"{if (1)}x{elseif (HEX(\"a\"))}y{endif}", "",   kTemplateErrorType, "elseif condition checked"},
    {"{if (0)}\\x4g{endif}",                    "",    kTemplateErrorMissingToken, "escapes checked inactive"},
    {"{else}",                                  "",    kTemplateErrorSyntax, "else without if"},
    {"{elseif (1)}",                            "",    kTemplateErrorSyntax, "elseif without if"},
    {"{endif}",                                 "",    kTemplateErrorSyntax, "endif without if"},
    {"{if (1)}{endif}{endif}",                  "",    kTemplateErrorSyntax, "endif twice"},
    {"{if 1}x{endif}",                          "",    kTemplateErrorMissingToken, "condition needs parens"},
    {"{if (1}x{endif}",                         "",    kTemplateErrorMissingToken, "condition needs close"},
    {"{if (1) 2}x{endif}",                      "",    kTemplateErrorSyntax, "junk after condition"},
    {"{if (1)",                                 "",    kTemplateErrorSyntax, "end inside a statement"},
};
// clang-format on

TEST_F(TemplateInterpreterTest, Operators) {
  ExpectCases(kOperatorCases);
}

TEST_F(TemplateInterpreterTest, PrecedenceAndAssociativity) {
  Set(kParamx, 2);
  Set(kParamy, 3);
  ExpectCases(kPrecedenceCases);
}

TEST_F(TemplateInterpreterTest, Conditionals) {
  ExpectCases(kConditionalCases);
}

TEST_F(TemplateInterpreterTest, EveryActiveOperandRunsWithItsSideEffects) {
  // INTELHEX advances CharNum by its byte count: the branch not taken and the operand that does
  // not decide run; a call inside an inactive branch does not.
  Set(kParamDrawMode, 0);
  Set(kParamCharNum, 0);
  const std::string call = "LEN(INTELHEX(\"ab\", 2, 0, 0))";
  EXPECT_EQ(Expand("{1 ? 5 : " + call + "}").bytes, "5");
  EXPECT_EQ(driver::GetJobValue(state(), kParamCharNum), 2);
  EXPECT_EQ(Expand("{0 ? " + call + " : 6}").bytes, "6");
  EXPECT_EQ(driver::GetJobValue(state(), kParamCharNum), 4);
  EXPECT_EQ(Expand("{0 && " + call + "}{1 || " + call + "}").bytes, "01");
  EXPECT_EQ(driver::GetJobValue(state(), kParamCharNum), 8);
  EXPECT_EQ(Expand("{if (0)}{" + call + "}{endif}").bytes, "");
  EXPECT_EQ(driver::GetJobValue(state(), kParamCharNum), 8);
  EXPECT_EQ(Expand("{if (0)}{else}{" + call + "}{endif}").bytes, "9");
  EXPECT_EQ(driver::GetJobValue(state(), kParamCharNum), 10);
}

TEST_F(TemplateInterpreterTest, RepetitionAndConcatenationStopBelowTheValueSize) {
  std::string half = "{\"" + std::string(2700, 'a') + "\"";
  EXPECT_EQ(Expand(half + " * 2}").error, kTemplateErrorOverflow);
  EXPECT_EQ(Expand(half + " * 1}").bytes.size(), 2700u);
  std::string almost = "{\"" + std::string(2699, 'a') + "\"";
  EXPECT_EQ(Expand(almost + " * 2}").bytes.size(), 5398u);
  EXPECT_EQ(Expand(almost + " * 2147483647}").error, kTemplateErrorOverflow);
  EXPECT_EQ(Expand(half + " . " + half.substr(1) + "}").error, kTemplateErrorOverflow);
  EXPECT_EQ(Expand(almost + " . " + almost.substr(1) + "}").bytes.size(), 5398u);
}

TEST_F(TemplateInterpreterTest, NestingDepth) {
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{if (1)}";
    return text + "x";
  };
  EXPECT_EQ(Expand(nested(15)).bytes, "x");
  EXPECT_EQ(Expand(nested(16)).error, kTemplateErrorSyntax);
  // Deep expressions end with an error, never by exhausting the stack.
  auto parens = [](int depth) {
    return "{" + std::string(depth, '(') + "1" + std::string(depth, ')') + "}";
  };
  EXPECT_EQ(Expand(parens(60)).bytes, "1");
  EXPECT_EQ(Expand(parens(100000)).error, kTemplateErrorSyntax);
  EXPECT_EQ(Expand("{" + std::string(100000, '-') + "1}").error, kTemplateErrorSyntax);
  std::string chain = "{";
  for (int i = 0; i < 100000; ++i) chain += "0 ? 1 : ";
  EXPECT_EQ(Expand(chain + "2}").error, kTemplateErrorSyntax);
  std::string calls = "{";
  for (int i = 0; i < 100000; ++i) calls += "ABS(";
  EXPECT_EQ(Expand(calls + "1").error, kTemplateErrorSyntax);
}

TEST_F(TemplateInterpreterTest, FirstErrorIsKept) {
  EXPECT_EQ(Expand("{HEX(\"a\")}{1 . 2}").error, kTemplateErrorType);
  EXPECT_EQ(Expand("{1 . 2}{HEX(\"a\")}").error, kTemplateErrorSyntax);
  EXPECT_EQ(Expand("{1 # -1}\\x4g{1 . 2}").error, kTemplateErrorWidth);
  EXPECT_EQ(Expand("{HEX 1}{1 # -1}").error, kTemplateErrorMissingToken);
}

TEST_F(TemplateInterpreterTest, ErrorWritesNothing) {
  // Output produced before the error is not reported: the caller writes nothing.
  Expansion expansion = Expand("written{1 . 2}");
  EXPECT_EQ(expansion.error, kTemplateErrorSyntax);
  EXPECT_EQ(expansion.bytes, "");
}

TEST_F(TemplateInterpreterTest, OutputBoundIsTheBufferSize) {
  // Nine bytes need a buffer of ten: the output stays strictly below the size.
  const std::string text = "abc{\"def\"}ghi";
  EXPECT_EQ(Expand(text, -1, 10).bytes, "abcdefghi");
  EXPECT_EQ(Expand(text, -1, 9).error, kTemplateErrorOverflow);
  EXPECT_EQ(Expand(text, -1, 4).error, kTemplateErrorOverflow);
  EXPECT_EQ(Expand(text, -1, 1).error, kTemplateErrorOverflow);
  EXPECT_EQ(Expand("", -1, 1).error, kTemplateOk);
}

TEST_F(TemplateInterpreterTest, OutputBoundReservesTheExportTags) {
  // Text between an element-start tag with "Text" and an element-end tag.
  SetExport(0, {{3, test::Tag("S")}, {5, test::Tag("E")}});
  std::string before = test::Tag("SText");
  std::string after = test::Tag("E");
  std::string whole = before + "body" + after;
  Expansion fits = Expand("body", kTemplateText, static_cast<std::int32_t>(whole.size() + 1));
  EXPECT_EQ(fits.error, kTemplateOk);
  EXPECT_EQ(fits.bytes, whole);
  for (std::size_t size = 1; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Expand("body", kTemplateText, static_cast<std::int32_t>(size)).error,
              kTemplateErrorOverflow);
  }
  // An empty template gives only the tags.
  EXPECT_EQ(Expand("", kTemplateText).bytes, before + after);
}

TEST_F(TemplateInterpreterTest, BadCallers) {
  unsigned char output[8];
  std::int32_t error = -1;
  EXPECT_EQ(ExpandCommandTemplate(nullptr, -1, "x", output, 8, &error), 0);
  EXPECT_EQ(error, kTemplateErrorOverflow);
  EXPECT_EQ(ExpandCommandTemplate(state(), -1, "x", nullptr, 8, &error), 0);
  EXPECT_EQ(ExpandCommandTemplate(state(), -1, "x", output, 0, &error), 0);
  EXPECT_EQ(error, kTemplateErrorOverflow);
  EXPECT_EQ(ExpandCommandTemplate(state(), -1, "x", output, 8, nullptr), 1);
}

TEST_F(TemplateInterpreterTest, MemoryFailureEndsTheExpansion) {
  // Every allocation of an expansion may fail; each failure is an error, never a crash, and
  // nothing stays allocated.
  pella::test::LeakGuard guard;
  const std::string text = "{MID(\"abc\" . \"def\", 1 + 1, 2) . HEX(1 ? 2 : 3)}";
  ASSERT_EQ(Expand(text).bytes, "cd02");
  for (long nth = 1; nth <= 8; ++nth) {
    SCOPED_TRACE(nth);
    PlatformFailAllocation(nth);
    Expansion expansion = Expand(text);
    PlatformFailAllocation(0);
    EXPECT_TRUE(expansion.error == kTemplateOk || expansion.error == kTemplateErrorOverflow);
    if (expansion.error == kTemplateOk) {
      EXPECT_EQ(expansion.bytes, "cd02");
    }
  }
  guard.Check();
}

TEST_F(TemplateInterpreterTest, CompareByteStrings) {
  const unsigned char a[] = {'a', 'b'};
  const unsigned char high[] = {0xFF};
  EXPECT_EQ(CompareByteStrings(a, a, 2, 2), 0);
  EXPECT_EQ(CompareByteStrings(a, a, 1, 2), -1);
  EXPECT_EQ(CompareByteStrings(a, a, 2, 1), 1);
  EXPECT_EQ(CompareByteStrings(high, a, 1, 2), -1);
  EXPECT_EQ(CompareByteStrings(a, high, 0, 0), 0);
}

}  // namespace
}  // namespace pella::tmpl
