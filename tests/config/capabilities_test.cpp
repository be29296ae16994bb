#include "config/capabilities.h"

#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/device_mode_checks.h"
#include "tests/config/config_fixture.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;
using test::MakePaper;

class Capabilities : public test::ConfigTest {
 protected:
  std::vector<std::uint8_t> DevMode(ConfigPrinter& printer) {
    return test::PrinterDefaultDevMode(printer);
  }
  DWORD Ask(ConfigPrinter& printer, WORD index, void* output, const void* devmode) {
    return DrvDeviceCapabilities(printer.handle(), nullptr, index, output,
                                 static_cast<const DEVMODEW*>(devmode));
  }
};

TEST_F(Capabilities, FixedAnswersNeedNoPrinter) {
  struct Case {
    WORD index;
    DWORD answer;
  };
  const Case kCases[] = {
      {DC_BINS, 1},        {DC_DUPLEX, 0},        {DC_SIZE, 220},   {DC_EXTRA, 1489},
      {DC_VERSION, 0x401}, {DC_DRIVER, 0x400},    {DC_BINNAMES, 1}, {DC_FILEDEPENDENCIES, 0},
      {DC_TRUETYPE, 0},    {DC_EMF_COMPLIANT, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(DrvDeviceCapabilities(nullptr, nullptr, c.index, nullptr, nullptr), c.answer);
  }
  // DC_BINS writes one WORD, DC_BINNAMES exactly 24 characters.
  std::vector<WORD> words(4, 0xEEEE);
  DrvDeviceCapabilities(nullptr, nullptr, DC_BINS, words.data(), nullptr);
  EXPECT_EQ(words, (std::vector<WORD>{DMBIN_MANUAL, 0xEEEE, 0xEEEE, 0xEEEE}));
  std::vector<WCHAR> name(26, u'#');
  DrvDeviceCapabilities(nullptr, nullptr, DC_BINNAMES, name.data(), nullptr);
  EXPECT_EQ(std::u16string(name.data()), u"Manual feed");
  EXPECT_EQ(name[23], 0);
  EXPECT_EQ(name[24], u'#');
}

TEST_F(Capabilities, PapersThatDoNotFitLeaveGapsInTheIds) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  // Width limit 1040 + 200; the second paper is too wide, the fourth longer than any label.
  printer.AddPapers({MakePaper("Small", 500, 300), MakePaper("Wide", 1300, 300),
                     MakePaper("Edge", 1240, 3000), MakePaper("Long", 500, 20000)});
  std::vector<std::uint8_t> devmode = DevMode(printer);
  std::vector<WORD> ids(8, 0);
  EXPECT_EQ(Ask(printer, DC_PAPERS, ids.data(), devmode.data()), 3u);
  EXPECT_EQ(ids, (std::vector<WORD>{256, 257, 259, 0, 0, 0, 0, 0}));
  std::vector<LONG> sizes(8, 0);
  EXPECT_EQ(Ask(printer, DC_PAPERSIZE, sizes.data(), devmode.data()), 3u);
  EXPECT_EQ(sizes[2], 500);
  EXPECT_EQ(sizes[3], 300);
  EXPECT_EQ(sizes[4], 1240);
  std::vector<WCHAR> names(3 * kPaperNameChars, u'#');
  EXPECT_EQ(Ask(printer, DC_PAPERNAMES, names.data(), devmode.data()), 3u);
  EXPECT_EQ(std::u16string(names.data()), u"User defined");
  EXPECT_EQ(std::u16string(names.data() + kPaperNameChars), u"Small");
  EXPECT_EQ(names[2 * kPaperNameChars - 1], 0);  // the field is zero-filled
  // Without the caller's device mode the merged one still lists the user-defined paper first.
  EXPECT_EQ(Ask(printer, DC_PAPERS, nullptr, nullptr), 3u);
}

