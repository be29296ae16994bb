// Export mode: tags around each command and pass, element data between the Data prefix and
// suffix, the control-byte escape for host-system export, and the export facts templates ask.
#include "driver/templates/template_export.h"

#include <gtest/gtest.h>

#include <string>

#include "common/definitions/printer_definition.h"
#include "tests/driver/templates/template_test_support.h"

namespace pella::tmpl {
namespace {

using test::Esc;
using test::Expansion;
using test::Tag;
using test::TemplateTest;

class TemplateExportTest : public TemplateTest {
 protected:
  // General export with one tag per name: page start "PS", page end "PE", element start "ES",
  // element end "EE".
  void SetTags(std::int32_t kind = kExportGeneral) {
    SetExport(kind, {{1, Tag("PS")}, {2, Tag("PE")}, {3, Tag("ES")}, {5, Tag("EE")}});
  }
};

struct TagCase {
  std::int32_t command;
  std::string before;  // the expected tag before the body, empty for none
  std::string after;
};

TEST_F(TemplateExportTest, TagsPerCommand) {
  // clang-format off
  const TagCase kCases[] = {
      {kTemplateStartPage,      Tag("PS"),             ""},
      {kTemplateRecallStart,    Tag("PS"),             ""},
      {kTemplateEndPage,        "",                    Tag("PE")},
      {kTemplateRecallEnd,      "",                    Tag("PE")},
      {kTemplateDlGrStart,      Tag("ESGraphic"),      Tag("EE")},
      {kTemplateDlGrRecall,     Tag("ESGraphic"),      Tag("EE")},
      {kTemplateGrStart,        Tag("ESGraphic"),      Tag("EE")},
      {kTemplateInverse,        Tag("ESInverse"),      Tag("EE")},
      {kTemplateHorzLine,       Tag("ESLine"),         Tag("EE")},
      {kTemplateVertLine,       Tag("ESLine"),         Tag("EE")},
      {kTemplateRect,           Tag("ESRectangle"),    Tag("EE")},
      {kTemplatePDF417,         Tag("ESBarcode"),      Tag("EE")},
      {kTemplateBarcode,        Tag("ESBarcode"),      Tag("EE")},
      {kTemplateBarcode2,       Tag("ESBarcode"),      Tag("EE")},
      {kTemplateText,           Tag("ESText"),         Tag("EE")},
      {kTemplateMCText,         Tag("ESText"),         Tag("EE")},
      {kTemplateRecallElement,  Tag("ESText"),         Tag("EE")},
      {kTemplateRecallVariable, Tag("ESText"),         Tag("EE")},
      {kTemplateEllipse,        "",                    ""},
      {kTemplateText2,          "",                    ""},
      {kTemplateTextRFID,       "",                    ""},
      {kTemplateStartDoc,       "",                    ""},
      {-1,                      "",                    ""},
  };
  // clang-format on
  for (std::int32_t kind : {kExportGeneral, kExportFormVariant}) {
    SetTags(kind);
    for (const TagCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " command " << c.command);
      EXPECT_EQ(Expand("|", c.command).bytes, c.before + "|" + c.after);
    }
  }
}

TEST_F(TemplateExportTest, NoTagsForOtherKindsOrWithoutExportMode) {
  for (std::int32_t kind : {kExportToForm, kExportSap}) {
    SetTags(kind);
    EXPECT_EQ(Expand("|", kTemplateText).bytes, "|");
    EXPECT_EQ(Expand("|", kTemplateStartPage).bytes, "|");
  }
  SetTags();
  state()->export_mode = 0;
  EXPECT_EQ(Expand("|", kTemplateText).bytes, "|");
}

TEST_F(TemplateExportTest, RectangleWordRaisesTheLengthField) {
  // An element-start tag whose length field reads 002: the word makes it 011.
  SetExport(kExportGeneral, {{3, "\x1B\x1B#002ab"}});
  EXPECT_EQ(Expand("", kTemplateRect).bytes, "\x1B\x1B#011abRectangle");
}

TEST_F(TemplateExportTest, TagsThatBreakTheRecordRules) {
  // Empty names write nothing; a tag whose length field does not fit is written as it is.
  SetExport(kExportGeneral, {{3, "\x1B\x1B#000"}, {5, ""}});
  EXPECT_EQ(Expand("|", kTemplateText).bytes, "\x1B\x1B#000|");
  SetExport(kExportGeneral, {{3, "plain text"}});
  EXPECT_EQ(Expand("|", kTemplateText).bytes, "plain text|");
  // A name of all 16 bytes has no NUL and is taken whole.
  SetExport(kExportGeneral, {{5, "0123456789ABCDEF"}});
  EXPECT_EQ(Expand("|", kTemplateText).bytes, "|0123456789ABCDEF");
}

TEST_F(TemplateExportTest, PageTagsPerPass) {
  SetTags();
  Set(kParamPassesRequired, 2);
  const std::pair<std::int32_t, std::string> kPasses[] = {{0, "S"}, {1, "E"}};
  for (const auto& [pass, which] : kPasses) {
    SCOPED_TRACE(pass);
    state()->pass_index = pass;
    EXPECT_EQ(Expand("|", kTemplateStartPage).bytes, which == "S" ? Tag("PS") + "|" : "|");
    EXPECT_EQ(Expand("|", kTemplateEndPage).bytes, which == "E" ? "|" + Tag("PE") : "|");
    // Element tags go out in every pass.
    EXPECT_EQ(Expand("|", kTemplateText).bytes, Tag("ESText") + "|" + Tag("EE"));
  }
  // With one pass required the page tags go out whatever the pass counter says.
  Set(kParamPassesRequired, 1);
  state()->pass_index = 5;
  EXPECT_EQ(Expand("|", kTemplateStartPage).bytes, Tag("PS") + "|");
  EXPECT_EQ(Expand("|", kTemplateEndPage).bytes, "|" + Tag("PE"));
}

TEST_F(TemplateExportTest, ElementDataIsWrapped) {
  SetData("data");
  SetExport(kExportGeneral, {{6, "<"}, {7, ">"}});
  EXPECT_EQ(Expand("{Data}", kTemplateText).bytes, "<data>");
  EXPECT_EQ(Expand("{Data}", -1).bytes, "<data>");
  for (std::int32_t bare :
       {kTemplateDlGrStart, kTemplateDlGrRecall, kTemplateDlGrLine, kTemplateGrStart,
        kTemplateGrLine, kTemplateGrLineExport, kTemplateVariable}) {
    SCOPED_TRACE(bare);
    EXPECT_EQ(Expand("{Data}", bare).bytes, "data");
  }
  // Form-variant export and the end of export mode leave it bare.
  SetExport(kExportFormVariant, {{6, "<"}, {7, ">"}});
  EXPECT_EQ(Expand("{Data}", kTemplateText).bytes, "data");
  SetExport(kExportSap, {{6, "<"}, {7, ">"}});
  EXPECT_EQ(Expand("{Data}", kTemplateText).bytes, "<data>");
  state()->export_mode = 0;
  EXPECT_EQ(Expand("{Data}", kTemplateText).bytes, "data");
}

TEST_F(TemplateExportTest, WrappedDataHasAShorterLimit) {
  SetExport(kExportGeneral, {{6, "<"}, {7, ">"}});
  SetData(std::string(255, 'd'));
  EXPECT_EQ(Expand("{Data}", kTemplateText).bytes, "<" + std::string(255, 'd') + ">");
  SetData(std::string(256, 'd'));
  EXPECT_EQ(Expand("{Data}", kTemplateText).error, kTemplateErrorOverflow);
  // Bare element data keeps its own limit.
  EXPECT_EQ(Expand("{Data}", kTemplateGrLine).bytes.size(), 256u);
}

struct HexCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST_F(TemplateExportTest, HexEscapeControlBytes) {
  // clang-format off
  const HexCase kCases[] = {
      {"run in the middle",   "A\x01\x02" "B",        "A~HEXON0102~HEXOFFB"},
      {"run at the end",      "A\x1F",                "A~HEXON1F~HEXOFF"},
      {"high byte",           "\xE9",                 "~HEXONE9~HEXOFF"},
      {"DEL is printable",    "\x7F",                 "\x7F"},
      {"two runs",            "\x01" "a\x02",         "~HEXON01~HEXOFFa~HEXON02~HEXOFF"},
      {"tag marker passes",   "\x1B\x1B#003abc",      "\x1B\x1B#003abc"},
      {"marker inside a run", "\x01\x1B\x1B#0",       "~HEXON01\x1B\x1B#~HEXOFF0"},
      {"two ESC alone",       "\x1B\x1B",             "~HEXON1B1B~HEXOFF"},
      {"empty",               "",                     ""},
  };
  // clang-format on
  for (const HexCase& c : kCases) {
    SCOPED_TRACE(c.name);
    unsigned char out[64];
    int length = HexEscapeControlBytes(reinterpret_cast<const unsigned char*>(c.in.data()),
                                       static_cast<int>(c.in.size()), out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(length)), c.out);
  }
  // Too little room: nothing.
  unsigned char out[10];
  EXPECT_EQ(HexEscapeControlBytes(reinterpret_cast<const unsigned char*>("A\x01"), 2, out, 10), 0);
}

