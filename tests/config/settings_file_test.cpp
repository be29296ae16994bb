#include "config/settings_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/companion_files.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/memory_cards.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/property_sheets.h"
#include "config/sheets/secondary_pages.h"
#include "tests/config/config_fixture.h"
#include "win/profile.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

// A printer with a property-sheet session, as the import/export page sees it.
struct SheetPrinter {
  SheetPrinter() : printer(std::make_unique<ConfigPrinter>("PLZ203.DAT")) {
    session = CreateSession(printer->handle(), nullptr, false);
  }
  ~SheetPrinter() {
    if (session) DestroySession(session, false);
  }
  UiData* ui() { return &session->ui; }
  std::uint8_t* devmode() { return session->ui.working_devmode; }
  HANDLE handle() { return printer->handle(); }
  std::string Windows(const std::string& name) {
    return platform::ToWindowsPath(printer->folder() + "/" + name);
  }
  // Printer data values under PrinterDriverData that the settings file carries.
  std::vector<std::string> CarriedData() {
    std::vector<platform::PrinterDataValue> values;
    platform::ListPrinterData(printer->name(), &values);
    std::vector<std::string> carried;
    for (const auto& v : values) {
      if (v.name == "Forms") continue;
      std::string line = v.key + "\\" + v.name + "=" + std::to_string(v.type) + ":" +
                         std::string(v.data.begin(), v.data.end());
      carried.push_back(line);
    }
    return carried;
  }

  std::unique_ptr<ConfigPrinter> printer;
  PropertySheetSession* session = nullptr;
};

void SetDword(HANDLE printer, const char* key, const char* name, std::uint32_t value) {
  std::uint8_t data[4];
  StoreU32(data, value);
  ASSERT_EQ(SetPrinterDataExA(printer, key, name, REG_DWORD, data, 4), ERROR_SUCCESS);
}

void SetFont(HANDLE printer, const char* list, int n, const char* name,
             const std::vector<std::uint8_t>& record) {
  std::string key = std::string(list) + "\\" + std::to_string(n);
  ASSERT_EQ(SetPrinterDataExA(printer, key.c_str(), "Name", REG_SZ,
                              reinterpret_cast<const BYTE*>(name), std::strlen(name) + 1),
            ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataExA(printer, key.c_str(), "Data", REG_BINARY, record.data(),
                              static_cast<DWORD>(record.size())),
            ERROR_SUCCESS);
}

void SetCommand(std::uint8_t* devmode, int event, int entry, std::int16_t mode,
                const std::string& field) {
  StoreU16(devmode + CustomCommandModeOffset(event, entry), static_cast<std::uint16_t>(mode));
  std::memset(devmode + CustomCommandFieldOffset(event, entry), 0, kCustomCommandFieldSize);
  std::memcpy(devmode + CustomCommandFieldOffset(event, entry), field.data(), field.size());
}

std::vector<std::uint8_t> CommandBlock(const std::uint8_t* devmode) {
  return {devmode + kPdmCustomCommands, devmode + kPdmCustomCommands + kPdmCustomCommandsSize};
}

std::string ReadText(const std::string& path) {
  return std::filesystem::exists(path) ? test::ReadFileBytes(path) : std::string();
}

class SettingsFile : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    source_ = std::make_unique<SheetPrinter>();
    target_ = std::make_unique<SheetPrinter>();
    ASSERT_NE(source_->session, nullptr);
    ASSERT_NE(target_->session, nullptr);
  }
  void TearDown() override {
    source_.reset();
    target_.reset();
    test::ConfigTest::TearDown();
  }
  // Exports the source and imports the file into the target; the import's notes.
  unsigned Transfer() {
    std::string file = source_->Windows("transfer.drs");
    EXPECT_EQ(ExportSettingsFile(source_->ui(), file.c_str()), SettingsResult::kDone);
    SettingsImportReport report;
    EXPECT_EQ(ImportSettingsFile(target_->ui(), file.c_str(), false, &report),
              SettingsResult::kDone);
    return report.notes;
  }
  // Imports a hand-written settings file into the target.
  SettingsResult ImportText(const std::string& text, SettingsImportReport* report,
                            bool installing = false, const std::string& name = "given.drs",
                            const SettingsImportOptions& options = {}) {
    target_->printer->dir().Write(name, text);
    return ImportSettingsFile(target_->ui(), target_->Windows(name).c_str(), installing, report,
                              options);
  }

  std::unique_ptr<SheetPrinter> source_, target_;
};

constexpr char kHeader[] = "[FileInfo]\nType=Driver Configuration File\nPrinter Type=201\n";

// ---- Escapes ----