TEST_F(Capabilities, ExtentsAndTheOtherMergedAnswers) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  std::vector<std::uint8_t> devmode = DevMode(printer);
  LONG point[2] = {};
  EXPECT_EQ(Ask(printer, DC_MINEXTENT, point, devmode.data()), (50u << 16) | 100u);
  EXPECT_EQ(point[0], 100);
  DWORD most = Ask(printer, DC_MAXEXTENT, point, devmode.data());
  EXPECT_EQ(point[0], 1240);  // MaxWidth 1040 + 200 without a media width
  EXPECT_EQ(most & 0xFFFF, 1240u);
  EXPECT_EQ(most >> 16, static_cast<DWORD>(std::min<LONG>(point[1], 32767)));
  LONG resolutions[2] = {};
  EXPECT_EQ(Ask(printer, DC_ENUMRESOLUTIONS, resolutions, devmode.data()), 1u);
  EXPECT_EQ(resolutions[0], 203);
  EXPECT_EQ(resolutions[1], 203);
  EXPECT_EQ(Ask(printer, DC_COPIES, nullptr, devmode.data()), 500u);
  EXPECT_EQ(Ask(printer, DC_BINADJUST, nullptr, devmode.data()), 2u);
  EXPECT_EQ(Ask(printer, DC_ORIENTATION, nullptr, devmode.data()), 90u);
  SetDevModeSetting(devmode.data(), kParamOrientation, 3);  // turned by 180 degrees
  StampDevModeChecksum(devmode.data());
  EXPECT_EQ(Ask(printer, DC_ORIENTATION, nullptr, devmode.data()), 270u);
  EXPECT_EQ(Ask(printer, DC_FIELDS, nullptr, devmode.data()), LoadU32(devmode.data() + kDmFields));
  EXPECT_EQ(Ask(printer, 21, nullptr, devmode.data()), GDI_ERROR);
  EXPECT_EQ(DrvDeviceCapabilities(nullptr, nullptr, DC_PAPERS, nullptr, nullptr), GDI_ERROR);
}

TEST_F(Capabilities, WithoutTheGraphicsDriverOnlyTheFixedAnswersRemain) {
  // The driver the spooler names cannot be loaded: the library's own tables serve, which hold
  // no compiled-in model, so the model printer has no definition.
  ConfigPrinter broken("PLZ203.DAT", "", "/no/such/libPellarin.so");
  EXPECT_EQ(Ask(broken, DC_COPIES, nullptr, nullptr), GDI_ERROR);
  EXPECT_EQ(Ask(broken, DC_SIZE, nullptr, nullptr), 220u);
  EXPECT_EQ(BoundDefinitionModule(), nullptr);
  // The failure is not kept: the next printer's driver is loaded and bound.
  ConfigPrinter working("PLZ203.DAT");
  EXPECT_EQ(Ask(working, DC_COPIES, nullptr, nullptr), 99999u);
  EXPECT_NE(BoundDefinitionModule(), nullptr);
}

TEST_F(Capabilities, StockFitsByWidthThenByTheLengthOfTheJobsKind) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  std::vector<std::uint8_t> devmode = DevMode(printer);
  PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer.handle());
  ASSERT_NE(definition, nullptr);
  EXPECT_TRUE(StockFitsPrinter(definition, MakePaper("a", 1240, 3000), nullptr));
  EXPECT_FALSE(StockFitsPrinter(definition, MakePaper("b", 1241, 10), nullptr));
  EXPECT_FALSE(StockFitsPrinter(definition, MakePaper("c", 10, 3001), nullptr));
  // A signed device mode measures the length against the longest label instead.
  std::int32_t longest = MaxLabelHeight(definition, devmode.data()) + 200;
  EXPECT_TRUE(StockFitsPrinter(
      definition, MakePaper("d", 10, static_cast<std::int16_t>(std::min(longest, 32767))),
      devmode.data()));
  FreePrinterDefinition(definition);
}

}  // namespace
}  // namespace pella::config
