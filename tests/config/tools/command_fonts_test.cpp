#include "config/tools/command_fonts.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_lookup.h"
#include "common/definitions/printer_definition.h"
#include "config/settings_file.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

class CommandFonts : public test::ConfigTest {
 protected:
  void TearDown() override {
    ClearCommandFontList(&list_);
    ReleaseIniCache(true);
    test::ConfigTest::TearDown();
  }
  // A definition that names the printer and its data file, as the pages get it.
  std::unique_ptr<PrinterDefinition> DefinitionOf(ConfigPrinter& printer, const std::string& file) {
    auto d = std::make_unique<PrinterDefinition>();
    d->printer = printer.handle();
    std::string path = platform::ToWindowsPath(printer.folder() + "/" + file);
    std::snprintf(d->data_file, sizeof d->data_file, "%s", path.c_str());
    return d;
  }
  int Add(const char* name, std::int32_t prefix_type, const std::string& prefix,
          std::int32_t suffix_type = 0, const std::string& suffix = "") {
    int n = AppendCommandFont(&list_);
    EXPECT_GE(n, 0);
    std::snprintf(list_.names[n], kCommandFontNameSize, "%s", name);
    std::uint8_t* record = list_.records + n * kCommandFontRecordSize;
    std::int32_t values[4] = {3, 1, prefix_type, suffix_type};
    std::memcpy(record, values, sizeof values);
    std::memcpy(record + kCommandFontPrefix, prefix.data(), prefix.size());
    std::memcpy(record + kCommandFontSuffix, suffix.data(), suffix.size());
    return n;
  }
  static std::string Text(const std::uint8_t* record, int offset) {
    return reinterpret_cast<const char*>(record + offset);
  }
  // The fonts of the data file's .CMF as the driver reads them.
  static std::vector<std::uint8_t> DriverRead(const std::string& data_file, int* count) {
    ReleaseIniCache(true);
    *count = LoadCommandFontsFromFile(data_file.c_str(), nullptr, nullptr, 0);
    std::vector<std::uint8_t> records(static_cast<std::size_t>(*count + 1) *
                                      kCommandFontRecordSize);
    std::vector<FontRecord> fonts(static_cast<std::size_t>(*count + 1));
    LoadCommandFontsFromFile(data_file.c_str(), fonts.data(), records.data(), *count);
    return records;
  }
  static std::uint32_t StoredCount(HANDLE printer) {
    DWORD type = 0, needed = 0, value = 0;
    if (GetPrinterDataExA(printer, "PrinterDriverData\\CommandFonts\\", "CommandFontNum", &type,
                          reinterpret_cast<BYTE*>(&value), sizeof value, &needed) != ERROR_SUCCESS)
      return 0xFFFFFFFF;
    return value;
  }
  static std::string StoredName(HANDLE printer, int n) {
    char name[64] = {};
    DWORD type = 0, needed = 0;
    std::string key = "PrinterDriverData\\CommandFonts\\" + std::to_string(n);
    GetPrinterDataExA(printer, key.c_str(), "Name", &type, reinterpret_cast<BYTE*>(name),
                      sizeof name - 1, &needed);
    return name;
  }

  CommandFontList list_{-1, 0, nullptr, nullptr, 0, 0, 0};
};

