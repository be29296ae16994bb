// Tests of the stock papers: the one-time import of the paper file into the printer's data and
// the stored bytes, reading back with bad values, the paper codes of a device mode (stocks,
// spooler forms, user-defined size), the clamps and unprintable-area modes, and the maximum
// label height.
#include "common/definitions/stock_papers.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "tests/common/definitions/definition_test_support.h"
#include "tests/platform/spooler/spooler_fixture.h"
#include "tests/support/fixture_build_defines.h"
#include "win/profile.h"

namespace pella {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A definition made by hand: its constants, card slots and stock list set directly.
class HandDefinition {
 public:
  explicit HandDefinition(HANDLE printer = nullptr) : d_(std::make_unique<PrinterDefinition>()) {
    StockPaperListInit(&d_->stock_papers);
    d_->printer = printer;
  }
  ~HandDefinition() { StockPaperListFree(&d_->stock_papers); }
  HandDefinition& Constant(int id, std::int32_t value) {
    d_->resolution.printer_constants[id - kPrinterConstantFirst] = value;
    return *this;
  }
  HandDefinition& SlotFlags(int slot, std::int32_t flags) {
    d_->memory_card_slots[slot].flags = flags;
    return *this;
  }
  // Stock papers named "Stock 1", "Stock 2", ... of width 100 n and height 50 n.
  void Stocks(int count) {
    d_->stock_papers.paper_count = count;
    ASSERT_EQ(StockPaperListAlloc(&d_->stock_papers), 1);
    for (int i = 0; i < count; ++i) {
      StockPaper& p = d_->stock_papers.papers[i];
      std::snprintf(p.name, sizeof p.name, "Stock %d", i + 1);
      p.width = static_cast<std::int16_t>(100 * (i + 1));
      p.height = static_cast<std::int16_t>(50 * (i + 1));
    }
  }
  PrinterDefinition* get() const { return d_.get(); }

