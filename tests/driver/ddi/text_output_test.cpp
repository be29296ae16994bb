// Device text output: text in a device face becomes printer text elements (one per call with
// default placement, one per glyph when the application placed the glyphs), anchored at the
// first glyph's baseline point in every direction; text in any other font is drawn by the
// engine.
#include "driver/ddi/text_output.h"

#include <gtest/gtest.h>

#include <memory>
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
std::vector<test::IniKey> TextKeys(const char* text_template) {
  return {
      {"Face", "Descent", "2"},           {"Face", "XExpansions", "1..2"},
      {"Face", "YExpansions", "1..2"},    {"Resolution0", "Font0", "Face,2"},
      {"ConstParams", "FontTopPos", "3"}, {"ConstParams", "EscapingType", "1"},
      {"Escapes", "Text", text_template},
  };
}

struct TextJob : test::TestJob {
  explicit TextJob(const char* text_template = "{x},{y},{Rot},{xExp},{yExp}:{Data}\\n")
      : TestJob(TextKeys(text_template)) {
    Setting(kParamPageWidth, 800);
    Setting(kParamPageHeight, 600);
    state()->definition = BuildDeviceFontTable(nullptr, state()->definition, state()->devmode, 1);
    surface = Surface(800, 600);
    state()->job_flags |= kJobInDocument;
  }
  virtual ~TextJob() {
    for (FONTOBJ* font : fonts) platform::DeleteFont(font);
    GlobalFree(code_page_set);
  }
  FONTOBJ* DeviceFont(ULONG face, XFORML m, FD_GLYPHSET* set = nullptr) {
    const DeviceFontFace* entry = GetDeviceFontFace(state()->definition, face);
    fonts.push_back(platform::CreateDeviceFont(face, m, const_cast<IFIMETRICS*>(&entry->metrics),
                                               set, {203, 203}));
    return fonts.back();
  }
  // Face 1 upright with the glyph set of code page 1252, whose glyph handles are its bytes.
  FONTOBJ* CodePageFont() {
    if (!code_page_set) code_page_set = BuildGlyphSet(1252);
    return code_page_set ? DeviceFont(1, {1, 0, 0, -1, 0, 0}, code_page_set) : nullptr;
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
  FD_GLYPHSET* code_page_set = nullptr;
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

// The pass-through-marker mode of the ZPL family, with the markers "${" and "}$".
struct MarkerJob : TextJob {
  MarkerJob() {
    Constant(kParamAdvancedDlg, 201);
    Setting(kParamSwitch7, 1);
    Setting(kParamSwitch8, 0x247B0000);
    Setting(kParamSwitch9, 0x7D240000);
    state()->marker_text = static_cast<char*>(GlobalAlloc(GPTR, kMarkerTextSize));
    state()->pending_fragments = static_cast<unsigned char*>(
        GlobalAlloc(GPTR, kPendingFragmentCount * kPendingFragmentSize));
  }
};

TEST(DrvTextOut, MarkedCommandsAcrossCalls) {
  struct Call {
    const char16_t* text;
    FLONG accel;
    const char* after;  // what the queue holds after this call (elements as the template writes
                        // them, a marked command as its bytes)
  };
  constexpr FLONG kDefault = SO_FLAG_DEFAULT_PLACEMENT;
  struct Case {
    const char* name;
    std::vector<Call> calls;  // call i draws at (10 + 100 i, 50), glyphs 10 dots apart
  };
  const Case kCases[] = {
      {"text, command and text in one call",
       {{u"ab${CMD}$cd", kDefault, "10,50,0,1,1:ab\nCMD\n10,50,0,1,1:         cd\n"}}},
      {"start marker split over two calls", {{u"$", kDefault, ""}, {u"{X}$", kDefault, "X\n"}}},
      {"end marker three calls later",
       {{u"${A", kDefault, ""},
        {u"B", kDefault, ""},
        {u"C", kDefault, ""},
        {u"D}$", kDefault, "ABCD\n"}}},
      {"end marker split over two calls", {{u"${A}", kDefault, ""}, {u"$", kDefault, "A\n"}}},
      {"start without end", {{u"${AB", kDefault, ""}, {u"cd", kDefault, ""}}},
      {"a kept beginning that is no marker prints at its place",
       {{u"$", kDefault, ""}, {u"x", kDefault, "10,50,0,1,1:$\n110,50,0,1,1:x\n"}}},
      {"a kept beginning before text and a command",
       {{u"$", kDefault, ""}, {u"x${C}$", kDefault, "10,50,0,1,1:$\n110,50,0,1,1:x\nC\n"}}},
      {"text after an awaited end marker keeps its place",
       {{u"${A", kDefault, ""}, {u"B}$cd", kDefault, "AB\n110,50,0,1,1:   cd\n"}}},
      {"hex escapes become bytes and no line feed", {{u"${_41_4a_4B}$", kDefault, "A_4aK"}}},
      {"a command ending in a line feed gets no second one", {{u"${A\n}$", kDefault, "A\n"}}},
      {"glyphs placed one by one, a marker among them", {{u"a${B}$", 0, "10,50,0,1,1:a\nB\n"}}},
      {"glyphs placed one by one without a marker",
       {{u"a$b", 0, "10,50,0,1,1:a\n20,50,0,1,1:$\n30,50,0,1,1:b\n"}}},
      {"plain text", {{u"plain", kDefault, "10,50,0,1,1:plain\n"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MarkerJob job;
    FONTOBJ* font = job.DeviceFont(1, {1, 0, 0, -1, 0, 0});
    std::string queued;
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(job.Draw(font, c.calls[i].text, {10 + 100 * static_cast<LONG>(i), 50}, {10, 0},
                           c.calls[i].accel));
      queued += job.Elements();
      EXPECT_EQ(queued, c.calls[i].after);
    }
  }
}

// A command whose end marker never came is dropped at the page end: the next page's text prints.
TEST(DrvTextOut, UnfinishedCommandEndsWithItsPage) {
  MarkerJob job;
  FONTOBJ* font = job.DeviceFont(1, {1, 0, 0, -1, 0, 0});
  ASSERT_TRUE(job.Draw(font, u"${A", {10, 50}, {10, 0}, SO_FLAG_DEFAULT_PLACEMENT));
  EXPECT_EQ(job.Elements(), "");
  ++job.state()->page_num;
  ASSERT_TRUE(job.Draw(font, u"next", {10, 50}, {10, 0}, SO_FLAG_DEFAULT_PLACEMENT));
  EXPECT_EQ(job.Elements(), "10,50,0,1,1:next\n");
}

// A string in an engine font: its glyphs laid out from (20, 20).
struct EngineText {
  EngineText(TextJob& job, const std::u16string& text, bool with_characters) {
    std::string error;
    font = platform::CreateTrueTypeFont("DejaVu Sans", 30, {203, 203}, &error);
    EXPECT_NE(font, nullptr) << error;
    job.fonts.push_back(font);
    std::vector<GLYPHPOS> glyphs;
    RECTL box{};
    EXPECT_TRUE(platform::LayoutTrueTypeText(font, text, {20, 20}, &glyphs, &box));
    string = platform::CreateStringObject(glyphs.data(), static_cast<ULONG>(glyphs.size()), text,
                                          SO_FLAG_DEFAULT_PLACEMENT, box);
    if (!with_characters) string->pwszOrg = nullptr;
  }
  ~EngineText() { platform::DeleteStringObject(string); }
  BOOL Draw(TextJob& job) {
    BRUSHOBJ* black = platform::CreateSolidBrush(0);
    BOOL done = DrvTextOut(job.surface, string, font, nullptr, nullptr, nullptr, black, nullptr,
                           nullptr, R2_COPYPEN << 8 | R2_COPYPEN);
    platform::DeleteBrush(black);
    return done;
  }
  FONTOBJ* font = nullptr;
  STROBJ* string = nullptr;
};

std::size_t InkBytes(TextJob& job) {
  std::size_t ink = 0;
  for (unsigned char byte : job.bits()) ink += byte != 0xFF;
  return ink;
}

TEST(DrvTextOut, GlyphIndicesAreReadThroughTheGlyphSetAndTheTextLeftAlone) {
  MarkerJob job;
  FONTOBJ* font = job.CodePageFont();
  ASSERT_NE(font, nullptr);
  // Glyph handles of "${A}$" behind characters that say something else.
  const std::u16string glyph_text = u"${A}$";
  std::vector<GLYPHPOS> glyphs;
  for (std::size_t i = 0; i < glyph_text.size(); ++i)
    glyphs.push_back({glyph_text[i], nullptr, {10 + 10 * static_cast<LONG>(i), 50}});
  STROBJ* string = platform::CreateStringObject(glyphs.data(), static_cast<ULONG>(glyphs.size()),
                                                u"zzzzz", SO_GLYPHINDEX_TEXTOUT, {0, 0, 800, 600});
  PassThroughCall call;
  EXPECT_EQ(HandlePassThroughText(job.state(), string, font, &call), 1);
  EXPECT_EQ(call.text, glyph_text);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(string->pwszOrg)), u"zzzzz");
  platform::DeleteStringObject(string);
}

TEST(DrvTextOut, TextItsCommandCannotCarryFailsTheCall) {
  TextJob job("{Data}{Data}{Data}{Data}\\n");
  const std::u16string text(kMaxTextGlyphs, u'\xe9');
  SetLastError(0);
  EXPECT_FALSE(job.Draw(job.DeviceFont(1, {1, 0, 0, -1, 0, 0}), text, {10, 50}, {0, 0},
                        SO_FLAG_DEFAULT_PLACEMENT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// A device text longer than one element carries is refused whole as one string, never cut; glyph
// by glyph every glyph is an element of its own, so all of them go.
TEST(DrvTextOut, TextLongerThanOneElementIsRefusedWholeOrSentGlyphByGlyph) {
  struct Case {
    std::size_t glyphs;
    FLONG accel;
    bool sent;
    std::size_t elements;
  };
  const Case kCases[] = {
      {kMaxTextGlyphs, SO_FLAG_DEFAULT_PLACEMENT, true, 1},
      {kMaxTextGlyphs + 1, SO_FLAG_DEFAULT_PLACEMENT, false, 0},
      {kMaxTextGlyphs + 1, 0, true, kMaxTextGlyphs + 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.glyphs) + (c.accel ? " as a string" : " glyph by glyph"));
    TextJob job("{LEN(Data)}\\n");
    SetLastError(0);
    const std::u16string text(c.glyphs, u'x');
    EXPECT_EQ(job.Draw(job.DeviceFont(1, {1, 0, 0, -1, 0, 0}), text, {10, 50}, {0, 0}, c.accel),
              c.sent ? TRUE : FALSE);
    const std::string elements = job.Elements();
    std::size_t lines = 0, bytes = 0;
    for (std::size_t at = 0, end; (end = elements.find('\n', at)) != std::string::npos;
         at = end + 1, ++lines)
      bytes += std::stoul(elements.substr(at, end - at));
    EXPECT_EQ(lines, c.elements);
    EXPECT_EQ(bytes, c.sent ? c.glyphs : 0);
    if (!c.sent) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
  }
}

// Text in a code-page face: the engine gives the face's blank for a character its code page
// lacks. Such a text is refused whole (the label would print blanks where the application drew
// letters); a text of the code page's own characters goes as its bytes.
TEST(DrvTextOut, CharactersTheFacesCodePageLacksRefuseTheText) {
  struct Case {
    const char* what;
    std::u16string text;
    const char* elements;  // null: refused
  };
  const Case kCases[] = {
      {"code page 1252", u"Caf\u00e9 \u20ac", "Caf\\E9 \\80\n"},
      {"a Polish letter", u"\u0141\u00f3d\u017a", nullptr},
      {"Greek", u"\u03a9", nullptr},
      {"Chinese", u"\u4e2d", nullptr},
      {"an emoji (a surrogate pair)", u"\U0001F600", nullptr},
      {"a C1 control", u"a\u0085", nullptr},
      {"a C1 control at a byte the code page leaves undefined", u"a\u0081", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextJob job("{Data}\\n");
    FONTOBJ* font = job.CodePageFont();
    ASSERT_NE(font, nullptr);
    const FD_GLYPHSET* set = job.code_page_set;
    // The glyph handles as the engine finds them: the character's in the set, else the blank's.
    std::vector<GLYPHPOS> glyphs;
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      HGLYPH handle = ' ';
      for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        if (c.text[i] >= run.wcLow && c.text[i] - run.wcLow < run.cGlyphs)
          handle = run.phg[c.text[i] - run.wcLow];
      }
      glyphs.push_back({handle, nullptr, {10 + 10 * static_cast<LONG>(i), 50}});
    }
    STROBJ* string =
        platform::CreateStringObject(glyphs.data(), static_cast<ULONG>(glyphs.size()), c.text,
                                     SO_FLAG_DEFAULT_PLACEMENT, {0, 0, 800, 600});
    BRUSHOBJ* black = platform::CreateSolidBrush(0);
    SetLastError(0);
    const BOOL done = DrvTextOut(job.surface, string, font, nullptr, nullptr, nullptr, black,
                                 nullptr, nullptr, R2_COPYPEN << 8 | R2_COPYPEN);
    platform::DeleteBrush(black);
    platform::DeleteStringObject(string);
    EXPECT_EQ(done, c.elements ? TRUE : FALSE);
    EXPECT_EQ(job.Elements(), c.elements ? c.elements : "");
    if (!c.elements) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
  }
}

// Text in an engine font is drawn by the engine; in the pass-through-marker mode a marked
// command in it is sent as well, and a string without its characters is only drawn.
TEST(DrvTextOut, OtherFontsAreDrawnByTheEngine) {
  struct Case {
    bool markers;
    const char16_t* text;
    bool with_characters;
    const char* elements;
  };
  const Case kCases[] = {
      {false, u"Ink", true, ""},
      {false, u"Ink ${CMD}$", true, ""},
      {true, u"Ink ${CMD}$", true, "CMD\n"},
      {true, u"${CMD}$", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.elements) + (c.markers ? " markers" : ""));
    std::unique_ptr<TextJob> job(c.markers ? new MarkerJob : new TextJob);
    EngineText text(*job, c.text, c.with_characters);
    ASSERT_TRUE(text.Draw(*job));
    EXPECT_EQ(job->Elements(), c.elements);
    EXPECT_GT(InkBytes(*job), 0u);
    if (c.with_characters) {
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.string->pwszOrg)), c.text);
    }
  }
}

}  // namespace
}  // namespace pella::driver
