// Memory cards, font downloads and direct drawing through the label application's records: card
// file names, the download rounds and what each pass writes, the turned glyph, and the lengths a
// record states checked against the record.
#include "driver/commands/card_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "tests/driver/commands/command_job.h"

namespace pella::driver {
namespace {

using test::CommandJob;
using test::CommandRecord;
using test::IniKey;
using test::PutWord;
using test::WordAt;

// Templates that show which font command went out, with what.
const std::vector<IniKey> kFontTemplates = {
    {"Escapes", "DlFontStart", "<S{ID} r{Rot} {Data}>"},
    {"Escapes", "DlFontEnd", "<E r{Rot}>"},
    {"Escapes", "DlCharHeader", "<H{CharNum}@{offset}>"},
    {"Escapes", "DlCharData", "<D{CharNum} {width}x{height}>"},
    {"Escapes", "DlCharLine", "[{HEXSTR(Data)}]"},
    {"Escapes", "DlCharEnd", "<e>"},
    {"TavoInfo", "MCCharLower", "65"},
};

std::vector<IniKey> With(std::vector<IniKey> keys, const std::vector<IniKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

struct Job : CommandJob {
  explicit Job(const std::vector<IniKey>& changes = {}, bool bidirectional = false,
               const std::vector<std::pair<std::string, std::string>>& companions = {},
               const std::vector<std::string>& cards = {})
      : CommandJob(changes, bidirectional, companions, cards) {
    state()->job_flags |= kJobInDocument;
  }
  // The output written since the last call.
  std::string Take() {
    std::string all = Output();
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }
  std::size_t seen_ = 0;
};

// A character record: one byte per row, the rows given.
std::vector<std::uint8_t> Glyph(int code, int width, std::vector<std::uint8_t> rows) {
  std::vector<std::uint8_t> record = CommandRecord(6106, 31 + static_cast<int>(rows.size()));
  record[6 + kGlyphCode] = static_cast<std::uint8_t>(code);
  PutWord(record, 6 + kGlyphWidth, width);
  PutWord(record, 6 + kGlyphHeight, static_cast<int>(rows.size()));
  PutWord(record, 6 + kGlyphRowBytes, 1);
  PutWord(record, 6 + kGlyphByteCount, static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) record[6 + kGlyphBitmap + i] = rows[i];
  return record;
}

std::vector<std::uint8_t> FontHeader(int font_number) {
  std::vector<std::uint8_t> header =
      CommandRecord(6104, 53, {{37, 8}, {39, 12}, {41, font_number}});
  const std::string name = "Soft";
  std::copy(name.begin(), name.end(), header.begin() + 6 + 4);
  return header;
}

int Step(Job& job, int* reply) {
  std::vector<std::uint8_t> step = CommandRecord(6105, 16);
  const int result = job.Result(step);
  *reply = WordAt(step, 6 + 6);
  return result;
}

TEST(CardCommands, CardFileNameFromBothPathForms) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\Cards\\SHOP.MMF", "SHOP"},  // drive, folder and extension
      {"C:\\Cards\\SHOP", "SHOP"},      // without the extension
      {"E:SHOP.MMF", "SHOP"},           // a drive without folder
      {"C:\\Cards\\A.B.MMF", "A.B"},    // only the last dot ends the name
      {"C:\\Cards\\.MMF", ".MMF"},      // a dot at the start is part of the name
      {"SHOP", "SHOP"},                 // a bare name
  };
  for (const Case& c : cases) EXPECT_EQ(CardFileNameFromPath(c.path), c.name) << c.path;
  EXPECT_EQ(CardFileNameFromPath(std::string(100, 'N')).size(), 79u);

