#include "config/sheets/main_page.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/config_library.h"
#include "config/device_mode_checks.h"
#include "config/sheets/label_size.h"
#include "config/sheets/label_stocks.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/property_sheets.h"
#include "config/sheets/ui_data.h"
#include "tests/config/config_fixture.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;
using test::DocumentSheet;

class MainPage : public test::ConfigTest {
 protected:
  // The printer's default device mode in the unit given.
  static std::vector<std::uint8_t> Input(ConfigPrinter& printer, std::int32_t unit) {
    std::vector<std::uint8_t> devmode = test::PrinterDefaultDevMode(printer);
    SetDevModeSetting(devmode.data(), kParamUnitMM, unit);
    return devmode;
  }
};

TEST_F(MainPage, DocumentSheetStartsWithTheMainPageAndCommitsWithoutAnAboutPage) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  DocumentSheet sheet(printer, Input(printer, kUnitCentimetre));
  ASSERT_NE(sheet.sheet(), nullptr);
  // The model has no About page; the main page, its family's options page, the dithering page,
  // the stocks page, the memory-card page, the barcode-fonts page, the command fonts page, the code
  // pages page, the custom commands page and the import/export page are the sheet's pages.
  ASSERT_EQ(platform::SheetPageCount(sheet.sheet()), 10);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 0), kMainPageTemplate);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 1), 201);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 2), 132);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 3), kStocksPageTemplate);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 4), 107);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 5), 108);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 6), 145);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 7), 131);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 8), 142);
  EXPECT_EQ(platform::SheetPageTemplate(sheet.sheet(), 9), 133);
  EXPECT_EQ(sheet.Text(kWidthField), "10.16");
  EXPECT_EQ(sheet.Text(kCopiesField), "1");
  ASSERT_TRUE(sheet.Type(kCopiesField, "3"));
  ASSERT_TRUE(sheet.Type(kWidthField, "8.00"));
  sheet.Ok();
  EXPECT_EQ(sheet.Committed(kParamQuantity), 3);
  EXPECT_EQ(sheet.Committed(kParamPageWidth), 800);
}

TEST_F(MainPage, WidthAndMarginsAreClampedAndTheExcessGoesIntoTheMargins) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");  // MaxWidth 1040, mode 0, MaxHeight 3000
  struct Case {
    int field;
    const char* typed;  // centimetres
    int width, right, bottom, length;
  };
  const Case kCases[] = {
      // Over MaxWidth + 200: clamped to 1240, and the 200 beyond MaxWidth go right.
      {kWidthField, "15.00", 1240, 200, 0, 1524},
      {kWidthField, "11.00", 1100, 60, 0, 1524},
      {kWidthField, "0.50", 100, 0, 0, 1524},  // below MinWidth
      // A margin cannot exceed the width maximum less the other margin.
      {kRightMarginEdit, "20.00", 1016, 1240, 0, 1524},
      // Leaving the length distributes the vertical margins, not the horizontal ones.
      {kLengthField, "35.00", 1016, 0, 200, 3200},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    DocumentSheet sheet(printer, Input(printer, kUnitCentimetre));
    ASSERT_TRUE(sheet.Type(c.field, c.typed));
    ASSERT_TRUE(sheet.Type(kCopiesField, "1"));  // leaves the field
    sheet.Ok();
    EXPECT_EQ(sheet.Committed(kParamPageWidth), c.width);
    EXPECT_EQ(sheet.Committed(kParamRightMargin), c.right);
    EXPECT_EQ(sheet.Committed(kParamBottomMargin), c.bottom);
    EXPECT_EQ(sheet.Committed(kParamPageHeight), c.length);
  }
}

TEST_F(MainPage, OkWithoutEditsChangesNoSetting) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  // Lengths that inches with two decimals cannot show exactly.
  std::vector<std::uint8_t> input = Input(printer, 0);
  SetDevModeSetting(input.data(), kParamPageWidth, 503);
  SetDevModeSetting(input.data(), kParamPageHeight, 1001);
  SetDevModeSetting(input.data(), kParamLeftMargin, 13);
  SetDevModeSetting(input.data(), kParamTopMargin, 7);
  SetDevModeSetting(input.data(), kParamDarkness, 17);
  DocumentSheet sheet(printer, input);
  EXPECT_EQ(sheet.Text(kWidthField), "1.98");
  sheet.Ok();
  for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id)
    EXPECT_EQ(sheet.Committed(id), GetDevModeSetting(input.data(), id)) << ParameterName(id);
}

