#include "common/definitions/companion_files.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/printer_definition.h"
#include "tests/common/definitions/definition_test_support.h"
#include "tests/platform/spooler/spooler_fixture.h"
#include "tests/support/test_support.h"

namespace pella {
namespace {

using test::Definition;
using test::RecordBytes;
using test::TempDir;

std::vector<std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) {
  return std::vector<std::uint8_t>(data, data + size);
}

// A folder holding a printer's data file (which need not exist) and its companion files.
class CompanionFolder {
 public:
  explicit CompanionFolder(const char* data_name = "printer.dat")
      : data_file_(platform::ToWindowsPath(dir_.path() + "/" + data_name)) {}
  void Write(const std::string& name, const std::string& text) const {
    ReleaseIniCache(true);
    dir_.Write(name, text);
  }
  const char* data_file() const { return data_file_.c_str(); }
  std::string Path(const std::string& name) const {
    return platform::ToWindowsPath(dir_.path() + "/" + name);
  }

 private:
  TempDir dir_;
  std::string data_file_;
};

// Barcode fonts read from a .BAR file into all three outputs.
struct BarcodeFonts {
  explicit BarcodeFonts(int capacity)
      : fonts(capacity),
        records40(capacity * kBarcodeFontRecordSize),
        records108(capacity * kBarcodeFontStoredSize) {}
  int LoadFile(const char* path, int path_is_file = 0, const PrinterDefinition* list = nullptr) {
    return LoadBarcodeFontsFromFile(path, fonts.data(), records40.data(), records108.data(),
                                    static_cast<int>(fonts.size()), path_is_file, list);
  }
  std::vector<FontRecord> fonts;
  std::vector<std::uint8_t> records40;
  std::vector<std::uint8_t> records108;
};

TEST(BarcodeFontFile, KindsGiveTheirSizesAndRecordOffsets) {
  struct Case {
    const char* keys;  // the section's keys after ID and Kind
    std::int32_t kind, id;
    std::int16_t width, height, min_width, min_height;
    RecordBytes block;  // the kind's block as the stored record holds it
  };
  const Case kCases[] = {
      // Linear: Expansion x the module factor of the id (8 for EAN13); Flags 4 adds Expansion x 10.
      {"Height=100\nRatio=25\nExpansion=3\nFlags=4\n", 0, 1, 24, 130, 1, 1,
       RecordBytes(24).I32(0, 100).I32(4, 25).I16(8, 3).I32(12, 4)},
      {"Height=50\nExpansion=2\n", 0, 5, 56, 50, 1, 1, RecordBytes(24).I32(0, 50).I16(8, 2)},
      // PDF417: 10 x the block's first and second numbers.
      {"Height=3\nWidth=2\nSecurity=1\nColumns=4\nRows=5\nFlags=7\n", 1, 22, 30, 20, 30, 20,
       RecordBytes(24).I16(0, 3).I16(2, 2).I16(4, 1).I16(6, 4).I16(8, 5).I32(12, 7)},
      {"Mode=4\nFlags=9\n", 2, 25, 20, 20, 20, 20, RecordBytes(24).I16(0, 4).I32(4, 9)},
      {"Width=12\nHeight=8\nColumns=1\nRows=2\nFormatID=3\nECC=200\nBorder=1\nMirror=1\n"
       "Inverse=1\nQuietZone=2\nFlags=3\n",
       3, 24, 120, 80, 120, 80,
       RecordBytes(24)
           .I16(0, 12)
           .I16(2, 8)
           .I16(4, 1)
           .I16(6, 2)
           .I16(8, 3)
           .I16(10, 200)
           .I16(12, 1)
           .I16(14, 1)
           .I16(16, 1)
           .I16(18, 2)
           .I32(20, 3)},
      {"Model=2\nCorrection=1\nMask=7\nExpansion=5\nFlags=6\n", 4, 28, 50, 50, 50, 50,
       RecordBytes(24).I16(0, 2).I16(2, 1).I16(4, 7).I16(6, 5).I32(8, 6)},
      // RSS: 4 x (Expansion x 3 / 2 + 1) wide; Flags 8 adds Expansion x 10 to Height.
      {"Height=40\nRSSType=3\nExpansion=4\nFlags=8\n", 5, 49, 28, 80, 1, 1,
       RecordBytes(24).I32(0, 40).I32(4, 3).I16(8, 4).I32(12, 8)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    CompanionFolder folder;
    folder.Write("printer.BAR", "[BARFONT0]\nID=" + std::to_string(c.id) +
                                    "\nKind=" + std::to_string(c.kind) +
                                    "\nName=Code\nJoinMode=2\nUseHeight=0\n" + c.keys);
    BarcodeFonts out(2);
    ASSERT_EQ(out.LoadFile(folder.data_file()), 1);
    const FontRecord& font = out.fonts[0];
    EXPECT_EQ(font.width, c.width);
    EXPECT_EQ(font.height, c.height);
    EXPECT_EQ(font.min_width, c.min_width);
    EXPECT_EQ(font.min_height, c.min_height);
    EXPECT_STREQ(font.family, "Code");
    EXPECT_STREQ(font.original_face, "Arial");
    EXPECT_EQ(font.font_family, ' ');
    EXPECT_EQ(font.vector_font, 0);

    // Header, then the block at its kind's offset in the stored form and at 16 in the 40 bytes.
    int block_size = kBarcodeKindBlockSize[c.kind];
    RecordBytes header(kBarcodeFontHeaderSize);
    header.I32(0, c.kind).I16(4, c.id).I32(8, 2).I16(12, c.id == 22 ? 0 : 1);
    std::vector<std::uint8_t> stored(kBarcodeFontStoredSize, 0), inner(kBarcodeFontRecordSize, 0);
    std::memcpy(stored.data(), header.bytes().data(), kBarcodeFontHeaderSize);
    std::memcpy(stored.data() + kBarcodeKindBlockOffset[c.kind], c.block.bytes().data(),
                static_cast<std::size_t>(block_size));
    std::memcpy(inner.data(), header.bytes().data(), kBarcodeFontHeaderSize);
    std::memcpy(inner.data() + kBarcodeFontHeaderSize, c.block.bytes().data(),
                static_cast<std::size_t>(block_size));
    EXPECT_EQ(Bytes(out.records108.data(), kBarcodeFontStoredSize), stored);
    EXPECT_EQ(Bytes(out.records40.data(), kBarcodeFontRecordSize), inner);
  }
}

TEST(BarcodeFontFile, FontRecordsAndTheUseHeightSize) {
  CompanionFolder folder;
  folder.Write(
      "printer.BAR",
      "[BARFONT0]\nID=1\nName=First\nHeight=60\nExpansion=2\n"
      "[BARFONT1]\nID=24\nKind=3\nName=A name longer than the thirty-eight characters kept\n"
      "UseHeight=1\nExpansion=4\nWidth=12\nHeight=8\n"
      "[BARFONT2]\nID=1\nKind=9\nName=Odd kind\nHeight=5\nExpansion=1\n"
      "[BARFONT4]\nID=1\nName=After a gap\n");
  BarcodeFonts out(8);
  ASSERT_EQ(out.LoadFile(folder.data_file()), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const FontRecord& font = out.fonts[i];
    EXPECT_EQ(font.font_number, i);
    EXPECT_EQ(font.barcode_font_number, i);
    EXPECT_EQ(font.memory_card_slot, -1);
    EXPECT_EQ(font.command_font_number, -1);
    EXPECT_EQ(font.x_expansions[0], 1);
    EXPECT_EQ(font.x_expansions[1], kExpansionEnd);
    EXPECT_EQ(font.y_expansion_count, 1);
    EXPECT_EQ(font.code_page, 0);
    EXPECT_EQ(font.format_id, 0);
  }
  // UseHeight keeps the size Expansion x 3 / 2 + 1 by 20, in a vector face.
  const FontRecord& tall = out.fonts[1];
  EXPECT_EQ(std::string(tall.family),
            std::string("A name longer than the thirty-eight characters kept").substr(0, 38));
  EXPECT_EQ(tall.width, 7);
  EXPECT_EQ(tall.height, 20);
  EXPECT_EQ(tall.min_width, 7);
  EXPECT_EQ(tall.min_height, 20);
  EXPECT_STREQ(tall.original_face, "Courier New");
  EXPECT_EQ(tall.font_family, '1');
  EXPECT_EQ(tall.vector_font, 2);
  // A kind outside 0-5 in the file is read as kind 0.
  EXPECT_EQ(LoadLe32(out.records108.data() + 2 * kBarcodeFontStoredSize, kBarcodeFontKind), 0);
  EXPECT_EQ(out.fonts[2].height, 5);
}

// Sizes from any Expansion and Height a file gives are worked out without overflow; the font
// record keeps their low 16 bits, as it does for any size past its range.
TEST(BarcodeFontFile, HugeExpansionsAndHeightsLoad) {
  const char* const kKeys[] = {
      "Kind=0\nHeight=100\nExpansion=2000000000\nFlags=4\n",  // width and tall height
      "Kind=0\nHeight=2147483647\nExpansion=1\nFlags=4\n",    // the height's tall part
      "Kind=3\nUseHeight=1\nExpansion=2000000000\n",           // the UseHeight width
      "Kind=5\nHeight=2147483647\nExpansion=9\nFlags=8\n",    // the RSS tall height
  };
  for (const char* keys : kKeys) {
    SCOPED_TRACE(keys);
    CompanionFolder folder;
    folder.Write("printer.BAR", std::string("[BARFONT0]\nID=1\nName=Huge\n") + keys);
    BarcodeFonts out(1);
    EXPECT_EQ(out.LoadFile(folder.data_file()), 1);
  }
  const std::int64_t wide = std::int64_t{2000000000} * 3 / 2 + 1;
  CompanionFolder folder;
  folder.Write("printer.BAR",
               "[BARFONT0]\nID=1\nName=Huge\nUseHeight=1\nExpansion=2000000000\n");
  BarcodeFonts out(1);
  ASSERT_EQ(out.LoadFile(folder.data_file()), 1);
  EXPECT_EQ(out.fonts[0].width, static_cast<std::int16_t>(wide));
}

TEST(BarcodeFontFile, CountsCapacityAndTheBarcodeList) {
  CompanionFolder folder;
  folder.Write("printer.BAR",
               "[BARFONT0]\nID=22\nKind=1\nName=Stacked\n"
               "[BARFONT1]\nID=1\nName=Ean\n"
               "[BARFONT2]\nID=7\nName=Other\n");
  EXPECT_EQ(LoadBarcodeFontsFromFile(folder.data_file(), nullptr, nullptr, nullptr, 0, 0, nullptr),
            3);
  BarcodeFonts one(1);
  EXPECT_EQ(one.LoadFile(folder.data_file()), 1);
  EXPECT_STREQ(one.fonts[0].family, "Stacked");

  // With a barcode list only the barcodes it holds are taken, numbered without gaps.
  BarcodeEntry entries[2] = {};
  entries[0].barcode_id = 1;
  entries[1].barcode_id = 7;
  PrinterDefinition list{};
  list.resolution.barcodes = entries;
  list.resolution.barcode_count = 2;
  EXPECT_EQ(LoadBarcodeFontsFromFile(folder.data_file(), nullptr, nullptr, nullptr, 0, 0, &list),
            2);
  BarcodeFonts listed(4);
  ASSERT_EQ(listed.LoadFile(folder.data_file(), 0, &list), 2);
  EXPECT_STREQ(listed.fonts[0].family, "Ean");
  EXPECT_EQ(listed.fonts[1].barcode_font_number, 1);
  EXPECT_STREQ(listed.fonts[1].family, "Other");
}

TEST(BarcodeFontFile, AFileWithoutFontsPassesToTheBa0File) {
  CompanionFolder folder;
  folder.Write("printer.BAR", "[Comment]\nText=no fonts here\n");
  folder.Write("printer.BA0", "[BARFONT0]\nID=1\nName=From BA0\n");
  char path[300];
  ASSERT_EQ(GetBarcodeFontFilePath(folder.data_file(), path, sizeof path), 1);
  EXPECT_EQ(path, folder.Path("printer.BA0"));
  BarcodeFonts out(2);
  ASSERT_EQ(out.LoadFile(folder.data_file()), 1);
  EXPECT_STREQ(out.fonts[0].family, "From BA0");

  // A NULL section with an ID keeps the .BAR file, which then has no fonts.
  folder.Write("printer.BAR", "[NULL]\nID=0\n");
  ASSERT_EQ(GetBarcodeFontFilePath(folder.data_file(), path, sizeof path), 1);
  EXPECT_EQ(path, folder.Path("printer.BAR"));
  EXPECT_EQ(out.LoadFile(folder.data_file()), 0);

  // The path-is-file flag reads the given file itself.
  EXPECT_EQ(out.LoadFile(folder.Path("printer.BA0").c_str(), 1), 1);
}

TEST(CommandFontFile, PrefixTypesAndFontRecords) {
  CompanionFolder folder;
  folder.Write("printer.CMF",
               "[COMMAND_FONT0]\nName=Bytes\nJoinMode=2\nLocation=1\nPrefixType=2\n"
               "Prefix=\\1B\\41\nSuffixType=1\nSuffix=C:\\cmd\\end.prn\n"
               "[COMMAND_FONT1]\nName=Literal\nPrefixType=1\nPrefix=\\1B\\41\nSuffixType=0\n"
               "Suffix=ignored\n"
               "[COMMAND_FONT2]\nName=Template\nPrefixType=3\nPrefix={x}\\2C{y}\\0D\\0A\n"
               "[COMMAND_FONT4]\nName=After a gap\n");
  EXPECT_EQ(LoadCommandFontsFromFile(folder.data_file(), nullptr, nullptr, 0), 3);
  std::vector<FontRecord> fonts(3);
  std::vector<std::uint8_t> records(3 * kCommandFontRecordSize);
  ASSERT_EQ(LoadCommandFontsFromFile(folder.data_file(), fonts.data(), records.data(), 3), 3);

  auto text = [&](int n, int offset) {
    return std::string(
        reinterpret_cast<const char*>(records.data() + n * kCommandFontRecordSize + offset));
  };
  const std::uint8_t* first = records.data();
  EXPECT_EQ(LoadLe32(first, kCommandFontJoinMode), 2);
  EXPECT_EQ(LoadLe32(first, kCommandFontLocation), 1);
  EXPECT_EQ(LoadLe32(first, kCommandFontPrefixType), 2);
  EXPECT_EQ(LoadLe32(first, kCommandFontSuffixType), 1);
  EXPECT_EQ(text(0, kCommandFontPrefix),
            "\x1B"
            "A");
  EXPECT_EQ(text(0, kCommandFontSuffix), "C:\\cmd\\end.prn");  // a file, as written
  EXPECT_EQ(text(1, kCommandFontPrefix), "\\1B\\41");          // the eight characters
  EXPECT_EQ(text(1, kCommandFontSuffix), "");                  // type 0 sends nothing
  EXPECT_EQ(text(2, kCommandFontPrefix), "{x},{y}\r\n");

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fonts[i].font_number, i);
    EXPECT_EQ(fonts[i].command_font_number, i);
    EXPECT_EQ(fonts[i].barcode_font_number, -1);
    EXPECT_EQ(fonts[i].memory_card_slot, -1);
    EXPECT_EQ(fonts[i].width, 20);
    EXPECT_EQ(fonts[i].height, 20);
    EXPECT_EQ(fonts[i].min_width, 20);
    EXPECT_STREQ(fonts[i].original_face, "Courier New");
    EXPECT_EQ(fonts[i].font_family, '1');
    EXPECT_EQ(fonts[i].vector_font, 2);
    EXPECT_EQ(fonts[i].y_expansion_count, 1);
  }
  EXPECT_STREQ(fonts[2].family, "Template");
}