 private:
  std::unique_ptr<PrinterDefinition> d_;
};

std::int32_t Get16(const Bytes& b, std::size_t offset) {
  return static_cast<std::int16_t>(b[offset] | (b[offset + 1] << 8));
}
void Put16(Bytes& b, std::size_t offset, std::int32_t value) {
  b[offset] = static_cast<std::uint8_t>(value);
  b[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A driver device mode asking for a paper code (with DM_PAPERSIZE) and the given settings.
Bytes PaperDevMode(int code, const std::vector<std::pair<int, std::int32_t>>& settings = {}) {
  Bytes devmode = test::DriverDevMode(settings);
  for (auto [id, value] : settings) SetDevModeSetting(devmode.data(), id, value);
  Put16(devmode, kDmFields, code ? static_cast<std::int32_t>(DM_PAPERSIZE) : 0);
  Put16(devmode, kDmPaperSize, code);
  return devmode;
}

// ---- Import and reading ----

constexpr char kPaperFile[] =
    "[PAPER0]\n"
    "Name=Shipping 4x6\nID=5\nDarkness=12\nSpeed=3\nSensor=1\nUnit=2\nWidth=1016\n"
    "Height=1524\nGap=30\nMark=4\nMarginLeft=10\nMarginTop=11\nMarginRight=12\nMarginBottom=13\n"
    "PrintWidth=996\nPrintHeight=1500\nFlags=70000\nPaperType=2\nGapOffset=-4\nRegOffset=6\n"
    "Size=236\n"
    "[PAPER1]\n"
    "; No Flags: stored as -1. A Size beyond 16 bits keeps its low 16 bits, sign-extended.\n"
    "Name=A name longer than the sixty-three characters a stock paper keeps in its record\n"
    "Width=500\nHeight=300\nSize=65535\n"
    "[PAPER3]\n"
    "; Not read: PAPER2 ends the list.\n"
    "Name=Unreached\n";

class StockPaperImport : public test::SpoolerTest {
 protected:
  void SetUp() override {
    test::SpoolerTest::SetUp();
    definition_path_ = dir_.Write("model.ini", test::TextDefinition({}));
    paper_path_ = dir_.Write("model.PPR", kPaperFile);
  }

  test::Definition Load() {
    DefinitionLoadError error{};
    std::string path = platform::ToWindowsPath(definition_path_);
    test::Definition definition(
        LoadPrinterDefinitionFromText(printer_, path.c_str(), nullptr, 0, &error));
    EXPECT_TRUE(definition) << error.reason;
    return definition;
  }

  // The printer-data values under the papers key, by "key|name".
  std::vector<platform::PrinterDataValue> PaperValues() {
    std::vector<platform::PrinterDataValue> values, papers;
    platform::ListPrinterData("Label Printer", &values);
    for (const auto& value : values)
      if (value.key.find("Papers") != std::string::npos) papers.push_back(value);
    return papers;
  }

  void Store(const char* key, const char* name, DWORD type, const Bytes& bytes) {
    ASSERT_EQ(SetPrinterDataExA(printer_, key, name, type, bytes.data(),
                                static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }

  test::TempDir dir_;
  std::string definition_path_;
  std::string paper_path_;
};

TEST_F(StockPaperImport, ImportsThePaperFileOnceAndReadsItBack) {
  test::Definition first = Load();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->stock_papers.paper_count, 2);
  EXPECT_EQ(first->stock_papers.valid, 1);

  // The stored bytes of the first paper, laid out field by field.
  test::RecordBytes expected(236);
  expected.Text(0, "Shipping 4x6")
      .I16(64, 5)
      .I16(68, 12)
      .I16(70, 3)
      .I16(72, 1)
      .I16(74, 2)
      .I16(76, 1016)
      .I16(78, 1524)
      .I16(80, 30)
      .I16(82, 4)
      .I16(84, 10)
      .I16(86, 11)
      .I16(88, 12)
      .I16(90, 13)
      .I16(92, 996)
      .I16(94, 1500)
      .I32(220, 70000)
      .I16(224, 2)
      .I16(226, -4)
      .I16(228, 6)
      .I32(232, 236);
  std::vector<platform::PrinterDataValue> values = PaperValues();
  ASSERT_EQ(values.size(), 3u);  // Papers\0 Data, Papers\1 Data, StockNum
  for (const auto& value : values) {
    if (value.name == "StockNum") {
      EXPECT_EQ(value.type, REG_DWORD);
      EXPECT_EQ(value.data, Bytes({2, 0, 0, 0}));
    } else if (value.key.back() == '0') {
      EXPECT_EQ(value.type, REG_BINARY);
      EXPECT_EQ(value.data, expected.bytes());
    }
  }

  StockPaper paper{};
  EXPECT_EQ(GetStockPaper(&first->stock_papers, nullptr, 2, &paper), 1);
  EXPECT_EQ(paper.id, 258);
  EXPECT_EQ(paper.flags, -1);
  EXPECT_EQ(paper.size, -1);
  EXPECT_EQ(std::strlen(paper.name), 63u);
  EXPECT_EQ(paper.width, 500);

  // A second load reads the printer's data: the changed paper file is not imported again.
  dir_.Write("model.PPR", "[PAPER0]\nName=Changed\nWidth=1\n");
  test::Definition second = Load();
  ASSERT_TRUE(second);
  ASSERT_EQ(second->stock_papers.paper_count, 2);
  EXPECT_STREQ(second->stock_papers.papers[0].name, "Shipping 4x6");
  EXPECT_EQ(second->stock_papers.papers[0].gap_offset, -4);
  EXPECT_EQ(second->stock_papers.papers[1].height, 300);
}

TEST_F(StockPaperImport, BuildValueCanTurnTheStocksOff) {
  test::ScopedBuildDefine no_import(103, "1");
  test::Definition definition = Load();
  ASSERT_TRUE(definition);
  EXPECT_EQ(definition->stock_papers.paper_count, 0);
  EXPECT_EQ(StockPaperCount(&definition->stock_papers), 1);
  EXPECT_TRUE(PaperValues().empty());
}

TEST_F(StockPaperImport, ValuesOfAnotherTypeOrSizeAreSkipped) {
  std::uint8_t record[kStockPaperSize];
  StockPaper paper{};
  std::strcpy(paper.name, "Good");
  EncodeStockPaper(paper, record);
  Bytes good(record, record + kStockPaperSize);
  Store("PrinterDriverData\\Papers\\0", "Data", REG_BINARY, good);
  Store("PrinterDriverData\\Papers\\1", "Data", REG_DWORD, {1, 0, 0, 0});
  Store("PrinterDriverData\\Papers\\2", "Data", REG_BINARY, Bytes(300, 0x41));
  Store("PrinterDriverData\\Papers\\3", "Data", REG_BINARY, Bytes(100, 0x41));
  std::strcpy(paper.name, "Also good");
  EncodeStockPaper(paper, record);
  Store("PrinterDriverData\\Papers\\4", "Data", REG_BINARY,
        Bytes(record, record + kStockPaperSize));
  Store(kPapersKey, "StockNum", REG_DWORD, {5, 0, 0, 0});

  HandDefinition definition(printer_);
  StockPaperList list{};
  EXPECT_EQ(LoadStockPapers(definition.get(), &list, nullptr), 1);
  ASSERT_EQ(list.paper_count, 2);
  EXPECT_STREQ(list.papers[0].name, "Good");
  EXPECT_STREQ(list.papers[1].name, "Also good");
  StockPaperListFree(&list);
}

TEST_F(StockPaperImport, MissingPapersAreSkippedAndTheRestRead) {
  // StockNum 4 with paper 1 missing, paper 2 only a name (as a person may write by hand) and
  // paper 3 stored: the two good papers are read, and the list is valid.
  StockPaper paper{};
  std::uint8_t record[kStockPaperSize];
  std::strcpy(paper.name, "First");
  EncodeStockPaper(paper, record);
  Store("PrinterDriverData\\Papers\\0", "Data", REG_BINARY,
        Bytes(record, record + kStockPaperSize));
  Store("PrinterDriverData\\Papers\\2", "Name", REG_SZ, {'x', 0, 0, 0});
  std::strcpy(paper.name, "Last");
  EncodeStockPaper(paper, record);
  Store("PrinterDriverData\\Papers\\3", "Data", REG_BINARY,
        Bytes(record, record + kStockPaperSize));
  Store(kPapersKey, "StockNum", REG_DWORD, {4, 0, 0, 0});
  HandDefinition definition(printer_);
  StockPaperList list{};
  EXPECT_EQ(LoadStockPapers(definition.get(), &list, nullptr), 1);
  ASSERT_EQ(list.paper_count, 2);
  EXPECT_EQ(list.valid, 1);
  EXPECT_STREQ(list.papers[0].name, "First");
  EXPECT_STREQ(list.papers[1].name, "Last");
  StockPaperListFree(&list);
}

TEST_F(StockPaperImport, StockCountsAreCapped) {
  struct Case {
    Bytes stock_num;
    std::int32_t counted;
  };
  const Case kCases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0},                // negative
      {{0x00, 0xCA, 0x9A, 0x3B}, kMaxStockPapers},  // a billion
      {{7, 0}, 0},                                  // not a 4-byte number: the paper file is read
  };
  for (const Case& c : kCases) {
    Store(kPapersKey, "StockNum", REG_DWORD, c.stock_num);
    HandDefinition definition(printer_);
    std::strcpy(definition.get()->data_file, "C:\\nowhere\\model.ini");
    StockPaperList list{};
    StockPaperListInit(&list);
    EXPECT_EQ(ReadStockPapers(definition.get(), &list), 1);  // the counting pass
    EXPECT_EQ(list.paper_count, c.counted);
  }
}

TEST_F(StockPaperImport, PaperFileFallsBackToTheNumberedEnding) {
  char path[256];
  std::string data_file = platform::ToWindowsPath(definition_path_);
  ASSERT_GT(GetPaperFilePath(data_file.c_str(), path, sizeof path), 0);
  EXPECT_EQ(std::string(path).substr(std::strlen(path) - 4), ".PPR");
  dir_.Write("model.PPR", "[PAPER0]\nName=No ID\n");
  GetPaperFilePath(data_file.c_str(), path, sizeof path);
  EXPECT_EQ(std::string(path).substr(std::strlen(path) - 4), ".PP0");
  dir_.Write("model.PPR", "[NULL]\nID=0\n");
  GetPaperFilePath(data_file.c_str(), path, sizeof path);
  EXPECT_EQ(std::string(path).substr(std::strlen(path) - 4), ".PPR");

  std::string paper_file = platform::ToWindowsPath(paper_path_);
  EXPECT_EQ(ReadProfileNumber(paper_file.c_str(), "NULL", "ID"), 0);
  EXPECT_EQ(ReadProfileNumber(paper_file.c_str(), "NULL", "Flags"), -1);
}

// ---- Selection ----

class PaperSelection : public test::SpoolerTest {};

TEST_F(PaperSelection, PaperCodesChooseStockFormOrUserSize) {
  struct Case {
    int code;
    int result;
    std::int16_t id;
    std::int16_t width, height;
  };
  const Case kCases[] = {
      {258, 0, 258, 200, 100},  // the second of two stocks
      {257, 0, 257, 100, 50},
      {259, 1, 256, 640, 480},  // beyond the stocks: the device mode's own size
      {256, 1, 256, 640, 480},  // the user-defined paper
      {-3, 1, 256, 640, 480},
      {1, 1, 256, 2159, 2794},  // the spooler's first form (Letter)
      {9, 1, 256, 2100, 2970},  // A4
      {21, 1, 256, 640, 480},   // beyond the spooler's forms
      {0, 1, 256, 640, 480},    // no DM_PAPERSIZE
  };
  HandDefinition definition(printer_);
  definition.Stocks(2);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    Bytes devmode = PaperDevMode(c.code, {{kParamPageWidth, 640}, {kParamPageHeight, 480}});
    StockPaper selected{};
    EXPECT_EQ(SelectDevModePaper(printer_, definition.get(), devmode.data(), &selected, 0),
              c.result);
    EXPECT_EQ(selected.id, c.id);
    EXPECT_EQ(selected.width, c.width);
    EXPECT_EQ(selected.height, c.height);
    EXPECT_STREQ(selected.name,
                 c.result == 0 ? (c.code == 258 ? "Stock 2" : "Stock 1") : "User defined");
  }
}

TEST_F(PaperSelection, WithoutPrivatePartOrDefinition) {
  HandDefinition definition(printer_);
  definition.Constant(kParamMaxWidth, 1040).Constant(kParamMaxHeight, 9990);
  Bytes public_only(220, 0);
  Put16(public_only, kDmSize, 220);
  StockPaper selected{};
  EXPECT_EQ(SelectDevModePaper(printer_, definition.get(), public_only.data(), &selected, 0), 1);
  EXPECT_EQ(selected.width, 1040);
  EXPECT_EQ(selected.height, 9990);
  EXPECT_EQ(SelectDevModePaper(printer_, nullptr, public_only.data(), &selected, 0), 2);
  EXPECT_EQ(SelectDevModePaper(printer_, definition.get(), nullptr, &selected, 0), 2);
}

TEST_F(PaperSelection, SpoolerFormsAndDriverInformation) {
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumPrinterForms(printer_, &count);
  ASSERT_NE(forms, nullptr);
  EXPECT_EQ(count, 20u);
  EXPECT_EQ(forms[8].Size.cx, 210000);  // A4, paper number 9
  FreePrinterForms(forms);
  EXPECT_EQ(EnumPrinterForms(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);

  auto* info = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer_, 2));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pDataFile), u"C:\\Drivers\\PLZ203.DAT");
  GlobalFree(info);
  EXPECT_EQ(GetPrinterDriverInfo(nullptr, 2), nullptr);
}