TEST_F(MainPage, UnitSwitchKeepsTheLengthsAndShowsThemAgain) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  std::vector<std::uint8_t> input = Input(printer, kUnitCentimetre);
  SetDevModeSetting(input.data(), kParamPageWidth, 503);
  DocumentSheet sheet(printer, input);
  EXPECT_EQ(sheet.Text(kWidthField), "5.03");
  ASSERT_TRUE(platform::UserClick(sheet.page(), kInchRadio));
  EXPECT_EQ(sheet.Text(kWidthField), "1.98");
  EXPECT_EQ(IsDlgButtonChecked(sheet.page(), kCentimetreRadio), BST_UNCHECKED);
  ASSERT_TRUE(platform::UserClick(sheet.page(), kMillimetreRadio));
  EXPECT_EQ(sheet.Text(kWidthField), "50.30");
  ASSERT_TRUE(platform::UserClick(sheet.page(), kInchRadio));
  sheet.Ok();
  EXPECT_EQ(sheet.Committed(kParamPageWidth), 503);
  EXPECT_EQ(sheet.Committed(kParamUnitMM), 0);
}

TEST_F(MainPage, ChosenStockIsThePaperCommitted) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  StockPaper wide = test::MakePaper("Too wide", 2000, 500);  // does not fit: not offered
  StockPaper small = test::MakePaper("Small", 500, 300);
  small.darkness = 22;
  small.speed = 6;
  StockPaper large = test::MakePaper("Large", 900, 1200);
  printer.AddPapers({wide, small, large});
  DocumentSheet sheet(printer, Input(printer, kUnitMillimetre));
  HWND page = sheet.page();
  EXPECT_EQ(platform::ControlItems(page, kStockCombo),
            (std::vector<std::u16string>{u"User defined", u"Small", u"Large"}));
  ASSERT_TRUE(platform::UserSelectText(page, kStockCombo, u"Small"));
  EXPECT_EQ(GetStockComboData(page), 2);  // its position in the whole list
  // The stock's size, darkness and speed are shown and fixed.
  EXPECT_EQ(sheet.Text(kWidthField), "50.00");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kWidthField)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kDarknessCombo)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kSpeedCombo)));
  EXPECT_EQ(sheet.Text(kDarknessCombo), "22");
  const std::vector<std::uint8_t>& out = sheet.Ok();
  EXPECT_EQ(LoadU16(out.data() + kDmPaperSize), 258);
  EXPECT_EQ(LoadU16(out.data() + kDmPaperWidth), 500);
  EXPECT_EQ(LoadU16(out.data() + kDmPaperLength), 300);
  EXPECT_EQ(LoadU16(out.data() + kDmFormName), u'S');
  // The whole form name is the stock's, with nothing left of the name it replaced.
  std::u16string form;
  for (int i = 0; i < kDmNameChars && LoadU16(out.data() + kDmFormName + 2 * i); ++i)
    form += static_cast<char16_t>(LoadU16(out.data() + kDmFormName + 2 * i));
  EXPECT_EQ(form, u"Small");
  EXPECT_EQ(sheet.Committed(kParamDarkness), 22);
  EXPECT_EQ(sheet.Committed(kParamSpeed), 6);
}

TEST_F(MainPage, DarknessOfOneFamilyIsShiftedOnce) {
  ConfigPrinter printer("PLZ203.DAT");  // AdvancedDlg 201
  std::vector<std::uint8_t> input = Input(printer, kUnitCentimetre);
  SetDevModeSetting(input.data(), kParamSwitch11, 0);
  SetDevModeSetting(input.data(), kParamDarkness, 20);
  std::vector<std::uint8_t> first;
  {
    DocumentSheet sheet(printer, input);
    EXPECT_EQ(sheet.Text(kDarknessCombo), "30");
    first = sheet.Ok();
  }
  EXPECT_EQ(GetDevModeSetting(first.data(), kParamDarkness), 30);
  DocumentSheet again(printer, first);
  EXPECT_EQ(again.Text(kDarknessCombo), "30");
  again.Ok();
  EXPECT_EQ(again.Committed(kParamDarkness), 30);
}