TEST(SettingsEscapes, EscapedBytesReadBackAndBrokenEscapesAreRefused) {
  struct Case {
    std::string bytes;
    std::string escaped;
  };
  const Case kCases[] = {
      {"\tA\\", "\\09A\\5C"},                  // tab, letter, backslash
      {"\xE9", "\\E9"},                        // a byte from 0x80
      {"say \"hi\"", "say\\20\\22hi\\22"},     // blank and double quote
      {std::string("\0\x1B", 2), "\\00\\1B"},  // NUL and ESC
      {"^XA~JC", "^XA~JC"},                    // printable bytes stand for themselves
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(EscapeByteText(c.bytes), c.escaped);
    std::string back;
    ASSERT_TRUE(DecodeEscapedText(c.escaped, 100, &back));
    EXPECT_EQ(back, c.bytes);
  }
  // A partial or foreign escape, or more bytes than there is room for, decides nothing.
  const char* kBroken[] = {"abc\\", "abc\\4", "\\G1", "\\4G"};
  for (const char* text : kBroken) {
    std::string back = "kept";
    EXPECT_FALSE(DecodeEscapedText(text, 100, &back)) << text;
    EXPECT_EQ(back, "kept");
  }
  std::string back;
  EXPECT_FALSE(DecodeEscapedText("\\41\\42\\43", 2, &back));
  EXPECT_TRUE(DecodeEscapedText("\\41\\42", 2, &back));
}

// ---- Round trip ----

