// Text elements: the text is rewritten in the driver's own buffer (the caller's stays as it
// was), a text that cannot be sent whole is refused with a result the caller sees, and an unset
// magnification is 1.
#include "driver/elements/text_elements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/elements/date_time_fields.h"
#include "driver/elements/element_placement.h"
#include "driver/templates/template_export.h"
#include "tests/driver/support/test_job.h"
#include "tests/driver/support/test_variables.h"

namespace pella::driver {
namespace {

// An 800 x 600 page in a drawing state of a started document.
void DrawOnPage(test::TestJob& job) {
  job.Setting(kParamPageWidth, 800);
  job.Setting(kParamPageHeight, 600);
  job.state()->page_state = 8;
  job.state()->job_flags |= kJobInDocument;
}

struct TextElementJob : test::TestJob {
  TextElementJob()
      : TestJob({{"ConstParams", "EscapingType", "1"},
                 {"Escapes", "Text", "{x},{y},{xExp},{yExp},{LEN(Data)}:{Data}|"}}) {
    Setting(kParamPageWidth, 800);
    Setting(kParamPageHeight, 600);
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
  }
  std::int32_t Add(const std::string& text, std::int32_t x_exp = 1, std::int32_t y_exp = 1) {
    return AddTextElement(state(), 10, 20, 100, 10, 1, x_exp, y_exp, 0, 0, text.data(),
                          static_cast<std::int32_t>(text.size()), 0, 0, 100, 1);
  }
  std::string Elements() {
    std::size_t before = Output().size();
    FlushCommandQueue(state(), 0xFF, false);
    return Output().substr(before);
  }
};

TEST(AddTextElement, EscapesInItsOwnBufferAndLeavesTheCallersText) {
  TextElementJob job;
  const std::string text = "a^b~";
  EXPECT_EQ(job.Add(text), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,8:a\\5Eb\\7E|");
  EXPECT_EQ(text, "a^b~");
}

// In the pass-through-marker mode ("${" and "}$") a text holding a start marker is not escaped:
// the marked part is the printer's own. Other text is escaped as usual.
TEST(AddTextElement, TextHoldingAStartMarkerIsNotEscaped) {
  TextElementJob job;
  job.Constant(kParamAdvancedDlg, 201);
  job.Setting(kParamSwitch7, 1);
  job.Setting(kParamSwitch8, 0x247B0000);
  job.Setting(kParamSwitch9, 0x7D240000);
  EXPECT_EQ(job.Add("a^${b"), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,5:a^${b|");
  EXPECT_EQ(job.Add("a^b"), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,5:a\\5Eb|");
}

// A printer code-page table for the font: an escape character in the text, which would start a
// printer command, is sent as a space.
TEST(AddTextElement, EscapeCharacterThroughCodePageTableIsSentAsSpace) {
  test::TestJob job({{"ConstParams", "EscapingType", "1"},
                     {"Escapes", "Text", "{LEN(Data)}:{Data}|"},
                     {"Face", "AnsiToOem", "0"},
                     {"AnsiToOem", "AnsiToOemNum", "1"},
                     {"AnsiToOem", "AnsiToOem0", " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJ"}});
  job.Setting(kParamPageWidth, 800);
  job.Setting(kParamPageHeight, 600);
  job.state()->page_state = 8;
  job.state()->job_flags |= kJobInDocument;
  const std::string text =
      "A\x1b"
      "B";
  EXPECT_EQ(
      AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, text.data(), 3, 0, 0, 100, 1),
      kTextQueued);
  FlushCommandQueue(job.state(), 0xFF, false);
  EXPECT_NE(job.Output().find("3:A B|"), std::string::npos) << job.Output();
}

TEST(AddTextElement, UnsetMagnificationIsOne) {
  TextElementJob job;
  EXPECT_EQ(job.Add("X", 0, 0), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,1:X|");
}

TEST(AddTextElement, TextTooLongForItsCommandIsRefusedNeverCut) {
  struct Case {
    const char* name;
    std::string text;
    std::int32_t result;
  };
  const Case kCases[] = {
      {"a long text fits whole", std::string(2000, 'A'), kTextQueued},
      {"longer than the printer command", std::string(9000, 'A'), kTextRefused},
      {"longer than the work buffer", std::string(kTextWorkBufferLimit + 5, 'A'), kTextRefused},
      // Three bytes an escaped character: it does not fit once escaped.
      {"escaped, longer than the work buffer", std::string(kTextWorkBufferLimit + 5, '^'),
       kTextRefused},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TextElementJob job;
    EXPECT_EQ(job.Add(c.text), c.result);
    std::string out = job.Elements();
    if (c.result == kTextQueued)
      EXPECT_EQ(out, "10,20,1,1," + std::to_string(c.text.size()) + ":" + c.text + "|");
    else
      EXPECT_EQ(out, "");
  }
}

// Families 202 and 213 have the printer fill the date of the first (8008) application identifier
// whose date is all zeros; other families send it as it is.
TEST(AddTextElement, ApplicationIdentifierDateFilledByTheFamily) {
  struct Case {
    std::int32_t family;
    const char* text;
    const char* data;
  };
  const Case kCases[] = {
      {202, "A(8008)000000000000B", "A(8008)\x02TTUEFPQVWZaghB"},
      {213, "(8008)000000000000", "(8008)[YY][MONTH02][DAY02][H024][MIN][SEC]"},
      {213, "(8008)000000000000(8008)000000000000",
       "(8008)[YY][MONTH02][DAY02][H024][MIN][SEC](8008)000000000000"},
      {213, "(8008)000000000001", "(8008)000000000001"},
      {201, "(8008)000000000000", "(8008)000000000000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    test::TestJob job({{"ConstParams", "EscapingType", "0"}, {"Escapes", "Text", "{Data}|"}});
    job.Constant(kParamAdvancedDlg, c.family);
    DrawOnPage(job);
    const std::string text = c.text;
    ASSERT_EQ(AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, text.data(),
                             static_cast<std::int32_t>(text.size()), 0, 0, 100, 1),
              kTextQueued);
    FlushCommandQueue(job.state(), 0xFF, false);
    EXPECT_EQ(job.Output(), std::string(c.data) + "|");
  }
}

// A text bound to a variable prints the variable's value (a label whose page the printer does
// not keep has no other way to get it); an export tag keeps its text; an expression (kind 321)
// of family 209 prints its data text, or its name, unescaped and marked for the printer; on any
// other family it is the value, data like any other.
TEST(AddTextElement, BoundVariableGivesTheText) {
  struct Case {
    const char* name;
    std::int32_t family;
    test::TestVariable variable;
    std::int32_t bound;
    std::string text;
    std::string want;  // Flag:Data
  };
  const Case kCases[] = {
      {"a prompted variable's value", 0, {4, 310, "AL^PHA"}, 4, "ITEM", "0:AL\\5EPHA|"},
      {"a variable without a value keeps the text", 0, {4, 310, ""}, 4, "ITEM", "0:ITEM|"},
      {"another variable's element keeps its text", 0, {4, 310, "ALPHA"}, 5, "ITEM", "0:ITEM|"},
      {"an unbound element keeps its text", 0, {4, 310, "ALPHA"}, 0, "ITEM", "0:ITEM|"},
      {"family 209 expression: the data text unescaped", 209,
       {4, 321, "V", "NAME", "\"A^\"+B"}, 4, "ITEM", "16777216:\"A^\"+B|"},
      {"family 209 expression without data: the name", 209, {4, 321, "V", "CNT"}, 4, "ITEM",
       "16777216:CNT|"},
      {"another family's expression: the value is data, escaped", 0, {4, 321, "X^Y"}, 4, "ITEM",
       "0:X\\5EY|"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TestJob job({{"ConstParams", "EscapingType", "1"},
                       {"Escapes", "Text", "{Flag}:{Data}|"}});
    job.Constant(kParamAdvancedDlg, c.family);
    DrawOnPage(job);
    test::StoreVariables(job.state(), {c.variable});
    job.state()->element_descriptor.variable_id = c.bound;
    EXPECT_EQ(AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, c.text.data(),
                             static_cast<std::int32_t>(c.text.size()), 0, 0, 100, 1),
              kTextQueued);
    FlushCommandQueue(job.state(), 0xFF, false);
    EXPECT_EQ(job.Output(), c.want);
  }
}

// In export mode only a text that begins with an export tag skips escaping (its tag then names
// the escaping the other side applies); any other text is escaped as in print.
TEST(AddTextElement, ExportModeEscapesAllButTaggedText) {
  TextElementJob job;
  job.state()->export_mode = 1;
  EXPECT_EQ(job.Add("a^b"), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,5:a\\5Eb|");
  const std::string tagged = std::string("\x1B\x1B#003") + "a^b";
  EXPECT_EQ(job.Add(tagged), kTextQueued);
  EXPECT_EQ(job.Elements(), "10,20,1,1,15:" + std::string("\x1B\x1B#009") + "a^bESC001|");
}

// Clock references (ESC "##" and a variable id) become the clock code of the variable's date
// picture where the printer takes them (ClkEnabled 0x100), with Flag bit 2.
TEST(AddTextElement, ClockReferenceBecomesThePrintersClockCode) {
  for (const char* clock : {"256", "0"}) {
    SCOPED_TRACE(clock);
    test::TestJob job({{"ConstParams", "EscapingType", "0"},
                       {"TavoInfo", "ClkEnabled", clock},
                       {"Escapes", "Text", "{Flag}:{Data}|"},
                       {"DatePictures", "NumPictures", "1"},
                       {"DatePictures", "Picture0", "DD/MM|%d/%m~"}});
    DrawOnPage(job);
    test::StoreVariables(job.state(), {{7, 317, "DD/MM"}});
    const std::string text = "On \x1B##007.";
    EXPECT_EQ(AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, text.data(),
                             static_cast<std::int32_t>(text.size()), 0, 0, 100, 1),
              kTextQueued);
    FlushCommandQueue(job.state(), 0xFF, false);
    EXPECT_EQ(job.Output(), clock[0] == '2' ? "2:On %d/%m~.|" : "0:" + text + "|");
  }
}

// A date or time picture the printer does not have would print its name as the date: the
// element is refused, nothing is sent.
TEST(AddTextElement, PictureThePrinterLacksIsRefused) {
  for (const std::int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    test::TestJob job({{"ConstParams", "EscapingType", "1"},
                       {"Escapes", "Text", "{Flag}:{Data}|"},
                       {"DatePictures", "NumPictures", "1"},
                       {"DatePictures", "Picture0", "DD/MM/YY|%d/%m/%y~"},
                       {"TimePictures", "NumPictures", "1"},
                       {"TimePictures", "Picture0", "HH:MM|%H:%M~"}});
    DrawOnPage(job);
    job.state()->element_descriptor.text_kind = kind;
    const std::string known = kind == 2 ? "DD/MM/YY" : "HH:MM";
    EXPECT_EQ(AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, known.data(),
                             static_cast<std::int32_t>(known.size()), 0, 0, 100, 1),
              kTextQueued);
    const std::string unknown = "YY^XZ";
    EXPECT_EQ(AddTextElement(job.state(), 10, 40, 100, 10, 1, 1, 1, 0, 0, unknown.data(),
                             static_cast<std::int32_t>(unknown.size()), 0, 0, 100, 1),
              kTextRefused);
    FlushCommandQueue(job.state(), 0xFF, false);
    EXPECT_EQ(job.Output(), kind == 2 ? "2:%d/%m/%y~|" : "1:%H:%M~|");
  }
}

// Exported into a printer-resident form, a text is the printer's form element where the printer
// has a RecallElement command, and its text command where it has none: never lost.
TEST(AddTextElement, TextExportedIntoAFormIsNeverLost) {
  for (const bool recall : {false, true}) {
    SCOPED_TRACE(recall);
    std::vector<test::IniKey> keys = {{"ConstParams", "EscapingType", "0"},
                                      {"Escapes", "Text", "T:{Data}|"}};
    if (recall) keys.push_back({"Escapes", "RecallElement", "R{Flag}:{Data}|"});
    test::TestJob job(keys);
    DrawOnPage(job);
    StoreU16(job.state()->export_job + 2, static_cast<std::uint16_t>(tmpl::kExportToForm));
    job.state()->export_mode = 1;
    const std::string text = "AB";
    EXPECT_EQ(AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, text.data(), 2, 0, 0,
                             100, 1),
              kTextQueued);
    FlushCommandQueue(job.state(), 0xFF, false);
    EXPECT_EQ(job.Output(), recall ? "R301:AB|" : "T:AB|");
  }
}

// A text element carries the RFID words of its descriptor, as a barcode does.
TEST(AddTextElement, RfidElementWordsFromTheDescriptor) {
  test::TestJob job({{"ConstParams", "EscapingType", "0"},
                     {"Escapes", "Text",
                      "{RFIDElementFormat},{RFIDElementStartByte},{RFIDElementLen},"
                      "{RFIDFieldType}:{Data}|"}});
  DrawOnPage(job);
  ElementDescriptor& element = job.state()->element_descriptor;
  element.rfid_format = 2;
  element.rfid_start = 4;
  element.rfid_length = 12;
  element.rfid_field_type = 8;
  const std::string text = "EPC";
  EXPECT_EQ(AddTextElement(job.state(), 10, 20, 100, 10, 1, 1, 1, 0, 0, text.data(), 3, 0, 0,
                           100, 1),
            kTextQueued);
  FlushCommandQueue(job.state(), 0xFF, false);
  EXPECT_EQ(job.Output(), "2,4,12,8:EPC|");
}

// Elements bound to variables with date/time offsets number those variables in the order they
// are first printed; an element without offsets or without a variable gets -1.
TEST(AddTextElement, DateTimeOffsetNumbers) {
  TextElementJob job;
  test::StoreVariables(job.state(), {{3, 317, "A"}, {5, 317, "B"}});
  ElementDescriptor& element = job.state()->element_descriptor;
  auto number = [&](std::int32_t variable, std::int32_t offset) {
    element.variable_id = variable;
    element.date_offsets[0] = offset;
    job.Add("T");
    job.Elements();
    return GetJobValue(job.state(), kParamDateTimeOffsetNum);
  };
  EXPECT_EQ(number(5, 2), 0);
  EXPECT_EQ(number(3, 1), 1);
  EXPECT_EQ(number(5, 3), 0);  // numbered already
  EXPECT_EQ(number(3, 0), -1);
  EXPECT_EQ(number(-1, 4), -1);
}

// What each of AddTextElement's inputs makes of the element: one row per input, the element's
// parameters as the text template writes them.
TEST(AddTextElement, ParametersOfTheElementByInput) {
  struct Case {
    const char* name;
    std::vector<test::IniKey> definition;  // font keys and constants
    std::int32_t attributes = 0;
    std::int32_t kind = 0;       // the descriptor's text kind
    bool page = false;           // page coordinates
    bool application = false;    // a label-application job
    std::int32_t rotation = 0;
    std::int32_t line_count = 1;
    std::int32_t height = 10;    // the element's height
    std::string want;            // Repeated,Flag,x,y,Rot,xThick,yThick,Codepage
    std::int32_t font = 1;         // font index: 8 and 9 are the fonts numbered 7 and 8
    bool card = false;             // the font is on a memory card (slot 0)
  };
  const std::vector<test::IniKey> kTopPos3 = {{"ConstParams", "FontTopPos", "3"},
                                              {"Face", "Height", "24"},
                                              {"Face", "Descent", "4"}};
  const Case kCases[] = {
      {"plain: thickness from the font cell and the text", {}, 0, 0, false, false, 0, 1, 10,
       "T0,0,10,20,0,32,30,-1|"},
      {"bold and italic", {{"Face", "bBold", "1"}, {"Face", "bItalic", "1"}}, 0, 0, false, false,
       0, 1, 10, "T0,24,10,20,0,32,30,-1|"},
      {"scalable", {{"Face", "bVectorFont", "1"}}, 0, 0, false, false, 0, 1, 10,
       "T0,4,10,20,0,32,30,-1|"},
      {"bit 15 of the word sign-extends into the top bits", {}, 0x8000, 0, false, false, 0, 1, 10,
       "T0,-8388608,10,20,0,32,30,-1|"},
      {"time picture", {{"TimePictures", "NumPictures", "1"}, {"TimePictures", "Picture0", "AB|%H~"}},
       0, 1, false, false, 0, 1, 10, "T0,1,10,20,0,48,30,-1|"},
      {"date picture", {{"DatePictures", "NumPictures", "1"}, {"DatePictures", "Picture0", "AB|%d~"}},
       0, 2, false, false, 0, 1, 10, "T0,2,10,20,0,48,30,-1|"},
      {"RFID read text takes TextRFID", {{"Escapes", "TextRFID", "R{Flag}|"}}, 0, 3, false, false,
       0, 1, 10, "R64|"},
      {"RFID data text takes TextRFID", {{"Escapes", "TextRFID", "R{Flag}|"}}, 0, 4, false,
       false, 0, 1, 10, "R128|"},
      {"RFID text without a TextRFID template is a text", {}, 0, 3, false, false, 0, 1, 10,
       "T0,64,10,20,0,32,30,-1|"},
      {"card font takes MCText", {{"Escapes", "MCText", "C{MCID},{Flag}|"}}, 0, 0, false, false,
       0, 1, 10, "C0,0|", 1, true},
      {"card font named Unicode(...)",
       {{"Escapes", "MCText", "C{MCID},{Flag}|"}, {"Face", "Family", "Unicode(Plain)"}}, 0, 0,
       false, false, 0, 1, 10, "C0,2097152|", 1, true},
      {"application job: thickness is the rectangle", {}, 0, 0, false, true, 0, 1, 10,
       "T0,0,10,20,0,100,10,-1|"},
      {"application job turned: the rectangle's sides swap", {}, 0, 0, false, true, 1, 1, 10,
       "T0,0,10,20,1,10,100,-1|"},
      {"page coordinates, left", {{"ConstParams", "FontTopPos", "1"}}, 0, 0, true, false, 0, 1,
       10, "T0,0,10,20,0,32,30,-1|"},
      {"right-aligned where the printer aligns",
       {{"ConstParams", "FontTopPos", "1"}, {"TavoInfo", "FntEnabled", "32768"}}, 0x8000, 0, true,
       false, 0, 1, 10, "T0,-8388608,110,20,0,32,30,-1|"},
      {"right-aligned where the printer does not: left",
       {{"ConstParams", "FontTopPos", "1"}, {"TavoInfo", "FntEnabled", "16384"}}, 0x8000, 0, true,
       false, 0, 1, 10, "T0,-8388608,10,20,0,32,30,-1|"},
      {"centred", {{"ConstParams", "FontTopPos", "1"}, {"TavoInfo", "FntEnabled", "16384"}},
       0x4000, 0, true, false, 0, 1, 10, "T0,4194304,60,20,0,32,30,-1|"},
      {"three lines in font 8: 100/127 of a line", kTopPos3, 0, 0, true, false, 0, 3, 48,
       "T0,0,10,155,0,32,72,-1|", 9},
      {"three lines in font 7: whole lines", kTopPos3, 0, 0, true, false, 0, 3, 48,
       "T0,0,10,176,0,32,72,-1|", 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Nine fonts of one face: the font numbered n is font index n + 1.
    std::vector<test::IniKey> keys = {
        {"ConstParams", "EscapingType", "0"},
        {"ConstParams", "NumFonts", "9"},
        {"ConstParams", "NumFontsNoCP", "9"},
        {"Escapes", "Text", "T{Repeated},{Flag},{x},{y},{Rot},{xThick},{yThick},{Codepage}|"}};
    for (const char* font : {"Font1", "Font2", "Font3", "Font4", "Font5", "Font6", "Font7",
                             "Font8"})
      keys.push_back({"Resolution0", font, "Face,1"});
    keys.insert(keys.end(), c.definition.begin(), c.definition.end());
    test::TestJob job(keys);
    DrawOnPage(job);
    job.state()->element_descriptor.text_kind = c.kind;
    if (c.card)
      const_cast<FontRecord*>(GetFontRecordAt(job.state()->definition, c.font - 1))
          ->memory_card_slot = 0;
    if (c.application) StoreU16(job.state()->devmode + kDevmodeTrailerMode, 3);
    const std::string text = "AB";
    EXPECT_EQ(AddTextElement(job.state(), 10, 20, 100, c.height, c.font, 2, 3, 0, c.rotation,
                             text.data(), 2, c.page ? 1 : 0, c.attributes, 100, c.line_count),
              kTextQueued);
    FlushCommandQueue(job.state(), 0xFF, false);
    EXPECT_EQ(job.Output(), c.want);
  }
}

// A text equal to the one before (font, magnifications, rotation, class, colour, side) is a
// repeat; a shape drawn between them is not part of the repeat.
TEST(AddTextElement, RepeatedTextUntilAShapeComesBetween) {
  TextElementJob job;
  job.Constant(kParamAdvancedDlg, 0);
  auto repeated = [&job](std::int32_t x_exp) {
    job.Add("R", x_exp);
    return GetJobValue(job.state(), kParamRepeated);
  };
  EXPECT_EQ(repeated(1), 0);
  EXPECT_EQ(repeated(1), 1);
  EXPECT_EQ(repeated(2), 0);  // another magnification
  EXPECT_EQ(EmitShapeElement(job.state(), kShapeLine, 0, 0, 50, 2, nullptr), 1);
  EXPECT_EQ(repeated(2), 0);
  EXPECT_EQ(repeated(2), 1);
}

}  // namespace
}  // namespace pella::driver
