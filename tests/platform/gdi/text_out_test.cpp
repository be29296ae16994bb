// Engine fonts and EngTextOut: a TrueType face found by name draws its glyphs where the layout
// put them; device fonts draw nothing of their own.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/test_support.h"
#include "win/standin.h"

#include "tests/platform/gdi/surface_fixture.h"

namespace pella::test {
namespace {

struct FontDeleter {
  void operator()(FONTOBJ* font) const { platform::DeleteFont(font); }
};
using FontPtr = std::unique_ptr<FONTOBJ, FontDeleter>;

FontPtr DejaVu(double em_pixels) {
  std::string error;
  FontPtr font(platform::CreateTrueTypeFont("DejaVu Sans", em_pixels, {203, 203}, &error));
  EXPECT_NE(font, nullptr) << error;
  return font;
}

TEST(TrueTypeFont, UnknownFaceIsRefusedWithItsName) {
  std::string error;
  EXPECT_EQ(platform::CreateTrueTypeFont("No Such Face 42", 20, {203, 203}, &error), nullptr);
  EXPECT_NE(error.find("No Such Face 42"), std::string::npos) << error;
  EXPECT_EQ(platform::CreateTrueTypeFont("DejaVu Sans", 0, {203, 203}, &error), nullptr);
}

TEST(TrueTypeFont, StyleNamesFindTheirFaces) {
  FontPtr bold(platform::CreateTrueTypeFont("dejavu sans bold", 20, {203, 203}, nullptr));
  ASSERT_NE(bold, nullptr);
  IFIMETRICS* ifi = FONTOBJ_pifi(bold.get());
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(ifi->usWinWeight, 700);
  auto* face =
      reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
  EXPECT_EQ(std::u16string(face), u"DejaVu Sans Bold");
  EXPECT_EQ(bold->flFontType & FO_TYPE_DEVICE, 0u);
}

// "W" in a font, laid out at the top left of a page.
struct LaidOutW {
  explicit LaidOutW(FONTOBJ* font) : font(font) {
    EXPECT_TRUE(platform::LayoutTrueTypeText(font, u"W", {0, 0}, &glyphs, &box));
  }
  // The black dots of drawing it on a fresh page.
  long Ink() const {
    STROBJ* string = platform::CreateStringObject(glyphs.data(), 1, u"W", SO_HORIZONTAL, box);
    Page page(100, 100);
    Brush black(0);
    EXPECT_TRUE(EngTextOut(page.surface(), string, font, nullptr, nullptr, nullptr, black.obj,
                           nullptr, nullptr, kCopyPen));
    platform::DeleteStringObject(string);
    return page.CountBlack();
  }
  FONTOBJ* font;
  std::vector<GLYPHPOS> glyphs;
  RECTL box{};
};

TEST(TrueTypeFont, FontsOfOneFileKeepTheirOwnSizesAndOutliveARelease) {
  // Both fonts share the file's open face; each is laid out and drawn at its own size, whatever
  // the other did last.
  FontPtr small = DejaVu(12);
  const long small_alone = LaidOutW(small.get()).Ink();
  LaidOutW small_w(small.get());
  FontPtr large = DejaVu(48);
  LaidOutW large_w(large.get());
  EXPECT_EQ(small_w.Ink(), small_alone);
  EXPECT_EQ(LaidOutW(small.get()).box.right, small_w.box.right);
  const long large_ink = large_w.Ink();
  EXPECT_GT(large_ink, 8 * small_alone);
  EXPECT_EQ(small_w.Ink(), small_alone);
  // Releasing the open files keeps those in use; the next font opens its file again.
  platform::ReleaseTrueTypeFaces();
  EXPECT_EQ(large_w.Ink(), large_ink);
  small.reset();
  large.reset();
  platform::ReleaseTrueTypeFaces();
  FontPtr again = DejaVu(12);
  EXPECT_EQ(LaidOutW(again.get()).Ink(), small_alone);
}

// The machine's faces kept in the root folder between runs: a configuration of its own (one font
// folder holding DejaVu Sans) under a root of its own. A start finds the faces through
// fontconfig and records them; a start after that takes them from the record, until something
// they were found from changes.
class FaceRecord : public testing::Test {
 protected:
  static constexpr const char* kVariables[] = {"FONTCONFIG_FILE", "XDG_CONFIG_HOME",
                                               "PELLA_FONT_DIRS"};
  void SetUp() override {
    if (!std::filesystem::exists(kFontFolder + std::string("DejaVuSans.ttf")))
      GTEST_SKIP() << "DejaVu Sans is not installed";
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::filesystem::create_directories(dir_.path() + "/fonts");
    std::filesystem::create_directories(dir_.path() + "/root");
    std::filesystem::copy_file(kFontFolder + std::string("DejaVuSans.ttf"),
                               dir_.path() + "/fonts/a.ttf");
    WriteConfiguration("");
    setenv("FONTCONFIG_FILE", config_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_.path() + "/xdg").c_str(), 1);
    unsetenv("PELLA_FONT_DIRS");
    PlatformSetRoot((dir_.path() + "/root").c_str());
    // fontconfig's first look writes its caches (and marks the font folder): a listing that
    // saw something change as it looked is not recorded, so the tests start after that one.
    ASSERT_TRUE(Found("DejaVu Sans"));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  void TearDown() override {
    platform::ForgetTrueTypeFaceList();
    PlatformSetRoot(nullptr);
    for (const auto& [name, value] : saved_)
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    platform::ForgetTrueTypeFaceList();
  }
  void WriteConfiguration(const std::string& comment) {
    std::ofstream(config_) << "<?xml version=\"1.0\"?>\n<fontconfig>" << comment << "<dir>"
                           << dir_.path() << "/fonts</dir><cachedir>" << dir_.path()
                           << "/cache</cachedir></fontconfig>\n";
  }
  // Whether a face of that name is found, as by a new process.
  bool Found(const char* name) {
    platform::ForgetTrueTypeFaceList();
    FontPtr font(platform::CreateTrueTypeFont(name, 20, {203, 203}, nullptr));
    return font != nullptr;
  }
  // Renames DejaVu Sans in the record's faces, so that a start that reads the record finds
  // "Recorded Only" and one that asks fontconfig does not.
  void MarkRecord() {
    std::string text = ReadFileBytes(record_);
    const std::size_t faces = text.find("\nfaces\n");
    ASSERT_NE(faces, std::string::npos);
    const std::size_t at = text.find("\nDejaVu Sans:", faces);
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, 11, "Recorded Only");
    std::ofstream(record_, std::ios::binary | std::ios::trunc) << text;
  }

