#include "config/tools/barcode_fonts.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/companion_files.h"
#include "config/settings_file.h"
#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "config/tools/barcode_font_editor.h"
#include "config/language_resources.h"
#include "config/sheets/property_sheets.h"
#include "config/sheets/ui_data.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

constexpr char kKey[] = "PrinterDriverData\\BarcodeFonts\\";

// A stored barcode font: its name and its 108 bytes, built at the offsets the graphics driver
// reads (header: kind, id; kind 0 at 16: Height, Ratio, Expansion, Flags; kind 1 at 32; kind 2
// at 72; kind 3 at 48; kind 4 at 80; kind 5 at 92).
struct Font {
  std::string name;
  std::vector<std::uint8_t> record;
  bool operator==(const Font&) const = default;
};
void Put(std::vector<std::uint8_t>& record, int at, std::int64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
Font MakeFont(std::string name, int kind, int id, std::vector<std::pair<int, std::int32_t>> i16,
              std::vector<std::pair<int, std::int32_t>> i32 = {}) {
  Font font{std::move(name), std::vector<std::uint8_t>(kBarcodeFontStoredSize)};
  Put(font.record, 0, kind, 4);
  Put(font.record, 4, id, 2);
  for (auto [at, value] : i16) Put(font.record, at, value, 2);
  for (auto [at, value] : i32) Put(font.record, at, value, 4);
  return font;
}
// A linear font: height in dots, module width, ratio.
Font Linear(std::string name, int id, std::int32_t height, std::int32_t expansion,
            std::int32_t ratio = 0x01020102) {
  return MakeFont(std::move(name), 0, id, {{24, expansion}}, {{16, height}, {20, ratio}});
}

void StoreFonts(HANDLE printer, const std::vector<Font>& fonts, DWORD count) {
  for (std::size_t n = 0; n < fonts.size(); ++n) {
    std::string key = kKey + std::to_string(n);
    ASSERT_EQ(SetPrinterDataExA(printer, key.c_str(), "Name", REG_SZ,
                                reinterpret_cast<const BYTE*>(fonts[n].name.c_str()),
                                static_cast<DWORD>(fonts[n].name.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetPrinterDataExA(printer, key.c_str(), "Data", REG_BINARY, fonts[n].record.data(),
                                kBarcodeFontStoredSize),
              ERROR_SUCCESS);
  }
  ASSERT_EQ(SetPrinterDataExA(printer, kKey, "BarcodeFontNum", REG_DWORD,
                              reinterpret_cast<const BYTE*>(&count), sizeof count),
            ERROR_SUCCESS);
}

// The printer's barcode fonts as the graphics driver reads them: BarcodeFontNum (-1 when
// missing), then each entry's Name and Data; *keys counts the entry keys that exist.
struct Stored {
  std::int32_t count = -1;
  std::vector<Font> fonts;
  bool operator==(const Stored&) const = default;
};
Stored ReadStored(HANDLE printer, int most = 8) {
  Stored stored;
  DWORD type = 0, needed = 0, count = 0;
  if (GetPrinterDataExA(printer, kKey, "BarcodeFontNum", &type, reinterpret_cast<BYTE*>(&count),
                        sizeof count, &needed) == ERROR_SUCCESS)
    stored.count = static_cast<std::int32_t>(count);
  for (int n = 0; n < most; ++n) {
    std::string key = kKey + std::to_string(n);
    char name[64] = {};
    std::vector<std::uint8_t> record(kBarcodeFontStoredSize);
    bool named =
        GetPrinterDataExA(printer, key.c_str(), "Name", &type, reinterpret_cast<BYTE*>(name),
                          sizeof name, &needed) == ERROR_SUCCESS;
    // A name is stored with its terminating zero.
    if (named) {
      EXPECT_EQ(needed, std::strlen(name) + 1) << key;
    }
    bool data = GetPrinterDataExA(printer, key.c_str(), "Data", &type, record.data(),
                                  kBarcodeFontStoredSize, &needed) == ERROR_SUCCESS;
    if (!named && !data) continue;
    stored.fonts.push_back({name, record});
  }
  return stored;
}

// Sets the list of the UiData to the fonts.
void SetList(UiData* ui, const std::vector<Font>& fonts) {
  ASSERT_TRUE(ResizeBarcodeFontList(ui, static_cast<int>(fonts.size())) || fonts.empty());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    std::memcpy(BarcodeFontRecordAt(&ui->barcode_fonts, static_cast<int>(i)),
                fonts[i].record.data(), kBarcodeFontStoredSize);
    std::snprintf(ui->barcode_fonts.names[i].text, sizeof ui->barcode_fonts.names[i].text, "%s",
                  fonts[i].name.c_str());
  }
}

std::vector<Font> ListFonts(const BarcodeFontList* list) {
  std::vector<Font> fonts;
  for (int i = 0; i < list->count; ++i) {
    const std::uint8_t* record = BarcodeFontRecordAt(list, i);
    fonts.push_back(
        {list->names[i].text, std::vector<std::uint8_t>(record, record + kBarcodeFontStoredSize)});
  }
  return fonts;
}
std::vector<Font> ListFonts(const UiData* ui) {
  return ListFonts(&ui->barcode_fonts);
}

class BarcodeFonts : public test::ConfigTest {
 protected:
  void TearDown() override {
    platform::FailStoreWrite(0);
    platform::ClearModalScripts();
    test::ConfigTest::TearDown();
  }
};

// One font of each kind.
std::vector<Font> EveryKind() {
  return {
      Linear("Box 128", 11, 80, 2, 0x02050205),
      MakeFont("Pdf", 1, 22, {{32, 6}, {34, 2}, {36, 3}, {38, 4}, {40, 10}}),
      MakeFont("Maxi", 2, 25, {{72, 4}}),
      MakeFont("Matrix", 3, 24, {{48, 5}, {50, 5}, {58, 200}}, {{68, 0x10}}),
      MakeFont("Link", 4, 28, {{80, 2}, {82, 'M'}, {84, 3}, {86, 4}}),
      MakeFont("Bar", 5, 49, {}, {{92, 60}, {96, 1}, {104, 4}}),
  };
}

TEST_F(BarcodeFonts, ListsRoundTripThroughPrinterData) {
  ConfigPrinter printer("PLZ203.DAT");
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  UiData* ui = &session->ui;
  const std::vector<Font> fonts = EveryKind();
  SetList(ui, fonts);
  ASSERT_EQ(SaveBarcodeFonts(&ui->barcode_fonts, session->definition), 1);
  EXPECT_EQ(ReadStored(printer.handle()), (Stored{6, fonts}));

  // The graphics driver's reader takes each font with its name and its kind's block.
  std::vector<FontRecord> faces(6);
  std::vector<std::uint8_t> records40(6 * kBarcodeFontRecordSize);
  ASSERT_EQ(LoadBarcodeFontsFromPrinterData(session->definition, faces.data(), records40.data(),
                                            nullptr, 6),
            6);
  const int block_at[] = {16, 32, 72, 48, 80, 92};
  const int block_size[] = {16, 16, 8, 24, 12, 16};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(fonts[i].name);
    EXPECT_STREQ(faces[i].family, fonts[i].name.c_str());
    const std::uint8_t* read = records40.data() + i * kBarcodeFontRecordSize;
    const int kind = fonts[i].record[0];
    EXPECT_EQ(std::memcmp(read, fonts[i].record.data(), 16), 0);
    EXPECT_EQ(std::memcmp(read + 16, fonts[i].record.data() + block_at[kind], block_size[kind]), 0);
  }

  // Loaded again, the list is what was saved; a shorter list leaves no entry behind it.
  ClearBarcodeFontList(&ui->barcode_fonts);
  ASSERT_EQ(
      LoadBarcodeFonts(&ui->barcode_fonts, session->definition->data_file, session->definition), 1);
  EXPECT_EQ(ListFonts(ui), fonts);
  ASSERT_EQ(DeleteBarcodeFont(ui, 0), 1);
  ASSERT_EQ(DeleteBarcodeFont(ui, 4), 1);
  const std::vector<Font> kept(fonts.begin() + 1, fonts.end() - 1);
  EXPECT_EQ(ListFonts(ui), kept);
  ASSERT_EQ(SaveBarcodeFonts(&ui->barcode_fonts, session->definition), 1);
  EXPECT_EQ(ReadStored(printer.handle()), (Stored{4, kept}));

  // Deleting the only font leaves an empty list, stored as a count of 0 and no entries.
  ASSERT_TRUE(ResizeBarcodeFontList(ui, 1));
  ASSERT_EQ(DeleteBarcodeFont(ui, 0), 1);
  EXPECT_EQ(ui->barcode_fonts.count, 0);
  EXPECT_EQ(DeleteBarcodeFont(ui, 0), 0);
  ASSERT_EQ(SaveBarcodeFonts(&ui->barcode_fonts, session->definition), 1);
  EXPECT_EQ(ReadStored(printer.handle()), (Stored{0, {}}));
  DestroySession(session, false);
}

// A driver settings file carries the fonts as [BARFONT<n>] sections: every kind's fields travel
// from one printer's list to another's through an export and an import.
TEST_F(BarcodeFonts, SettingsFileSectionsRoundTrip) {
  ConfigPrinter source("PLZ203.DAT"), target("PLZ203.DAT");
  PropertySheetSession* from = CreateSession(source.handle(), nullptr, false);
  PropertySheetSession* to = CreateSession(target.handle(), nullptr, false);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  std::vector<Font> fonts = EveryKind();
  for (Font& font : fonts) font.record[12] = 1;  // StripTrailingSpaces
  SetList(&from->ui, fonts);
  ASSERT_EQ(SaveBarcodeFonts(&from->ui.barcode_fonts, from->definition), 1);
  const std::string file = platform::ToWindowsPath(source.folder() + "/printer.drs");
  ASSERT_EQ(ExportSettingsFile(&from->ui, file.c_str()), SettingsResult::kDone);
  // A file that cannot be written is reported.
  const std::string nowhere = platform::ToWindowsPath(source.folder() + "/missing/printer.drs");
  EXPECT_EQ(ExportSettingsFile(&from->ui, nowhere.c_str()), SettingsResult::kWriteFailed);
  ASSERT_EQ(ImportSettingsFile(&to->ui, file.c_str(), false, nullptr), SettingsResult::kDone);
  ASSERT_EQ(LoadBarcodeFonts(&to->ui.barcode_fonts, to->definition->data_file, to->definition), 1);
  EXPECT_EQ(ListFonts(&to->ui.barcode_fonts), fonts);
  DestroySession(to, false);
  DestroySession(from, false);
}

// A printer without a count in its data, or with a count that is not a four-byte REG_DWORD, has
// no list yet: it gets the fonts of its .BAR file, saved to its data at once.
TEST_F(BarcodeFonts, FirstOpeningTakesTheBarFileIntoPrinterData) {
  struct Case {
    const char* name;
    DWORD type;  // of the count stored beforehand; REG_NONE: none stored
    DWORD size;  // its bytes
  };
  const Case kCases[] = {
      {"no count", REG_NONE, 0},
      {"a two-byte count", REG_DWORD, 2},
      {"a binary count", REG_BINARY, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConfigPrinter printer("PLZ203.DAT");
    printer.dir().Write("PLZ203.BAR",
                        "[BARFONT0]\nID=11\nName=Parcel\nKind=0\nHeight=80\nExpansion=2\n"
                        "Ratio=16908546\n[BARFONT1]\nID=28\nName=Link\nKind=4\nModel=2\n"
                        "Correction=77\nExpansion=4\n");
    if (c.type != REG_NONE) {
      const BYTE count[4] = {5, 0, 0, 0};
      ASSERT_EQ(SetPrinterDataExA(printer.handle(), kKey, "BarcodeFontNum", c.type, count, c.size),
                ERROR_SUCCESS);
    }
    PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
    ASSERT_NE(session, nullptr);
    BarcodeFontList* list = &session->ui.barcode_fonts;
    ASSERT_EQ(LoadBarcodeFonts(list, session->definition->data_file, session->definition), 1);
    const std::vector<Font> expected = {
        MakeFont("Parcel", 0, 11, {{24, 2}, {12, 1}}, {{16, 80}, {20, 0x01020102}}),
        MakeFont("Link", 4, 28, {{80, 2}, {82, 'M'}, {86, 4}, {12, 1}})};
    EXPECT_EQ(ListFonts(&session->ui), expected);
    EXPECT_EQ(ReadStored(printer.handle()), (Stored{2, expected}));
    DestroySession(session, false);
  }
}

// A save that meets a failed write anywhere reports it and leaves the printer's fonts as they
// were; the first save that meets none stores the whole new list.
TEST_F(BarcodeFonts, FailedSaveKeepsTheStoredList) {
  for (bool had_list : {true, false}) {
    SCOPED_TRACE(had_list ? "over a stored list" : "first list");
    ConfigPrinter printer("PLZ203.DAT");
    const std::vector<Font> old = {Linear("Old one", 11, 80, 2), Linear("Old two", 1, 60, 3)};
    if (had_list) StoreFonts(printer.handle(), old, 2);
    const Stored before = ReadStored(printer.handle());
    PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
    ASSERT_NE(session, nullptr);
    const std::vector<Font> fresh = {Linear("New one", 6, 90, 2), Linear("New two", 11, 70, 1),
                                     Linear("New three", 5, 50, 4)};
    SetList(&session->ui, fresh);
    int failures = 0;
    for (long nth = 1; nth < 100; ++nth) {
      platform::FailStoreWrite(nth);
      const int result = SaveBarcodeFonts(&session->ui.barcode_fonts, session->definition);
      platform::FailStoreWrite(0);
      if (result == 1) break;
      ++failures;
      ASSERT_EQ(ReadStored(printer.handle()), before) << "write " << nth << " failed";
    }
    EXPECT_GE(failures, 7);  // each of the seven values written can fail
    EXPECT_EQ(ReadStored(printer.handle()), (Stored{3, fresh}));

    // Without the right to change the printer's data nothing is written.
    ASSERT_EQ(platform::SetPrinterWriteAccess(printer.name(), false), ERROR_SUCCESS);
    SetList(&session->ui, old);
    EXPECT_EQ(SaveBarcodeFonts(&session->ui.barcode_fonts, session->definition), 0);
    EXPECT_EQ(ReadStored(printer.handle()), (Stored{3, fresh}));
    ASSERT_EQ(platform::SetPrinterWriteAccess(printer.name(), true), ERROR_SUCCESS);
    DestroySession(session, false);
  }
}

// A font of a kind this library does not know is neither shown nor dropped: a save of the
// page's list keeps it, as it was stored, behind the list's own fonts.
TEST_F(BarcodeFonts, AFontOfAnUnknownKindOutlivesASave) {
  ConfigPrinter printer("PLZ203.DAT");
  const Font future = MakeFont("Future", 9, 3, {{16, 77}});
  StoreFonts(printer.handle(), {Linear("Known", 11, 80, 2), future}, 2);
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  UiData* ui = &session->ui;
  ASSERT_EQ(LoadBarcodeFonts(&ui->barcode_fonts, session->definition->data_file,
                             session->definition),
            1);
  ASSERT_EQ(ui->barcode_fonts.count, 1);
  SetList(ui, {Linear("Edited", 5, 50, 4), Linear("Added", 6, 60, 2)});
  ASSERT_EQ(SaveBarcodeFonts(&ui->barcode_fonts, session->definition), 1);
  EXPECT_EQ(ReadStored(printer.handle()),
            (Stored{3, {Linear("Edited", 5, 50, 4), Linear("Added", 6, 60, 2), future}}));
  DestroySession(session, false);
}

TEST_F(BarcodeFonts, CountsAreBounded) {
  ConfigPrinter printer("PLZ203.DAT");
  StoreFonts(printer.handle(), {Linear("One", 11, 80, 2), Linear("Two", 11, 80, 2)}, 0x7FFFFFFF);
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  UiData* ui = &session->ui;
  // A count far beyond the fonts stored loads the fonts there are.
  ASSERT_EQ(
      LoadBarcodeFonts(&ui->barcode_fonts, session->definition->data_file, session->definition), 1);
  EXPECT_EQ(ui->barcode_fonts.count, 2);
  // The list grows to its bound and no further.
  ASSERT_EQ(ResizeBarcodeFontList(ui, kMostBarcodeFonts - 1), 1);
  EXPECT_EQ(AppendBarcodeFont(ui), kMostBarcodeFonts - 1);
  EXPECT_EQ(AppendBarcodeFont(ui), -1);
  EXPECT_EQ(ResizeBarcodeFontList(ui, kMostBarcodeFonts + 1), 0);
  EXPECT_EQ(ui->barcode_fonts.count, kMostBarcodeFonts);
  DestroySession(session, false);
}

INT_PTR QuietDialog(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

TEST_F(BarcodeFonts, NameChecks) {
  ConfigPrinter printer("PLZ203.DAT");
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  const std::string longest(kBarcodeFontNameChars, 'L');
  SetList(&session->ui,
          {Linear("Parcel", 11, 80, 2), Linear("Shelf", 11, 80, 2), Linear(longest, 11, 80, 2)});
  HWND dialog = CreateDialogParamW(PrimaryLibrary(), MakeIntResourceW(kBarcodeFontEditorTemplate),
                                   nullptr, QuietDialog, 0);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    std::string name;
    int own;        // the font edited, -1 for a new one
    unsigned text;  // the refusal, 0 when the name may be used
  };
  const Case kCases[] = {
      {"", -1, kBarcodeFontNameEmptyText},
      {"   ", 0, kBarcodeFontNameEmptyText},
      {"parcel", -1, kBarcodeFontNameTakenText},  // case does not matter
      {"SHELF  ", 0, kBarcodeFontNameTakenText},
      {"Parcel ", 0, 0},                               // its own name
      {longest + "X", -1, kBarcodeFontNameTakenText},  // stored cut to 39 characters
      {"Label", -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("'" + c.name + "' for " + std::to_string(c.own));
    SetDlgItemTextA(dialog, kBarcodeFontNameEdit, c.name.c_str());
    platform::TakeUiEvents();
    EXPECT_EQ(CheckBarcodeFontName(dialog, &session->ui, c.own), c.text ? FALSE : TRUE);
    std::vector<platform::UiEvent> events = platform::TakeUiEvents();
    if (!c.text) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "message-box");
    EXPECT_EQ(events[0].text, GetResString(c.text));
    EXPECT_EQ(events[0].value, MB_ICONERROR);
  }
  DestroyWindow(dialog);
  DestroySession(session, false);
}

TEST_F(BarcodeFonts, Descriptions) {
  ConfigPrinter printer("PLZ203.DAT");  // VDPI 203
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  const std::vector<Font> fonts = EveryKind();
  std::vector<Font> listed = fonts;
  listed[0] = Linear("Box 128", 11, 120, 2);  // 120 / 203 x 254 = 150.1: 15 mm
  // A height from the printer's data whose length is beyond an int32 shows the largest length.
  listed.push_back(Linear("Tall", 11, 0x7FFFFFFF, 2));
  SetList(&session->ui, listed);
  const char* const kTexts[] = {
      "Box 128: Code 128, height 15 mm, module width 2",
      "Pdf: PDF417, height 6, width 2",
      "Maxi: MaxiCode, mode 4",
      "Matrix: Data Matrix, ECC 200",
      "Link: QR Code, module size 4, model 2, correction M, mask 3",
      "Bar: GS1 DataBar",
      "Tall: Code 128, height 214748364 mm, module width 2",
  };
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(FormatBarcodeFontText(&session->ui, static_cast<int>(i), true), kTexts[i]);
    EXPECT_EQ(FormatBarcodeFontText(&session->ui, static_cast<int>(i), false), listed[i].name);
  }
  DestroySession(session, false);
}

// The page as the main page's dialog: a font the printer has no barcode for can be deleted but
// not edited, and OK saves the list.
struct PagePlay {
  std::vector<test::Act> acts;
  std::function<void(HWND)> then;  // runs after the acts
  bool edit_enabled = true;
  bool delete_enabled = false;
  std::string description;
  std::string no_write;
};

void PlayPage(HWND dialog, void* context) {
  auto* play = static_cast<PagePlay*>(context);
  test::PlayActs(dialog, play->acts);
  if (play->then) play->then(dialog);
  play->edit_enabled = IsWindowEnabled(GetDlgItem(dialog, kEditBarcodeFontCommand));
  play->delete_enabled = IsWindowEnabled(GetDlgItem(dialog, kDeleteBarcodeFontCommand));
  play->description = test::ControlText(dialog, kBarcodeFontDescription);
  if (IsWindowVisible(GetDlgItem(dialog, kBarcodeFontNoWriteText)))
    play->no_write = test::ControlText(dialog, kBarcodeFontNoWriteText);
}

TEST_F(BarcodeFonts, PageDeletesAFontWithoutItsBarcodeAndSaves) {
  ConfigPrinter printer("PLZ203.DAT");
  const Font unlisted = Linear("Old BC412", 23, 80, 2);  // the ZPL models have no BC412
  const Font kept = Linear("Parcel", 11, 80, 2);
  StoreFonts(printer.handle(), {kept, unlisted}, 2);
  PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
  ASSERT_NE(session, nullptr);
  PagePlay look;
  look.acts = {test::Choose(kBarcodeFontListBox, 1)};
  platform::SetModalScript(kBarcodeFontsTemplate, PlayPage, &look);
  EXPECT_EQ(ShowBarcodeFontsDialog(nullptr, &session->ui), IDCANCEL);
  EXPECT_FALSE(look.edit_enabled);
  EXPECT_TRUE(look.delete_enabled);
  EXPECT_EQ(look.description, "Old BC412: BC412, height 10 mm, module width 2");

  // A double click edits only where the edit button would: the font with a barcode of the
  // printer's, not the other.
  int editor_opened = 0;
  platform::SetModalScript(
      kBarcodeFontEditorTemplate,
      [](HWND editor, void* opened) {
        ++*static_cast<int*>(opened);
        SendMessageW(editor, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
      },
      &editor_opened);
  auto double_click = [](HWND page) {
    SendMessageW(page, WM_COMMAND, MakeWParam(kBarcodeFontListBox, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, kBarcodeFontListBox)));
  };
  PagePlay supported;
  supported.acts = {test::Choose(kBarcodeFontListBox, 0)};
  supported.then = double_click;
  platform::SetModalScript(kBarcodeFontsTemplate, PlayPage, &supported);
  EXPECT_EQ(ShowBarcodeFontsDialog(nullptr, &session->ui), IDCANCEL);
  EXPECT_TRUE(supported.edit_enabled);
  EXPECT_EQ(supported.description, "Parcel: Code 128, height 10 mm, module width 2");
  EXPECT_EQ(editor_opened, 1);
  PagePlay unsupported;
  unsupported.acts = {test::Choose(kBarcodeFontListBox, 1)};
  unsupported.then = double_click;
  platform::SetModalScript(kBarcodeFontsTemplate, PlayPage, &unsupported);
  EXPECT_EQ(ShowBarcodeFontsDialog(nullptr, &session->ui), IDCANCEL);
  EXPECT_EQ(editor_opened, 1);

  // A save that fails at OK is reported and leaves the stored list as it was.
  PagePlay failing;
  failing.acts = {test::Choose(kBarcodeFontListBox, 1), test::Press(kDeleteBarcodeFontCommand)};
  failing.then = [](HWND page) {
    platform::FailStoreWrite(1);
    SendMessageW(page, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
    platform::FailStoreWrite(0);
  };
  platform::SetModalScript(kBarcodeFontsTemplate, PlayPage, &failing);
  platform::TakeUiEvents();
  EXPECT_EQ(ShowBarcodeFontsDialog(nullptr, &session->ui), IDOK);
  const std::vector<platform::UiEvent> events = platform::TakeUiEvents();
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const platform::UiEvent& event) {
    return event.kind == "message-box" && event.text == GetResString(kBarcodeFontsNotSavedText);
  }));
  EXPECT_EQ(ReadStored(printer.handle()), (Stored{2, {kept, unlisted}}));

  PagePlay remove;
  remove.acts = {test::Choose(kBarcodeFontListBox, 1), test::Press(kDeleteBarcodeFontCommand),
                 test::Press(IDOK)};
  platform::SetModalScript(kBarcodeFontsTemplate, PlayPage, &remove);
  EXPECT_EQ(ShowBarcodeFontsDialog(nullptr, &session->ui), IDOK);
  EXPECT_EQ(ReadStored(printer.handle()), (Stored{1, {kept}}));

  // A user who may not change the printer's data sees the list only.
  ASSERT_EQ(platform::SetPrinterWriteAccess(printer.name(), false), ERROR_SUCCESS);
  PagePlay read_only;
  platform::SetModalScript(kBarcodeFontsTemplate, PlayPage, &read_only);
  ShowBarcodeFontsDialog(nullptr, &session->ui);
  EXPECT_FALSE(read_only.edit_enabled);
  EXPECT_FALSE(read_only.delete_enabled);
  EXPECT_EQ(read_only.no_write, GetResString(kBarcodeFontNoWriteAccessText));
  ASSERT_EQ(platform::SetPrinterWriteAccess(printer.name(), true), ERROR_SUCCESS);
  DestroySession(session, false);
}

}  // namespace
}  // namespace pella::config
