// pellahost expand: a template of a model, or a template text, expanded with chosen values.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace pella::host {
namespace {

using pella::test::RunCommand;
using pella::test::TempDir;

// Runs `pellahost expand ARGS`; standard error is dropped unless `with_errors`.
std::string Expand(const TempDir& root, const std::string& args, int* status,
                   bool with_errors = false) {
  // The arguments go through a shell, so the tests put template texts in single quotes to protect
  // braces, bars and double quotes.
  std::string output;
  *status = RunCommand(std::string(PELLA_HOST_PATH) + " --root " + root.path() + " expand " + args +
                           (with_errors ? " 2>&1" : " 2>/dev/null"),
                       &output);
  return output;
}

TEST(ExpandCommand, TextWithValues) {
  TempDir root;
  int status = -1;
  std::string output =
      Expand(root,
             "PLZ203 --text 'AB{1+2}CD|{HEX(300)}|{Data}|{x # 4}|{PrinterType}' Data=hello x=12 "
             "PrinterType=0x10",
             &status);
  EXPECT_EQ(status, 0);
  // HEX keeps only the low byte: 300 is 12C in hexadecimal, and 2C is printed. "x # 4" pads 12
  // with zeros to four digits, and the value 0x10 is read as hexadecimal and printed as 16.
  EXPECT_EQ(output, "AB3CD|2C|hello|0012|16");
}

TEST(ExpandCommand, JobSettingsAndCountersAsTheJobStarts) {
  TempDir root;
  int status = -1;
  // The model's page width in dots; the quantity and cut count as set.
  std::string output =
      Expand(root,
             "PLZ203 --text '{PageWidth}|{Quant(3)}|{CutNow(\"<\", 1, \">\", \"-\")}' Quantity=1 "
             "Cutter=3 PageNum=2",
             &status);
  EXPECT_EQ(status, 0);
  // Quant(3) pads the quantity 1 to three digits. CutNow puts its second argument between the
  // first and third here, with PageNum=2 and Cutter=3.
  EXPECT_EQ(output, "812|001|<1>");
  output =
      Expand(root, "PLZ203 --text '{CutNow(\"<\", 1, \">\", \"-\")}' Quantity=1 Cutter=3", &status);
  // Without PageNum the same CutNow call gives its last argument instead.
  EXPECT_EQ(output, "-");
}

TEST(ExpandCommand, ModelTemplate) {
  TempDir root;
  int status = -1;
  std::string output = Expand(root, "PLZ203 StartPage", &status);
  EXPECT_EQ(status, 0);
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(output.rfind("^XA", 0), 0u) << output;
}

TEST(ExpandCommand, Refusals) {
  TempDir root;
  struct Case {
    const char* arguments;
    int status;
    const char* message;
  };
  // Status 1 means that the command line was understood but a model, template, expression or value
  // was refused; 2 means that its form was wrong, and the usage text is printed. DeviceName and
  // FreeMem are known names, unlike bogus, so each gets its own message.
  const Case kCases[] = {
      {"PLZ203 --text '{1 . 2}'", 1, "error 1, syntax error"},
      {"PLZ203 --text '{x}' bogus=1", 1, "bogus is no parameter name"},
      {"PLZ203 --text '{x}' x=abc", 1, "x=abc: the value is not a 32-bit number"},
      {"PLZ203 --text '{x}' DeviceName=abc", 1, "DeviceName is a string constant"},
      {"PLZ203 --text '{x}' FreeMem=1", 1, "FreeMem cannot be set"},
      {"PLZ203 NoSuchTemplate", 1, "no template named 'NoSuchTemplate'"},
      {"NOSUCH StartPage", 1, "no model named 'NOSUCH'"},
      {"PLZ203", 2, "usage: pellahost expand"},
      {"PLZ203 StartPage EndPage", 2, "usage: pellahost expand"},
      {"PLZ203 --text", 2, "usage: pellahost expand"},
      {"PLZ203 --text x --bogus", 2, "usage: pellahost expand"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    int status = -1;
    // Standard error is merged in here because the messages are looked for in the captured output.
    std::string output = Expand(root, c.arguments, &status, true);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace pella::host
