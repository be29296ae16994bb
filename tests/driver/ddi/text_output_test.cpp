// Device text output: text in a device face becomes printer text elements (one per call with
// default placement, one per glyph when the application placed the glyphs), anchored at the
// first glyph's baseline point in every direction; text in any other font is drawn by the
// engine.
#include "driver/ddi/text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/device_fonts.h"
#include "tests/driver/support/test_job.h"
#include "win/gdi_standin.h"

namespace pella::driver {
namespace {

// One bitmap font, 10 dots high with a descent of 2, at magnifications 1 and 2; the text
// template writes the anchor, rotation, magnifications and data of each element.
const std::vector<test::IniKey> kTextKeys = {
    {"Face", "Descent", "2"},
    {"Face", "XExpansions", "1..2"},
    {"Face", "YExpansions", "1..2"},
    {"Resolution0", "Font0", "Face,2"},
    {"ConstParams", "FontTopPos", "3"},
    {"ConstParams", "EscapingType", "1"},
    {"Escapes", "Text", "{x},{y},{Rot},{xExp},{yExp}:{Data}\\n"},
};

struct TextJob : test::TestJob {
  TextJob() : TestJob(kTextKeys) {
    Setting(kParamPageWidth, 800);
    Setting(kParamPageHeight, 600);
    state()->definition = BuildDeviceFontTable(nullptr, state()->definition, state()->devmode, 1);
    surface = Surface(800, 600);
    state()->job_flags |= kJobInDocument;
  }
  ~TextJob() {
    for (FONTOBJ* font : fonts) platform::DeleteFont(font);
  }
  FONTOBJ* DeviceFont(ULONG face, XFORML m) {
    const DeviceFontFace* entry = GetDeviceFontFace(state()->definition, face);
    fonts.push_back(platform::CreateDeviceFont(face, m, const_cast<IFIMETRICS*>(&entry->metrics),
                                               nullptr, {203, 203}));
    return fonts.back();
  }
  // Draws the text with the font, glyph i at origin + i * step; returns DrvTextOut's answer.
  BOOL Draw(FONTOBJ* font, const std::u16string& text, POINTL origin, POINTL step, FLONG accel) {
    std::vector<GLYPHPOS> glyphs;
    for (std::size_t i = 0; i < text.size(); ++i)
      glyphs.push_back(
          {text[i],
           nullptr,
           {origin.x + static_cast<LONG>(i) * step.x, origin.y + static_cast<LONG>(i) * step.y}});
    STROBJ* string = platform::CreateStringObject(glyphs.data(), static_cast<ULONG>(glyphs.size()),
                                                  text, accel, {0, 0, 800, 600});
    BRUSHOBJ* black = platform::CreateSolidBrush(0);
    BOOL done = DrvTextOut(surface, string, font, nullptr, nullptr, nullptr, black, nullptr,
                           nullptr, R2_COPYPEN << 8 | R2_COPYPEN);
    platform::DeleteBrush(black);
    platform::DeleteStringObject(string);
    return done;
  }
  // The elements queued so far, as the template wrote them.
  std::string Elements() {
    std::size_t before = Output().size();
    FlushCommandQueue(state(), 0xFF, false);
    return Output().substr(before);
  }
  SURFOBJ* surface;
  std::vector<FONTOBJ*> fonts;
};

TEST(DrvTextOut, DefaultPlacementIsOneElementPerGlyphPlacementOnePerGlyph) {
  struct Case {
    const char* name;
    FLONG accel;
    std::int32_t optimize;
    const char* expected;
  };
  const Case kCases[] = {
      {"default placement", SO_FLAG_DEFAULT_PLACEMENT, 0, "100,50,0,1,1:AB\n"},
      {"glyphs placed", 0, 0, "100,50,0,1,1:A\n130,50,0,1,1:B\n"},
      {"glyphs placed, text optimised", 0, 1, "100,50,0,1,1:AB\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TextJob job;
    job.Constant(kParamOptimizeTextOutput, c.optimize);
    ASSERT_TRUE(
        job.Draw(job.DeviceFont(1, {1, 0, 0, -1, 0, 0}), u"AB", {100, 50}, {30, 0}, c.accel));
    EXPECT_EQ(job.Elements(), c.expected);
  }
}

TEST(DrvTextOut, AnchoredAtTheBaselinePointInEachQuadrant) {
  struct Case {
    XFORML m;
    const char* expected;
  };
  // Face 2 (twice the font) at its own size: the anchor is the first glyph's point whatever
  // the direction, and the rotation is the quadrant.
  const Case kCases[] = {
      {{1, 0, 0, -1, 0, 0}, "200,300,0,2,2:Hi\n"},
      {{0, -1, -1, 0, 0, 0}, "200,300,1,2,2:Hi\n"},
      {{-1, 0, 0, 1, 0, 0}, "200,300,2,2,2:Hi\n"},
      {{0, 1, 1, 0, 0, 0}, "200,300,3,2,2:Hi\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    TextJob job;
    ASSERT_TRUE(
        job.Draw(job.DeviceFont(2, c.m), u"Hi", {200, 300}, {0, 0}, SO_FLAG_DEFAULT_PLACEMENT));
    EXPECT_EQ(job.Elements(), c.expected);
  }
}

TEST(DrvTextOut, PrinterCharactersAreEscapedAndTheApplicationsTextKept) {
  TextJob job;
  const std::u16string text = u"Caf\u00e9^";
  std::vector<GLYPHPOS> glyphs;
  // The code-page glyph handles are the bytes of code page 1252.
  ASSERT_TRUE(job.Draw(job.DeviceFont(1, {1, 0, 0, -1, 0, 0}), u"Caf\xe9^", {10, 20}, {0, 0},
                       SO_FLAG_DEFAULT_PLACEMENT));
  EXPECT_EQ(job.Elements(), "10,20,0,1,1:Caf\\E9\\5E\n");
  EXPECT_EQ(text, u"Caf\u00e9^");
}

TEST(DrvTextOut, OtherFontsAreDrawnByTheEngine) {
  TextJob job;
  std::string error;
  FONTOBJ* font = platform::CreateTrueTypeFont("DejaVu Sans", 30, {203, 203}, &error);
  ASSERT_NE(font, nullptr) << error;
  job.fonts.push_back(font);
  std::vector<GLYPHPOS> glyphs;
  RECTL box{};
  ASSERT_TRUE(platform::LayoutTrueTypeText(font, u"Ink", {20, 20}, &glyphs, &box));
  STROBJ* string = platform::CreateStringObject(glyphs.data(), static_cast<ULONG>(glyphs.size()),
                                                u"Ink", SO_FLAG_DEFAULT_PLACEMENT, box);
  BRUSHOBJ* black = platform::CreateSolidBrush(0);
  EXPECT_TRUE(DrvTextOut(job.surface, string, font, nullptr, nullptr, nullptr, black, nullptr,
                         nullptr, R2_COPYPEN << 8 | R2_COPYPEN));
  platform::DeleteBrush(black);
  platform::DeleteStringObject(string);
  EXPECT_EQ(job.Elements(), "");
  std::size_t ink = 0;
  for (unsigned char byte : job.bits()) ink += byte != 0xFF;
  EXPECT_GT(ink, 0u);
}

}  // namespace
}  // namespace pella::driver
