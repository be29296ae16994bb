/*
 * Exercises the loading of printer definitions into a PrinterDefinition block, the lookups that
 * read the block, and its release. Most tests take the full fixture or a small text definition
 * with a few keys changed, load it, and compare fields and lookup results with worked-out numbers.
 * Build values hold for one scope and have to be set before the load, except the rotation value,
 * which is consulted at each lookup. Refused loads are judged by their status and, in most tests,
 * by a piece of the reason that names the key. Where a LeakGuard is used, it is checked only after
 * the definition has been freed.
 */
#include "common/definitions/printer_definition.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_fonts.h"
#include "tests/common/definitions/definition_test_support.h"
#include "tests/support/fixture_build_defines.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

using test::Definition;
using test::DriverDevMode;
using test::IniKey;
using test::LeakGuard;
using test::LoadFullFixture;
using test::RecordBytes;
using test::ScopedBuildDefine;
using test::TextDefinition;
using test::TextDefinitionFile;

// A definition's source is its index in the list of definitions, cast to the enum. Looking the
// index up by name keeps the expectation right when FULLDEF moves within the list.
DefinitionSource FixtureSource() {
  return static_cast<DefinitionSource>(DefinitionIndexByName("FULLDEF"));
}

TEST(PrinterDefinition, LoadsTheDevicePartOfTheFixture) {
  Definition d = LoadFullFixture();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->magic, kDefinitionLoaded);
  EXPECT_EQ(d->version, 8);
  EXPECT_STREQ(d->model_name, "Full Fixture 300");
  EXPECT_EQ(d->resolution_count, 1);  // Resolutions=3 keeps one
  EXPECT_STREQ(d->data_file, "C:\\Printers\\FULLDEF.DAT");
  EXPECT_EQ(d->source, FixtureSource());

  // Numbered values by name; constant 850 reports the version, not ConstParams' Version=99.
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamMaxWidth), 1040);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamAdvancedDlg), 501);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamMaxHeightSpecial), 900);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamVersion), 8);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamBiDir), 12);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamPause), 0);  // missing: 0
  EXPECT_EQ(GetTavoCapability(d.get(), kParamTransparentFill), 1);
  EXPECT_EQ(GetTavoCapability(d.get(), kParamExportNameLenght), 20);
  EXPECT_EQ(GetTavoCapability(d.get(), kParamRecallModes), 7);
  EXPECT_EQ(GetTavoCapability(d.get(), kParamLnEnabled), 0);
  EXPECT_EQ(GetTavoCapability(d.get(), 669), 0);
  EXPECT_EQ(GetDefaultSetting(d.get(), kParamPageWidth), 1016);
  EXPECT_EQ(GetDefaultSetting(d.get(), kParamSwitch20), 4);
  EXPECT_EQ(GetDefaultSetting(d.get(), kParamMCSlotSize1), 9);
  EXPECT_EQ(GetDefaultSetting(d.get(), kParamSpeed), 0);
  // Ids 299 and 407 answer kUnsetValue, while kParamSpeed answers 0. This lookup therefore has two
  // different empty results, unlike GetTavoCapability, which gives 0 for id 669.
  EXPECT_EQ(GetDefaultSetting(d.get(), 299), kUnsetValue);
  EXPECT_EQ(GetDefaultSetting(d.get(), 407), kUnsetValue);
  char text[32];
  // The result counts the characters without the terminator: "0..30" gives 5.
  EXPECT_EQ(GetStringConstant(d.get(), text, sizeof text, kParamDarknessLimits), 5);
  EXPECT_STREQ(text, "0..30");
  EXPECT_EQ(GetStringConstant(d.get(), text, sizeof text, kParamDeviceName), 12);
  EXPECT_STREQ(text, "Full Fixture");

  // Code pages: the fixed slots with their texts, free slots from 8 on.
  EXPECT_EQ(d->codepages[0].charset, 0);
  EXPECT_STREQ(d->codepages[0].name, "Western");
  EXPECT_STREQ(d->codepages[0].printer_code_page, "850");
  EXPECT_EQ(d->codepages[2].charset, 204);
  EXPECT_STREQ(d->codepages[2].name, "Cyrillic");
  EXPECT_STREQ(d->codepages[2].printer_code_page, "866");
  EXPECT_EQ(d->codepages[7].charset, 162);
  EXPECT_STREQ(d->codepages[7].printer_code_page, "");
  EXPECT_EQ(d->codepages[8].charset, -1);
  EXPECT_STREQ(d->codepages[8].name, "");
  EXPECT_STREQ(d->codepages[8].printer_code_page, "1250");
  EXPECT_STREQ(d->codepages[15].printer_code_page, "ABCDEFGHIJKLMNO");  // 15 characters kept

  // Export: Capabilities 1101 read from the right; names up to the first missing one.
  const ExportDescription& e = d->export_description;
  // Index 0 is the last character of the text, so 1101 gives 1, 0, 1, 1 for indexes 0 to 3. Index
  // 4 lies beyond the text and reads 0.
  EXPECT_EQ(e.capabilities[0], 1);
  EXPECT_EQ(e.capabilities[1], 0);
  EXPECT_EQ(e.capabilities[2], 1);
  EXPECT_EQ(e.capabilities[3], 1);
  EXPECT_EQ(e.capabilities[4], 0);
  EXPECT_EQ(e.name_count, 2);
  EXPECT_STREQ(e.names[0], "CSV");
  EXPECT_STREQ(e.names[1], "XML");
  EXPECT_STREQ(e.names[3], "");
  EXPECT_EQ(e.flags[0], 3);
  EXPECT_EQ(e.flags[1], 4);  // 260 kept to 8 bits

  // Memory-card slots (build values 101 = -1, 107 = 340, 113 = 1).
  const MemoryCardSlot* card = GetMemoryCardSlot(d.get(), 0);
  ASSERT_NE(card, nullptr);
  EXPECT_STREQ(card->name, "Card");
  // The definition gives the size in units of 1024 bytes, and the slot holds it in bytes.
  EXPECT_EQ(card->size, 128 * 1024);
  EXPECT_EQ(card->flags, 1);
  EXPECT_EQ(card->value, 16);
  EXPECT_STREQ(card->first_font_kind, "SATOENH");  // SATOENH2 always becomes SATOENH
  EXPECT_STREQ(card->second_font_kind, "X");
  const MemoryCardSlot* second = GetMemoryCardSlot(d.get(), 1);
  EXPECT_STREQ(second->name, "Fonts, Graphics");
  EXPECT_EQ(second->flags, 24);
  EXPECT_EQ(second->value, -1);
  EXPECT_STREQ(second->first_font_kind, "EPLBF");
  // Indexes 0 to 3 answer a slot even when the definition has no line for it, with its texts
  // empty. A pointer that is not null therefore does not prove that the slot was defined; null
  // comes back only for an index outside that range, such as 4 or -1.
  EXPECT_STREQ(GetMemoryCardSlot(d.get(), 2)->name, "");  // no MCSlot3
  EXPECT_STREQ(GetMemoryCardSlot(d.get(), 3)->second_font_kind, "");
  EXPECT_EQ(GetMemoryCardSlot(d.get(), 4), nullptr);
  EXPECT_EQ(GetMemoryCardSlot(d.get(), -1), nullptr);
  // The search tests for a bit, not for equality: the second slot's flags are 24 = 16 + 8, so both
  // 8 and 16 find index 1. No slot has 0x100, which gives -1.
  EXPECT_EQ(FindDefinitionSlotByFlags(d.get(), 8), 1);
  EXPECT_EQ(FindDefinitionSlotByFlags(d.get(), 16), 1);
  EXPECT_EQ(FindDefinitionSlotByFlags(d.get(), 0x100), -1);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamUseOverlay), 1);
}

