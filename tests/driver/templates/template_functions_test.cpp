// The template-function table and its call protocol: every row is found by its name, every
// argument is checked against its row before the function runs, and functions this build does
// not provide answer with their own error.
#include "driver/templates/template_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl {
namespace {

using test::TemplateTest;

class TemplateFunctionsTest : public TemplateTest {};

// An argument of the given type; `wrong` gives one of the other type.
std::string Argument(char type, bool wrong) {
  bool number = type == 'N' || type == 'A';
  if (wrong) number = !number;
  return number ? "1" : "\"1\"";
}

// A call of the row with arguments of the right types, except argument `wrong` (-1: none).
std::string CallText(const TemplateFunctionRow& row, int wrong) {
  std::string text = "{" + std::string(row.name) + "(";
  for (int i = 0; row.arguments[i] != '\0'; ++i) {
    if (i > 0) text += ", ";
    text += Argument(row.arguments[i], i == wrong);
  }
  return text + ")}";
}

TEST_F(TemplateFunctionsTest, TableRows) {
  std::set<std::int32_t> ids;
  for (int row = 0; row < kTemplateFunctionRows; ++row) {
    const TemplateFunctionRow& function = TemplateFunctionTable[row];
    SCOPED_TRACE(function.name);
    EXPECT_EQ(FindTemplateFunction(function.name), row);
    ids.insert(function.id);
  }
  // Ids 0-116, two of them under two names each.
  EXPECT_EQ(ids.size(), 117u);
  EXPECT_EQ(*ids.begin(), 0);
  EXPECT_EQ(*ids.rbegin(), 116);
  EXPECT_EQ(TemplateFunctionTable[FindTemplateFunction("GEFD")].id,
            TemplateFunctionTable[FindTemplateFunction("GetEpcFieldData")].id);
  EXPECT_EQ(TemplateFunctionTable[FindTemplateFunction("FFEF")].id,
            TemplateFunctionTable[FindTemplateFunction("FindFirstEpcField")].id);
  // The rows the lexer's row numbers name keep their places.
  EXPECT_EQ(FindTemplateFunction("HEX"), 0);
  EXPECT_EQ(FindTemplateFunction("BarHeight"), 85);
  EXPECT_EQ(FindTemplateFunction("Trim"), 86);
  EXPECT_EQ(FindTemplateFunction("RfFldLock"), 107);
  EXPECT_EQ(FindTemplateFunction("MM10"), 118);
  // Names are matched exactly.
  EXPECT_EQ(FindTemplateFunction("Val"), -1);
  EXPECT_EQ(FindTemplateFunction("HEX "), -1);
  EXPECT_EQ(FindTemplateFunction(""), -1);
  EXPECT_EQ(ArgumentKindOf(TemplateFunctionTable[FindTemplateFunction("ASC")]),
            kFirstArgumentString);
  EXPECT_EQ(ArgumentKindOf(TemplateFunctionTable[FindTemplateFunction("HEX")]),
            kFirstArgumentNumber);
  EXPECT_EQ(ArgumentKindOf(TemplateFunctionTable[FindTemplateFunction("ONCOM")]), kNoArguments);
}

TEST_F(TemplateFunctionsTest, EveryRowChecksItsArgumentsBeforeItRuns) {
  for (const TemplateFunctionRow& row : TemplateFunctionTable) {
    SCOPED_TRACE(row.name);
    // Right types: the function runs, or reports that it is not provided.
    std::int32_t error = Expand(CallText(row, -1)).error;
    if (row.handler)
      EXPECT_NE(error, kTemplateErrorUnavailable);
    else
      EXPECT_EQ(error, kTemplateErrorUnavailable);
    // A wrong type in any position is error 7, provided or not.
    for (int i = 0; row.arguments[i] != '\0'; ++i) {
      if (row.arguments[i] == 'A') continue;
      SCOPED_TRACE(i);
      EXPECT_EQ(Expand(CallText(row, i)).error, kTemplateErrorType);
    }
  }
}

TEST_F(TemplateFunctionsTest, ResultTakesTheRowType) {
  // A string function yields a string even when its argument is a number, and the reverse.
  EXPECT_EQ(Expand("{HEX(255) . \"\"}").bytes, "FF");
  EXPECT_EQ(Expand("{LEN(\"ab\") + 1}").bytes, "3");
  // A failed function still has its type: the error, not the value, tells failure.
  EXPECT_EQ(Expand("{MID(\"ab\", 5, 1) . \"x\"}").error, kTemplateErrorSyntax);
}

TEST_F(TemplateFunctionsTest, CallSyntax) {
  struct Case {
    const char* text;
    std::int32_t error;
  };
  const Case kCases[] = {
      {"{HEX 1}", kTemplateErrorMissingToken},      // no parenthesis
      {"{HEX(1}", kTemplateErrorMissingToken},      // no closing parenthesis
      {"{HEX(1, 2)}", kTemplateErrorMissingToken},  // one argument too many
      {"{MIN(1 2)}", kTemplateErrorMissingToken},   // no comma
      {"{MIN(1)}", kTemplateErrorMissingToken},     // one argument too few
      {"{ONCOM(1)}", kTemplateErrorMissingToken},   // none expected
      {"{ONCOM}", kTemplateErrorMissingToken},
      {"{HEX()}", kTemplateErrorSyntax},  // missing operand
      {"{ONCOM()}", kTemplateOk},
      {"{MAX(1, MIN(2, 3)) + MAX(4, 5)}", kTemplateOk},
      {"{DominoData()}", kTemplateOk},
      {"{ONCOM() . \"\"}", kTemplateErrorSyntax},     // a number function's result
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Expand(c.text).error, c.error);
  }
}

