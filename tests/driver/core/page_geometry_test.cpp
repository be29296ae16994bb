// Page geometry: the conversion to dots for every orientation and resolution with the printer's
// rotation rules, the fitting of the page into the printer's maximum size by the unprintable-
// area modes, GDIINFO and DEVINFO for a portrait and a landscape job, and the integer helpers.
#include "driver/core/page_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/definitions/device_mode.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "tests/driver/support/device_state_fixture.h"
#include "tests/support/fixture_build_defines.h"
#include "win/gdi_standin.h"

namespace pella::driver {
namespace {

// A DeviceState on a text definition whose printer is 104 mm wide and takes labels up to 999 mm.
class PageGeometryTest : public test::TextDeviceStateTest {
 protected:
  PageGeometryTest()
      : TextDeviceStateTest(
            {{"ConstParams", "MaxWidth", "1040"}, {"ConstParams", "MaxHeight", "9990"}}) {}
  std::int32_t Value(int id) { return GetJobValue(state(), id); }
  // The page in 0.1 mm with its margins, as the device mode holds it before the conversion.
  void Page(std::int32_t width, std::int32_t height, std::int32_t hdpi, std::int32_t vdpi) {
    Setting(kParamPageWidth, width);
    Setting(kParamPageHeight, height);
    Setting(kParamHDPI, hdpi);
    Setting(kParamVDPI, vdpi);
  }
  void Margins(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom) {
    Setting(kParamLeftMargin, left);
    Setting(kParamRightMargin, right);
    Setting(kParamTopMargin, top);
    Setting(kParamBottomMargin, bottom);
  }
  // dmOrientation 1 or 2 and the rotation flag.
  void Orientation(std::int16_t dm_orientation, std::int16_t rotated) {
    StoreU16(state()->devmode + kDmOrientation, static_cast<std::uint16_t>(dm_orientation));
    StoreU16(state()->devmode + kDevmodeRotationFlag, static_cast<std::uint16_t>(rotated));
  }
};

// A page of 100 x 150 mm with margins left 5, right 3, top 2, bottom 1 mm, by orientation.
struct ConversionCase {
  const char* name;
  std::int16_t dm_orientation, rotated;
  std::int32_t hdpi, vdpi;
  std::int32_t width, height, left, right, top, bottom;  // expected, dots
};
const ConversionCase kConversionCases[] = {
    // Portrait: width along HDPI, the margins as they are.
    {"portrait 203", 1, 0, 203, 203, 735, 1175, 40, 24, 16, 8},
    // Landscape: the page is 150 across at VDPI, 100 down at HDPI; left is the top margin.
    {"landscape 300/600", 2, 0, 300, 600, 3472, 1087, 47, 24, 35, 59},
    // Portrait turned: left and right, top and bottom change places.
    {"portrait turned 300", 1, 1, 300, 300, 1087, 1736, 35, 59, 12, 24},
    // Landscape turned: left is the bottom margin, top the left one.
    {"landscape turned 600", 2, 1, 600, 600, 3472, 2173, 24, 47, 118, 71},
};

TEST_F(PageGeometryTest, ConvertsThePageForEachOrientation) {
  for (const ConversionCase& c : kConversionCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Page(1000, 1500, c.hdpi, c.vdpi);
    Margins(50, 30, 20, 10);
    Orientation(c.dm_orientation, c.rotated);
    ASSERT_EQ(ConvertPageToDots(state()), 1);
    EXPECT_EQ(Value(kParamPageWidth), c.width);
    EXPECT_EQ(Value(kParamPageHeight), c.height);
    EXPECT_EQ(Value(kParamLeftMargin), c.left);
    EXPECT_EQ(Value(kParamRightMargin), c.right);
    EXPECT_EQ(Value(kParamTopMargin), c.top);
    EXPECT_EQ(Value(kParamBottomMargin), c.bottom);
    // The paper as it was, for the page start.
    EXPECT_EQ(state()->paper_width, 1000);
    EXPECT_EQ(state()->paper_length, 1500);
  }
}

TEST_F(PageGeometryTest, ConvertsLengthsAtTheirResolution) {
  // Landscape at 300 across the printer and 600 along it.
  Page(1000, 1500, 300, 600);
  Orientation(2, 0);
  Setting(kParamXOffset, 100);
  Setting(kParamYOffset, 100);
  Setting(kParamGapLen, 30);
  Setting(kParamUnit7, 10);
  Constant(kParamMinHeight, 50);
  Constant(kParamMaxHeightSpecial, 900);
  ASSERT_EQ(ConvertPageToDots(state()), 1);
  EXPECT_EQ(Value(kParamMaxWidth), 1228);    // 104 mm at HDPI
  EXPECT_EQ(Value(kParamXOffset), 118);      // at HDPI
  EXPECT_EQ(Value(kParamMaxHeight), 23598);  // 999 mm at VDPI
  EXPECT_EQ(Value(kParamMinHeight), 118);    // at VDPI
  EXPECT_EQ(Value(kParamYOffset), 236);      // at VDPI
  EXPECT_EQ(Value(kParamGapLen), 35);        // along the page's height: HDPI in landscape
  EXPECT_EQ(Value(kParamUnit7), 12);
  EXPECT_EQ(Value(kParamMaxHeightSpecial), 1063);
  // The printer's resolution ratios are at least 1.
  EXPECT_EQ(Value(kParamHDPIRatio), 1);
  EXPECT_EQ(Value(kParamVDPIRatio), 1);
}

TEST_F(PageGeometryTest, ConvertValueRoundsNegativeValuesAwayFromZeroOnlyForType860) {
  struct Case {
    std::int32_t printer_type, value, dpi, expected;
  };
  const Case kCases[] = {
      {860, -10, 203, -8},  // (-2030 - 127) / 254
      {861, -10, 203, -7},  // (-2030 + 127) / 254, truncated toward zero
      {860, 10, 203, 8},    //
      {0, 1000, 203, 799},  // 100 mm at 203 dpi
      {0, 1000, 300, 1181},   {0, 1000, 600, 2362},
      {0, 127, 203, 102},      // 12.7 mm is exactly 101.5 dots: the half dot rounds up
      {860, -127, 203, -102},  // and away from zero for type 860
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.printer_type << " " << c.value << " " << c.dpi);
    Constant(kParamPrinterType, c.printer_type);
    ConvertValueToDots(state(), kParamXOffset, c.value, c.dpi);
    EXPECT_EQ(Value(kParamXOffset), c.expected);
  }
  // 0x7FFF converts the current value; a huge one saturates.
  Constant(kParamPrinterType, 0);
  Setting(kParamFormLength, 254);
  ConvertValueToDots(state(), kParamFormLength, kUnsetValue, 100);
  EXPECT_EQ(Value(kParamFormLength), 100);
  ConvertValueToDots(state(), kParamFormLength, INT32_MAX, 600);
  EXPECT_EQ(Value(kParamFormLength), INT32_MAX);
}

TEST_F(PageGeometryTest, RotationRulesOfThePrinter) {
  struct Case {
    std::int16_t dm_orientation, rotated;
    std::int32_t rotate_orient;
    std::int16_t final_orientation, final_rotated;
    std::int32_t slot;  // the private Orientation (304) value afterwards
  };
  const Case kCases[] = {
      {1, 0, 1, 2, 0, 1},  // swap: portrait becomes landscape
      {1, 1, 1, 2, 1, 3},  //
      {2, 0, 1, 1, 0, 0},  // landscape becomes portrait
      {2, 1, 1, 1, 1, 2},  //
      {1, 0, 2, 1, 1, 0},  // turn: the rotation flag toggles (the slot is not rewritten)
      {2, 1, 2, 2, 0, 3},  //
      {2, 0, 3, 1, 1, 2},  // turn, then swap
      {1, 0, 0, 1, 0, 0},  // no rules
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.dm_orientation << " " << c.rotated << " " << c.rotate_orient);
    SetUp();
    Page(1000, 1500, 203, 203);
    SetDevModeSetting(state()->devmode, kParamOrientation,
                      (c.dm_orientation == 2 ? 1 : 0) + (c.rotated ? 2 : 0));
    Constant(kParamRotateOrient, c.rotate_orient);
    ASSERT_EQ(ConvertPageToDots(state()), 1);
    EXPECT_EQ(LoadI16(state()->devmode + kDmOrientation), c.final_orientation);
    EXPECT_EQ(LoadI16(state()->devmode + kDevmodeRotationFlag), c.final_rotated);
    EXPECT_EQ(LoadI32(state()->devmode + kPdmSettings + 4 * (kParamOrientation - 300)), c.slot);
  }
}

