// The direct graphic: the commands and parameters it sends, the row forms of the line command,
// the families chosen by Download, blank blocks, bands and the turn.
#include "driver/graphics/graphic_output.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/core/ink_loss.h"
#include "driver/core/job_output.h"
#include "driver/graphics/encode_pcx.h"
#include "tests/driver/graphics/encoder_test_util.h"
#include "tests/driver/support/test_job.h"

namespace pella::graphics {
namespace {

using pella::test::IniKey;
using pella::test::TestJob;

// A block of InvertGr 1 (blank 0x00) with the given rows of one data byte each.
struct Rows {
  std::vector<unsigned char> bytes;
  GraphicBlock block;
  Rows(std::vector<unsigned char> rows, int width = 8, int x = 10, int y = 20)
      : bytes(std::move(rows)), block{x, y,       width,  static_cast<std::int32_t>(bytes.size()),
                                      1, nullptr, nullptr} {
    block.data = bytes.data();
  }
};

std::vector<IniKey> Escapes(const char* line) {
  return {{"Escapes", "GrStart", "<S {x},{y} {width}x{height} {Size} #{CharNum}>"},
          {"Escapes", "GrEnd", "<E {x},{y} {Size}>"},
          {"Escapes", "GrLine", line},
          {"ConstParams", "InvertGr", "1"}};
}

struct Job : TestJob {
  explicit Job(const char* line, std::vector<IniKey> more = {}, bool bidirectional = false)
      : TestJob(
            [&] {
              std::vector<IniKey> keys = Escapes(line);
              keys.insert(keys.end(), more.begin(), more.end());
              return keys;
            }(),
            bidirectional) {
    state()->job_flags |= driver::kJobInDocument;
  }
};

TEST(EmitDirectGraphic, LineFormsOfTheLineCommand) {
  struct Case {
    const char* name;
    const char* line;
    std::int32_t native;
    std::string expected_rows;
  };
  const Case kCases[] = {
      {"expanded per row", "[{y}:{HEXSTR(Data)}]", 0, "[0:81][1:42][2:00]"},
      {"raw rows", "{Data}", 0, std::string("\x81\x42\x00", 3)},
      {"raw rows with line feeds", "{Data}\\n", 0, std::string("\x81\n\x42\n\x00\n", 6)},
      // Anything more makes it a template again.
      {"template around the data", "{Data}|", 0, std::string("\x81|\x42|\x00|", 6)},
      {"last row first", "[{y}:{HEXSTR(Data)}]", 17, "[2:00][1:42][0:81]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Job job(c.line);
    job.Constant(kParamNativeGrSupport, c.native);
    Rows rows({0x81, 0x42, 0x00});
    EXPECT_EQ(EmitDirectGraphic(job.state(), rows.block), 1);
    EXPECT_EQ(job.Output(), "<S 10,20 8x3 3 #0>" + c.expected_rows + "<E 10,20 3>");
  }
}

TEST(EmitDirectGraphic, TopDownPlacesTheTopAndCountsElements) {
  Job job("[{HEXSTR(Data)}]", {{"ConstParams", "TopDown", "1"}});
  Rows rows({0x01, 0x02});
  EmitDirectGraphic(job.state(), rows.block);
  EmitDirectGraphic(job.state(), rows.block);
  EXPECT_EQ(job.Output(),
            "<S 10,18 8x2 2 #0>[01][02]<E 10,18 2><S 10,18 8x2 2 #1>[01][02]<E 10,18 2>");
  EXPECT_EQ(job.state()->element_count, 2);
}

TEST(OutputGraphicBlock, DownloadModesAndBlankBlocks) {
  struct Case {
    std::int32_t download;
    bool sent;
  };
  const Case kCases[] = {{0, true}, {1, true}, {5, true}, {7, false}, {9, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.download);
    Job job("[{HEXSTR(Data)}]");
    job.Setting(kParamDownload, c.download);
    job.Constant(kParamDownload, c.download);
    Rows rows({0x80});
    EXPECT_EQ(OutputGraphicBlock(job.state(), rows.block), c.sent ? 1 : 0);
    EXPECT_EQ(job.Output().empty(), !c.sent);
  }
  // A blank block goes out only with SendEmptyElements.
  Job job("[{HEXSTR(Data)}]");
  Rows blank({0x00, 0x00});
  EXPECT_EQ(OutputGraphicBlock(job.state(), blank.block), 0);
  EXPECT_EQ(job.Output(), "");
  job.Constant(kParamSendEmptyElements, 1);
  EXPECT_EQ(OutputGraphicBlock(job.state(), blank.block), 1);
  EXPECT_EQ(job.Output(), "<S 10,20 8x2 2 #0>[00][00]<E 10,20 2>");
}

TEST(OutputGraphicBlock, EncodingFiveGoesOutInBands) {
  Job job("[{HEXSTR(Data)}]");
  job.Constant(kParamNativeGrSupport, 5);
  // 100 dots wide: bands of 300000 / 100 = 3000 rows, the first rows placed lowest on the page.
  std::vector<unsigned char> bytes(13 * 6500, 0x00);
  for (std::size_t i = 0; i < bytes.size(); i += 13) bytes[i] = 0x80;
  const GraphicBlock block{10, 20, 100, 6500, 13, nullptr, bytes.data()};
  EXPECT_EQ(OutputGraphicBlock(job.state(), block), 1);
  const std::string out = job.Output();
  std::vector<std::string> starts;
  for (std::size_t at = out.find("<S "); at != std::string::npos; at = out.find("<S ", at + 1))
    starts.push_back(out.substr(at, out.find(' ', at + 3) - at));
  EXPECT_EQ(starts, (std::vector<std::string>{"<S 10,3520", "<S 10,520", "<S 10,20"}));
  EXPECT_NE(out.find("104x3000"), std::string::npos);  // whole bytes of width
  EXPECT_NE(out.find("104x500"), std::string::npos);
}

// The direct graphics of an output made with the Escapes templates: for each, the y, height
// and Size its GrStart announced and the bytes that followed up to its GrEnd, read by the
// announced size.
struct DirectGraphic {
  int y = 0, height = 0, size = 0;
  test::Bytes data;
};

std::vector<DirectGraphic> ReadDirectGraphics(const std::string& out) {
  std::vector<DirectGraphic> graphics;
  for (std::size_t at = 0; at < out.size();) {
    DirectGraphic g;
    int x = 0, width = 0, number = 0;
    if (std::sscanf(out.c_str() + at, "<S %d,%d %dx%d %d #%d>", &x, &g.y, &width, &g.height,
                    &g.size, &number) != 6)
      throw std::runtime_error("no GrStart at " + std::to_string(at));
    const std::size_t data = out.find('>', at) + 1;
    if (out.compare(data + static_cast<std::size_t>(g.size), 3, "<E ") != 0)
      throw std::runtime_error("the data is not as long as its Size");
    g.data.assign(out.begin() + static_cast<std::ptrdiff_t>(data),
                  out.begin() + static_cast<std::ptrdiff_t>(data + g.size));
    at = out.find('>', data + static_cast<std::size_t>(g.size)) + 1;
    graphics.push_back(std::move(g));
  }
  return graphics;
}

TEST(EmitDirectGraphic, EncodingSixteenGoesOutInBandsItsSizeFieldHolds) {
  // Random rows of 512 bytes code to about 585 bytes each: 200 rows need two graphics.
  test::Bitmap bitmap = test::MakeBitmap(test::Pattern::kRandom, 4096, 200);
  for (int top_down = 0; top_down < 2; ++top_down) {
    SCOPED_TRACE(top_down);
    // (A line template, though encoding 16 codes the rows: the loader refuses graphics that
    // would get no data, and the encoding is chosen after loading.)
    Job job("-", {{"ConstParams", "TopDown", top_down ? "1" : "0"}});
    job.Constant(kParamNativeGrSupport, 16);
    job.Setting(kParamNativeGr, 1);
    GraphicBlock block{10, 20, bitmap.width, bitmap.height, bitmap.row_bytes, nullptr, nullptr};
    block.data = bitmap.data.data();
    EXPECT_EQ(EmitDirectGraphic(job.state(), block), 1);
    const std::vector<DirectGraphic> graphics = ReadDirectGraphics(job.Output());
    EXPECT_GE(graphics.size(), 2u);
    std::vector<test::Bytes> rows;
    for (const DirectGraphic& g : graphics) {
      EXPECT_LE(g.size, 0xFFFF);
      // Each band is placed at its own first row (the bottom row when rows run upward).
      const int first = static_cast<int>(rows.size());
      EXPECT_EQ(g.y, top_down ? 20 - first - g.height : 20 + first);
      const std::vector<test::Bytes> band = test::DecodeXorTree(g.data, 512, g.height);
      rows.insert(rows.end(), band.begin(), band.end());
    }
    EXPECT_EQ(rows, test::RowsOf(bitmap, 512));
  }
  // Rows wider than the tree addresses are refused whole, and the page learns its ink was lost.
  test::Bitmap wider = test::MakeBitmap(test::Pattern::kRandom, 4104, 2);
  Job job("-");
  job.Constant(kParamNativeGrSupport, 16);
  job.Setting(kParamNativeGr, 1);
  GraphicBlock block{10, 20, wider.width, wider.height, wider.row_bytes, nullptr, nullptr};
  block.data = wider.data.data();
  EXPECT_EQ(EmitDirectGraphic(job.state(), block), 0);
  EXPECT_EQ(job.Output(), "");
  EXPECT_EQ(job.state()->ink_lost, driver::kInkLostTooWide);
}

// The PCX image of a block as the encoder writes it, with its size and byte sum.
struct PcxImage {
  std::string bytes;
  std::uint16_t sum = 0;
  explicit PcxImage(const GraphicBlock& block) {
    ByteSink sink{&bytes,
                  [](void* context, const unsigned char* data, std::size_t length) {
                    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data),
                                                               length);
                    return true;
                  },
                  false};
    WritePcxImage(&sink, block.data, block.row_bytes, block.width, block.height, true, &sum,
                  PcxJobValues{0, 1});
  }
};

TEST(OutputGraphicBlock, PcxModesSendTheImage) {
  Rows rows({0x81, 0x42, 0x00, 0x18});
  const PcxImage image(rows.block);
  ASSERT_GT(image.bytes.size(), 128u);
  for (std::int32_t download : {2, 6, 8}) {
    SCOPED_TRACE(download);
    Job job("[{HEXSTR(Data)}]");
    job.Setting(kParamDownload, download);
    job.Constant(kParamDownload, download);
    EXPECT_EQ(OutputGraphicBlock(job.state(), rows.block), 1);
    EXPECT_EQ(job.Output(), "<S 10,20 8x4 " + std::to_string(image.bytes.size()) + " #0>" +
                                image.bytes + "<E 10,20 4>");
  }
}

// On a bidirectional port the job filter escapes every ESC "##"; rows 1B, 23, 23 would code as
// those very bytes, so the image must be sent with no marker in it and its announced size must be
// the bytes that follow.
TEST(OutputGraphicBlock, PcxOnABidirectionalPortHoldsNoMonitorMarker) {
  Rows rows({0x1B, 0x23, 0x23});
  Job job("[{HEXSTR(Data)}]", {}, true);
  job.Constant(kParamBiDir, 4);
  job.Setting(kParamDownload, 2);
  job.Constant(kParamDownload, 2);
  EXPECT_EQ(OutputGraphicBlock(job.state(), rows.block), 1);
  const std::string start = "<S 10,20 8x3 ";
  const std::string end = "<E 10,20 3>";
  const std::string out = job.Output();
  ASSERT_EQ(out.substr(0, start.size()), start);
  ASSERT_GE(out.size(), start.size() + end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
  const std::size_t size_end = out.find(" #0>", start.size());
  ASSERT_NE(size_end, std::string::npos);
  const std::string image = out.substr(size_end + 4, out.size() - end.size() - (size_end + 4));
  EXPECT_EQ(out.substr(start.size(), size_end - start.size()), std::to_string(image.size()));
  EXPECT_EQ(image.find("\x1B##"), std::string::npos);
  // The header, then each row's byte: ESC as itself, each '#' as a run of one.
  ASSERT_GT(image.size(), 128u);
  EXPECT_EQ(image.substr(128), std::string("\x1B\xC1#\xC1#", 5));
}

TEST(OutputGraphicBlock, PcxOfType955IsCapturedAndSentWithTheElements) {
  Rows rows({0x81, 0x42});
  const PcxImage image(rows.block);
  Job job("[{HEXSTR(Data)}]", {{"ConstParams", "PrinterType", "955"},
                               {"Escapes", "GrStart", "<S {Color}/{Side}>"},
                               {"Escapes", "DlGrStart", "<D>"},
                               {"Escapes", "DlGrEnd", "<d>"}});
  job.Setting(kParamDownload, 2);
  job.Constant(kParamDownload, 2);
  // A job capture already running keeps its bytes apart from the graphic's.
  driver::InitCapture(&job.state()->capture);
  driver::AppendCapture(&job.state()->capture, "JOB", 3);
  job.state()->element_descriptor.color = 3;
  job.state()->element_descriptor.side = 1;
  EXPECT_EQ(OutputGraphicBlock(job.state(), rows.block), 1);
  const driver::CaptureBuffer& capture = job.state()->capture;
  ASSERT_TRUE(capture.active);
  // The job's bytes, then GrStart (with the element's colour and side) and GrEnd; the image is
  // not among them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(capture.data),
                        static_cast<std::size_t>(capture.length)),
            "JOB<S 3/1><E 10,20 2>");
  driver::FreeCapture(&job.state()->capture);
  job.state()->pass_index = 1;
  driver::FlushCommandQueue(job.state(), 0x20, false);
  EXPECT_EQ(job.Output(), "<D>" + image.bytes + "<d>");
}