TEST_F(MainPage, WithoutDarknessAndSpeedListsTheSettingsKeepTheirValues) {
  ConfigPrinter printer("NOLISTS.ini", "config/NOLISTS.ini");
  std::vector<std::uint8_t> input = Input(printer, kUnitCentimetre);
  SetDevModeSetting(input.data(), kParamDarkness, 17);
  SetDevModeSetting(input.data(), kParamSpeed, 5);
  DocumentSheet sheet(printer, input);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet.page(), kDarknessCombo)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet.page(), kSpeedCombo)));
  sheet.Ok();
  EXPECT_EQ(sheet.Committed(kParamDarkness), 17);
  EXPECT_EQ(sheet.Committed(kParamSpeed), 5);
}

TEST_F(MainPage, SpeedItemsFollowTheUnitAndStoreTheDefinitionsNumbers) {
  ConfigPrinter printer("MMSPEED.ini", "config/MMSPEED.ini");
  std::vector<std::uint8_t> input = Input(printer, kUnitCentimetre);
  SetDevModeSetting(input.data(), kParamSpeed, 100);
  DocumentSheet sheet(printer, input);
  HWND page = sheet.page();
  EXPECT_EQ(platform::ControlItems(page, kSpeedCombo), (std::vector<std::u16string>{u"10", u"11"}));
  EXPECT_EQ(sheet.Text(kSpeedUnitText), "cm/s");
  ASSERT_TRUE(platform::UserClick(page, kInchRadio));
  // Metric speeds in inches per second, rounded to quarters.
  EXPECT_EQ(platform::ControlItems(page, kSpeedCombo),
            (std::vector<std::u16string>{u"4", u"4.25"}));
  EXPECT_EQ(sheet.Text(kSpeedUnitText), "\"/s");
  EXPECT_EQ(sheet.Text(kSpeedCombo), "4");
  ASSERT_TRUE(platform::UserSelect(page, kSpeedCombo, 1));
  sheet.Ok();
  EXPECT_EQ(sheet.Committed(kParamSpeed), 110);
}

TEST_F(MainPage, MediaSensingControlsShowTheStockOrTheSettings) {
  ConfigPrinter printer("SENSING.ini", "config/SENSING.ini");  // AdvancedDlg 236
  StockPaper old = test::MakePaper("Old", 500, 300);
  old.size = 0;  // saved before stocks had their sensing values
  StockPaper marked = test::MakePaper("Marked", 500, 300);
  marked.paper_type = 1;
  marked.gap = 40;
  printer.AddPapers({old, marked});
  PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer.handle());
  ASSERT_NE(definition, nullptr);
  auto ui = std::make_unique<UiData>();
  ui->magic = kUiDataMagic;
  ui->definition = definition;
  std::vector<std::uint8_t> devmode = Input(printer, kUnitCentimetre);
  SetDevModeSetting(devmode.data(), kParamGapLen, 30);
  SetDevModeSetting(devmode.data(), kParamUnit1, 70);
  std::memcpy(ui->working_devmode, devmode.data(), kDriverDevModeSize);
  StockPaperListInit(&ui->stocks);
  ASSERT_EQ(LoadStockPapers(definition, &ui->stocks, nullptr), 1);
  ASSERT_EQ(ui->stocks.paper_count, 2);
  std::string pack_path = platform::ToWindowsPath(test::FixturePath("config/binding_pack.res"));
  HMODULE pack = LoadLibraryA(pack_path.c_str());
  ASSERT_NE(pack, nullptr);
  struct Case {
    int position, print_mode;
    bool lock;
    int checked;      // the radio checked
    bool extra;       // 151, 150, 141 enabled
    bool shared;      // the radios, fields and labels enabled
    const char* gap;  // field 106, centimetres
  };
  const Case kCases[] = {
      {0, 2, true, 152, false, true, "0.30"},  // the settings: PrintMode 2 is continuous
      {0, 1, true, 130, true, true, "0.30"},
      {1, 3, true, 107, false, false, "0.30"},  // completed from the settings, then fixed
      {2, 0, false, 130, true, true, "0.40"},   // the stock's own sensing
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.position * 10 + c.print_mode);
    SetDevModeSetting(ui->working_devmode, kParamPrintMode, c.print_mode);
    HWND window = CreateDialogParamW(
        pack, MakeIntResourceW(236), nullptr,
        [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
    ASSERT_NE(window, nullptr);
    ShowMediaSensingControls(window, ui.get(), c.position, c.lock);
    for (int radio : {153, 130, 107, 152})
      EXPECT_EQ(IsDlgButtonChecked(window, radio), radio == c.checked ? BST_CHECKED : BST_UNCHECKED)
          << radio;
    for (int id : {151, 150, 141})
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(window, id)) != FALSE, c.extra) << id;
    for (int id : {153, 106, 131, 154, 118})
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(window, id)) != FALSE, c.shared) << id;
    char gap[16] = {};
    GetDlgItemTextA(window, 106, gap, sizeof gap);
    EXPECT_STREQ(gap, c.gap);
    DestroyWindow(window);
  }
  // The old stock was completed from the settings.
  EXPECT_EQ(ui->stocks.papers[0].size, kStockPaperSize);
  EXPECT_EQ(ui->stocks.papers[0].gap, 30);
  EXPECT_EQ(ui->stocks.papers[0].reg_offset, 70);
  StockPaperListFree(&ui->stocks);
  FreePrinterDefinition(definition);
  FreeLibrary(pack);
}