TEST_F(PageGeometryTest, NoResolutionNoConversion) {
  for (auto [hdpi, vdpi] : {std::pair{0, 203}, std::pair{203, 0}, std::pair{-203, 203}}) {
    SetUp();
    Page(1000, 1500, hdpi, vdpi);
    EXPECT_EQ(ConvertPageToDots(state()), 0);
    EXPECT_EQ(Value(kParamPageWidth), 1000);
    EXPECT_EQ(Value(kParamMaxWidth), 1040);
    GDIINFO gdi{};
    EXPECT_EQ(BuildGdiInfo(state(), sizeof gdi, &gdi), 0);
    EXPECT_EQ(gdi.ulVersion, 0u);
  }
}

TEST_F(PageGeometryTest, MarginsThatLeaveNoPrintableAreaAreRefused) {
  // A page of 100 x 150 mm at 203 dpi (portrait) with its margins in 0.1 mm.
  struct Case {
    const char* name;
    std::int16_t dm_orientation;
    std::int32_t left, right, top, bottom;
    std::int32_t width, height;  // expected dots; 0 when the page is refused
  };
  const Case kCases[] = {
      {"margins as wide as the page", 1, 500, 500, 0, 0, 0, 0},
      {"margins wider than the page", 1, 600, 500, 0, 0, 0, 0},
      {"margins taller than the page", 1, 0, 0, 1000, 600, 0, 0},
      {"a tenth of a millimetre left", 1, 500, 499, 0, 0, 1, 1199},
      {"huge margins do not wrap", 1, INT32_MAX, INT32_MAX, 0, 0, 0, 0},
      // The page held to the 16 bits the device mode keeps it in.
      {"most negative margins do not wrap", 1, INT32_MIN, INT32_MIN, 0, 0, 32767, 1199},
      {"a page beyond 16 bits of dots", 1, -20000, -20000, 0, 0, 32767, 1199},
      // Landscape: the page is 150 mm across; top and bottom margins run across it.
      {"landscape, margins across", 2, 0, 0, 1000, 500, 0, 0},
      {"landscape, the page across is wide", 2, 600, 500, 0, 0, 1199, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Page(1000, 1500, 203, 203);
    Margins(c.left, c.right, c.top, c.bottom);
    Orientation(c.dm_orientation, 0);
    SetLastError(0);
    if (c.width == 0 || c.height == 0) {
      EXPECT_EQ(ConvertPageToDots(state()), 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_SIZE));
      EXPECT_EQ(Value(kParamPageWidth), 1000);  // nothing converted
      continue;
    }
    ASSERT_EQ(ConvertPageToDots(state()), 1);
    EXPECT_EQ(Value(kParamPageWidth), c.width);
    EXPECT_EQ(Value(kParamPageHeight), c.height);
  }
}

