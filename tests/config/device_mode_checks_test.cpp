#include "config/device_mode_checks.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/capabilities.h"
#include "tests/config/config_fixture.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

class DeviceModeChecks : public test::ConfigTest {
 protected:
  std::vector<std::uint8_t> DefaultDevMode(ConfigPrinter& printer) {
    return test::PrinterDefaultDevMode(printer);
  }
};

void Set16(std::vector<std::uint8_t>& devmode, int offset, int value) {
  StoreU16(devmode.data() + offset, static_cast<std::uint16_t>(value));
}

TEST_F(DeviceModeChecks, JobDevModeChecksRunInOrderOneMessageEach) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  const std::vector<std::uint8_t> base = DefaultDevMode(printer);
  struct Case {
    const char* what;
    void (*change)(std::vector<std::uint8_t>&);
    int message;  // 0: may print
  };
  const Case kCases[] = {
      {"the default", [](std::vector<std::uint8_t>&) {}, 0},
      {"a 188-byte public part", [](auto& d) { Set16(d, kDmSize, 188); }, kMessageSize},
      {"size before orientation",
       [](auto& d) {
         Set16(d, kDmSize, 188);
         Set16(d, kDmOrientation, 0);
       },
       kMessageSize},
      {"orientation 0", [](auto& d) { Set16(d, kDmOrientation, 0); }, kMessageOrientation},
      {"orientation 2", [](auto& d) { Set16(d, kDmOrientation, 2); }, 0},
      {"both size bits, no width",
       [](auto& d) {
         StoreU32(d.data() + kDmFields, DM_PAPERLENGTH | DM_PAPERWIDTH);
         Set16(d, kDmPaperWidth, 0);
       },
       kMessagePaperSize},
      {"one size bit, no sizes",
       [](auto& d) {
         StoreU32(d.data() + kDmFields, DM_PAPERWIDTH);
         Set16(d, kDmPaperWidth, 0);
         Set16(d, kDmPaperLength, 0);
       },
       0},
      {"no copies", [](auto& d) { Set16(d, kDmCopies, 0); }, kMessageCopies},
      {"MaxCopies copies", [](auto& d) { Set16(d, kDmCopies, 500); }, 0},
      {"MaxCopies + 1 copies", [](auto& d) { Set16(d, kDmCopies, 501); }, kMessageCopies},
      {"colour", [](auto& d) { Set16(d, kDmColor, 2); }, kMessageColour},
      {"driver extra 1000", [](auto& d) { Set16(d, kDmDriverExtra, 1000); }, kMessageDriverExtra},
      {"driver extra 0", [](auto& d) { Set16(d, kDmDriverExtra, 0); }, 0},
      {"another resolution", [](auto& d) { Set16(d, kDmPrintQuality, 300); }, kMessageResolution},
      {"another vertical resolution", [](auto& d) { Set16(d, kDmYResolution, 300); },
       kMessageResolution},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> devmode = base;
    c.change(devmode);
    std::vector<std::uint8_t> exact = test::DevModeBytes(devmode.data());
    WCHAR text[64] = {};
    DEVQUERYPRINT_INFO info{
        sizeof info, 1, printer.handle(), reinterpret_cast<const DEVMODEW*>(exact.data()), text,
        64,          0};
    EXPECT_EQ(DevQueryPrintEx(&info), c.message == 0 ? TRUE : FALSE);
    if (c.message) {
      WCHAR expected[64] = {};
      ASSERT_GT(LoadStringW(test::ConfigTestModule(), static_cast<UINT>(c.message), expected, 64),
                0);
      EXPECT_EQ(std::u16string(text), std::u16string(expected));
      EXPECT_EQ(info.cchNeeded, std::u16string(expected).size() + 1);
    }
  }
}

TEST_F(DeviceModeChecks, QueryNeverChangesTheCallersDevMode) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  std::vector<std::uint8_t> devmode = DefaultDevMode(printer);
  StoreU16(devmode.data() + kPdmChecksum, 0x1234);  // a stale checksum a stamp would replace
  std::vector<std::uint8_t> before = devmode;
  DEVQUERYPRINT_INFO info{
      sizeof info, 1, printer.handle(), reinterpret_cast<const DEVMODEW*>(devmode.data()), nullptr,
      0,           0};
  EXPECT_TRUE(DevQueryPrintEx(&info));
  EXPECT_EQ(devmode, before);
}