TEST(WritePcxChecksumLines, SizeAndComplementedSum) {
  Rows rows({0x81, 0x42, 0x00, 0x18});
  const PcxImage image(rows.block);
  Job job("[{HEXSTR(Data)}]");
  WritePcxChecksumLines(job.state(), rows.block);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%08zX\r\n%04X\r\n", image.bytes.size(),
                static_cast<unsigned>(static_cast<std::uint16_t>(0x10000u - image.sum)));
  EXPECT_EQ(job.Output(), expected);
}

TEST(QueueGraphicRecall, QueuedForThePageEndAndNeverAtANegativePosition) {
  Job job("[{HEXSTR(Data)}]",
          {{"Escapes", "DlGrRecall", "<R {ID} {x},{y} {width}x{height} {xExp}>"}});
  EXPECT_EQ(QueueGraphicRecall(job.state(), -1, 5, 8, 8, 7), 1);
  EXPECT_EQ(QueueGraphicRecall(job.state(), 5, -1, 8, 8, 7), 1);
  EXPECT_EQ(job.state()->element_queue.count, 0);
  EXPECT_NE(QueueGraphicRecall(job.state(), 12, 34, 56, 78, 9), 0);
  EXPECT_EQ(job.Output(), "");
  driver::FlushCommandQueue(job.state(), 0x20, false);
  EXPECT_EQ(job.Output(), "<R 9 12,34 56x78 1>");
}