TEST_F(TemplateExportTest, HexEscOnlyForHostSystemExport) {
  const std::string text = "{HexEsc(\"A\\001\")}";
  EXPECT_EQ(Expand(text).bytes, "A\x01");
  SetExport(kExportGeneral, {});
  EXPECT_EQ(Expand(text).bytes, "A\x01");
  SetExport(kExportSap, {});
  EXPECT_EQ(Expand(text).bytes, "A~HEXON01~HEXOFF");
  // A result beyond a value's size is an error, not an empty text.
  EXPECT_EQ(Expand("{HexEsc(\"\\001\" * 2690)}").bytes.size(), 2690u * 2 + 13);
  EXPECT_EQ(Expand("{HexEsc(\"\\001\" * 2700)}").error, kTemplateErrorOverflow);
}

TEST_F(TemplateExportTest, ExportTests) {
  const char* text = "{Exporting()}{ExportingToForm()}{ExportingToSAP()}{ExportingGeneral()}";
  EXPECT_EQ(Expand(text).bytes, "0000");
  const std::pair<std::int32_t, const char*> kKinds[] = {{kExportGeneral, "0001"},
                                                         {kExportToForm, "1100"},
                                                         {kExportSap, "2010"},
                                                         {kExportFormVariant, "4100"},
                                                         {3, "3000"}};
  for (const auto& [kind, expected] : kKinds) {
    SCOPED_TRACE(kind);
    SetExport(kind, {});
    EXPECT_EQ(Expand(text).bytes, expected);
  }
}

