// Tests of the driver's device mode: the bytes of the default device mode against a golden file
// checked by an independent script, the checksum forms, the job-setting mirrors, the merge of
// application device modes, the copy and the conversion through trailers, and device modes that
// are too short or whose trailer lies.
#include "common/definitions/device_mode.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "common/definitions/resource_string_offset.h"
#include "common/util/crc.h"
#include "tests/common/definitions/definition_test_support.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

using Bytes = std::vector<std::uint8_t>;

// DEVFIX.devmode is the default device mode of DEVFIX.ini with the device name "Devmode
// Fixture", written by `pellahost devmode --data-file DEVFIX.ini --out DEVFIX.devmode`. It is
// checked against the definition by check_devmode.py, which lays out the expected bytes with
// Python's struct and its own CRC, without any of this code.
const std::string kFixtureDir = std::string(PELLA_FIXTURES_DIR) + "/devmode";
const std::string kFixtureIni = kFixtureDir + "/DEVFIX.ini";
const std::string kGoldenFile = kFixtureDir + "/DEVFIX.devmode";
const std::string kChecker = kFixtureDir + "/check_devmode.py";
constexpr char16_t kFixtureDeviceName[] = u"Devmode Fixture";

using DefinitionPtr = std::unique_ptr<PrinterDefinition, test::DefinitionDeleter>;

DefinitionPtr LoadFixture() {
  DefinitionLoadError error{};
  std::string path = platform::ToWindowsPath(kFixtureIni);
  DefinitionPtr definition(
      LoadPrinterDefinitionFromText(nullptr, path.c_str(), nullptr, 0, &error));
  EXPECT_TRUE(definition) << error.reason;
  return definition;
}

Bytes DefaultDevMode(const PrinterDefinition* definition) {
  Bytes devmode(kDriverDevModeSize, 0xEE);
  EXPECT_EQ(BuildDefaultDevMode(devmode.data(), kFixtureDeviceName, definition), 1);
  return devmode;
}

std::int32_t Get16(const Bytes& b, std::size_t offset) {
  return static_cast<std::int16_t>(b[offset] | (b[offset + 1] << 8));
}
void Put16(Bytes& b, std::size_t offset, std::int32_t value) {
  b[offset] = static_cast<std::uint8_t>(value);
  b[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
std::int32_t Get32(const Bytes& b, std::size_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Get16(b, offset) & 0xFFFF) |
                                   (static_cast<std::uint32_t>(Get16(b, offset + 2)) << 16));
}
void Put32(Bytes& b, std::size_t offset, std::int32_t value) {
  Put16(b, offset, value);
  Put16(b, offset + 2, value >> 16);
}
std::uint16_t PrivateCrc(const Bytes& b) {
  return Crc16Ccitt(b.data() + 220, b.size() - 220, 0);
}

// A signed device mode of another version: its own counts and lengths, block A at 230, then the
// card names, the settings (setting i holds 1000 + i) and a trailer at the end.
Bytes VersionedDevMode(int settings, int names, int name_length, int block_a, const char* model,
                       const char* signature = kLabelAppSignature1) {
  int extra = 10 + block_a + names * name_length + 4 * settings + kTrailerSize;
  Bytes b(220 + static_cast<std::size_t>(extra), 0);
  Put16(b, 64, 0x401);
  Put16(b, 66, 0x400);
  Put16(b, 68, 220);
  Put16(b, 70, extra);
  std::memcpy(&b[220], "PRNP", 4);
  std::size_t names_start = 230 + static_cast<std::size_t>(block_a);
  for (int i = 0; i < names; ++i)
    std::memset(&b[names_start + static_cast<std::size_t>(i * name_length)], 'a' + i,
                static_cast<std::size_t>(name_length));
  std::size_t settings_start = names_start + static_cast<std::size_t>(names * name_length);
  for (int i = 0; i < settings; ++i) Put32(b, settings_start + 4 * i, 1000 + i);
  std::size_t end = b.size();
  Put16(b, end - 61, settings);
  Put16(b, end - 59, names);
  Put16(b, end - 57, name_length);
  Put16(b, end - 55, block_a);
  std::memcpy(&b[end - 53], model, std::strlen(model));
  Put16(b, end - 21, 1);
  std::memcpy(&b[end - 19], "TPMR", 4);
  Put16(b, end - 13, 509);
  std::memcpy(&b[end - 9], signature, kSignatureSize);
  return b;
}