TEST(OutputGraphicBlock, TurnedBlocksGoOutTurned) {
  Job job("[{HEXSTR(Data)}]", {{"ConstParams", "HWRotGR", "1"}});
  // 8 dots wide, 3 rows: the turned block is 3 dots wide and 16 rows high; its rows start at
  // the row start, so the one data byte of each row holds the turned pixels.
  Rows rows({0x80, 0x00, 0x80});
  EXPECT_EQ(OutputGraphicBlock(job.state(), rows.block), 1);
  std::string expected = "<S 10,20 3x16 16 #0>[A0]";
  for (int i = 1; i < 16; ++i) expected += "[00]";
  EXPECT_EQ(job.Output(), expected + "<E 10,20 16>");
}

TEST(EmitDirectGraphic, MirroredBitRunOriginStandsOnTheLabelPastItsMargins) {
  // Encoding 4's origin record ('!', x, y + 8 x row bytes + ConstPar3) names a place on the
  // label, which holds the page between its margins: the page corner's margins of the turned
  // page's sides move it. Block at 10,20 with one row byte; margins left 3, top 5, right 7,
  // bottom 11 (dots).
  struct Case {
    std::int32_t orientation;
    int x, y;
  };
  const Case kCases[] = {
      {0, 13, 20 + 8 + 5}, {1, 21, 20 + 8 + 3}, {2, 17, 20 + 8 + 11}, {3, 15, 20 + 8 + 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.orientation);
    Job job("-", {{"Escapes", "GrStart", "<"}, {"Escapes", "GrEnd", ">"}});
    job.Constant(kParamNativeGrSupport, 4);
    job.Setting(kParamOrientation, c.orientation);
    job.Setting(kParamLeftMargin, 3);
    job.Setting(kParamTopMargin, 5);
    job.Setting(kParamRightMargin, 7);
    job.Setting(kParamBottomMargin, 11);
    Rows rows({0x80});
    EmitDirectGraphic(job.state(), rows.block);
    const std::string out = job.Output();
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.substr(0, 4), std::string({'<', '!', static_cast<char>(0x80 | c.x),
                                             static_cast<char>(0x80 | c.y)}));
  }
}

