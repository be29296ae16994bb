#include "config/sheets/label_stocks.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/config_library.h"
#include "config/device_mode_checks.h"
#include "config/sheets/label_size.h"
#include "config/language_resources.h"
#include "config/sheets/main_page.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;
using test::MakePaper;

// What the define-stock dialog's user types (control, text) before pressing OK or Cancel.
struct DialogPlay {
  std::vector<std::pair<int, std::string>> typed;
  int button = IDOK;
  int runs = 0;
};

void PlayDefineStock(HWND dialog, void* context) {
  auto* play = static_cast<DialogPlay*>(context);
  ++play->runs;
  for (const auto& [control, text] : play->typed)
    EXPECT_TRUE(platform::UserType(dialog, control, platform::Utf8ToWide(text))) << control;
  SendMessageW(dialog, WM_COMMAND, MakeWParam(static_cast<WORD>(play->button), BN_CLICKED), 0);
}

// The stored papers of the printer: StockNum and each Data record (missing ones as empty names).
struct StoredPapers {
  DWORD count = 0;
  std::vector<StockPaper> papers;
};
StoredPapers ReadStoredPapers(HANDLE printer, int most = 5) {
  StoredPapers stored;
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataExA(printer, kPapersKey, "StockNum", &type,
                              reinterpret_cast<BYTE*>(&stored.count), sizeof stored.count, &needed),
            ERROR_SUCCESS);
  for (int n = 0; n < most; ++n) {
    std::uint8_t record[kStockPaperSize] = {};
    std::string key = std::string(kPapersKey) + std::to_string(n);
    StockPaper paper{};
    if (GetPrinterDataExA(printer, key.c_str(), "Data", &type, record, sizeof record, &needed) ==
        ERROR_SUCCESS)
      DecodeStockPaper(record, &paper);
    stored.papers.push_back(paper);
  }
  return stored;
}

std::int32_t PrinterDataNumber(HANDLE printer, const char* name) {
  DWORD type = 0, needed = 0;
  std::int32_t value = -1;
  std::string key = "PrinterDriverData";
  GetPrinterDataExA(printer, key.c_str(), name, &type, reinterpret_cast<BYTE*>(&value),
                    sizeof value, &needed);
  return value;
}

class LabelStocks : public test::ConfigTest {
 protected:
  void TearDown() override {
    platform::ClearModalScripts();
    test::ConfigTest::TearDown();
  }
};

INT_PTR QuietDialog(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

TEST_F(LabelStocks, NameChecks) {
  ConfigPrinter printer("PLZ203.DAT");
  const char kLong[] = "Warehouse shelf label, 100 x 50";  // 31 characters, stored whole
  printer.AddPapers({MakePaper("Bin", 500, 300), MakePaper("Shelf 62x30", 620, 300),
                     MakePaper(kLong, 1000, 500)});
  // The spooler keeps a form for a stock under the stock's name.
  FORM_INFO_1W form{
      FORM_USER, const_cast<LPWSTR>(u"Shelf 62x30"), {62000, 30000}, {0, 0, 62000, 30000}};
  DeleteFormW(printer.handle(), form.pName);  // the spooler's forms outlive the printers
  ASSERT_TRUE(AddFormW(printer.handle(), 1, reinterpret_cast<const BYTE*>(&form)));
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  HWND dialog = CreateDialogParamW(PrimaryLibrary(), MakeIntResourceW(kDefineStockTemplate),
                                   nullptr, QuietDialog, 0);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char* name;
    int own;        // the stock edited (0-based), -1 for a new one
    unsigned text;  // the refusal's text, 0 when the name is taken
  };
  const std::string long_typed = std::string(kLong) + " cm";  // stored as kLong
  const Case kCases[] = {
      {"", -1, kNameEmptyText},
      {"   ", -1, kNameEmptyText},
      {"bin", -1, kNameTakenByStockText},
      {"BIN   ", 1, kNameTakenByStockText},
      {"Bin  ", 0, 0},  // its own name
      {long_typed.c_str(), -1, kNameTakenByStockText},
      {"letter", -1, kNameTakenByFormText},  // a built-in form
      {"A4", 2, kNameTakenByFormText},
      {"Shelf 62x30", 1, 0},  // its own spooler form is no clash
      {"shelf 62x30 ", 0, kNameTakenByStockText},
      {"Fresh stock", -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.name + "' for " + std::to_string(c.own));
    SetDlgItemTextA(dialog, kStockNameField, c.name);
    platform::TakeUiEvents();
    EXPECT_EQ(CheckStockName(dialog, &session->ui, c.own), c.text == 0 ? TRUE : FALSE);
    std::vector<platform::UiEvent> events = platform::TakeUiEvents();
    if (c.text == 0) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "message-box");
    EXPECT_EQ(events[0].text, GetResString(c.text));
    EXPECT_EQ(events[0].caption, GetResString(kStockErrorCaption));
    EXPECT_EQ(events[0].value, MB_ICONERROR);
  }
  DestroyWindow(dialog);
  DestroySession(session, false);
  EXPECT_TRUE(DeleteFormW(printer.handle(), form.pName));
}

