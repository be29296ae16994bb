// The collected graphics of a label: the collection read as one bitmap, the page-end output row
// by row, the PCX image stored at the label end and the stored slices. Every entry's copy is an
// allocation of exactly its row bytes x height, so that a read outside it is caught.
#include "driver/graphics/collected_graphics.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/graphics/graphic_output.h"
#include "tests/driver/support/test_job.h"
#include "win/base.h"

namespace pella::graphics {
namespace {

using Bytes = std::vector<unsigned char>;
using test::IniKey;
using test::TestJob;

struct Job : TestJob {
  explicit Job(std::vector<IniKey> more = {}, bool bidirectional = false)
      : TestJob(
            [&] {
              std::vector<IniKey> keys = {
                  {"Escapes", "GrStart", "<S {x},{y} {width}x{height} {Size} #{CharNum}>"},
                  {"Escapes", "GrLine", "[{x},{y} {width}:{HEXSTR(Data)}]"},
                  {"Escapes", "DlGrStart", "<D {ID} {width}x{height} {Size} #{CharNum}>"},
                  {"Escapes", "DlGrLine", "[{CharNum}:{HEXSTR(Data)}]"},
                  {"Escapes", "DlGrEnd", "<E>"},
                  {"Escapes", "DlGrRecall", "<R {ID} {x},{y} {width}x{height}>"},
                  {"ConstParams", "InvertGr", "1"}};
              keys.insert(keys.end(), more.begin(), more.end());
              return keys;
            }(),
            bidirectional) {
    state()->job_flags |= driver::kJobInDocument;
    // The head is as wide as the page: the page end moves nothing.
    Setting(kParamPageWidth, 832);
  }
  void Download(std::int32_t mode) {
    Setting(kParamDownload, mode);
    Constant(kParamDownload, mode);
  }
  // Appends an entry whose copy holds exactly the given rows.
  void Collect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t row_bytes,
               const std::vector<Bytes>& rows) {
    driver::CollectedGraphics& table = state()->collected_graphics;
    ASSERT_LT(table.count, driver::kCollectedGraphicsRows);
    const std::size_t size = static_cast<std::size_t>(row_bytes) * rows.size();
    auto* copy = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, size > 0 ? size : 1));
    ASSERT_NE(copy, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), static_cast<std::size_t>(row_bytes));
      std::memcpy(copy + i * row_bytes, rows[i].data(), rows[i].size());
    }
    table.rows[table.count++] = {x,         y,   width, static_cast<std::int32_t>(rows.size()),
                                 row_bytes, copy};
  }
  // The recalls queued so far, as the page end writes them.
  std::string Recalls() {
    const std::size_t before = Output().size();
    driver::FlushCommandQueue(state(), 0x20, false);
    return Output().substr(before);
  }
};

std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// ---- The collection as one bitmap ----

struct Extent {
  int x, y, width, height, row_bytes;
  bool operator==(const Extent&) const = default;
};

Extent ExtentOf(const CollectionReader& reader) {
  Extent e{};
  reader.extent(reader.context, &e.x, &e.y, &e.width, &e.height, &e.row_bytes);
  return e;
}

Bytes RowOf(const CollectionReader& reader, int row, std::size_t length) {
  // One guard byte behind the row: the reader writes the extent's row bytes and no more.
  Bytes buffer(length + 1, 0x5A);
  reader.row(reader.context, row, buffer.data());
  EXPECT_EQ(buffer.back(), 0x5A) << "row " << row << " written past the extent's row bytes";
  buffer.pop_back();
  return buffer;
}

