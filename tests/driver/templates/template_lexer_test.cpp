// The template lexer: literal text with its escapes, numbers, names and their lookup, quoted
// strings, and the element data with its size limits.
#include "driver/templates/template_lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl {
namespace {

using test::Esc;
using test::Expansion;
using test::TemplateTest;

class TemplateLexerTest : public TemplateTest {};

// clang-format off
const test::ExpansionCase kLexCases[] = {
    // Escapes in literal text.
    {"\\101",           "A",              kTemplateOk, "octal letter"},
    {"\\777",           "\xFF",           kTemplateOk, "octal taken mod 256"},
    {"a\\000b",         std::string("a\0b", 3), kTemplateOk, "octal NUL"},
    {"\\8",             "",               kTemplateErrorMissingToken, "8 is no octal digit"},
    {"\\19x",           "",               kTemplateErrorMissingToken, "19 is no octal number"},
    {"\\01",            "",               kTemplateErrorSyntax, "octal cut by the end"},
    {"\\x41\\x4f\\xFf", "AO\xFF",         kTemplateOk, "hex pair"},
    {"\\x4g",           "",               kTemplateErrorMissingToken, "hex needs two digits"},
    {"\\\\",            "\\",             kTemplateOk, "backslash"},
    {"\\q\\{\\}\\\"",   "q{}\"",          kTemplateOk, "other byte is itself"},
    {"\\n\\r\\t",       "\n\r\t",         kTemplateOk, "line controls"},
    {"\\e",             "\x1B",           kTemplateOk, "escape"},
    {"ab\\",            "",               kTemplateErrorSyntax, "trailing backslash"},
    // 0xFF is an ordinary byte, in literals, at the end and inside quotes.
    {"a\xFF" "b",       "a\xFF" "b",      kTemplateOk, "0xFF in a literal"},
    {"ab\xFF",          "ab\xFF",         kTemplateOk, "0xFF last"},
    {"{\"\xFF\"}",      "\xFF",           kTemplateOk, "0xFF quoted"},
    {"{\xFF}",          "",               kTemplateErrorSyntax, "0xFF in a statement"},
    // Numbers.
    {"{0x1F}",          "31",             kTemplateOk, "hex number"},
    {"{0xaB}",          "171",            kTemplateOk, "hex either case"},
    {"{0xg}",           "",               kTemplateErrorSyntax, "0x without digits"},
    {"{017}",           "15",             kTemplateOk, "octal number"},
    {"{09}",            "",               kTemplateErrorSyntax, "09 is 0 then 9"},
    {"{010 + 0}",       "8",              kTemplateOk, "010 is eight"},
    {"{4294967297}",    "1",              kTemplateOk, "decimal wraps"},
    {"{2147483648}",    "-2147483648",    kTemplateOk, "to the most negative"},
    {"{0x1FFFFFFFF}",   "-1",             kTemplateOk, "hex wraps"},
    {"{PageWidth+1}",   "1017",           kTemplateOk, "no separating spaces"},
    // White space and stray tokens.
    {"{  1  +  2  }",   "3",              kTemplateOk, "spaces"},
    {"{1\t+ 2}",        "",               kTemplateErrorSyntax, "tab is no space"},
    {"{1;}",            "",               kTemplateErrorSyntax, "semicolon"},
    {"{~1}",            "",               kTemplateErrorSyntax, "tilde"},
    {"{1 @ 2}",         "",               kTemplateErrorSyntax, "unknown byte"},
    // Names.
    {"{x}",             "32767",          kTemplateOk, "unset parameter"},
    {"{PageHeight}",    "1524",           kTemplateOk, "job setting"},
    {"{PrinterType}",   "200",            kTemplateOk, "printer constant"},
    {"{DeviceName}",    "Template Fixture", kTemplateOk, "string constant"},
    {"{Nothing}",       "",               kTemplateErrorSyntax, "unknown name"},
    {"{pagewidth}",     "",               kTemplateErrorSyntax, "names are exact"},
    {"{VAL}",           "",               kTemplateErrorMissingToken, "function without call"},
    // Quoted strings.
    {"{\"a\\x42\\103\"}", "aBC",          kTemplateOk, "quoted with escapes"},
    {"{\"}\"}",         "}",              kTemplateOk, "quoted brace"},
    {"{\"abc}",         "",               kTemplateErrorSyntax, "unterminated string"},
    {"{\"\\x4g\"}",     "",               kTemplateErrorMissingToken, "bad escape in quotes"},
};
// clang-format on

TEST_F(TemplateLexerTest, LexingAndEscapes) {
  ExpectCases(kLexCases);
}

TEST_F(TemplateLexerTest, EscapeByteFollowsPrinterTypeSwitchAndExportKind) {
  // The caret stands for ESC on printer types 1-12 with Switch5 or a host-system export.
  Set(kParamPrinterType, 5);
  EXPECT_EQ(Expand("\\e").bytes, Esc(""));
  Set(kParamSwitch5, 1);
  EXPECT_EQ(Expand("\\e").bytes, "^");
  Set(kParamPrinterType, 13);
  EXPECT_EQ(Expand("\\e").bytes, Esc(""));
  Set(kParamPrinterType, 12);
  Set(kParamSwitch5, 0);
  SetExport(2, {});
  EXPECT_EQ(Expand("\\e").bytes, "^");
}

TEST_F(TemplateLexerTest, LongNameIsSplitAfter31Bytes) {
  std::string text = std::string(31, 'a') + std::string(9, 'b');
  TemplateParser* parser = new TemplateParser;
  parser->scratch.allocated = 0;
  StartTemplateParser(parser, -1, text);
  EXPECT_EQ(NextTemplateToken(state(), parser), kTokenNone);
  EXPECT_EQ(parser->position, 31);
  EXPECT_EQ(NextTemplateToken(state(), parser), kTokenNone);
  EXPECT_EQ(parser->position, 40);
  EXPECT_EQ(parser->error, kTemplateOk);  // an unknown name is not an error by itself
  delete parser;
}

TEST_F(TemplateLexerTest, LongestOperatorFirst) {
  const std::pair<const char*, std::int32_t> kOperators[] = {
      {"!=", kTokenNotEqual},  {"&&", kTokenLogicalAnd}, {"||", kTokenLogicalOr},
      {"<=", kTokenLessEqual}, {"==", kTokenEqual},      {">=", kTokenGreaterEqual},
      {"!", kTokenNot},        {"&", kTokenBitAnd},      {"|", kTokenBitOr},
      {"<", kTokenLess},       {"=", kTokenAssign},      {">", kTokenGreater},
      {"#", kTokenFormat},     {".", kTokenConcat},      {"?", kTokenQuestion}};
  TemplateParser* parser = new TemplateParser;
  parser->scratch.allocated = 0;
  for (const auto& [text, token] : kOperators) {
    SCOPED_TRACE(text);
    StartTemplateParser(parser, -1, text);
    EXPECT_EQ(NextTemplateToken(state(), parser), token);
    EXPECT_EQ(parser->position, static_cast<std::int32_t>(std::strlen(text)));
  }
  delete parser;
}

TEST_F(TemplateLexerTest, ElementData) {
  SetData(std::string("a\0b", 3));
  EXPECT_EQ(Expand("[{Data}]").bytes, std::string("[a\0b]", 5));
  SetData("");
  EXPECT_EQ(Expand("[{Data}]").bytes, "[]");
  // The longest element data a value holds, and one byte more: an error, never an empty text.
  SetData(std::string(kMaxValueBytes - 1, 'd'));
  EXPECT_EQ(Expand("{Data}").bytes.size(), static_cast<std::size_t>(kMaxValueBytes - 1));
  SetData(std::string(kMaxValueBytes, 'd'));
  EXPECT_EQ(Expand("{Data}").error, kTemplateErrorOverflow);
  // Nobody reads it: no error.
  EXPECT_EQ(Expand("x").error, kTemplateOk);
}

TEST_F(TemplateLexerTest, LiteralRunLongerThanAValueIsAnOverflow) {
  EXPECT_EQ(Expand(std::string(kMaxValueBytes, 'a')).error, kTemplateOk);
  EXPECT_EQ(Expand(std::string(kMaxValueBytes + 1, 'a')).error, kTemplateErrorOverflow);
  // Split by a statement, the same bytes are two runs.
  std::string split = std::string(kMaxValueBytes, 'a') + "{\"\"}" + std::string(10, 'a');
  EXPECT_EQ(Expand(split).bytes.size(), static_cast<std::size_t>(kMaxValueBytes + 10));
}

}  // namespace
}  // namespace pella::tmpl
