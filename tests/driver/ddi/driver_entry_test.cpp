// The driver's entry points: binding (engine version, enable-data size, the hook table in its
// order), the glyph sets and their release, the user-mode query, the version text, and the
// library itself loaded by path and bound through the engine host.
#include "driver/ddi/driver_entry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/engine_host.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella::driver {
namespace {

using test::LeakGuard;

// The DDI indices of the hook table, row by row.
constexpr ULONG kExpectedIndices[kHookCount] = {
    INDEX_DrvDisableDriver,
    INDEX_DrvEnablePDEV,
    INDEX_DrvCompletePDEV,
    INDEX_DrvDisablePDEV,
    INDEX_DrvResetPDEV,
    INDEX_DrvRealizeBrush,
    INDEX_DrvDitherColor,
    INDEX_DrvBitBlt,
    INDEX_DrvCopyBits,
    INDEX_DrvStretchBlt,
    INDEX_DrvPaint,
    INDEX_DrvEnableSurface,
    INDEX_DrvDisableSurface,
    INDEX_DrvStartDoc,
    INDEX_DrvStartPage,
    INDEX_DrvSendPage,
    INDEX_DrvEndDoc,
    INDEX_DrvEscape,
    INDEX_DrvDrawEscape,
    INDEX_DrvTextOut,
    INDEX_DrvQueryFont,
    INDEX_DrvQueryFontTree,
    INDEX_DrvQueryFontData,
    INDEX_DrvQueryAdvanceWidths,
    INDEX_DrvGetGlyphMode,
    INDEX_DrvFontManagement,
    INDEX_DrvLineTo,
    INDEX_DrvStrokePath,
    INDEX_DrvStrokeAndFillPath,
    INDEX_DrvFillPath,
};

TEST(DrvEnableDriver, RefusesAnOldEngineAndShortEnableData) {
  LeakGuard guard;
  DRVENABLEDATA data{};
  SetLastError(0);
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof data, &data));
  EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
  EXPECT_EQ(data.pdrvfn, nullptr);
  for (ULONG size : {ULONG{11}, ULONG{sizeof data - 1}}) {
    SetLastError(0);
    EXPECT_FALSE(DrvEnableDriver(0x20000, size, &data)) << size;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(data.pdrvfn, nullptr);
  }
  EXPECT_FALSE(DrvEnableDriver(0x20000, sizeof data, nullptr));
  // A refusal leaves the locks for DrvDisableDriver to delete.
  DrvDisableDriver();
  guard.Check();
}

TEST(DrvEnableDriver, HandsOutThe30HooksInOrderAndBuildsTheGlyphSets) {
  LeakGuard guard;
  DRVENABLEDATA data{};
  ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
  EXPECT_EQ(data.iDriverVersion, 0x30000u);
  ASSERT_EQ(data.c, 30u);
  for (ULONG row = 0; row < data.c; ++row) {
    EXPECT_EQ(data.pdrvfn[row].iFunc, kExpectedIndices[row]) << "row " << row;
    EXPECT_NE(data.pdrvfn[row].pfn, nullptr) << "row " << row;
  }

  for (int code_page : kGlyphSetCodePages) {
    FD_GLYPHSET* set = DeviceGlyphSet(code_page);
    ASSERT_NE(set, nullptr) << code_page;
    EXPECT_GT(set->cRuns, 0u);
  }
  // The Unicode sets: 42 runs, the Thai run after U+0590 in the second, the East Asian run last.
  FD_GLYPHSET* plain = DeviceGlyphSet(-1);
  FD_GLYPHSET* thai = DeviceGlyphSet(-2);
  ASSERT_EQ(plain->cRuns, 43u);
  ASSERT_EQ(thai->cRuns, 44u);
  EXPECT_EQ(plain->flAccel, GS_UNICODE_HANDLES);
  EXPECT_EQ(plain->awcrun[9].wcLow, 0x0590);
  EXPECT_EQ(plain->awcrun[10].wcLow, 0x1E80);
  EXPECT_EQ(thai->awcrun[10].wcLow, 0x0E01);
  EXPECT_EQ(thai->awcrun[10].cGlyphs, 91);
  EXPECT_EQ(plain->awcrun[42].wcLow, 0x2E80);
  EXPECT_EQ(plain->awcrun[42].cGlyphs, 53631);
  unsigned codes = 0;
  for (ULONG r = 0; r + 1 < plain->cRuns; ++r) codes += plain->awcrun[r].cGlyphs;
  EXPECT_EQ(codes, 1004u);
  EXPECT_EQ(plain->cjThis, offsetof(FD_GLYPHSET, awcrun) + 43 * sizeof(WCRUN));

  // A second binding keeps what is there.
  ASSERT_TRUE(DrvEnableDriver(0x30000, sizeof data, &data));
  EXPECT_EQ(DeviceGlyphSet(-1), plain);
  DrvDisableDriver();
  EXPECT_EQ(DeviceGlyphSet(1252), nullptr);
  guard.Check();
}

