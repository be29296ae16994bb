#include "config/tools/barcode_font_editor.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "config/tools/barcode_fonts.h"
#include "config/sheets/property_sheets.h"
#include "config/sheets/ui_data.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"

namespace pella::config {
namespace {

using test::Act;
using test::Choose;
using test::ConfigPrinter;
using test::Press;
using test::Select;
using test::Type;

constexpr std::int32_t kMillimetres = 3;  // lengths are shown and typed in mm

std::int32_t Field(const std::uint8_t* record, int at, int bytes) {
  std::int32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | record[at + i];
  return bytes == 2 ? static_cast<std::int16_t>(value) : value;
}

// What the user does in the editor and what the test reads there before the dialog ends.
struct EditorPlay {
  std::vector<Act> acts;
  int button = IDOK;
  std::function<void(HWND)> look;
};

void PlayEditor(HWND dialog, void* context) {
  auto* play = static_cast<EditorPlay*>(context);
  test::PlayActs(dialog, play->acts);
  if (play->look) play->look(dialog);
  SendMessageW(dialog, WM_COMMAND, MakeWParam(static_cast<WORD>(play->button), BN_CLICKED), 0);
}

// A printer whose list the editor works on, the session that holds it.
class BarcodeFontEditor : public test::ConfigTest {
 protected:
  // A printer of the model; with a fixture its definition is replaced by the fixture's text.
  void Open(const std::string& data_file, const std::string& fixture = "") {
    printer_ = std::make_unique<ConfigPrinter>(data_file);
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
    if (!fixture.empty()) {
      std::string text = platform::ToWindowsPath(test::FixturePath(fixture));
      DefinitionLoadError error{};
      PrinterDefinition* definition =
          LoadPrinterDefinitionFromText(printer_->handle(), text.c_str(), nullptr, 0, &error);
      ASSERT_NE(definition, nullptr) << error.reason;
      FreePrinterDefinition(session_->definition);
      session_->definition = definition;
      session_->ui.definition = definition;
    }
    SetDevModeSetting(ui()->working_devmode, kParamUnitMM, kMillimetres);
    ASSERT_EQ(LoadBarcodeFonts(&ui()->barcode_fonts, session_->definition->data_file,
                               session_->definition),
              1);
  }
  void TearDown() override {
    platform::ClearModalScripts();
    if (session_) DestroySession(session_, false);
    printer_.reset();
    test::ConfigTest::TearDown();
  }
  UiData* ui() { return &session_->ui; }
  // Runs the editor for a new font (or for font `edit`); its result.
  INT_PTR Run(EditorPlay& play, int edit = -1) {
    platform::SetModalScript(kBarcodeFontEditorTemplate, PlayEditor, &play);
    ui()->barcode_fonts.current = edit;
    return EditBarcodeFont(nullptr, ui(),
                           edit < 0 ? kAddBarcodeFontCommand : kEditBarcodeFontCommand);
  }
  // Adds a font with the record's bytes set at (offset, bytes, value).
  int AddFont(const char* name, int kind, int id,
              std::vector<std::tuple<int, int, std::int32_t>> fields) {
    int index = AppendBarcodeFont(ui());
    std::uint8_t* record = BarcodeFontRecordAt(&ui()->barcode_fonts, index);
    StoreLe32(record, 0, kind);
    StoreLe16(record, 4, id);
    for (auto [at, bytes, value] : fields)
      bytes == 2 ? StoreLe16(record, at, value) : StoreLe32(record, at, value);
    std::snprintf(ui()->barcode_fonts.names[index].text, 40, "%s", name);
    return index;
  }
  const std::uint8_t* Record(int index) { return BarcodeFontRecordAt(&ui()->barcode_fonts, index); }

