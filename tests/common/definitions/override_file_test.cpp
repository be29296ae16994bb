#include "common/definitions/override_file.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "tests/common/definitions/definition_test_support.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

using test::Definition;
using test::LeakGuard;
using test::TempDir;

// The items one text gives, freed with the object.
struct ParsedText {
  explicit ParsedText(const std::string& text) {
    OverrideListInit(&list);
    ParseOverrideText(&list, text.data(), text.size());
  }
  ~ParsedText() { OverrideListFree(&list); }
  OverrideItemList list;
};

// A printer whose data file is the given override text, next to nothing else.
class OverrideData {
 public:
  explicit OverrideData(const std::string& text)
      : path_(platform::Utf8ToWide(platform::ToWindowsPath(dir_.Write("custom.dat", text)))) {}
  Definition Load() const {
    DefinitionLoadError error{};
    Definition d(LoadPrinterDefinition(nullptr, path_.c_str(), nullptr, 1, &error));
    EXPECT_TRUE(d) << error.reason;
    return d;
  }

 private:
  TempDir dir_;
  std::u16string path_;
};

const BarcodeEntry* BarcodeAt(const PrinterDefinition* d, int index) {
  return &d->resolution.barcodes[index];
}

TEST(OverrideParser, AcceptsAndRejectsLinesStrictly) {
  struct Case {
    const char* text;
    int items;  // items read before the end or the first rejected line
  };
  const Case kCases[] = {
      // A section header selects the first section it begins, case-sensitively.
      {"[Def]\nDarkness=3\n", 1},
      {"[Default]\nDarkness=3\n", 1},
      {"[defaults]\nDarkness=3\n", 0},
      {"[Defaults\nDarkness=3\n", 0},
      {"[Defaults] trailing words\nDarkness=3\n", 1},
      // A blank beside '=' belongs to the key, which is then no setting: reading stops there.
      {"[Defaults]\nDarkness = 3\nSpeed=2\n", 0},
      {"[Defaults]\nDarkness=3\nNoSuchSetting=1\nSpeed=2\n", 1},
      // A key outside its section's range, or before any section, is rejected.
      {"Darkness=3\n", 0},
      {"[TavoInfo]\nDarkness=3\n", 0},
      {"[ConstParams]\nMaxWidth=900\nDeviceName=\"My Printer\"\nPageWidth=5\nMaxHeight=1\n", 2},
      {"[Escapes]\nStartPage=^XA^LH0,0\nNotATemplate=x\nEndPage=^XZ\n", 1},
      // Comments, blank lines, leading blanks and tabs; the last line needs no line end.
      {"; comment\n\n \t[TavoInfo]\r\n\r\n  FntEnabled=1\r\nRecallModes=3", 2},
      // Sections that accept every line.
      {"[ToolInfo]\nAnything=at all\n[Barcodes]\nEAN13=0\nNOPE=1\n[Fo]\nSans=Serif\n", 3},
      {"[About]\nText2=0,5,Hello\nLogo=logo.bmp\n", 2},
      {"[MemoryCards]\nMCSlot2=\"Flash\",512,3\nOther=1\nMCSlot3=no comma\n", 3},
      // FileInfo keeps its names and gives no items; [] is FileInfo.
      {"[FileInfo]\nName=Model X\nBase=FULLDEF\nVersion=2\n", 0},
      {"[]\nName=Model X\n[Defaults]\nSpeed=2\n", 1},
      // A line without '=' is rejected.
      {"[Defaults]\nSpeed\nDarkness=3\n", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ParsedText parsed(c.text);
    EXPECT_EQ(parsed.list.count, c.items);
  }
}

TEST(OverrideParser, LineWithANulByteEndsTheReading) {
  const char bytes[] = "[Defaults]\nSpeed=2\nDark\0ness=3\nDarkness=4\n";
  const std::string text(bytes, sizeof bytes - 1);
  ParsedText parsed(text);
  ASSERT_EQ(parsed.list.count, 1);
  EXPECT_EQ(parsed.list.items[0].id, kParamSpeed);
}

TEST(OverrideParser, ItemsCarryTheirTypeIdAndValue) {
  ParsedText parsed(
      "[FileInfo]\nName=\"Quoted Name\"\nBase=FULLDEF\n"
      "[ConstParams]\nMaxWidth=900\nDeviceName=\"My Printer\"\n"
      "[Barcodes]\nEAN13=0\n[Fonts]\nSans Bold=Headline\n[About]\nURL=http://x\nFoo=1\n");
  const OverrideItemList& list = parsed.list;
  EXPECT_STREQ(list.name, "Quoted Name");
  EXPECT_STREQ(list.base, "FULLDEF");
  ASSERT_EQ(list.count, 6);
  EXPECT_EQ(list.items[0].type, kOverridePrinterConstant);
  EXPECT_EQ(list.items[0].id, kParamMaxWidth);
  EXPECT_EQ(list.items[0].value, 900);
  EXPECT_EQ(list.items[1].type, kOverrideStringConstant);
  EXPECT_STREQ(OverrideListText(&list, list.items[1].value), "My Printer");
  EXPECT_EQ(list.items[2].type, kOverrideBarcode);
  EXPECT_EQ(list.items[2].id, 1);
  EXPECT_EQ(list.items[2].value, 0);
  EXPECT_EQ(list.items[3].type, kOverrideFontName);
  EXPECT_STREQ(OverrideListText(&list, list.items[3].value), "Headline");
  EXPECT_STREQ(OverrideListText(&list, list.items[3].second), "Sans Bold");
  EXPECT_EQ(list.items[4].id, kAboutKeyUrl);
  EXPECT_EQ(list.items[5].id, -1);  // an unknown About key
  EXPECT_EQ(list.items[0].second, 0);
  EXPECT_STREQ(OverrideListText(&list, 0), "");
}

TEST(OverrideParser, MemoryCardSlotLines) {
  struct Case {
    const char* key;
    const char* value;
    int result;
    const char* name;
    std::int32_t size, flags;
  };
  const Case kCases[] = {
      {"MCSlot1", "\"Card\",128,1", 1, "Card", 128, 1},
      {"MCSlot4", "Flash,64", 1, "Flash", 64, 0},                     // a missing field reads as 0
      {"MCSlot2", "\"Fonts, Graphics\",64,24", 1, "\"Fonts", 0, 64},  // the name ends at a comma
      {"MCSlot2", "Card", 0, nullptr, 0, 0},                          // no comma
      {"MCSlot5", "Card,1,2", 0, nullptr, 0, 0},                      // slots 1-4 only
      {"MCSlot1 ", "Card,1,2", 0, nullptr, 0, 0},                     // the key is taken as written
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    OverrideItemList list;
    OverrideListInit(&list);
    EXPECT_EQ(ParseMemoryCardSlotLine(&list, c.key, c.value, c.value + std::strlen(c.value)),
              c.result);
    if (c.result == 1) {
      std::int32_t slot = c.key[6] - '0';
      ASSERT_EQ(list.count, 3);
      EXPECT_EQ(list.items[0].type, kOverrideSlotText);
      EXPECT_EQ(list.items[0].id, 699 + slot);
      EXPECT_STREQ(OverrideListText(&list, list.items[0].value), c.name);
      EXPECT_EQ(list.items[1].id, 711 + slot);
      EXPECT_EQ(list.items[1].value, c.size);
      EXPECT_EQ(list.items[2].id, 715 + slot);
      EXPECT_EQ(list.items[2].value, c.flags);
    } else {
      EXPECT_EQ(list.count, 0);
    }
    OverrideListFree(&list);
  }
  OverrideItemList list;
  OverrideListInit(&list);
  std::string long_name = std::string(256, 'n') + ",1,2";
  EXPECT_EQ(ParseMemoryCardSlotLine(&list, "MCSlot1", long_name.c_str(),
                                    long_name.c_str() + long_name.size()),
            0);
  EXPECT_EQ(list.count, 0);
  OverrideListFree(&list);
}

TEST(OverrideParser, FailedAllocationRejectsTheLineAndKeepsWhatCameBefore) {
  LeakGuard guard;
  OverrideItemList list;
  OverrideListInit(&list);
  const std::string first = "[Defaults]\nDarkness=3\n";
  ParseOverrideText(&list, first.data(), first.size());
  ASSERT_EQ(list.count, 1);
  // 32 items fit the first block; the 33rd needs a new one, which fails.
  std::string more = "[Defaults]\n";
  for (int i = 0; i < 40; ++i) more += "Speed=" + std::to_string(i) + "\n";
  PlatformFailAllocation(1);
  ParseOverrideText(&list, more.data(), more.size());
  PlatformFailAllocation(0);
  EXPECT_EQ(list.count, 32);
  EXPECT_EQ(list.items[31].value, 30);
  OverrideListFree(&list);
  guard.Check();
}

TEST(OverrideParser, TextLinesSplitAtRunsOfLineEnds) {
  const char text[] = "a\r\n\r\nb\rc\n";
  std::size_t last = sizeof text - 1, start = 0, end = 0;
  std::vector<std::string> lines;
  for (std::size_t position = 0; position < last;) {
    position = NextTextLine(text, position, last, &start, &end);
    lines.emplace_back(text + start, end - start);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(OverrideParser, AboutKeysAndTextLines) {
  EXPECT_EQ(AboutKeyId("Logo"), 750);
  EXPECT_EQ(AboutKeyId("Text1"), 751);
  EXPECT_EQ(AboutKeyId("Text5"), 755);
  EXPECT_EQ(AboutKeyId("URL"), 766);
  EXPECT_EQ(AboutKeyId("url"), -1);
  EXPECT_EQ(AboutKeyId("Text6"), -1);
  AboutRecord about{};
  ParseAboutTextLine(&about, 1, "0,5,Hello, world");
  EXPECT_EQ(about.lines[1].first, 0);
  EXPECT_EQ(about.lines[1].second, 5);
  EXPECT_EQ(about.lines[1].flag, 1);
  EXPECT_STREQ(about.lines[1].text, "Hello, world");
  ParseAboutTextLine(&about, 2, "7,Hello");  // one comma: nothing happens
  EXPECT_EQ(about.lines[2].first, 0);
  EXPECT_STREQ(about.lines[2].text, "");
  ParseAboutTextLine(&about, 3, "7,8,");
  EXPECT_EQ(about.lines[3].flag, 0);
}

// ---- Applied onto a loaded definition ----

TEST(OverrideFile, AppliesEveryKindOfItemToTheBaseModel) {
  OverrideData data(
      "; a customer's printer built on the fixture model\n"
      "[FileInfo]\nName=Custom 300\nBase=FULLDEF\n"
      "[ConstParams]\nMaxWidth=900\nDeviceName=\"My Printer\"\n"
      "[Defaults]\nDarkness=3\n"
      "[TavoInfo]\nFntEnabled=0\nRecallModes=2\n"
      "[MemoryCards]\nMCSlot3=\"Flash\",512,3\n"
      "[Escapes]\nStartPage=^XA^LH0,0\n"
      "[Barcodes]\nEAN13=0\nQR=1\n"
      "[Fonts]\nSans Bold=Headline\nNo Such Font=Other\n"
      "[About]\nLogo=logo.bmp\nURL=http://example.invalid\nText2=0,5,Hello");
  Definition d = data.Load();
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->model_name, "Custom 300");
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamMaxWidth), 900);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamAdvancedDlg), 501);  // untouched
  char text[64];
  ASSERT_GT(GetStringConstant(d.get(), text, sizeof text, kParamDeviceName), 0);
  EXPECT_STREQ(text, "My Printer");
  EXPECT_EQ(GetDefaultSetting(d.get(), kParamDarkness), 3);
  EXPECT_EQ(GetDefaultSetting(d.get(), kParamPageWidth), 1016);
  EXPECT_EQ(GetTavoCapability(d.get(), kParamFntEnabled), 0);
  EXPECT_EQ(GetTavoCapability(d.get(), kParamRecallModes), 2);

  const MemoryCardSlot* slot = GetMemoryCardSlot(d.get(), 2);
  EXPECT_STREQ(slot->name, "Flash");
  EXPECT_EQ(slot->size, 512 * 1024);
  EXPECT_EQ(slot->flags, 3);
  EXPECT_STREQ(GetMemoryCardSlot(d.get(), 0)->name, "Card");  // from the model

  // Templates are checked, not applied.
  EXPECT_STREQ(GetTemplateText(d.get(), kTemplateStartPage), "^XA");

  // EAN13=0 disables barcode 1; QR=1 changes nothing.
  EXPECT_EQ(BarcodeAt(d.get(), 1)->barcode_id, -1);
  EXPECT_STREQ(BarcodeAt(d.get(), 1)->name, "EAN\"13");
  EXPECT_EQ(FindBarcodeById(d.get(), 1), nullptr);
  EXPECT_EQ(BarcodeAt(d.get(), 3)->barcode_id, 28);

  // The font keeps its place under its new name; an unknown name changes nothing.
  EXPECT_STREQ(d->resolution.fonts[0].family, "Headline");
  EXPECT_EQ(FindFontIndexByName(d.get(), "Sans Bold"), -1);
  EXPECT_EQ(FindFontIndexByName(d.get(), "Headline"), 0);
  EXPECT_EQ(FindFontIndexByName(d.get(), "Other"), -1);

  ASSERT_NE(d->about, nullptr);
  EXPECT_STREQ(d->about->logo, "logo.bmp");
  EXPECT_STREQ(d->about->url, "http://example.invalid");
  const AboutLine& line = d->about->lines[1];
  EXPECT_EQ(line.first, 0);
  EXPECT_EQ(line.second, 5);
  EXPECT_EQ(line.flag, 1);
  EXPECT_STREQ(line.text, "Hello");
}