TEST(ReadCollectedGraphics, BothLayoutsAsOneBitmap) {
  struct Case {
    const char* name;
    std::int32_t invert_gr;
    bool side_by_side;
    Extent extent;
    std::vector<Bytes> rows;  // rows 0 .. height, the last one past the end
  };
  const std::vector<Case> kCases = {
      // Two entries left to right; the second has one row fewer, which reads as paper.
      {"side by side",
       1,
       true,
       {40, 7, 24, 3, 3},
       {{0x11, 0x22, 0xA1}, {0x33, 0x44, 0xA2}, {0x55, 0x66, 0x00}, {0x00, 0x00, 0x00}}},
      {"side by side, paper is 0xFF",
       0,
       true,
       {40, 7, 24, 3, 3},
       {{0x11, 0x22, 0xA1}, {0x33, 0x44, 0xA2}, {0x55, 0x66, 0xFF}, {0xFF, 0xFF, 0xFF}}},
      // One below the other: the narrower second entry gives its one byte and paper after it.
      {"stacked",
       1,
       false,
       {40, 7, 16, 5, 2},
       {{0x11, 0x22}, {0x33, 0x44}, {0x55, 0x66}, {0xA1, 0x00}, {0xA2, 0x00}, {0x00, 0x00}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Job job({{"ConstParams", "InvertGr", c.invert_gr ? "1" : "0"}});
    job.Collect(40, 7, 16, 2, {{0x11, 0x22}, {0x33, 0x44}, {0x55, 0x66}});
    job.Collect(c.side_by_side ? 56 : 40, c.side_by_side ? 7 : 10, 8, 1, {{0xA1}, {0xA2}});
    const CollectionReader reader = ReadCollectedGraphics(job.state());
    ASSERT_EQ(ExtentOf(reader), c.extent);
    for (std::size_t row = 0; row < c.rows.size(); ++row)
      EXPECT_EQ(RowOf(reader, static_cast<int>(row), c.extent.row_bytes), c.rows[row])
          << "row " << row;
    EXPECT_EQ(RowOf(reader, -1, c.extent.row_bytes), c.rows.back());
  }
}

TEST(ReadCollectedGraphics, EmptyCollection) {
  Job job;
  const CollectionReader reader = ReadCollectedGraphics(job.state());
  EXPECT_EQ(ExtentOf(reader), (Extent{0, 0, 0, 0, 0}));
  RowOf(reader, 0, 0);
}

TEST(DropBlankCollection, DropsOnlyAllZeroCollections) {
  Job job;
  job.Collect(0, 0, 8, 1, {{0x00}, {0x00}});
  job.Collect(0, 2, 16, 2, {{0x00, 0x00}});
  EXPECT_FALSE(DropBlankCollection(job.state()));
  EXPECT_EQ(job.state()->collected_graphics.count, 0);
  EXPECT_EQ(job.state()->collected_graphics.rows[0].rows, nullptr);

  job.Collect(0, 0, 8, 1, {{0x00}});
  job.Collect(0, 1, 16, 2, {{0x00, 0x01}});
  EXPECT_TRUE(DropBlankCollection(job.state()));
  EXPECT_EQ(job.state()->collected_graphics.count, 2);
}

// ---- Stored slices ----

TEST(DownloadCollectionSlices, NarrowCollectionIsOneSliceWhereItLies) {
  Job job;
  // X = 1000, W = 100: 13 row bytes, not above 128, so one slice placed at 1000.
  Bytes first(13, 0x00), second(13, 0x00);
  first[0] = 0x80;
  second[12] = 0xF0;
  job.Collect(1000, 30, 100, 13, {first, second});
  EXPECT_EQ(DownloadCollectionSlices(job.state()), 1);
  EXPECT_EQ(job.Output(), "<D 0 104x2 26 #0>[0:" + Hex(first) + "][1:" + Hex(second) + "]<E>");
  EXPECT_EQ(job.Recalls(), "<R 0 1000,30 13x2>");
  EXPECT_EQ(job.state()->collected_graphics.count, 0);
}

TEST(DownloadCollectionSlices, WideCollectionInSlicesOf1024Dots) {
  Job job;
  // X = 0, W = 2048: 256 row bytes in slices at 0, 1024 and 2048; the third has no data bytes
  // and is neither stored nor recalled.
  Bytes row(256);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i);
  job.Collect(0, 5, 2048, 256, {row});
  // The job's first graphic took number 0: the slices of number 1 are 1000 and 1001.
  ASSERT_EQ(GetGraphicObjectNumber(job.state()), 0);
  EXPECT_EQ(DownloadCollectionSlices(job.state()), 1);
  const Bytes left(row.begin(), row.begin() + 128), right(row.begin() + 128, row.end());
  EXPECT_EQ(job.Output(), "<D 1000 1024x1 128 #0>[0:" + Hex(left) + "]<E>" +
                              "<D 1001 1024x1 128 #1>[0:" + Hex(right) + "]<E>");
  EXPECT_EQ(job.Recalls(), "<R 1000 0,5 128x1><R 1001 1024,5 128x1>");
}

TEST(DownloadCollectionSlices, CollectionStartingInsideASlice) {
  // W = 1100 (138 row bytes) from X: the first slice starts at 0 with ceil(X / 8) blank bytes
  // before the row; the second (at 1024) skips the row's first (1024 - X) div 8 bytes; the last
  // (at 2048) keeps the bytes left after skipping (2048 - X) div 8.
  struct Case {
    std::int32_t x;
    std::size_t pad, skip1, skip2;
  };
  const Case kCases[] = {{1000, 125, 3, 131}, {1004, 126, 2, 130}};
  Bytes row(138);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i + 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    Job job;
    job.Collect(c.x, 0, 1100, 138, {row});
    EXPECT_EQ(DownloadCollectionSlices(job.state()), 1);
    Bytes first(c.pad, 0x00);
    first.insert(first.end(), row.begin(), row.begin() + static_cast<long>(128 - c.pad));
    const std::string last = std::to_string(row.size() - c.skip2);
    // Each recall queued counts as an element of the page.
    EXPECT_EQ(job.Output(),
              "<D 0 1024x1 128 #0>[0:" + Hex(first) + "]<E>" + "<D 1 1024x1 128 #1>[0:" +
                  Hex(Bytes(row.begin() + static_cast<long>(c.skip1),
                            row.begin() + static_cast<long>(c.skip1 + 128))) +
                  "]<E>" + "<D 2 " + std::to_string((row.size() - c.skip2) * 8) + "x1 " + last +
                  " #2>[0:" + Hex(Bytes(row.begin() + static_cast<long>(c.skip2), row.end())) +
                  "]<E>");
    EXPECT_EQ(job.Recalls(), "<R 0 0,0 128x1><R 1 1024,0 128x1><R 2 2048,0 " + last + "x1>");
  }
}

