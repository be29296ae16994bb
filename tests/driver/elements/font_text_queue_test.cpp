// The font-text queue: fragments of barcode-font and command-font text picked top to bottom and
// left to right (however far down the label), joined by their font's join mode, and sent as
// barcodes or as the command font's prefix, text and suffix at their phase of the page.
#include "driver/elements/font_text_queue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "driver/elements/text_elements.h"
#include "tests/driver/support/test_job.h"

namespace pella::driver {
namespace {

// Fonts of the job below, by their 1-based index: the printer's own font, then the barcode
// fonts of the .BAR file, then the command fonts of the .CMF file.
enum TestFont : std::int32_t {
  kPrinterFont = 1,
  kCode128 = 2,       // join mode 0: the same line
  kQr = 3,            // join mode 0: the whole page
  kCode128All = 4,    // join mode 3
  kCode128Alone = 5,  // join mode 1: joins nothing
  kKeepSpaces = 6,    // trailing spaces kept
  kRawCommand = 7,    // command font sent with the page's elements, template prefix
  kAfterPage = 8,     // command font sent after EndPage
};

const char kBarcodeFonts[] =
    "[BARFONT0]\nID=11\nKind=0\nName=Code 128\nHeight=50\nExpansion=2\nRatio=33619968\n"
    "[BARFONT1]\nID=28\nKind=4\nName=QR\nModel=2\nCorrection=77\nMask=48\nExpansion=4\n"
    "[BARFONT2]\nID=11\nKind=0\nName=Code 128 all\nJoinMode=3\nHeight=50\nExpansion=2\n"
    "[BARFONT3]\nID=11\nKind=0\nName=Code 128 alone\nJoinMode=1\nHeight=50\nExpansion=2\n"
    "[BARFONT4]\nID=11\nKind=0\nName=Spaces\nStripTrailingSpaces=0\nHeight=50\nExpansion=2\n";
const char kCommandFonts[] =
    "[COMMAND_FONT0]\nName=Raw\nJoinMode=2\nLocation=0\nPrefixType=3\nPrefix=<C{x},{y}>\n"
    "SuffixType=2\nSuffix=</C>\n"
    "[COMMAND_FONT1]\nName=After\nJoinMode=2\nLocation=2\nPrefixType=2\nPrefix=<A>\n"
    "SuffixType=2\nSuffix=</A>\n";

// A 400 x 600 portrait page whose QR template prints its parameters and data as text.
struct QueueJob : test::TestJob {
  QueueJob()
      : TestJob({{"Codes", "Barcode1", "11,0,C128,0,0,0,0,0,0,0"},
                 {"Codes", "Barcode2", "28,0,QR,0,0,0,0,0,0,0,0,0"},
                 {"Codes", "BarcodeNum", "3"},
                 {"Escapes", "Barcode", "<B{ID} {x},{y} {xExp} m{QRModel} {QRCorrection}/{QRMask}"},
                 {"Escapes", "Barcode2", "|{Data}>"}},
                false, {{"model.BAR", kBarcodeFonts}, {"model.CMF", kCommandFonts}}) {
    Setting(kParamPageWidth, 400);
    Setting(kParamPageHeight, 600);
    Setting(kParamOrientation, 0);
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
  }
  int Queue(std::int32_t font, std::int32_t x, std::int32_t y, const std::string& text,
            std::int32_t phase = 0) {
    return QueueFontText(state(), font, x, y, 1, 1, 0, 0, static_cast<std::int32_t>(text.size()),
                         phase, reinterpret_cast<const unsigned char*>(text.data()));
  }
  // The joined texts of a phase in the order the queue gives them.
  std::vector<std::string> Joined(std::int32_t phase = 0) {
    std::vector<std::string> texts;
    unsigned char out[kFontTextJoinedBytes];
    for (std::int32_t row; (row = FindNextFontTextPiece(state(), phase)) >= 0;) {
      const std::int32_t n = GatherFontTextPieces(state(), row, out);
      texts.emplace_back(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    }
    return texts;
  }
  std::string Flushed() {
    FlushCommandQueue(state(), 0xFF, false);
    return Output();
  }
};

struct Fragment {
  std::int32_t font;
  std::int32_t x, y;
  std::string text;
  std::int32_t phase = 0;
};

TEST(FontTextQueue, OrderAndJoining) {
  struct Case {
    const char* what;
    std::vector<Fragment> fragments;  // in queue order
    std::vector<std::string> joined;  // the texts sent, in order
  };
  const std::string k1000(1000, 'x');
  const Case cases[] = {
      {"top to bottom, then left to right; a line joined in queue order",
       {{kCode128, 300, 50, "CC"},
        {kCode128, 100, 50, "AA"},
        {kCode128, 100, 20000, "FAR"},  // far down a long label: never lost
        {kCode128, 200, 50, "BB"},
        {kQr, 10, 900, "Q1"},
        {kQr, 10, 100, "Q2"}},
       {"AACCBB", "Q2Q1", "FAR"}},
      {"a tie goes to the first queued",
       {{kCode128Alone, 5, 5, "first"}, {kCode128Alone, 5, 5, "second"}},
       {"first", "second"}},
      {"positions beyond any key range keep their order",
       {{kCode128Alone, 0, 2000000000, "last"},
        {kCode128Alone, 1999999999, 10000, "middle"},
        {kCode128Alone, 9999, 9999, "first"}},
       {"first", "middle", "last"}},
      {"same-line fonts make one barcode a line",
       {{kCode128, 0, 10, "A"}, {kCode128, 0, 20, "B"}, {kCode128, 50, 10, "C"}},
       {"AC", "B"}},
      {"join mode 3 takes every line of the font",
       {{kCode128All, 0, 30, "3"}, {kCode128All, 0, 10, "1"}, {kCode128All, 0, 20, "2"}},
       {"132"}},
      {"other join modes join nothing",
       {{kCode128Alone, 20, 10, "B"}, {kCode128Alone, 10, 10, "A"}},
       {"A", "B"}},
      {"fonts are never mixed",
       {{kCode128, 0, 10, "A"}, {kCode128All, 5, 10, "B"}, {kCode128, 9, 10, "C"}},
       {"AC", "B"}},
      {"trailing spaces go unless the font keeps them",
       {{kCode128, 0, 10, "AB  "}, {kCode128, 9, 10, "CD "}, {kKeepSpaces, 0, 20, "EF  "}},
       {"ABCD", "EF  "}},
      {"a command font always loses them",
       {{kRawCommand, 0, 10, "raw  "}, {kRawCommand, 9, 10, "text "}},
       {"rawtext"}},
      {"a fragment that does not fit whole is sent on its own",
       {{kCode128All, 0, 10, k1000}, {kCode128All, 0, 20, k1000}, {kCode128All, 0, 30, k1000}},
       {k1000 + k1000, k1000}},
      {"fragments behind one that does not fit still join when they fit",
       {{kCode128All, 0, 10, k1000},
        {kCode128All, 0, 20, k1000},
        {kCode128All, 0, 30, k1000},
        {kCode128All, 0, 40, "end"}},
       {k1000 + k1000 + "end", k1000}},
      {"only the phase asked for",
       {{kAfterPage, 0, 10, "later", 2}, {kCode128, 0, 20, "now"}},
       {"now"}},
      {"a font that is no pseudo font sends nothing",
       {{kPrinterFont, 0, 10, "text"}, {kCode128, 0, 20, "A"}},
       {"", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QueueJob job;
    for (const Fragment& f : c.fragments)
      ASSERT_EQ(job.Queue(f.font, f.x, f.y, f.text, f.phase), 1);
    EXPECT_EQ(job.Joined(), c.joined);
  }
}

TEST(FontTextQueue, GrowsByStepsAndRefusesWhatItCannotHold) {
  QueueJob job;
  for (int i = 0; i < 25; ++i) ASSERT_EQ(job.Queue(kCode128Alone, 0, 25 - i, std::to_string(i)), 1);
  EXPECT_EQ(job.state()->font_text_queue.count, 25);
  EXPECT_EQ(job.state()->font_text_queue.capacity, 30);
  std::vector<std::string> expected;
  for (int i = 24; i >= 0; --i) expected.push_back(std::to_string(i));
  EXPECT_EQ(job.Joined(), expected);

  // A fragment longer than a row holds is refused whole, never cut.
  EXPECT_EQ(job.Queue(kCode128, 0, 0, std::string(kFontTextPieceBytes + 1, 'A')), 0);
  EXPECT_EQ(job.state()->font_text_queue.count, 25);
  // With no memory for the larger block the queue stays as it was.
  QueueJob full;
  for (int i = 0; i < kFontTextQueueStep; ++i) ASSERT_EQ(full.Queue(kCode128, 0, i, "A"), 1);
  PlatformFailAllocation(1);
  EXPECT_EQ(full.Queue(kCode128, 0, 99, "B"), 0);
  PlatformFailAllocation(0);
  EXPECT_EQ(full.state()->font_text_queue.count, kFontTextQueueStep);
  EXPECT_EQ(full.state()->font_text_queue.capacity, kFontTextQueueStep);
}

TEST(FontTextQueue, QrFragmentsOfThePageBecomeOneSymbol) {
  QueueJob job;
  job.Queue(kQr, 30, 40, "WORLD");
  job.Queue(kQr, 30, 20, "HELLO ");
  FlushFontTextQueue(job.state(), 0);
  // The symbol's room is counted (version 1, 21 modules of 4 dots): this printer anchors a QR
  // code at its lower edge.
  EXPECT_EQ(job.Flushed(), "<B28 30,104 4 m2 77/48|HELLOWORLD>");
  // Sent once: a second flush of the phase has nothing left.
  FlushFontTextQueue(job.state(), 0);
  EXPECT_EQ(job.Flushed(), "<B28 30,104 4 m2 77/48|HELLOWORLD>");
}

// A fragment's place is a page position: on a page turned by half a turn the barcode is
// anchored at the printer's far corner of the symbol's room (84 dots), turned with the page.
TEST(FontTextQueue, BarcodesTurnWithThePage) {
  QueueJob job;
  job.Setting(kParamOrientation, 2);
  QueuePseudoFontText(job.state(), kQr, 30, 20, 1, 1, 0, 1, "TURN", 4);
  FlushFontTextQueue(job.state(), 0);
  EXPECT_EQ(job.Flushed(), "<B28 370,496 4 m2 77/48|TURN>");
}

TEST(FontTextQueue, LongQrTextPrintsEveryByte) {
  QueueJob job;
  const std::string text(300, 'Q');
  job.Queue(kQr, 0, 0, text);
  FlushFontTextQueue(job.state(), 0);
  // Version 10 at level M: 57 modules of 4 dots above the anchor at the symbol's lower edge.
  EXPECT_EQ(job.Flushed(), "<B28 0,228 4 m2 77/48|" + text + ">");
}

TEST(FontTextQueue, CommandFontsAtTheirPhase) {
  QueueJob job;
  // Each at the phase its font's Location gives.
  QueuePseudoFontText(job.state(), kAfterPage, 0, 5, 1, 1, 0, 0, "after", 5);
  QueuePseudoFontText(job.state(), kRawCommand, 10, 20, 1, 1, 0, 0, "^FDraw", 6);
  FlushFontTextQueue(job.state(), 0);
  EXPECT_EQ(job.Output(), "<C10,20>^FDraw</C>");
  FlushFontTextQueue(job.state(), 1);
  EXPECT_EQ(job.Output(), "<C10,20>^FDraw</C>");
  FlushFontTextQueue(job.state(), 2);
  EXPECT_EQ(job.Output(), "<C10,20>^FDraw</C><A>after</A>");
  // The page's end frees the queue.
  EXPECT_EQ(job.state()->font_text_queue.rows, nullptr);
  EXPECT_EQ(job.state()->font_text_queue.count, 0);
}

TEST(FontTextQueue, TextNoCodeSetTakesIsRefusedAndNothingSent) {
  QueueJob job;
  job.Queue(kCode128, 0, 0, "A\xC0");
  unsigned char out[kFontTextJoinedBytes];
  const std::int32_t row = FindNextFontTextPiece(job.state(), 0);
  const std::int32_t n = GatherFontTextPieces(job.state(), row, out);
  EXPECT_EQ(EmitQueuedFontText(job.state(), row, out, n), -1);
  EXPECT_EQ(job.Flushed(), "");
  // A font that is neither kind sends nothing.
  job.Queue(kPrinterFont, 0, 0, "text");
  EXPECT_EQ(EmitQueuedFontText(job.state(), 1, out, n), 0);
}

// Text drawn in a barcode or command font reaches the queue, not the text template.
TEST(FontTextQueue, TextElementsOfPseudoFontsAreQueued) {
  QueueJob job;
  EXPECT_EQ(AddTextElement(job.state(), 12, 34, 50, 20, kQr, 1, 1, 0, 0, "DATA", 4, 1, 0, 100, 1),
            kTextQueued);
  EXPECT_EQ(AddTextElement(job.state(), 1, 2, 50, 20, kAfterPage, 1, 1, 0, 0, "X", 1, 1, 0, 100, 1),
            kTextQueued);
  ASSERT_EQ(job.state()->font_text_queue.count, 2);
  const FontTextPiece& qr = job.state()->font_text_queue.rows[0];
  EXPECT_EQ(qr.font, kQr);
  EXPECT_EQ(qr.x, 12);
  EXPECT_EQ(qr.y, 34);
  EXPECT_EQ(qr.in_page, 1);
  EXPECT_EQ(qr.phase, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(qr.text), 4), "DATA");
  EXPECT_EQ(job.state()->font_text_queue.rows[1].phase, 2);  // the command font's Location
  EXPECT_EQ(job.Flushed(), "");
}

}  // namespace
}  // namespace pella::driver