TEST(OverrideFile, ModelNameComesFromTheFileOnlyWhenItOverridesSomething) {
  struct Case {
    const char* text;
    const char* model_name;
  };
  const Case kCases[] = {
      {"[FileInfo]\nName=Custom\nBase=FULLDEF\n", "Full Fixture 300"},
      {"[FileInfo]\nName=Custom\nBase=FULLDEF\n[Defaults]\nDarkness=3\n", "Custom"},
      {"[FileInfo]\nBase=FULLDEF\n[Defaults]\nDarkness=3\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Definition d = OverrideData(c.text).Load();
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->model_name, c.model_name);
    EXPECT_EQ(d->about, nullptr);
  }
}

TEST(OverrideFile, WhatFollowsARejectedLineOrAnItemOutOfRangeIsNotApplied) {
  struct Case {
    const char* text;
    std::int32_t darkness, speed, max_width;
  };
  const Case kCases[] = {
      // The blank before '=' rejects the line: reading ends there.
      {"[FileInfo]\nBase=FULLDEF\n[Defaults]\nDarkness=3\nSpeed = 2\n[ConstParams]\nMaxWidth=900\n",
       3, 0, 1040},
      // An unknown About key is read as an item outside the About range: applying ends there.
      {"[FileInfo]\nBase=FULLDEF\n[Defaults]\nDarkness=3\n[About]\nBanner=x\n[Defaults]\n"
       "Speed=2\n[ConstParams]\nMaxWidth=900\n",
       3, 0, 1040},
      {"[FileInfo]\nBase=FULLDEF\n[Defaults]\nDarkness=3\nSpeed=2\n[ConstParams]\nMaxWidth=900\n",
       3, 2, 900},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Definition d = OverrideData(c.text).Load();
    ASSERT_TRUE(d);
    EXPECT_EQ(GetDefaultSetting(d.get(), kParamDarkness), c.darkness);
    EXPECT_EQ(GetDefaultSetting(d.get(), kParamSpeed), c.speed);
    EXPECT_EQ(GetPrinterConstant(d.get(), kParamMaxWidth), c.max_width);
  }
}