// Bytes of a device mode followed by guard bytes that no call may touch.
class Guarded {
 public:
  explicit Guarded(const Bytes& devmode) : bytes_(devmode) {
    bytes_.resize(devmode.size() + 32, 0xA5);
  }
  std::uint8_t* data() { return bytes_.data(); }
  bool GuardIntact(std::size_t size) const {
    for (std::size_t i = size; i < bytes_.size(); ++i)
      if (bytes_[i] != 0xA5) return false;
    return true;
  }

 private:
  Bytes bytes_;
};

// ---- The default device mode ----

TEST(DevModeCrc, CheckValueOfTheXmodemForm) {
  const char text[] = "123456789";
  EXPECT_EQ(Crc16Ccitt(reinterpret_cast<const unsigned char*>(text), 9, 0), 0x31C3);
}

TEST(DefaultDevMode, MatchesTheGoldenFileByteForByte) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes devmode = DefaultDevMode(definition.get());
  std::string golden = test::ReadFileBytes(kGoldenFile);
  ASSERT_EQ(golden.size(), static_cast<std::size_t>(kDriverDevModeSize));
  for (std::size_t i = 0; i < devmode.size(); ++i)
    ASSERT_EQ(devmode[i], static_cast<std::uint8_t>(golden[i])) << "first difference at " << i;
}

TEST(DefaultDevMode, GoldenFileIsCheckedByAnIndependentScript) {
  std::string output;
  std::string command = "python3 '" + kChecker + "' '" + kGoldenFile + "' '" + kFixtureIni +
                        "' 'Devmode Fixture' 2>&1";
  EXPECT_EQ(test::RunCommand(command, &output), 0) << output;
  // The script does notice a change: a device mode for another name is not the golden one.
  command = "python3 '" + kChecker + "' '" + kGoldenFile + "' '" + kFixtureIni + "' 'Other' 2>&1";
  EXPECT_NE(test::RunCommand(command, &output), 0);
}

TEST(DefaultDevMode, HostWritesTheSameBytes) {
  test::TempDir dir;
  std::string out = dir.path() + "/default.devmode";
  std::string output;
  std::string command = std::string(PELLA_HOST_PATH) + " --root '" + dir.path() +
                        "' devmode --data-file '" + kFixtureIni + "' --out '" + out + "' 2>&1";
  ASSERT_EQ(test::RunCommand(command, &output), 0) << output;
  EXPECT_EQ(test::ReadFileBytes(out), test::ReadFileBytes(kGoldenFile));
  command = std::string(PELLA_HOST_PATH) + " --root '" + dir.path() +
            "' devmode NoSuchModel --out '" + out + "' 2>&1";
  EXPECT_EQ(test::RunCommand(command, &output), 1);
  EXPECT_NE(output.find("no model named"), std::string::npos) << output;
}

TEST(DefaultDevMode, IsTheDriversOwnAndValid) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes devmode = DefaultDevMode(definition.get());
  EXPECT_EQ(IsDriverDevMode(devmode.data()), 1);
  EXPECT_EQ(HasLabelAppSignature(devmode.data()), 1);
  EXPECT_EQ(IsLabelAppDevMode(devmode.data()), 0);  // mode 0: not a label-application job
  EXPECT_EQ(IsPrivateDevModeValid(devmode.data()), 1);
  EXPECT_EQ(StampDevModeChecksum(devmode.data()), 1);
  EXPECT_EQ(BuildDefaultDevMode(nullptr, kFixtureDeviceName, definition.get()), 0);
}

TEST(DefaultDevMode, LongDeviceNameKeepsItsTerminator) {
  const char16_t name[] = u"A printer name of forty characters, long";
  Bytes devmode(kDriverDevModeSize);
  BuildDefaultDevMode(devmode.data(), name, nullptr);
  EXPECT_EQ(Get16(devmode, 2 * 30), name[30]);
  EXPECT_EQ(Get16(devmode, 2 * 31), 0);
}

// ---- Checksum ----