  std::unique_ptr<ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
};

// The limits the editor applies while the user types, per symbology: what a control shows after
// the acts (typing into the name field moves the focus away from the field typed before).
TEST_F(BarcodeFontEditor, LimitsPerSymbology) {
  Open("PLZ300.DAT", "config/BARFONTS.ini");
  struct Case {
    const char* symbology;
    std::vector<Act> acts;
    int control;
    const char* shown;
  };
  const Case kCases[] = {
      // MicroPDF417: 310 holds the data columns (1-4), 308 a row count of that many columns.
      {"MicroPDF417", {Type(310, "1"), Type(308, "28"), Type(101, "x")}, 308, "28"},
      {"MicroPDF417", {Type(310, "3"), Type(308, "9"), Type(101, "x")}, 308, "6"},
      {"MicroPDF417", {Type(310, "7")}, 310, "4"},
      {"MicroPDF417", {Type(310, "2"), Type(308, "11"), Type(101, "x")}, 308, "11"},
      // PDF417: at most 30 columns and 90 rows, at least one column.
      {"PDF417", {Type(310, "95"), Type(101, "x")}, 310, "90"},
      {"PDF417", {Type(308, "45"), Type(101, "x")}, 308, "30"},
      {"PDF417", {Type(308, "0"), Type(101, "x")}, 308, "1"},
      // Linear ratios: a listed ratio shows its digits; Variable digits stay within the module
      // widths (1-10); two-digit ratios (Code 39) repeat the first pair.
      {"Code 128", {Select(227, "3:8")}, 218, "8"},
      {"Code 128", {Select(227, "Variable"), Type(215, "14"), Type(101, "x")}, 215, "10"},
      {"Code 128", {Select(227, "Variable"), Type(216, "0"), Type(101, "x")}, 216, "1"},
      {"Code 128", {Select(227, "Variable"), Type(216, "2147483648"), Type(101, "x")}, 216, "10"},
      {"Code 39", {Select(227, "Variable"), Type(215, "3"), Type(101, "x")}, 217, "3"},
      // The module width in mils at 300 dpi.
      {"Interleaved 2 of 5", {Select(205, "2")}, 225, "7 mils"},
      {"Interleaved 2 of 5", {Select(205, "10")}, 225, "33 mils"},
      // Data Matrix: ECC 200 lists the even squares and the rectangles.
      {"Data Matrix", {Select(408, "200"), Select(404, "18 x 8")}, 404, "18 x 8"},
      {"Data Matrix", {Select(408, "140"), Choose(404, 1)}, 404, "17 x 17"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.symbology) + " control " + std::to_string(c.control));
    EditorPlay play;
    play.acts = {Select(102, c.symbology)};
    play.acts.insert(play.acts.end(), c.acts.begin(), c.acts.end());
    play.button = IDCANCEL;
    std::string shown;
    play.look = [&](HWND dialog) { shown = test::ControlText(dialog, c.control); };
    EXPECT_EQ(Run(play), IDCANCEL);
    EXPECT_EQ(shown, c.shown);
  }
  EXPECT_EQ(ui()->barcode_fonts.count, 0);
}

// What OK stores for a new font of each kind, read at the offsets the graphics driver reads.
TEST_F(BarcodeFontEditor, OkStoresTheFont) {
  Open("PLZ300.DAT", "config/BARFONTS.ini");  // VDPI 300
  struct Expected {
    int at;
    int bytes;
    std::int32_t value;
  };
  struct Case {
    const char* symbology;
    std::vector<Act> acts;
    std::vector<Expected> fields;
  };
  const Case kCases[] = {
      // The text's height: 20.0 mm at 300 dpi, 236 dots; the default ratio 1:2.
      {"Code 128", {}, {{0, 4, 0}, {4, 2, 11}, {6, 2, 1}, {16, 4, 236}, {20, 4, 0x01020102}}},
      // A bar height of 10 mm is 118 dots; Variable two-digit ratio 2, 5 (repeated), the
      // module width of Variable ratios 1; the readable line above and the defaults' flags.
      {"Code 39",
       {test::UncheckBox(226), Type(202, "10.00"), Select(227, "Variable"), Type(215, "2"),
        Type(216, "5"), Press(222)},
       {{4, 2, 6}, {6, 2, 0}, {16, 4, 118}, {20, 4, 0x02050205}, {24, 2, 1}, {28, 4, 0x1818}}},
      // A Variable digit the user left beyond the module widths (1-10) is limited on OK.
      {"Code 128",
       {Select(227, "Variable"), Type(215, "2"), Type(216, "14")},
       {{20, 4, 0x020A0102}}},
      {"Interleaved 2 of 5",
       {Select(205, "3"), Select(227, "2:5")},
       {{4, 2, 5}, {20, 4, 0x02050205}, {24, 2, 3}, {28, 4, 0}}},
      {"PDF417",
       {Select(302, "4"), Select(304, "12"), Select(306, "5"), Type(308, "6"), Type(310, "20")},
       {{0, 4, 1}, {32, 2, 12}, {34, 2, 4}, {36, 2, 5}, {38, 2, 6}, {40, 2, 20}}},
      {"MaxiCode", {Select(503, "3")}, {{0, 4, 2}, {72, 2, 3}}},
      {"Data Matrix",
       {Select(402, "6"), Select(408, "200"), Select(404, "36 x 16")},
       {{0, 4, 3}, {48, 2, 6}, {50, 2, 6}, {52, 2, 36}, {54, 2, 16}, {58, 2, 200}}},
      {"QR Code",
       {Select(631, "5"), Press(603), Press(607), Press(623)},
       {{0, 4, 4}, {80, 2, 2}, {82, 2, 'Q'}, {84, 2, 3}, {86, 2, 5}, {8, 4, 3}}},
      {"Micro QR", {}, {{0, 4, 4}, {4, 2, 56}, {80, 2, 3}, {82, 2, 'L'}}},
      {"GS1 DataBar", {Select(706, "Limited")}, {{0, 4, 5}, {4, 2, 49}, {92, 4, 236}, {96, 4, 5}}},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.symbology);
    EditorPlay play;
    const std::string name = "Font " + std::to_string(++n);
    play.acts = {Select(102, c.symbology), Type(101, name)};
    play.acts.insert(play.acts.end(), c.acts.begin(), c.acts.end());
    ASSERT_EQ(Run(play), IDOK);
    const int index = ui()->barcode_fonts.count - 1;
    EXPECT_EQ(ui()->barcode_fonts.current, index);
    EXPECT_STREQ(ui()->barcode_fonts.names[index].text, name.c_str());
    for (const Expected& field : c.fields)
      EXPECT_EQ(Field(Record(index), field.at, field.bytes), field.value) << "at " << field.at;
  }
}

