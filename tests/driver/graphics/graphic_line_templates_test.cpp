// The graphic line and record functions called from templates: arguments, the job values they
// read and write, the export branch of HEXSTR, and error 2 for results that do not fit.
#include "driver/graphics/graphic_line_templates.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl {
namespace {

using test::TemplateTest;

class GraphicLineTemplatesTest : public TemplateTest {};

TEST_F(GraphicLineTemplatesTest, EncodingsThroughTemplates) {
  // clang-format off
  const test::ExpansionCase kCases[] = {
      {"{HEXSTR(\"\\001\\253\")}",   "01AB",                        kTemplateOk},
      {"{HEXSTR2(\"\\001\\253\")}",  "01:;",                        kTemplateOk},
      {"{BIT6(\"\\377\")}",          "\x7F\x43",                    kTemplateOk},
      {"{BIN(258, 2)}",              std::string("\x01\x02", 2),    kTemplateOk},
      {"{BINMSB(258, 2)}",           std::string("\x02\x01", 2),    kTemplateOk},
      {"{BIN(1, 5401)}",             "",                            kTemplateErrorOverflow},
      {"{BIN(\"a\", 2)}",            "",                            kTemplateErrorType},
      {"{ITLLine(\"\\000\\000\\022\")}", "000012",                  kTemplateOk},
      {"{BlazeLine(\"\\001\\001\\001\")}", std::string("\xFE\x01", 2), kTemplateOk},
      {"{DovozLine(\"\\377\\377\\000\\000\")}", "JF,",              kTemplateOk},
  };
  // clang-format on
  ExpectCases(kCases);
}

TEST_F(GraphicLineTemplatesTest, DovozLineRepeatsOnlyWithFlagOne) {
  Set(kParamFlag, 1);
  EXPECT_EQ(Expand("{DovozLine(\"\\022\")}").bytes, ":");
  Set(kParamFlag, 4);
  EXPECT_EQ(Expand("{DovozLine(\"\\022\")}").bytes, "12");
}

TEST_F(GraphicLineTemplatesTest, IntelRecordsFollowOneAnother) {
  // With DrawMode set the address is the argument.
  Set(kParamDrawMode, 1);
  EXPECT_EQ(Expand("{INTELHEX(\"\\001\\002\", 2, 16, 0)}").bytes,
            std::string(";\x0F\x22\x20\x30\x22\x21\x0E\xEB", 9));
  // Without it each record loads after the last one.
  Set(kParamDrawMode, 0);
  Set(kParamCharNum, 16);
  EXPECT_EQ(Expand("{INTELHEX(\"\\001\\002\", 2, 99, 0)}").bytes,
            std::string(";\x0F\x22\x20\x30\x22\x21\x0E\xEB", 9));
  EXPECT_EQ(driver::GetJobValue(state(), kParamCharNum), 18);
  EXPECT_EQ(Expand("{INTELHEX(\"\", -1, 0, 0)}").error, kTemplateErrorOverflow);
  EXPECT_EQ(driver::GetJobValue(state(), kParamCharNum), 18);
  // Data shorter than the count is an error, never padded; the record is not counted.
  EXPECT_EQ(Expand("{INTELHEX(\"\001\", 2, 0, 0)}").error, kTemplateErrorSyntax);
  EXPECT_EQ(Expand("{INTELHEX(\"\", 1, 0, 2)}").error, kTemplateErrorSyntax);
  EXPECT_EQ(driver::GetJobValue(state(), kParamCharNum), 18);
  EXPECT_EQ(Expand("{INTELHEX(\"\", 0, 0, 0)}").error, kTemplateOk);
  // The long header (count 0x0C) without DrawMode; low bytes shifted in from the start.
  EXPECT_EQ(Expand("{INTELHEADER(\"\", 20, 300)}").bytes.substr(0, 3), ";\x0F,");
}

TEST_F(GraphicLineTemplatesTest, BmpHeaderAndHexStrExport) {
  EXPECT_EQ(Expand("{BMPHeader(8, 64, 1)}").bytes.size(), 62u);
  // While exporting, a tag record is marked for hex instead of being encoded.
  SetExport(2, {});
  EXPECT_EQ(Expand("{HEXSTR(\"\\033\\033#003abc\")}").bytes, test::Tag("abcHEX"));
  EXPECT_EQ(Expand("{HEXSTR(\"ab\")}").bytes, "6162");
}

}  // namespace
}  // namespace pella::tmpl
