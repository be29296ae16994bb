// Device-mode checks and job-setting reads used while loading a definition.
#include "common/definitions/device_mode.h"

#include <cstring>

namespace pella {

namespace {

constexpr int kSpecVersionOffset = 64;
constexpr int kDriverVersionOffset = 66;
constexpr int kSizeOffset = 68;
constexpr int kDriverExtraOffset = 70;
constexpr int kOrientationOffset = 76;
constexpr int kPaperLengthOffset = 80;
constexpr int kPaperWidthOffset = 82;
constexpr int kCopiesOffset = 86;
constexpr int kPrintQualityOffset = 90;
constexpr int kYResolutionOffset = 96;
constexpr int kTagOffset = 220;
constexpr int kRotationFlagOffset = 230;
constexpr int kSettingsOffset = 1220;
constexpr int kFirstSetting = 300;
constexpr int kLastSetting = 406;
constexpr std::int32_t kUnset = 0x7FFF;

std::int16_t Read16(const void* devmode, int offset) {
  std::uint8_t b[2];
  std::memcpy(b, static_cast<const std::uint8_t*>(devmode) + offset, 2);
  return static_cast<std::int16_t>(b[0] | (b[1] << 8));
}

std::int32_t Read32(const void* devmode, int offset) {
  std::uint8_t b[4];
  std::memcpy(b, static_cast<const std::uint8_t*>(devmode) + offset, 4);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (b[1] << 8) |
                                   (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

}  // namespace

int IsDriverDevMode(const void* devmode) {
  if (!devmode) return 0;
  if (static_cast<std::uint16_t>(Read16(devmode, kSpecVersionOffset)) != 0x401) return 0;
  if (static_cast<std::uint16_t>(Read16(devmode, kDriverVersionOffset)) != 0x400) return 0;
  if (Read16(devmode, kSizeOffset) != kPublicDevModeSize) return 0;
  if (Read16(devmode, kDriverExtraOffset) != kPrivateDevModeSize) return 0;
  return std::memcmp(static_cast<const char*>(devmode) + kTagOffset, "PRNP", 4) == 0;
}

// The label application's signatures are not settled yet: no device mode counts as its own.
int IsLabelAppDevMode(const void* /*devmode*/) { return 0; }

std::int32_t GetDevModeSetting(const void* devmode, int id) {
  if (id < kFirstSetting || id > kLastSetting || !IsDriverDevMode(devmode)) return kUnset;
  bool rotated = Read16(devmode, kRotationFlagOffset) != 0;
  std::int32_t stored = Read32(devmode, kSettingsOffset + 4 * (id - kFirstSetting));
  switch (id) {
    case 300: return Read16(devmode, kPaperWidthOffset);
    case 301: return Read16(devmode, kPaperLengthOffset);
    case 302: return Read16(devmode, kPrintQualityOffset);
    case 303: return Read16(devmode, kYResolutionOffset);
    case 304:
      if (Read16(devmode, kOrientationOffset) == 2) return rotated ? 3 : 1;
      return rotated ? 2 : 0;
    case 305: return stored >= 32769 ? stored : Read16(devmode, kCopiesOffset);
    default: return stored;
  }
}

}  // namespace pella