TEST(CommandFontFile, ADriverSettingsFileIsReadItself) {
  CompanionFolder folder("settings.DrS");
  folder.Write("settings.DrS", "[COMMAND_FONT0]\nName=From settings\n");
  folder.Write("settings.CMF", "[COMMAND_FONT0]\nName=From CMF\n");
  std::vector<FontRecord> fonts(2);
  ASSERT_EQ(LoadCommandFontsFromFile(folder.data_file(), fonts.data(), nullptr, 2), 1);
  EXPECT_STREQ(fonts[0].family, "From settings");
}

TEST(CommandFontFile, EscapedTextsNeverPassTheirField) {
  // 300 escaped bytes decode to more than the 255 bytes a prefix holds.
  std::string prefix;
  for (int i = 0; i < 160; ++i) prefix += "\\41";
  CompanionFolder folder;
  folder.Write("printer.CMF", "[COMMAND_FONT0]\nName=Long\nPrefixType=2\nPrefix=" + prefix +
                                  "\nSuffixType=2\n"
                                  "Suffix=end\n");
  std::vector<std::uint8_t> records(kCommandFontRecordSize + 16, 0xEE);
  ASSERT_EQ(LoadCommandFontsFromFile(folder.data_file(), nullptr, records.data(), 1), 1);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(records.data() + kCommandFontPrefix)), 160u);
  EXPECT_STREQ(reinterpret_cast<const char*>(records.data() + kCommandFontSuffix), "end");
  EXPECT_EQ(records[kCommandFontRecordSize], 0xEE);
}