TEST(EmitDirectGraphic, MirroredBitRunOriginHoldsExtremeMarginsToItsField) {
  // Margins at the ends of their range neither wrap the origin past the int range nor leave the
  // record's 13-bit fields: the origin stands at the field's largest value, or at 0.
  struct Case {
    std::int32_t margin;
    std::string record;
  };
  const Case kCases[] = {{INT32_MAX, "<!\x7F\xFF\x7F\xFF"}, {INT32_MIN, "<!\x80\x80"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.margin);
    Job job("-", {{"Escapes", "GrStart", "<"}, {"Escapes", "GrEnd", ">"}});
    job.Constant(kParamNativeGrSupport, 4);
    job.Setting(kParamLeftMargin, c.margin);
    job.Setting(kParamTopMargin, c.margin);
    Rows rows({0x80});
    EmitDirectGraphic(job.state(), rows.block);
    EXPECT_EQ(job.Output().substr(0, c.record.size()), c.record);
  }
}

// ---- Graphics stored in printer memory ----

std::vector<IniKey> StoredEscapes() {
  return {{"Escapes", "DlGrStart", "<D {ID} {Size} {width}x{height} #{CharNum}>"},
          {"Escapes", "DlGrLine", "[{Flag}:{HEXSTR(Data)}]"},
          {"Escapes", "DlGrEnd", "<d>"},
          {"Escapes", "DlGrRecall", "<R {ID} {x},{y} {width}x{height}>"}};
}

