// Document and page sequencing through the DDI hooks, on a definition whose templates are
// literal markers: the golden streams of a blank page and of two pages with every user escape,
// elements against raster bands, passes, counters, failed output, printer memory and the ink
// box of one-graphic printers.
#include "driver/ddi/page_sequencing.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/ink_loss.h"
#include "driver/core/job_output.h"
#include "driver/ddi/ddi_hooks.h"
#include "tests/driver/support/test_job.h"
#include "win/standin.h"

namespace pella::driver {
namespace {

using test::IniKey;
using test::TestJob;

const std::vector<IniKey> kMarkers = {
    {"ConstParams", "MinHBlockSize", "8"},
    {"ConstParams", "MinVBlockSize", "8"},
    {"Escapes", "StartDoc", "<SD>"},
    {"Escapes", "StartDoc2", "<SD2>"},
    {"Escapes", "EndDoc", "<ED>"},
    {"Escapes", "ClearPrinter", "<CLR>"},
    {"Escapes", "StartPage", "<SP{PageNum}>"},
    {"Escapes", "EndPage", "<EP{PageNum}>"},
    {"Escapes", "BeforeGraphic", "<BG>"},
    {"Escapes", "AfterGraphic", "<AG>"},
};

std::vector<IniKey> With(std::vector<IniKey> changes) {
  std::vector<IniKey> keys = kMarkers;
  keys.insert(keys.end(), changes.begin(), changes.end());
  return keys;
}

// A job on a 64 x 32-dot page.
struct PageJob : TestJob {
  explicit PageJob(const std::vector<IniKey>& changes = kMarkers) : TestJob(changes) {
    Setting(kParamPageWidth, 64);
    Setting(kParamPageHeight, 32);
    Setting(kParamQuantity, 1);
    surface = Surface(64, 32);
  }
  bool StartDoc() { return DrvStartDoc(surface, name.data(), 1) != 0; }
  // One page through the engine's calls; `draw` runs between DrvStartPage and DrvSendPage.
  bool Page(const std::function<void()>& draw = {}) {
    if (!DrvStartPage(surface)) return false;
    if (draw) draw();
    // The n-th allocation of the page's output fails (this page only).
    if (fail_allocation > 0) PlatformFailAllocation(fail_allocation);
    const bool sent = DrvSendPage(surface) != 0;
    if (fail_allocation > 0) {
      allocations = PlatformAllocationCount();
      PlatformFailAllocation(0);
    }
    fail_allocation = 0;
    return sent;
  }
  bool EndDoc() { return DrvEndDoc(surface, 0) != 0; }
  // Native graphics mode 4: the page's elements go before its raster bands.
  void SendElementsFirst() {
    Constant(kParamNativeGrSupport, 4);
    Setting(kParamNativeGr, 1);
  }
  // Queues an element as the element code does: the document and page started first.
  void Element(std::uint32_t flags, const char* text) {
    EnsureDocumentStarted(state());
    QueueCommand(state(), kTemplateRect, flags, text);
  }