  static constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
  TempDir dir_;
  std::string config_ = dir_.path() + "/fonts.conf";
  std::string record_ = dir_.path() + "/root/fontconfig-faces";
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(FaceRecord, ALaterStartTakesTheFacesFromTheRecord) {
  EXPECT_TRUE(Found("DejaVu Sans"));
  ASSERT_TRUE(std::filesystem::exists(record_));
  MarkRecord();
  EXPECT_TRUE(Found("Recorded Only"));
  EXPECT_FALSE(Found("DejaVu Sans"));
}

// Each change makes the next start ask fontconfig again, which finds what the change made, and
// write the record anew.
TEST_F(FaceRecord, AnyChangeTheFacesWereFoundFromListsThemAgain) {
  const struct {
    const char* change;
    std::function<void()> apply;
    const char* then_found;
  } kCases[] = {
      {"a font added to a font folder",
       [&] {
         std::filesystem::copy_file(kFontFolder + std::string("DejaVuSans-Bold.ttf"),
                                    dir_.path() + "/fonts/b.ttf");
       },
       "DejaVu Sans Bold"},
      {"a font removed", [&] { std::filesystem::remove(dir_.path() + "/fonts/b.ttf"); },
       "DejaVu Sans"},
      {"the configuration file edited", [&] { WriteConfiguration("<!-- edited -->"); },
       "DejaVu Sans"},
      {"a user configuration made",
       [&] { dir_.Write("xdg/fontconfig/fonts.conf", "<fontconfig/>\n"); }, "DejaVu Sans"},
      {"another configuration chosen",
       [&] { setenv("XDG_CONFIG_HOME", (dir_.path() + "/other").c_str(), 1); }, "DejaVu Sans"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(Found("DejaVu Sans"));
    MarkRecord();
    ASSERT_TRUE(Found("Recorded Only"));
    c.apply();
    // A change newer than the margin the record keeps from the file system's clock is not
    // recorded (it may have come after fontconfig looked): let it age first.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_FALSE(Found("Recorded Only"));
    EXPECT_TRUE(Found(c.then_found));
  }
  EXPECT_FALSE(Found("DejaVu Sans Bold"));  // the bold face was removed again
}

TEST_F(FaceRecord, AChangeWhileListingIsNotRecorded) {
  ASSERT_TRUE(Found("DejaVu Sans"));
  std::filesystem::remove(record_);
  std::filesystem::copy_file(kFontFolder + std::string("DejaVuSans-Bold.ttf"),
                             dir_.path() + "/fonts/b.ttf");
  // The folder's change time lies after the listing's start, as when a font arrives while
  // fontconfig lists (set explicitly, so the outcome does not depend on the machine's speed).
  const std::string folder = dir_.path() + "/fonts";
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(folder, now + std::chrono::seconds(5));
  EXPECT_TRUE(Found("DejaVu Sans Bold"));
  EXPECT_FALSE(std::filesystem::exists(record_));  // the change may have come after the listing
  std::filesystem::last_write_time(folder, now - std::chrono::seconds(5));
  // Its status change time moved with that; once past the margin, the next listing is recorded.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_TRUE(Found("DejaVu Sans Bold"));
  EXPECT_TRUE(std::filesystem::exists(record_));
}

TEST_F(FaceRecord, ARecordThatCannotBeReadIsListedAgain) {
  ASSERT_TRUE(Found("DejaVu Sans"));
  for (const char* text : {"", "pella fontconfig faces 1\n", "something else\nfaces\n"}) {
    SCOPED_TRACE(text);
    std::ofstream(record_, std::ios::binary | std::ios::trunc) << text;
    EXPECT_TRUE(Found("DejaVu Sans"));
  }
}

// A record cut short, or larger than a record is read, is not taken (even one whose faces
// parse): the faces are listed again.
TEST_F(FaceRecord, ARecordCutShortOrTooLargeIsListedAgain) {
  const struct {
    const char* change;
    std::function<std::string(const std::string&)> apply;
  } kCases[] = {
      {"cut after its faces line",
       [](const std::string& text) { return text.substr(0, text.find("\nfaces\n") + 7); }},
      {"cut before its last line",
       [](const std::string& text) {
         return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
       }},
      {"grown past what is read",
       [](const std::string& text) {
         std::string grown = text;
         grown.insert(text.find("\nfaces\n") + 7, "Padding:" + std::string(9u << 20, 'x') + "\n");
         return grown;
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(Found("DejaVu Sans"));
    MarkRecord();
    const std::string changed = c.apply(ReadFileBytes(record_));
    std::ofstream(record_, std::ios::binary | std::ios::trunc) << changed;
    EXPECT_TRUE(Found("DejaVu Sans"));
  }
}

TEST(EngTextOut, GlyphOfAnEngineFontIsDrawnAtItsPosition) {
  FontPtr font = DejaVu(40);
  std::vector<GLYPHPOS> glyphs;
  RECTL box;
  ASSERT_TRUE(platform::LayoutTrueTypeText(font.get(), u"H", {10, 10}, &glyphs, &box));
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].ptl.x, 10);
  EXPECT_GT(glyphs[0].ptl.y, 10 + 20);  // the baseline lies an ascent below the top
  STROBJ* string = platform::CreateStringObject(glyphs.data(), 1, u"H", SO_HORIZONTAL, box);
  Page page(80, 80);
  Brush black(0);
  ASSERT_TRUE(EngTextOut(page.surface(), string, font.get(), nullptr, nullptr, nullptr, black.obj,
                         nullptr, nullptr, kCopyPen));
  platform::DeleteStringObject(string);
  // An H: two full-height stems joined by a bar, all inside the text box and above the
  // baseline.
  LONG base = glyphs[0].ptl.y;
  EXPECT_GT(page.CountBlack(), 100);
  EXPECT_EQ(page.CountBlack(), page.CountBlack({box.left, box.top, box.right, base}))
      << page.Picture({0, 0, 60, 70});
  // Near the top a row crosses the two stems: two runs of black.
  std::string row = page.Picture({box.left, base - 25, box.right, base - 24});
  int runs = 0;
  for (std::size_t i = 0; i < row.size(); ++i)
    runs += row[i] == '#' && (i == 0 || row[i - 1] != '#');
  EXPECT_EQ(runs, 2) << row;
  LONG bar_row = -1;
  for (LONG y = box.top; y < base; ++y)
    if (page.CountBlack({box.left, y, box.right, y + 1}) > 15) bar_row = y;
  EXPECT_GT(bar_row, box.top) << page.Picture({0, 0, 60, 70});
}

TEST(EngTextOut, LayoutAdvancesAlongTheBaseline) {
  FontPtr font = DejaVu(30);
  std::vector<GLYPHPOS> glyphs;
  RECTL box;
  ASSERT_TRUE(platform::LayoutTrueTypeText(font.get(), u"iW\xFFFD", {0, 0}, &glyphs, &box));
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_LT(glyphs[0].ptl.x, glyphs[1].ptl.x);
  EXPECT_LT(glyphs[1].ptl.x - glyphs[0].ptl.x, glyphs[2].ptl.x - glyphs[1].ptl.x);  // i is narrow
  EXPECT_EQ(glyphs[0].ptl.y, glyphs[2].ptl.y);
  EXPECT_GT(box.right, glyphs[2].ptl.x);
}

TEST(EngTextOut, ClipCutsTheGlyphs) {
  FontPtr font = DejaVu(40);
  std::vector<GLYPHPOS> glyphs;
  RECTL box;
  platform::LayoutTrueTypeText(font.get(), u"MM", {0, 0}, &glyphs, &box);
  STROBJ* string = platform::CreateStringObject(glyphs.data(), 2, u"MM", SO_HORIZONTAL, box);
  Page page(80, 60);
  Brush black(0);
  Clip left({{0, 0, glyphs[1].ptl.x, 60}});
  ASSERT_TRUE(EngTextOut(page.surface(), string, font.get(), left.obj, nullptr, nullptr, black.obj,
                         nullptr, nullptr, kCopyPen));
  platform::DeleteStringObject(string);
  EXPECT_GT(page.CountBlack(), 50);
  EXPECT_EQ(page.CountBlack({glyphs[1].ptl.x, 0, 80, 60}), 0);
}

TEST(EngTextOut, GlyphsHangingOffThePageAreCut) {
  FontPtr font = DejaVu(60);
  std::vector<GLYPHPOS> glyphs;
  RECTL box;
  platform::LayoutTrueTypeText(font.get(), u"WW", {-20, -30}, &glyphs, &box);
  STROBJ* string = platform::CreateStringObject(glyphs.data(), 2, u"WW", SO_HORIZONTAL, box);
  Page page(30, 20);
  Brush black(0);
  ASSERT_TRUE(EngTextOut(page.surface(), string, font.get(), nullptr, nullptr, nullptr, black.obj,
                         nullptr, nullptr, kCopyPen));
  platform::DeleteStringObject(string);
  EXPECT_GT(page.CountBlack(), 0);
}

// Glyph bits land on the page one to one whatever the bit offset of the glyph's left edge: the
// same glyph drawn one pixel further right, and cut by a page edge or a clip inside a byte,
// shows the same picture shifted or cut, never a pixel more or less.
TEST(EngTextOut, AGlyphIsTheSamePictureAtEveryBitOffset) {
  FontPtr font = DejaVu(37);
  Brush black(0);
  // The picture of "@g" drawn with its origin at (x, 30), as rows from x - 20 to x + 60.
  auto draw_at = [&](LONG x, CLIPOBJ* clip, LONG page_left) {
    std::vector<GLYPHPOS> glyphs;
    RECTL box;
    platform::LayoutTrueTypeText(font.get(), u"@g", {x - page_left, 30}, &glyphs, &box);
    STROBJ* string = platform::CreateStringObject(glyphs.data(), 2, u"@g", SO_HORIZONTAL, box);
    Page page(120, 90);
    EXPECT_TRUE(EngTextOut(page.surface(), string, font.get(), clip, nullptr, nullptr, black.obj,
                           nullptr, nullptr, kCopyPen));
    platform::DeleteStringObject(string);
    std::string picture;
    for (LONG y = 0; y < 90; ++y)
      for (LONG px = x - 20; px < x + 60; ++px) {
        LONG on_page = px - page_left;
        picture += on_page >= 0 && on_page < 120 && page.Black(on_page, y) ? '#' : '.';
      }
    return picture;
  };
  const std::string reference = draw_at(24, nullptr, 0);
  ASSERT_NE(reference.find('#'), std::string::npos);
  for (LONG shift = 1; shift <= 9; ++shift) {
    SCOPED_TRACE(testing::Message() << "moved right by " << shift);
    EXPECT_EQ(draw_at(24 + shift, nullptr, 0), reference);
  }
  // Cut by the page's left edge at each bit offset: the part on the page is the reference's.
  for (LONG cut = 1; cut <= 9; ++cut) {
    SCOPED_TRACE(testing::Message() << "page starting " << cut << " pixels into the text");
    std::string cut_picture = draw_at(24, nullptr, 24 + cut);
    std::string want = reference;
    for (std::size_t i = 0; i < want.size(); ++i)
      if (LONG(i % 80) < 20 + cut) want[i] = '.';
    EXPECT_EQ(cut_picture, want);
  }
  // A clip whose edges fall inside bytes keeps exactly the reference's pixels inside it.
  Clip inside({{27, 0, 45, 90}, {51, 10, 62, 70}});
  std::string clipped = draw_at(24, inside.obj, 0);
  std::string want = reference;
  for (std::size_t i = 0; i < want.size(); ++i) {
    LONG x = LONG(i % 80) + 4, y = LONG(i / 80);
    bool kept = (x >= 27 && x < 45) || (x >= 51 && x < 62 && y >= 10 && y < 70);
    if (!kept) want[i] = '.';
  }
  EXPECT_EQ(clipped, want);
}

TEST(EngTextOut, DeviceFontDrawsOnlyItsOpaqueBoxAndExtras) {
  FONTOBJ* font = platform::CreateDeviceFont(1, {1, 0, 0, -1, 0, 0}, nullptr, nullptr, {203, 203});
  GLYPHPOS glyph{65, nullptr, {5, 10}};
  RECTL box{0, 0, 20, 12};
  STROBJ* string = platform::CreateStringObject(&glyph, 1, u"A", SO_FLAG_DEFAULT_PLACEMENT, box);
  Page page(40, 20);
  Brush black(0), white(1);
  ASSERT_TRUE(EngPaint(page.surface(), nullptr, black.obj, nullptr, kCopyPen));
  RECTL opaque{2, 2, 10, 6};
  RECTL extras[] = {{20, 15, 30, 16}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(page.surface(), string, font, nullptr, extras, &opaque, black.obj,
                         white.obj, nullptr, kCopyPen));
  EXPECT_EQ(page.CountBlack(), 40 * 20 - 8 * 4);
  EXPECT_EQ(page.CountBlack(opaque), 0);
  platform::DeleteStringObject(string);
  platform::DeleteFont(font);
}

TEST(FontObject, EngineFontAnswersItsTransformAndGlyphSet) {
  FontPtr font = DejaVu(32);
  XFORML m;
  ASSERT_NE(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), &m), DDI_ERROR);
  IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
  ASSERT_NE(ifi, nullptr);
  EXPECT_FLOAT_EQ(m.eM11 * ifi->fwdUnitsPerEm, 32.0f);
  FD_GLYPHSET* set = FONTOBJ_pfdg(font.get());
  ASSERT_NE(set, nullptr);
  // 'A' is in the set, with the glyph the layout uses.
  std::vector<GLYPHPOS> glyphs;
  platform::LayoutTrueTypeText(font.get(), u"A", {0, 0}, &glyphs, nullptr);
  bool found = false;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    if (u'A' >= run.wcLow && u'A' < run.wcLow + run.cGlyphs) {
      found = true;
      EXPECT_EQ(run.phg[u'A' - run.wcLow], glyphs[0].hg);
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pella::test