TEST_F(SettingsFile, ExportThenImportGivesTheSameDeviceModeAndPrinterData) {
  struct Case {
    const char* kind;
    std::function<void(SheetPrinter*)> set;
  };
  const Case kCases[] = {
      {"job settings",
       [](SheetPrinter* p) {
         SetDevModeSetting(p->devmode(), kParamDarkness, 27);
         SetDevModeSetting(p->devmode(), kParamPageWidth, 732);
         SetDevModeSetting(p->devmode(), kParamSwitch20, -5);
         SetDevModeSetting(p->devmode(), kParamMCSlotType2, 8);
       }},
      {"custom commands of both modes",
       [](SheetPrinter* p) {
         SetCommand(p->devmode(), 2, 0, kCommandText, "\tA\\ \"q\" \xE9");
         SetCommand(p->devmode(), 3, 0, kCommandTemplate, "^FX\\n");
         SetCommand(p->devmode(), 1, 1, kCommandText, std::string(79, 'x'));
         p->printer->dir().Write("end.cmd", "^XZ");
         SetCommand(p->devmode(), 0, 1, kCommandFile, p->Windows("end.cmd"));
       }},
      {"barcode fonts",
       [](SheetPrinter* p) {
         std::vector<std::uint8_t> linear(kBarcodeFontStoredSize), qr(kBarcodeFontStoredSize);
         StoreU16(&linear[kBarcodeFontId], 1);
         StoreU32(&linear[kBarcodeFontJoinMode], 2);
         StoreU32(&linear[kBarcodeKindBlockOffset[0]], 120);  // Height
         StoreU32(&qr[kBarcodeFontKind], 4);
         StoreU16(&qr[kBarcodeFontId], 28);
         StoreU16(&qr[kBarcodeKindBlockOffset[4]], 40000);  // an unsigned two-byte value
         SetFont(p->handle(), "PrinterDriverData\\BarcodeFonts", 0, "Bars", linear);
         SetFont(p->handle(), "PrinterDriverData\\BarcodeFonts", 1, "Square", qr);
         SetDword(p->handle(), "PrinterDriverData\\BarcodeFonts\\", "BarcodeFontNum", 2);
       }},
      {"command fonts",
       [](SheetPrinter* p) {
         std::vector<std::uint8_t> record(kCommandFontRecordSize);
         StoreU32(&record[kCommandFontJoinMode], 3);
         StoreU32(&record[kCommandFontLocation], 2);
         StoreU32(&record[kCommandFontPrefixType], kCommandTextBytes);
         StoreU32(&record[kCommandFontSuffixType], kCommandTextTemplate);
         std::string prefix(255, '\x1B');  // escapes to 765 characters
         std::memcpy(&record[kCommandFontPrefix], prefix.data(), prefix.size());
         std::memcpy(&record[kCommandFontSuffix], "{Data}\\\"", 8);
         SetFont(p->handle(), "PrinterDriverData\\CommandFonts", 0, "Raw", record);
         SetDword(p->handle(), "PrinterDriverData\\CommandFonts\\", "CommandFontNum", 1);
       }},
      {"stocks and driver options",
       [](SheetPrinter* p) {
         StockPaper paper = test::MakePaper("Two by one", 508, 254);
         paper.darkness = 12;
         paper.margin_left = -3;
         p->printer->AddPapers({paper, test::MakePaper("Tag", 300, 0)});
         SetDword(p->handle(), "PrinterDriverData", "SubstituteLines", 0);
         SetDword(p->handle(), "PrinterDriverData", "NumZeros", 2048);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    TearDown();
    SetUp();
    c.set(source_.get());
    Transfer();
    for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id)
      EXPECT_EQ(GetDevModeSetting(target_->devmode(), id),
                GetDevModeSetting(source_->devmode(), id))
          << ParameterName(id);
    EXPECT_EQ(source_->CarriedData(), target_->CarriedData());
    EXPECT_TRUE(IsPrivateDevModeValid(target_->devmode()));
    if (std::string(c.kind) != "custom commands of both modes") continue;
    // Text commands come back as they were; the file command's contents come inline.
    std::vector<std::uint8_t> expected = CommandBlock(source_->devmode());
    SetCommand(source_->devmode(), 0, 1, kCommandText, "^XZ");
    EXPECT_EQ(CommandBlock(target_->devmode()), CommandBlock(source_->devmode()));
  }
}

// Every key of a card travels as it is: a value longer than a profile read's first buffer, an
// empty one, keys of any name.
TEST_F(SettingsFile, CardsTravelWholeAndAreMadeFromEmpty) {
  std::string long_value(600, 'r');
  source_->printer->dir().Write(
      "First.MMF",
      "[CARD]\nCardSize=65536\nDescription=Fonts\nOrgName=\nFontIndex=3\nUnicodeProportTables=0\n"
      "[FONT0]\nDownloaded=1\nName=A\nRecallEsc=" +
          long_value +
          "\nUnicode=0\n"
          "[FONT1]\nDownloaded=0\nName=B\n[FONT2]\nDownloaded=1\nName=C\nDBCharWidth=2\n"
          "[GRAPHIC0]\nDownloaded=1\nName=Logo\nWidth=64\n"
          "[FORMAT1]\nId=1101\nCodes=32..126\n");
  source_->printer->dir().Write("Second.MMF",
                                "[CARD]\nCardSize=1024\n[FONT0]\nDownloaded=1\nName=D\n"
                                "[FONT1]\nDownloaded=1\nName=E\n");
  ASSERT_TRUE(SetDevModeCardName(source_->devmode(), 0, "First"));
  ASSERT_TRUE(SetDevModeCardName(source_->devmode(), 2, "Second"));
  // A stale card of the same name on the target loses what the import does not carry.
  target_->printer->dir().Write("First.MMF", "[CARD]\nCardSize=1\n[FONT9]\nDownloaded=1\n");
  std::string file = source_->Windows("cards.drs");
  ASSERT_EQ(ExportSettingsFile(source_->ui(), file.c_str()), SettingsResult::kDone);
  std::string text = test::ReadFileBytes(source_->printer->folder() + "/cards.drs");
  // Fonts numbered on over the cards, each card saying where its own begin.
  EXPECT_NE(text.find("[FONT4]\r\nDownloaded=1\r\nName=E"), std::string::npos);
  EXPECT_NE(text.find("FontStartIndex=3"), std::string::npos);
  EXPECT_EQ(text.find("[FONT5]"), std::string::npos);

  // The user says yes to replacing the stale card.
  std::vector<std::string> asked;
  SettingsImportOptions yes;
  yes.replace_card = [&asked](const char* card) {
    asked.emplace_back(card);
    return true;
  };
  ASSERT_EQ(ImportSettingsFile(target_->ui(), file.c_str(), false, nullptr, yes),
            SettingsResult::kDone);
  EXPECT_EQ(asked, std::vector<std::string>{"First.MMF"});
  for (const char* card : {"First.MMF", "Second.MMF"}) {
    SCOPED_TRACE(card);
    std::string original = test::ReadFileBytes(source_->printer->folder() + "/" + card);
    std::string made = ReadText(target_->printer->folder() + "/" + card);
    // Same sections and keys in the same order (line ends aside).
    std::string normalised;
    for (char c : made)
      if (c != '\r') normalised += c;
    EXPECT_EQ(normalised, original);
  }
  char name[kDevModeCardNameSize];
  EXPECT_GT(GetDevModeCardName(target_->devmode(), 2, name, sizeof name), 0);
  // The slot names the card of the printer's folder, never one of the download tool's.
  EXPECT_STREQ(name, "Second(0)");
}

TEST_F(SettingsFile, ExportWorksFromACopyOfTheOpenSettings) {
  // An unsaved stock of the open pages: in the UiData's list, not in the printer's data.
  StockPaperList& stocks = source_->ui()->stocks;
  source_->printer->AddPapers({test::MakePaper("Saved", 400, 300)});
  StockPaperListFree(&stocks);
  stocks.paper_count = 1;
  ASSERT_TRUE(StockPaperListAlloc(&stocks));
  stocks.papers[0] = test::MakePaper("Unsaved", 200, 100);
  int before = stocks.paper_count;
  std::string file = source_->Windows("copy.drs");
  ASSERT_EQ(ExportSettingsFile(source_->ui(), file.c_str()), SettingsResult::kDone);
  std::string text = test::ReadFileBytes(source_->printer->folder() + "/copy.drs");
  EXPECT_NE(text.find("Name=Saved"), std::string::npos);
  EXPECT_EQ(text.find("Name=Unsaved"), std::string::npos);
  // The open list is neither reloaded nor lost.
  ASSERT_EQ(stocks.paper_count, before);
  EXPECT_STREQ(stocks.papers[0].name, "Unsaved");
}

// ---- What a file may do ----

TEST_F(SettingsFile, FamilyAndTypeDecideWhetherAFileIsImported) {
  SetDevModeSetting(target_->devmode(), kParamDarkness, 9);
  struct Case {
    std::string header;
    bool installing;
    SettingsResult result;
  };
  const Case kCases[] = {
      {"[FileInfo]\nType=Driver Configuration File\nPrinter Type=999\n", false,
       SettingsResult::kOtherFamily},
      {"[FileInfo]\nType=Something else\nPrinter Type=201\n", false,
       SettingsResult::kNotSettingsFile},
      {"[Parameters]\n", false, SettingsResult::kNotSettingsFile},
      {"[FileInfo]\nType=Driver Configuration File\n", true, SettingsResult::kNoPrinterType},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(ImportText(c.header + "[Parameters]\nDarkness=30\n", nullptr, c.installing),
              c.result);
    EXPECT_EQ(GetDevModeSetting(target_->devmode(), kParamDarkness), 9);
  }
  // Without Printer Type the page imports the file.
  EXPECT_EQ(ImportText("[FileInfo]\nType=Driver Configuration File\n[Parameters]\nDarkness=30\n",
                       nullptr),
            SettingsResult::kDone);
  EXPECT_EQ(GetDevModeSetting(target_->devmode(), kParamDarkness), 30);
}

TEST_F(SettingsFile, HostileFileChangesNothingOutsideThePrinter) {
  test::TempDir outside;
  const std::string victim = outside.path() + "/victim.txt";
  const std::string victim_windows = platform::ToWindowsPath(victim);
  outside.Write("secret.txt", "secret");
  const std::string secret = platform::ToWindowsPath(outside.path() + "/secret.txt");
  struct Case {
    const char* what;
    std::string body;
    unsigned notes;  // notes that must be given
    std::function<void(SheetPrinter*)> check;
  };
  const Case kCases[] = {
      {"a command's file named outside",
       "[Custom Escape]\nStartDocumentFile=" + victim_windows + "\nStartDocumentData=^XA\n", 0,
       [](SheetPrinter* p) {
         EXPECT_EQ(LoadI16(p->devmode() + CustomCommandModeOffset(0, 0)), kCommandText);
       }},
      {"a long command whose file is named outside",
       "[Custom Escape]\nStartDocumentFile=" + victim_windows +
           "\nStartDocumentData=" + std::string(120, 'Y') + "\n",
       kNoteCommandFileMade,
       [](SheetPrinter* p) {
         EXPECT_EQ(LoadI16(p->devmode() + CustomCommandModeOffset(0, 0)), kCommandFile);
         std::string folder = p->Windows("");
         const char* field =
             reinterpret_cast<const char*>(p->devmode() + CustomCommandFieldOffset(0, 0));
         EXPECT_EQ(std::string(field).substr(0, folder.size()), folder);
       }},
      {"a command file to send from outside", "[Custom Escape]\nEndPageFile=" + secret + "\n",
       kNoteForeignPathDropped,
       [](SheetPrinter* p) {
         EXPECT_EQ(LoadI16(p->devmode() + CustomCommandModeOffset(2, 1)), kCommandNone);
       }},
      {"a long command", "[Custom Escape]\nStartPageData=" + std::string(200, 'Z') + "\\00\n",
       kNoteCommandFileMade,
       [](SheetPrinter* p) {
         const char* field =
             reinterpret_cast<const char*>(p->devmode() + CustomCommandFieldOffset(2, 0));
         EXPECT_EQ(LoadI16(p->devmode() + CustomCommandModeOffset(2, 0)), kCommandFile);
         std::string folder = p->Windows("");
         EXPECT_EQ(std::string(field).substr(0, folder.size()), folder);
         std::string native;
         ASSERT_TRUE(platform::MapWindowsPath(field, &native));
         EXPECT_EQ(test::ReadFileBytes(native), std::string(200, 'Z') + std::string(1, '\0'));
       }},
      {"a broken escape", "[Custom Escape]\nStartPageData=^FD\\4\n", kNoteBadEscape,
       [](SheetPrinter* p) {
         EXPECT_EQ(LoadI16(p->devmode() + CustomCommandModeOffset(2, 0)), kCommandNone);
       }},
      {"a command font sending an outside file",
       "[COMMAND_FONT0]\nName=Leak\nPrefixType=1\nPrefix=" + secret +
           "\nSuffixType=2\nSuffix=\\1\n",
       kNoteForeignPathDropped | kNoteBadEscape,
       [](SheetPrinter* p) {
         std::uint8_t record[kCommandFontRecordSize] = {};
         DWORD type = 0, needed = 0;
         ASSERT_EQ(GetPrinterDataExA(p->handle(), "PrinterDriverData\\CommandFonts\\0", "Data",
                                     &type, record, sizeof record, &needed),
                   ERROR_SUCCESS);
         EXPECT_EQ(LoadI32(record + kCommandFontPrefixType), kCommandTextNone);
         EXPECT_EQ(LoadI32(record + kCommandFontSuffixType), kCommandTextNone);
         EXPECT_EQ(record[kCommandFontPrefix], 0);
       }},
      {"card names that climb out",
       "[MemoryCard0]\nFileName=..\\..\\evil\n"
       "[MemoryCard1]\nFileName=C:\\evil\n",
       kNoteCardNameRefused, [](SheetPrinter*) {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // Two folders up from the printer's is shared with others: the card that climbs there must
    // be neither made nor written over.
    const std::string climbed = target_->printer->folder() + "/../../evil.MMF";
    auto climbed_stamp = [&climbed] {
      std::error_code missing;
      return std::filesystem::last_write_time(climbed, missing);
    };
    const auto stamp_before = climbed_stamp();
    SettingsImportReport report;
    ASSERT_EQ(ImportText(kHeader + c.body, &report), SettingsResult::kDone);
    EXPECT_EQ(report.notes & c.notes, c.notes);
    EXPECT_EQ(climbed_stamp(), stamp_before);
    EXPECT_FALSE(std::filesystem::exists(victim));
    EXPECT_EQ(test::ReadFileBytes(outside.path() + "/secret.txt"), "secret");
    // Nothing beside the outside files and nothing named "evil" anywhere near.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()),
                            std::filesystem::directory_iterator()),
              1);
    for (const std::string& folder :
         {target_->printer->folder(), target_->printer->folder() + "/.."})
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos);
    c.check(target_.get());
  }
}

