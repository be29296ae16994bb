// The raster pipeline as a whole: a page region reaches the printer at the place the printer's
// own axes give each of its pixels, cut by the Optimize mode, collected for modes 5 and 6.
#include "driver/graphics/raster_pipeline.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/elements/element_placement.h"
#include "driver/graphics/bitmap_blocks.h"
#include "driver/templates/box_coordinates.h"
#include "tests/driver/support/test_job.h"

namespace pella::graphics {
namespace {

using test::IniKey;

// A page region of the given size, all paper, with ink pixels set by Ink.
struct Region {
  std::vector<unsigned char> bytes;
  PageRegion region;
  Region(int x, int y, int width, int height)
      : bytes(static_cast<std::size_t>((width + 7) / 8 + 1) * height, 0xFF),
        region{x, y, width, height, (width + 7) / 8 + 1, nullptr} {
    region.data = bytes.data();
  }
  void Ink(int i, int j) {  // column i, row j of the region
    bytes[static_cast<std::size_t>(j) * region.row_bytes + i / 8] &= ~(0x80 >> (i % 8));
  }
  void InkRect(int i, int j, int w, int h) {
    for (int y = j; y < j + h; ++y)
      for (int x = i; x < i + w; ++x) Ink(x, y);
  }
};

struct PipelineJob : test::TestJob {
  PipelineJob(std::int32_t width, std::int32_t height, std::vector<IniKey> keys) : TestJob(keys) {
    Setting(kParamPageWidth, width);
    Setting(kParamPageHeight, height);
    state()->job_flags |= driver::kJobInDocument;
  }
  std::string Recalls() {
    const std::size_t before = Output().size();
    driver::FlushCommandQueue(state(), 0x20, false);
    return Output().substr(before);
  }
};

std::vector<IniKey> StoredGraphics(const char* optimize) {
  return {{"ConstParams", "Download", "3"},
          {"ConstParams", "InvertGr", "1"},
          {"ConstParams", "Optimize", optimize},
          {"ConstParams", "MinHBlockSize", "8"},
          {"ConstParams", "MinVBlockSize", "8"},
          {"ConstParams", "HDPIRatio", "1"},
          {"Escapes", "DlGrStart", "<D {ID} {width}x{height}>"},
          {"Escapes", "DlGrLine", "{HEXSTR(Data)}"},
          {"Escapes", "DlGrEnd", "<d>"},
          {"Escapes", "DlGrRecall", "<R {ID} {x},{y}>"},
          {"Escapes", "GrStart", "<S {x},{y} {width}x{height}>"},
          {"Escapes", "GrLine", "{HEXSTR(Data)}"},
          {"Escapes", "GrEnd", "<E>"}};
}

bool InkAt(const GraphicBlock& block, int x, int y, std::int32_t invert_gr) {
  const bool bit = (block.data[y * block.row_bytes + x / 8] >> (7 - x % 8)) & 1;
  return invert_gr != 0 ? bit : !bit;
}

TEST(PrepareGraphicBitmap, EveryInkPixelLandsWherePageRectToPrinterPutsIt) {
  // Ink pixels of a region placed off the block grid, in every orientation, row order and
  // polarity; the expected place of each pixel is its own one-dot page rectangle turned into
  // printer coordinates.
  const std::vector<std::pair<int, int>> ink = {{0, 0}, {12, 3}, {5, 9}, {20, 10}, {1, 7}};
  for (int orientation = 0; orientation < 4; ++orientation) {
    for (int top_down = 0; top_down < 2; ++top_down) {
      for (int invert = 0; invert < 2; ++invert) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation << ", TopDown " << top_down
                                        << ", InvertGr " << invert);
        PipelineJob job(200, 120,
                        {{"ConstParams", "TopDown", top_down ? "1" : "0"},
                         {"ConstParams", "InvertGr", invert ? "1" : "0"}});
        job.Setting(kParamOrientation, orientation);
        Region region(37, 45, 21, 11);
        for (auto [i, j] : ink) region.Ink(i, j);
        GraphicBlock block{};
        ASSERT_TRUE(PrepareGraphicBitmap(job.state(), region.region, &block, 8, 8, orientation));
        int found = 0;
        for (int y = 0; y < block.height; ++y)
          for (int x = 0; x < block.width; ++x) found += InkAt(block, x, y, invert);
        EXPECT_EQ(found, static_cast<int>(ink.size()));
        for (auto [i, j] : ink) {
          driver::Rect dot{37 + i, 45 + j, 38 + i, 46 + j};
          driver::PageRectToPrinter(job.state(), &dot);
          const int x = dot.left - block.x;
          const int y = dot.top - block.y;
          ASSERT_TRUE(x >= 0 && x < block.width && y >= 0 && y < block.height)
              << "pixel " << i << "," << j << " falls outside the block";
          EXPECT_TRUE(InkAt(block, x, y, invert)) << "pixel " << i << "," << j;
        }
        EXPECT_EQ(block.x % 8, 0);
        EXPECT_EQ(block.y % 8, 0);
        FreeGraphicBlock(&block);
      }
    }
  }
}