TEST(DownloadCollectionSlices, NothingForABlankCollectionOrWithoutANumber) {
  {
    Job job;
    job.Collect(0, 0, 16, 2, {{0x00, 0x00}, {0x00, 0x00}});
    EXPECT_EQ(DownloadCollectionSlices(job.state()), 0);
    EXPECT_EQ(job.Output(), "");
    EXPECT_EQ(job.state()->element_queue.count, 0);
    EXPECT_EQ(job.state()->collected_graphics.count, 0);
  }
  // GrMaxCount reached: the graphic gets no number, so nothing is stored or recalled.
  Job job({{"TavoInfo", "GrMaxCount", "1"}});
  job.Collect(0, 0, 16, 2, {{0x80, 0x00}, {0x00, 0x01}});
  EXPECT_EQ(DownloadCollectionSlices(job.state()), 0);
  EXPECT_EQ(job.Output(), "");
  EXPECT_EQ(job.state()->element_queue.count, 0);
  EXPECT_EQ(job.state()->free_mem, -1);
  EXPECT_EQ(job.state()->collected_graphics.count, 0);
}

TEST(DownloadCollectionSlices, KnownGraphicIsOnlyRecalled) {
  Job job;
  job.Collect(8, 4, 8, 1, {{0x80}});
  ASSERT_EQ(DownloadCollectionSlices(job.state()), 1);
  // The same element again with its download flag clear: the number it has, no data.
  job.state()->element_descriptor.download_flag = 0;
  const std::size_t before = job.Output().size();
  job.Collect(8, 4, 8, 1, {{0x80}});
  EXPECT_EQ(DownloadCollectionSlices(job.state()), 1);
  EXPECT_EQ(job.Output().size(), before);
  EXPECT_EQ(job.Recalls(), "<R 0 8,4 1x1><R 0 8,4 1x1>");
}