TEST_F(DeviceModeChecks, QueryArgumentsAndUnloadablePrinters) {
  SetLastError(0);
  EXPECT_TRUE(DevQueryPrintEx(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DEVQUERYPRINT_INFO info{sizeof info, 0, nullptr, nullptr, nullptr, 0, 0};
  SetLastError(0);
  EXPECT_TRUE(DevQueryPrintEx(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.Level = 1;
  EXPECT_TRUE(DevQueryPrintEx(&info));  // no device mode: may print
  std::vector<std::uint8_t> devmode(kDriverDevModeSize);
  BuildDefaultDevMode(devmode.data(), u"x", nullptr);
  info.pDevMode = reinterpret_cast<const DEVMODEW*>(devmode.data());
  EXPECT_FALSE(DevQueryPrintEx(&info));  // no printer, no definition: refused without a message
  EXPECT_EQ(info.cchNeeded, 0u);
}

TEST_F(DeviceModeChecks, MessagesAreCutToTheBufferAndCountedWhole) {
  const ULONG_PTR size_message[] = {kMessageSize};
  WCHAR text[8];
  std::fill(std::begin(text), std::end(text), u'#');
  DWORD needed = 0;
  EXPECT_EQ(FormatQueryMessage(text, 8, &needed, u"%!", size_message), 7);
  EXPECT_EQ(std::u16string(text), u"Invalid");
  EXPECT_EQ(needed, sizeof("Invalid DEVMODE size.") / 1);

  struct Case {
    const char16_t* format;
    std::vector<ULONG_PTR> arguments;
    const char16_t* expected;
    DWORD needed;
  };
  static const char16_t kName[] = u"Shop";
  const Case kCases[] = {
      {u"%d|%u|%x|%X", {static_cast<ULONG_PTR>(-5), 7, 0xab, 0xab}, u"-5|7|ab|AB", 11},
      {u"%c%s!", {u'A', reinterpret_cast<ULONG_PTR>(kName)}, u"AShop!", 7},
      {u"[%s]", {0}, u"[ ]", 3},  // a missing text is a blank counted as nothing
      {u"%q%%", {}, u"q%", 3},    // other directive letters are copied without the %
      {u"50%", {}, u"50%", 4},    // a trailing % is a literal and ends the walk
      {u"%!", {999}, u"", 1},     // a string nobody has
      {u"%d", {}, u"0", 2},       // missing arguments count as 0
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)));
    WCHAR out[32] = {};
    DWORD count = 0;
    FormatQueryMessage(out, 32, &count, reinterpret_cast<const WCHAR*>(c.format), c.arguments);
    EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
    EXPECT_EQ(count, c.needed);
  }
  // A lone % at the very end of a format in a block of its own size is not read past.
  std::vector<WCHAR> format = {u'7', u'%', 0};
  WCHAR out[8] = {};
  EXPECT_EQ(FormatQueryMessage(out, 8, nullptr, format.data(), {}), 2);
  EXPECT_EQ(std::u16string(out), u"7%");
}

TEST_F(DeviceModeChecks, ConversionByteCountsAndModes) {
  ConfigPrinter printer("PLZ203.DAT");
  struct Case {
    const char* what;
    DWORD mode;
    LONG count;
    BOOL result;
    LONG count_after;
    DWORD error;  // last error after: 1234 when untouched, 0 when any
  };
  const Case kCases[] = {
      {"default, one byte short", CDM_DRIVER_DEFAULT, 1708, FALSE, 1709, ERROR_INSUFFICIENT_BUFFER},
      {"default", CDM_DRIVER_DEFAULT, 1709, TRUE, 1709, 0},
      {"3.51, one byte short", CDM_CONVERT351, 1676, FALSE, 1677, ERROR_INSUFFICIENT_BUFFER},
      {"3.51", CDM_CONVERT351, 1677, TRUE, 1677, 1234},
      {"convert", CDM_CONVERT, 1709, TRUE, 1709, 1234},
      {"convert, one byte short", CDM_CONVERT, 1708, FALSE, 1708, ERROR_INVALID_PARAMETER},
      {"convert, no room for the header", CDM_CONVERT, 10, FALSE, 10, ERROR_INVALID_PARAMETER},
      {"convert, a negative count", CDM_CONVERT, -1, FALSE, 0, ERROR_INVALID_PARAMETER},
      {"an unknown mode", 3, 1709, FALSE, 1709, 1234},
  };
  std::vector<std::uint8_t> input(kDriverDevModeSize);
  BuildDefaultDevMode(input.data(), u"PLZ203", nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The output holds a device mode with a stale checksum; a failed call leaves it alone.
    std::vector<std::uint8_t> output(std::max<LONG>(c.count, 0), 0);
    std::vector<std::uint8_t> full(kDriverDevModeSize);
    BuildDefaultDevMode(full.data(), u"old", nullptr);
    StoreU16(full.data() + kPdmChecksum, 0x4242);
    if (!output.empty()) std::memcpy(output.data(), full.data(), output.size());
    std::vector<std::uint8_t> before = output;
    LONG count = c.count;
    SetLastError(1234);
    EXPECT_EQ(
        DrvConvertDevMode(printer.wide_name(), reinterpret_cast<const DEVMODEW*>(input.data()),
                          reinterpret_cast<DEVMODEW*>(output.data()), &count, c.mode),
        c.result);
    EXPECT_EQ(count, c.count_after);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (!c.result) {
      EXPECT_EQ(output, before);
    } else if (c.mode != CDM_CONVERT351) {
      EXPECT_EQ(CheckDevModeChecksum(output.data()), 1);
    }
  }
  SetLastError(0);
  EXPECT_FALSE(DrvConvertDevMode(printer.wide_name(), nullptr, nullptr, nullptr, CDM_CONVERT));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceModeChecks, DefaultDevModeIsTheDriversWithTheDriverName) {
  ConfigPrinter printer("PLZ203.DAT");
  std::vector<std::uint8_t> output(kDriverDevModeSize);
  LONG count = kDriverDevModeSize;
  ASSERT_TRUE(DrvConvertDevMode(printer.wide_name(), nullptr,
                                reinterpret_cast<DEVMODEW*>(output.data()), &count,
                                CDM_DRIVER_DEFAULT));
  std::u16string name;
  for (int i = 0; i < kDmNameChars && LoadU16(output.data() + 2 * i); ++i)
    name += static_cast<char16_t>(LoadU16(output.data() + 2 * i));
  EXPECT_EQ(name, u"Pella test driver");
  EXPECT_EQ(GetDevModeSetting(output.data(), kParamHDPI), 203);
  EXPECT_TRUE(IsDriverDevMode(output.data()));
  // A printer that does not exist leaves the default unbuilt.
  std::u16string missing = u"no such printer";
  EXPECT_FALSE(DrvConvertDevMode(missing.data(), nullptr,
                                 reinterpret_cast<DEVMODEW*>(output.data()), &count,
                                 CDM_DRIVER_DEFAULT));
}

TEST_F(DeviceModeChecks, The351FormKeepsItsHeaderAndItsPrivatePartAfterIt) {
  ConfigPrinter printer("PLZ203.DAT");
  std::vector<std::uint8_t> input(kDriverDevModeSize);
  BuildDefaultDevMode(input.data(), u"PLZ203", nullptr);
  SetDevModeSetting(input.data(), kParamDarkness, 17);
  StampDevModeChecksum(input.data());
  std::vector<std::uint8_t> output(1677, 0);
  LONG count = 1677;
  ASSERT_TRUE(DrvConvertDevMode(printer.wide_name(), reinterpret_cast<DEVMODEW*>(input.data()),
                                reinterpret_cast<DEVMODEW*>(output.data()), &count,
                                CDM_CONVERT351));
  EXPECT_EQ(LoadU16(output.data() + kDmSpecVersion), 0x320);
  EXPECT_EQ(LoadU16(output.data() + kDmSize), 188);
  EXPECT_EQ(LoadU16(output.data() + kDmDriverVersion), 0x350);
  EXPECT_EQ(LoadU16(output.data() + kDmDriverExtra), 1489);
  EXPECT_EQ(std::memcmp(output.data() + 188, "PRNP", 4), 0);
}

TEST_F(DeviceModeChecks, OnlyAFullPrivatePartIsStampedAfterAConversion) {
  ConfigPrinter printer("PLZ203.DAT");
  std::vector<std::uint8_t> input(kDriverDevModeSize);
  BuildDefaultDevMode(input.data(), u"PLZ203", nullptr);
  // An output whose private part is 9 bytes short: its checksum field is not this layout's.
  constexpr int kShortExtra = kPrivateDevModeSize - 9;
  std::vector<std::uint8_t> output(kPublicDevModeSize + kShortExtra);
  std::memcpy(output.data(), input.data(), output.size());
  StoreU16(output.data() + kDmDriverExtra, kShortExtra);
  StoreU16(output.data() + kPdmChecksum, 0x4242);
  LONG count = static_cast<LONG>(output.size());
  ASSERT_TRUE(DrvConvertDevMode(printer.wide_name(), reinterpret_cast<DEVMODEW*>(input.data()),
                                reinterpret_cast<DEVMODEW*>(output.data()), &count, CDM_CONVERT));
  // The private bytes went over as they are (the output's trailer is not where this layout's
  // is), and the checksum they carry is not recomputed over fields that are not there.
  EXPECT_EQ(LoadU16(output.data() + kPdmChecksum), LoadU16(input.data() + kPdmChecksum));
}

TEST_F(DeviceModeChecks, SignedDevModesMustHoldTheirTrailer) {
  ConfigPrinter printer("PLZ203.DAT");
  std::vector<std::uint8_t> full(kDriverDevModeSize);
  BuildDefaultDevMode(full.data(), u"PLZ203", nullptr);
  // The label application's own job: valid by its mode alone, and its trailer is whole.
  StoreU16(full.data() + kPdmTrailerMode, static_cast<std::uint16_t>(kLabelAppModeFixed));
  EXPECT_TRUE(SignedDevModeIsValid(full.data()));
  // The same signature and mode at the end of a private part too short for the trailer.
  constexpr int kExtra = 40;
  std::vector<std::uint8_t> short_one(kPublicDevModeSize + kExtra);
  std::memcpy(short_one.data(), full.data(), kPublicDevModeSize + 4);
  std::memcpy(short_one.data() + short_one.size() - 15, full.data() + kDriverDevModeSize - 15, 15);
  StoreU16(short_one.data() + kDmDriverExtra, kExtra);
  ASSERT_TRUE(HasLabelAppSignature(short_one.data()));
  EXPECT_FALSE(SignedDevModeIsValid(short_one.data()));
  std::vector<std::uint8_t> output(kDriverDevModeSize);
  LONG count = kDriverDevModeSize;
  SetLastError(0);
  EXPECT_FALSE(DrvConvertDevMode(printer.wide_name(), reinterpret_cast<DEVMODEW*>(short_one.data()),
                                 reinterpret_cast<DEVMODEW*>(output.data()), &count, CDM_CONVERT));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(DrvDeviceCapabilities(printer.handle(), nullptr, DC_SIZE, nullptr,
                                  reinterpret_cast<DEVMODEW*>(short_one.data())),
            GDI_ERROR);
}

TEST_F(DeviceModeChecks, GuardBytesAroundAShortPrivatePartStayIntact) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  constexpr int kGuard = 64;
  constexpr int kExtra = 100;
  std::vector<std::uint8_t> full(kDriverDevModeSize);
  BuildDefaultDevMode(full.data(), u"PLZ203", nullptr);
  std::vector<std::uint8_t> block(kGuard + kPublicDevModeSize + kExtra + kGuard, 0xEE);
  std::uint8_t* devmode = block.data() + kGuard;
  std::memcpy(devmode, full.data(), kPublicDevModeSize + kExtra);
  StoreU16(devmode + kDmDriverExtra, kExtra);
  std::vector<std::uint8_t> before = block;

  DEVQUERYPRINT_INFO info{
      sizeof info, 1, printer.handle(), reinterpret_cast<const DEVMODEW*>(devmode), nullptr, 0, 0};
  EXPECT_FALSE(DevQueryPrintEx(&info));  // driver extra 100
  EXPECT_NE(DrvDeviceCapabilities(printer.handle(), nullptr, DC_PAPERS, nullptr,
                                  reinterpret_cast<DEVMODEW*>(devmode)),
            GDI_ERROR);
  LONG count = kPublicDevModeSize + kExtra;
  EXPECT_TRUE(DrvConvertDevMode(printer.wide_name(), reinterpret_cast<DEVMODEW*>(full.data()),
                                reinterpret_cast<DEVMODEW*>(devmode), &count, CDM_CONVERT));
  for (int i = 0; i < kGuard; ++i) {
    EXPECT_EQ(block[static_cast<std::size_t>(i)], 0xEE);
    EXPECT_EQ(block[block.size() - 1 - static_cast<std::size_t>(i)], 0xEE);
  }
}

