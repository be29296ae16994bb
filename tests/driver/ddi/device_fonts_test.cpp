// Device fonts: the face table built from a definition's fonts, the glyph set of each face, the
// width indexes of the Unicode tables, the scale and direction of a realized font, and the
// engine's queries on it.
#include "driver/ddi/device_fonts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/driver_entry.h"
#include "tests/driver/support/device_state_fixture.h"
#include "win/gdi_standin.h"

namespace pella::test {
namespace {

using driver::DeviceFontFace;
using driver::FontScale;

// A row of 32 widths of 9.
constexpr const char* kNines =
    "0009000900090009000900090009000900090009000900090009000900090009"
    "0009000900090009000900090009000900090009000900090009000900090009";

// Two fonts: a bitmap font with three magnifications up and a fixed-pitch font with one; a
// proportional width table for the first and an AnsiToOem table so that it is used.
const std::vector<IniKey> kTwoFonts = {
    {"Resolution0", "Font0", "Face,3"},
    {"Resolution0", "Font1", "Thai,1"},
    {"ConstParams", "NumFonts", "2"},
    {"ConstParams", "NumFontsNoCP", "2"},
    {"Face", "XExpansions", "1,2,4"},
    {"Face", "YExpansions", "1..3"},
    {"Face", "Descent", "2"},
    {"Face", "IntLeading", "1"},
    {"Face", "ProportTable", "1"},
    {"Face", "AnsiToOem", "0"},
    {"Thai", "Family", "Thai Face"},
    {"Thai", "Height", "20"},
    {"Thai", "Width", "10"},
    {"Thai", "YExpansions", "1"},
    {"AnsiToOem", "AnsiToOemNum", "1"},
    {"AnsiToOem", "AnsiToOem0", " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"ProportTables", "ProportTableNum", "1"},
    {"ProportTables", "ProportTable1_1",
     "0001000200030004000500060007000800090009000900090009000900090009"
     "0009000900090009000900090009000900090009000900090009000900090009"},
    {"ProportTables", "ProportTable1_2", kNines},
    {"ProportTables", "ProportTable1_3", kNines},
    {"ProportTables", "ProportTable1_4", kNines},
    {"ProportTables", "ProportTable1_5", kNines},
    {"ProportTables", "ProportTable1_6", kNines},
    {"ProportTables", "ProportTable1_7", kNines},
};

class DeviceFontTest : public TextDeviceStateTest {
 protected:
  explicit DeviceFontTest(const std::vector<IniKey>& changes = kTwoFonts)
      : TextDeviceStateTest(changes) {}
  void SetUp() override {
    TextDeviceStateTest::SetUp();
    if (HasFatalFailure()) return;
    DRVENABLEDATA data{};
    ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
    state_.get()->definition =
        driver::BuildDeviceFontTable(nullptr, state()->definition, state()->devmode, 1);
    ASSERT_NE(state()->definition, nullptr);
  }
  void TearDown() override {
    for (FONTOBJ* font : fonts_) platform::DeleteFont(font);
    DrvDisableDriver();
  }
  // A realized device font of the face with a transform.
  FONTOBJ* Font(ULONG face, XFORML m) {
    const DeviceFontFace* entry = driver::GetDeviceFontFace(state()->definition, face);
    FONTOBJ* font = platform::CreateDeviceFont(
        face, m, entry ? const_cast<IFIMETRICS*>(&entry->metrics) : nullptr, nullptr, {203, 203});
    fonts_.push_back(font);
    return font;
  }
  ULONG FaceCount() {
    return static_cast<ULONG>(
        reinterpret_cast<ULONG_PTR>(driver::DrvQueryFont(state(), 0, 0, nullptr)));
  }
  std::vector<FONTOBJ*> fonts_;
};

TEST_F(DeviceFontTest, OneFacePerMagnificationUpWithTheNearestMagnificationAcross) {
  ASSERT_EQ(FaceCount(), 4u);
  struct Case {
    ULONG face;
    int x_expansion, y_expansion, font_index;
  };
  const Case kCases[] = {
      {1, 1, 1, 1},  // the font's first step
      {2, 2, 2, 1},  // 2 across is in the list
      {3, 2, 3, 1},  // 2 and 4 are as near to 3: the first one wins
      {4, 1, 1, 2},  // the Thai font's only step
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.face);
    const DeviceFontFace* face = driver::GetDeviceFontFace(state()->definition, c.face);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->x_expansion, c.x_expansion);
    EXPECT_EQ(face->y_expansion, c.y_expansion);
    EXPECT_EQ(face->font_index, c.font_index);
    EXPECT_EQ(driver::DrvQueryFont(state(), 0, c.face, nullptr), &face->metrics);
  }
  // Metrics in dots at the step: height 10, descent 2, internal leading 1 at 3 up.
  const IFIMETRICS& third = driver::GetDeviceFontFace(state()->definition, 3)->metrics;
  EXPECT_EQ(third.fwdWinAscender, 24);
  EXPECT_EQ(third.fwdWinDescender, 6);
  EXPECT_EQ(third.fwdUnitsPerEm, 27);
  EXPECT_EQ(third.fwdAveCharWidth, 16);
  EXPECT_EQ(third.jWinPitchAndFamily & 3, VARIABLE_PITCH);
  const IFIMETRICS& thai = driver::GetDeviceFontFace(state()->definition, 4)->metrics;
  EXPECT_EQ(thai.jWinPitchAndFamily & 3, FIXED_PITCH);
  EXPECT_TRUE(thai.flInfo & FM_INFO_CONSTANT_WIDTH);
  // Faces outside the table are refused.
  EXPECT_EQ(driver::DrvQueryFont(state(), 0, 5, nullptr), nullptr);
}

TEST_F(DeviceFontTest, GlyphSetFollowsTheCharacterSet) {
  EXPECT_EQ(driver::DrvQueryFontTree(state(), 0, 1, QFT_GLYPHSET, nullptr),
            driver::DeviceGlyphSet(1252));
  EXPECT_EQ(driver::DrvQueryFontTree(state(), 0, 4, QFT_GLYPHSET, nullptr),
            driver::DeviceGlyphSet(1252));
  // The same font with the Thai character set, and with the Cyrillic one.
  for (auto [charset, code_page] : {std::pair{222, 874}, std::pair{204, 1251}}) {
    state()->definition->resolution.fonts[1].code_page = static_cast<std::int16_t>(charset);
    state_.get()->definition =
        driver::BuildDeviceFontTable(nullptr, state()->definition, state()->devmode, 1);
    ASSERT_NE(state()->definition, nullptr);
    EXPECT_NE(driver::DeviceGlyphSet(code_page), nullptr);
    EXPECT_EQ(driver::DrvQueryFontTree(state(), 0, 4, QFT_GLYPHSET, nullptr),
              driver::DeviceGlyphSet(code_page))
        << charset;
  }
  // No kerning pairs, and no other trees.
  EXPECT_EQ(driver::DrvQueryFontTree(state(), 0, 1, QFT_KERNPAIRS, nullptr), nullptr);
  EXPECT_EQ(driver::DrvQueryFontTree(state(), 0, 1, 7, nullptr), nullptr);
  EXPECT_EQ(driver::DrvQueryFontTree(state(), 0, 9, QFT_GLYPHSET, nullptr), nullptr);
}

TEST(UnicodeToWidthIndex, CountsTheRunsBeforeTheCode) {
  struct Case {
    int type;
    std::uint32_t code;
    std::int32_t index;
  };
  const Case kCases[] = {
      {1, 0x0020, 0},    {1, 0x0192, 351},  // the second run starts after 351 codes
      {2, 0x0E01, 904},                     // Thai follows the Hebrew run in type 2 only
      {1, 0x0E01, 9999}, {2, 0x1E80, 995},  // later runs move by the 91 Thai codes
      {1, 0x1E80, 904},  {1, 0x0017, 9999}, {3, 0x0041, 9999},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(driver::UnicodeToWidthIndex(c.type, c.code), c.index) << c.type << " " << c.code;
}

// A name of 40 characters without a terminator keeps 39 and leaves the font index intact.
TEST_F(DeviceFontTest, FaceNameOfFortyCharactersKeepsItsTerminatorInside) {
  FontRecord record = state()->definition->resolution.fonts[0];
  std::memset(record.family, 'N', sizeof record.family);
  DeviceFontFace entry;
  ASSERT_EQ(driver::BuildDeviceFontMetrics(state()->definition, &record, 77, 0, &entry), 1);
  EXPECT_EQ(entry.font_index, 77);
  EXPECT_EQ(entry.face_name[38], u'N');
  EXPECT_EQ(entry.face_name[39], 0);
  EXPECT_EQ(entry.metrics.dpwszStyleName, 184 + 2 * 39);
  EXPECT_EQ(entry.x_expansion, 1);
}

TEST_F(DeviceFontTest, SizesSnapToTheMagnificationsUnlessTheFontIsScalable) {
  FontScale scale;
  FontRecord& record = state()->definition->resolution.fonts[0];
  std::memcpy(record.x_expansions, "\x01\x02\x03\xff", 4);
  ASSERT_EQ(driver::ComputeFontScale(Font(1, {2.4f, 0, 0, -2.4f, 0, 0}), state(), false, &scale),
            1);
  EXPECT_EQ(scale.x_scale, 2.0f);
  EXPECT_EQ(scale.y_scale, 2.0f);  // 1..3 up
  record.vector_font = 1;
  ASSERT_EQ(driver::ComputeFontScale(Font(1, {2.4f, 0, 0, -2.4f, 0, 0}), state(), false, &scale),
            1);
  EXPECT_NEAR(scale.x_scale, 2.4f, 0.001f);
  EXPECT_NEAR(scale.y_scale, 2.4f, 0.001f);
  // A size far below the font's: magnification 1, never 0.
  record.vector_font = 0;
  ASSERT_EQ(driver::ComputeFontScale(Font(1, {0.2f, 0, 0, -0.2f, 0, 0}), state(), false, &scale),
            1);
  EXPECT_EQ(scale.x_scale, 1.0f);
  EXPECT_EQ(scale.y_scale, 1.0f);
  // A font that is not one of the driver's faces has no scale.
  EXPECT_EQ(driver::ComputeFontScale(Font(9, {1, 0, 0, -1, 0, 0}), state(), false, &scale), 0);
}

TEST_F(DeviceFontTest, FourQuadrantsFromTheBaselineDirection) {
  struct Case {
    XFORML m;
    int quadrant;
    float matrix[4];
  };
  // Device y grows downwards: a baseline pointing up the page is turned counter-clockwise.
  const Case kCases[] = {
      {{1, 0, 0, -1, 0, 0}, 0, {1, 0, 0, 1}},
      {{0, -1, -1, 0, 0, 0}, 1, {0, -1, 1, 0}},
      {{-1, 0, 0, 1, 0, 0}, 2, {-1, 0, 0, -1}},
      {{0, 1, 1, 0, 0, 0}, 3, {0, 1, -1, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.quadrant);
    FontScale scale;
    ASSERT_EQ(driver::ComputeFontScale(Font(2, c.m), state(), false, &scale), 1);
    EXPECT_EQ(scale.quadrant, c.quadrant);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scale.matrix[i], c.matrix[i]) << i;
  }
}

TEST_F(DeviceFontTest, AdvanceWidthsFromTheTableOrTheFontsWidth) {
  HGLYPH glyphs[] = {32, 33, 34, 35};  // the text rows start at the blank
  USHORT widths[4] = {};
  // Face 2 (2 across) at its own size: table widths 1..4 times 2, in 28.4.
  FONTOBJ* font = Font(2, {1, 0, 0, -1, 0, 0});
  ASSERT_TRUE(driver::DrvQueryAdvanceWidths(state(), font, QAW_GETWIDTHS, glyphs, widths, 4));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(widths[i], 16 * 2 * (i + 1)) << i;
  // The fixed-pitch Thai font: its width for every glyph.
  FONTOBJ* thai = Font(4, {1, 0, 0, -1, 0, 0});
  ASSERT_TRUE(driver::DrvQueryAdvanceWidths(state(), thai, QAW_GETWIDTHS, glyphs, widths, 4));
  for (USHORT w : widths) EXPECT_EQ(w, 16 * 10);
  EXPECT_TRUE(driver::DrvQueryAdvanceWidths(state(), thai, QAW_GETWIDTHS, nullptr, nullptr, 0));
  EXPECT_FALSE(driver::DrvQueryAdvanceWidths(state(), thai, 5, glyphs, widths, 4));
}

// The accessors of the definition's fonts and memory-card graphics, with their ends.
TEST_F(DeviceFontTest, FontAccessorsByIndexAndName) {
  driver::DeviceState* s = state();
  EXPECT_STREQ(driver::GetFontName(s, 2), "Thai Face");
  EXPECT_STREQ(driver::GetFontName(s, 3), "<ERROR>");
  EXPECT_STREQ(driver::GetFontName(s, 0), "<ERROR>");
  // The first font whose family matches, case ignored; none for an empty or unknown name.
  EXPECT_EQ(driver::FindFontByName(s, driver::GetFontName(s, 1)), 1);
  EXPECT_EQ(driver::FindFontByName(s, "THAI face"), 2);
  EXPECT_EQ(driver::FindFontByName(s, "Thai"), 0);
  EXPECT_EQ(driver::FindFontByName(s, ""), 0);
  EXPECT_EQ(driver::NextFontIndex(s, 0), 1);
  EXPECT_EQ(driver::NextFontIndex(s, 1), 2);
  EXPECT_EQ(driver::NextFontIndex(s, 2), 0);
  // Widths: the first font's table (rows from the blank: 1, 2, 3, ..., then 9), the Thai font's
  // own width without a table, 1 without a font.
  EXPECT_EQ(driver::FontCharWidth(s, 1, ' '), 1);
  EXPECT_EQ(driver::FontCharWidth(s, 1, '#'), 4);
  EXPECT_EQ(driver::FontCharWidth(s, 1, 'A'), 9);
  EXPECT_EQ(driver::FontCharWidth(s, 2, 'A'), 10);
  EXPECT_EQ(driver::FontCharWidth(s, 3, 'A'), 1);
  // This definition has no memory-card graphics.
  EXPECT_EQ(driver::NextGraphicIndex(s, 0), 0);
  EXPECT_EQ(driver::GetGraphicRecord(s, 1), nullptr);
  EXPECT_EQ(driver::SignExtendByte(255), -1);
  EXPECT_EQ(driver::SignExtendByte(127), 127);
  EXPECT_EQ(driver::SignExtendByte(128), -128);
  EXPECT_EQ(driver::GetDeviceFontFace(s->definition, 1)->metrics.wcLastChar, 0xFFFF);
}

TEST_F(DeviceFontTest, MaximumExtentsNeedTheirWholeSize) {
  FONTOBJ* font = Font(1, {1, 0, 0, -1, 0, 0});
  EXPECT_EQ(driver::DrvQueryFontData(state(), font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  unsigned char buffer[124];
  EXPECT_EQ(driver::DrvQueryFontData(state(), font, QFD_MAXEXTENTS, 0, nullptr, buffer, 123),
            FD_ERROR);
  EXPECT_EQ(driver::DrvQueryFontData(state(), font, QFD_MAXEXTENTS, 0, nullptr, buffer, 124), 124);
  FD_DEVICEMETRICS dm;
  std::memcpy(&dm, buffer, sizeof dm);
  EXPECT_EQ(dm.cyMax, 9u);  // units per em of the first face
  EXPECT_EQ(driver::DrvQueryFontData(state(), font, QFD_GLYPHANDBITMAP, 0, nullptr, nullptr, 0), 0);
  EXPECT_EQ(driver::DrvQueryFontData(state(), font, 9, 0, nullptr, nullptr, 0), FD_ERROR);
  EXPECT_EQ(driver::DrvGetGlyphMode(state(), font), FO_GLYPHBITS);
}

}  // namespace
}  // namespace pella::test