  // Through the record: the name lands in the job's device mode and the reply names its file.
  for (const char* path : {"C:\\Cards\\SHOP.MMF", "C:\\Cards\\SHOP"}) {
    CommandJob job({{"MemoryCards", "MCSlot1", "Card,64,2,0"}});
    std::vector<std::uint8_t> record = CommandRecord(6101, 524);
    std::copy(path, path + std::strlen(path), record.begin() + 6 + 4);
    EXPECT_EQ(job.Result(record), 1) << path;
    char name[80] = {};
    EXPECT_EQ(GetDevModeCardName(job.state()->devmode, 0, name, sizeof name), 4) << path;
    EXPECT_STREQ(name, "SHOP");
    const std::string reply(reinterpret_cast<const char*>(record.data() + 6 + 260));
    EXPECT_NE(reply.find("SHOP.MMF"), std::string::npos) << reply;
  }
}

TEST(CardCommands, SlotsOutsideTheFourAreRefused) {
  for (int slot : {-1, 4, 0x7FFF}) {
    Job job(With(kFontTemplates, {{"Escapes", "MCStatus", "<status {MCID}>"},
                                  {"Escapes", "MCFormat", "<format {MCID}>"}}));
    for (int code : {6102, 6103, 6105, 6107, 6110}) {
      std::vector<std::uint8_t> record = CommandRecord(code, 16, {{2, slot}});
      EXPECT_EQ(job.Result(record), 0) << code << " slot " << slot;
    }
    std::vector<std::uint8_t> card_file = CommandRecord(6101, 524, {{2, slot}});
    card_file[6 + 4] = 'X';
    EXPECT_EQ(job.Result(card_file), 0) << slot;
    std::vector<std::uint8_t> header = FontHeader(1);
    PutWord(header, 6 + 2, slot);
    EXPECT_EQ(job.Result(header), 0) << slot;
    EXPECT_EQ(job.Take(), "") << slot;
  }
}

// The rounds of a download of characters 65 and 66 for each MCFontEnabled: upright once (1),
// turned once (2), upright then turned (3). Step replies 1 while the characters are to be sent.
TEST(CardCommands, FontDownloadRoundsForEachMcFontEnabled) {
  struct Case {
    const char* enabled;
    int rounds;
    const char* first_start;
    std::string end;  // what the last step writes
  };
  const Case cases[] = {
      {"1", 1, "<S7 r0 Soft>", "<E r0>"},
      {"2", 1, "<S7 r1 Soft>", "<E r1>"},
      {"3", 2, "<S7 r0 Soft>", "<E r1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enabled);
    Job job(With(kFontTemplates, {{"TavoInfo", "MCFontEnabled", c.enabled}}));
    std::vector<std::uint8_t> header = FontHeader(7);
    EXPECT_EQ(job.Result(header), 1);
    EXPECT_EQ(WordAt(header, 6 + 43), 24);
    int reply = -1;
    EXPECT_EQ(Step(job, &reply), 1);
    EXPECT_EQ(reply, 1);
    EXPECT_EQ(job.Take(), c.first_start);
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(round);
      const bool turned = std::string(c.enabled) == "2" || round == 1;
      // Header pass.
      std::vector<std::uint8_t> a = Glyph(65, 8, {0xF0, 0x0F});
      std::vector<std::uint8_t> b = Glyph(66, 8, {0x81});
      EXPECT_EQ(job.Result(a), 1);
      EXPECT_EQ(WordAt(a, 6 + kGlyphReply), 23);
      EXPECT_EQ(job.Result(b), 1);
      // Upright, A takes 2 bytes; turned, its 8 x 2 becomes 2 x 8 of one byte per row.
      EXPECT_EQ(job.Take(), turned ? "<H65@0><H66@8>" : "<H65@0><H66@2>");
      // Data pass.
      EXPECT_EQ(Step(job, &reply), 1);
      EXPECT_EQ(reply, 1);
      EXPECT_EQ(job.Take(), "");
      a = Glyph(65, 8, {0xF0, 0x0F});
      EXPECT_EQ(job.Result(a), 1);
      EXPECT_EQ(WordAt(a, 6 + kGlyphReply), 2);
      if (!turned)
        EXPECT_EQ(job.Take(), "<D65 8x2>[F0][0F]<e>");
      else
        EXPECT_EQ(job.Take(), "<D65 2x8>[40][40][40][40][80][80][80][80]<e>");
      b = Glyph(66, 8, {0x81});
      EXPECT_EQ(job.Result(b), 1);
      job.Take();
      EXPECT_EQ(Step(job, &reply), 1);
      const bool last = round + 1 == c.rounds;
      EXPECT_EQ(reply, last ? 0 : 1);
      const std::string step = job.Take();
      if (last)
        EXPECT_EQ(step, c.end);
      else
        EXPECT_EQ(step, "<E r1><S7 r1 Soft>");
    }
    EXPECT_EQ(job.state()->font_download.phase, 0);
  }
}

TEST(CardCommands, HeaderPassFillsSkippedCodesWithEmptyHeaders) {
  Job job(With(kFontTemplates, {{"TavoInfo", "MCCharLower", "32"},
                                {"TavoInfo", "MCFontEnabled", "1"},
                                {"Escapes", "DlCharHeader", "<{CharNum} x{x} n{LEN(Data)}>"}}));
  std::vector<std::uint8_t> header = FontHeader(1);
  job.Result(header);
  int reply = 0;
  Step(job, &reply);
  job.Take();
  std::vector<std::uint8_t> a = Glyph(65, 8, {0xFF});
  std::vector<std::uint8_t> d = Glyph(68, 8, {0xFF});
  job.Result(a);
  job.Result(d);
  std::string expected;
  for (int code = 32; code <= 64; ++code) expected += "<" + std::to_string(code) + " x17 n0>";
  expected += "<65 x0 n1><66 x17 n0><67 x17 n0><68 x0 n1>";
  EXPECT_EQ(job.Take(), expected);

  // In the data pass a code below the last one sent writes nothing.
  Step(job, &reply);
  d = Glyph(68, 8, {0xFF});
  a = Glyph(65, 8, {0xFF});
  EXPECT_EQ(job.Result(d), 1);
  job.Take();
  EXPECT_EQ(job.Result(a), 1);
  EXPECT_EQ(job.Take(), "");
}

// A glyph of odd width and height turned by a quarter: the right column becomes the top row.
TEST(CardCommands, GlyphTurnOfAnOddGlyph) {
  // 3 wide, 5 tall:   X..   X..   XXX   ..X   ..X
  const std::vector<std::uint8_t> glyph = Glyph(70, 3, {0x80, 0x80, 0xE0, 0x20, 0x20});
  std::vector<std::uint8_t> turned;
  ASSERT_TRUE(
      RotateGlyph90(glyph.data() + 6, static_cast<std::int32_t>(glyph.size() - 6), &turned));
  // 5 wide, 3 tall: row 0 is the old right column read top to bottom, row 2 the left one.
  //   ..XXX   ..X..   XXX..
  const std::vector<std::uint8_t> rows = {0x38, 0x20, 0xE0};
  ASSERT_EQ(turned.size(), 31u + rows.size());
  EXPECT_EQ(WordAt(turned, kGlyphWidth), 5);
  EXPECT_EQ(WordAt(turned, kGlyphHeight), 3);
  EXPECT_EQ(WordAt(turned, kGlyphRowBytes), 1);
  EXPECT_EQ(WordAt(turned, kGlyphByteCount), 3);
  EXPECT_EQ(std::vector<std::uint8_t>(turned.begin() + 31, turned.end()), rows);
  EXPECT_EQ(turned[kGlyphCode], 70);
}

// Lengths a character record states must lie within the record and hold its rows.
TEST(CardCommands, GlyphLengthsAreCheckedAgainstTheRecord) {
  struct Case {
    const char* what;
    int at;
    int value;
  };
  const Case cases[] = {
      {"byte count beyond the record", kGlyphByteCount, 40},
      {"rows beyond the byte count", kGlyphHeight, 3},
      {"width beyond the row bytes", kGlyphWidth, 9},
      {"negative height", kGlyphHeight, -2},
  };
  for (const Case& c : cases) {
    Job job(With(kFontTemplates, {{"TavoInfo", "MCFontEnabled", "2"}}));
    std::vector<std::uint8_t> header = FontHeader(1);
    job.Result(header);
    int reply = 0;
    Step(job, &reply);
    Step(job, &reply);  // data pass
    job.Take();
    std::vector<std::uint8_t> glyph = Glyph(65, 8, {0xFF, 0x00});
    PutWord(glyph, 6 + c.at, c.value);
    EXPECT_EQ(job.Result(glyph), 0) << c.what;
    EXPECT_EQ(job.Take(), "") << c.what;
  }
}

TEST(CardCommands, DirectDrawingLengthsAreCheckedAgainstTheRecord) {
  Job job;
  job.state()->page_state = 8;
  // Text length beyond the record.
  std::vector<std::uint8_t> text = CommandRecord(6115, 50, {{36, 10}, {44, 5}});
  std::copy_n("Plain", 5, text.begin() + 6 + 2);
  EXPECT_EQ(job.Result(text), -1);
  PutWord(text, 6 + 44, -1);
  EXPECT_EQ(job.Result(text), -1);
  // A bitmap of more rows than the record holds, and rows narrower than the width.
  std::vector<std::uint8_t> bitmap = CommandRecord(6116, 16, {{2, 8}, {4, 3}, {6, 1}});
  EXPECT_EQ(job.Result(bitmap), -1);
  bitmap = CommandRecord(6116, 17, {{2, 9}, {4, 3}, {6, 1}});
  EXPECT_EQ(job.Result(bitmap), -1);
}

// Lengths of the other card records that name bytes further on.
TEST(CardCommands, CardRecordLengthsAreCheckedAgainstTheRecord) {
  // An ANSI device mode carried behind the card file record must hold all its card names.
  {
    CommandJob job({{"MemoryCards", "MCSlot1", "Card,64,2,0"}});
    std::vector<std::uint8_t> record = CommandRecord(6101, 600, {{516, 1}});
    const std::string path = "C:\\Cards\\SHOP.MMF";
    std::copy(path.begin(), path.end(), record.begin() + 6 + 4);
    EXPECT_EQ(job.Result(record), 0);
    char name[80] = {};
    EXPECT_EQ(GetDevModeCardName(job.state()->devmode, 0, name, sizeof name), 0);
  }
  // The sample text of a downloaded font lies inside the payload.
  {
    Job job({{"Escapes", "Text", "<T{Data}>"}});
    auto* font = const_cast<FontRecord*>(GetFontRecordAt(job.state()->definition, 0));
    ASSERT_NE(font, nullptr);
    font->memory_card_slot = 0;
    std::vector<std::uint8_t> sample =
        CommandRecord(6108, 12, {{2, 0}, {4, font->font_number}, {6, 5}});
    std::copy_n("ABCD", 4, sample.begin() + 6 + 8);
    EXPECT_EQ(job.Result(sample), 0);
    EXPECT_EQ(job.Take(), "");
    PutWord(sample, 6 + 6, 4);
    EXPECT_EQ(job.Result(sample), 1) << "four bytes fit";
  }
}

// A font whose line height is all internal leading, asked for by a negative height: nothing is
// divided by the zero line height.
TEST(CardCommands, ZeroLineHeightDividesNothing) {
  for (const char* vector : {"0", "1"}) {
    Job job({{"Face", "IntLeading", "10"}, {"Face", "bVectorFont", vector}});
    job.state()->page_state = 8;
    job.state()->element_descriptor.rect = {10, 10, 100, 40};
    std::vector<std::uint8_t> text = CommandRecord(6115, 48, {{36, -12}, {44, 1}});
    std::copy_n("Plain", 5, text.begin() + 6 + 2);
    text[6 + 46] = 'A';
    EXPECT_EQ(job.Result(text), 1) << vector;
  }
}

// Slots of a printer with cards: an overlay slot first (not a card), two card slots with their
// own numbers and font kinds, the card SHOP in the second slot, which holds two graphics.
const std::vector<IniKey> kCardSlots = {
    {"MemoryCards", "MCSlot1", "Overlay,64,16,3,OA,OB"},
    {"MemoryCards", "MCSlot2", "Flash,64,2,7,KA,KB"},
    {"MemoryCards", "MCSlot3", "Spare,64,2,-9,KC,KD"},
    {"Escapes", "DlGrRecall", "<R{Rot} {xExp}x{yExp} {width}x{height} F{Flag} {MCID} {ID}>"},
};
const std::vector<std::pair<std::string, std::string>> kShopCard = {
    {"SHOP.MMF",
     "[CARD]\nCardSize=1024\nDescription=Shop\n"
     "[GRAPHIC0]\nDownloaded=1\nDownloadID=5\nName=Logo\nWidth=64\nHeight=32\n"
     "[GRAPHIC1]\nDownloaded=1\nDownloadID=9\nName=Seal\nWidth=24\nHeight=16\n"}};

Job CardJob() { return Job(kCardSlots, false, kShopCard, {"", "SHOP"}); }

// The usable card slots in order: names and content-file paths (the card chosen in the job's
// device mode, none for a slot without one); the rest of the eight entries cleared.
TEST(CardCommands, ListMemoryCardsNamesTheUsableSlotsAndTheirFiles) {
  Job job = CardJob();
  std::vector<std::uint8_t> record = CommandRecord(6100, 2322);
  std::fill(record.begin() + 8, record.end(), 0x55);
  ASSERT_EQ(job.Result(record), 1);
  const std::vector<std::uint8_t> p = test::PayloadOf(record);
  EXPECT_EQ(test::TextAt(p, 2, 33), "Flash");
  EXPECT_EQ(test::TextAt(p, 2 + 33, 33), "Spare");
  const std::string path = test::TextAt(p, 266, 256);
  EXPECT_EQ(path.substr(path.size() - 9), "\\SHOP.MMF") << path;
  EXPECT_EQ(test::TextAt(p, 266 + 256, 256), "");
  for (int i = 2; i < 8; ++i) {
    EXPECT_EQ(test::TextAt(p, 2 + 33 * i, 33), "") << i;
    EXPECT_EQ(test::TextAt(p, 266 + 256 * i, 256), "") << i;
  }
  EXPECT_TRUE(std::all_of(p.begin() + 2, p.begin() + 266, [](std::uint8_t b) { return b != 0x55; }));
}

// Names, numbers and both font kinds of the usable slots; the numbers and kinds of the entries
// left empty are not written.
TEST(CardCommands, ListMemoryCardDetailsGivesEachSlotsOwnFields) {
  Job job = CardJob();
  std::vector<std::uint8_t> record = CommandRecord(6122, 818);
  std::fill(record.begin() + 8, record.end(), 0x55);
  ASSERT_EQ(job.Result(record), 1);
  const std::vector<std::uint8_t> p = test::PayloadOf(record);
  EXPECT_EQ(test::TextAt(p, 2, 33), "Flash");
  EXPECT_EQ(test::TextAt(p, 2 + 33, 33), "Spare");
  EXPECT_EQ(test::TextAt(p, 2 + 66, 33), "");
  EXPECT_EQ(WordAt(p, 266), 7);
  EXPECT_EQ(WordAt(p, 268), -9);
  EXPECT_EQ(WordAt(p, 270), 0x5555) << "an empty entry's number is not written";
  EXPECT_EQ(test::TextAt(p, 282, 33), "KA");
  EXPECT_EQ(test::TextAt(p, 282 + 33, 33), "KC");
  EXPECT_EQ(test::TextAt(p, 546, 33), "KB");
  EXPECT_EQ(test::TextAt(p, 546 + 33, 33), "KD");
  EXPECT_EQ(p[282 + 66], 0x55);
  EXPECT_EQ(p[546 + 66], 0x55);
}

// The stored graphics: counted without payload, then one 266-byte row each with the slot
// relative to the first card slot, the name, width, height and id; the rows' length words stay.
TEST(CardCommands, ListStoredGraphicsRowByRow) {
  Job job = CardJob();
  std::vector<std::uint8_t> count = CommandRecord(6113, 0);
  EXPECT_EQ(job.Result(count), 2);
  std::vector<std::uint8_t> record = CommandRecord(6113, 2 * 266);
  PutWord(record, 6, 266);
  PutWord(record, 6 + 266, 266);
  ASSERT_EQ(job.Result(record), 2);
  const std::vector<std::uint8_t> p = test::PayloadOf(record);
  struct Row {
    const char* name;
    int width, height, id;
  };
  const Row rows[] = {{"Logo", 64, 32, 5}, {"Seal", 24, 16, 9}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const int at = 266 * i;
    EXPECT_EQ(WordAt(p, at), 266);
    EXPECT_EQ(WordAt(p, at + 2), 0) << "slot 2 less the first card slot";
    EXPECT_EQ(test::TextAt(p, at + 4, 256), rows[i].name);
    EXPECT_EQ(WordAt(p, at + 260), rows[i].width);
    EXPECT_EQ(WordAt(p, at + 262), rows[i].height);
    EXPECT_EQ(WordAt(p, at + 264), rows[i].id);
  }
}

// The recall turns by the page's orientation and the record's rotation together, modulo 4; the
// magnifications, the graphic's size, the mirror flags and the graphic's card go with it.
TEST(CardCommands, RecallRotationAddsThePagesOrientation) {
  struct Case {
    int orientation, rotation, turn;
  };
  const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 3, 0}, {2, 3, 1}, {3, 3, 2}, {1, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << " + " << c.rotation);
    Job job = CardJob();
    job.Setting(kParamOrientation, c.orientation);
    std::vector<std::uint8_t> record =
        CommandRecord(6114, 16, {{4, 9}, {6, c.rotation}, {8, 1}, {12, 2}, {14, 3}});
    ASSERT_EQ(job.Result(record), 1);
    job.Take();
    FlushCommandQueue(job.state(), 0xFF, false);
    EXPECT_EQ(job.Take(), "<R" + std::to_string(c.turn) + " 2x3 24x16 F5 1 1009>");
  }
  // A graphic that is not on the card is refused.
  Job job = CardJob();
  std::vector<std::uint8_t> missing = CommandRecord(6114, 16, {{4, 6}, {12, 1}, {14, 1}});
  EXPECT_EQ(job.Result(missing), 0);
}

