// The raster pipeline as a whole: a page region reaches the printer at the place the printer's
// own axes give each of its pixels, cut by the Optimize mode, collected for modes 5 and 6.
#include "driver/graphics/raster_pipeline.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/elements/element_placement.h"
#include "driver/graphics/bitmap_blocks.h"
#include "driver/templates/box_coordinates.h"
#include "tests/driver/graphics/encoder_test_util.h"
#include "tests/driver/graphics/lz_reference.h"
#include "tests/driver/support/test_job.h"

namespace pella::graphics {
namespace {

using pella::test::IniKey;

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

struct PipelineJob : pella::test::TestJob {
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

// Block sizes far beyond any printer's (the label application can set the constants) pad a
// small graphic by at most a bounded block, not by thousands of dots each way.
TEST(OutputGraphic, HugeBlockSizesPadTheGraphicByABoundedBlock) {
  std::vector<IniKey> keys = StoredGraphics("0");
  for (IniKey& key : keys) {
    if (std::string(key.key) == "MinHBlockSize") key.value = "1000";
    if (std::string(key.key) == "MinVBlockSize") key.value = "3000";
  }
  keys.push_back({"ConstParams", "HDPIRatio", "3"});
  PipelineJob job(4000, 4000, keys);
  job.Setting(kParamDownload, 3);
  Region band(0, 0, 16, 8);
  band.InkRect(1, 1, 2, 2);
  OutputGraphic(job.state(), band.region);
  const std::string out = job.Output();
  const std::size_t at = out.find("<D 0 ");
  ASSERT_NE(at, std::string::npos) << out.substr(0, 80);
  const int width = std::stoi(out.substr(at + 5));
  const int height = std::stoi(out.substr(out.find('x', at) + 1));
  EXPECT_GE(width, 16);
  EXPECT_LE(width, 256);
  EXPECT_GE(height, 8);
  EXPECT_LE(height, 256);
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

// The place of each recall "<R id x,y>", by id.
std::map<int, std::pair<int, int>> RecallPlaces(const std::string& recalls) {
  std::map<int, std::pair<int, int>> places;
  for (std::size_t at = recalls.find("<R "); at != std::string::npos;
       at = recalls.find("<R ", at + 1)) {
    int id = 0, x = 0, y = 0;
    if (std::sscanf(recalls.c_str() + at, "<R %d %d,%d>", &id, &x, &y) == 3) places[id] = {x, y};
  }
  return places;
}

// Every ink dot of the stored graphics in `out`, in printer coordinates: each graphic
// "<D id widthxheight>", its rows in hex and "<d>", placed where its recall puts it. A dot sent
// twice is there twice.
std::multiset<std::pair<int, int>> StoredInk(const std::string& out, const std::string& recalls) {
  std::map<int, std::pair<int, int>> places = RecallPlaces(recalls);
  std::multiset<std::pair<int, int>> dots;
  for (std::size_t at = out.find("<D "); at != std::string::npos; at = out.find("<D ", at + 1)) {
    int id = 0;
    std::sscanf(out.c_str() + at, "<D %d", &id);
    const std::size_t end = out.find("<d>", at);
    const StoredDots stored("<D " + out.substr(out.find(' ', at + 3) + 1, end + 3 - at));
    EXPECT_EQ(places.count(id), 1u) << "graphic " << id << " is recalled";
    for (auto [x, y] : stored.dots) dots.insert({places[id].first + x, places[id].second + y});
  }
  return dots;
}

TEST(OutputGraphic, GridBlocksOffTheByteGridKeepEveryDotInPlace) {
  // Block widths that are not whole bytes: each ink dot prints at its own place, once.
  struct Case {
    const char* name;
    const char* block_width;
    const char* max_h_blocks;
  };
  const Case kCases[] = {
      {"12 dots", "12", "0"},
      {"12 dots, one cell a block", "12", "1"},
      {"no width (single dots), three cells a block", "0", "3"},
      {"5 dots, two cells a block", "5", "2"},
  };
  const std::vector<std::pair<int, int>> ink = {{20, 1}, {13, 2}, {5, 0},  {30, 7},
                                                {45, 4}, {24, 3}, {12, 6}, {11, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<IniKey> keys = StoredGraphics("1");
    keys.push_back({"ConstParams", "MinHBlockSize", c.block_width});
    keys.push_back({"ConstParams", "MaxHBlockNum", c.max_h_blocks});
    PipelineJob job(64, 64, keys);
    job.Setting(kParamDownload, 3);
    Region band(0, 0, 48, 8);
    std::multiset<std::pair<int, int>> expected;
    for (auto [x, y] : ink) {
      band.Ink(x, y);
      expected.insert({x, y});
    }
    OutputGraphic(job.state(), band.region);
    const std::string out = job.Output();
    EXPECT_EQ(StoredInk(out, job.Recalls()), expected) << out;
  }
}

TEST(OutputGraphic, GridBlocksOfWholeRowEncodingsCarryOnlyTheirOwnDots) {
  // Encodings 1, 11 and 20 code a block's row bytes whole: each block must be given rows of its
  // own, or it carries its neighbours' dots and, on its last row, the next row's first dots.
  // Cells of 8 x 8, one cell a block: ink in cells (1, 0) and (2, 0), and below cell (0, 0).
  const std::set<std::pair<int, int>> ink = {{9, 3}, {17, 3}, {0, 8}};
  // The rows a block at printer (x, y) should carry: ink as 1 bits, ceil(width / 8) bytes each.
  auto rows_at = [&](int x, int y, int width, int height) {
    std::vector<test::Bytes> rows(static_cast<std::size_t>(height),
                                  test::Bytes(static_cast<std::size_t>((width + 7) / 8), 0));
    for (auto [i, j] : ink)
      if (i >= x && i < x + width && j >= y && j < y + height)
        rows[static_cast<std::size_t>(j - y)][static_cast<std::size_t>((i - x) / 8)] |=
            static_cast<unsigned char>(0x80 >> ((i - x) % 8));
    return rows;
  };
  for (const char* encoding : {"1", "11", "20"}) {
    SCOPED_TRACE(encoding);
    const bool direct = std::string(encoding) == "20";
    std::vector<IniKey> keys = StoredGraphics("1");
    keys.push_back({"ConstParams", "NativeGrSupport", encoding});
    keys.push_back({"ConstParams", "MaxHBlockNum", "1"});
    keys.push_back({"Escapes", "DlGrEnd", "<d>"});
    keys.push_back({"Escapes", "GrStart", "<S {x},{y} {width}x{height} {Size}>"});
    PipelineJob job(64, 64, keys);
    job.Constant(kParamDownload, direct ? 0 : 3);
    job.Setting(kParamDownload, direct ? 0 : 3);
    job.Setting(kParamNativeGr, 1);
    Region band(0, 0, 32, 16);
    for (auto [i, j] : ink) band.Ink(i, j);
    OutputGraphic(job.state(), band.region);
    const std::string out = job.Output();
    std::map<int, std::pair<int, int>> places = RecallPlaces(job.Recalls());
    int blocks = 0;
    for (std::size_t at = out.find('<'); at != std::string::npos; ++blocks) {
      int id = 0, x = 0, y = 0, width = 0, height = 0, size = 0;
      const std::size_t data = out.find('>', at) + 1;
      test::Bytes code;
      if (direct) {
        ASSERT_EQ(
            std::sscanf(out.c_str() + at, "<S %d,%d %dx%d %d>", &x, &y, &width, &height, &size), 5)
            << out.substr(at);
        code.assign(out.begin() + static_cast<std::ptrdiff_t>(data),
                    out.begin() + static_cast<std::ptrdiff_t>(data + size));
        at = out.find('<', out.find('>', data + size) + 1);
      } else {
        ASSERT_EQ(std::sscanf(out.c_str() + at, "<D %d %dx%d>", &id, &width, &height), 3);
        const std::size_t end = out.find("<d>", data);
        code.assign(out.begin() + static_cast<std::ptrdiff_t>(data),
                    out.begin() + static_cast<std::ptrdiff_t>(end));
        std::tie(x, y) = places[id];
        at = out.find('<', end + 3);
      }
      SCOPED_TRACE(testing::Message() << "block at " << x << "," << y);
      const std::vector<test::Bytes> expected = rows_at(x, y, width, height);
      const std::size_t row_length = expected[0].size();
      std::vector<test::Bytes> decoded;
      try {
        if (std::string(encoding) == "1") {
          int coded_width = 0, coded_height = 0;
          decoded = test::DecodeBitRuns(code, row_length, &coded_width, &coded_height);
          EXPECT_EQ(coded_width, width);
        } else if (std::string(encoding) == "11") {
          // A 17-byte header announcing the row length (row bytes x 8 dots, and row bytes),
          // then the rows.
          const test::Bytes stream = test::DecodeFormat11Stream(code);
          ASSERT_GE(stream.size(), 17u);
          EXPECT_EQ(stream[4] | stream[5] << 8, 8 * static_cast<int>(row_length));
          EXPECT_EQ(stream[7], row_length);
          for (std::size_t k = 17; k + row_length <= stream.size(); k += row_length)
            decoded.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(k),
                                 stream.begin() + static_cast<std::ptrdiff_t>(k + row_length));
        } else {
          const test::Bytes bytes = test::Decompress(code);
          EXPECT_EQ(bytes.size(), row_length * static_cast<std::size_t>(height));
          for (std::size_t k = 0; k + row_length <= bytes.size(); k += row_length)
            decoded.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(k),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(k + row_length));
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      EXPECT_EQ(decoded, expected);
    }
    EXPECT_EQ(blocks, 3) << out;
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
  // 50 graphics wait for the page or label end; the 51st is not lost but goes out on its own:
  // mode 5 on a direct-graphics printer, mode 6 as a stored graphic and its recall.
  struct Case {
    const char* optimize;
    const char* download;
    std::string output, recalls;
  };
  const Case kCases[] = {
      {"5", "0", "<S 0,400 8x8>8000000000000000<E>", ""},
      {"6", "3", "<D 0 8x8>8000000000000000<d>", "<R 0 0,400>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.optimize);
    std::vector<IniKey> keys = StoredGraphics(c.optimize);
    keys.push_back({"ConstParams", "Download", c.download});
    keys.push_back({"Escapes", "DlGrStart", "<D {ID} {width}x{height}>"});
    PipelineJob job(64, 4000, keys);
    job.Setting(kParamDownload, std::stoi(c.download));
    for (int i = 0; i < driver::kCollectedGraphicsRows + 1; ++i) {
      Region band(0, 8 * i, 8, 8);
      band.Ink(0, 0);
      job.state()->band_rect = driver::Rect{0, 8 * i, 8, 8 * i + 8};
      OutputGraphic(job.state(), band.region);
    }
    EXPECT_EQ(job.state()->collected_graphics.count, driver::kCollectedGraphicsRows);
    EXPECT_EQ(job.Output(), c.output);
    EXPECT_EQ(job.Recalls(), c.recalls);
    driver::FreeCollectedGraphics(job.state());
  }
}

// A job of mode 6 that stores its collection as a PCX graphic (Download 4) in ample printer
// memory.
struct CollectedDownloadJob : PipelineJob {
  CollectedDownloadJob(std::int32_t width, std::int32_t height, std::vector<IniKey> more = {})
      : PipelineJob(width, height, [&] {
          std::vector<IniKey> keys = StoredGraphics("6");
          keys.push_back({"ConstParams", "Download", "4"});
          keys.push_back({"Escapes", "DlGrStart", "<D {ID} {width}x{height}>"});
          keys.insert(keys.end(), more.begin(), more.end());
          return keys;
        }()) {
    Setting(kParamDownload, 4);
    state()->free_mem = 1 << 20;
  }
};

TEST(OutputGraphic, CollectedDownloadAtTheLabelEnd) {
  // Mode 6 collects the label's bands and stores them as one graphic when the last band arrives.
  CollectedDownloadJob job(16, 48);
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

TEST(OutputGraphic, CollectedDownloadRecallIsClampedOnEachAxis) {
  // A page of no height is not cut at its bottom, so printed upward (TopDown) the graphic lies
  // above the printer's origin; a page offset wider than the printer moves it left of it. The
  // recall is moved onto the printer on both axes, not left off for the one still negative.
  CollectedDownloadJob job(64, 0, {{"ConstParams", "TopDown", "1"}});
  job.Constant(kParamPageOffset, 1);
  job.Constant(kParamMaxWidth, 0);
  Region band(0, 0, 64, 8);
  band.Ink(3, 2);
  job.state()->band_rect = driver::Rect{0, 0, 64, 8};  // reaches the end of this wide label
  OutputGraphic(job.state(), band.region);
  EXPECT_EQ(job.state()->collected_graphics.count, 0);
  EXPECT_NE(job.Output().find("<D 0 "), std::string::npos) << job.Output();
  EXPECT_EQ(job.Recalls(), "<R 0 0,0>");
}

}  // namespace
}  // namespace pella::graphics