// Copies outside 1 .. MaxCopies are stored as the nearest of them, so that the library's own
// check of the committed device mode takes it.
TEST_F(MainPage, CopiesAreKeptWithinWhatTheDeviceModeCheckTakes) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");  // MaxCopies 500
  const struct {
    const char* typed;
    std::int32_t stored;
  } kCases[] = {{"0", 1}, {"1", 1}, {"500", 500}, {"501", 500}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    DocumentSheet sheet(printer, Input(printer, kUnitCentimetre));
    ASSERT_TRUE(sheet.Type(kCopiesField, c.typed));
    const std::vector<std::uint8_t>& out = sheet.Ok();
    EXPECT_EQ(sheet.Committed(kParamQuantity), c.stored);
    PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer.handle());
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(CheckJobDevMode(printer.handle(), definition, out.data()), 0);
    FreePrinterDefinition(definition);
  }
}

// The printer's own darkness and speed (box 316 of the options page) keep the main page's
// darkness and speed off, also after the unit changes, and a darkness the page holds then is
// not the one committed.
TEST_F(MainPage, PrintersOwnDarknessKeepsTheCombosOffThroughAUnitChange) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");  // AdvancedDlg 201
  std::vector<std::uint8_t> input = Input(printer, kUnitCentimetre);
  SetDevModeSetting(input.data(), kParamSwitch6, 0);
  DocumentSheet sheet(printer, input);
  HWND page = sheet.page();
  ASSERT_TRUE(platform::SheetSwitchPage(sheet.sheet(), 1));
  HWND options = platform::SheetPageWindow(sheet.sheet(), 1);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(options, 101)));
  ASSERT_TRUE(platform::UserClick(options, 316));
  // The page's own print-mode, media and sensor controls follow the printer too.
  for (int id : {101, 150, 108, 123, 1201})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, id))) << id;
  ASSERT_TRUE(platform::SheetSwitchPage(sheet.sheet(), 0));
  const int kSwitched[] = {kDarknessCombo, kDarknessLabel, kSpeedCombo, kSpeedLabel,
                           kSpeedUnitText};
  for (int id : kSwitched) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
  ASSERT_TRUE(platform::UserClick(page, kInchRadio));
  for (int id : kSwitched) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
  EXPECT_FALSE(platform::UserSelect(page, kDarknessCombo, 3));
  // Turned off again, the combos are the user's once more.
  ASSERT_TRUE(platform::SheetSwitchPage(sheet.sheet(), 1));
  ASSERT_TRUE(platform::UserClick(options, 316));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(options, 101)));
  ASSERT_TRUE(platform::SheetSwitchPage(sheet.sheet(), 0));
  for (int id : kSwitched) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
  EXPECT_TRUE(platform::SheetOk(sheet.sheet()));  // both pages made: each reports the result
  EXPECT_EQ(sheet.Committed(kParamSwitch6), 0);
}