TEST(HexEscapes, DecodeWithinTheirOutput) {
  struct Case {
    const char* text;
    std::size_t size;
    const char* decoded;
  };
  const Case kCases[] = {
      {"\\1B\\41", 16,
       "\x1B"
       "A"},
      {"\\09\\0D\\0A", 16, "\t\r\n"},
      {"a\\5Cb", 16, "a\\b"},
      {"a\\\\b", 16, "a\\b"},    // a doubled backslash is one
      {"\\G1", 16, "\\G1"},      // not a hex escape: kept
      {"end\\4", 16, "end\\4"},  // cut off by the terminator: kept
      {"end\\", 16, "end\\"},
      {"abcdef", 4, "abc"},  // at most size - 1 bytes
      {"\\41\\42\\43", 3, "AB"},
      {"ab\\00cd", 16, "ab"},  // a NUL ends the text
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<char> out(c.size + 4, '#');
    DecodeHexEscapes(c.text, out.data(), c.size);
    EXPECT_STREQ(out.data(), c.decoded);
    EXPECT_EQ(out[c.size], '#');
  }
  char none = '#';
  EXPECT_EQ(DecodeHexEscapes("abc", &none, 0), 0);
  EXPECT_EQ(none, '#');
}

TEST(HexEscapes, DecodeIntoAFile) {
  TempDir dir;
  std::string path = platform::ToWindowsPath(dir.path() + "/prefix.bin");
  ASSERT_EQ(DecodeHexEscapesToFile("\\1B\\00x", path.c_str()), 1);
  EXPECT_EQ(test::ReadFileBytes(dir.path() + "/prefix.bin"), std::string("\x1B\0x", 3));
}