// A job of one-dot blocks on a page of the given size and orientation whose graphics are stored
// as "<D widthxheight>", their rows in hex and "<d>".
struct DotJob : PipelineJob {
  static std::vector<IniKey> Keys() {
    std::vector<IniKey> keys = StoredGraphics("0");
    keys.push_back({"ConstParams", "MinHBlockSize", "1"});
    keys.push_back({"ConstParams", "MinVBlockSize", "1"});
    keys.push_back({"Escapes", "DlGrStart", "<D {width}x{height}>"});
    return keys;
  }
  DotJob(std::int32_t width, std::int32_t height, int orientation)
      : PipelineJob(width, height, Keys()) {
    Setting(kParamDownload, 3);
    Setting(kParamOrientation, orientation);
  }
  // Where a page dot lands in the printer's axes.
  std::pair<int, int> PrinterDot(int x, int y) {
    driver::Rect dot{x, y, x + 1, y + 1};
    driver::PageRectToPrinter(state(), &dot);
    return {dot.left, dot.top};
  }
};

// The stored graphic of `out`: its size and its ink dots (x, y), sorted.
struct StoredDots {
  int width = 0, height = 0;
  std::vector<std::pair<int, int>> dots;
  explicit StoredDots(const std::string& out) {
    if (std::sscanf(out.c_str(), "<D %dx%d>", &width, &height) != 2 || height <= 0) return;
    const std::size_t start = out.find('>') + 1;
    const std::size_t end = out.find("<d>", start);
    if (end == std::string::npos) return;
    const std::size_t row_chars = (end - start) / static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y)
      for (std::size_t c = 0; c < row_chars; ++c) {
        const int nibble = std::stoi(out.substr(start + y * row_chars + c, 1), nullptr, 16);
        for (int b = 0; b < 4; ++b) {
          const int x = static_cast<int>(c) * 4 + b;
          if ((nibble & (8 >> b)) && x < width) dots.push_back({x, y});
        }
      }
    std::sort(dots.begin(), dots.end());
  }
};

TEST(OutputGraphic, ABandWiderThanThePageKeepsItsPlaceInEveryOrientation) {
  // Bands are whole blocks wide, so the last one may pass the page's right edge (here a 20-dot
  // page cut in 24-dot bands). What lies past the page is not sent, and the rest stays in place.
  for (int orientation = 0; orientation < 4; ++orientation) {
    SCOPED_TRACE(testing::Message() << "orientation " << orientation);
    DotJob job(20, 16, orientation);
    Region band(0, 0, 24, 16);
    band.Ink(19, 0);  // the page's last column
    band.Ink(22, 5);  // past the page
    OutputGraphic(job.state(), band.region);
    const std::string out = job.Output();
    const StoredDots stored(out);
    const bool odd = orientation % 2 != 0;
    EXPECT_EQ(stored.width, odd ? 16 : 20) << out;
    EXPECT_EQ(stored.height, odd ? 20 : 16);
    EXPECT_EQ(stored.dots, (std::vector<std::pair<int, int>>{job.PrinterDot(19, 0)})) << out;
    EXPECT_EQ(job.Recalls(), "<R 0 0,0>");
  }
}