TEST(DevModeChecksum, EveryPrivateByteButTheExcludedOnesIsCovered) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  const Bytes original = DefaultDevMode(definition.get());
  Bytes devmode = original;
  for (std::size_t offset = 220; offset < devmode.size(); ++offset) {
    bool excluded = offset == 230 || offset == 231 || offset == 234 || offset == 235 ||
                    offset == 1694 || offset == 1695;
    devmode[offset] ^= 0x5A;
    EXPECT_EQ(CheckDevModeChecksum(devmode.data()), excluded ? 1 : 0) << "offset " << offset;
    devmode[offset] = original[offset];
  }
}

TEST(DevModeChecksum, OldFormIsAcceptedAndRestampedInTheNewForm) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes devmode = DefaultDevMode(definition.get());
  // The new form leaves out rotation flag, language and mode; the old one only itself.
  Bytes zeroed = devmode;
  for (std::size_t field : {230u, 234u, 898u, 1694u}) Put16(zeroed, field, 0);
  const std::uint16_t new_form = PrivateCrc(zeroed);
  Put16(zeroed = devmode, 898, 0);
  const std::uint16_t old_form = PrivateCrc(zeroed);
  ASSERT_NE(old_form, new_form);  // the fixture's rotation flag and language are not 0
  EXPECT_EQ(static_cast<std::uint16_t>(Get16(devmode, 898)), new_form);

  Put16(devmode, 898, old_form);
  const Bytes before = devmode;
  EXPECT_EQ(IsPrivateDevModeValid(devmode.data()), 1);
  EXPECT_EQ(devmode, before);  // checking does not restamp
  EXPECT_EQ(StampDevModeChecksum(devmode.data()), 1);
  EXPECT_EQ(static_cast<std::uint16_t>(Get16(devmode, 898)), new_form);
}

TEST(DevModeChecksum, MismatchIsReportedButStampedByTheWriterOnly) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes devmode = DefaultDevMode(definition.get());
  Put32(devmode, 1220 + 4 * 8, 29);  // Darkness changed behind the checksum's back
  const Bytes changed = devmode;
  EXPECT_EQ(IsPrivateDevModeValid(devmode.data()), 0);
  EXPECT_EQ(devmode, changed);
  EXPECT_EQ(StampDevModeChecksum(devmode.data()), 0);
  EXPECT_EQ(IsPrivateDevModeValid(devmode.data()), 1);
}

TEST(DevModeChecksum, LabelApplicationModesPassWithoutTheChecksum) {
  struct Case {
    std::int16_t mode;
    int valid;      // IsPrivateDevModeValid with a wrong checksum
    int label_app;  // IsLabelAppDevMode
  };
  const Case kCases[] = {
      {0, 0, 0},                               // the driver's own mode
      {kLabelAppModeFixed, 1, 1},              // the fixed mark
      {kLabelAppModeVersionBase + 509, 1, 1},  // derived from the trailer's version
      {kLabelAppModeVersionBase + 508, 0, 0},  // derived from another version
      {7, 0, 0},                               // any other mode
  };
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    Bytes devmode = DefaultDevMode(definition.get());
    Put16(devmode, 1694, c.mode);
    Put16(devmode, 898, Get16(devmode, 898) ^ 1);
    EXPECT_EQ(IsPrivateDevModeValid(devmode.data()), c.valid);
    EXPECT_EQ(IsLabelAppDevMode(devmode.data()), c.label_app);
    std::memcpy(&devmode[1700], kLabelAppSignature2, kSignatureSize);
    EXPECT_EQ(HasLabelAppSignature(devmode.data()), 1);
    EXPECT_EQ(IsLabelAppDevMode(devmode.data()), 0);  // the application writes the first form
  }
}

// ---- Job settings ----

TEST(DevModeSettings, OrientationMirrorsThePublicFieldAndTheRotationFlag) {
  struct Case {
    std::int32_t value;
    std::int32_t dm_orientation;
    std::int32_t rotation_flag;
  };
  const Case kCases[] = {{0, 1, 0}, {1, 2, 0}, {2, 1, 1}, {3, 2, 1}};
  Bytes devmode(kDriverDevModeSize);
  BuildDefaultDevMode(devmode.data(), nullptr, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    SetDevModeSetting(devmode.data(), kParamOrientation, c.value);
    EXPECT_EQ(Get16(devmode, 76), c.dm_orientation);
    EXPECT_EQ(Get16(devmode, 230), c.rotation_flag);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamOrientation), c.value);
  }
}

