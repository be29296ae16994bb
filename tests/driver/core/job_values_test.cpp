// Numbered parameters on the job: where each number is read and written, the effective download
// mode with its lasting switch to 3, the effective orientation, and the string values.
#include "driver/core/job_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/ddi/page_sequencing.h"
#include "tests/driver/support/device_state_fixture.h"

namespace pella::driver {
namespace {

// A DeviceState on the smallest text definition, constants and settings then set by each test.
class JobValuesTest : public test::TextDeviceStateTest {
 protected:
  std::int32_t DefinitionConstant(int id) {
    return state()->definition->resolution.printer_constants[id - kPrinterConstantFirst];
  }
};

TEST_F(JobValuesTest, RoutesEachRangeToWhereItsValueLives) {
  SetJobValue(state(), kParamxExp, 4);
  EXPECT_EQ(GetJobValue(state(), kParamxExp), 4);
  EXPECT_EQ(state()->element_params[kParamxExp - 100], 4);

  SetJobValue(state(), kParamDarkness, 22);
  EXPECT_EQ(GetDevModeSetting(state()->devmode, kParamDarkness), 22);
  EXPECT_EQ(GetJobValue(state(), kParamDarkness), 22);

  SetJobValue(state(), kParamMaxWidth, 812);
  EXPECT_EQ(DefinitionConstant(kParamMaxWidth), 812);
  EXPECT_EQ(GetJobValue(state(), kParamMaxWidth), 812);

  state()->page_num = 6;
  state()->batch_num = 3;
  state()->page_num_in_batch = 2;
  state()->free_mem = 4096;
  state()->pass_index = 1;
  EXPECT_EQ(GetJobValue(state(), kParamPageNum), 6);
  EXPECT_EQ(GetJobValue(state(), kParamBatchNum), 3);
  EXPECT_EQ(GetJobValue(state(), kParamPageNumInBatch), 2);
  EXPECT_EQ(GetJobValue(state(), kParamFreeMem), 4096);
  EXPECT_EQ(GetJobValue(state(), kParamPassCount), 1);

  // Counters, capabilities and string values are not written through SetJobValue.
  SetJobValue(state(), kParamPageNum, 7);
  EXPECT_EQ(state()->page_num, 6);
  state()->definition->resolution.capabilities[kParamGrMaxCount - kCapabilityFirst] = 9;
  SetJobValue(state(), kParamGrMaxCount, 1);
  EXPECT_EQ(GetJobValue(state(), kParamGrMaxCount), 9);
  EXPECT_EQ(GetJobValue(state(), kParamDeviceName), 0);
  EXPECT_EQ(GetJobValue(state(), kParamData), 0);
  EXPECT_EQ(GetJobValue(state(), 460 + 1), 0);
  EXPECT_EQ(GetJobValue(state(), 999), 0);
}

TEST_F(JobValuesTest, DerivedCounters) {
  // UseOverlay: a memory-card slot of the definition holds overlays.
  EXPECT_EQ(GetJobValue(state(), kParamUseOverlay), 0);
  state()->definition->memory_card_slots[2].flags = 16 | 1;
  EXPECT_EQ(GetJobValue(state(), kParamUseOverlay), 1);

  // CurrentRecallModes: the form-mode flag word of the FormJobBlock, with its sign, the same
  // word that puts the job in form mode. The block starts with its length, which is no flag.
  StoreU16(state()->form_job, 522);
  EXPECT_EQ(GetJobValue(state(), kParamCurrentRecallModes), 0);
  EXPECT_FALSE(IsFormMode(state()));
  StoreU16(state()->form_job + 2, 1);
  EXPECT_EQ(GetJobValue(state(), kParamCurrentRecallModes), 1);
  EXPECT_TRUE(IsFormMode(state()));
  StoreU16(state()->form_job + 2, 0xFFFE);
  EXPECT_EQ(GetJobValue(state(), kParamCurrentRecallModes), -2);

  // NumElements is recomputed outside application mode, kept as stored inside it.
  state()->stored_element_count = 2;
  state()->element_count = 5;
  state()->num_elements = 40;
  EXPECT_EQ(GetJobValue(state(), kParamNumElements), 7);
  EXPECT_EQ(state()->num_elements, 7);
  StoreU16(state()->devmode + kDevmodeTrailerMode, kLabelAppModeFixed);
  state()->num_elements = 40;
  EXPECT_EQ(GetJobValue(state(), kParamNumElements), 40);
}

TEST_F(JobValuesTest, ElementParametersResetToUnsetWithNoData) {
  SetJobValue(state(), kParamx, 10);
  SetJobValue(state(), kParamOriginalPageHeight, 20);
  state()->element_data = "abc";
  state()->element_data_length = 3;
  EXPECT_EQ(ResetElementParameters(state()), 1);
  for (int id = kElementParameterFirst; id <= kElementParameterLast; ++id)
    EXPECT_EQ(GetJobValue(state(), id), kUnsetValue) << id;
  EXPECT_EQ(state()->element_data, nullptr);
  EXPECT_EQ(state()->element_data_length, 0);
}

TEST_F(JobValuesTest, WithoutADefinitionEverythingReadsZeroAndWritesNothing) {
  PrinterDefinition* definition = state()->definition;
  state()->definition = nullptr;
  state()->element_params[0] = 5;
  EXPECT_EQ(GetJobValue(state(), kParamx), 0);
  EXPECT_EQ(GetJobValue(state(), kParamPageWidth), 0);
  SetJobValue(state(), kParamx, 9);
  EXPECT_EQ(state()->element_params[0], 5);
  EXPECT_EQ(ResetElementParameters(state()), 0);
  EXPECT_EQ(state()->element_params[0], 5);
  char buffer[8];
  EXPECT_EQ(GetJobStringConstant(state(), buffer, sizeof buffer, kParamDeviceName), 0);
  state()->definition = definition;
  // Constants outside 800-900, or without a definition, are ignored: the definition, around
  // the constants too, stays byte for byte as it was.
  std::vector<unsigned char> before(sizeof *definition);
  std::memcpy(before.data(), definition, before.size());
  constexpr std::int32_t kMarker = 0x5A5A5A5A;
  SetPrinterConstant(nullptr, kParamMaxWidth, kMarker);
  SetPrinterConstant(definition, kPrinterConstantLast + 1, kMarker);
  SetPrinterConstant(definition, kPrinterConstantFirst - 1, kMarker);
  EXPECT_EQ(std::memcmp(before.data(), definition, before.size()), 0);
  SetPrinterConstant(definition, kPrinterConstantLast, kMarker);
  EXPECT_NE(std::memcmp(before.data(), definition, before.size()), 0);
}

// The effective download mode through GetJobValue(Download).
struct DownloadCase {
  const char* name;
  std::int32_t override_download, printer_type, download;
  std::int32_t native_gr, immediate_print, draw_mode;
  bool export_mode;
  std::int32_t expected;
};
const DownloadCase kDownloadCases[] = {
    // The override applies with native graphics whatever the definition's Download is.
    {"override with NativeGr", 4, 300, 2, 1, 0, 1, false, 4},
    // Immediate printing applies the override, except on printer type 450.
    {"override with ImmediatePrint", 4, 300, 2, 0, 1, 1, false, 4},
    {"ImmediatePrint on type 450", 4, 450, 2, 0, 1, 1, false, 2},
    {"no reason to override", 4, 300, 2, 0, 0, 1, false, 2},
    // Type 970 in draw mode 0 takes the override as it stands; 0 counts as none.
    {"type 970 draw mode 0, override 0", 0, 970, 2, 0, 0, 0, false, 2},
    {"type 970 draw mode 0, override 5", 5, 970, 2, 0, 0, 0, false, 5},
    {"type 970 draw mode 1", 5, 970, 2, 0, 0, 1, false, 2},
    // Type 400 exporting uses its own Download.
    {"type 400 exporting", 4, 400, 6, 1, 0, 1, true, 6},
};

TEST_F(JobValuesTest, EffectiveDownloadMode) {
  for (const DownloadCase& c : kDownloadCases) {
    SCOPED_TRACE(c.name);
    Constant(kParamOverrideDownload, c.override_download);
    Constant(kParamPrinterType, c.printer_type);
    Constant(kParamDownload, c.download);
    Setting(kParamNativeGr, c.native_gr);
    Setting(kParamImmediatePrint, c.immediate_print);
    Setting(kParamDrawMode, c.draw_mode);
    state()->export_mode = c.export_mode;
    EXPECT_EQ(GetJobValue(state(), kParamDownload), c.expected);
    EXPECT_EQ(DefinitionConstant(kParamDownload), c.download);
    EXPECT_EQ(IsDownloadMode3Or4(state()), c.expected == 3 || c.expected == 4);
  }
}

TEST_F(JobValuesTest, InvertGrIsOnForType500WithAnActiveOverride) {
  Constant(kParamInvertGr, 0);
  Constant(kParamPrinterType, 500);
  Constant(kParamOverrideDownload, 4);
  Setting(kParamNativeGr, 0);
  EXPECT_EQ(GetJobValue(state(), kParamInvertGr), 0);
  Setting(kParamNativeGr, 1);
  EXPECT_EQ(GetJobValue(state(), kParamInvertGr), 1);
  Constant(kParamPrinterType, 501);
  EXPECT_EQ(GetJobValue(state(), kParamInvertGr), 0);
}

TEST_F(JobValuesTest, FormExportOnDialog223SwitchesDownloadTo3ForTheRestOfTheJob) {
  Constant(kParamAdvancedDlg, 223);
  Constant(kParamDownload, 1);
  state()->export_mode = 1;
  StoreU16(state()->export_job + kExportKindOffset, 2);
  EXPECT_FALSE(IsFormExportOnDialog223(state()));
  EXPECT_EQ(GetJobValue(state(), kParamMaxWidth), 0);
  EXPECT_EQ(DefinitionConstant(kParamDownload), 1);

  StoreU16(state()->export_job + kExportKindOffset, 4);
  EXPECT_TRUE(IsFormExportOnDialog223(state()));
  // The first read of any printer constant makes the switch.
  GetJobValue(state(), kParamMaxWidth);
  EXPECT_EQ(DefinitionConstant(kParamDownload), 3);
  state()->export_mode = 0;
  EXPECT_EQ(GetJobValue(state(), kParamDownload), 3);
  EXPECT_TRUE(IsDownloadMode3Or4(state()));
}

struct OrientationCase {
  std::int16_t dm_orientation;
  std::int16_t rotated;
  std::int32_t rotate_orient;
  std::int32_t expected;
};
const OrientationCase kOrientationCases[] = {
    {1, 0, 0, 0},  // portrait
    {1, 1, 0, 2},  // portrait turned
    {1, 0, 4, 2},  // RotateOrient bit 4 swaps portrait and its turn
    {1, 1, 4, 0},  //
    {1, 0, 8, 0},  // bit 8 leaves portrait alone
    {2, 0, 0, 1},  // landscape
    {2, 1, 0, 3},  // landscape turned
    {2, 0, 8, 3},  // RotateOrient bit 8 swaps landscape and its turn
    {2, 1, 8, 1},  //
    {2, 0, 4, 1},  // bit 4 leaves landscape alone
    {0, 0, 0, 0},  // an orientation that is not landscape counts as portrait
};

TEST_F(JobValuesTest, EffectiveOrientation) {
  for (const OrientationCase& c : kOrientationCases) {
    SCOPED_TRACE(testing::Message()
                 << c.dm_orientation << " " << c.rotated << " " << c.rotate_orient);
    StoreU16(state()->devmode + kDmOrientation, static_cast<std::uint16_t>(c.dm_orientation));
    StoreU16(state()->devmode + kDevmodeRotationFlag, static_cast<std::uint16_t>(c.rotated));
    Constant(kParamRotateOrient, c.rotate_orient);
    EXPECT_EQ(EffectiveOrientation(state()), c.expected);
    EXPECT_EQ(GetJobValue(state(), kParamOrientation), c.expected);
  }
}

TEST_F(JobValuesTest, ElementDataAsAStringValue) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  state()->element_data = "HELLO";
  state()->element_data_length = 5;
  EXPECT_EQ(GetJobStringConstant(state(), buffer, 6, kParamData), 5);
  EXPECT_EQ(std::string(buffer, 6), "HELLO#");  // no terminating zero is written
  EXPECT_EQ(GetJobStringConstant(state(), buffer, 5, kParamData), 0);  // no room to spare
  state()->element_data_length = -1;
  EXPECT_EQ(GetJobStringConstant(state(), buffer, sizeof buffer, kParamData), 0);
  state()->tag = 0;
  state()->element_data_length = 5;
  EXPECT_EQ(GetJobStringConstant(state(), buffer, sizeof buffer, kParamData), 0);
  state()->tag = kDeviceStateTag;
}

TEST_F(JobValuesTest, StringConstantsOfTheDefinition) {
  std::strcpy(state()->definition->resolution.string_constants[kParamSpeedUnit - 500], "ips");
  char buffer[8] = {};
  EXPECT_EQ(GetJobStringConstant(state(), buffer, sizeof buffer, kParamSpeedUnit), 3);
  EXPECT_STREQ(buffer, "ips");
  EXPECT_EQ(GetJobStringConstant(state(), buffer, 3, kParamSpeedUnit), 0);
  EXPECT_EQ(GetJobStringConstant(state(), buffer, sizeof buffer, kParamDeviceName), 0);
}

TEST(HasMinLength, ReadsTheLengthWordWithItsSign) {
  const std::uint8_t five[] = {5, 0};
  const std::uint8_t huge[] = {0x00, 0x80};  // 0x8000 is negative
  EXPECT_TRUE(HasMinLength(five, 5));
  EXPECT_FALSE(HasMinLength(five, 6));
  EXPECT_FALSE(HasMinLength(huge, 1));
  EXPECT_FALSE(HasMinLength(nullptr, 0));
}

}  // namespace
}  // namespace pella::driver