TEST(OutputGraphic, ARegionPartlyLeftOfAndAboveThePageKeepsItsPlace) {
  // An application's bitmap may start off the page: what is on the page prints where it is.
  for (int orientation = 0; orientation < 4; ++orientation) {
    SCOPED_TRACE(testing::Message() << "orientation " << orientation);
    DotJob job(24, 16, orientation);
    Region region(-5, -3, 20, 10);
    region.Ink(2, 1);   // off the page
    region.Ink(9, 4);   // page (4, 1)
    region.Ink(19, 9);  // page (14, 6)
    OutputGraphic(job.state(), region.region);
    const std::string out = job.Output();
    // The graphic of the on-page part (15 x 7 dots) is recalled at that part's printer origin;
    // its dots lie where the printer's axes put them, counted from there.
    driver::Rect part{0, 0, 15, 7};
    driver::PageRectToPrinter(job.state(), &part);
    std::vector<std::pair<int, int>> expected = {job.PrinterDot(4, 1), job.PrinterDot(14, 6)};
    for (auto& dot : expected) dot.first -= part.left, dot.second -= part.top;
    std::sort(expected.begin(), expected.end());
    const StoredDots stored(out);
    EXPECT_EQ(stored.width, part.right - part.left) << out;
    EXPECT_EQ(stored.dots, expected) << out;
    EXPECT_EQ(job.Recalls(),
              "<R 0 " + std::to_string(part.left) + "," + std::to_string(part.top) + ">");
  }
}

TEST(AlignGraphicRect, SnapsToTheBoxesOfThePrinter) {
  // 10 boxes per inch of 20 dots each at 203 dpi: dots 50 lie 10 dots into box 2 (dots 40).
  PipelineJob job(400, 400,
                  {{"ConstParams", "HBoxRes", "10"},
                   {"ConstParams", "HOffsetIncrement", "1"},
                   {"ConstParams", "HOffsetPoint", "10"},
                   {"ConstParams", "HPixPerBox", "20"},
                   {"ConstParams", "HDPI", "203"}});
  job.Setting(kParamHDPI, 203);
  std::int32_t dx = 0, dy = 0;
  const PrinterRect r = AlignGraphicRect(job.state(), PrinterRect{53, 61, 70, 70}, 1, 8, &dx, &dy);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(dx, 13);
  EXPECT_EQ(r.top, 56);  // no vertical boxes: the grid alone
  EXPECT_EQ(dy, 5);
}