TEST_F(TemplateExportTest, FormNameExportVariantAndVariantName) {
  EXPECT_EQ(Expand("[{FormName()}]").bytes, "[]");
  EXPECT_EQ(Expand("{VariantName(0)}").bytes, "NotExporting");
  SetExport(kExportGeneral, {{1, "first"}});
  EXPECT_EQ(Expand("[{FormName()}]{VariantName(1)}").bytes, "[]NotExporting");
  // Kind 1: the first tag name; kind 4: name 10; either way "TEST" when it is empty.
  SetExport(kExportToForm, {{1, "first"}, {10, "tenth"}}, 7);
  EXPECT_EQ(Expand("{FormName()} {ExportVariant()}").bytes, "first 7");
  SetExport(kExportFormVariant, {{1, "first"}, {10, "0123456789abcdef"}});
  EXPECT_EQ(Expand("{FormName()}").bytes, "0123456789abcdef");
  SetExport(kExportToForm, {});
  EXPECT_EQ(Expand("{FormName()}").bytes, "TEST");
  // Variant names of the definition while exporting to a form.
  EXPECT_EQ(Expand("{VariantName(0)}|{VariantName(1)}|{VariantName(2)}").bytes,
            "Variant Zero|Variant One|");
  EXPECT_EQ(Expand("{VariantName(8)}").error, kTemplateErrorType);
  EXPECT_EQ(Expand("{VariantName(-1)}").error, kTemplateErrorType);
  // A form-mode job: the form-mode block's name and variant, also outside export mode.
  state()->export_mode = 0;
  SetFormMode(3, "Shelf");
  EXPECT_EQ(Expand("{FormName()} {ExportVariant()} {VariantName(1)}").bytes, "Shelf 3 Variant One");
}