// ---- From the printer's data ----

class CompanionPrinterData : public test::SpoolerTest {
 protected:
  void SetUp() override {
    test::SpoolerTest::SetUp();
    definition_.printer = printer_;
  }
  void Entry(const char* list, int n, const std::string& name, DWORD type,
             const std::vector<std::uint8_t>& data) {
    std::string key = std::string(list) + std::to_string(n);
    ASSERT_EQ(SetPrinterDataExA(printer_, key.c_str(), "Name", REG_SZ,
                                reinterpret_cast<const BYTE*>(name.c_str()),
                                static_cast<DWORD>(name.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetPrinterDataExA(printer_, key.c_str(), "Data", type, data.data(),
                                static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
  }
  void Count(const char* list, const char* name, std::uint32_t count) {
    ASSERT_EQ(SetPrinterDataExA(printer_, list, name, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&count), 4),
              ERROR_SUCCESS);
  }
  static constexpr char kBarcodeKey[] = "PrinterDriverData\\BarcodeFonts\\";
  static constexpr char kCommandKey[] = "PrinterDriverData\\CommandFonts\\";
  PrinterDefinition definition_{};
};

TEST_F(CompanionPrinterData, BarcodeFontsUseOnlyWholeRecordsOfAKnownKind) {
  // A QR font whose record carries bytes outside its block, which are not kept.
  RecordBytes qr(kBarcodeFontStoredSize);
  qr.I32(0, 4).I16(4, 28).I32(8, 3).I16(12, 1).I16(80 + 6, 6).I32(80 + 8, 1).I32(20, 77);
  RecordBytes linear(kBarcodeFontStoredSize);
  linear.I32(0, 0).I16(4, 1).I16(6, 1).I32(16, 90).I16(24, 4);  // UseHeight, Expansion 4
  Entry(kBarcodeKey, 0, "Qr font", REG_BINARY, qr.bytes());
  Entry(kBarcodeKey, 1, "Short", REG_BINARY, std::vector<std::uint8_t>(100, 0));
  Entry(kBarcodeKey, 2, "Odd kind", REG_BINARY,
        RecordBytes(kBarcodeFontStoredSize).I32(0, 6).bytes());
  Entry(kBarcodeKey, 3, "Typed as text", REG_SZ, qr.bytes());
  Entry(kBarcodeKey, 4, std::string(50, 'L'), REG_BINARY, linear.bytes());

  BarcodeFonts out(6);
  ASSERT_EQ(LoadBarcodeFontsFromPrinterData(&definition_, out.fonts.data(), out.records40.data(),
                                            out.records108.data(), 6),
            2);
  EXPECT_STREQ(out.fonts[0].family, "Qr font");
  EXPECT_EQ(out.fonts[0].width, 60);  // 10 x the QR block's Expansion
  EXPECT_EQ(out.fonts[1].barcode_font_number, 1);
  EXPECT_EQ(std::strlen(out.fonts[1].family), 39u);
  EXPECT_EQ(out.fonts[1].width, 7);  // UseHeight: Expansion 4 x 3 / 2 + 1
  EXPECT_EQ(out.fonts[1].height, 20);

  RecordBytes kept(kBarcodeFontStoredSize);
  kept.I32(0, 4).I16(4, 28).I32(8, 3).I16(12, 1).I16(80 + 6, 6).I32(80 + 8, 1);
  EXPECT_EQ(Bytes(out.records108.data(), kBarcodeFontStoredSize), kept.bytes());
  RecordBytes inner(kBarcodeFontRecordSize);
  inner.I32(0, 4).I16(4, 28).I32(8, 3).I16(12, 1).I16(16 + 6, 6).I32(16 + 8, 1);
  EXPECT_EQ(Bytes(out.records40.data(), kBarcodeFontRecordSize), inner.bytes());
}

TEST_F(CompanionPrinterData, CommandFontsAreTakenAsStoredWithTheirTextsEnded) {
  RecordBytes record(kCommandFontRecordSize);
  record.I32(0, 3).I32(4, 2).I32(8, 2).I32(12, 2);
  std::vector<std::uint8_t> bytes = record.bytes();
  std::memset(bytes.data() + kCommandFontPrefix, 'p', kCommandFontTextSize);  // no NUL
  std::memcpy(bytes.data() + kCommandFontSuffix,
              "\x1B"
              "Z",
              3);
  Entry(kCommandKey, 0, "Wrong size", REG_BINARY, std::vector<std::uint8_t>(527, 0));
  Entry(kCommandKey, 1, "Cmd", REG_BINARY, bytes);

  std::vector<FontRecord> fonts(2);
  std::vector<std::uint8_t> records(2 * kCommandFontRecordSize);
  ASSERT_EQ(LoadCommandFontsFromPrinterData(&definition_, fonts.data(), records.data(), 2), 1);
  EXPECT_STREQ(fonts[0].family, "Cmd");
  EXPECT_EQ(fonts[0].command_font_number, 0);
  EXPECT_EQ(LoadLe32(records.data(), kCommandFontJoinMode), 3);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(records.data() + kCommandFontPrefix)), 255u);
  EXPECT_STREQ(reinterpret_cast<const char*>(records.data() + kCommandFontSuffix),
               "\x1B"
               "Z");
}

// The full fixture definition loaded for the test printer from the folder's data file.
Definition LoadForPrinter(HANDLE printer, const CompanionFolder& folder) {
  DefinitionLoadError error{};
  std::u16string path = platform::Utf8ToWide(folder.data_file());
  Definition d(LoadPrinterDefinition(printer, path.c_str(), nullptr, 1, &error));
  EXPECT_TRUE(d) << error.reason;
  return d;
}

TEST_F(CompanionPrinterData, ThePrinterDataWinsOverTheFilesWhenItCountsTheFonts) {
  CompanionFolder folder("FULLDEF.DAT");
  folder.Write("FULLDEF.BAR",
               "[BARFONT0]\nID=1\nName=Bar file\n[BARFONT1]\nID=28\nName=Bar QR\n"
               "Kind=4\nExpansion=2\n");
  folder.Write("FULLDEF.CMF", "[COMMAND_FONT0]\nName=Cmf file\n");
  auto load = [&]() { return LoadForPrinter(printer_, folder); };
  auto families = [](const PrinterDefinition* d) {
    std::vector<std::string> names;
    for (int i = 0; i < GetPrinterConstant(d, kParamNumFonts); ++i)
      names.emplace_back(d->resolution.fonts[i].family);
    return names;
  };

  Definition from_files = load();
  ASSERT_TRUE(from_files);
  EXPECT_EQ(from_files->resolution.barcode_font_count, 2);
  EXPECT_EQ(from_files->resolution.command_font_count, 1);
  std::vector<std::string> names = families(from_files.get());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"Bar file", "Bar QR", "Cmf file"}));

  // Once the configuration library has written a count, the printer's data is used, and an
  // entry whose Data is not a whole record is left out.
  RecordBytes ean(kBarcodeFontStoredSize);
  ean.I32(0, 0).I16(4, 1).I32(16, 80).I16(24, 2);
  Entry(kBarcodeKey, 0, "Data font", REG_BINARY, ean.bytes());
  Entry(kBarcodeKey, 1, "Broken", REG_BINARY, std::vector<std::uint8_t>(12, 1));
  Count(kBarcodeKey, "BarcodeFontNum", 2);
  Definition from_data = load();
  ASSERT_TRUE(from_data);
  EXPECT_EQ(from_data->resolution.barcode_font_count, 1);
  names = families(from_data.get());
  EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
            (std::vector<std::string>{"Data font", "Cmf file"}));
  const FontRecord& font = from_data->resolution.fonts[names.size() - 2];
  EXPECT_EQ(font.barcode_font_number, 0);
  EXPECT_EQ(font.width, 16);  // Expansion 2 x 8 for EAN13
  EXPECT_EQ(font.height, 80);
  EXPECT_EQ(LoadLe16(from_data->resolution.barcode_fonts, kBarcodeFontId), 1);
}