TEST_F(LabelStocks, ListOperationsKeepThePapersInOrder) {
  StockPaperList list;
  StockPaperListInit(&list);
  EXPECT_TRUE(IsStockPaperListValid(&list));
  ASSERT_TRUE(ResizeStockPaperList(&list, 3));
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) list.papers[i] = MakePaper(names[i], 500 + i, 300);
  ASSERT_TRUE(ResizeStockPaperList(&list, 4));
  EXPECT_STREQ(list.papers[2].name, "C");
  EXPECT_EQ(list.papers[3].width, 0);  // the new paper starts empty
  EXPECT_FALSE(DeleteStockPaper(&list, 4));
  EXPECT_FALSE(DeleteStockPaper(&list, -1));
  EXPECT_EQ(list.paper_count, 4);
  ASSERT_TRUE(DeleteStockPaper(&list, 1));
  ASSERT_EQ(list.paper_count, 3);
  EXPECT_STREQ(list.papers[0].name, "A");
  EXPECT_STREQ(list.papers[1].name, "C");
  EXPECT_EQ(list.papers[1].width, 502);
  EXPECT_STREQ(GetStockPaperName(&list, 2), "C");
  EXPECT_STREQ(GetStockPaperName(&list, 0), kUserDefinedPaperName);
  EXPECT_STREQ(GetStockPaperName(&list, 4), kUserDefinedPaperName);
  StockPaperListFree(&list);
}

// The device sheet, its stocks page (the second, after the driver options) shown.
class DeviceSheet {
 public:
  explicit DeviceSheet(ConfigPrinter& printer)
      : header_{sizeof header_, 0, printer.handle(), printer.wide_name()} {
    sheet_ =
        platform::OpenPropertySheet(DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header_));
    EXPECT_EQ(platform::SheetPageTemplate(sheet_, kStocksPage), kStocksPageTemplate);
    EXPECT_TRUE(platform::SheetSwitchPage(sheet_, kStocksPage));
  }
  ~DeviceSheet() { platform::CloseSheet(sheet_); }
  HWND page() { return platform::SheetPageWindow(sheet_, kStocksPage); }
  bool Ok() { return platform::SheetOk(sheet_); }

 private:
  static constexpr int kStocksPage = 1;
  DEVICEPROPERTYHEADER header_;
  platform::PropertySheetHost* sheet_ = nullptr;
};