// ---- Page-end output ----

TEST(FlushCollectedGraphics, MovesEntriesOntoTheHead) {
  struct Case {
    std::int32_t download, x, width, expected_x;
  };
  const Case kCases[] = {
      {0, 10, 24, 42},
      {0, 800, 40, 831},  // 832 passed: one dot back
      {2, 10, 24, 10},    // Download 2 places the graphic itself
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    Job job;
    job.Setting(kParamPageWidth, 800);
    job.Download(c.download);
    job.Collect(c.x, 0, c.width, 5, {{0x80, 0, 0, 0, 0}});
    job.Collect(c.x + 100, 1, c.width, 5, {{0x80, 0, 0, 0, 0}});
    FlushCollectedGraphics(job.state());
    EXPECT_EQ(job.state()->collected_graphics.rows[0].x, c.expected_x);
    EXPECT_EQ(job.state()->collected_graphics.rows[1].x - c.x - 100, c.expected_x - c.x);
    EXPECT_EQ(job.state()->collected_graphics.count, 2) << "the page end frees the entries";
  }
}

TEST(FlushCollectedGraphics, StackedEntriesUnderOneGraphic) {
  Job job;
  // 12 dots at x = 9: a left offset of 2 bytes, 2 data bytes a row; the second entry is one
  // byte wide and reads as paper after it; two blank lines come down from the top of the label.
  job.Collect(9, 2, 12, 2, {{0x81, 0x7E}});
  job.Collect(9, 3, 8, 1, {{0xC3}, {0x3C}});
  FlushCollectedGraphics(job.state());
  EXPECT_EQ(job.Output(),
            "<S 9,2 12x3 6 #0>"
            "[9,32767 12:00000000][9,32767 12:00000000]"  // no y: the parameter is unset
            "[9,0 12:0000817E][9,0 12:0000C300][9,1 12:00003C00]");
  EXPECT_EQ(job.state()->element_count, 1);
}

TEST(FlushCollectedGraphics, DownloadTwoSkipsBlankRows) {
  Job job({{"Escapes", "GrLine", "[{y} h{height} s{Size}:{HEXSTR(Data)}]"}});
  job.Download(2);
  // x = 9 goes into the GrStart as an offset of 2 bytes; the rows carry no offset. The two rows
  // above the graphic and the blank rows inside it are counted into the next row's height.
  job.Collect(9, 2, 12, 2, {{0x00, 0x00}, {0x81, 0x00}, {0x00, 0x00}, {0x00, 0x00}});
  job.Collect(9, 6, 12, 2, {{0x00, 0x00}, {0x00, 0x42}});
  FlushCollectedGraphics(job.state());
  EXPECT_EQ(job.Output(), "<S 2,2 12x6 12 #0>[1 h3 s2:8100][1 h3 s2:0042]");
}

TEST(FlushCollectedGraphics, DownloadTwoCutsLinesAt99Bytes) {
  Job job({{"Escapes", "GrLine", "[s{Size}:{HEXSTR(Data)}]"}});
  job.Download(2);
  Bytes row(100, 0x00);
  row[98] = 0x11;
  row[99] = 0x22;  // the 100th byte is not sent
  job.Collect(0, 0, 800, 100, {row});
  FlushCollectedGraphics(job.state());
  EXPECT_EQ(job.Output(),
            "<S 0,0 800x1 100 #0>[s99:" + Hex(Bytes(row.begin(), row.end() - 1)) + "]");
}

TEST(FlushCollectedGraphics, SideBySideRowsInTableOrder) {
  Job job({{"Escapes", "GrLine", "[{HEXSTR(Data)}]"}});
  // The second entry has one row fewer: its missing row is sent as paper.
  job.Collect(0, 4, 16, 2, {{0x11, 0x22}, {0x33, 0x44}});
  job.Collect(16, 4, 8, 1, {{0xA1}});
  FlushCollectedGraphics(job.state());
  EXPECT_EQ(job.Output(), "[1122][A1][3344][00]");
}