struct StoredJob : Job {
  explicit StoredJob(std::int32_t download, std::vector<IniKey> more = {})
      : Job("[{HEXSTR(Data)}]", [&] {
          std::vector<IniKey> keys = StoredEscapes();
          keys.insert(keys.end(), more.begin(), more.end());
          return keys;
        }()) {
    Setting(kParamDownload, download);
    Constant(kParamDownload, download);
  }
  // The recalls queued so far, sent.
  std::string Recalls() {
    const std::size_t before = Output().size();
    driver::FlushCommandQueue(state(), 0x20, false);
    return Output().substr(before);
  }
};

TEST(DownloadGraphicRows, StoresRowsAndQueuesTheRecall) {
  StoredJob job(3);
  Rows rows({0x81, 0x81, 0x42});
  EXPECT_NE(OutputGraphicBlock(job.state(), rows.block), 0);
  // A row equal to the one before is flagged, so the line template can send it as a repeat.
  EXPECT_EQ(job.Output(), "<D 0 3 8x3 #0>[0:81][1:81][0:42]<d>");
  EXPECT_EQ(job.Recalls(), "<R 0 10,20 8x3>");
  // While the download flag is set, each graphic is stored anew under a fresh number.
  const std::size_t before = job.Output().size();
  OutputGraphicBlock(job.state(), rows.block);
  // CharNum counts the elements queued before it: the first graphic's recall.
  EXPECT_EQ(job.Output().substr(before), "<D 1 3 8x3 #1>[0:81][1:81][0:42]<d>");
  // With the flag clear, a graphic that has its number is only recalled.
  job.state()->element_descriptor.download_flag = 0;
  const std::size_t stored = job.Output().size();
  job.Recalls();
  OutputGraphicBlock(job.state(), rows.block);
  EXPECT_EQ(job.Output().size(), stored + std::string("<R 1 10,20 8x3>").size());
}

TEST(DownloadGraphicRows, AnEmptyBlockIsNeitherStoredNorRecalled) {
  for (std::int32_t download : {3, 4}) {
    SCOPED_TRACE(download);
    StoredJob job(download);
    job.Constant(kParamSendEmptyElements, 1);
    job.state()->free_mem = 100000;
    Rows rows({0x81});
    rows.block.height = 0;
    EXPECT_EQ(OutputGraphicBlock(job.state(), rows.block), 0);
    rows.block.height = 1;
    rows.block.width = 0;
    EXPECT_EQ(OutputGraphicBlock(job.state(), rows.block), 0);
    EXPECT_EQ(job.Output(), "");
    EXPECT_EQ(job.Recalls(), "");
    EXPECT_EQ(job.state()->object_numbers.next_number, 0);
  }
}