TEST(DrvEnableDriver, AGlyphSetThatCannotBeBuiltFailsTheBindingAndIsReleasedLater) {
  LeakGuard guard;
  DRVENABLEDATA data{};
  // The third glyph set's block cannot be had.
  PlatformFailAllocation(3);
  SetLastError(0);
  EXPECT_FALSE(DrvEnableDriver(0x30000, sizeof data, &data));
  PlatformFailAllocation(0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_NE(DeviceGlyphSet(1252), nullptr);
  EXPECT_EQ(DeviceGlyphSet(1257), nullptr);
  DrvDisableDriver();
  guard.Check();
}

TEST(DrvQueryDriverInfo, AnswersUserModeIntoFourBytes) {
  DWORD answer = 77, needed = 0;
  EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &answer, 3, &needed));
  EXPECT_EQ(answer, 77u);
  EXPECT_EQ(needed, 0u);
  EXPECT_FALSE(DrvQueryDriverInfo(2, &answer, 4, &needed));
  EXPECT_EQ(answer, 77u);
  EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &answer, 4, &needed));
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(needed, 4u);
}

TEST(VersionFromText, ReadsTheDigitsWhereTheTextsFormPutsThem) {
  struct Case {
    const char* text;
    std::int32_t version;
  };
  const Case kCases[] = {
      {"Version 4.6.35", 4635},  // the fourth character is the 's' of the word
      {"Version 4.6.3", 1},      // too short for its form
      {"abcde1g2.45", 1245},     // a '.' as the ninth character
      {"abcde1g2.4", 1},         //
      {"Rev. 4.67", 4670},       // neither: digits 5, 7 and 8
      {"Rev. 4.6", 1},           //
      {"Ver", 1},                //
      {"", 1},                   //
      {nullptr, 1},              // no text at all
  };
  for (const Case& c : kCases) EXPECT_EQ(VersionFromText(c.text), c.version) << c.text;
}

TEST(LoadDriverString, TheVersionTextAndNothingElse) {
  char buffer[32];
  EXPECT_EQ(LoadDriverString(kVersionTextId, buffer, sizeof buffer), 14);
  EXPECT_STREQ(buffer, "Version 4.6.35");
  EXPECT_EQ(LoadDriverString(kVersionTextId, buffer, 8), 7);
  EXPECT_STREQ(buffer, "Version");
  EXPECT_EQ(LoadDriverString(159, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(DriverLibrary, ExportsTheEntryPointsAndBindsThroughTheEngineHost) {
  LeakGuard guard;
  HMODULE module = LoadLibraryA(PELLA_DRIVER_PATH);
  ASSERT_NE(module, nullptr);
  for (const char* name : {"DrvEnableDriver", "DrvDisableDriver", "DrvQueryDriverInfo"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  // The hooks are reached only through the table.
  EXPECT_EQ(GetProcAddress(module, "DrvEnablePDEV"), nullptr);
  FreeLibrary(module);

  host::EngineHost host;
  std::string error;
  ASSERT_TRUE(host::LoadDriver(&host, PELLA_DRIVER_PATH, &error)) << error;
  for (ULONG index : kExpectedIndices) EXPECT_NE(host.hooks[index], nullptr) << index;
  host::ShutDown(&host);
  guard.Check();
}

}  // namespace
}  // namespace pella::driver
