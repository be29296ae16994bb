// The element queue: one record per pass, flushes by class mask and pass, what a flush keeps,
// the element counts, and line-text mode.
#include "driver/core/element_queue.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/ink_loss.h"
#include "driver/ddi/page_sequencing.h"
#include "tests/driver/support/test_job.h"

namespace pella::driver {
namespace {

using test::TestJob;

struct QueueJob : TestJob {
  QueueJob() { state()->job_flags |= kJobInDocument; }
  // Queues a free text (a template) with the class flags.
  int Queue(std::uint32_t flags, const char* text, int id = kTemplateRect) {
    return QueueCommand(state(), id, flags, text);
  }
  std::string Flush(std::uint32_t mask, bool include_stored = false) {
    std::size_t before = Output().size();
    FlushCommandQueue(state(), mask, include_stored);
    return Output().substr(before);
  }
  int Queued() { return PtrArrayCount(&state()->element_queue); }
};

TEST(ElementQueue, OneRecordPerPassAndAFlushSendsItsPassOnly) {
  QueueJob job;
  job.Constant(kParamPassesRequired, 3);
  job.state()->pass_index = 2;
  EXPECT_NE(job.Queue(kClassText, "<T{PassCount}>"), 0);
  EXPECT_EQ(job.state()->pass_index, 2);  // restored
  ASSERT_EQ(job.Queued(), 3);
  for (int i = 0; i < 3; ++i) {
    auto* record = static_cast<QueuedCommand*>(PtrArrayGet(&job.state()->element_queue, i));
    EXPECT_EQ(record->pass, static_cast<std::uint32_t>(i));
    EXPECT_EQ(record->class_flags, kClassText);
  }
  job.state()->pass_index = 1;
  EXPECT_EQ(job.Flush(kClassText), "<T1>");
}

TEST(ElementQueue, MasksSelectByClassBitAndStoredFormBit) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::uint32_t mask;
    bool sent;
  };
  const Case kCases[] = {
      {"a box by the barcode bit", kClassBox, kClassBarcode, true},
      {"a box by the text bit", kClassBox, kClassText, true},
      {"a line by the graphic mask", kClassLine, kClassGraphic, false},
      {"every class but inverse areas", kClassEllipse, 0xCF, true},
      {"an inverse area by 0xCF", kClassInverse, 0xCF, false},
      {"a stored record by a mask without 0x100", kClassStoredForm | kClassText, kClassText, false},
      {"a stored record by 0x1FF", kClassStoredForm | kClassText, 0x1FF, true},
      {"a plain record by 0x1FF", kClassText, 0x1FF, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    QueueJob job;
    job.Queue(c.flags, "<E>");
    EXPECT_EQ(job.Flush(c.mask), c.sent ? "<E>" : "");
  }
}

TEST(ElementQueue, WhatAFlushKeepsQueued) {
  struct Case {
    const char* what;
    std::int32_t passes;
    std::int32_t advanced_dialog;
    bool application;
    std::uint32_t flags;
    bool include_stored;
    int left;
  };
  const Case kCases[] = {
      {"one pass: kept until the memory reset", 1, 0, false, kClassText, false, 1},
      {"no pass count: removed", 0, 0, false, kClassText, false, 0},
      {"family 241: removed", 1, 241, false, kClassText, false, 0},
      {"the label application: removed", 1, 0, true, kClassText, false, 0},
      {"a stored record without includeStored: kept", 0, 0, false, kClassStoredForm | kClassText,
       false, 1},
      {"a stored record with includeStored: removed", 0, 0, false, kClassStoredForm | kClassText,
       true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    QueueJob job;
    job.Constant(kParamPassesRequired, c.passes);
    job.Constant(kParamAdvancedDlg, c.advanced_dialog);
    if (c.application) job.state()->devmode[kDevmodeTrailerMode] = 3;
    job.Queue(c.flags, "<E>");
    EXPECT_EQ(job.Flush(0x1FF & (c.flags | kClassMask), c.include_stored), "<E>");
    EXPECT_EQ(job.Queued(), c.left);
  }
  // The memory reset drops everything, stored records included; DropQueuedCommands(false)
  // keeps stored ones.
  QueueJob job;
  job.Queue(kClassText, "<A>");
  job.Queue(kClassStoredForm | kClassText, "<B>");
  EXPECT_EQ(DropQueuedCommands(job.state(), false), 1);
  EXPECT_EQ(job.Queued(), 1);
  ClearPrinterMemory(job.state(), 1);
  EXPECT_EQ(job.Queued(), 0);
}

TEST(ElementQueue, CountsElementsButNotTextOrBarcodes) {
  QueueJob job;
  job.Queue(kClassBox, "<R>", kTemplateRect);
  job.Queue(kClassStoredForm | kClassBox, "<R>", kTemplateRect);
  job.Queue(kClassText, "<T>", kTemplateText);
  job.Queue(kClassBarcode, "<B>", kTemplateBarcode);
  EXPECT_EQ(job.state()->element_count, 1);
  EXPECT_EQ(job.state()->stored_element_count, 1);
  // CharNum sees the elements before this one.
  job.Queue(kClassLine, "{CharNum}", kTemplateHorzLine);
  EXPECT_EQ(job.Flush(kClassLine), "2");
}

TEST(ElementQueue, AFailedExpansionQueuesNothing) {
  QueueJob job;
  EXPECT_EQ(job.Queue(kClassText, "{1 +}"), 0);
  EXPECT_EQ(job.Queued(), 0);
  EXPECT_EQ(job.state()->element_count, 0);
}

TEST(ElementQueue, ParseLineMarker) {
  struct Case {
    const char* text;
    int value;
  };
  const Case kCases[] = {
      {"#!#064rest", 64}, {"#!#065rest", 0}, {"#!#000", 0}, {"#!#007", 7},
      {"#!#07", 0},       {"#!#0a7", 0},     {"!#!007", 0}, {"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(ParseLineMarker(reinterpret_cast<const unsigned char*>(text.data()),
                              static_cast<std::int64_t>(text.size())),
              c.value);
  }
}

// ---- Line-text mode ----

// A line-text record: the six slots, the font-select sequence and the text.
std::string LineRecord(int x, int y, int advance, int height, int char_width, int font,
                       const std::string& select, const std::string& text) {
  char slots[40];
  std::snprintf(slots, sizeof slots, "%5d%5d%5d%5d%5d%4d", x, y, advance, height, char_width, font);
  return std::string(slots) + select + '\0' + text + '\0';
}

struct LineTextJob : QueueJob {
  LineTextJob() {
    Constant(kParamDownload, kDownloadLineText);
    state()->definition->default_font_height = 0;
  }
  void Add(const std::string& record, std::uint32_t flags = kClassText) {
    QueueCommandBytes(state(), flags, 0, record.data(), static_cast<std::uint32_t>(record.size()));
  }
};

TEST(LineText, TextRecordsPrintByLineThenColumn) {
  LineTextJob job;
  job.Add(LineRecord(100, 50, 30, 10, 10, 1, "<F1>", "right"));
  job.Add(LineRecord(10, 50, 30, 10, 10, 1, "<F1>", "left"));
  job.Add(LineRecord(0, 50, 10, 10, 10, 1, "<F1>", "x"));
  job.Add(LineRecord(2990, 49, 10, 10, 10, 1, "<F1>", "above"));
  EXPECT_EQ(job.Flush(kClassText), "");  // only a mask with 0x100 prints
  std::string out = job.Flush(0x1FF);
  // y 49 x 2990 sorts before y 50 x 0; the same line in x order.
  EXPECT_LT(out.find("above"), out.find("x"));
  EXPECT_LT(out.find("x"), out.find("left"));
  EXPECT_LT(out.find("left"), out.find("right"));
  EXPECT_EQ(job.Queued(), 0);
  EXPECT_EQ(job.state()->definition->default_font_height, 11);  // the defaults were applied
}

TEST(LineText, GoldenLinesOnACommonPrinter) {
  LineTextJob job;
  job.Add(LineRecord(20, 11, 30, 11, 10, 1, "<F1>", "ab"));
  job.Add(LineRecord(60, 11, 30, 11, 10, 2, "<F2>", "cd"));
  std::string out = job.Flush(0x1FF);
  // Lines start at y = -11: one default line brings y to 0, where y 11 is the current line;
  // blanks up to column 20; the font change starts a new line though the record's y is 11.
  EXPECT_EQ(out,
            "\x1b"
            "A01\r\n<F1>  ab\r\n<F2>      cd\r\n");
}

TEST(LineText, ZeroWidthsAndNegativeHeightsNeitherDivideNorLoop) {
  LineTextJob job;
  job.Add(LineRecord(50, 30, 0, -5, 0, 1, "<F>", "z"));
  job.Add(LineRecord(-9999, -9999, -9999, -9999, -9999, 1, "<F>", "w"));
  job.Add(std::string(28, '9'));             // too short to take part
  job.Add("#!#050" + std::string(30, ' '));  // its marker claims more bytes than it has
  std::string out = job.Flush(0x1FF);
  EXPECT_NE(out.find('z'), std::string::npos);
  EXPECT_NE(out.find('w'), std::string::npos);
}

TEST(LineText, PrefixesAndSuffixMarkersAreSent) {
  LineTextJob job;
  std::string record =
      "#!#008"
      "PP" +
      LineRecord(0, 0, 10, 11, 10, 1, "<F>", "t") +
      "#!#009"
      "SUFFIXTAIL";
  job.Add(record);
  std::string out = job.Flush(0x1FF);
  EXPECT_NE(out.find("#!#008PP"), std::string::npos);
  EXPECT_NE(out.find("t#!#009SUF"), std::string::npos);
  EXPECT_EQ(out.find("TAIL"), std::string::npos);
}

// The line printer (type 410) with encoding 8, a page of 12 rows, and one collected graphic of
// two rows at row 2 whose rows hold `row`; then a text line at row 6, flushed.
std::string FlushLinePrinterPage(LineTextJob& job, const std::vector<unsigned char>& row) {
  const int row_bytes = static_cast<int>(row.size());
  job.Constant(kParamPrinterType, 410);
  job.Constant(kParamNativeGrSupport, 8);
  job.Setting(kParamPageHeight, 12);
  job.state()->current_surface = job.Surface(8 * row_bytes, 12);
  auto* rows = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, 2 * row.size()));
  std::memcpy(rows, row.data(), row.size());
  for (std::size_t i = 0; i < row.size(); ++i) rows[row.size() + i] = row[i] ^ 0xF0;
  job.state()->collected_graphics.rows[0] =
      CollectedGraphic{0, 2, 8 * row_bytes, 2, row_bytes, rows};
  job.state()->collected_graphics.count = 1;
  job.Add(LineRecord(0, 6, 10, 5, 10, 1, "<F>", "t"));
  const std::string out = job.Flush(0x1FF);
  FreeCollectedGraphics(job.state());
  return out;
}

