// The Optimize modes: which blocks of a prepared bitmap are sent, where they are placed and which
// rows they point at.
#include "driver/graphics/optimize.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pella::graphics {
namespace {

// A prepared bitmap with InvertGr 1 (0x00 blank) placed at printer (100, 200).
struct Prepared {
  std::vector<unsigned char> bytes;
  GraphicBlock block;
  Prepared(int width, int height, int row_bytes)
      : bytes(static_cast<std::size_t>(row_bytes) * height, 0x00), block{100,    200,       width,
                                                                         height, row_bytes, nullptr,
                                                                         nullptr} {
    block.data = bytes.data();
  }
  void Ink(int x, int y) { bytes[y * block.row_bytes + x / 8] |= 0x80 >> (x % 8); }
  // Row of the bitmap a sent block starts at, and its first byte column.
  int RowOf(const GraphicBlock& sent) const {
    return static_cast<int>((sent.data - bytes.data()) / block.row_bytes);
  }
  int ByteOf(const GraphicBlock& sent) const {
    return static_cast<int>((sent.data - bytes.data()) % block.row_bytes);
  }
};

// What a sent block was: position, size, first row and byte column in the prepared bitmap.
struct Sent {
  int x, y, width, height, row, byte;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
  return out << "{" << s.x << "," << s.y << "," << s.width << "," << s.height << "," << s.row << ","
             << s.byte << "}";
}

struct Recorder {
  const Prepared* prepared;
  std::vector<Sent> sent;
  BlockCallback Callback() {
    return {this, [](void* context, GraphicBlock* block, int index) {
              auto* self = static_cast<Recorder*>(context);
              EXPECT_EQ(index, static_cast<int>(self->sent.size()));
              EXPECT_EQ(block->buffer, nullptr);
              self->sent.push_back({block->x, block->y, block->width, block->height,
                                    self->prepared->RowOf(*block), self->prepared->ByteOf(*block)});
            }};
  }
};

OptimizeSettings Settings() {
  OptimizeSettings s{};
  s.invert_gr = 1;
  s.block_width = 8;
  s.block_height = 8;
  return s;
}

TEST(EffectiveOptimizeMode, Overrides) {
  struct Case {
    std::int32_t optimize, native, immediate, draw_mode;
    bool form_223;
    std::int32_t expected;
  };
  const Case kCases[] = {
      {1, 0, 0, 1, false, 1},                            // no override
      {1, 6, 2, 1, false, 4},                            // immediate printing on encoding 6
      {1, 6, 1, 1, false, 1},  {5, 12, 0, 0, false, 2},  // DrawMode 0 on encoding 12
      {5, 12, 0, 1, false, 5}, {3, 0, 0, 0, true, 4},    // a form export on the dialog-223 printers
  };
  for (const Case& c : kCases)
    EXPECT_EQ(EffectiveOptimizeMode(c.optimize, c.native, c.immediate, c.draw_mode, c.form_223),
              c.expected);
}

TEST(SendGridBlocks, PlacesRectanglesAndTrimsByPrinterType) {
  // 32 x 24 dots in cells of 8 x 8: ink in cell (0, 0) at row 3, and in cells (2..3, 1..2) at
  // rows 10 and 20.
  Prepared p(32, 24, 4);
  p.Ink(1, 3);
  for (int x : {17, 30})
    for (int y : {10, 20}) p.Ink(x, y);
  struct Case {
    const char* name;
    std::int32_t printer_type;
    std::int32_t top_down;
    std::vector<Sent> expected;
  };
  const std::vector<Case> kCases = {
      {"untrimmed", 0, 0, {{100, 200, 8, 8, 0, 0}, {116, 208, 16, 16, 8, 2}}},
      {"rows upward", 0, 1, {{100, 200, 8, 8, 0, 0}, {116, 192, 16, 16, 8, 2}}},
      // 700 places downward whatever TopDown says, and trims both ends exactly.
      {"exact trims", 700, 1, {{100, 203, 8, 1, 3, 0}, {116, 210, 16, 11, 10, 2}}},
      {"bottom trim only", 400, 0, {{100, 200, 8, 4, 0, 0}, {116, 208, 16, 13, 8, 2}}},
      // Trims in whole bytes of rows: 3 leading rows keep 0, 2 leading rows of the second keep 0.
      {"trims by eight", 5, 0, {{100, 200, 8, 8, 0, 0}, {116, 208, 16, 16, 8, 2}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OptimizeSettings s = Settings();
    s.printer_type = c.printer_type;
    s.top_down = c.top_down;
    Recorder recorder{&p, {}};
    EXPECT_TRUE(SendGridBlocks(p.block, s, recorder.Callback()));
    EXPECT_EQ(recorder.sent, c.expected);
  }
}

TEST(SendGridBlocks, SingleCellCases) {
  struct Case {
    const char* name;
    int width, height, row_bytes;
    std::vector<std::pair<int, int>> ink;  // {x, y}
    std::int32_t block_width, block_height, printer_type;
    std::vector<Sent> expected;
  };
  const std::vector<Case> kCases = {
      // Ink at row 10 only: 10 leading rows trim to 8, the one ink row left keeps a group of 8.
      {"trims by eight", 8, 24, 2, {{0, 10}}, 8, 24, 1, {{100, 208, 8, 8, 8, 0}}},
      // Ink in the first byte column only.
      {"used byte columns", 24, 8, 4, {{3, 2}}, 24, 8, 1100, {{100, 200, 8, 3, 0, 0}}},
      // 12 rows in cells of 8: the second cell row has 4 rows, and its block keeps to them.
      {"last cell row", 8, 12, 2, {{0, 11}}, 8, 8, 0, {{100, 208, 8, 4, 8, 0}}},
      {"all paper", 16, 16, 2, {}, 8, 8, 0, {}},
      // Zero block sizes: nothing divides by zero and nothing is sent.
      {"zero block width", 8, 8, 2, {{0, 0}}, 0, 8, 0, {}},
      {"zero block height", 8, 8, 2, {{0, 0}}, 8, 0, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Prepared p(c.width, c.height, c.row_bytes);
    for (const auto& [x, y] : c.ink) p.Ink(x, y);
    OptimizeSettings s = Settings();
    s.block_width = c.block_width;
    s.block_height = c.block_height;
    s.printer_type = c.printer_type;
    Recorder recorder{&p, {}};
    EXPECT_TRUE(SendGridBlocks(p.block, s, recorder.Callback()));
    EXPECT_EQ(recorder.sent, c.expected);
  }
}

TEST(SendTrimmedBlock, TrimsBothEnds) {
  Prepared p(16, 40, 2);
  p.Ink(0, 5);
  p.Ink(9, 20);
  struct Case {
    const char* name;
    std::int32_t top_down;
    std::int32_t printer_type;
    std::int32_t native;
    Sent expected;
  };
  const Case kCases[] = {
      {"downward", 0, 0, 0, {100, 205, 16, 16, 5, 0}},
      // Upward rows: the position follows the rows dropped at the bottom.
      {"upward", 1, 0, 0, {100, 219, 16, 16, 5, 0}},
      {"upward by type", 0, 901, 0, {100, 219, 16, 16, 5, 0}},
      {"904 is downward", 1, 904, 0, {100, 205, 16, 16, 5, 0}},
      // Encoding 4 trims in groups of 32 rows: no leading group, 21 rows rounded up to 32.
      {"groups of 32", 0, 0, 4, {100, 200, 16, 32, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OptimizeSettings s = Settings();
    s.top_down = c.top_down;
    s.printer_type = c.printer_type;
    s.native_gr_support = c.native;
    Recorder recorder{&p, {}};
    SendTrimmedBlock(p.block, s, recorder.Callback());
    EXPECT_EQ(recorder.sent, (std::vector<Sent>{c.expected}));
  }
  // Dialog 208 sends at most 400 rows, and says when that cut leaves ink out; a blank bitmap
  // gives a block of no rows.
  for (const int last : {399, 499}) {
    SCOPED_TRACE(last);
    Prepared tall(8, 500, 2);
    tall.Ink(0, 0);
    tall.Ink(0, last);
    OptimizeSettings s = Settings();
    s.advanced_dlg = 208;
    Recorder recorder{&tall, {}};
    EXPECT_EQ(SendTrimmedBlock(tall.block, s, recorder.Callback()), last < 400);
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].height, 400);
  }
  Prepared blank(8, 16, 2);
  Recorder empty{&blank, {}};
  SendTrimmedBlock(blank.block, Settings(), empty.Callback());
  ASSERT_EQ(empty.sent.size(), 1u);
  EXPECT_EQ(empty.sent[0].height, 0);
}

TEST(SendStrips, SkipsBlankStripsAndTrimsTheirTopsAndSides) {
  // 16 dots wide, 20 rows: MinBuffer 16 gives strips of 8 rows (16 / 16 x 8). The first strip's
  // ink is in the left byte column, the last strip's in the right one.
  Prepared p(16, 20, 2);
  p.Ink(0, 3);
  p.Ink(9, 18);
  struct Case {
    const char* name;
    std::int32_t min_buffer;
    std::int32_t download;
    std::int32_t advanced_dlg;
    std::vector<Sent> expected;
  };
  const std::vector<Case> kCases = {
      // Each strip is placed at its first ink row and its first byte column holding ink, in
      // place and stored alike, and ends at its last byte column holding ink.
      {"in place", 16, 0, 0, {{100, 203, 8, 5, 3, 0}, {108, 218, 8, 2, 18, 1}}},
      {"stored", 16, 1, 0, {{100, 203, 8, 5, 3, 0}, {108, 218, 8, 2, 18, 1}}},
      // From the far end: the first strip is placed last.
      {"far end", 16, 1, 212, {{100, 212, 8, 5, 3, 0}, {108, 200, 8, 2, 18, 1}}},
      {"buffer below a row", 15, 0, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OptimizeSettings s = Settings();
    s.min_buffer = c.min_buffer;
    s.download = c.download;
    s.advanced_dlg = c.advanced_dlg;
    Recorder recorder{&p, {}};
    // Ink that no strip can hold is reported, not dropped in silence.
    EXPECT_EQ(SendStrips(p.block, s, recorder.Callback()), !c.expected.empty());
    EXPECT_EQ(recorder.sent, c.expected);
  }
}

TEST(SendConditionallyTrimmed, TrimsOnlyImmediateDownloads) {
  Prepared p(8, 16, 2);
  p.Ink(0, 4);
  struct Case {
    std::int32_t download, immediate, draw_mode, advanced_dlg;
    Sent expected;
  };
  const Case kCases[] = {
      {1, 1, 0, 0, {100, 204, 8, 1, 4, 0}},
      {1, 1, 3, 0, {100, 200, 8, 16, 0, 0}},  // DrawMode 3 keeps the block whole
      {0, 1, 0, 0, {100, 200, 8, 16, 0, 0}},
      {0, 0, 0, 508, {100, 204, 8, 1, 4, 0}},
  };
  for (const Case& c : kCases) {
    OptimizeSettings s = Settings();
    s.download = c.download;
    s.immediate_print = c.immediate;
    s.draw_mode = c.draw_mode;
    s.advanced_dlg = c.advanced_dlg;
    Recorder recorder{&p, {}};
    SendConditionallyTrimmed(p.block, s, recorder.Callback());
    EXPECT_EQ(recorder.sent, (std::vector<Sent>{c.expected}));
  }
}

}  // namespace
}  // namespace pella::graphics