TEST_F(CompanionPrinterData, FontCountsInThePrinterDataAreHeldTo0To1024) {
  CompanionFolder folder("FULLDEF.DAT");
  Definition plain = LoadForPrinter(printer_, folder);
  ASSERT_TRUE(plain);
  const int printer_fonts = GetPrinterConstant(plain.get(), kParamNumFonts);
  // Counts no configuration library writes: the largest DWORD that is a positive int32, and
  // one that reads as -1. Neither overflows the font table's size nor takes a printer font's
  // place; the one barcode font there is loads.
  RecordBytes ean(kBarcodeFontStoredSize);
  ean.I32(0, 0).I16(4, 1).I32(16, 80).I16(24, 2);
  Entry(kBarcodeKey, 0, "Data font", REG_BINARY, ean.bytes());
  Count(kBarcodeKey, "BarcodeFontNum", 0x7FFFFFFF);
  Count(kCommandKey, "CommandFontNum", 0xFFFFFFFF);
  Definition d = LoadForPrinter(printer_, folder);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->resolution.barcode_font_count, 1);
  EXPECT_EQ(d->resolution.command_font_count, 0);
  ASSERT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), printer_fonts + 1);
  EXPECT_STREQ(d->resolution.fonts[printer_fonts].family, "Data font");
  // The other way round.
  Count(kBarcodeKey, "BarcodeFontNum", 0xFFFFFFFF);
  Count(kCommandKey, "CommandFontNum", 0x7FFFFFFF);
  Definition swapped = LoadForPrinter(printer_, folder);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(swapped->resolution.barcode_font_count, 0);
  EXPECT_EQ(GetPrinterConstant(swapped.get(), kParamNumFonts), printer_fonts);
}

}  // namespace
}  // namespace pella