TEST(PaperClamps, SizeAndUnprintableAreaModes) {
  struct Case {
    const char* what;
    std::int16_t width, height;
    std::int32_t max_media_width, horz_mode, fixed_horz, vert_mode, fixed_vert;
    std::int32_t left, right, top, bottom;  // margins before
    std::int32_t expect_width, expect_height;
    std::int32_t expect_left, expect_right, expect_top, expect_bottom;
  };
  // MinWidth 100, MaxWidth 1000, MinHeight 50, MaxHeight 3000, no media length: the longest
  // paper is 3000 + 200.
  const Case kCases[] = {
      {"narrow paper widened", 10, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 500, 0, 0, 0, 0},
      {"wide paper to MaxWidth + 200", 3000, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1200, 500, 0, 200, 0,
       0},
      {"mode 3 halves the excess", 1030, 500, 2000, 3, 0, 0, 0, 0, 0, 0, 0, 1030, 500, 15, 15, 0,
       0},
      {"mode 3 odd excess", 1031, 500, 2000, 3, 0, 0, 0, 0, 0, 0, 0, 1031, 500, 15, 16, 0, 0},
      {"mode 1 fills left to fixed", 1030, 500, 2000, 1, 20, 0, 0, 5, 0, 0, 0, 1030, 500, 20, 10, 0,
       0},
      {"mode 1 left already past", 1030, 500, 2000, 1, 20, 0, 0, 25, 0, 0, 0, 1030, 500, 25, 5, 0,
       0},
      {"mode 2 fills right first", 1030, 500, 2000, 2, 20, 0, 0, 0, 5, 0, 0, 1030, 500, 10, 20, 0,
       0},
      {"unknown mode: no change", 1030, 500, 2000, 7, 0, 0, 0, 0, 0, 0, 0, 1030, 500, 0, 0, 0, 0},
      {"margins absorb the width", 1030, 500, 2000, 0, 0, 0, 0, 15, 15, 0, 0, 1030, 500, 15, 15, 0,
       0},
      {"huge margins from the device mode", 500, 500, 2000, 0, 0, 0, 0, -2000000000, -2000000000, 0,
       0, 500, 500, -2000000000, 1999999500, 0, 0},
      {"short paper lengthened", 500, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500, 50, 0, 0, 0, 0},
      {"too long: the printable maximum", 500, 3500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500, 3000, 0, 0, 0,
       0},
      {"vertical mode 0", 500, 3100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500, 3100, 0, 0, 0, 100},
      {"vertical mode 1", 500, 3100, 0, 0, 0, 1, 30, 0, 0, 10, 0, 500, 3100, 0, 0, 30, 70},
      {"vertical mode 2", 500, 3100, 0, 0, 0, 2, 30, 0, 0, 0, 0, 500, 3100, 0, 0, 70, 30},
      {"no vertical mode 3", 500, 3100, 0, 0, 0, 3, 0, 0, 0, 0, 0, 500, 3100, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HandDefinition definition;
    definition.Constant(kParamMinWidth, 100)
        .Constant(kParamMaxWidth, 1000)
        .Constant(kParamMinHeight, 50)
        .Constant(kParamMaxHeight, 3000)
        .Constant(kParamMaxMediaWidth, c.max_media_width)
        .Constant(kParamHorzUAMode, c.horz_mode)
        .Constant(kParamFixedHorzUA, c.fixed_horz)
        .Constant(kParamVertUAMode, c.vert_mode)
        .Constant(kParamFixedVertUA, c.fixed_vert);
    Bytes devmode = PaperDevMode(256, {{kParamPageWidth, c.width},
                                       {kParamPageHeight, c.height},
                                       {kParamLeftMargin, c.left},
                                       {kParamRightMargin, c.right},
                                       {kParamTopMargin, c.top},
                                       {kParamBottomMargin, c.bottom}});
    StockPaper selected{};
    EXPECT_EQ(SelectDevModePaper(nullptr, definition.get(), devmode.data(), &selected, 1), 1);
    EXPECT_EQ(selected.width, c.width);  // the record as selected, before the clamps
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamPageWidth), c.expect_width);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamPageHeight), c.expect_height);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamLeftMargin), c.expect_left);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamRightMargin), c.expect_right);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamTopMargin), c.expect_top);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamBottomMargin), c.expect_bottom);
  }
}