TEST(FlushCollectedGraphics, MergedGraphicOnDialog228) {
  Job job({{"ConstParams", "AdvancedDlg", "228"},
           {"Escapes", "GrStart", "<S y{y} h{height}>"},
           {"Escapes", "GrLine", "[{x} {width}:{HEXSTR(Data)}]"}});
  // Rows of 20 dots (3 bytes); the second entry starts at byte (12 + 4) / 8 = 2, and its second
  // byte would fall past the row, so it is left out.
  job.Collect(0, 0, 12, 2, {{0xAA, 0xBB}, {0xCC, 0xDD}});
  job.Collect(12, 0, 8, 2, {{0x11, 0xEE}, {0x33, 0xEE}, {0x55, 0xEE}});
  FlushCollectedGraphics(job.state());
  EXPECT_EQ(job.Output(), "<S y0 h3>[0 20:AABB11][0 20:CCDD33][0 20:000055]");
}

// ---- The PCX image stored at the label end ----

struct Pcx {
  int width = 0, height = 0;
  std::vector<Bytes> rows;
};

// Reads a 1-bit PCX image from the start of `file`; its rows are coded over bytes_per_line.
Pcx DecodePcx(const std::string& file) {
  if (file.size() < 128 || file[0] != 0x0A || file[1] != 5 || file[3] != 1)
    throw std::runtime_error("not a 1-bit PCX image");
  auto byte = [&file](std::size_t at) { return static_cast<unsigned char>(file.at(at)); };
  auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
  Pcx image;
  image.width = word(8) - word(4) + 1;
  image.height = word(10) - word(6) + 1;
  const std::size_t line = static_cast<std::size_t>(word(66));
  std::size_t pos = 128;
  for (int y = 0; y < image.height; ++y) {
    Bytes row;
    while (row.size() < line) {
      const unsigned char b = byte(pos++);
      if (b >= 0xC0)
        row.insert(row.end(), b & 0x3Fu, byte(pos++));
      else
        row.push_back(b);
    }
    if (row.size() != line) throw std::runtime_error("run crosses the row end");
    image.rows.push_back(row);
  }
  if (pos != file.size()) throw std::runtime_error("bytes after the last row");
  return image;
}

// The output after the DlGrStart: "<D ...>" then the image.
Pcx StoredImage(const std::string& out, const std::string& start) {
  EXPECT_EQ(out.substr(0, start.size()), start);
  return DecodePcx(out.substr(start.size()));
}

TEST(DownloadCollectionAsPcx, SideBySideRowsJoinEndToEnd) {
  Job job({{"Escapes", "DlGrStart", "<D {ID} {width}x{height}>"}});
  job.state()->free_mem = 100000;
  job.Collect(0, 10, 16, 2, {{0x11, 0x22}, {0x33, 0x44}});
  // Same y: side by side, though the second entry lies left of the first.
  job.Collect(-50, 10, 8, 1, {{0xA1}});
  EXPECT_EQ(DownloadCollectionAsPcx(job.state(), 7), 1);
  const Pcx image = StoredImage(job.Output(), "<D 7 3x2>");
  EXPECT_EQ(image.width, 24);
  EXPECT_EQ(image.rows, (std::vector<Bytes>{{0x11, 0x22, 0xA1}, {0x33, 0x44, 0x00}}));
  // 25 + the coded rows: six bytes below 0xC0, each coded as itself.
  EXPECT_EQ(job.state()->free_mem, 100000 - 25 - 6);
}