TEST(PrinterDefinition, BarcodeKindsAndFields) {
  Definition d = LoadFullFixture();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->resolution.barcode_count, 4);

  // The lookup goes by the id in the line's first field, not by the position of the line in its
  // section.
  const BarcodeEntry* pdf = FindBarcodeById(d.get(), 22);
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->kind, 1);
  EXPECT_EQ(pdf->second_number, 3);
  EXPECT_STREQ(pdf->name, "PDF,417");  // a comma inside quotes
  const std::int32_t ranges[6] = {1, 10, 2, 90, 1, 928};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pdf->ranges[i], ranges[i]) << i;
  // Flag texts are binary with the last character as bit 0: "101" is 4 + 1 = 5, and "1100" further
  // down is 8 + 4 = 12.
  EXPECT_EQ(pdf->flags, 5u);  // "101"

  const BarcodeEntry* ean = FindBarcodeById(d.get(), 1);
  ASSERT_NE(ean, nullptr);
  EXPECT_EQ(ean->kind, 0);
  EXPECT_STREQ(ean->name, "EAN\"13");  // \" inside quotes
  EXPECT_EQ(ean->ratio_preset, 2);
  // The numbers are not stored in field order: field 6 goes to index 0 and field 5 to index 1. A
  // plain copy loop over the fields would swap 2000 and 30.
  EXPECT_EQ(ean->numbers[0], 2000);  // field 6
  EXPECT_EQ(ean->numbers[1], 30);    // field 5
  EXPECT_EQ(ean->numbers[2], 4);
  EXPECT_EQ(ean->numbers[3], 50);
  EXPECT_EQ(ean->extras[0], 7);
  EXPECT_EQ(ean->extras[1], 8);
  EXPECT_EQ(ean->flags, 1u);

  EXPECT_EQ(FindBarcodeById(d.get(), 25)->kind, 2);
  const BarcodeEntry* qr = FindBarcodeById(d.get(), 28);
  EXPECT_EQ(qr->kind, 4);
  EXPECT_EQ(qr->numbers[0], 3);
  EXPECT_EQ(qr->extras[1], 7);
  EXPECT_EQ(qr->flags, 12u);  // "1100"
  // Id 24 has a kind of its own, but the fixture has no line for it. The lookup answers null for
  // that and for a null definition, so callers have to check the pointer before they use it.
  EXPECT_EQ(FindBarcodeById(d.get(), 24), nullptr);
  EXPECT_EQ(FindBarcodeById(nullptr, 22), nullptr);
}