TEST(OverrideFile, CannotMakeTheFontCountDisagreeWithTheFontTable) {
  Definition base = test::LoadFullFixture();
  ASSERT_TRUE(base);
  std::int32_t fonts = GetPrinterConstant(base.get(), kParamNumFonts);
  ASSERT_GT(fonts, 0);
  ASSERT_EQ(GetPrinterConstant(base.get(), kParamUseVector), 0);

  // NumFonts keeps the number of stored records; with vector fonts every font is one face.
  Definition d =
      OverrideData("[FileInfo]\nBase=FULLDEF\n[ConstParams]\nNumFonts=500\nUseVector=1\n").Load();
  ASSERT_TRUE(d);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamNumFonts), fonts);
  EXPECT_EQ(GetPrinterConstant(d.get(), kParamUseVector), 1);
  EXPECT_EQ(d->resolution.device_font_count, fonts);
}

TEST(OverrideFile, SlotSizesThatDoNotFitInBytesAreIgnored) {
  Definition d = OverrideData(
                     "[FileInfo]\nBase=FULLDEF\n[MemoryCards]\nMCSlot1=Huge,4194304,7\n"
                     "MCSlot2=Minus,-1,5\n")
                     .Load();
  ASSERT_TRUE(d);
  EXPECT_STREQ(GetMemoryCardSlot(d.get(), 0)->name, "Huge");
  EXPECT_EQ(GetMemoryCardSlot(d.get(), 0)->size, 128 * 1024);  // the model's
  EXPECT_EQ(GetMemoryCardSlot(d.get(), 0)->flags, 7);
  EXPECT_EQ(GetMemoryCardSlot(d.get(), 1)->size, 64 * 1024);
}

TEST(OverrideFile, AMissingOrEmptyFileGivesNoItems) {
  LeakGuard guard;
  TempDir dir;
  std::u16string empty = platform::Utf8ToWide(platform::ToWindowsPath(dir.Write("empty.dat", "")));
  for (const std::u16string& path : {std::u16string(u"Z:\\no\\such\\folder\\custom.dat"), empty}) {
    OverrideItemList list;
    OverrideListInit(&list);
    EXPECT_EQ(ParseOverrideFile(&list, path.c_str()), 1);
    EXPECT_EQ(list.count, 0);
    OverrideListFree(&list);
  }
  guard.Check();
}

}  // namespace
}  // namespace pella