TEST_F(LabelStocks, AddEditAndDeleteReachThePrinterData) {
  ConfigPrinter printer("PLZ203.DAT");
  StockPaper a = MakePaper("A", 500, 300);
  a.darkness = 20;
  a.speed = 6;
  printer.AddPapers({a, MakePaper("B", 600, 300), MakePaper("C", 700, 300)});
  DialogPlay play;
  platform::SetModalScript(kDefineStockTemplate, PlayDefineStock, &play);

  // A new stock, its name typed with trailing blanks; lengths in inches (the printer's unit).
  {
    DeviceSheet sheet(printer);
    play.typed = {{kStockNameField, "Two by one  "},
                  {kWidthField, "2.00"},
                  {kLengthField, "1.00"},
                  {kLeftMarginEdit, "0.10"}};
    ASSERT_TRUE(platform::UserClick(sheet.page(), kNewStockCommand));
    ASSERT_TRUE(sheet.Ok());
  }
  StoredPapers stored = ReadStoredPapers(printer.handle());
  ASSERT_EQ(stored.count, 4u);
  EXPECT_STREQ(stored.papers[0].name, "A");
  const StockPaper& added = stored.papers[3];
  EXPECT_STREQ(added.name, "Two by one");
  EXPECT_EQ(added.width, 508);
  EXPECT_EQ(added.height, 254);
  EXPECT_EQ(added.margin_left, 25);
  EXPECT_EQ(added.darkness, 20);  // the stock selected on the page (A) lends what is not typed
  EXPECT_EQ(added.speed, 6);
  EXPECT_EQ(added.size, kStockPaperSize);
  EXPECT_EQ(added.flags, 0);

  // Editing B: the stock changes, the printer's own label size stays.
  {
    DeviceSheet sheet(printer);
    play.typed = {{kStockNameField, "B wide"}, {kWidthField, "3.00"}};
    ASSERT_TRUE(platform::UserSelect(sheet.page(), kStockListBox, 1));
    ASSERT_TRUE(platform::UserClick(sheet.page(), kEditStockCommand));
    // Cancel leaves the list as it was.
    DialogPlay cancel{{{kStockNameField, "Never"}, {kWidthField, "1.00"}}, IDCANCEL};
    platform::SetModalScript(kDefineStockTemplate, PlayDefineStock, &cancel);
    ASSERT_TRUE(platform::UserClick(sheet.page(), kEditStockCommand));
    ASSERT_TRUE(sheet.Ok());
  }
  stored = ReadStoredPapers(printer.handle());
  ASSERT_EQ(stored.count, 4u);
  EXPECT_STREQ(stored.papers[1].name, "B wide");
  EXPECT_EQ(stored.papers[1].width, 762);
  EXPECT_EQ(stored.papers[1].height, 300);  // not typed: kept exactly, though shown as 1.18
  EXPECT_EQ(PrinterDataNumber(printer.handle(), "PageWidth"), 1016);
  EXPECT_EQ(PrinterDataNumber(printer.handle(), "PageHeight"), 1524);

  // Deleting A: the list is rewritten whole, so the former fourth key goes.
  platform::SetModalScript(kDefineStockTemplate, PlayDefineStock, &play);
  {
    DeviceSheet sheet(printer);
    ASSERT_TRUE(platform::UserSelect(sheet.page(), kStockListBox, 0));
    ASSERT_TRUE(platform::UserClick(sheet.page(), kDeleteStockCommand));
    EXPECT_EQ(platform::ControlItems(sheet.page(), kStockListBox),
              (std::vector<std::u16string>{u"B wide", u"C", u"Two by one"}));
    ASSERT_TRUE(sheet.Ok());
  }
  stored = ReadStoredPapers(printer.handle());
  EXPECT_EQ(stored.count, 3u);
  EXPECT_STREQ(stored.papers[0].name, "B wide");
  EXPECT_STREQ(stored.papers[2].name, "Two by one");
  EXPECT_STREQ(stored.papers[3].name, "");
  EXPECT_EQ(play.runs, 2);
}

// Clicks the mark-sensing radio, types a gap and presses OK.
void PlaySensing(HWND dialog, void*) {
  EXPECT_TRUE(platform::UserClick(dialog, 107));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 150)));  // the registration offset is offered
  EXPECT_TRUE(platform::UserType(dialog, 106, u"0.50"));
  EXPECT_TRUE(platform::UserClick(dialog, IDOK));
}