TEST(BoxCoordinates, IndexAndDotsBothWays) {
  struct Case {
    const char* name;
    std::vector<IniKey> keys;
    std::int32_t dots, index, remainder, back;
  };
  const Case kCases[] = {
      {"one box per dot",
       {{"ConstParams", "HBoxRes", "203"},
        {"ConstParams", "HOffsetPoint", "203"},
        {"ConstParams", "HOffsetIncrement", "1"},
        {"ConstParams", "HPixPerBox", "1"}},
       517,
       517,
       0,
       517},
      // Past box 4 every second box is one dot narrower.
      {"offset steps",
       {{"ConstParams", "HBoxRes", "20"},
        {"ConstParams", "HOffsetPoint", "4"},
        {"ConstParams", "HOffsetIncrement", "2"},
        {"ConstParams", "HOffsetDelta", "-1"},
        {"ConstParams", "HPixPerBox", "10"}},
       95,
       9,
       8,
       87},
      {"no dots per box",
       {{"ConstParams", "HBoxRes", "20"}, {"ConstParams", "HOffsetIncrement", "1"}},
       95,
       0,
       0,
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PipelineJob job(400, 400, c.keys);
    job.Setting(kParamHDPI, 203);
    std::int32_t index = -1, remainder = -1;
    tmpl::DotsToBoxIndex(job.state(), c.dots, &index, &remainder, true);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(remainder, c.remainder);
    EXPECT_EQ(tmpl::BoxIndexToDots(job.state(), index, true), c.back);
  }
}

TEST(OutputGraphic, OneTrimmedStoredGraphicRecalledAtItsInk) {
  PipelineJob job(64, 64, StoredGraphics("2"));
  job.Setting(kParamDownload, 3);
  Region band(0, 16, 64, 16);
  band.InkRect(9, 5, 3, 2);  // page (9, 21) to (12, 23)
  OutputGraphic(job.state(), band.region);
  // The band's rows 5 and 6 hold the ink; the graphic keeps the band's full width.
  EXPECT_EQ(job.Output(), "<D 0 64x2>00700000000000000070000000000000<d>");
  EXPECT_EQ(job.Recalls(), "<R 0 0,21>");
}

TEST(OutputGraphic, GridBlocksAreDistinctObjects) {
  PipelineJob job(64, 64, StoredGraphics("1"));
  job.Setting(kParamDownload, 3);
  Region band(0, 0, 64, 16);
  band.InkRect(1, 1, 2, 2);
  band.InkRect(40, 9, 1, 1);
  const std::int32_t sequence = job.state()->element_descriptor.sequence;
  OutputGraphic(job.state(), band.region);
  // Whole cells: this printer type trims nothing.
  EXPECT_EQ(job.Output(), "<D 0 8x8>0060600000000000<d><D 1 8x8>0080000000000000<d>");
  EXPECT_EQ(job.Recalls(), "<R 0 0,0><R 1 40,8>");
  // The next graphic continues after the last block's key.
  EXPECT_EQ(job.state()->element_descriptor.sequence, sequence + 1);
}

TEST(OutputGraphic, GridBlocksAtARowsEndAreReadWithinThePreparedBitmap) {
  // Encodings that read a block's whole row bytes from every row start inside the row for a grid
  // block right of the first column; on the last row that reaches past the bitmap (ASan sees it).
  for (const char* encoding : {"1", "11"}) {
    SCOPED_TRACE(encoding);
    std::vector<IniKey> keys = StoredGraphics("1");
    keys.push_back({"ConstParams", "NativeGrSupport", encoding});
    PipelineJob job(64, 64, keys);
    job.Setting(kParamDownload, 3);
    job.Setting(kParamNativeGr, 1);
    Region band(0, 0, 64, 16);
    band.Ink(57, 15);  // the last cell of the last row
    OutputGraphic(job.state(), band.region);
    EXPECT_EQ(job.Output().rfind("<D 0 8x8>", 0), 0u);
    EXPECT_EQ(job.Recalls(), "<R 0 56,8>");
  }
}

TEST(OutputGraphic, WhollyPaperRegionSendsNothing) {
  for (const char* optimize : {"1", "2", "3", "6"}) {
    SCOPED_TRACE(optimize);
    PipelineJob job(64, 64, StoredGraphics(optimize));
    job.Setting(kParamDownload, 3);
    job.Constant(kParamMinBuffer, 64);
    Region band(0, 0, 64, 16);
    OutputGraphic(job.state(), band.region);
    EXPECT_EQ(job.Output(), "");
    EXPECT_EQ(job.Recalls(), "");
    EXPECT_EQ(job.state()->collected_graphics.count, 0);
  }
}

TEST(OutputGraphic, FullCollectionSendsTheNextGraphicAlone) {
  // Mode 5 on a direct-graphics printer: 50 graphics wait for the page end, the 51st is not lost.
  std::vector<IniKey> keys = StoredGraphics("5");
  keys.push_back({"ConstParams", "Download", "0"});
  PipelineJob job(64, 4000, keys);
  job.Setting(kParamDownload, 0);
  for (int i = 0; i < driver::kCollectedGraphicsRows + 1; ++i) {
    Region band(0, 8 * i, 8, 8);
    band.Ink(0, 0);
    job.state()->band_rect = driver::Rect{0, 8 * i, 8, 8 * i + 8};
    OutputGraphic(job.state(), band.region);
  }
  EXPECT_EQ(job.state()->collected_graphics.count, driver::kCollectedGraphicsRows);
  EXPECT_EQ(job.Output(), "<S 0,400 8x8>8000000000000000<E>");
  driver::FreeCollectedGraphics(job.state());
}

TEST(OutputGraphic, CollectedDownloadAtTheLabelEnd) {
  // Mode 6 collects the label's bands and stores them as one graphic when the last band arrives.
  std::vector<IniKey> keys = StoredGraphics("6");
  keys.push_back({"ConstParams", "Download", "4"});
  keys.push_back({"Escapes", "DlGrStart", "<D {ID} {width}x{height}>"});
  PipelineJob job(16, 48, keys);
  job.Setting(kParamDownload, 4);
  job.state()->free_mem = 1 << 20;
  const int ink_rows[] = {-1, 3, -1};  // a blank band first, then ink, then paper
  for (int i = 0; i < 3; ++i) {
    Region band(0, 16 * i, 16, 16);
    if (ink_rows[i] >= 0) band.InkRect(2, ink_rows[i], 4, 1);
    job.state()->band_rect = driver::Rect{0, 16 * i, 16, 16 * i + 16};
    OutputGraphic(job.state(), band.region);
    if (i < 2) {
      EXPECT_EQ(job.Output(), "") << "band " << i;
    }
  }
  // The leading blank band was not collected; the trailing blank one was dropped before the
  // image was stored. The stored image is the ink band (16 dots wide = 2 bytes per row).
  const std::string out = job.Output();
  EXPECT_EQ(out.rfind("<D 0 2x16>", 0), 0u) << out;
  EXPECT_EQ(job.state()->collected_graphics.count, 0);
  EXPECT_EQ(job.Recalls(), "<R 0 0,16>");
}

}  // namespace
}  // namespace pella::graphics