TEST(PaperClamps, AppliedPaperIsWrittenIntoTheDeviceMode) {
  HandDefinition definition;
  definition.Constant(kParamMinWidth, 100)
      .Constant(kParamMaxWidth, 1000)
      .Constant(kParamMinHeight, 50)
      .Constant(kParamMaxHeight, 3000);
  definition.Stocks(2);
  Bytes devmode = PaperDevMode(258);
  EXPECT_EQ(SelectDevModePaper(nullptr, definition.get(), devmode.data(), nullptr, 1), 0);
  EXPECT_EQ(Get16(devmode, kDmPaperSize), 258);
  EXPECT_EQ(Get16(devmode, kDmPaperWidth), 200);
  EXPECT_EQ(Get16(devmode, kDmPaperLength), 100);
  EXPECT_EQ(devmode[kDmFields] | (devmode[kDmFields + 1] << 8) | (devmode[kDmFields + 2] << 16),
            0x1000E);
  const char16_t name[] = u"Stock 2";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Get16(devmode, kDmFormName + 2 * i), name[i]);
}

TEST(StockPaperList, CodesAndUserDefinedRecord) {
  HandDefinition definition;
  definition.Stocks(3);
  const StockPaperList* list = &definition.get()->stock_papers;
  EXPECT_EQ(StockPaperCount(list), 4);
  EXPECT_EQ(StockPaperCode(list, 3), 259);
  EXPECT_EQ(StockPaperCode(list, 4), 256);
  EXPECT_EQ(StockPaperCode(list, 0), 256);
  StockPaper paper{};
  EXPECT_EQ(GetStockPaper(list, nullptr, 0, &paper), 0);
  EXPECT_STREQ(paper.name, "User defined");
  EXPECT_EQ(paper.id, 256);
  EXPECT_EQ(paper.size, 236);
  EXPECT_EQ(paper.width, 0);
  Bytes devmode = PaperDevMode(256, {{kParamPageWidth, 812}, {kParamPageHeight, 406}});
  GetStockPaper(list, devmode.data(), 9, &paper);
  EXPECT_EQ(paper.print_width, 812);
  EXPECT_EQ(paper.print_height, 406);
  // Records are the caller's: a later call does not change an earlier one.
  StockPaper first{}, second{};
  GetStockPaper(list, nullptr, 1, &first);
  GetStockPaper(list, nullptr, 2, &second);
  EXPECT_STREQ(first.name, "Stock 1");
  EXPECT_EQ(first.id, 257);
}