TEST_F(LabelStocks, PrintersThatSenseTheMediaStoreTheStocksSensing) {
  ConfigPrinter printer("SENSING.ini", "config/SENSING.ini");  // AdvancedDlg 236
  StockPaper gap = MakePaper("Gap", 500, 300);
  gap.paper_type = 1;
  gap.gap = 30;
  gap.gap_offset = 254;
  gap.reg_offset = 127;
  printer.AddPapers({gap});
  platform::SetModalScript(kDefineStockSensingTemplate, PlaySensing, nullptr);
  {
    DeviceSheet sheet(printer);
    ASSERT_TRUE(platform::UserClick(sheet.page(), kEditStockCommand));
    ASSERT_TRUE(sheet.Ok());
  }
  StoredPapers stored = ReadStoredPapers(printer.handle(), 1);
  ASSERT_EQ(stored.count, 1u);
  EXPECT_EQ(stored.papers[0].paper_type, 2);  // mark
  EXPECT_EQ(stored.papers[0].gap, 127);
  EXPECT_EQ(stored.papers[0].gap_offset, 254);
  EXPECT_EQ(stored.papers[0].reg_offset, 127);
}

TEST_F(LabelStocks, WithoutWriteAccessTheStocksCanOnlyBeViewed) {
  ConfigPrinter printer("PLZ203.DAT");
  printer.AddPapers({MakePaper("A", 500, 300)});
  ASSERT_EQ(platform::SetPrinterWriteAccess(printer.name(), false), ERROR_SUCCESS);
  DeviceSheet sheet(printer);
  HWND page = sheet.page();
  for (int id : {kNewStockCommand, kEditStockCommand, kDeleteStockCommand})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kStockNoWriteText)));
  char text[128] = {};
  GetDlgItemTextA(page, kStockNoWriteText, text, sizeof text);
  EXPECT_STREQ(text, GetResString(kNoWriteAccessText));
  ASSERT_EQ(platform::SetPrinterWriteAccess(printer.name(), true), ERROR_SUCCESS);
}

TEST_F(LabelStocks, StocksThatDoNotFitAreMarked) {
  ConfigPrinter printer("PLZ203.DAT");  // MaxWidth 1040: wider than 1240 does not fit
  printer.AddPapers({MakePaper("Narrow", 500, 300), MakePaper("Too wide", 1500, 300)});
  DeviceSheet sheet(printer);
  std::u16string marked = u"Too wide - " + platform::Utf8ToWide(GetResString(kDoesNotFitText));
  EXPECT_EQ(platform::ControlItems(sheet.page(), kStockListBox),
            (std::vector<std::u16string>{u"Narrow", marked}));
  DialogPlay play;
  platform::SetModalScript(kDefineStockTemplate, PlayDefineStock, &play);
  ASSERT_TRUE(platform::UserSelect(sheet.page(), kStockListBox, 1));
  SendMessageW(sheet.page(), WM_COMMAND, MakeWParam(kStockListBox, LBN_DBLCLK), 0);
  EXPECT_EQ(play.runs, 0);  // a stock that does not fit is not opened by a double click
  ASSERT_TRUE(platform::UserSelect(sheet.page(), kStockListBox, 0));
  SendMessageW(sheet.page(), WM_COMMAND, MakeWParam(kStockListBox, LBN_DBLCLK), 0);
  EXPECT_EQ(play.runs, 1);
}

// Deletes the first stock of the stocks dialog and closes it with OK.
void DeleteFirstAndClose(HWND dialog, void*) {
  EXPECT_TRUE(platform::UserSelect(dialog, kStockListBox, 0));
  EXPECT_TRUE(platform::UserClick(dialog, kDeleteStockCommand));
  EXPECT_TRUE(platform::UserClick(dialog, IDOK));
}