TEST(DevModeSettings, PublicMirrorsAndPrivateValues) {
  struct Case {
    int id;
    std::int32_t value;
    int public_offset;  // -1: private only
    std::int32_t read_back;
  };
  const Case kCases[] = {
      {kParamPageWidth, 1016, 82, 1016},
      {kParamPageHeight, -20, 80, -20},  // 16-bit, sign-extended
      {kParamHDPI, 300, 90, 300},
      {kParamVDPI, 600, 96, 600},
      {kParamQuantity, 5, 86, 5},
      {kParamQuantity, 40000, 86, 40000},  // the private value wins from 32769 up
      {kParamQuantity, 32769, 86, 32769},  // 32769 itself, which dmCopies reads as -32767
      {kParamDarkness, -7, -1, -7},
      {kParamSwitch20, 70000, -1, 70000},
  };
  Bytes devmode(kDriverDevModeSize);
  BuildDefaultDevMode(devmode.data(), nullptr, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    SetDevModeSetting(devmode.data(), c.id, c.value);
    EXPECT_EQ(Get32(devmode, 1220 + 4 * static_cast<std::size_t>(c.id - 300)), c.value);
    if (c.public_offset >= 0) {
      EXPECT_EQ(Get16(devmode, static_cast<std::size_t>(c.public_offset)) & 0xFFFF,
                c.value & 0xFFFF);
    }
    EXPECT_EQ(GetDevModeSetting(devmode.data(), c.id), c.read_back);
  }
  // 305 below 32769 in the private array: dmCopies is the quantity.
  Put32(devmode, 1220 + 4 * 5, 32768);
  Put16(devmode, 86, 12);
  EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamQuantity), 12);
  EXPECT_EQ(GetDevModeSetting(devmode.data(), 299), kUnsetValue);
  EXPECT_EQ(GetDevModeSetting(devmode.data(), 407), kUnsetValue);
  EXPECT_EQ(GetDevModeSetting(nullptr, kParamDarkness), kUnsetValue);
}

TEST(DevModeSettings, CardSlotsGiveModuleSizeAndOverlay) {
  struct Case {
    std::vector<std::pair<int, std::int32_t>> settings;
    std::int32_t default_module;  // 452
    std::int32_t memory_size;     // 453
    std::int32_t overlay;         // 455
  };
  const Case kCases[] = {
      {{}, -1, 0, 0},  // no card
      {{{kParamMCSlotType2, 8}, {kParamMCSlotSize2, 512}}, 1, 512, 0},
      {{{kParamMCSlotType1, 16}, {kParamMCSlotType3, 4}, {kParamMCSlotSize3, 64}}, 2, 0, 1},
      // Production from the default module: the smallest positive slot size.
      {{{kParamDefaultProduction, 1},
        {kParamMCSlotSize1, 0},
        {kParamMCSlotSize2, 300},
        {kParamMCSlotSize4, 200}},
       4,
       200,
       0},
      {{{kParamDefaultProduction, 1}}, 4, 9999999, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.default_module * 100 + c.memory_size);
    Bytes devmode = test::DriverDevMode(c.settings);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamDefaultModule), c.default_module);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamMemorySize), c.memory_size);
    EXPECT_EQ(GetDevModeSetting(devmode.data(), kParamOverlay), c.overlay);
  }
}

TEST(DevModeCardNames, OnlyPlainNamesEndingInTheirFieldCount) {
  struct Case {
    const char* stored;  // null: 80 bytes without a NUL
    int length;          // what GetDevModeCardName gives
    int settable;        // what SetDevModeCardName gives
  };
  const Case kCases[] = {
      {"FONTS1", 6, 1},   {"", 0, 1},     {"..\\system", 0, 0}, {"C:card", 0, 0},
      {"sub/card", 0, 0}, {"a..b", 0, 0}, {"card.v2", 7, 1},    {nullptr, 0, 0},
  };
  Bytes devmode(kDriverDevModeSize);
  BuildDefaultDevMode(devmode.data(), nullptr, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored ? c.stored : "(unterminated)");
    std::size_t field = 900 + 80 * 2;
    std::memset(&devmode[field], c.stored ? 0 : 'x', 80);
    if (c.stored) std::memcpy(&devmode[field], c.stored, std::strlen(c.stored));
    char name[80] = "junk";
    EXPECT_EQ(GetDevModeCardName(devmode.data(), 2, name, sizeof name), c.length);
    EXPECT_EQ(std::strlen(name), static_cast<std::size_t>(c.length));
    if (c.stored) {
      EXPECT_EQ(SetDevModeCardName(devmode.data(), 1, c.stored), c.settable);
    }
  }
  EXPECT_EQ(SetDevModeCardName(devmode.data(), 4, "x"), 0);
  EXPECT_EQ(SetDevModeCardName(devmode.data(), 0, std::string(80, 'y').c_str()), 0);
}