// What a settings file's section stores for each prefix and suffix type, and that the driver's
// reader gives back from it exactly the bytes the list held.
TEST_F(CommandFonts, PrefixesAndSuffixesComeBackFromTheDriversReader) {
  ConfigPrinter printer("PLZ203.DAT");
  auto d = DefinitionOf(printer, "PLZ203.DAT");
  const std::string long_bytes(255, '\x01');
  const struct {
    std::int32_t type;
    std::string text;
    const char* stored;  // the INI line, or null when only the round trip is checked
  } kCases[] = {
      {kCommandTextBytes,
       "\x1B"
       "A",
       "Prefix=\\1BA"},
      {kCommandTextFile, "C:\\labels\\start.zpl", "Prefix=C:\\labels\\start.zpl"},
      {kCommandTextTemplate, "^FO{x},{y} ^FD", "Prefix=^FO{x},{y}\\20^FD"},
      {kCommandTextBytes, "back\\slash \xE9", "Prefix=back\\5Cslash\\20\\E9"},
      {kCommandTextBytes, "\"quoted\"", "Prefix=\\22quoted\\22"},
      {kCommandTextBytes, long_bytes, nullptr},  // every byte escaped: 765 characters
      {kCommandTextNone, "left over", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    ClearCommandFontList(&list_);
    Add("Cmd", c.type, c.text, kCommandTextBytes, "^FS\r\n");
    // Stored as the page stores it, exported as the import/export page exports it.
    ASSERT_EQ(SaveCommandFonts(&list_, d.get()), 1);
    const std::string drs = printer.folder() + "/P.drs";
    PropertySheetSession* session = CreateSession(printer.handle(), nullptr, false);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(ExportSettingsFile(&session->ui, platform::ToWindowsPath(drs).c_str()),
              SettingsResult::kDone);
    DestroySession(session, false);
    std::string file = test::ReadFileBytes(drs);
    std::erase(file, '\r');
    if (c.stored) {
      EXPECT_NE(file.find(std::string(c.stored) + "\n"), std::string::npos) << file;
    }
    if (c.type == kCommandTextNone) {
      EXPECT_EQ(file.find("Prefix="), std::string::npos) << file;
    }
    EXPECT_NE(file.find("Suffix=^FS\\0D\\0A"), std::string::npos) << file;
    int count = 0;
    std::vector<std::uint8_t> read =
        DriverRead(platform::ToWindowsPath(drs), &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Text(read.data(), kCommandFontPrefix), c.type == kCommandTextNone ? "" : c.text);
    EXPECT_EQ(Text(read.data(), kCommandFontSuffix), "^FS\r\n");
  }
}

// A printer without fonts in its data takes its .CMF (or its settings file's sections) once and
// keeps them in its data at once; later loads read the data.
TEST_F(CommandFonts, FirstLoadTakesTheFileAndStoresItInThePrintersData) {
  for (const char* data_file : {"P.DAT", "saved.DRS"}) {
    SCOPED_TRACE(data_file);
    ConfigPrinter printer(data_file);
    std::string sections =
        "[COMMAND_FONT0]\nName=Start\nJoinMode=2\nLocation=1\nPrefixType=2\nPrefix=\\1BA\n"
        "SuffixType=0\n[COMMAND_FONT1]\nName=Raw\nPrefixType=1\nPrefix=C:\\x.txt\n"
        "[COMMAND_FONT3]\nName=Beyond the gap\n";
    printer.dir().Write(std::string(data_file) == "P.DAT" ? "P.CMF" : data_file, sections);
    auto d = DefinitionOf(printer, data_file);
    ASSERT_EQ(LoadCommandFonts(&list_, d->data_file, d.get()), 1);
    ASSERT_EQ(list_.count, 2);
    EXPECT_STREQ(list_.names[0], "Start");
    EXPECT_EQ(Text(list_.records, kCommandFontPrefix),
              "\x1B"
              "A");
    EXPECT_EQ(StoredCount(printer.handle()), 2u);
    EXPECT_EQ(StoredName(printer.handle(), 1), "Raw");
    // The file changes; the printer keeps what it stored.
    printer.dir().Write(std::string(data_file) == "P.DAT" ? "P.CMF" : data_file, "");
    ReleaseIniCache(true);
    ClearCommandFontList(&list_);
    ASSERT_EQ(LoadCommandFonts(&list_, d->data_file, d.get()), 1);
    ASSERT_EQ(list_.count, 2);
    EXPECT_STREQ(list_.names[1], "Raw");
    EXPECT_EQ(Text(list_.records + kCommandFontRecordSize, kCommandFontPrefix), "C:\\x.txt");
    ClearCommandFontList(&list_);
  }
}

// A save that meets a failed write anywhere leaves the stored list as it was; the first save
// that meets none stores the whole new list.
TEST_F(CommandFonts, AWriteThatFailsAnywhereLeavesTheOldList) {
  ConfigPrinter printer("PLZ203.DAT");
  auto d = DefinitionOf(printer, "PLZ203.DAT");
  Add("Old one", 2, "a");
  Add("Old two", 2, "b");
  ASSERT_EQ(SaveCommandFonts(&list_, d.get()), 1);
  ASSERT_EQ(DeleteCommandFont(&list_, 0), 1);
  ASSERT_EQ(DeleteCommandFont(&list_, 0), 1);
  Add("New one", 2, "c");
  int failures = 0;
  for (long nth = 1; nth < 50; ++nth) {
    platform::FailStoreWrite(nth);
    const int result = SaveCommandFonts(&list_, d.get());
    platform::FailStoreWrite(0);
    if (result == 1) break;
    ++failures;
    ASSERT_EQ(StoredCount(printer.handle()), 2u) << "write " << nth << " failed";
    EXPECT_EQ(StoredName(printer.handle(), 0), "Old one");
    EXPECT_EQ(StoredName(printer.handle(), 1), "Old two");
  }
  EXPECT_GE(failures, 4);  // the name, the record, the count and the removal can each fail
  EXPECT_EQ(StoredCount(printer.handle()), 1u);
  EXPECT_EQ(StoredName(printer.handle(), 0), "New one");
  EXPECT_EQ(StoredName(printer.handle(), 1), "");
}

// Saving a shorter list removes the entries past it only after the new ones and the count are
// stored; a printer whose data cannot be written keeps its old list whole.
TEST_F(CommandFonts, SavingReplacesTheOldListOnlyWhenTheNewOneIsStored) {
  ConfigPrinter printer("PLZ203.DAT");
  auto d = DefinitionOf(printer, "PLZ203.DAT");
  Add("One", 2, "a");
  Add("Two", 2, "b");
  Add("Three", 2, "c");
  ASSERT_EQ(SaveCommandFonts(&list_, d.get()), 1);
  ASSERT_EQ(StoredCount(printer.handle()), 3u);

  ASSERT_EQ(DeleteCommandFont(&list_, 0), 1);
  ASSERT_EQ(DeleteCommandFont(&list_, 0), 1);
  ASSERT_EQ(platform::SetPrinterWriteAccess(printer.name(), false), ERROR_SUCCESS);
  EXPECT_EQ(SaveCommandFonts(&list_, d.get()), 0);
  ASSERT_EQ(platform::SetPrinterWriteAccess(printer.name(), true), ERROR_SUCCESS);
  EXPECT_EQ(StoredCount(printer.handle()), 3u);
  EXPECT_EQ(StoredName(printer.handle(), 0), "One");
  EXPECT_EQ(StoredName(printer.handle(), 2), "Three");

  ASSERT_EQ(SaveCommandFonts(&list_, d.get()), 1);
  EXPECT_EQ(StoredCount(printer.handle()), 1u);
  EXPECT_EQ(StoredName(printer.handle(), 0), "Three");
  EXPECT_EQ(StoredName(printer.handle(), 1), "");
  EXPECT_EQ(StoredName(printer.handle(), 2), "");
  // A count beyond what a list may hold is refused.
  EXPECT_EQ(ResizeCommandFontList(&list_, kMaxCommandFonts + 1), 0);
  EXPECT_EQ(list_.count, 1);
}

// The editor on the device sheet's command fonts page: a new font's type change leaves the typed
// text alone, a name already used keeps the editor open, OK stores the font in the printer.
void PlayNewFont(HWND dialog, void* context) {
  auto* runs = static_cast<int*>(context);
  ++*runs;
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kPrefixButton)));
  test::PlayActs(
      dialog, {test::Type(kCommandFontNameEdit, "existing"),
               test::Type(kPrefixEdit, "^FO20,20^A0N,30,30^FD"), test::Choose(kPrefixTypeCombo, 2),
               test::Choose(kSuffixTypeCombo, 2), test::Type(kSuffixEdit, "^FS"),
               test::Press(kJoinModeLine), test::Press(IDOK)});
  EXPECT_EQ(test::ControlText(dialog, kPrefixEdit), "^FO20,20^A0N,30,30^FD");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kPrefixButton)));
  EXPECT_TRUE(IsWindow(dialog));  // the name is used: still open
  test::PlayActs(dialog, {test::Type(kCommandFontNameEdit, "Big text  "), test::Press(IDOK)});
}