TEST_F(TemplateExportTest, CountsBecomeLengthAttributes) {
  SetExport(kExportGeneral, {{4, Tag("Q")}, {8, Tag("C")}, {9, Tag("K")}});
  EXPECT_EQ(Expand("{Quant(4)}").bytes, Tag("QLEN004"));
  EXPECT_EQ(Expand("{CopyCountHook(2, 9)}").bytes, Tag("CLEN002"));
  EXPECT_EQ(Expand("{CutterHook(3, 9)}").bytes, Tag("KLEN003"));
  // The cutter tag replaces the cut command.
  EXPECT_EQ(Expand("{CutNow(\"pre\", 2, \"suf\", \"alt\")}").bytes, Tag("KLEN002"));
  // Without a tag the value is written.
  SetExport(kExportGeneral, {});
  Set(kParamQuantity, 5);
  EXPECT_EQ(Expand("{Quant(4)} {CopyCountHook(2, 9)} {CutterHook(3, 9)}").bytes, "0005 09 009");
  EXPECT_EQ(Expand("{CutterHook(3, \"9\")}").error, kTemplateErrorType);
}

TEST_F(TemplateExportTest, CutNowWithCutterTagOnAPrinterWithoutType) {
  // The tag takes the place of the prefix and the cut logic decides.
  SetExport(kExportGeneral, {{9, Tag("K")}});
  Set(kParamPrinterType, 0);
  Set(kParamCutter, 1);
  Set(kParamQuantity, 1);
  EXPECT_EQ(Expand("{CutNow(\"pre\", 2, \"suf\", \"alt\")}").bytes, Tag("KLEN002") + "01suf");
  Set(kParamCutter, 0);
  EXPECT_EQ(Expand("{CutNow(\"pre\", 2, \"suf\", \"alt\")}").bytes, "alt");
}

TEST_F(TemplateExportTest, DataLengthsOfAVariableBecomeAttributes) {
  // Inside RecallVariable of variable 4 the element data is the variable's tag record.
  SetExport(kExportGeneral, {});
  Set(kParamID, 4);
  SetData(Tag("v4"));
  EXPECT_EQ(Expand("{RealDataLen(3)}", kTemplateRecallVariable).bytes, Tag("v4FLN003"));
  EXPECT_EQ(Expand("{BinLen(2)}", kTemplateRecallVariable).bytes, Tag("v4FLB1002"));
  Set(kParamFlag, 0x200000);
  EXPECT_EQ(Expand("{RealDataLen(3)}", kTemplateRecallVariable).bytes, Tag("v4FLN003UNI1"));
  // The RFID block commands name their variable in the element data.
  SetData("12");
  EXPECT_EQ(Expand("{RealDataLen(3)}", kTemplateRFIDBlock).bytes, "12");
  // Without a variable, the length itself.
  Set(kParamID, 0);
  Set(kParamFlag, 0);
  SetData(Tag("v4"));
  EXPECT_EQ(Expand("{RealDataLen(3)}", kTemplateRecallVariable).bytes, "008");
}

}  // namespace
}  // namespace pella::tmpl