// ---- Merge ----

// A plain application DEVMODEW without a private part.
Bytes AppDevMode(std::uint32_t fields) {
  Bytes b(220, 0);
  Put16(b, 64, 0x401);
  Put16(b, 66, 0x400);
  Put16(b, 68, 220);
  Put32(b, 72, static_cast<std::int32_t>(fields));
  return b;
}

TEST(MergeDevMode, CopiesAreClampedAndTakenOnlyFromSignedDeviceModes) {
  struct Case {
    std::int32_t copies;
    bool signed_source;
    std::int32_t quantity;
  };
  const Case kCases[] = {
      {0, false, 1},        // no copies: one
      {50000, false, 999},  // beyond MaxCopies
      {5, false, 1},        // in range: the default stays
      {5, true, 5},         // in range from the label application
      {0, true, 1},        {50000, true, 999},
  };
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.copies * 10 + c.signed_source);
    Bytes target = DefaultDevMode(definition.get());
    Bytes source = c.signed_source ? DefaultDevMode(definition.get()) : AppDevMode(DM_COPIES);
    SetDevModeSetting(source.data(), kParamQuantity, c.copies);
    Put32(source, 72, DM_COPIES);
    EXPECT_EQ(MergeDevMode(target.data(), source.data(), nullptr, definition.get()), 1);
    EXPECT_EQ(GetDevModeSetting(target.data(), kParamQuantity), c.quantity);
    EXPECT_EQ(IsPrivateDevModeValid(target.data()), 1);
  }
}

TEST(MergeDevMode, OrientationOfAnApplication) {
  struct Case {
    std::int32_t dm_orientation;
    std::int32_t setting;  // 304 after the merge (the default is 3)
  };
  const Case kCases[] = {{1, 2}, {2, 3}, {3, 1}, {0, 1}};
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dm_orientation);
    Bytes target = DefaultDevMode(definition.get());
    Bytes source = AppDevMode(DM_ORIENTATION);
    Put16(source, 76, c.dm_orientation);
    MergeDevMode(target.data(), source.data(), nullptr, definition.get());
    // 1 and 2 keep the default's rotation; anything else is landscape without rotation.
    EXPECT_EQ(GetDevModeSetting(target.data(), kParamOrientation), c.setting);
  }
}

TEST(MergeDevMode, SignedSourceBringsItsSettingsAndPaper) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes target = DefaultDevMode(definition.get());
  Bytes source = DefaultDevMode(definition.get());
  SetDevModeSetting(source.data(), kParamDarkness, 27);
  SetDevModeSetting(source.data(), kParamOrientation, 0);
  SetDevModeSetting(source.data(), kParamPageWidth, 800);
  SetDevModeSetting(source.data(), kParamPageHeight, 600);
  Put16(source, 896, 1);   // forced by the configuration library
  Put16(source, 892, 77);  // another family: the target keeps its own
  StampDevModeChecksum(source.data());
  MergeDevMode(target.data(), source.data(), nullptr, definition.get());
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamDarkness), 27);
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamOrientation), 0);
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamPageWidth), 800);
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamPageHeight), 600);
  EXPECT_EQ(Get16(target, 896), 1);
  EXPECT_EQ(Get16(target, 892), 209);
  EXPECT_EQ(Get16(target, 78), 256);
  EXPECT_EQ(IsPrivateDevModeValid(target.data()), 1);
}

TEST(MergeDevMode, UnsignedSourcePassesNoPrivateSettings) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes target = DefaultDevMode(definition.get());
  Bytes source = DefaultDevMode(definition.get());
  SetDevModeSetting(source.data(), kParamDarkness, 27);
  std::memcpy(&source[1700], "NOT-OURS!", kSignatureSize);
  MergeDevMode(target.data(), source.data(), nullptr, definition.get());
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamDarkness), 15);
}