  SURFOBJ* surface = nullptr;
  std::u16string name = u"Shipping label";
  long fail_allocation = 0;
  long allocations = 0;  // made by the last page that had one fail
};

TEST(PageSequencing, ABlankPageGetsTheWholeFrame) {
  PageJob job;
  EXPECT_TRUE(job.StartDoc());
  EXPECT_TRUE(job.Page());
  EXPECT_TRUE(job.EndDoc());
  EXPECT_EQ(job.Output(), "<SD><SD2><CLR><SP0><BG><AG><EP0><ED>");
  EXPECT_STREQ(job.state()->document_name_ansi, "Shipping label");
}

TEST(PageSequencing, TwoPagesWithEveryUserEscape) {
  PageJob job;
  test::TempDir files;
  std::string file = platform::ToWindowsPath(files.Write("eep.prn", "[eep-file]"));
  // Modes 0 (nothing), 1 (a file), 2 (a template) and 3 (the text).
  job.UserEscape(236, 244, 3, "[esd]");
  job.UserEscape(238, 324, 2, "[eed{PageNum}]");
  job.UserEscape(240, 404, 2, "[esp{PageNum}]");
  job.UserEscape(242, 484, 1, file);
  job.UserEscape(564, 572, 3, "[esa]");
  job.UserEscape(566, 652, 0, "[never]");
  job.UserEscape(568, 732, 3, "[ese]");
  job.UserEscape(570, 812, 2, "[eee]");
  job.Setting(kParamQuantity, 3);
  EXPECT_TRUE(job.StartDoc());
  EXPECT_TRUE(job.Page());
  EXPECT_TRUE(job.Page());
  EXPECT_EQ(job.state()->page_num, 6);  // Quantity 3, two pages
  EXPECT_TRUE(job.EndDoc());
  EXPECT_EQ(job.Output(),
            "[esd]<SD><SD2>[esa]"
            "<CLR>[esp0]<SP0>[ese]<BG><AG>[eee]<EP0>[eep-file]"
            "<CLR>[esp3]<SP3>[ese]<BG><AG>[eee]<EP3>[eep-file]"
            "<ED>[eed6]");
}

TEST(PageSequencing, UserEscapesByNumberAndMode) {
  PageJob job;
  job.state()->job_flags |= kJobInDocument;
  job.UserEscape(236, 244, 3, "X");
  EXPECT_EQ(SendUserEscape(job.state(), 1), 1);
  EXPECT_EQ(job.Output(), "X");
  job.UserEscape(236, 244, 4, "Y");  // no such mode
  EXPECT_EQ(SendUserEscape(job.state(), 1), 0);
  EXPECT_EQ(SendUserEscape(job.state(), 0), 0);
  EXPECT_EQ(SendUserEscape(job.state(), 9), 0);
  // A text of all 80 characters has no terminator; it is sent whole and no further.
  job.UserEscape(568, 732, 3, std::string(80, 'e'));
  EXPECT_EQ(SendUserEscape(job.state(), 7), 1);
  EXPECT_EQ(job.Output(), "X" + std::string(80, 'e'));
}

TEST(PageSequencing, ElementsAfterTheBandsOrBefore) {
  auto run = [](bool elements_first) {
    PageJob job;
    if (elements_first) job.SendElementsFirst();
    job.StartDoc();
    job.Page([&] {
      job.Element(kClassInverse, "<I>");
      job.Element(kClassText, "<T>");
      job.Element(kClassStoredForm | kClassText, "<S>");
      job.Element(kClassGraphic, "<G>");
    });
    job.EndDoc();
    return job.Output();
  };
  // Graphics first, inverse areas last, records drawn into the stored form in between.
  EXPECT_EQ(run(false), "<SD><SD2><CLR><SP0><BG><AG><G><T><S><I><EP0><ED>");
  EXPECT_EQ(run(true), "<SD><SD2><CLR><SP0><G><T><S><I><BG><AG><EP0><ED>");
}

TEST(PageSequencing, EveryPassGetsItsElementsAndTheEscapesGoOutOncePerPage) {
  PageJob job(With({{"Escapes", "EndPage", "<EP{PassCount}>"}}));
  job.Constant(kParamPassesRequired, 2);
  job.UserEscape(240, 404, 3, "[esp]");
  job.UserEscape(568, 732, 3, "[ese]");
  job.UserEscape(570, 812, 3, "[eee]");
  job.UserEscape(242, 484, 3, "[eep]");
  job.StartDoc();
  job.Page([&] {
    job.Element(kClassInverse, "<I{PassCount}>");
    job.Element(kClassText, "<T{PassCount}>");
  });
  EXPECT_EQ(job.state()->page_num, 1);
  job.Page([&] { job.Element(kClassText, "<U{PassCount}>"); });
  EXPECT_EQ(job.state()->page_num, 2);
  EXPECT_EQ(job.Output(),
            "<SD><SD2><CLR>[esp]<SP0>[ese]<BG><AG><T0><I0><EP0><T1><I1>[eee]<EP1>[eep]"
            "<CLR>[esp]<SP1>[ese]<BG><AG><U0><EP0><U1>[eee]<EP1>[eep]");
}

TEST(PageSequencing, AFailedWriteIsReportedAtTheNextPageAndEndOfDocument) {
  PageJob job;
  EXPECT_TRUE(job.StartDoc());
  platform::FailWritePrinter(job.printer(), 4);  // <SP0> fails
  EXPECT_FALSE(job.Page());
  EXPECT_EQ(job.Output(), "<SD><SD2><CLR>");
  EXPECT_FALSE(DrvStartPage(job.surface));
  EXPECT_FALSE(job.EndDoc());
  // The next job starts clean.
  EXPECT_TRUE(IsOutputWriteOk(job.state()));
  EXPECT_TRUE(job.StartDoc());
  EXPECT_TRUE(job.Page());
  EXPECT_TRUE(job.EndDoc());
  EXPECT_EQ(job.Output(), "<SD><SD2><CLR><SD><SD2><CLR><SP0><BG><AG><EP0><ED>");
}

TEST(PageSequencing, OutOfPrinterMemoryStillEndsTheRasterPart) {
  for (bool elements_first : {false, true}) {
    SCOPED_TRACE(elements_first);
    PageJob job;
    if (elements_first) job.SendElementsFirst();
    job.StartDoc();
    job.Page([&] {
      EnsureDocumentStarted(job.state());
      job.state()->free_mem = -1;  // a graphic used up the printer's memory
    });
    EXPECT_EQ(job.Output(), "<SD><SD2><CLR><SP0><BG><AG><EP0>");
  }
}

TEST(PageSequencing, APageLowerThanABlockSendsNothing) {
  PageJob job;
  job.Setting(kParamPageHeight, 5);
  job.StartDoc();
  EXPECT_TRUE(job.Page());
  EXPECT_EQ(job.state()->page_state, kPageNothing);
  EXPECT_EQ(job.Output(), "");
}

TEST(PageSequencing, AResetKeepsTheDocumentGoing) {
  PageJob job;
  job.StartDoc();
  job.Page();
  job.state()->job_flags |= kJobAfterReset;  // as DrvResetPDEV leaves the new state
  job.name = u"Other";
  EXPECT_TRUE(job.StartDoc());
  EXPECT_EQ(job.state()->page_num, 1);
  EXPECT_STREQ(job.state()->document_name_ansi, "Shipping label");
  job.Page();
  job.EndDoc();
  EXPECT_EQ(job.Output(), "<SD><SD2><CLR><SP0><BG><AG><EP0><CLR><SP1><BG><AG><EP1><ED>");
}

TEST(PageSequencing, FreeMemoryEstimate) {
  PageJob job;
  job.Setting(kParamMCSlotType1, 8);
  job.Setting(kParamMCSlotSize1, 512);
  ClearPrinterMemory(job.state(), 1);
  EXPECT_EQ(job.state()->free_mem, 512 * 1024);
  // Printers that keep the page image in the same memory: 12 KB and 103 bytes per row less.
  job.Constant(kParamPrinterType, 420);
  job.Setting(kParamPageHeight, 1000);
  ClearPrinterMemory(job.state(), 1);
  EXPECT_EQ(job.state()->free_mem, 397 * 1024);
  job.Setting(kParamPageHeight, 9000);
  ClearPrinterMemory(job.state(), 1);
  EXPECT_EQ(job.state()->free_mem, 0);
}

TEST(InkBox, BoxHoldsEveryRowOfInk) {
  struct Case {
    const char* what;
    int first, last;  // rows with ink
    Rect box;
  };
  const Case kCases[] = {
      {"rows 100 to 150", 100, 150, {8 * 2, 100, 8 * 4, 151}},
      {"500 rows from row 0: all of them", 0, 499, {8 * 2, 0, 8 * 4, 500}},
      {"no ink", -1, -1, {64, 600, 0, 0}},
  };
  const int stride = 8, rows = 600;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bits(stride * rows, 0xFF);
    for (int r = c.first; r >= 0 && r <= c.last; ++r) bits[r * stride + 3] = 0x7F;
    Rect box{64, 600, 0, 0};
    FindInkBoundingBox(bits.data(), stride, 64, rows, 0, &box);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
  }
}

TEST(InkBox, RowExtentsAreEvenBytes) {
  const unsigned char white[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const unsigned char middle[6] = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF};
  const unsigned char first[6] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(RowInkExtent(white, 6), 0u);
  EXPECT_EQ(RowInkExtent(middle, 6), 2u | 4u << 16);
  EXPECT_EQ(RowInkExtent(first, 6), 0u | 2u << 16);
}

// Graphic templates: each graphic announces its place and rows, and each row is one '.'.
const std::vector<IniKey> kGraphicTemplates = {
    {"Escapes", "GrStart", "<GS {x},{y} {width}x{height}>"},
    {"Escapes", "GrLine", "."},
    {"Escapes", "GrEnd", "<GE>"}};

// A one-graphic printer with the graphic templates.
std::vector<IniKey> OneGraphicPrinter() {
  std::vector<IniKey> keys = With(kGraphicTemplates);
  keys.push_back({"TavoInfo", "GrMaxCount", "1"});
  return keys;
}

TEST(InkBox, AOneGraphicPrinterSendsThePagesInkOnce) {
  // The box around the ink is the page's one graphic (aligned to the 8-dot blocks), and no
  // AfterGraphic follows it.
  PageJob job(OneGraphicPrinter());
  job.StartDoc();
  job.Page([&] {
    job.bits()[10 * 8 + 1] = 0x00;
    job.bits()[20 * 8 + 2] = 0x00;
  });
  EXPECT_EQ(job.state()->ink_box.top, 10);
  EXPECT_EQ(job.state()->ink_box.bottom, 21);
  EXPECT_EQ(job.Output(),
            "<SD><SD2><CLR><SP0><BG><GS 0,8 32x16>" + std::string(16, '.') + "<GE><EP0>");
}

TEST(InkBox, AOneGraphicPrinterSendsInkFarBelowItsFirstRow) {
  // Ink on rows 0 to 499: the page's one graphic holds all of it (in whole 8-row blocks).
  PageJob job(OneGraphicPrinter());
  job.Setting(kParamPageHeight, 600);
  job.surface = job.Surface(64, 600);
  job.StartDoc();
  job.Page([&] {
    for (int row = 0; row < 500; ++row) job.bits()[row * 8 + 1] = 0x00;
  });
  EXPECT_EQ(job.Output(),
            "<SD><SD2><CLR><SP0><BG><GS 0,0 16x504>" + std::string(504, '.') + "<GE><EP0>");
}

// Ink the printer's commands cannot carry fails the page's DrvSendPage with the reason; the
// page's commands still go out whole, and the next page starts clean.
TEST(InkLoss, ThePageFailsWithTheReason) {
  struct Case {
    const char* what;
    std::vector<IniKey> changes;
    int page_width;
    std::function<void(PageJob&)> prepare;
    DWORD reason;
  };
  const Case kCases[] = {
      {"encoding 16 addresses rows of at most 4096 dots",
       {{"ConstParams", "NativeGrSupport", "16"}, {"Defaults", "NativeGr", "1"}},
       4104,
       {},
       kInkLostTooWide},
      {"encoding 16 without NativeGr in the job, and no line template",
       {{"ConstParams", "NativeGrSupport", "16"},
        {"Defaults", "NativeGr", "1"},
        {"Escapes", "GrLine", ""}},
       64,
       [](PageJob& job) { job.Setting(kParamNativeGr, 0); },
       kInkLostNoGraphicData},
      {"strips of MinBuffer bytes hold no row of the page",
       {{"ConstParams", "Optimize", "3"}, {"ConstParams", "MinBuffer", "7"}},
       64,
       {},
       kInkLostTooWide},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<IniKey> keys = With(kGraphicTemplates);
    keys.insert(keys.end(), c.changes.begin(), c.changes.end());
    PageJob job(keys);
    job.Setting(kParamPageWidth, c.page_width);
    job.surface = job.Surface(c.page_width, 32);
    if (c.prepare) c.prepare(job);
    ASSERT_TRUE(job.StartDoc());
    SetLastError(0);
    const int row_bytes = static_cast<int>(job.surface->lDelta);
    EXPECT_FALSE(job.Page([&] { job.bits()[5 * row_bytes + 1] = 0x00; }));
    EXPECT_EQ(GetLastError(), c.reason);
    // The page ended as every page does, and a blank page after it prints.
    EXPECT_NE(job.Output().find("<EP0>"), std::string::npos);
    EXPECT_TRUE(job.Page());
  }
}

TEST(InkLoss, AGridBlockCopyThatCannotBeMadeFailsThePage) {
  // Grid blocks (Optimize 1) narrower than the page's rows go out as copies of their own rows.
  // Each allocation of the page is made to fail in turn: the one of the block's copy leaves the
  // block unsent and fails the page with that reason.
  std::vector<IniKey> keys = With(kGraphicTemplates);
  keys.push_back({"ConstParams", "Optimize", "1"});
  bool reported = false;
  for (long nth = 1; nth < 64 && !reported; ++nth) {
    PageJob job(keys);
    ASSERT_TRUE(job.StartDoc());
    job.fail_allocation = nth;
    SetLastError(0);
    const bool sent = job.Page([&] { job.bits()[5 * 8 + 1] = 0x00; });
    if (!sent && GetLastError() == kInkLostNoMemory) {
      reported = true;
      EXPECT_EQ(job.Output().find("<GS"), std::string::npos) << testing::PrintToString(job.Output());
    }
    if (job.allocations < nth) break;  // no allocation failed
  }
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace pella::driver