TEST_F(DeviceModeChecks, ConcurrentCallersGetTheSameAnswers) {
  ConfigPrinter printer("CAPS.ini", "config/CAPS.ini");
  const std::vector<std::uint8_t> expected = DefaultDevMode(printer);
  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        std::vector<std::uint8_t> output(kDriverDevModeSize);
        LONG count = kDriverDevModeSize;
        if (!DrvConvertDevMode(printer.wide_name(), nullptr,
                               reinterpret_cast<DEVMODEW*>(output.data()), &count,
                               CDM_DRIVER_DEFAULT) ||
            output != expected)
          ++mismatches[static_cast<std::size_t>(t)];
        if (DrvDeviceCapabilities(printer.handle(), nullptr, DC_COPIES, nullptr, nullptr) != 500)
          ++mismatches[static_cast<std::size_t>(t)];
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

TEST_F(DeviceModeChecks, CopyAndValidateTakesTheSourceThenTheReference) {
  std::vector<std::uint8_t> source(kDriverDevModeSize), reference(kDriverDevModeSize),
      target(kDriverDevModeSize);
  BuildDefaultDevMode(source.data(), u"source", nullptr);
  BuildDefaultDevMode(reference.data(), u"reference", nullptr);
  SetDevModeSetting(reference.data(), kParamPageWidth, 777);
  EXPECT_TRUE(CopyAndValidateDevmode(source.data(), nullptr, target.data()));
  EXPECT_EQ(target, source);
  EXPECT_TRUE(CopyAndValidateDevmode(source.data(), reference.data(), target.data()));
  EXPECT_EQ(GetDevModeSetting(target.data(), kParamPageWidth), 777);
}

}  // namespace
}  // namespace pella::config