TEST_F(CommandFonts, TheEditorAddsAFontThroughTheDeviceSheet) {
  ConfigPrinter printer("PLZ203.DAT");
  printer.dir().Write("PLZ203.CMF", "[COMMAND_FONT0]\nName=Existing\nPrefixType=0\n");
  int runs = 0;
  platform::SetModalScript(kCommandFontEditorTemplate, PlayNewFont, &runs);
  DEVICEPROPERTYHEADER header{sizeof header, 0, printer.handle(), printer.wide_name()};
  platform::PropertySheetHost* sheet =
      platform::OpenPropertySheet(DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header));
  ASSERT_NE(sheet, nullptr);
  int page = platform::SheetPageCount(sheet) - 1;
  ASSERT_EQ(platform::SheetPageTemplate(sheet, page), kCommandFontsTemplate);
  ASSERT_TRUE(platform::SheetSwitchPage(sheet, page));
  HWND window = platform::SheetPageWindow(sheet, page);
  EXPECT_EQ(platform::ControlItems(window, kCommandFontNames),
            (std::vector<std::u16string>{u"Existing"}));
  ASSERT_TRUE(platform::UserClick(window, kCommandFontAdd));
  EXPECT_EQ(runs, 1);
  bool used_warned = false;
  for (const auto& event : platform::TakeUiEvents())
    used_warned = used_warned ||
                  (event.kind == "message-box" && event.text.find("already") != std::string::npos);
  EXPECT_TRUE(used_warned);
  EXPECT_EQ(platform::ControlItems(window, kCommandFontNames),
            (std::vector<std::u16string>{u"Existing", u"Big text"}));
  EXPECT_EQ(test::ControlText(window, kCommandFontSelectedName), "Big text");
  ASSERT_TRUE(platform::SheetOk(sheet));
  platform::CloseSheet(sheet);
  platform::ClearModalScripts();

  EXPECT_EQ(StoredCount(printer.handle()), 2u);
  EXPECT_EQ(StoredName(printer.handle(), 1), "Big text");
  std::uint8_t record[kCommandFontRecordSize] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExA(printer.handle(), "PrinterDriverData\\CommandFonts\\1", "Data", &type,
                              record, sizeof record, &needed),
            ERROR_SUCCESS);
  std::int32_t values[4];
  std::memcpy(values, record, sizeof values);
  EXPECT_EQ(values[0], 2);  // joined on one line
  EXPECT_EQ(values[1], 0);  // not chosen: sent with the page, never left without a place
  EXPECT_EQ(values[2], kCommandTextBytes);
  EXPECT_EQ(values[3], kCommandTextBytes);
  EXPECT_EQ(Text(record, kCommandFontPrefix), "^FO20,20^A0N,30,30^FD");
  EXPECT_EQ(Text(record, kCommandFontSuffix), "^FS");
}

}  // namespace
}  // namespace pella::config
