// pellahost definition: a definition loaded as the driver loads it, printed as JSON.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/test_support.h"

namespace pella::host {
namespace {

using nlohmann::json;
using test::RunCommand;
using test::TempDir;

// Runs the definition command as a separate process and checks its exit status together with the
// JSON or error text it gives back. The tests share this small text definition: each writes it,
// whole or altered, to a temporary directory and passes the path through Host. The expected values
// below are those of this text, so a change to one of its sections needs the matching change in
// the full print test and in the counts test.
constexpr char kTextDefinition[] =
    "[Version]\nVersion=8\n[Printer]\nName=Text Model\n"
    "[Resolution0]\nBarcodes=Codes\nFont0=Face,1\n"
    "[Codes]\nBarcodeNum=2\nBarcode0=22,0,PDF,1,2,3,4,5,6,11\nBarcode1=1,0,EAN,2,3,4,5,6,7,8,1\n"
    "[ConstParams]\nNumFonts=1\nNumFontsNoCP=1\nMaxWidth=832\nDarknessLimits=0..30\n"
    "[Face]\nFamily=Plain\nHeight=10\nWidth=8\nYExpansions=1..3\n"
    "[Escapes]\nStartPage=^XA\nEndPage=^XZ\n"
    "[DatePictures]\nNumPictures=1\nPicture0=DD.MM.YY|%d.%m.%y~\n";

// The arguments go into the command line as written, without quoting, so a path with a space in it
// would split in two.
std::string Host(const std::string& arguments, int* status) {
  std::string output;
  *status = RunCommand(std::string(PELLA_HOST_PATH) + " definition " + arguments, &output);
  return output;
}

TEST(DefinitionCommand, PrintsATextDefinitionAsJson) {
  TempDir dir;
  std::string path = dir.Write("model.ini", kTextDefinition);
  int status = -1;
  std::string output = Host("--data-file " + path, &status);
  // Stops here on failure, because json::parse throws on text that is not JSON.
  ASSERT_EQ(status, 0) << output;
  json out = json::parse(output);
  EXPECT_EQ(out["source"], "text");
  EXPECT_EQ(out["version"], 8);
  EXPECT_EQ(out["model_name"], "Text Model");
  EXPECT_EQ(out["printer_constants"]["MaxWidth"], 832);
  EXPECT_EQ(out["printer_constants"]["NumFonts"], 1);
  // This range stays the string it was, whereas the font's YExpansions=1..3 is spread out into 1,
  // 2, 3 below.
  EXPECT_EQ(out["string_constants"]["DarknessLimits"], "0..30");
  // The extra parentheses keep the macro from taking the commas inside the braces as its own
  // argument separators.
  EXPECT_EQ(out["templates"], (json{{"StartPage", "^XA"}, {"EndPage", "^XZ"}}));
  ASSERT_EQ(out["barcodes"].size(), 2u);
  EXPECT_EQ(out["barcodes"][0]["kind"], 1);
  EXPECT_EQ(out["barcodes"][0]["ranges"], (json{1, 2, 3, 4, 5, 6}));
  // Array comparison respects order: 4 comes before 3 here although the Barcode1 line lists its
  // values rising.
  EXPECT_EQ(out["barcodes"][1]["numbers"], (json{4, 3, 5, 6}));
  ASSERT_EQ(out["fonts"].size(), 1u);
  EXPECT_EQ(out["fonts"][0]["family"], "Plain");
  EXPECT_EQ(out["fonts"][0]["y_expansions"], (json{1, 2, 3}));
  // One font with three vertical expansions counts as three device fonts.
  EXPECT_EQ(out["device_font_count"], 3);
  EXPECT_EQ(out["date_pictures"], (json{"DD.MM.YY|%d.%m.%y~"}));
  EXPECT_EQ(out["codepages"][2]["name"], "Cyrillic");
}

// --counts-only: the counts of the whole definition's lists and tables, and none of their entries.
TEST(DefinitionCommand, CountsOnlyPrintsTheCountsOfTheWholeDefinition) {
  TempDir dir;
  std::string path = dir.Write("model.ini", kTextDefinition);
  int status = -1;
  std::string output = Host("--data-file " + path + " --counts-only", &status);
  ASSERT_EQ(status, 0) << output;
  json out = json::parse(output);
  EXPECT_EQ(out["model_name"], "Text Model");
  EXPECT_FALSE(out.contains("barcodes"));
  EXPECT_FALSE(out.contains("templates"));
  EXPECT_FALSE(out.contains("printer_constants"));
  EXPECT_EQ(out["counts"]["barcodes"], 2);
  EXPECT_EQ(out["counts"]["fonts"], 1);
  // Still 3 for a single font, but found under "counts" here and at the top level in the full
  // output.
  EXPECT_EQ(out["counts"]["device_font_count"], 3);
  EXPECT_EQ(out["counts"]["date_pictures"], 1);
  EXPECT_EQ(out["counts"]["templates"], 2);
}

TEST(DefinitionCommand, SaysWhyADefinitionDoesNotLoad) {
  TempDir dir;
  std::string text = kTextDefinition;
  // The search passes over the "[Version]" heading, since no "=8" follows there, and replaces the
  // nine characters of the key and its value.
  text.replace(text.find("Version=8"), 9, "Version=7");
  std::string path = dir.Write("old.ini", text);
  int status = -1;
  std::string output = Host("--data-file " + path, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("[Version] Version is 7"), std::string::npos) << output;
  output = Host("NO_SUCH_MODEL", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("no model named 'NO_SUCH_MODEL'"), std::string::npos) << output;
  // Status 2 marks a wrong number of arguments, none or two names; status 1 above marks a
  // definition that could not be loaded.
  Host("", &status);
  EXPECT_EQ(status, 2);
  Host("A B", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace pella::host