TEST(CardCommands, ListStoredGraphicsRefusesALongFirstRow) {
  Job job;
  std::vector<std::uint8_t> record = CommandRecord(6113, 300);
  EXPECT_EQ(job.Result(record), 0);
}

// On family 223 relative slots skip the empty slots before the first usable one for graphics
// downloads, while the card the printer is told stays the relative one.
TEST(CardCommands, GraphicDownloadOnFamily223UsesTheSlotAfterTheEmptyOnes) {
  Job job({{"ConstParams", "AdvancedDlg", "223"},
           {"MemoryCards", "MCSlot1", "A,0,0,0"},
           {"MemoryCards", "MCSlot2", "B,0,0,0"},
           {"MemoryCards", "MCSlot3", "C,1,2,0"},
           {"MemoryCards", "MCSlot4", "D,1,2,0"},
           {"Escapes", "DlGrStart", "<G{MCID} {ID} {width}x{height} {Size}>"},
           {"Escapes", "DlGrEnd", "<g>"}});
  std::vector<std::uint8_t> record =
      CommandRecord(6109, 282, {{260, 8}, {262, 2}, {264, 1}, {266, 5}});
  EXPECT_EQ(job.Result(record), 1);
  EXPECT_EQ(WordAt(record, 6 + 268), 2);
  // The start names card 0 and the PCX size, which is what lies between start and end.
  const std::string out = job.Take();
  const std::string start = out.substr(0, out.find('>') + 1);
  ASSERT_EQ(start.rfind("<G0 1005 8x2 ", 0), 0u) << start;
  const std::size_t size = std::stoul(start.substr(13));
  EXPECT_EQ(out.size(), start.size() + size + 3);
  EXPECT_EQ(out.substr(out.size() - 3), "<g>");

  // A bitmap that the record does not hold is refused before anything is written.
  std::vector<std::uint8_t> cut = CommandRecord(6109, 281, {{260, 8}, {262, 2}, {264, 1}});
  EXPECT_EQ(job.Result(cut), 0);
  EXPECT_EQ(job.Take(), "");
}