TEST(MergeDevMode, DeviceModesFromBeforeTheMarginsHaveNone) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes source = VersionedDevMode(89, 4, 80, 670, "Devmode Fixture");
  Put32(source, 72, 0);  // dmFields: nothing public
  Bytes target = DefaultDevMode(definition.get());
  MergeDevMode(target.data(), source.data(), nullptr, definition.get());
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamDarkness), 1008);  // converted
  for (int id = kParamLeftMargin; id <= kParamBottomMargin; ++id)
    EXPECT_EQ(GetDevModeSetting(target.data(), id), 0) << id;
  // A plain application device mode has no trailer: the default margins stay.
  target = DefaultDevMode(definition.get());
  Bytes app = AppDevMode(0);
  MergeDevMode(target.data(), app.data(), nullptr, definition.get());
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamLeftMargin), 20);
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamTopMargin), 10);
}

TEST(MergeDevMode, ForeignDeviceModesChangeNothing) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  const Bytes original = DefaultDevMode(definition.get());
  Bytes source = AppDevMode(DM_COPIES);
  Put16(source, 86, 0);
  Put16(source, 64, 0x400);  // another DEVMODE version
  Bytes target = original;
  EXPECT_EQ(MergeDevMode(target.data(), source.data(), nullptr, definition.get()), 1);
  EXPECT_EQ(target, original);
  Put16(source, 64, 0x401);
  EXPECT_EQ(MergeDevMode(target.data(), source.data(), nullptr, nullptr), 1);
  EXPECT_EQ(target, original);
}

// ---- Copy and conversion ----

TEST(DevModeVersion, FromTheSizeFirst) {
  struct Case {
    std::int32_t size;
    std::int32_t spec_version;
    int version;
  };
  const Case kCases[] = {
      {188, 0x401, 0x320},
      {212, 0x401, 0x400},
      {220, 0x300, 0x401},
      {156, 0x30A, 0x30A},
  };
  for (const Case& c : kCases) {
    Bytes devmode(220, 0);
    Put16(devmode, 68, c.size);
    Put16(devmode, 64, c.spec_version);
    EXPECT_EQ(DevModeVersionFromSize(devmode.data()), c.version) << c.size;
  }
  EXPECT_EQ(DevModeVersionFromSize(nullptr), 0);
}

TEST(CopyDevMode, PublicPartAndTheTargetsOwnSizes) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes source = AppDevMode(DM_PAPERWIDTH);
  Put16(source, 68, 188);  // an older DEVMODE
  Put16(source, 82, 555);
  Bytes target = DefaultDevMode(definition.get());
  EXPECT_EQ(CopyDevMode(source.data(), target.data(), 1), 188);
  EXPECT_EQ(Get16(target, 82), 555);
  EXPECT_EQ(Get16(target, 64), 0x401);
  EXPECT_EQ(Get16(target, 68), 220);
  EXPECT_EQ(Get16(target, 70), 1489);
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamDarkness), 15);  // no private data passed
  EXPECT_EQ(IsPrivateDevModeValid(target.data()), 1);
  Bytes no_version(220, 0);
  Put16(no_version, 68, 100);
  EXPECT_EQ(CopyDevMode(no_version.data(), target.data(), 1), -1);
  // A public part that does not hold its own sizes is refused, so they are never overwritten.
  Bytes short_public(240, 0);
  Put16(short_public, 64, 0x401);
  Put16(short_public, 68, 68);
  Put16(short_public, 70, 172);
  const Bytes before = short_public;
  EXPECT_EQ(CopyDevMode(target.data(), short_public.data(), 1), -1);
  EXPECT_EQ(short_public, before);
}

TEST(CopyDevMode, RawCopyWhenTheConversionFails) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes source = DefaultDevMode(definition.get());
  SetDevModeSetting(source.data(), kParamDarkness, 3);
  std::memcpy(&source[1656], "Another Model", 14);  // conversion refuses another model
  for (int raw : {0, 1}) {
    Bytes target = DefaultDevMode(definition.get());
    CopyDevMode(source.data(), target.data(), raw);
    EXPECT_EQ(GetDevModeSetting(target.data(), kParamDarkness), raw ? 3 : 15) << raw;
  }
}