TEST_F(PageGeometryTest, APrinterMaximumThatLeavesNoPageIsRefused) {
  Page(1000, 1500, 203, 203);
  ASSERT_EQ(ConvertPageToDots(state()), 1);
  Constant(kParamMaxWidth, 0);
  GDIINFO gdi{};
  SetLastError(0);
  EXPECT_EQ(BuildGdiInfo(state(), sizeof gdi, &gdi), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_SIZE));
  EXPECT_EQ(gdi.ulVersion, 0u);
}

TEST_F(PageGeometryTest, SlotSizesMoveIntoTheJobInKilobytesWhenTheBuildSaysSo) {
  for (const char* rule : {"-1", "0"}) {
    SCOPED_TRACE(rule);
    test::ScopedBuildDefine build(101, rule);
    SetUp();
    state()->definition->resolution.default_settings[kParamMCSlotSize2 - 300] = 2048 * 1024;
    Page(1000, 1500, 203, 203);
    Setting(kParamMCSlotSize2, 7);
    ASSERT_EQ(ConvertPageToDots(state()), 1);
    // The build's own rule (-1) leaves the job's value; 0 or more takes the bytes as KB.
    EXPECT_EQ(Value(kParamMCSlotSize2), rule[0] == '-' ? 7 : 2048);
  }
}

