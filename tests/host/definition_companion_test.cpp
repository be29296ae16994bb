// pellahost definition with a data file in text form: the model it names, loaded with the
// overrides of the data file and the fonts, cards and language of the files beside it.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/test_support.h"

namespace pella::host {
namespace {

using nlohmann::json;
using test::RunCommand;
using test::TempDir;

const std::string kFixture = std::string(PELLA_FIXTURES_DIR) + "/companion/custom.dat";
// The resident fonts of the 203-dpi model: seven bitmap fonts, each offered at ten
// magnifications, and the scalable font 0 with one face.
constexpr std::size_t kResidentFonts = 8;
constexpr int kResidentFaces = 7 * 10 + 1;
// The model's default code pages (a device mode's, or the definition's own without one) add
// font 0 once in each of the model's five other code pages, each with its own width table.
constexpr std::size_t kCodePageFonts = 5;

json Definition(const std::string& arguments, const TempDir& root, int* status) {
  std::string output;
  *status = RunCommand(std::string(PELLA_HOST_PATH) + " --root " + root.path() + " definition " +
                           arguments + " 2>&1",
                       &output);
  if (*status != 0) {
    ADD_FAILURE() << output;
    return json();
  }
  return json::parse(output);
}

TEST(DefinitionCompanions, AnOverrideDataFileLoadsWithItsOverridesAndCompanionFiles) {
  TempDir root;
  int status = -1;
  json out = Definition("--data-file " + kFixture + " --card 0=Labels", root, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out["source"], "override");
  EXPECT_EQ(out["model_name"], "Warehouse 203");

  // The overrides, over the model's own values.
  EXPECT_EQ(out["printer_constants"]["MaxWidth"], 832);
  EXPECT_EQ(out["printer_constants"]["MaxCopies"], 99999);
  EXPECT_EQ(out["string_constants"]["DarknessLimits"], "0..20");
  EXPECT_EQ(out["defaults"]["Darkness"], 10);
  EXPECT_EQ(out["defaults"]["Speed"], 3);
  EXPECT_EQ(out["defaults"]["PageWidth"], 1016);
  EXPECT_EQ(out["capabilities"]["FntEnabled"], 1);
  EXPECT_EQ(out["memory_card_slots"][0]["name"], "Flash");
  EXPECT_EQ(out["memory_card_slots"][0]["size"], 512 * 1024);
  // The data file's [Escapes] is checked but not applied: the model's own template stays.
  json model = Definition("PLZ203", root, &status);
  EXPECT_EQ(out["templates"]["StartPage"], model["templates"]["StartPage"]);
  EXPECT_NE(out["templates"]["StartPage"], "^XA^LH0,0");
  EXPECT_EQ(out["about"]["logo"], "warehouse.bmp");
  EXPECT_EQ(out["about"]["lines"][1],
            (json{{"first", 2}, {"second", 0}, {"flag", 0}, {"text", "Set up by the IT desk"}}));

  // The model's resident fonts, the card's font, renamed by the override file, then the two
  // command fonts.
  const std::size_t printer_fonts = kResidentFonts + kCodePageFonts;
  ASSERT_EQ(out["fonts"].size(), printer_fonts + 3);
  json card = out["fonts"][printer_fonts];
  EXPECT_EQ(card["family"], "Warehouse Sans");
  EXPECT_EQ(card["memory_card_slot"], 0);
  EXPECT_EQ(card["font_number"], 65);
  EXPECT_EQ(card["recall_template"], "^A@N,{yExp},{xExp},E:CARDSANS.FNT");
  EXPECT_EQ(card["y_expansions"], (json{1, 2, 3, 4}));
  // The card's width table follows the model's own (font 0's in each code page).
  EXPECT_EQ(card["width_table"], 1 + kCodePageFonts + 1);
  EXPECT_EQ(card["format_id"], 1200);
  EXPECT_EQ(out["proportional_tables"]["widths"][1 + kCodePageFonts][65], 8 + 65 / 16);
  EXPECT_EQ(out["format_tables"]["tables"][0]["codes"], "10,13,48..57");
  EXPECT_EQ(out["memory_card_descriptions"][0], "Warehouse labels");
  EXPECT_EQ(out["memory_card_graphics"][0]["name"], "Logo");
  EXPECT_EQ(out["memory_card_graphics"][0]["recall_template"], "^XGE:LOGO.GRF,1,1^FS");

  EXPECT_EQ(out["fonts"][printer_fonts + 1]["family"], "Raw ZPL");
  EXPECT_EQ(out["fonts"][printer_fonts + 2]["command_font_number"], 1);
  ASSERT_EQ(out["command_fonts"].size(), 2u);
  EXPECT_EQ(out["command_fonts"][0]["prefix"], "^FO{x},{y}^FD");
  EXPECT_EQ(out["command_fonts"][0]["suffix"], "^FS\r\n");
  EXPECT_EQ(out["command_fonts"][1]["prefix"], "C:\\Labels\\header.zpl");
  EXPECT_EQ(out["device_font_count"],
            kResidentFaces + static_cast<int>(kCodePageFonts) + 4 + 1 + 1);

  // ZKLANG.DAT chooses language 2.
  EXPECT_EQ(out["language_index"], 3);
}

TEST(DefinitionCompanions, WithoutACardTheDataFileStillOverridesItsModel) {
  TempDir root;
  int status = -1;
  json out = Definition("--data-file " + kFixture, root, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out["model_name"], "Warehouse 203");
  // Without a device mode the model's defaults select its code pages, as with one.
  ASSERT_EQ(out["fonts"].size(), kResidentFonts + kCodePageFonts + 2);
  EXPECT_EQ(out["fonts"][kResidentFonts + kCodePageFonts]["family"], "Raw ZPL");
  EXPECT_EQ(out["memory_card_graphics"].size(), 0u);

  std::string output;
  EXPECT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " --root " + root.path() +
                           " definition --data-file " + kFixture + " --card 0=../Labels 2>&1",
                       &output),
            2);
  EXPECT_NE(output.find("--card needs SLOT=NAME"), std::string::npos) << output;
}

}  // namespace
}  // namespace pella::host