TEST(ConvertPrivateDevMode, OlderOrderOf94SettingsIsRemapped) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes source = VersionedDevMode(94, 4, 80, 670, "Devmode Fixture");
  Put16(source, 230, 1);  // rotation flag
  Bytes target = DefaultDevMode(definition.get());
  ASSERT_EQ(ConvertPrivateDevMode(source.data(), target.data()), 1);
  auto setting = [&](int id) {
    return Get32(target, 1220 + 4 * static_cast<std::size_t>(id - 300));
  };
  struct Case {
    int target_id;
    std::int32_t value;  // 1000 + the source's index
  };
  const Case kCases[] = {
      {300, 1000}, {379, 1079},                // the same place
      {391, 1080}, {392, 1081},  {393, 1082},  // Unit6-Unit8 moved back
      {380, 1083}, {383, 1086},                // DefaultProduction-Switch6
      {384, 1087}, {390, 1093},                // Switch7-CutterUsed
      {394, -5},   {406, 70000},               // not in the source: kept
  };
  for (const Case& c : kCases) EXPECT_EQ(setting(c.target_id), c.value) << c.target_id;
  // Block A came over (rotation flag and family from the source), names end in a NUL.
  EXPECT_EQ(Get16(target, 230), 1);
  EXPECT_EQ(target[900], 'a');
  EXPECT_EQ(target[900 + 79], 0);
  EXPECT_EQ(target[900 + 3 * 80 + 78], 'd');
  EXPECT_EQ(CheckDevModeChecksum(target.data()), 1);
}

TEST(ConvertPrivateDevMode, FamilyRulesForOlderVersions) {
  DefinitionPtr definition = LoadFixture();  // family 209
  ASSERT_TRUE(definition);
  Bytes source = VersionedDevMode(94, 4, 80, 670, "Devmode Fixture");
  Bytes target = DefaultDevMode(definition.get());
  ConvertPrivateDevMode(source.data(), target.data());
  EXPECT_EQ(Get32(target, 1220 + 4 * 95), 1);  // GapOffset set: Switch9 on
  Bytes family_238 = DefaultDevMode(definition.get());
  Put16(family_238, 892, 238);
  ConvertPrivateDevMode(source.data(), family_238.data());
  EXPECT_EQ(Get32(family_238, 1220 + 4 * 33), 10330);  // CutterTime in tenths
}

TEST(ConvertPrivateDevMode, AnotherModelConvertsNothing) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  Bytes source = VersionedDevMode(107, 4, 80, 670, "Other Model");
  Put16(source, source.size() - 15, kLabelAppModeFixed);
  Bytes target = DefaultDevMode(definition.get());
  Bytes before = target;
  EXPECT_EQ(ConvertPrivateDevMode(source.data(), target.data()), 0);
  // Only the mode and the rotation flag were taken before the model names were compared.
  Put16(before, 1694, kLabelAppModeFixed);
  Put16(before, 230, 0);
  EXPECT_EQ(target, before);
}

// ---- Short and hostile device modes ----

// Every call that takes a device mode, on `hostile`, against a full driver device mode on the
// other side.
void CallEverything(std::uint8_t* hostile, const PrinterDefinition* definition) {
  Bytes full = DefaultDevMode(definition);
  const Bytes full_before = full;
  IsPrivateDevModeValid(hostile);
  StampDevModeChecksum(hostile);
  InitPrivateDevModeTrailer(hostile);
  for (int id = 298; id <= 460; ++id) {
    GetDevModeSetting(hostile, id);
    SetDevModeSetting(hostile, id, 0x11223344);
  }
  char name[80];
  for (int slot = -1; slot <= 4; ++slot) {
    GetDevModeCardName(hostile, slot, name, sizeof name);
    SetDevModeCardName(hostile, slot, "CARD");
  }
  ApplyDevModeLanguage(hostile);
  IsLabelAppDevMode(hostile);
  ConvertPrivateDevMode(hostile, full.data());
  ConvertPrivateDevMode(full.data(), hostile);
  CopyDevMode(hostile, full.data(), 1);
  CopyDevMode(full_before.data(), hostile, 1);
  full = full_before;
  MergeDevMode(full.data(), hostile, nullptr, definition);
  EXPECT_EQ(IsDriverDevMode(full.data()), 1);
  SetResourceStringOffset(0);
}