TEST(GetGraphicObjectNumber, GrMaxCountAndTheFirstGraphic) {
  StoredJob job(3, {{"TavoInfo", "GrMaxCount", "2"}});
  driver::DeviceState* state = job.state();
  EXPECT_EQ(GetGraphicObjectNumber(state), 0);
  // The graphic that brings the counter up to GrMaxCount is refused, memory marked exhausted,
  // and no recall is queued for it.
  state->free_mem = 1000;
  Rows rows({0x81});
  EXPECT_EQ(OutputGraphicBlock(state, rows.block), -1);
  EXPECT_EQ(state->free_mem, -1);
  EXPECT_EQ(job.Recalls(), "");
  // A job whose first graphic has no number and its flag clear gets one without the test.
  StoredJob fresh(3, {{"TavoInfo", "GrMaxCount", "1"}});
  fresh.state()->element_descriptor.download_flag = 0;
  EXPECT_EQ(GetGraphicObjectNumber(fresh.state()), 0);
  EXPECT_EQ(fresh.state()->element_descriptor.download_flag, 1);
}

TEST(DownloadPcxGraphic, SentOnlyWhenItFitsThePrinterMemory) {
  Rows rows({0x81, 0x42, 0x00, 0x18});
  const PcxImage image(rows.block);
  StoredJob job(4);
  job.state()->free_mem = static_cast<std::int32_t>(image.bytes.size());
  // Not above the size: nothing is stored, memory is marked exhausted, the recall still goes.
  OutputGraphicBlock(job.state(), rows.block);
  EXPECT_EQ(job.Output(), "");
  EXPECT_EQ(job.state()->free_mem, -1);
  EXPECT_EQ(job.Recalls(), "<R 0 10,20 8x4>");
  StoredJob roomy(4, {{"Escapes", "DlGrStart", "<D {ID} {Size} {width}x{height}>"}});
  roomy.state()->free_mem = 10000;
  OutputGraphicBlock(roomy.state(), rows.block);
  EXPECT_EQ(roomy.Output(),
            "<D 0 " + std::to_string(image.bytes.size()) + " 8x4>" + image.bytes + "<d>");
  EXPECT_EQ(roomy.state()->free_mem, 10000 - static_cast<std::int32_t>(image.bytes.size()));
}

TEST(OutputGraphicBlock, CommandFamilyByDownloadAndEncoding) {
  struct Case {
    std::int32_t download;
    std::int32_t native;
    std::int32_t native_gr;
    const char* templates;  // the command templates sent, by id
  };
  const Case kCases[] = {
      {0, 0, 0, "26 28 27"}, {1, 2, 0, "26 27"}, {5, 0, 0, "26 28 27"}, {2, 0, 0, "26 27"},
      {6, 0, 0, "26 27"},    {8, 0, 0, "26 27"}, {3, 0, 0, "7 11 8"},   {3, 1, 1, "7 8"},
      {3, 11, 0, "7 8"},     {4, 0, 0, "7 8"},   {4, 1, 1, "7 8"},      {4, 7, 1, "7 8"},
      {4, 7, 0, "7 8"},      {7, 0, 0, ""},      {9, 0, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Download " << c.download << ", encoding " << c.native
                                    << ", NativeGr " << c.native_gr);
    StoredJob job(c.download, {{"Escapes", "GrStart", "<26>"},
                               {"Escapes", "GrEnd", "<27>"},
                               {"Escapes", "GrLine", "<28>"},
                               {"Escapes", "DlGrStart", "<7>"},
                               {"Escapes", "DlGrEnd", "<8>"},
                               {"Escapes", "DlGrLine", "<11>"}});
    job.Constant(kParamNativeGrSupport, c.native);
    job.Setting(kParamNativeGr, c.native_gr);
    job.state()->free_mem = 100000;
    Rows rows({0x81});
    OutputGraphicBlock(job.state(), rows.block);
    std::string ids;
    const std::string out = job.Output();
    for (std::size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
      const std::size_t end = out.find('>', at);
      const std::string id = out.substr(at + 1, end - at - 1);
      if (end == std::string::npos || id.empty() ||
          id.find_first_not_of("0123456789") != std::string::npos)
        continue;
      ids += (ids.empty() ? "" : " ") + id;
    }
    EXPECT_EQ(ids, c.templates);
  }
}

}  // namespace
}  // namespace pella::graphics