TEST(DownloadCollectionAsPcx, StackedRowsAndTheirOrder) {
  struct Case {
    const char* name;
    std::int32_t top_down, const_par2;
    int width;
    std::vector<Bytes> rows;
  };
  const std::vector<Case> kCases = {
      // 12 dots: rows of 2 bytes; the narrower second entry is filled with paper.
      {"table order", 0, 0, 12, {{0x81, 0x70}, {0x42, 0x30}, {0xC3, 0x00}}},
      {"last entry first", 1, 0, 12, {{0xC3, 0x00}, {0x81, 0x70}, {0x42, 0x30}}},
      // Whole row bytes: 3 bytes, 24 dots in the header.
      {"whole row bytes", 0, 1, 24, {{0x81, 0x70, 0x99}, {0x42, 0x30, 0x99}, {0xC3, 0x00, 0x00}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Job job({{"ConstParams", "TopDown", c.top_down ? "1" : "0"},
             {"ConstParams", "ConstPar2", c.const_par2 ? "1" : "0"},
             {"Escapes", "DlGrStart", "<D {ID} {width}x{height}>"}});
    job.state()->free_mem = 100000;
    job.Collect(0, 0, 12, 3, {{0x81, 0x70, 0x99}, {0x42, 0x30, 0x99}});
    job.Collect(0, 2, 8, 1, {{0xC3}});
    EXPECT_EQ(DownloadCollectionAsPcx(job.state(), 3), 1);
    const std::string start = "<D 3 " + std::to_string(c.rows[0].size()) + "x3>";
    const Pcx image = StoredImage(job.Output(), start);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.rows, c.rows);
  }
}

TEST(DownloadCollectionAsPcx, TooLargeForPrinterMemory) {
  Job job;
  job.Collect(0, 0, 8, 1, {{0x81}, {0x42}});
  // The estimate is 25 + 2 coded bytes; it must stay below what is free.
  job.state()->free_mem = 27;
  EXPECT_EQ(DownloadCollectionAsPcx(job.state(), 3), 1);
  EXPECT_EQ(job.Output(), "");
  EXPECT_EQ(job.state()->free_mem, -1);
  job.state()->free_mem = 28;
  EXPECT_EQ(DownloadCollectionAsPcx(job.state(), 3), 1);
  EXPECT_NE(job.Output(), "");
  EXPECT_EQ(job.state()->free_mem, 1);
}

TEST(DownloadCollectionAsPcx, MemoryEstimateOfThePrinterType) {
  struct Case {
    std::int32_t printer_type, used;
  };
  // Rows 0x81 and 0x42: coded as two single bytes, or as their bit runs (1+6+1 bits: 3 runs,
  // + 1; 0+1+4+1+0 bits: 5 runs, + 1, + 1 for the last bit 0).
  const Case kCases[] = {{0, 25 + 2}, {105, 25 + 4 + 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.printer_type);
    Job job;
    job.Constant(kParamPrinterType, c.printer_type);
    job.state()->free_mem = 1000;
    job.Collect(0, 0, 8, 1, {{0x81}, {0x42}});
    DownloadCollectionAsPcx(job.state(), 3);
    EXPECT_EQ(job.state()->free_mem, 1000 - c.used);
  }
}

// On a bidirectional port no ESC "##" may reach the printer inside the image: rows 1B, 23, 23
// code each '#' as a run of one, and the memory estimate counts those bytes as sent.
TEST(DownloadCollectionAsPcx, BidirectionalPortImageHoldsNoMonitorMarker) {
  Job job({{"Escapes", "DlGrStart", "<D {ID} {width}x{height}>"}}, true);
  job.Constant(kParamBiDir, 4);
  job.state()->free_mem = 1000;
  job.Collect(0, 0, 8, 1, {{0x1B}, {0x23}, {0x23}});
  EXPECT_EQ(DownloadCollectionAsPcx(job.state(), 3), 1);
  const std::string out = job.Output();
  EXPECT_EQ(out.find("\x1B##"), std::string::npos);
  const Pcx image = StoredImage(out, "<D 3 1x3>");
  EXPECT_EQ(image.rows, (std::vector<Bytes>{{0x1B}, {0x23}, {0x23}}));
  // 25 + ESC alone + two runs of one.
  EXPECT_EQ(job.state()->free_mem, 1000 - 25 - 5);
}

}  // namespace
}  // namespace pella::graphics