// The buttons open the options page, the memory cards and the barcode fonts as dialogs; what
// the options dialog sets is committed with the sheet.
struct OpenedDialogs {
  std::vector<int> templates;
};
void RecordAndChoosePrintMode(HWND dialog, void* context) {
  static_cast<OpenedDialogs*>(context)->templates.push_back(platform::DialogTemplateId(dialog));
  if (platform::DialogTemplateId(dialog) != 201) return;  // the others are cancelled
  EXPECT_TRUE(platform::UserClick(dialog, 103));           // rewind
  SendMessageW(dialog, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
}

TEST_F(MainPage, ButtonsOpenTheOptionsMemoryCardAndBarcodeFontDialogs) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  std::vector<std::uint8_t> input = Input(printer, kUnitCentimetre);
  SetDevModeSetting(input.data(), kParamPrintMode, 0);
  SetDevModeSetting(input.data(), kParamSwitch6, 0);
  DocumentSheet sheet(printer, input);
  // The options page is open in the sheet too: it shows what the dialog sets, and keeps it.
  ASSERT_TRUE(platform::SheetSwitchPage(sheet.sheet(), 1));
  HWND options = platform::SheetPageWindow(sheet.sheet(), 1);
  ASSERT_TRUE(platform::SheetSwitchPage(sheet.sheet(), 0));
  OpenedDialogs opened;
  for (int id : {201, 107, 108}) platform::SetModalScript(id, RecordAndChoosePrintMode, &opened);
  for (int button : {kOptionsButton, kMemoryCardButton, kBarcodeFontsButton})
    SendMessageW(sheet.page(), WM_COMMAND, MakeWParam(button, BN_CLICKED), 0);
  platform::ClearModalScripts();
  EXPECT_EQ(opened.templates, (std::vector<int>{201, 107, 108}));
  auto* ui = reinterpret_cast<UiData*>(GetWindowLongPtrW(sheet.page(), DWLP_USER));
  EXPECT_EQ(ui->options_dialog, nullptr);
  EXPECT_EQ(GetOptionsPageWindow(ui), options);
  EXPECT_EQ(IsDlgButtonChecked(options, 103), BST_CHECKED);
  EXPECT_TRUE(platform::SheetOk(sheet.sheet()));
  EXPECT_EQ(sheet.Committed(kParamPrintMode), 2);
}

// A family without an options page (AdvancedDlg 0) hides the button, which opens nothing.
TEST_F(MainPage, OptionsButtonIsHiddenWithoutAnOptionsPage) {
  ConfigPrinter printer("PLI203.DAT");
  DocumentSheet sheet(printer, Input(printer, kUnitCentimetre));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet.page(), kOptionsButton)));
  auto* ui = reinterpret_cast<UiData*>(GetWindowLongPtrW(sheet.page(), DWLP_USER));
  EXPECT_EQ(ShowOptionsDialog(sheet.page(), ui), -1);
  EXPECT_EQ(ui->current_subdialog, 0);
}

TEST_F(MainPage, PreviewShowsTheOrientationChosen) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  std::vector<std::uint8_t> input = Input(printer, kUnitCentimetre);
  SetDevModeSetting(input.data(), kParamOrientation, 0);
  DocumentSheet sheet(printer, input);
  HWND page = sheet.page();
  RECT frame{};
  GetClientRect(GetDlgItem(page, kPreviewButton), &frame);
  // The 32 x 32 picture at its own size, centred in the control.
  const std::string at = std::to_string((frame.right - 32) / 2) + "," +
                         std::to_string((frame.bottom - 32) / 2) + "," +
                         std::to_string((frame.right - 32) / 2 + 32) + "," +
                         std::to_string((frame.bottom - 32) / 2 + 32) + " from 32,32";
  const struct {
    int control;
    int picture;
  } kClicks[] = {{kLandscapeRadio, 10104}, {kRotateCheck, 10106}, {kPortraitRadio, 10105},
                 {kRotateCheck, 10103}};
  for (const auto& click : kClicks) {
    SCOPED_TRACE(click.picture);
    platform::TakeDrawingRecord();
    ASSERT_TRUE(platform::UserClick(page, click.control));
    EXPECT_EQ(platform::TakeDrawingRecord(),
              (std::vector<std::string>{"invalidate 121",
                                        "bitmap " + std::to_string(click.picture) + " " + at}));
  }
  sheet.Ok();
  EXPECT_EQ(sheet.Committed(kParamOrientation), 0);
}