// A graphic without dots is refused before anything is written, on a printer that rebuilds its
// rows bottom-up as well as on one that does not.
TEST(CardCommands, GraphicDownloadRefusesAGraphicWithoutDots) {
  for (const char* top_down : {"1", "0"}) {
    Job job({{"ConstParams", "TopDown", top_down},
             {"MemoryCards", "MCSlot1", "A,1,2,0"},
             {"Escapes", "DlGrStart", "<G>"},
             {"Escapes", "DlGrEnd", "<g>"}});
    const std::pair<int, int> shapes[] = {{0, 2}, {8, 0}};
    for (const auto& [width, height] : shapes) {
      std::vector<std::uint8_t> record =
          CommandRecord(6109, 282, {{260, width}, {262, height}, {264, 1}, {266, 5}});
      EXPECT_EQ(job.Result(record), 0) << top_down << " " << width << "x" << height;
      EXPECT_EQ(WordAt(record, 6 + 268), 0);
      EXPECT_EQ(job.Take(), "");
    }
  }
}

// The record's bitmap has set bits blank: rows of ink at its bottom stay in the PCX even on a
// printer whose own graphics take set bits as ink.
TEST(CardCommands, GraphicDownloadKeepsInkRowsAtTheBottom) {
  Job job({{"ConstParams", "InvertGr", "1"},
           {"MemoryCards", "MCSlot1", "A,1,2,0"},
           {"Escapes", "DlGrStart", "<G>"}});
  std::vector<std::uint8_t> record =
      CommandRecord(6109, 282, {{260, 8}, {262, 2}, {264, 1}, {266, 5}});
  record[6 + 280] = 0xFF;  // a white row
  record[6 + 281] = 0x00;  // a row of ink
  EXPECT_EQ(job.Result(record), 1);
  const std::string out = job.Take();
  ASSERT_GE(out.size(), 3u + 128u);
  // PCX header: Ymin at 6, Ymax at 10; two rows.
  EXPECT_EQ(WordAt(std::vector<std::uint8_t>(out.begin() + 3, out.end()), 10) -
                WordAt(std::vector<std::uint8_t>(out.begin() + 3, out.end()), 6) + 1,
            2);
}