// The fitting: a page in dots against the printer's maximum width and height.
struct FitCase {
  const char* name;
  std::int32_t width, max_width, horz_mode, fixed_horz, left, right;
  std::int32_t height, max_height, vert_mode, fixed_vert, top, bottom;
  // expected
  std::int32_t res_x, fit_left, fit_right, res_y, fit_top, fit_bottom;
};
const FitCase kFitCases[] = {
    {"halves", 1000, 800, 3, 0, 0, 0, 500, 900, 0, 0, 0, 0, 800, 100, 100, 500, 0, 0},
    {"halves, odd dot to the right", 1001, 800, 3, 0, 0, 0, 500, 900, 0, 0, 0, 0, 800, 100, 101,
     500, 0, 0},
    {"all to the right", 1000, 800, 0, 0, 10, 20, 500, 900, 0, 0, 0, 0, 800, 10, 220, 500, 0, 0},
    {"left up to the fixed area", 1000, 800, 1, 50, 0, 0, 500, 900, 0, 0, 0, 0, 800, 50, 150, 500,
     0, 0},
    {"left already past it", 1000, 800, 1, 50, 60, 0, 500, 900, 0, 0, 0, 0, 800, 60, 200, 500, 0,
     0},
    {"left takes all", 1000, 800, 1, 500, 0, 0, 500, 900, 0, 0, 0, 0, 800, 200, 0, 500, 0, 0},
    {"unknown mode moves nothing", 1000, 800, 4, 0, 0, 0, 500, 900, 0, 0, 0, 0, 1000, 0, 0, 500, 0,
     0},
    {"bottom up to the fixed area", 400, 800, 0, 0, 0, 0, 600, 500, 2, 30, 0, 0, 400, 0, 0, 500, 70,
     30},
    {"height halves", 400, 800, 0, 0, 0, 0, 600, 500, 3, 0, 5, 5, 400, 0, 0, 500, 55, 55},
    {"fits", 800, 800, 0, 0, 3, 4, 500, 500, 0, 0, 1, 2, 800, 3, 4, 500, 1, 2},
};

TEST_F(PageGeometryTest, FitsThePageIntoThePrinterByTheUnprintableAreaModes) {
  for (const FitCase& c : kFitCases) {
    SCOPED_TRACE(c.name);
    Setting(kParamHDPI, 203);
    Setting(kParamVDPI, 203);
    Orientation(1, 0);
    Setting(kParamPageWidth, c.width);
    Setting(kParamPageHeight, c.height);
    Margins(c.left, c.right, c.top, c.bottom);
    Constant(kParamMaxWidth, c.max_width);
    state()->max_label_height = c.max_height;
    Constant(kParamHorzUAMode, c.horz_mode);
    Constant(kParamFixedHorzUA, c.fixed_horz);
    Constant(kParamVertUAMode, c.vert_mode);
    Constant(kParamFixedVertUA, c.fixed_vert);
    GDIINFO gdi{};
    ASSERT_EQ(BuildGdiInfo(state(), sizeof gdi, &gdi), 1);
    EXPECT_EQ(gdi.ulHorzRes, static_cast<ULONG>(c.res_x));
    EXPECT_EQ(gdi.ulVertRes, static_cast<ULONG>(c.res_y));
    EXPECT_EQ(Value(kParamLeftMargin), c.fit_left);
    EXPECT_EQ(Value(kParamRightMargin), c.fit_right);
    EXPECT_EQ(Value(kParamTopMargin), c.fit_top);
    EXPECT_EQ(Value(kParamBottomMargin), c.fit_bottom);
    EXPECT_EQ(gdi.ptlPhysOffset.x, c.fit_left);
    EXPECT_EQ(gdi.ptlPhysOffset.y, c.fit_top);
    EXPECT_EQ(gdi.szlPhysSize.cx, c.res_x + c.fit_left + c.fit_right);
    EXPECT_EQ(gdi.szlPhysSize.cy, c.res_y + c.fit_top + c.fit_bottom);
  }
}