TEST_F(LabelStocks, TheStocksDialogGivesTheLivePageItsSlotBackAndRefreshesIt) {
  ConfigPrinter printer("PLZ203.DAT");
  printer.AddPapers({MakePaper("A", 500, 300), MakePaper("B", 600, 300)});
  DeviceSheet sheet(printer);
  HWND live = sheet.page();
  auto* ui = reinterpret_cast<UiData*>(GetWindowLongPtrW(live, DWLP_USER));
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->page_windows[kStocksPageWindow], live);
  platform::SetModalScript(kStocksPageTemplate, DeleteFirstAndClose, nullptr);
  EXPECT_EQ(OpenStocksDialog(ConfigModule(), live, ui), IDOK);
  EXPECT_EQ(ui->page_windows[kStocksPageWindow], live);
  EXPECT_EQ(platform::ControlItems(live, kStockListBox), std::vector<std::u16string>{u"B"});
}

// The document sheet on an application's device mode that chose stock `position`; the stocks
// page deletes stock `deleted` (0-based) and OK commits.
std::vector<std::uint8_t> CommitAfterDelete(ConfigPrinter& printer, int position, int deleted) {
  std::vector<std::uint8_t> input = test::PrinterDefaultDevMode(printer);
  StoreU16(input.data() + kDmPaperSize, static_cast<std::uint16_t>(256 + position));
  StoreU32(input.data() + kDmFields, LoadU32(input.data() + kDmFields) | DM_PAPERSIZE);
  StampDevModeChecksum(input.data());
  std::vector<std::uint8_t> output(kDriverDevModeSize);
  DOCUMENTPROPERTYHEADER header{sizeof header,
                                0,
                                printer.handle(),
                                printer.wide_name(),
                                reinterpret_cast<const DEVMODEW*>(input.data()),
                                reinterpret_cast<DEVMODEW*>(output.data()),
                                kDriverDevModeSize,
                                DM_UPDATE | DM_COPY};
  platform::PropertySheetHost* sheet =
      platform::OpenPropertySheet(DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(platform::SheetPageTemplate(sheet, 3), kStocksPageTemplate);
  EXPECT_TRUE(platform::SheetSwitchPage(sheet, 3));
  HWND page = platform::SheetPageWindow(sheet, 3);
  EXPECT_TRUE(platform::UserSelect(page, kStockListBox, deleted));
  EXPECT_TRUE(platform::UserClick(page, kDeleteStockCommand));
  EXPECT_TRUE(platform::SheetOk(sheet));
  platform::CloseSheet(sheet);
  return output;
}

TEST_F(LabelStocks, AfterADeleteTheChosenStockIsFoundAgain) {
  struct Case {
    int chosen;   // position the application's device mode chose
    int deleted;  // stock deleted on the page (0-based)
    int code;     // dmPaperSize committed
    const char16_t* form;
    int width;
  };
  const Case kCases[] = {
      {3, 0, 258, u"C", 700},             // a stock before the chosen one goes: it moves up
      {1, 2, 257, u"A", 500},             // one after it goes: it stays
      {2, 1, 256, u"User defined", 600},  // the chosen one goes: the user-defined size, as it was
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chosen * 10 + c.deleted);
    ConfigPrinter printer("PLZ203.DAT");
    printer.AddPapers(
        {MakePaper("A", 500, 300), MakePaper("B", 600, 320), MakePaper("C", 700, 340)});
    std::vector<std::uint8_t> output = CommitAfterDelete(printer, c.chosen, c.deleted);
    EXPECT_EQ(LoadI16(output.data() + kDmPaperSize), c.code);
    std::u16string form;
    for (int i = 0; i < kDmNameChars && LoadU16(output.data() + kDmFormName + 2 * i); ++i)
      form += static_cast<char16_t>(LoadU16(output.data() + kDmFormName + 2 * i));
    EXPECT_EQ(form, c.form);
    EXPECT_EQ(GetDevModeSetting(output.data(), kParamPageWidth), c.width);
  }
}

}  // namespace
}  // namespace pella::config