// On a bidirectional port the job filter writes a '0' after every ESC "##": rows 1B, 23, 23
// would code as those very bytes and the card would read one byte more than announced. The
// image codes each '#' as a run of one, and the announced size is what lies between start and
// end. With BiDir 0 nothing is escaped and the rows code as they always did.
TEST(CardCommands, GraphicDownloadOnABidirectionalPortHoldsNoMonitorMarker) {
  struct Case {
    std::int32_t bidir;
    std::string rows;  // the coded rows after the 128-byte header
  };
  const Case cases[] = {{11, std::string("\x1B\xC1#\xC1#", 5)}, {0, std::string("\x1B##", 3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bidir);
    Job job({{"MemoryCards", "MCSlot1", "A,1,2,0"},
             {"Escapes", "DlGrStart", "<G {Size}>"},
             {"Escapes", "DlGrEnd", "<g>"}},
            true);
    job.Constant(kParamBiDir, c.bidir);
    std::vector<std::uint8_t> record =
        CommandRecord(6109, 283, {{260, 8}, {262, 3}, {264, 1}, {266, 5}});
    record[6 + 280] = 0x1B;
    record[6 + 281] = 0x23;
    record[6 + 282] = 0x23;
    EXPECT_EQ(job.Result(record), 1);
    const std::string out = job.Take();
    if (c.bidir != 0) {
      EXPECT_EQ(out.find("\x1B##"), std::string::npos);
    }
    const std::size_t start_end = out.find('>');
    ASSERT_NE(start_end, std::string::npos);
    ASSERT_EQ(out.rfind("<G ", 0), 0u) << out;
    const std::size_t size = std::stoul(out.substr(3, start_end - 3));
    ASSERT_EQ(out.size(), start_end + 1 + size + 3);
    EXPECT_EQ(out.substr(out.size() - 3), "<g>");
    // The header, then each row's byte: ESC as itself, each '#' as a run of one when guarded.
    ASSERT_EQ(size, 128u + c.rows.size());
    EXPECT_EQ(out.substr(start_end + 1 + 128, c.rows.size()), c.rows);
  }
}

}  // namespace
}  // namespace pella::driver