TEST_F(SettingsFile, AFileOfAnyNameKeepsTheCommandFontsItDoesNotCarry) {
  std::vector<std::uint8_t> record(kCommandFontRecordSize);
  SetFont(target_->handle(), "PrinterDriverData\\CommandFonts", 0, "Kept", record);
  SetDword(target_->handle(), "PrinterDriverData\\CommandFonts\\", "CommandFontNum", 1);
  for (const char* name : {"plain.ini", "other.drs"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ImportText(std::string(kHeader) + "[Parameters]\nDarkness=3\n", nullptr, false, name),
              SettingsResult::kDone);
    std::vector<std::string> data = target_->CarriedData();
    bool kept = false;
    for (const std::string& line : data)
      kept = kept || line.find(std::string("K\0e\0p\0t", 7)) != std::string::npos;
    EXPECT_TRUE(kept);
  }
}

TEST_F(SettingsFile, ImportWithoutCustomCommandsTurnsThemAllOff) {
  for (int slot = 0; slot < 8; ++slot)
    SetCommand(target_->devmode(), slot / 2, slot % 2, kCommandText, "x");
  ASSERT_EQ(ImportText(kHeader, nullptr), SettingsResult::kDone);
  for (int slot = 0; slot < 8; ++slot)
    EXPECT_EQ(LoadI16(target_->devmode() + CustomCommandModeOffset(slot / 2, slot % 2)),
              kCommandNone);
}