// The calls on a block of exactly the declared size (the sanitizers see any access beyond it)
// and on one followed by guard bytes that must stay untouched.
void ExerciseEverything(const Bytes& devmode, const PrinterDefinition* definition) {
  const std::size_t size = devmode.size();
  auto exact = std::make_unique<std::uint8_t[]>(size);
  std::memcpy(exact.get(), devmode.data(), size);
  CallEverything(exact.get(), definition);
  Guarded guarded(devmode);
  CallEverything(guarded.data(), definition);
  EXPECT_TRUE(guarded.GuardIntact(size));
}

TEST(HostileDevMode, ShortPrivatePartsAreNeverWrittenPast) {
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  const Bytes full = DefaultDevMode(definition.get());
  for (int extra : {4, 12, 28, 29, 60, 65, 700, 1427, 1475, 1476, 1488}) {
    SCOPED_TRACE(extra);
    Bytes devmode(full.begin(), full.begin() + 220 + extra);
    Put16(devmode, 70, extra);
    // The trailer's last bytes at the short end, so that the signature checks pass.
    std::memcpy(&devmode[devmode.size() - 9], kLabelAppSignature1, kSignatureSize);
    if (extra < 1476) {
      EXPECT_EQ(StampDevModeChecksum(devmode.data()), 0);
      EXPECT_EQ(CheckDevModeChecksum(devmode.data()), 0);
    }
    EXPECT_EQ(IsDriverDevMode(devmode.data()), 0);
    ExerciseEverything(devmode, definition.get());
  }
}

TEST(HostileDevMode, LyingTrailersAreRefused) {
  struct Case {
    const char* what;
    int settings, names, name_length, block_a;  // what the trailer claims
  };
  const Case kCases[] = {
      {"settings reach before the private part", 30000, 4, 80, 670},
      {"names reach before the private part", 107, 400, 80, 670},
      {"block A reaches before the private part", 107, 4, 80, 7000},
      {"negative settings count", -1, 4, 80, 670},
      {"negative name length", 107, 4, -80, 670},
      {"negative block A", 107, 4, 80, -670},
      {"huge name length", 107, 1, 32767, 670},
  };
  DefinitionPtr definition = LoadFixture();
  ASSERT_TRUE(definition);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes devmode = VersionedDevMode(107, 4, 80, 670, "Devmode Fixture");
    std::size_t end = devmode.size();
    Put16(devmode, end - 61, c.settings);
    Put16(devmode, end - 59, c.names);
    Put16(devmode, end - 57, c.name_length);
    Put16(devmode, end - 55, c.block_a);
    Bytes target = DefaultDevMode(definition.get());
    EXPECT_EQ(ConvertPrivateDevMode(devmode.data(), target.data()), 0);
    EXPECT_EQ(GetDevModeSetting(target.data(), kParamDarkness), 15);
    Bytes source = DefaultDevMode(definition.get());
    EXPECT_EQ(ConvertPrivateDevMode(source.data(), devmode.data()), 0);
    ExerciseEverything(devmode, definition.get());
  }
}

TEST(HostileDevMode, DeclaredSizeMustFitTheBuffer) {
  Bytes devmode(300, 0);
  Put16(devmode, 68, 220);
  Put16(devmode, 70, 80);
  EXPECT_TRUE(DevModeFitsBuffer(devmode.data(), 300));
  EXPECT_FALSE(DevModeFitsBuffer(devmode.data(), 299));
  EXPECT_FALSE(DevModeFitsBuffer(devmode.data(), 71));
  EXPECT_FALSE(DevModeFitsBuffer(nullptr, 300));
}

// ---- Language ----

TEST(DevModeLanguage, SetsTheStringOffsetFromNewerTrailers) {
  struct Case {
    std::int16_t version;
    std::int16_t language;
    std::int32_t offset;  // -1: unchanged
  };
  const Case kCases[] = {{509, 1, 0},  {509, 3, 3000}, {507, 18, 18000},
                         {506, 3, -1}, {509, -1, -1},  {509, 0, -1}};
  Bytes devmode(kDriverDevModeSize);
  BuildDefaultDevMode(devmode.data(), nullptr, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.version * 100 + c.language);
    SetResourceStringOffset(-7);
    Put16(devmode, 1696, c.version);
    Put16(devmode, 234, c.language);
    ApplyDevModeLanguage(devmode.data());
    EXPECT_EQ(ResourceStringOffset(), c.offset < 0 ? -7 : c.offset);
  }
  SetResourceStringOffset(0);
}

}  // namespace
}  // namespace pella
