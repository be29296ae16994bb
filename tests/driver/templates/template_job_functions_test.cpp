// The job, printer and port facts of templates, and the copy and cut counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/util/text.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_functions.h"
#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl {
namespace {

using test::Esc;
using test::TemplateTest;

class TemplateJobFunctionsTest : public TemplateTest {
 protected:
  void SetDocumentName(const char* name) {
    std::strncpy(state()->document_name_ansi, name, sizeof state()->document_name_ansi - 1);
  }
  std::string CutNow() { return Expand("{CutNow(\"<\", 2, \">\", \"alt\")}").bytes; }
};

TEST_F(TemplateJobFunctionsTest, OnCom) {
  struct Port {
    std::int32_t lpt, com, usb, lan;
    const char* expected;
  };
  const Port kPorts[] = {{0, 1, 0, 0, "1"},
                         {0, 0, 0, 0, "1"},
                         {1, 0, 0, 0, "0"},
                         {0, 0, 1, 0, "0"},
                         {0, 0, 0, 1, "0"}};
  for (const Port& port : kPorts) {
    state()->port_is_lpt = port.lpt;
    state()->port_is_com = port.com;
    state()->port_is_usb = port.usb;
    state()->port_is_lan = port.lan;
    EXPECT_EQ(Expand("{ONCOM()}").bytes, port.expected);
  }
}

TEST_F(TemplateJobFunctionsTest, JobNames) {
  SetDocumentName("my-doc 1.final.txt");
  EXPECT_EQ(Expand("{JobName()}|{JobNameOnly()}").bytes, "my-doc 1.final.txt|my-doc 1.final");
  SetDocumentName(".profile");
  EXPECT_EQ(Expand("{JobNameOnly()}").bytes, ".profile");
  SetDocumentName("noext");
  EXPECT_EQ(Expand("{JobNameOnly()}").bytes, "noext");
  // One printer type keeps letters and digits up to the first point, in upper case.
  Set(kParamPrinterType, 1010);
  SetDocumentName("my-doc 1.final.txt");
  EXPECT_EQ(Expand("{JobName()}").bytes, "MYDOC1");
  // A name that fills the kept field without a NUL is read to the field's end, no further.
  std::memset(state()->document_name_ansi, 'n', sizeof state()->document_name_ansi);
  Set(kParamPrinterType, 200);
  EXPECT_EQ(Expand("{JobName()}").bytes, std::string(32, 'n'));
}

TEST_F(TemplateJobFunctionsTest, JobFlags) {
  EXPECT_EQ(Expand("{IsTavo()}{RTL()}{CutUsed()}").bytes, "000");
  SetLabelApplicationJob();
  Set(kParamFlag, 1 << 19);
  Set(kParamCutterUsed, 5);
  EXPECT_EQ(Expand("{IsTavo()}{RTL()}{CutUsed()}").bytes, "111");
}

TEST_F(TemplateJobFunctionsTest, BiDirEsc) {
  EXPECT_EQ(Expand("[{BiDirEsc(3)}]").bytes, "[]");
  Set(kParamBiDir, 2);
  EXPECT_EQ(Expand("{BiDirEsc(3)}").bytes, Esc("##3"));
  SetExport(kExportGeneral, {});
  EXPECT_EQ(Expand("[{BiDirEsc(3)}]").bytes, "[]");
}

TEST_F(TemplateJobFunctionsTest, DateTime) {
  Set(kParamDateTimeOffset1, 1);
  Set(kParamDateTimeOffset2, 0);
  Set(kParamDateTimeOffset3, 3);
  Set(kParamFlag, 0);
  EXPECT_EQ(Expand("[{DateTime()}]").bytes, "[]");
  Set(kParamFlag, 2);
  EXPECT_EQ(Expand("{DateTime()}").bytes, Esc("WPD01") + Esc("WPY03"));
  Set(kParamFlag, 3);
  EXPECT_EQ(Expand("{DateTime()}").bytes, Esc("WPD01") + Esc("WPY03") + Esc("WPH03"));
  Set(kParamDateTimeOffset3, 0);
  Set(kParamDateTimeOffset2, -12);
  EXPECT_EQ(Expand("{DateTime()}").bytes, Esc("WPD01") + Esc("WPM-12"));
}

TEST_F(TemplateJobFunctionsTest, DataLengths) {
  SetData("abc");
  EXPECT_EQ(Expand("{RealDataLen(4)}").bytes, "0003");
  Set(kParamFlag, 0x200000);
  EXPECT_EQ(Expand("{RealDataLen(0)}").bytes, "6");
  SetData(std::string(258, 'd'));
  EXPECT_EQ(Expand("{BinLen(2)}").bytes, "\x01\x02");
  EXPECT_EQ(Expand("{BinLen(1)}").bytes, "\x02");
  EXPECT_EQ(Expand("{BinLen(6)}").bytes, std::string("\0\0\0\0\x01\x02", 6));
  EXPECT_EQ(Expand("[{BinLen(0)}{BinLen(-3)}]").bytes, "[]");
  EXPECT_EQ(Expand("{BinLen(5400)}").bytes.size(), 5400u);
  EXPECT_EQ(Expand("{BinLen(5401)}").error, kTemplateErrorOverflow);
  SetData("");
  EXPECT_EQ(Expand("{RealDataLen(2)}{BinLen(1)}").bytes, std::string("00\0", 3));
}

TEST_F(TemplateJobFunctionsTest, Quant) {
  Set(kParamQuantity, 7);
  Set(kParamCutter, 3);
  EXPECT_EQ(Expand("{Quant(3)}").bytes, "007");
  // With the cut multiplier the count is the number of cuts, rounded up.
  Set(kParamCutMultiply, 1);
  EXPECT_EQ(Expand("{Quant(0)}").bytes, "3");
  Set(kParamQuantity, 6);
  EXPECT_EQ(Expand("{Quant(0)}").bytes, "2");
  Set(kParamQuantity, 0);
  EXPECT_EQ(Expand("{Quant(0)}").bytes, "1");
  Set(kParamQuantity, 2147483647);
  EXPECT_EQ(Expand("{Quant(0)}").bytes, "715827883");
  // Not for the label application's jobs, nor without a cutter.
  Set(kParamQuantity, 7);
  SetLabelApplicationJob();
  EXPECT_EQ(Expand("{Quant(0)}").bytes, "7");
}

TEST_F(TemplateJobFunctionsTest, CutNowEveryKthLabel) {
  // Cutter 3 with one copy: only every third label (the third page) is cut.
  Set(kParamCutter, 3);
  Set(kParamQuantity, 1);
  const char* kExpected[] = {"alt", "alt", "<01>", "alt", "alt", "<01>"};
  for (int page = 0; page < 6; ++page) {
    SCOPED_TRACE(page);
    state()->page_num = page;
    EXPECT_EQ(CutNow(), kExpected[page]);
  }
  // More copies: every label, the cut count is k.
  Set(kParamQuantity, 2);
  state()->page_num = 0;
  EXPECT_EQ(CutNow(), "<03>");
  // Cutter 203 takes the count from the print mode.
  Set(kParamCutter, 203);
  Set(kParamPrintMode, 4);
  EXPECT_EQ(CutNow(), "<04>");
  // No cutter: the alternative, or nothing without one.
  Set(kParamCutter, 0);
  EXPECT_EQ(CutNow(), "alt");
  EXPECT_EQ(Expand("[{CutNow(\"<\", 2, \">\", \"\")}]").bytes, "[]");
}

TEST_F(TemplateJobFunctionsTest, CutNowForTheLabelApplication) {
  // The application counts cuts itself: any non-zero count is cut, every label.
  SetLabelApplicationJob();
  Set(kParamCutMultiply, 1);
  Set(kParamCutter, 3);
  Set(kParamQuantity, 1);
  state()->page_num = 0;
  EXPECT_EQ(CutNow(), "<03>");
  Set(kParamCutter, -2);
  EXPECT_EQ(CutNow(), "<-02>");
  Set(kParamCutter, 0);
  EXPECT_EQ(CutNow(), "alt");
  // No count and no alternative: nothing, not the prefix alone.
  EXPECT_EQ(Expand("[{CutNow(\"<\", 2, \">\", \"\")}]").bytes, "[]");
}

TEST_F(TemplateJobFunctionsTest, CutNowArgumentTypes) {
  EXPECT_EQ(Expand("{CutNow(1, 2, \">\", \"\")}").error, kTemplateErrorType);
  EXPECT_EQ(Expand("{CutNow(\"<\", \"2\", \">\", \"\")}").error, kTemplateErrorType);
  EXPECT_EQ(Expand("{CutNow(\"<\", 2, 3, \"\")}").error, kTemplateErrorType);
  EXPECT_EQ(Expand("{CutNow(\"<\", 2, \">\", 4)}").error, kTemplateErrorType);
}

TEST_F(TemplateJobFunctionsTest, CopyAndCutterHooks) {
  EXPECT_EQ(Expand("{CopyCountHook(4, 12)} {CutterHook(0, -3)}").bytes, "0012 -3");
  EXPECT_EQ(Expand("{CopyCountHook(4, \"12\")}").error, kTemplateErrorType);
}

TEST_F(TemplateJobFunctionsTest, TemplateVariableId) {
  TemplateParser* parser = new TemplateParser;
  parser->scratch.allocated = 0;
  StartTemplateParser(parser, kTemplateRFIDBlock, "");
  SetData("  42abc");
  EXPECT_EQ(GetTemplateVariableId(state(), parser), 42);
  SetData(std::string(31, '1') + "9");  // only the first 31 bytes count
  StartTemplateParser(parser, kTemplateRFIDBlockExp, "");
  EXPECT_EQ(GetTemplateVariableId(state(), parser), ParseDecimal(std::string(31, '1').c_str()));
  StartTemplateParser(parser, kTemplateRecallVariable, "");
  Set(kParamID, 9);
  EXPECT_EQ(GetTemplateVariableId(state(), parser), 9);
  StartTemplateParser(parser, kTemplateText, "");
  EXPECT_EQ(GetTemplateVariableId(state(), parser), kNoTemplateVariable);
  delete parser;
}

}  // namespace
}  // namespace pella::tmpl