// Crafted files against a printer with settings of its own: what is refused is listed and kept
// as the printer has it, a section the file lacks keeps the printer's, a file whose counts
// disagree or that was cut short changes nothing at all, and a card file that may be another
// printer's is not replaced without a yes.
TEST_F(SettingsFile, CraftedFilesChangeOnlyWhatTheyMayAndSayWhatTheyRefused) {
  const std::string kSharedCard = "[CARD]\r\nCardSize=4096\r\n[FONT0]\r\nName=Theirs\r\n";
  auto prepare = [&] {
    target_->printer->AddPapers({test::MakePaper("Old A", 400, 300), test::MakePaper("Old B", 500, 200)});
    std::vector<std::uint8_t> bars(kBarcodeFontStoredSize);
    SetFont(target_->handle(), "PrinterDriverData\\BarcodeFonts", 0, "OldBar", bars);
    SetDword(target_->handle(), "PrinterDriverData\\BarcodeFonts\\", "BarcodeFontNum", 1);
    SetDevModeSetting(target_->devmode(), kParamDarkness, 9);
    SetDevModeSetting(target_->devmode(), kParamPageWidth, 800);
    SetDevModeSetting(target_->devmode(), kParamPageHeight, 600);
    SetDevModeSetting(target_->devmode(), kParamSpeed, 4);
    target_->printer->dir().Write("Shared.MMF", kSharedCard);
  };
  // A whole export of another printer, to cut short.
  source_->printer->AddPapers({test::MakePaper("New", 300, 200)});
  SetDevModeSetting(source_->devmode(), kParamDarkness, 20);
  const std::string exported_path = source_->Windows("whole.drs");
  ASSERT_EQ(ExportSettingsFile(source_->ui(), exported_path.c_str()), SettingsResult::kDone);
  const std::string whole = test::ReadFileBytes(source_->printer->folder() + "/whole.drs");
  const std::string cut = whole.substr(0, whole.find("Darkness=20") + 9);  // "Darkness="

  struct Case {
    const char* what;
    std::string body;
    SettingsResult result;
    std::vector<std::string> refused;  // each must be named in the report
    std::function<void(SheetPrinter*)> check;  // null: nothing of the printer may change
  };
  const Case kCases[] = {
      {"values outside the printer's ranges",
       "[Parameters]\nDarkness=99\nPageHeight=0\nPageWidth=-100\nSpeed=12abc\nQuantity=3\n"
       "[Stocks]\nStockNum=2\n[PAPER0]\nName=Wide\nWidth=-5\nHeight=300\n"
       "[PAPER1]\nName=Tall\nWidth=400\nHeight=999999999\n[PAPER2]\nName=Stray\n",
       SettingsResult::kIncomplete, {}, nullptr},
      {"values outside the printer's ranges, counted right",
       "[Parameters]\nDarkness=99\nPageHeight=0\nPageWidth=-100\nSpeed=12abc\nQuantity=3\n"
       "[Stocks]\nStockNum=3\n[PAPER0]\nName=Wide\nWidth=-5\nHeight=300\n"
       "[PAPER1]\nName=Tall\nWidth=400\nHeight=999999999\n[PAPER2]\nName=Fine\nWidth=400\nHeight=300\n",
       SettingsResult::kDone,
       {"Darkness=99", "PageHeight=0", "PageWidth=-100", "Speed=12abc", "PAPER0 Width=-5",
        "PAPER1 Height=999999999"},
       [](SheetPrinter* p) {
         EXPECT_EQ(GetDevModeSetting(p->devmode(), kParamDarkness), 9);
         EXPECT_EQ(GetDevModeSetting(p->devmode(), kParamPageWidth), 800);
         EXPECT_EQ(GetDevModeSetting(p->devmode(), kParamPageHeight), 600);
         EXPECT_EQ(GetDevModeSetting(p->devmode(), kParamSpeed), 4);
         EXPECT_EQ(GetDevModeSetting(p->devmode(), kParamQuantity), 3);
         // A stock refused keeps the printer's list whole.
         std::string data;
         for (const std::string& line : p->CarriedData()) data += line;
         for (const char* kept : {"Old A", "Old B"}) EXPECT_NE(data.find(kept), std::string::npos);
         EXPECT_EQ(data.find("Fine"), std::string::npos);
       }},
      {"no stocks and no barcode fonts", "[Parameters]\nDarkness=3\n", SettingsResult::kDone, {},
       [](SheetPrinter* p) {
         EXPECT_EQ(GetDevModeSetting(p->devmode(), kParamDarkness), 3);
         std::string data;
         for (const std::string& line : p->CarriedData()) data += line;
         for (const std::string& kept : {std::string("Old A"), std::string("Old B"),
                                         std::string("O\0l\0d\0B\0a\0r", 11)})
           EXPECT_NE(data.find(kept), std::string::npos);
       }},
      {"an export cut short", cut, SettingsResult::kIncomplete, {}, nullptr},
      {"a font count beyond its sections",
       "[Barcodes]\nBarcodeNum=3\n[BARFONT0]\nName=A\nID=1\n[Parameters]\nDarkness=3\n",
       SettingsResult::kIncomplete, {}, nullptr},
      {"huge counts",
       "[Barcodes]\nBarcodeNum=2147483647\n[BARFONT0]\nName=A\nID=1\n"
       "[MemoryCard0]\nFileName=Big\nFontCount=2147483647\nFontStartIndex=-7\n[FONT0]\nName=X\n",
       SettingsResult::kIncomplete, {}, nullptr},
      {"a card's fonts beyond its sections",
       "[MemoryCard0]\nFileName=Short\nFontCount=2\nFontStartIndex=0\n[FONT0]\nName=X\n",
       SettingsResult::kIncomplete, {}, nullptr},
      {"a card named like one the printer's folder has",
       "[MemoryCard0]\nFileName=Shared\nCardSize=1\nFontCount=0\n", SettingsResult::kDone, {},
       [&](SheetPrinter* p) {
         EXPECT_EQ(test::ReadFileBytes(p->printer->folder() + "/Shared.MMF"), kSharedCard);
         char name[kDevModeCardNameSize];
         ASSERT_GT(GetDevModeCardName(p->devmode(), 0, name, sizeof name), 0);
         EXPECT_STREQ(name, "Shared(0)");
         // A card of the same name in the download tool's folder does not stand in for it.
         std::string tool_folder;
         ASSERT_TRUE(platform::MapWindowsPath("C:\\ProgramData\\Glyphator", &tool_folder));
         const bool made = std::filesystem::create_directories(tool_folder);
         std::ofstream(tool_folder + "/Shared.MMF") << "[CARD]\r\n";
         char path[kCardPathSize] = {};
         EXPECT_EQ(GetMemoryCardFileForSlot(p->devmode(), 0, p->ui()->definition->data_file, path,
                                            sizeof path),
                   1);
         std::filesystem::remove(tool_folder + "/Shared.MMF");
         if (made) std::filesystem::remove_all(tool_folder);
         EXPECT_EQ(std::string(path).find("Glyphator"), std::string::npos) << path;
       }},
      {"a barcode font of a kind unknown here",
       "[Barcodes]\nBarcodeNum=1\n[BARFONT0]\nName=Future\nKind=9\nID=4\nJoinMode=2\n",
       SettingsResult::kDone, {},
       [](SheetPrinter* p) {
         std::uint8_t record[kBarcodeFontStoredSize] = {};
         DWORD type = 0, needed = 0;
         ASSERT_EQ(GetPrinterDataExA(p->handle(), "PrinterDriverData\\BarcodeFonts\\0", "Data",
                                     &type, record, sizeof record, &needed),
                   ERROR_SUCCESS);
         EXPECT_EQ(LoadI32(record + kBarcodeFontKind), 9);
         EXPECT_EQ(LoadI16(record + kBarcodeFontId), 4);
         EXPECT_EQ(LoadI32(record + kBarcodeFontJoinMode), 2);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    prepare();
    const std::vector<std::string> data_before = target_->CarriedData();
    const std::vector<std::uint8_t> devmode_before(target_->devmode(),
                                                   target_->devmode() + kDriverDevModeSize);
    SettingsImportReport report;
    const std::string text = c.body.starts_with("[FileInfo]") ? c.body : kHeader + c.body;
    ASSERT_EQ(ImportText(text, &report), c.result) << report.problem;
    const std::string said = DescribeImport(report);
    for (const std::string& value : c.refused)
      EXPECT_NE(said.find("Refused, outside what the printer takes: " + value), std::string::npos)
          << said;
    if (c.result != SettingsResult::kDone) {
      EXPECT_FALSE(report.problem.empty());
    }
    if (c.check) {
      c.check(target_.get());
      continue;
    }
    EXPECT_EQ(target_->CarriedData(), data_before);
    EXPECT_EQ(std::vector<std::uint8_t>(target_->devmode(), target_->devmode() + kDriverDevModeSize),
              devmode_before);
    EXPECT_EQ(test::ReadFileBytes(target_->printer->folder() + "/Shared.MMF"), kSharedCard);
    EXPECT_FALSE(std::filesystem::exists(target_->printer->folder() + "/Big.MMF"));
  }
}

// ---- All or nothing ----

namespace kills {

// Two settings files that differ in every part an import writes: the printer's data, a card
// file, a custom command too long for the device mode (a file of its own) and a short one.
std::string Settings(const std::string& tag, int darkness, int card_size) {
  return std::string(kHeader) + "[Barcodes]\nBarcodeNum=1\n[BARFONT0]\nName=Bar" + tag +
         "\nKind=0\nID=1\n[Stocks]\nStockNum=2\n[PAPER0]\nName=Stock " + tag +
         "\nWidth=400\nHeight=300\n[PAPER1]\nName=Other " + tag +
         "\nWidth=500\nHeight=200\n[Parameters]\nDarkness=" + std::to_string(darkness) +
         "\nNumZeros=" + std::to_string(darkness) + "\n[MemoryCard0]\nFileName=Card\nCardSize=" +
         std::to_string(card_size) + "\nFontCount=1\nFontStartIndex=0\n[FONT0]\nName=Font" + tag +
         "\n[Custom Escape]\nStartDocumentData=" + std::string(100, tag[0]) +
         "\nStartPageData=^FX" + tag + "\n";
}

}  // namespace kills

class SettingsImportFaults : public SettingsFile {
 protected:
  // The printer's settings as they are stored: an export from a new session, which starts from
  // the printer's default device mode.
  std::string Stored() {
    PropertySheetSession* session = CreateSession(target_->handle(), nullptr, false);
    EXPECT_NE(session, nullptr);
    if (!session) return std::string();
    const std::string path = target_->Windows("stored.drs");
    EXPECT_EQ(ExportSettingsFile(&session->ui, path.c_str()), SettingsResult::kDone);
    DestroySession(session, false);
    return test::ReadFileBytes(target_->printer->folder() + "/stored.drs");
  }
  // Imports the file as the host does: the sheet's device mode becomes the printer's default in
  // the import's transaction, and a card of other contents is replaced.
  SettingsResult Import(const std::string& name, std::function<bool()> file_step = nullptr) {
    SettingsImportOptions options;
    options.replace_card = [](const char*) { return true; };
    options.file_step = std::move(file_step);
    UiData* ui = target_->ui();
    options.store_device_mode = [ui] {
      StampDevModeChecksum(ui->working_devmode);
      DWORD needed = 0;
      GetPrinterW(ui->printer, 8, nullptr, 0, &needed);
      std::vector<BYTE> buffer(needed + sizeof(PRINTER_INFO_8W));
      auto* info = reinterpret_cast<PRINTER_INFO_8W*>(buffer.data());
      info->pDevMode = reinterpret_cast<DEVMODEW*>(ui->working_devmode);
      return SetPrinterW(ui->printer, 8, buffer.data(), 0) != FALSE;
    };
    SettingsImportReport report;
    return ImportSettingsFile(ui, target_->Windows(name).c_str(), false, &report, options);
  }
  void SetUp() override {
    SettingsFile::SetUp();
    target_->printer->dir().Write("old.drs", kills::Settings("o", 10, 1));
    target_->printer->dir().Write("new.drs", kills::Settings("n", 20, 2));
    ASSERT_EQ(Import("old.drs"), SettingsResult::kDone);
    old_ = Stored();
  }
  std::string old_;
};

// Each write of an import fails in turn, as on a full disk: the store's statements and every
// step of writing the card and command files. The printer keeps its old settings each time,
// the sheet its device mode, and no file of the import is left behind.
TEST_F(SettingsImportFaults, EachFailedWriteLeavesTheOldSettingsWhole) {
  const auto files_before = std::filesystem::directory_iterator(target_->printer->folder());
  std::vector<std::string> listed_before;
  for (const auto& entry : files_before) listed_before.push_back(entry.path().filename());
  auto listed = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(target_->printer->folder()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::sort(listed_before.begin(), listed_before.end());
  const std::vector<std::uint8_t> devmode_before(target_->devmode(),
                                                 target_->devmode() + kDriverDevModeSize);
  int file_failures = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("file step " + std::to_string(nth));
    int step = 0;
    const SettingsResult result = Import("new.drs", [&] { return ++step != nth; });
    if (result == SettingsResult::kDone) break;
    ++file_failures;
    ASSERT_EQ(result, SettingsResult::kWriteFailed);
    EXPECT_EQ(Stored(), old_);
    EXPECT_EQ(listed(), listed_before);
    ASSERT_LT(nth, 20);
  }
  EXPECT_GE(file_failures, 4);  // the card and the command file, each written and moved
  const std::string new_settings = Stored();
  ASSERT_NE(new_settings, old_);

  ASSERT_EQ(Import("old.drs"), SettingsResult::kDone);
  ASSERT_EQ(Stored(), old_);
  for (long nth = 1;; ++nth) {
    SCOPED_TRACE("store write " + std::to_string(nth));
    platform::FailStoreWrite(nth);
    const SettingsResult result = Import("new.drs");
    platform::FailStoreWrite(0);
    if (result == SettingsResult::kDone) break;
    ASSERT_EQ(result, SettingsResult::kStoreFailed);
    EXPECT_EQ(Stored(), old_);
    EXPECT_EQ(std::vector<std::uint8_t>(target_->devmode(), target_->devmode() + kDriverDevModeSize),
              devmode_before);
    ASSERT_LT(nth, 200);
  }
  EXPECT_EQ(Stored(), new_settings);
}

// The import's process dies at each write in turn, of the store or of a file: the printer has
// its old settings or the new ones, never a mixture, and the next import or export finishes
// what a kept transaction left to do.
TEST_F(SettingsImportFaults, AProcessKilledAtAnyWriteLeavesTheOldOrTheNewSettings) {
  ASSERT_EQ(Import("new.drs"), SettingsResult::kDone);
  const std::string new_settings = Stored();
  ASSERT_NE(new_settings, old_);
  int seen_old = 0, seen_new = 0;
  for (int kind = 0; kind < 2; ++kind) {
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE((kind == 0 ? "file step " : "store write ") + std::to_string(nth));
      ASSERT_EQ(Import("old.drs"), SettingsResult::kDone);
      ASSERT_EQ(Stored(), old_);
      platform::CloseStore();
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        long step = 0;
        if (kind == 1) platform::FailStoreWrite(nth, platform::StoreFault::kCrash);
        const SettingsResult result =
            Import("new.drs", [&] { return kind == 1 || ++step != nth || (::_exit(86), false); });
        ::_exit(result == SettingsResult::kDone ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      const std::string after = Stored();
      EXPECT_TRUE(after == old_ || after == new_settings) << after;
      seen_old += after == old_;
      seen_new += after == new_settings;
      if (WEXITSTATUS(status) == 0) break;  // no write was left to kill it at
      ASSERT_EQ(WEXITSTATUS(status), 86);
      ASSERT_LT(nth, 200);
    }
  }
  EXPECT_GT(seen_old, 0);
  EXPECT_GT(seen_new, 1);
}

}  // namespace
}  // namespace pella::config