// Template arithmetic at the ends of the 32-bit range: every operator and function wraps,
// clamps or refuses, and never overflows (the sanitizer build stops on a signed overflow).
TEST_F(TemplateFunctionsTest, ArithmeticAtTheLimitsNeverOverflows) {
  Set(kParamDrawMode, 1);
  Set(kParamBiDir, 1);
  Set(kParamQuantity, 2147483647);
  Set(kParamCutter, 2);
  Set(kParamCutMultiply, 1);
  const std::string kMin = "(0 - 2147483647 - 1)";
  // clang-format off
  const test::ExpansionCase kCases[] = {
      // Operators wrap in two's complement; a width out of range is refused.
      {"{" + kMin + " - 1} {2147483647 + 1}",     "2147483647 -2147483648", kTemplateOk},
      {"{65536 * 65536} {" + kMin + " * -1}",     "0 -2147483648",  kTemplateOk},
      {"{" + kMin + " / -1} {" + kMin + " % -1}", "-2147483648 0",  kTemplateOk},
      {"{-" + kMin + "} {4294967297}",            "-2147483648 1",  kTemplateOk},
      {"{\"ab\" * " + kMin + "}",                 "ab",             kTemplateOk},
      {"{5 # " + kMin + "}",                      "",               kTemplateErrorWidth},
      {"{\"a\" # 2147483647}",                    "",               kTemplateErrorWidth},
      // Number functions.
      {"{OFFSETY(" + kMin + ", 1, 1)} {OFFSETX(1, 2, " + kMin + ")}", "2147483647 3", kTemplateOk},
      {"{CHR(" + kMin + ") = \"\\000\"} {Log(" + kMin + ")}", "1 31", kTemplateOk},
      {"{LEN(NumSign(" + kMin + ", 2147483647))}", "31",            kTemplateOk},
      // Text functions: positions and counts far outside the text are refused.
      {"{MID(\"abc\", 2147483647, 2147483647)}",  "",               kTemplateErrorSyntax},
      {"{MID(\"abc\", 1, " + kMin + ")}",         "",               kTemplateErrorSyntax},
      {"[{EscStr(" + kMin + ", 2147483647)}]",    "[]",             kTemplateOk},
      {"{VariantName(" + kMin + ")}",             "NotExporting",   kTemplateOk},
      // Job functions: the BiDir digit wraps as its byte; counts are held in 64 bits.
      {"{BiDirEsc(2147483647)}",                  "\x1B##/",        kTemplateOk},
      {"{BiDirEsc(" + kMin + ")}",                "\x1B##0",        kTemplateOk},
      {"{Quant(0)}",                              "1073741824",     kTemplateOk},
      {"{LEN(CutterHook(2147483647, " + kMin + "))}", "31",         kTemplateOk},
      {"{BinLen(2147483647)}",                    "",               kTemplateErrorOverflow},
      // Binary records: the file size of BMPHeader wraps in 32 bits; BIN keeps every bit.
      {"{MID(BMPHeader(2147483647, 1, 1), 2, 4)}", std::string("\x3D\x00\x00\x80", 4), kTemplateOk},
      {"{BIN(" + kMin + ", 4)}",                  std::string("\x80\x00\x00\x00", 4), kTemplateOk},
      {"{INTELHEX(\"\", 0, " + kMin + ", " + kMin + ")}", ";\x0F    ", kTemplateOk},
      // The header of a width of -2^31: bytes per row 0xF0000001, of which 01 00 are sent.
      {"{INTELHEADER(\"\", " + kMin + ", 1)}",
       ";\x0F*  * !     ! \x0E\xEA",                                kTemplateOk},
  };
  // clang-format on
  ExpectCases(kCases);
}

TEST_F(TemplateFunctionsTest, EncodingHelpers) {
  TemplateParser* parser = new TemplateParser;
  parser->scratch.allocated = 0;
  StartTemplateParser(parser, -1, "");
  TemplateValue* value = new TemplateValue;
  SetStringValue(parser, value,
                 "\x1B\xFF"
                 "A",
                 3);
  EXPECT_TRUE(HexEncodeInPlace(parser, value));
  EXPECT_EQ(ValueText(value), "1BFF41");
  SetStringValue(parser, value,
                 "\x1B\xFF"
                 "A",
                 3);
  EXPECT_TRUE(EncodeMonarchHex(parser, value));
  EXPECT_EQ(ValueText(value), "~027~255~065");
  // The most that fits, and one byte more.
  value->length = kMaxValueBytes / 2;
  EXPECT_TRUE(HexEncodeInPlace(parser, value));
  value->length = kMaxValueBytes / 2 + 1;
  EXPECT_FALSE(HexEncodeInPlace(parser, value));
  EXPECT_EQ(parser->error, kTemplateErrorOverflow);
  delete value;
  delete parser;
}

}  // namespace
}  // namespace pella::tmpl