// Editing shows the stored font and OK without a change stores it as it was: a ratio no item
// lists is kept (as Variable with its digits where the symbology has Variable).
TEST_F(BarcodeFontEditor, ReEditingKeepsTheStoredRatio) {
  Open("PLZ300.DAT", "config/BARFONTS.ini");
  struct Case {
    const char* name;
    int id;
    std::int32_t ratio;
    const char* shown;   // the ratio combo's text
    const char* digits;  // the four digit edits
  };
  const Case kCases[] = {
      {"Listed", 11, 0x03080308, "3:8", "3838"},
      {"Variable", 11, 0x03050204, "Variable", "3524"},
      {"Pairs", 6, 0x02060206, "Variable", "2626"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int index = AddFont(c.name, 0, c.id, {{16, 4, 236}, {20, 4, c.ratio}, {24, 2, 2}});
    std::vector<std::uint8_t> before(Record(index), Record(index) + kBarcodeFontStoredSize);
    EditorPlay play;
    std::string shown, digits;
    play.look = [&](HWND dialog) {
      shown = test::ControlText(dialog, kRatioCombo);
      for (int id : kRatioDigitEdits) digits += test::ControlText(dialog, id);
    };
    ASSERT_EQ(Run(play, index), IDOK);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(digits, c.digits);
    EXPECT_EQ(Field(Record(index), 20, 4), c.ratio);
    EXPECT_EQ(Field(Record(index), 16, 4), 236);
  }
}

// On a ZPL model Code 128 lists only 1:2; a font stored with 2:5 keeps it.
TEST_F(BarcodeFontEditor, ReEditingKeepsARatioTheModelDoesNotList) {
  Open("PLZ203.DAT");
  const int index = AddFont("Wide", 0, 11, {{16, 4, 80}, {20, 4, 0x02050205}, {24, 2, 2}});
  EditorPlay play;
  std::string shown;
  play.look = [&](HWND dialog) { shown = test::ControlText(dialog, kRatioCombo); };
  ASSERT_EQ(Run(play, index), IDOK);
  EXPECT_EQ(shown, "2:5");
  EXPECT_EQ(Field(Record(index), 20, 4), 0x02050205);
  EXPECT_EQ(Field(Record(index), 16, 4), 80);
}

// A QR font whose model the symbology cannot have is shown corrected, and the record takes the
// correction only when the user confirms with OK.
TEST_F(BarcodeFontEditor, ModelCorrectionOnlyOnOk) {
  Open("PLZ300.DAT", "config/BARFONTS.ini");
  struct Case {
    int id;
    std::int32_t stored;
    std::int32_t corrected;
  };
  const Case kCases[] = {{28, 0, 1}, {28, 3, 1}, {28, 2, 2}, {56, 1, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " model " + std::to_string(c.stored));
    const int index = AddFont("Q", 4, c.id, {{80, 2, c.stored}, {82, 2, 'L'}, {86, 2, 3}});
    EditorPlay cancel;
    cancel.button = IDCANCEL;
    ASSERT_EQ(Run(cancel, index), IDCANCEL);
    EXPECT_EQ(Field(Record(index), 80, 2), c.stored);
    EditorPlay ok;
    ASSERT_EQ(Run(ok, index), IDOK);
    EXPECT_EQ(Field(Record(index), 80, 2), c.corrected);
    DeleteBarcodeFont(ui(), index);
  }
}

TEST_F(BarcodeFontEditor, EditingShowsTheStoredFont) {
  Open("PLZ300.DAT", "config/BARFONTS.ini");
  // An RSS font with its own flags: a readable line above (8) and a quarter turn (0x20).
  const int rss = AddFont("Bar", 5, 49, {{92, 4, 118}, {96, 4, 6}, {100, 2, 3}, {104, 4, 0x28}});
  // Data Matrix 20 x 20 with ECC 050: 19 x 19 and 21 x 21 are as near, the earlier is shown.
  const int matrix = AddFont("Matrix", 3, 24, {{48, 2, 4}, {52, 2, 20}, {54, 2, 20}, {58, 2, 50}});
  // A Code 128 bar of 3000 dots (254 mm at 300 dpi) is shown within the row's 200 mm.
  const int tall = AddFont("Tall", 0, 11, {{16, 4, 3000}, {20, 4, 0x01020102}, {24, 2, 2}});
  struct Case {
    int index;
    std::vector<std::pair<int, const char*>> texts;
    std::vector<int> checked;
  };
  const Case kCases[] = {
      {rss, {{101, "Bar"}, {202, "10.00"}, {205, "3"}, {706, "Expanded"}}, {222, 107}},
      {matrix, {{101, "Matrix"}, {402, "4"}, {408, "050"}, {404, "19 x 19"}}, {}},
      {tall, {{101, "Tall"}, {202, "200.00"}}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    EditorPlay play;
    play.button = IDCANCEL;
    play.look = [&](HWND dialog) {
      for (auto [id, text] : c.texts) EXPECT_EQ(test::ControlText(dialog, id), text) << id;
      for (int id : c.checked) EXPECT_EQ(IsDlgButtonChecked(dialog, id), BST_CHECKED) << id;
    };
    Run(play, c.index);
  }
}

}  // namespace
}  // namespace pella::config