// ---- Label height ----

TEST(MaxLabelHeight, Branches) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::int32_t>> constants;
    std::vector<std::pair<int, std::int32_t>> slot_flags;  // definition slot, flags
    std::vector<std::pair<int, std::int32_t>> settings;
    std::int32_t height;
  };
  const std::vector<std::pair<int, std::int32_t>> kBase = {{kParamMaxHeight, 3000},
                                                           {kParamMinHeight, 50},
                                                           {kParamMaxWidth, 1000},
                                                           {kParamMinBuffer, 2000}};
  const Case kCases[] = {
      {"plain", {}, {}, {}, 3000},
      {"long-label card of 2048 KB",
       {},
       {{1, 4}},
       {{kParamMCSlotType2, 4}, {kParamMCSlotSize2, 2048}},
       25000},
      {"long-label card of 1024 KB",
       {},
       {{1, 4}},
       {{kParamMCSlotType2, 4}, {kParamMCSlotSize2, 1024}},
       12500},
      {"small long-label card",
       {},
       {{1, 4}},
       {{kParamMCSlotType2, 4}, {kParamMCSlotSize2, 512}},
       3000},
      {"no card chosen", {}, {{1, 4}}, {}, 3000},
      {"overlay slots, no card", {}, {{0, 4}, {1, 16}}, {}, 1500},
      {"overlay slots, card in slot 0", {}, {{0, 4}, {1, 16}}, {{kParamMCSlotType1, 4}}, 3000},
      // 100 KB at 254 dpi over 1000 (0.1 mm): 102 rows of 1000 dots, 816 lines < MinBuffer.
      {"overlay slots, card in slot 1",
       {},
       {{0, 4}, {1, 16}},
       {{kParamMCSlotType2, 4}, {kParamMCSlotSize2, 100}, {kParamHDPI, 254}, {kParamVDPI, 254}},
       816},
      {"overlay slots, MinBuffer limits",
       {{kParamMinBuffer, 400}},
       {{0, 4}, {1, 16}},
       {{kParamMCSlotType2, 4}, {kParamMCSlotSize2, 100}, {kParamHDPI, 254}, {kParamVDPI, 127}},
       800},
      {"zero horizontal resolution",
       {},
       {{0, 4}, {1, 16}},
       {{kParamMCSlotType2, 4}, {kParamMCSlotSize2, 100}, {kParamHDPI, 0}, {kParamVDPI, 254}},
       1500},
      {"zero vertical resolution",
       {},
       {{0, 4}, {1, 16}},
       {{kParamMCSlotType2, 4}, {kParamMCSlotSize2, 100}, {kParamHDPI, 254}, {kParamVDPI, 0}},
       1500},
      {"zero width",
       {{kParamMaxWidth, 0}},
       {{0, 4}, {1, 16}},
       {{kParamMCSlotType2, 4}, {kParamMCSlotSize2, 100}, {kParamHDPI, 254}, {kParamVDPI, 254}},
       1500},
      {"expanded height",
       {{kParamExpandedHeight, 5000}},
       {},
       {{kParamEnableExpandedHeight, 1}},
       5000},
      {"expanded height not enabled", {{kParamExpandedHeight, 5000}}, {}, {}, 3000},
      {"cutter family doubles", {{kParamAdvancedDlg, 230}}, {}, {{kParamCutterTime, 1}}, 6000},
      {"special print mode",
       {{kParamAdvancedDlg, 502}, {kParamMaxHeightSpecial, 900}},
       {},
       {},
       900},
      {"at least MinHeight", {{kParamMaxHeight, 10}}, {}, {}, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HandDefinition definition;
    for (auto [id, value] : kBase) definition.Constant(id, value);
    for (auto [id, value] : c.constants) definition.Constant(id, value);
    for (auto [slot, flags] : c.slot_flags) definition.SlotFlags(slot, flags);
    Bytes devmode = PaperDevMode(0, c.settings);
    EXPECT_EQ(MaxLabelHeight(definition.get(), devmode.data()), c.height);
  }
  HandDefinition definition;
  EXPECT_EQ(MaxLabelHeight(definition.get(), nullptr), 1000);
  Bytes devmode = PaperDevMode(0);
  EXPECT_EQ(MaxLabelHeight(nullptr, devmode.data()), 1000);
  EXPECT_EQ(ExtraLabelHeight(definition.get()), 200);
  definition.Constant(kParamAdvancedDlg, 502);
  EXPECT_EQ(ExtraLabelHeight(definition.get()), 0);
}

}  // namespace
}  // namespace pella