TEST_F(MainPage, CentreWindowCentresOnTheScreenAndShiftsByTen) {
  HWND window = CreateDialogParamW(
      test::ConfigTestModule(), MakeIntResourceW(kLanguagePageTemplate), nullptr,
      [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
  ASSERT_NE(window, nullptr);
  RECT before{};
  GetWindowRect(window, &before);
  const int width = before.right - before.left, height = before.bottom - before.top;
  for (bool up_left : {true, false}) {
    CentreWindow(window, up_left);
    RECT rect{};
    GetWindowRect(window, &rect);
    const int shift = up_left ? -10 : 10;
    EXPECT_EQ(rect.left, (1024 - width) / 2 + shift);
    EXPECT_EQ(rect.top, (768 - height) / 2 + shift);
    EXPECT_EQ(rect.right - rect.left, width);
  }
  DestroyWindow(window);
}

// A sheet library that refuses the page of one template; the others get handles 1, 2, ...
int g_refused_template = 0;
std::vector<std::string>* g_sheet_calls = nullptr;

LONG_PTR RefusingCallback(HANDLE, WORD function, LPARAM lparam1, LPARAM) {
  static LONG_PTR next = 0;
  if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lparam1);
    const auto id = static_cast<int>(reinterpret_cast<ULONG_PTR>(page->pszTemplate));
    g_sheet_calls->push_back("add " + std::to_string(id));
    return id == g_refused_template ? 0 : ++next;
  }
  if (function == CPSFUNC_SET_HSTARTPAGE) g_sheet_calls->push_back("start");
  return 1;
}

TEST_F(MainPage, RequiredPageThatCannotBeAddedEndsThePageList) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  std::vector<std::uint8_t> input = Input(printer, kUnitCentimetre);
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
  struct Case {
    int refused;
    std::vector<std::string> calls;
  };
  const Case kCases[] = {
      {0,
       {"add 100", "start", "add 201", "add 132", "add 114", "add 107", "add 108", "add 145",
         "add 131", "add 142", "add 133"}},
      {kMainPageTemplate, {"add 100"}},        // the main page is required: nothing follows
      {201, {"add 100", "start", "add 201"}},  // so is the options page
      // The dithering page is not: the list goes on without it.
      {132,
       {"add 100", "start", "add 201", "add 132", "add 114", "add 107", "add 108", "add 145",
         "add 131", "add 142", "add 133"}},
      {114, {"add 100", "start", "add 201", "add 132", "add 114"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.refused);
    std::vector<std::string> calls;
    g_sheet_calls = &calls;
    g_refused_template = c.refused;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = &info;
    info.pfnComPropSheet = RefusingCallback;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(calls, c.calls);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);
    g_sheet_calls = nullptr;
  }
}

// A modal copy of the main page that takes the page's window slot and changes the copies.
INT_PTR ModalCopyProc(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* ui = reinterpret_cast<UiData*>(reinterpret_cast<const PROPSHEETPAGEW*>(lparam)->lParam);
  ui->page_windows[kMainPageWindow] = dialog;
  SetDevModeSetting(ui->working_devmode, kParamQuantity, 7);
  EndDialog(dialog, IDOK);
  return TRUE;
}

TEST_F(MainPage, ModalCopyGivesTheSlotBackAndRefreshesTheLivePage) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  DocumentSheet sheet(printer, Input(printer, kUnitCentimetre));
  HWND page = sheet.page();
  auto* ui = reinterpret_cast<UiData*>(GetWindowLongPtrW(page, DWLP_USER));
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->page_windows[kMainPageWindow], page);
  EXPECT_EQ(ShowSubDialog(kLanguagePageTemplate, page, ModalCopyProc, ui), IDOK);
  EXPECT_EQ(ui->page_windows[kMainPageWindow], page);
  EXPECT_EQ(sheet.Text(kCopiesField), "7");
}

}  // namespace
}  // namespace pella::config