TEST(LineText, TheLinePrinterSendsTheCollectedGraphicsBetweenItsLines) {
  // The line printer prints the page's graphic rows between text lines in its raster encoding;
  // with encoding 8 the rows come from the label's collected graphics.
  LineTextJob job;
  const std::string out = FlushLinePrinterPage(job, {0xAA, 0x55});
  // Rows 0-5 before the line: two rows fed, one ESC "v" band of the collection's two rows
  // (PackBits literals of two bytes each), two rows fed; then the line.
  const std::string rows_0_to_5 =
      std::string("\x1bJ\x02\x1bv\x02\x02\x01\xAA\x55\x01\x5A\xA5\x1bJ\x02", 16);
  const std::size_t at = out.find(rows_0_to_5 + "<F>t");
  ASSERT_NE(at, std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(out.find('\x1b'), at);  // nothing of the page before them
  EXPECT_EQ(job.state()->ink_lost, 0u);
}

TEST(LineText, CollectedRowsTooLongForTheBandCommandFailThePage) {
  // ESC "v" names a row's length in one byte: a collection 2080 dots (260 bytes) wide cannot be
  // printed with it. Its rows are fed as paper so that the line below keeps its place, and the
  // page is marked as having lost ink, so that its DrvSendPage fails.
  LineTextJob job;
  const std::string out = FlushLinePrinterPage(job, std::vector<unsigned char>(260, 0xAA));
  EXPECT_NE(out.find("<F>t"), std::string::npos);
  EXPECT_EQ(out.find("\x1bv"), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(job.state()->ink_lost, kInkLostTooWide);
}

}  // namespace
}  // namespace pella::driver