TEST(PrinterDefinition, BarcodeKindFollowsTheId) {
  struct Case {
    int id;
    int kind;
  };
  // The kind is derived from the id alone, since the rest of the line is the same in all cases.
  // Ids 1 and 70 show the fallback: an id with no special kind gets 0.
  const Case kCases[] = {{22, 1}, {48, 1}, {25, 2}, {24, 3}, {28, 4},
                         {56, 4}, {49, 5}, {1, 0},  {70, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    std::string line = std::to_string(c.id) + ",0,X,1,2,3,4,5,6,7,1";
    TextDefinitionFile file(TextDefinition({{"Codes", "Barcode0", line.c_str()}}));
    DefinitionLoadError error{};
    Definition d(file.Load(&error));
    ASSERT_TRUE(d) << error.reason;
    EXPECT_EQ(d->resolution.barcodes[0].kind, c.kind);
  }
}

// The records are compared as raw bytes, so offsets and widths are part of what is checked, and a
// stray write to an unlisted offset fails too. Fields are packed without padding: the 32-bit value
// at offset 54 is not on a 4-byte boundary. Numbers are cut to 16 bits before they are stored:
// 70000 - 65536 = 4464, and 40000 - 65536 = -25536.
TEST(PrinterDefinition, RfidTagTypesByteForByte) {
  Definition d = LoadFullFixture();
  ASSERT_TRUE(d);
  // RFID1 has ID 0 and is passed over: RFID2 fills slot 0, RFID5 slot 1.
  std::vector<std::uint8_t> gen2 = RecordBytes(kRfidTagTypeSize)
                                       .I16(4, 7)
                                       .I16(6, 8)
                                       .I16(8, 255)  // BlockFlags 0 becomes 255
                                       .I16(10, 16)
                                       .I16(12, 2)
                                       .I16(14, 4)
                                       .I16(16, 1)
                                       .Text(18, "EPC Gen2")
                                       .I16(50, 1)
                                       .I16(52, 1)     // MaxRetryNumber defaults to 1
                                       .I32(54, -2)    // 16-bit value with its sign
                                       .I32(58, 4464)  // 70000 kept to 16 bits
                                       .I16(62, -1)    // MaxTagsToStop defaults to -1
                                       .I16(64, 2)
                                       .I16(66, 3)
                                       .I16(68, 2)
                                       .I16(70, 5)
                                       .I16(72, 6)
                                       .I16(74, 9)
                                       .I32(76, -25536)  // 40000 as a signed 16-bit value
                                       .I32(80, 12)
                                       .I16(84, 101)
                                       .I32(86, 15)
                                       .I16(90, 33)
                                       .Text(118, "TID")
                                       .I16(150, 1)
                                       .I16(152, 2)
                                       .I16(162, 7)
                                       .I16(164, 8)
                                       .bytes();
  // A sparsely filled record is not all zero: BlockFlags, MaxRetryNumber and MaxTagsToStop still
  // put 255, 1 and -1 at offsets 8, 52 and 62, as in the record before.
  std::vector<std::uint8_t> iso = RecordBytes(kRfidTagTypeSize)
                                      .I16(4, 9)
                                      .I16(8, 255)
                                      .Text(18, "ISO")
                                      .I16(52, 1)
                                      .I32(54, 1)
                                      .I32(58, 1)
                                      .I16(62, -1)
                                      .I16(64, 2)
                                      .bytes();
  ASSERT_NE(d->rfid_tag_types, nullptr);
  EXPECT_EQ(0, std::memcmp(d->rfid_tag_types[0].bytes, gen2.data(), gen2.size()));
  EXPECT_EQ(0, std::memcmp(d->rfid_tag_types[1].bytes, iso.data(), iso.size()));
  // The number of tag slots is fixed, and those that no section filled have to stay zero
  // throughout.
  std::vector<std::uint8_t> empty(kRfidTagTypeSize, 0);
  for (int slot = 2; slot < kRfidTagTypeSlots; ++slot)
    EXPECT_EQ(0, std::memcmp(d->rfid_tag_types[slot].bytes, empty.data(), empty.size())) << slot;
}

// Field types come with a count, where tag types have a fixed number of slots. A section that is
// passed over leaves no gap: section 3 lands at index 1, so an index cannot be turned back into a
// section number.
TEST(PrinterDefinition, RfidFieldTypesByteForByte) {
  Definition d = LoadFullFixture();
  ASSERT_TRUE(d);
  // RFIDFIELDTYPE2 has a zero id: the records come from sections 1 and 3.
  ASSERT_EQ(d->rfid_field_type_count, 2);
  std::vector<std::uint8_t> epc = RecordBytes(kRfidFieldTypeSize)
                                      .I16(4, 0)
                                      .I16(6, 2)
                                      .I16(8, 4)
                                      .I32(10, 5)
                                      .Text(14, "EPC")
                                      .I16(46, 1)
                                      .I16(48, 2)
                                      .I16(50, 3)
                                      .I16(52, 4)
                                      .I16(54, 1)
                                      .I16(56, 6)
                                      .I16(58, 7)
                                      .I16(60, 8)
                                      .bytes();
  std::vector<std::uint8_t> user = RecordBytes(kRfidFieldTypeSize)
                                       .I16(4, 1)
                                       .I16(6, 8)
                                       .I16(8, 2)
                                       .I32(10, -3)
                                       .Text(14, "User")
                                       .bytes();
  EXPECT_EQ(0, std::memcmp(d->rfid_field_types[0].bytes, epc.data(), epc.size()));
  EXPECT_EQ(0, std::memcmp(d->rfid_field_types[1].bytes, user.data(), user.size()));
}

TEST(PrinterDefinition, VersionSevenFailsAndEightLoads) {
  struct Case {
    const char* version;  // null: no Version key
    bool loads;
  };
  // The lowest accepted version is 8. A missing key and -8 fail the same comparison as 7, so they
  // too are reported as kVersionTooOld and not as a missing or bad value.
  const Case kCases[] = {{"7", false}, {"8", true}, {"9", true}, {nullptr, false}, {"-8", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.version ? c.version : "(missing)");
    // The guard is made before the inner block and checked after it, when the definition and its
    // text file are gone. Checked inside, a successful load would count as a leak.
    LeakGuard guard;
    {
      TextDefinitionFile file(TextDefinition({{"Version", "Version", c.version}}));
      DefinitionLoadError error{};
      Definition d(file.Load(&error));
      EXPECT_EQ(d != nullptr, c.loads);
      if (!c.loads) {
        EXPECT_EQ(error.status, DefinitionLoadStatus::kVersionTooOld);
        EXPECT_NE(std::strstr(error.reason, "Version"), nullptr) << error.reason;
      }
    }
    guard.Check();
  }
}

TEST(PrinterDefinition, GraphicsThatWouldGetNoDataAreRefusedWithTheKey) {
  // NativeGrSupport 16 codes rows only while the job setting NativeGr is 1: given in [ConstParams]
  // it is not read, and the graphic field would go out empty.
  struct Case {
    const char* what;
    std::vector<IniKey> keys;
    const char* reason;  // null: loads
  };
  // The first two cases differ only in the section that holds NativeGr, so where the key stands
  // decides the load, not its value. In the third the data has a start command but no command for
  // its rows, and the reason names the absent key.
  const Case kCases[] = {
      {"NativeGr in [ConstParams]",
       {{"ConstParams", "NativeGrSupport", "16"}, {"ConstParams", "NativeGr", "1"},
        {"Escapes", "GrStart", "^GFA"}},
       "[ConstParams] NativeGr"},
      {"NativeGr in [Defaults]",
       {{"ConstParams", "NativeGrSupport", "16"}, {"Defaults", "NativeGr", "1"},
        {"Escapes", "GrStart", "^GFA"}},
       nullptr},
      {"rows stored without a DlGrLine",
       {{"ConstParams", "Download", "3"}, {"Escapes", "DlGrStart", "~DG"}},
       "[Escapes] DlGrLine"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextDefinitionFile file(TextDefinition(c.keys));
    DefinitionLoadError error{};
    Definition d(file.Load(&error));
    EXPECT_EQ(d == nullptr, c.reason != nullptr);
    if (c.reason) {
      EXPECT_EQ(error.status, DefinitionLoadStatus::kBadValue);
      EXPECT_NE(std::strstr(error.reason, c.reason), nullptr) << error.reason;
    }
  }
}

TEST(PrinterDefinition, ConstantsWithoutABehaviourAreRefusedNamingTheKey) {
  // A download mode or escaping rule the driver does not have would send graphics nowhere or
  // drop every byte of element data; the edges of each range still load.
  struct Case {
    const char* key;
    const char* value;
    bool loads;
  };
  // The accepted ranges are 0 to 18 for EscapingType and up to 8 for Download. 4294967311 is 2^32
  // + 15, so cut to 32 bits it would become 15, a valid type: the range has to be checked before
  // the number is narrowed. In the same way "abc" and "-" would pass as 0, and "1x" as 1, if the
  // text itself were not checked.
  const Case kCases[] = {
      {"Download", "77", false},        {"Download", "-1", false},
      {"Download", "9", false},         {"Download", "8", true},
      {"OverrideDownload", "9", false}, {"EscapingType", "99", false},
      {"EscapingType", "-1", false},    {"EscapingType", "19", false},
      {"EscapingType", "18", true},     {"EscapingType", "0", true},
      // Texts that a number reader would take as 0 or wrap into the range.
      {"EscapingType", "abc", false},   {"EscapingType", "4294967311", false},
      {"Download", "1x", false},        {"EscapingType", "-", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    TextDefinitionFile file(TextDefinition({{"ConstParams", c.key, c.value}}));
    DefinitionLoadError error{};
    Definition d(file.Load(&error));
    EXPECT_EQ(d != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_EQ(error.status, DefinitionLoadStatus::kBadValue);
      // The reason has to quote section, key and value in one piece, with the value as it was
      // written: "1x" and not the number 1.
      const std::string named = std::string("[ConstParams] ") + c.key + "=" + c.value;
      EXPECT_NE(std::strstr(error.reason, named.c_str()), nullptr) << error.reason;
    }
  }
}

TEST(PrinterDefinition, ExportCapabilitiesReadFromTheRight) {
  struct Case {
    const char* text;
    std::uint32_t flags;  // bit i = capability i
  };
  // A character other than '1' still takes up its place: in "1x1" the x stands for index 1,
  // leaving indexes 0 and 2 set, which is 0x5.
  const Case kCases[] = {
      {"101", 0x5},
      {"1", 0x1},
      {"0000", 0x0},
      {"1x1", 0x5},  // only '1' counts
      // 36 characters: the flags come from the last 32; the leading 1111 are beyond them.
      {"111100000000000000000000000000000011", 0x3},
      {"10000000000000000000000000000000", 0x80000000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    TextDefinitionFile file(TextDefinition({{"Export", "Capabilities", c.text}}));
    Definition d(file.Load());
    ASSERT_TRUE(d);
    // The loop covers all flags, not just those the text reaches, so a short text such as "1" must
    // leave the others 0. The expected flags are unsigned, so for 0x80000000 the shift by 31 gives
    // exactly 1.
    for (int i = 0; i < kExportFlagCount; ++i)
      EXPECT_EQ(d->export_description.capabilities[i], (c.flags >> i) & 1) << i;
  }
}

// Three build values steer the slots: 101 decides whether sizes move from the slots into the
// default settings, 113 whether the SATO font kinds survive, and 107 which names other kinds get.
// The cases vary them around nearly the same line, so a changed result can be traced to one value.
TEST(PrinterDefinition, MemoryCardSlotsFollowBuildValues) {
  struct Case {
    const char* what;
    const char* value_101;
    const char* value_113;
    const char* value_107;
    const char* line;
    std::int32_t size, flags, value;
    const char* first_kind;
    const char* second_kind;
    std::int32_t default_type1, default_size1, default_size2;
  };
  // With 113 at 0 the outcome depends on the kind. SATOENH2 and SATOTTF lose both kinds and the
  // value but keep size and flags: 128 stays 131072 bytes. A SATOENH slot loses size and flags as
  // well. The slot's name remains in all cases.
  const Case kCases[] = {
      {"SATOENH2 kept and renamed", "-1", "1", "340", "Card,128,1,16,SATOENH2,X", 131072, 1, 16,
       "SATOENH", "X", 0, 0, 0},
      {"113 = 0 drops SATOENH2's kinds and value", "-1", "0", "340", "Card,128,1,16,SATOENH2,X",
       131072, 1, 0, "", "", 0, 0, 0},
      {"113 = 0 drops a SATOENH slot", "-1", "0", "340", "Card,128,1,16,SATOENH,X", 0, 0, 0, "", "",
       0, 0, 0},
      {"113 = 0 drops SATOTTF's kinds", "-1", "0", "340", "Card,8,2,5,SATOTTF,Y", 8192, 2, 0, "",
       "", 0, 0, 0},
      {"family 314 renames", "-1", "1", "314", "Card,1,1,1,IPLTTF,Z", 1024, 1, 1, "SIPLTTF", "Z", 0,
       0, 0},
      {"family 323 renames", "-1", "1", "323", "Card,1,1,1,ZEBRABF,", 1024, 1, 1, "ZEBRADL", "", 0,
       0, 0},
      {"family 340 keeps", "-1", "1", "340", "Card,1,1,1,ZEBRABF,", 1024, 1, 1, "ZEBRABF", "", 0, 0,
       0},
      // 101 >= 0 moves the sizes into the defaults; up to 16 it also fixes slot 0's type.
      {"101 = 5", "5", "1", "340", "Card,128,1,16,EPLBF,", 0, 5, 16, "EPLBF", "", 5, 0, 0},
      {"101 = 40", "40", "1", "340", "Card,128,1,16,EPLBF,", 0, 0, 16, "EPLBF", "", 0, 131072, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The build values have to be set before Load, which applies them while it fills the slots.
    // They last until the end of this pass, so the next case starts without them.
    ScopedBuildDefine b101(101, c.value_101), b113(113, c.value_113), b107(107, c.value_107);
    TextDefinitionFile file(TextDefinition(
        {{"MemoryCards", "MCSlot1", c.line}, {"MemoryCards", "MCSlot2", "Two,2,8,0,EPLBF,"}}));
    DefinitionLoadError error{};
    Definition d(file.Load(&error));
    ASSERT_TRUE(d) << error.reason;
    const MemoryCardSlot* slot = GetMemoryCardSlot(d.get(), 0);
    EXPECT_STREQ(slot->name, "Card");
    EXPECT_EQ(slot->size, c.size);
    EXPECT_EQ(slot->flags, c.flags);
    EXPECT_EQ(slot->value, c.value);
    EXPECT_STREQ(slot->first_font_kind, c.first_kind);
    EXPECT_STREQ(slot->second_font_kind, c.second_kind);
    // With 101 = 5 the type 5 appears both in the slot's flags and in this default, and the 131072
    // bytes are kept in neither place. With 101 = 40 the type stays 0, and the 131072 bytes move
    // to the default size.
    EXPECT_EQ(GetDefaultSetting(d.get(), kParamMCSlotType1), c.default_type1);
    EXPECT_EQ(GetDefaultSetting(d.get(), kParamMCSlotSize1), c.default_size1);
    // "-1" leaves the sizes in the slots. With 5 or 40 the second slot gives up its 2 * 1024 =
    // 2048 bytes to the default setting, and both its size and its flags are cleared to 0.
    bool moved = std::strcmp(c.value_101, "-1") != 0;
    EXPECT_EQ(GetDefaultSetting(d.get(), kParamMCSlotSize2), moved ? 2048 : 0);
    EXPECT_EQ(GetMemoryCardSlot(d.get(), 1)->size, moved ? 0 : 2048);
    EXPECT_EQ(GetMemoryCardSlot(d.get(), 1)->flags, moved ? 0 : 8);
  }
}

// The device part with chosen printer-data values, on a definition block of the test's own.
struct DevicePart {
  // This prepares by hand the block that the device part is loaded into. GPTR gives zeroed memory,
  // so fields not yet set start as 0 or null. The order matters: SourceFromPath works on the
  // data_file that was just copied, and the load comes last because it needs the finished block.
  explicit DevicePart(const std::string& text, const PrinterDataOverrides& overrides) : file(text) {
    definition = static_cast<PrinterDefinition*>(GlobalAlloc(GPTR, sizeof(PrinterDefinition)));
    std::strcpy(definition->data_file, file.path());
    definition->source = SourceFromPath(definition->data_file);
    result = LoadPrinterDefinitionDevice(definition, nullptr, overrides, &error);
  }
  // The block is freed here whatever result says, so a test that stops at a failed load does not
  // leak it. Users of this struct must not free definition themselves.
  ~DevicePart() { FreePrinterDefinition(definition); }
  // Members are initialised in this order, so the file exists before the constructor body asks for
  // its path. It is destroyed after the destructor body has run and so outlives the definition.
  TextDefinitionFile file;
  PrinterDefinition* definition;
  DefinitionLoadError error{};
  int result;
};

TEST(PrinterDefinition, PrinterDataOverridesAndBuildValue112) {
  struct Case {
    const char* what;
    const char* definition_num_zeros;
    const char* definition_spool_mode;
    PrinterDataOverrides overrides;  // vector, lines, zeros, spool, optimize
    const char* value_112;
    std::int32_t num_zeros, spool_mode, use_vector, subst_lines, optimize;
  };
  // An override of -1 means the printer stores nothing. NumZeros replaces only when both it and
  // the constant are positive, so neither 3 over 0 nor 0 over 2 has an effect. SpoolMode and the
  // others replace from 0 upwards. Build value 112 counts only without a stored SpoolMode, and
  // minus one: "3" gives mode 2, while "0" and an empty text change nothing.
  const Case kCases[] = {
      {"nothing in the printer's data", "2", "1", {-1, -1, -1, -1, -1}, "", 2, 1, 0, 0, 0},
      {"NumZeros replaces a positive constant", "2", "1", {-1, -1, 3, -1, -1}, "", 3, 1, 0, 0, 0},
      {"NumZeros leaves a zero constant", "0", "1", {-1, -1, 3, -1, -1}, "", 0, 1, 0, 0, 0},
      {"NumZeros 0 changes nothing", "2", "1", {-1, -1, 0, -1, -1}, "", 2, 1, 0, 0, 0},
      {"SpoolMode 0 replaces", "2", "1", {-1, -1, -1, 0, -1}, "", 2, 0, 0, 0, 0},
      {"112 without SpoolMode", "2", "1", {-1, -1, -1, -1, -1}, "3", 2, 2, 0, 0, 0},
      {"112 of 0 changes nothing", "2", "1", {-1, -1, -1, -1, -1}, "0", 2, 1, 0, 0, 0},
      {"SpoolMode wins over 112", "2", "1", {-1, -1, -1, 5, -1}, "3", 2, 5, 0, 0, 0},
      {"the others replace when >= 0", "2", "1", {1, 0, -1, -1, 7}, "", 2, 1, 1, 0, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScopedBuildDefine b112(112, c.value_112);
    DevicePart part(TextDefinition({{"ConstParams", "NumZeros", c.definition_num_zeros},
                                    {"ConstParams", "SpoolMode", c.definition_spool_mode},
                                    {"ConstParams", "SubstLines", "1"}}),
                    c.overrides);
    ASSERT_EQ(part.result, 1) << part.error.reason;
    const PrinterDefinition* d = part.definition;
    EXPECT_EQ(GetPrinterConstant(d, kParamNumZeros), c.num_zeros);
    EXPECT_EQ(GetPrinterConstant(d, kParamSpoolMode), c.spool_mode);
    EXPECT_EQ(GetPrinterConstant(d, kParamUseVector), c.use_vector);
    // The text sets SubstLines to 1, which has to survive when no override is given. The 0 in the
    // table's other rows is not compared.
    EXPECT_EQ(GetPrinterConstant(d, kParamSubstLines),
              c.overrides.substitute_lines >= 0 ? c.subst_lines : 1);
    EXPECT_EQ(GetPrinterConstant(d, kParamOptimizeTextOutput), c.optimize);
  }
}

TEST(PrinterDefinition, BidirectionalModeAndRotationFollowBuildValues) {
  {
    // Build value 102 at 0 turns the constant off: the fixture's 12 reads 0. The value is set
    // before the load, and the definition is loaded anew after this scope.
    ScopedBuildDefine off(102, "0");
    Definition d = LoadFullFixture();
    EXPECT_EQ(GetPrinterConstant(d.get(), kParamBiDir), 0);
  }
  Definition d = LoadFullFixture();
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamRotateOrient), 1);
  {
    // The definition was loaded before this scope, yet the answer changes from 1 to 3.
    // GetPrinterConstant therefore consults build value 109 at each call, and the stored constant
    // is not rewritten.
    ScopedBuildDefine rotate(109, "3");
    EXPECT_EQ(GetPrinterConstant(d.get(), kParamRotateOrient), 3);
  }
  // A zero constant stays zero whatever the build says.
  d->resolution.printer_constants[kParamRotateOrient - kPrinterConstantFirst] = 0;
  ScopedBuildDefine rotate(109, "3");
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamRotateOrient), 0);
  // A null definition and an id without a constant both answer 0, which a caller cannot tell from
  // a constant that is 0.
  EXPECT_EQ(GetPrinterConstant(nullptr, kParamMaxWidth), 0);
  EXPECT_EQ(GetPrinterConstant(d.get(), 901), 0);
}

TEST(PrinterDefinition, TemplatesById) {
  Definition d = LoadFullFixture();
  ASSERT_TRUE(d);
  struct Case {
    int id;
    const char* text;
  };
  const Case kCases[] = {
      {0, ""},  // Error is no command
      {kTemplateStartDoc, "~JA"},
      {kTemplateStartPage, "^XA"},
      {kTemplateText, "^FO{x},{y}^A{FontEsc}^FD{Data}^FS"},
      {kTemplateInverse, ""},  // present but empty
      {kTemplateRect, ""},     // missing
      {kTemplateString1, "low|mid|high"},
      {kTemplateRecallVariable, "^FN{ID}"},  // template 75
      {76, ""},
      {-1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const char* text = GetTemplateText(d.get(), c.id);
    // Id 0, missing or empty templates and ids outside the range, such as 76 and -1, all answer an
    // empty text instead of null. Callers can use the pointer without a check but cannot tell why
    // the text is empty.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_STREQ(GetTemplateText(nullptr, kTemplateStartPage), "");
  // Offset 0 stands for the empty text. The pool begins with a terminator for this purpose, so
  // anything that fills the pool has to leave its first byte alone.
  EXPECT_EQ(d->resolution.template_offsets[kTemplateInverse], 0);
  EXPECT_EQ(d->resolution.template_pool[0], '\0');
}

TEST(PrinterDefinition, StringConstantsFitTheBuffer) {
  Definition d = LoadFullFixture();
  char buffer[8];
  // The filler makes a partial copy visible: a refused request must leave the first byte as '#'.
  std::memset(buffer, '#', sizeof buffer);
  // "Full Fixture" has 12 characters: it does not fit 8 bytes, and nothing is copied.
  EXPECT_EQ(GetStringConstant(d.get(), buffer, sizeof buffer, kParamDeviceName), 0);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(GetStringConstant(d.get(), buffer, sizeof buffer, kParamSpeedUnit), 3);
  EXPECT_STREQ(buffer, "ips");
  EXPECT_EQ(GetStringConstant(d.get(), buffer, 3, kParamSpeedUnit), 0);           // needs 4 bytes
  // A result of 0 covers several outcomes: an empty text, an id without a text, a buffer that is
  // too small and a null definition. In none of them may a caller rely on the buffer's contents.
  EXPECT_EQ(GetStringConstant(d.get(), buffer, sizeof buffer, kParamMCXExp), 0);  // empty
  EXPECT_EQ(GetStringConstant(d.get(), buffer, sizeof buffer, 509), 0);
  EXPECT_EQ(GetStringConstant(nullptr, buffer, sizeof buffer, kParamSpeedUnit), 0);
}

TEST(PrinterDefinition, BadDefinitionsFailWithTheirReason) {
  // The prefix has 24 characters, so the line comes to 504, just over the limit of 499 that the
  // reason names.
  std::string long_line = "1,0,EAN13,1,2,3,4,5,6,7," + std::string(480, '1');
  // Many cases share a status, above all kBadValue, so reason_part is what tells them apart and
  // shows that the load stopped at the intended key.
  struct Case {
    const char* what;
    std::vector<IniKey> changes;
    DefinitionLoadStatus status;
    const char* reason_part;
  };
  // Each case spoils one thing in a definition that otherwise loads. Card sizes are multiplied by
  // 1024: 4194304 gives 2^32, which would be 0 if cut to 32 bits, so the product must be checked
  // in a wider type. Counts are tested from both sides, as larger than the lines that follow and
  // as beyond any sensible number. Of the two bad format tables, one is refused for its length and
  // the other for its digits.
  const std::vector<Case> kCases = {
      {"no barcode section named",
       {{"Resolution0", "Barcodes", nullptr}},
       DefinitionLoadStatus::kMissingValue,
       "Barcodes"},
      {"BarcodeNum beyond the lines",
       {{"Codes", "BarcodeNum", "2"}},
       DefinitionLoadStatus::kMissingValue,
       "Barcode1 is missing"},
      {"BarcodeNum beyond any printer",
       {{"Codes", "BarcodeNum", "5000"}},
       DefinitionLoadStatus::kBadValue,
       "BarcodeNum 5000"},
      {"barcode line cut",
       {{"Codes", "Barcode0", long_line.c_str()}},
       DefinitionLoadStatus::kBadValue,
       "longer than 499"},
      {"memory-card size beyond 32 bits",
       {{"MemoryCards", "MCSlot1", "Card,4194304,1,1,,"}},
       DefinitionLoadStatus::kBadValue,
       "MCSlot1"},
      {"negative memory-card size",
       {{"MemoryCards", "MCSlot2", "Card,-1,1,1,,"}},
       DefinitionLoadStatus::kBadValue,
       "MCSlot2"},
      {"no resolution",
       {{"Printer", "Resolutions", "0"}},
       DefinitionLoadStatus::kBadValue,
       "Resolutions"},
      {"zero font height", {{"Face", "Height", "0"}}, DefinitionLoadStatus::kBadFont, "height 0"},
      {"zero font width", {{"Face", "Width", nullptr}}, DefinitionLoadStatus::kBadFont, "width 0"},
      {"NumFonts beyond the Font lines",
       {{"ConstParams", "NumFonts", "2"}},
       DefinitionLoadStatus::kMissingValue,
       "Font1"},
      {"NumFonts negative",
       {{"ConstParams", "NumFonts", "-1"}},
       DefinitionLoadStatus::kBadValue,
       "NumFonts -1"},
      {"bad expansion list",
       {{"Face", "YExpansions", "1;2"}},
       DefinitionLoadStatus::kBadValue,
       "YExpansions"},
      {"packed font line short",
       {{"Face", "font", "Plain,Orig,^A,8,10,8,10,0,0,0,1,1,0,0,0,0,0,0,0,0,1000,-1,0"}},
       DefinitionLoadStatus::kBadValue,
       "fields"},
      {"AnsiToOemNum without its map",
       {{"AnsiToOem", "AnsiToOemNum", "1"}},
       DefinitionLoadStatus::kMissingValue,
       "AnsiToOem0"},
      {"ProportTableNum without rows",
       {{"ProportTables", "ProportTableNum", "1"}},
       DefinitionLoadStatus::kMissingValue,
       "ProportTable1_1"},
      {"FormatTablesNum without its table",
       {{"FormatTables", "FormatTablesNum", "1"}},
       DefinitionLoadStatus::kMissingValue,
       "FormatTable0"},
      {"format table short",
       {{"FormatTables", "FormatTablesNum", "1"}, {"FormatTables", "FormatTable0", "0101"}},
       DefinitionLoadStatus::kBadValue,
       "FormatTable0"},
      {"format table not binary",
       {{"FormatTables", "FormatTablesNum", "1"},
        {"FormatTables", "FormatTable0",
         "2222222222222222222222222222222222222222222222222222222222222222"
         "2222222222222222222222222222222222222222222222222222222222222222"
         "2222222222222222222222222222222222222222222222222222222222222222"
         "2222222222222222222222222222222222222222222222222222222222222222"}},
       DefinitionLoadStatus::kBadValue,
       "FormatTable0"},
      {"NumPictures without pictures",
       {{"DatePictures", "NumPictures", "1"}},
       DefinitionLoadStatus::kBadValue,
       "Picture0"},
      {"picture too long",
       {{"TimePictures", "NumPictures", "1"},
        {"TimePictures", "Picture0", "HH:MM:SS (24 hours)|%H:%M:%S~~~~"}},
       DefinitionLoadStatus::kBadValue,
       "Picture0"},
      {"NumPictures beyond any printer",
       {{"DatePictures", "NumPictures", "100000"}},
       DefinitionLoadStatus::kBadValue,
       "NumPictures"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // These loads stop at different depths, some after fonts, barcodes or card slots have been
    // read. The guard shows that a refused load gives back what it had allocated up to that point.
    LeakGuard guard;
    {
      TextDefinitionFile file(TextDefinition(c.changes));
      DefinitionLoadError error{};
      Definition d(file.Load(&error));
      EXPECT_FALSE(d);
      EXPECT_EQ(error.status, c.status) << error.reason;
      EXPECT_NE(std::strstr(error.reason, c.reason_part), nullptr) << error.reason;
    }
    guard.Check();
  }
}

TEST(PrinterDefinition, LoadThenFreeLeavesNothing) {
  LeakGuard guard;
  {
    // A device mode is passed so that the load also takes in job settings, and what it allocates
    // for them is covered by the leak check.
    auto devmode = DriverDevMode({{kParamCPSel2, 1}});
    Definition d = LoadFullFixture(devmode.data());
    ASSERT_TRUE(d);
    // The RFID slots the driver's commands fill belong to the definition too.
    d->rfid_data[3].block = GlobalAlloc(GPTR, 16);
    // A block stored in these fields is handed over: the test does not free it, and the guard
    // passes only if the release does. Indexes 3 and 7 make sure that the release walks the arrays
    // beyond their first element.
    d->rfid_single[7].block = GlobalAlloc(GPTR, 16);
    d->device_font_faces = GlobalAlloc(GPTR, 288);
  }
  guard.Check();
}

TEST(PrinterDefinition, ClearFreesEverythingAndKeepsTheBlock) {
  Definition d = LoadFullFixture();
  ASSERT_TRUE(d);
  d->rfid_data[0].block = GlobalAlloc(GPTR, 8);
  // The count is taken relative to this point, because the definition block itself stays alive and
  // the total does not drop to zero.
  long before = PlatformLiveGlobalBlocks();
  // Clearing frees what the block points to but leaves the block readable. Pointers become null
  // and counts 0, so that the later release by d frees nothing twice and lookups find nothing
  // instead of following old pointers.
  ClearPrinterDefinition(d.get());
  EXPECT_LT(PlatformLiveGlobalBlocks(), before);
  EXPECT_EQ(d->magic, kDefinitionUnloaded);
  EXPECT_EQ(d->resolution.barcode_count, 0);
  EXPECT_EQ(d->resolution.template_pool, nullptr);
  EXPECT_EQ(d->rfid_data[0].block, nullptr);
  EXPECT_EQ(d->rfid_field_type_count, 0);
  // The template pool is null by now, so the lookup has to cope with a cleared definition and
  // still answer an empty text.
  EXPECT_STREQ(GetTemplateText(d.get(), kTemplateStartPage), "");
  EXPECT_EQ(FindBarcodeById(d.get(), 22), nullptr);
}

TEST(PrinterDefinition, EveryFailedAllocationFailsTheLoadCleanly) {
  auto devmode = DriverDevMode({{kParamCPSel2, 1}});
  // Each pass makes one later allocation fail until a load gets through without reaching it. If a
  // load made 20 allocations, passes 1 to 20 would fail and pass 21 would succeed and end the
  // loop, so no count has to be kept up to date here.
  for (long nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    LeakGuard guard;
    DefinitionLoadError error{};
    PlatformFailAllocation(nth);
    PrinterDefinition* d =
        LoadPrinterDefinition(nullptr, u"C:\\FULLDEF.DAT", devmode.data(), 1, &error);
    // The failure is switched off straight after the load, before any check runs, so that it
    // cannot hit an allocation outside the load under test.
    PlatformFailAllocation(0);
    if (d) {
      FreePrinterDefinition(d);
      guard.Check();
      break;
    }
    // A failed allocation has to be reported as such, and not as a missing or bad value that it
    // led to further on.
    EXPECT_EQ(error.status, DefinitionLoadStatus::kOutOfMemory) << error.reason;
    guard.Check();
    // This bound ends the test with a failure if no load ever succeeds; without it the loop would
    // not stop.
    ASSERT_LT(nth, 100);
  }
}

TEST(PrinterDefinition, DataFilePathsThatDoNotFitAreRefused) {
  // The path has 3 + 300 + 4 = 307 characters. It has to be refused, since a path cut to fit would
  // name a different file.
  std::u16string long_path = u"C:\\" + std::u16string(300, u'a') + u".DAT";
  DefinitionLoadError error{};
  EXPECT_EQ(LoadPrinterDefinition(nullptr, long_path.c_str(), nullptr, 1, &error), nullptr);
  EXPECT_EQ(error.status, DefinitionLoadStatus::kBadDataFile);
  // The error is reset so that the status checked next cannot be left over from the call before.
  error = {};
  EXPECT_EQ(LoadPrinterDefinition(nullptr, nullptr, nullptr, 1, &error), nullptr);
  EXPECT_EQ(error.status, DefinitionLoadStatus::kBadDataFile);
  // The error argument may be null; the caller then learns of the failure only from the null
  // result.
  EXPECT_EQ(LoadPrinterDefinitionFromText(nullptr, "", nullptr, 1, nullptr), nullptr);
  // Freeing a null definition is allowed and counts as success.
  EXPECT_EQ(FreePrinterDefinition(nullptr), 1);
}

TEST(PrinterDefinition, CommaSeparatedFields) {
  struct Case {
    const char* line;
    std::vector<const char*> fields;  // every field up to the end of the line
  };
  // Text after a closing quote is dropped like the text before the opening one: ef does not reach
  // the field. A quote that is left open runs to the end of the line and takes the comma along as
  // text.
  const Case kCases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,,c,", {"a", "", "c", ""}},
      {"", {""}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"ab\"cd\"ef,g", {"cd", "g"}},    // a quote drops what came before it
      {"\"a\\\"b\"", {"a\"b"}},         // \" inside quotes
      {"\"a\\nb\",c", {"a\\nb", "c"}},  // other backslashes stay
      {"\"open,to the end", {"open,to the end"}},
      {" 7 , 8", {" 7 ", " 8"}},  // blanks are kept
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    int position = 0;
    char field[32];
    auto length = static_cast<int>(std::strlen(c.line));
    std::vector<std::string> fields;
    // Reading a field moves the position past its comma, or one past the end for the last field.
    // In "a,,c,", of length 5, the position goes 2, 3, 5, 6: the read at 5 yields the empty field
    // after the last comma, which a test with < would miss. An empty line gives one empty field
    // the same way.
    while (position <= length) {
      NextCsvField(c.line, field, sizeof field, &position);
      fields.emplace_back(field);
    }
    ASSERT_EQ(fields.size(), c.fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i], c.fields[i]) << i;
    NextCsvField(c.line, field, sizeof field, &position);  // past the end: empty
    EXPECT_STREQ(field, "");
  }
  // A field longer than its buffer is cut, and the position still moves past it.
  int position = 0;
  char small[4];
  NextCsvField("abcdefgh,12", small, sizeof small, &position);
  EXPECT_STREQ(small, "abc");
  // The full field and its comma take 9 characters, so the position is 9 and this read starts at
  // "12". Had it stopped where the buffer was full, the rest "defgh" would have come next. The
  // buffer serves as scratch space for the number's text.
  EXPECT_EQ(NextCsvInt("abcdefgh,12", small, sizeof small, &position), 12);
}

}  // namespace
}  // namespace pella