TEST_F(PageGeometryTest, TheLongestLabelIsComparedInDots) {
  // 100 mm of label at most: 799 dots at 203 dpi, not 1000.
  Constant(kParamMaxHeight, 1000);
  Page(1000, 1500, 203, 203);
  ASSERT_EQ(ConvertPageToDots(state()), 1);
  EXPECT_EQ(state()->max_label_height, 799);
  GDIINFO gdi{};
  ASSERT_EQ(BuildGdiInfo(state(), sizeof gdi, &gdi), 1);
  EXPECT_EQ(gdi.ulVertRes, 799u);
  EXPECT_EQ(Value(kParamBottomMargin), 1199 - 799);
}

TEST_F(PageGeometryTest, GdiInfoOfAPortraitJob) {
  Page(1016, 1524, 203, 203);
  ASSERT_EQ(ConvertPageToDots(state()), 1);
  GDIINFO gdi{};
  ASSERT_EQ(BuildGdiInfo(state(), sizeof gdi, &gdi), 1);
  EXPECT_EQ(gdi.ulVersion, 0x400u);
  EXPECT_EQ(gdi.ulTechnology, 2u);
  EXPECT_EQ(static_cast<LONG>(gdi.ulHorzSize), -101600);  // micrometres
  EXPECT_EQ(static_cast<LONG>(gdi.ulVertSize), -152400);
  EXPECT_EQ(gdi.ulHorzRes, 812u);
  EXPECT_EQ(gdi.ulVertRes, 1218u);
  EXPECT_EQ(gdi.cBitsPixel, 1u);
  EXPECT_EQ(gdi.cPlanes, 1u);
  EXPECT_EQ(gdi.ulNumColors, 2u);
  EXPECT_EQ(gdi.ulLogPixelsX, 203u);
  EXPECT_EQ(gdi.ulLogPixelsY, 203u);
  EXPECT_EQ(gdi.ulAspectX, 203u);
  EXPECT_EQ(gdi.ulAspectY, 203u);
  EXPECT_EQ(gdi.ulAspectXY, 287u);
  EXPECT_EQ(gdi.flTextCaps, 0x202Bu);
  EXPECT_EQ(gdi.ulDACRed, 6u);
  EXPECT_EQ(gdi.xStyleStep, 1);
  EXPECT_EQ(gdi.denStyleStep, 8);
  EXPECT_EQ(gdi.ptlPhysOffset.x, 0);
  EXPECT_EQ(gdi.szlPhysSize.cx, 812);
  EXPECT_EQ(gdi.szlPhysSize.cy, 1218);
  EXPECT_EQ(gdi.ulDevicePelsDPI, 203u);
  EXPECT_EQ(gdi.ciDevice.Red.x, 6810);
  EXPECT_EQ(gdi.ciDevice.AlignmentWhite.Y, 10000);
  EXPECT_EQ(gdi.ciDevice.MagentaInYellowDye, 248);
  EXPECT_EQ(gdi.ulHTPatternSize, HT_PATSIZE_6x6_M);
  EXPECT_EQ(gdi.ulHTOutputFormat, HT_FORMAT_1BPP);
  EXPECT_EQ(gdi.flHTFlags, HT_FLAG_HAS_BLACK_DYE);
}

TEST_F(PageGeometryTest, GdiInfoOfALandscapeJob) {
  Page(1016, 1524, 203, 300);
  Orientation(2, 0);
  Constant(kParamUseVector, 1);
  Setting(kParamDitherType, 2);
  ASSERT_EQ(ConvertPageToDots(state()), 1);
  GDIINFO gdi{};
  ASSERT_EQ(BuildGdiInfo(state(), sizeof gdi, &gdi), 1);
  // Across the page runs the printer's feed (300 dpi), down it the print head (203 dpi).
  EXPECT_EQ(gdi.ulLogPixelsX, 300u);
  EXPECT_EQ(gdi.ulLogPixelsY, 203u);
  EXPECT_EQ(gdi.ulHorzRes, 1800u);
  EXPECT_EQ(gdi.ulVertRes, 812u);
  EXPECT_EQ(static_cast<LONG>(gdi.ulHorzSize), -152400);
  EXPECT_EQ(static_cast<LONG>(gdi.ulVertSize), -101600);
  EXPECT_EQ(gdi.ulAspectXY, 363u);
  EXPECT_EQ(gdi.flTextCaps, 0x202Bu | 0x1C0u);
  EXPECT_EQ(gdi.ulHTPatternSize, HT_PATSIZE_SUPERCELL);
  // A short buffer gets what fits.
  GDIINFO part{};
  part.ulHorzRes = 77;
  ASSERT_EQ(BuildGdiInfo(state(), 8, &part), 1);
  EXPECT_EQ(part.ulVersion, 0x400u);
  EXPECT_EQ(part.ulTechnology, 2u);
  EXPECT_EQ(part.ulHorzSize, 0u);
  EXPECT_EQ(part.ulHorzRes, 77u);
}

TEST_F(PageGeometryTest, DevInfoDescribesTheDeviceAndReplacesItsPalette) {
  Page(1016, 1524, 300, 300);
  long engine_objects = platform::LiveEngineObjects();
  for (std::int32_t spool_mode : {0, 1}) {
    SCOPED_TRACE(spool_mode);
    Constant(kParamSpoolMode, spool_mode);
    DEVINFO dev{};
    ASSERT_EQ(BuildDevInfo(state(), sizeof dev, &dev), 1);
    EXPECT_EQ(dev.flGraphicsCaps, spool_mode ? 0x43Fu : 0x243Fu);
    EXPECT_EQ(platform::WideToUtf8(dev.lfDefaultFont.lfFaceName), "Courier");
    EXPECT_EQ(dev.lfDefaultFont.lfHeight, -42);
    EXPECT_EQ(dev.lfDefaultFont.lfWeight, 400);
    EXPECT_EQ(dev.lfDefaultFont.lfPitchAndFamily, 0x31);
    EXPECT_EQ(platform::WideToUtf8(dev.lfAnsiVarFont.lfFaceName), "Helvetica");
    EXPECT_EQ(dev.lfAnsiVarFont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(platform::WideToUtf8(dev.lfAnsiFixFont.lfFaceName), "Courier");
    EXPECT_EQ(dev.cFonts, 0u);  // no device faces offered
    EXPECT_EQ(dev.iDitherFormat, BMF_1BPP);
    EXPECT_EQ(dev.cxDither, 8);
    EXPECT_EQ(dev.hpalDefault, state()->palette);
    ASSERT_NE(dev.hpalDefault, nullptr);
    // The previous palette is deleted: one palette lives.
    EXPECT_EQ(platform::LiveEngineObjects(), engine_objects + 1);
  }
  // A palette that cannot be made fails.
  PlatformFailAllocation(1);
  DEVINFO dev{};
  EXPECT_EQ(BuildDevInfo(state(), sizeof dev, &dev), 0);
  PlatformFailAllocation(0);
  EXPECT_EQ(state()->palette, nullptr);
  EXPECT_EQ(platform::LiveEngineObjects(), engine_objects);
}

TEST(IntDiagonal, IntegerLengthOfAVector) {
  struct Case {
    std::int32_t a, b, length;
  };
  const Case kCases[] = {
      {3, 4, 5},
      {-3, 4, 5},
      {200, 200, 282},
      {0, -7, 7},
      {-7, 0, 7},
      {1, 1, 1},
      {2, 1, 3},
      {300, 203, 363},
      {203, 300, 363},
      {0, 0, 0},
      {INT32_MIN, 0, INT32_MAX},
      {46341, 46340, 65536},
      {INT32_MAX, INT32_MAX - 1, INT32_MAX},
  };
  for (const Case& c : kCases) EXPECT_EQ(IntDiagonal(c.a, c.b), c.length) << c.a << " " << c.b;
}

TEST(MulDivLong, FloatingPointTruncatedTowardZero) {
  EXPECT_EQ(MulDivLong(812, 25400, 203), 101600);
  EXPECT_EQ(MulDivLong(-10, 3, 4), -7);
  EXPECT_EQ(MulDivLong(10, 3, 4), 7);
  EXPECT_EQ(MulDivLong(INT32_MAX, INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(MulDivLong(5, 5, 0), 0);
}

}  // namespace
}  // namespace pella::driver
