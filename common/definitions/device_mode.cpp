// The driver's device mode: checks, checksum, trailer, job settings, card names, the default
// device mode of a definition, the merge of an application's device mode, the version copy and
// the conversion through the trailers. Every field is read and written at its offset and only
// inside the size the device mode declares.
#include "common/definitions/device_mode.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/memory_cards.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/resource_string_offset.h"
#include "common/definitions/stock_papers.h"
#include "common/util/crc.h"
#include "common/util/text.h"

namespace pella {

namespace {

constexpr int kHeaderSize = kDmDriverExtra + 2;  // bytes needed to know the declared size
constexpr int kTagSize = 4;
constexpr int kMinTrailerExtra = 29;  // private bytes a signature and trailer mode need
constexpr std::int32_t kUnset = kUnsetValue;

// Offsets inside block A (from its start) of the fields conversion and merging look at.
constexpr int kBlockAFamily = kPdmFamily - kPdmBlockAStart;
constexpr int kBlockAForcedMark = kPdmForcedMark - kPdmBlockAStart;

// Settings of the older 94-setting order that moved when settings were added.
constexpr int kOldSettingCount = 94;

// Models whose trailer carries the wide model class.
constexpr const char* kWideClassModels[] = {"SATO CX108", "SATO CX200", "SATO CX208", "SATO CX210",
                                            "SATO CX212", "SATO CT400", "SATO CT410", "SATO DR300"};

const std::uint8_t* Bytes(const void* devmode) {
  return static_cast<const std::uint8_t*>(devmode);
}
std::uint8_t* Bytes(void* devmode) {
  return static_cast<std::uint8_t*>(devmode);
}

std::uint16_t DmSize(const void* devmode) {
  return LoadU16(Bytes(devmode) + kDmSize);
}
std::uint16_t DmExtra(const void* devmode) {
  return LoadU16(Bytes(devmode) + kDmDriverExtra);
}
std::size_t PrivateEnd(const void* devmode) {
  return static_cast<std::size_t>(DmSize(devmode)) + DmExtra(devmode);
}

bool PublicFits(const void* devmode, int offset, int size) {
  return DevModePublicFieldFits(devmode, offset, size);
}

// The private part has this driver's layout: fixed offsets of the private fields apply.
bool HasDriverLayout(const void* devmode) {
  return devmode && HasPrivateDevMode(devmode) && DmExtra(devmode) == kPrivateDevModeSize;
}

// A trailer field `from_end` bytes before the end of a private part that holds it.
bool TrailerFits(const void* devmode, int from_end) {
  return HasPrivateDevMode(devmode) && DmExtra(devmode) >= from_end + kTagSize;
}
std::size_t FromEnd(const void* devmode, int from_end) {
  return PrivateEnd(devmode) - from_end;
}

std::int16_t TrailerI16(const void* devmode, int from_end) {
  return LoadI16(Bytes(devmode) + FromEnd(devmode, from_end));
}

bool IsLabelAppMode(std::int16_t mode, std::int16_t version) {
  if (mode == kDriverMode) return false;
  return mode == kLabelAppModeFixed || mode == kLabelAppModeVersionBase + version;
}

// Where the arrays before a trailer lie.
struct TrailerView {
  std::size_t end;  // one past the private part
  int settings_count;
  int name_count;
  int name_length;
  int block_a_length;
  std::size_t settings_start;
  std::size_t names_start;
  std::size_t block_a_start;
};

// Reads a trailer's counts and lengths and places the settings, names and block A before it.
// False when the private part is too short for the trailer, or a count or length is negative
// or places an array before the end of the PRNP tag.
bool LocateTrailer(const void* devmode, TrailerView* view) {
  if (!TrailerFits(devmode, kTrailerSize)) return false;
  TrailerView v{};
  v.end = PrivateEnd(devmode);
  v.settings_count = TrailerI16(devmode, kTrailerSettingsCount);
  v.name_count = TrailerI16(devmode, kTrailerNameCount);
  v.name_length = TrailerI16(devmode, kTrailerNameLength);
  v.block_a_length = TrailerI16(devmode, kTrailerBlockALength);
  if (v.settings_count < 0 || v.name_count < 0 || v.name_length < 0 || v.block_a_length < 0)
    return false;
  long long settings_start = static_cast<long long>(v.end) - kTrailerSize - 4LL * v.settings_count;
  long long names_start = settings_start - static_cast<long long>(v.name_count) * v.name_length;
  long long block_a_start = names_start - v.block_a_length;
  if (block_a_start < kPublicDevModeSize + kTagSize) return false;
  v.settings_start = static_cast<std::size_t>(settings_start);
  v.names_start = static_cast<std::size_t>(names_start);
  v.block_a_start = static_cast<std::size_t>(block_a_start);
  *view = v;
  return true;
}

std::int32_t TrailerSetting(const void* devmode, const TrailerView& view, int index) {
  return LoadI32(Bytes(devmode) + view.settings_start + 4 * static_cast<std::size_t>(index));
}
void SetTrailerSetting(void* devmode, const TrailerView& view, int index, std::int32_t value) {
  StoreU32(Bytes(devmode) + view.settings_start + 4 * static_cast<std::size_t>(index),
           static_cast<std::uint32_t>(value));
}

// The family a trailer's block A holds, 0 when block A is too short for it.
std::int16_t BlockAFamily(const void* devmode, const TrailerView& view) {
  if (view.block_a_length < kBlockAFamily + 2) return 0;
  return LoadI16(Bytes(devmode) + view.block_a_start + kBlockAFamily);
}

// Index in a source of `source_count` settings that target setting `target_index` takes: the
// same index, except for a source in the older 94-setting order.
int SourceSettingIndex(int target_index, int source_count) {
  if (source_count != kOldSettingCount) return target_index;
  int id = kJobSettingFirst + target_index;
  if (id >= kParamDefaultProduction && id <= kParamSwitch6) return target_index + 3;  // 380-383
  if (id >= kParamSwitch7 && id <= kParamCutterUsed) return target_index + 3;         // 384-390
  if (id >= kParamUnit6 && id <= kParamUnit8) return target_index - 11;               // 391-393
  return target_index;
}

// The CRC of the private part with the given 2-byte fields (ascending) taken as 0.
std::uint16_t PrivateCrc(const void* devmode, std::initializer_list<int> zeroed) {
  static const unsigned char kZeros[2] = {0, 0};
  const std::uint8_t* bytes = Bytes(devmode);
  std::size_t end = PrivateEnd(devmode);
  std::size_t position = kPublicDevModeSize;
  std::uint16_t crc = 0;
  for (int field : zeroed) {
    auto offset = static_cast<std::size_t>(field);
    crc = Crc16Ccitt(bytes + position, offset - position, crc);
    crc = Crc16Ccitt(kZeros, sizeof kZeros, crc);
    position = offset + 2;
  }
  return Crc16Ccitt(bytes + position, end - position, crc);
}

// The checksum can be computed and stored: the private part reaches the trailer mode.
bool ChecksumFits(const void* devmode) {
  return IsDriverDevModeVersion(devmode) && PrivateEnd(devmode) >= kPdmTrailerMode + 2;
}

// 1 when the stored checksum matches either form; *fresh receives the new form.
int ChecksumMatches(const void* devmode, std::uint16_t* fresh) {
  std::uint16_t stored = LoadU16(Bytes(devmode) + kPdmChecksum);
  std::uint16_t old_form = PrivateCrc(devmode, {kPdmChecksum});
  std::uint16_t new_form =
      PrivateCrc(devmode, {kPdmRotationFlag, kPdmLanguage, kPdmChecksum, kPdmTrailerMode});
  *fresh = new_form;
  return stored == new_form || stored == old_form ? 1 : 0;
}

// A copied or converted device mode is stamped only in the full layout: in any other the
// checksum's fields do not lie where the stamp would compute and write them.
void StampConverted(void* devmode) {
  if (IsDriverDevMode(devmode)) StampDevModeChecksum(devmode);
}

// A memory-card name kept in the device mode follows the one rule every card path is built by
// (IsPlainCardName); `name` holds `length` characters and a NUL.
bool IsStoredCardName(const char* name, std::size_t length) {
  return length == 0 || IsPlainCardName(name);
}

void StoreWideText(std::uint8_t* field, const char16_t* text, int max_units) {
  int n = 0;
  if (text)
    for (; n < max_units && text[n]; ++n) StoreU16(field + 2 * n, text[n]);
  StoreU16(field + 2 * n, 0);
}

std::int16_t ModelClass(const std::uint8_t* model_name) {
  char name[kTrailerModelNameSize + 1] = {};
  std::memcpy(name, model_name, kTrailerModelNameSize);
  for (const char* wide : kWideClassModels)
    if (EqualsNoCase(name, wide)) return kModelClassWide;
  return kModelClassDefault;
}

}  // namespace

// ---- Size and kind ----

bool DevModeFitsBuffer(const void* devmode, std::size_t size) {
  return devmode && size >= kHeaderSize && PrivateEnd(devmode) <= size;
}

std::size_t DevModeTotalSize(const void* devmode) {
  return devmode ? PrivateEnd(devmode) : 0;
}

bool DevModePublicFieldFits(const void* devmode, int offset, int size) {
  return devmode && offset + size <= DmSize(devmode);
}

int HasPrivateDevMode(const void* devmode) {
  if (!devmode || DmSize(devmode) != kPublicDevModeSize || DmExtra(devmode) <= 3) return 0;
  return std::memcmp(Bytes(devmode) + kPdmTag, "PRNP", kTagSize) == 0 ? 1 : 0;
}

int IsDriverDevModeVersion(const void* devmode) {
  if (!devmode) return 0;
  if (LoadU16(Bytes(devmode) + kDmSpecVersion) != kDevModeSpecVersion) return 0;
  if (LoadU16(Bytes(devmode) + kDmDriverVersion) != kDevModeDriverVersion) return 0;
  return HasPrivateDevMode(devmode);
}

int IsDriverDevMode(const void* devmode) {
  return IsDriverDevModeVersion(devmode) && DmExtra(devmode) == kPrivateDevModeSize ? 1 : 0;
}

int HasLabelAppSignature(const void* devmode) {
  if (!HasPrivateDevMode(devmode) || DmExtra(devmode) < kMinTrailerExtra) return 0;
  const std::uint8_t* signature = Bytes(devmode) + FromEnd(devmode, kTrailerSignature);
  return std::memcmp(signature, kLabelAppSignature1, kSignatureSize) == 0 ||
                 std::memcmp(signature, kLabelAppSignature2, kSignatureSize) == 0
             ? 1
             : 0;
}

int IsLabelAppDevMode(const void* devmode) {
  if (!HasPrivateDevMode(devmode) || DmExtra(devmode) < kMinTrailerExtra) return 0;
  const std::uint8_t* signature = Bytes(devmode) + FromEnd(devmode, kTrailerSignature);
  if (std::memcmp(signature, kLabelAppSignature1, kSignatureSize) != 0) return 0;
  return IsLabelAppMode(TrailerI16(devmode, kTrailerMode), TrailerI16(devmode, kTrailerVersion))
             ? 1
             : 0;
}

int DevModeVersionFromSize(const void* devmode) {
  if (!devmode) return 0;
  switch (DmSize(devmode)) {
    case 188:
      return 0x320;
    case 212:
      return 0x400;
    case 220:
      return 0x401;
    default:
      return LoadU16(Bytes(devmode) + kDmSpecVersion);
  }
}

bool DevModeHasSettings(const void* devmode) {
  return HasDriverLayout(devmode);
}

// ---- Checksum ----

int StampDevModeChecksum(void* devmode) {
  if (!ChecksumFits(devmode)) return 0;
  std::uint16_t fresh = 0;
  int matched = ChecksumMatches(devmode, &fresh);
  StoreU16(Bytes(devmode) + kPdmChecksum, fresh);
  return matched;
}

int CheckDevModeChecksum(const void* devmode) {
  if (!ChecksumFits(devmode)) return 0;
  std::uint16_t fresh = 0;
  return ChecksumMatches(devmode, &fresh);
}

int IsPrivateDevModeValid(const void* devmode) {
  if (!devmode) return 0;
  if (HasPrivateDevMode(devmode) && DmExtra(devmode) >= kMinTrailerExtra &&
      IsLabelAppMode(TrailerI16(devmode, kTrailerMode), TrailerI16(devmode, kTrailerVersion)))
    return 1;
  return CheckDevModeChecksum(devmode);
}

// ---- Trailer ----

int InitPrivateDevModeTrailer(void* devmode) {
  if (!HasDriverLayout(devmode)) return 0;
  std::uint8_t* b = Bytes(devmode);
  StoreU16(b + kPdmAlwaysFour, 4);
  StoreU16(b + kPdmLanguage, static_cast<std::uint16_t>(-1));
  std::uint8_t* trailer = b + kPdmTrailer;
  StoreU16(trailer + 0, kDevModeSettingCount);
  StoreU16(trailer + 2, kDevModeCardSlots);
  StoreU16(trailer + 4, kDevModeCardNameSize);
  StoreU16(trailer + 6, kPdmBlockALength);
  std::uint8_t* end = b + kDriverDevModeSize;
  StoreU16(end - kTrailerMarker, kTrailerMarkerValue);
  std::memcpy(end - kTrailerTag, "TPMR", kTagSize);
  StoreU16(end - kTrailerMode, kDriverMode);
  StoreU16(end - kTrailerVersion, kTrailerVersionValue);
  StoreU16(end - kTrailerModelClass, ModelClass(end - kTrailerModelName));
  std::memcpy(end - kTrailerSignature, kLabelAppSignature1, kSignatureSize);
  return 1;
}

// ---- Job settings ----

std::int32_t GetDevModeSetting(const void* devmode, int id) {
  if (!devmode) return kUnset;
  const std::uint8_t* b = Bytes(devmode);
  auto public16 = [&](int offset) -> std::int32_t {
    return PublicFits(devmode, offset, 2) ? LoadI16(b + offset) : kUnset;
  };
  auto stored = [&](int setting) -> std::int32_t {
    return HasDriverLayout(devmode) ? LoadI32(b + kPdmSettings + 4 * (setting - kJobSettingFirst))
                                    : kUnset;
  };
  switch (id) {
    case kParamPageWidth:
      return public16(kDmPaperWidth);
    case kParamPageHeight:
      return public16(kDmPaperLength);
    case kParamHDPI:
      return public16(kDmPrintQuality);
    case kParamVDPI:
      return public16(kDmYResolution);
    case kParamOrientation: {
      if (!PublicFits(devmode, kDmOrientation, 2)) return kUnset;
      bool rotated = HasDriverLayout(devmode) && LoadI16(b + kPdmRotationFlag) != 0;
      if (LoadI16(b + kDmOrientation) == 2) return rotated ? 3 : 1;
      return rotated ? 2 : 0;
    }
    case kParamQuantity: {
      std::int32_t value = stored(id);
      if (value != kUnset && value >= 32769) return value;
      return public16(kDmCopies);
    }
    case kParamDefaultModule:
      return FindDevModeSlotByType(devmode, 12);
    case kParamMemorySize: {
      int slot = FindDevModeSlotByType(devmode, 8);
      if (slot == 4) {
        std::int32_t smallest = 9999999;
        for (int i = 0; i < kDevModeCardSlots; ++i) {
          std::int32_t size = stored(kParamMCSlotSize1 + i);
          if (size > 0 && size < smallest) smallest = size;
        }
        return smallest;
      }
      if (slot == -1 && ParseDecimal(GetInstallDefine(101)) > 0) slot = 0;
      return slot == -1 ? 0 : stored(kParamMCSlotSize1 + slot);
    }
    case kParamOverlay:
      return FindDevModeSlotByType(devmode, 16) >= 0 ? 1 : 0;
    default:
      if (id > kParamQuantity && id <= kJobSettingLast) return stored(id);
      return kUnset;
  }
}

void SetDevModeSetting(void* devmode, int id, std::int32_t value) {
  if (!devmode || id < kJobSettingFirst || id > kJobSettingLast) return;
  std::uint8_t* b = Bytes(devmode);
  bool layout = HasDriverLayout(devmode);
  if (layout)
    StoreU32(b + kPdmSettings + 4 * (id - kJobSettingFirst), static_cast<std::uint32_t>(value));
  auto public16 = [&](int offset, std::int32_t field) {
    if (PublicFits(devmode, offset, 2)) StoreU16(b + offset, static_cast<std::uint32_t>(field));
  };
  switch (id) {
    case kParamPageWidth:
      public16(kDmPaperWidth, value);
      break;
    case kParamPageHeight:
      public16(kDmPaperLength, value);
      break;
    case kParamHDPI:
      public16(kDmPrintQuality, value);
      break;
    case kParamVDPI:
      public16(kDmYResolution, value);
      break;
    case kParamOrientation:
      public16(kDmOrientation, (value & 1) ? 2 : 1);
      if (layout) StoreU16(b + kPdmRotationFlag, value > 1 ? 1 : 0);
      break;
    case kParamQuantity:
      public16(kDmCopies, value);
      break;
    default:
      break;
  }
}

void CopyDevModeSetting(void* target, const void* source, int id) {
  SetDevModeSetting(target, id, GetDevModeSetting(source, id));
}

int FindDevModeSlotByType(const void* devmode, std::int32_t mask) {
  if (!HasDriverLayout(devmode)) return -1;
  if ((mask & 8) && GetDevModeSetting(devmode, kParamDefaultProduction) != 0) return 4;
  for (int slot = 0; slot < kDevModeCardSlots; ++slot)
    if (GetDevModeSetting(devmode, kParamMCSlotType1 + slot) & mask) return slot;
  return -1;
}

// ---- Memory-card file names ----

int GetDevModeCardName(const void* devmode, int slot, char* buffer, std::size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = '\0';
  if (!HasDriverLayout(devmode) || slot < 0 || slot >= kDevModeCardSlots) return 0;
  const auto* name =
      reinterpret_cast<const char*>(Bytes(devmode) + kPdmCardNames + kDevModeCardNameSize * slot);
  const void* nul = std::memchr(name, '\0', kDevModeCardNameSize);
  if (!nul) return 0;
  auto length = static_cast<std::size_t>(static_cast<const char*>(nul) - name);
  if (length >= capacity || !IsStoredCardName(name, length)) return 0;
  std::memcpy(buffer, name, length + 1);
  return static_cast<int>(length);
}

int SetDevModeCardName(void* devmode, int slot, const char* name) {
  if (!HasDriverLayout(devmode) || slot < 0 || slot >= kDevModeCardSlots || !name) return 0;
  std::size_t length = strnlen(name, kDevModeCardNameSize);
  if (length >= kDevModeCardNameSize || !IsStoredCardName(name, length)) return 0;
  std::uint8_t* field = Bytes(devmode) + kPdmCardNames + kDevModeCardNameSize * slot;
  std::memset(field, 0, kDevModeCardNameSize);
  std::memcpy(field, name, length);
  return 1;
}

// ---- Building, merging, copying ----

int BuildDefaultDevMode(void* buffer, const WCHAR* device_name,
                        const PrinterDefinition* definition) {
  if (!buffer) return 0;
  std::uint8_t* b = Bytes(buffer);
  std::memset(b, 0, kDriverDevModeSize);
  StoreU16(b + kDmSpecVersion, kDevModeSpecVersion);
  StoreU16(b + kDmDriverVersion, kDevModeDriverVersion);
  StoreU16(b + kDmSize, kPublicDevModeSize);
  StoreU16(b + kDmDriverExtra, kPrivateDevModeSize);
  std::memcpy(b + kPdmTag, "PRNP", kTagSize);
  for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id)
    SetDevModeSetting(b, id, GetDefaultSetting(definition, id));

  // The name keeps a NUL inside its 32 units, so no reader runs past it.
  StoreWideText(b + kDmDeviceName, device_name, kDmNameChars - 1);
  if (definition) {
    std::size_t length = strnlen(definition->model_name, kTrailerModelNameSize - 1);
    std::memcpy(b + kDriverDevModeSize - kTrailerModelName, definition->model_name, length);
  }
  StoreU32(b + kDmFields, kDefaultDevModeFields);
  StoreU16(b + kDmColor, 1);
  StoreU16(b + kDmDuplex, 1);
  StoreU16(b + kDmTTOption, 1);
  StoreU16(b + kDmDefaultSource, 4);
  StoreU16(b + kDmPaperSize, kUserDefinedPaperCode);
  StoreWideText(b + kDmFormName, u"User defined", kDmNameChars - 1);
  StoreU32(b + kDmBitsPerPel, 1);

  InitPrivateDevModeTrailer(b);
  std::int32_t bidirectional = GetPrinterConstant(definition, kParamBiDir);
  if (bidirectional == 12 && GetDevModeSetting(b, kParamSwitch1) != 0) bidirectional = 2;
  StoreU16(b + kPdmFamily,
           static_cast<std::uint32_t>(GetPrinterConstant(definition, kParamAdvancedDlg)));
  StoreU16(b + kPdmBidirectional, static_cast<std::uint32_t>(bidirectional));
  StoreU16(b + kPdmForcedMark, 0);
  StampDevModeChecksum(b);
  return 1;
}

int MergeDevMode(void* target, const void* source, HANDLE printer,
                 const PrinterDefinition* definition) {
  if (!target || !source || !definition) return 1;
  if (LoadU16(Bytes(source) + kDmDriverVersion) != kDevModeDriverVersion ||
      LoadU16(Bytes(source) + kDmSpecVersion) != kDevModeSpecVersion ||
      DmSize(source) != kPublicDevModeSize || !IsDriverDevMode(target))
    return 1;
  std::uint8_t* t = Bytes(target);
  bool is_signed = HasLabelAppSignature(source) != 0;

  // The work copy takes the source's public fields and converted settings, then its paper.
  DriverDevmode work;
  std::memcpy(work.bytes, t, kDriverDevModeSize);
  CopyDevMode(source, work.bytes, 0);
  SelectDevModePaper(printer, definition, work.bytes, nullptr, 1);
  const std::uint8_t* w = work.bytes;

  std::int16_t family = LoadI16(t + kPdmFamily);
  std::int16_t bidirectional = LoadI16(t + kPdmBidirectional);
  // The signed source's settings come first, so that the limits below hold over them.
  if (is_signed) std::memcpy(t + kPdmTag, w + kPdmTag, kPrivateDevModeSize);
  std::memcpy(t + kPdmTag, "PRNP", kTagSize);

  std::uint32_t fields = LoadU32(w + kDmFields);
  StoreU32(t + kDmFields, fields);
  if (fields & DM_PAPERWIDTH) StoreU16(t + kDmPaperWidth, LoadU16(w + kDmPaperWidth));
  if (fields & DM_PAPERLENGTH) StoreU16(t + kDmPaperLength, LoadU16(w + kDmPaperLength));
  if (fields & DM_PAPERSIZE) StoreU16(t + kDmPaperSize, LoadU16(w + kDmPaperSize));
  if (fields & DM_FORMNAME) std::memcpy(t + kDmFormName, w + kDmFormName, 2 * kDmNameChars);
  if (fields & DM_ORIENTATION) {
    std::int16_t orientation = LoadI16(w + kDmOrientation);
    if (orientation == 1 || orientation == 2)
      StoreU16(t + kDmOrientation, orientation);
    else
      SetDevModeSetting(t, kParamOrientation, 1);
  }
  if (fields & DM_COPIES) {
    std::uint16_t copies = LoadU16(w + kDmCopies);
    std::int32_t most = GetPrinterConstant(definition, kParamMaxCopies);
    if (copies < 1)
      SetDevModeSetting(t, kParamQuantity, 1);
    else if (most > 0 && copies > most)
      SetDevModeSetting(t, kParamQuantity, most);
    else if (is_signed)
      CopyDevModeSetting(t, w, kParamQuantity);
  }
  if (fields & DM_PRINTQUALITY)
    SetDevModeSetting(t, kParamHDPI, GetDefaultSetting(definition, kParamHDPI));
  if (fields & DM_YRESOLUTION)
    SetDevModeSetting(t, kParamVDPI, GetDefaultSetting(definition, kParamVDPI));
  if (fields & DM_COLOR) StoreU16(t + kDmColor, 1);
  if (fields & DM_DEFAULTSOURCE) StoreU16(t + kDmDefaultSource, 4);
  if (fields & DM_TTOPTION) StoreU16(t + kDmTTOption, 1);
  if (fields & DM_BITSPERPEL) StoreU32(t + kDmBitsPerPel, 1);

  // Device modes from before the margins existed carry none.
  if (TrailerFits(source, kTrailerSize) && TrailerI16(source, kTrailerSettingsCount) < 90)
    for (int id = kParamLeftMargin; id <= kParamBottomMargin; ++id) SetDevModeSetting(t, id, 0);

  StoreU16(t + kPdmFamily, static_cast<std::uint16_t>(family));
  StoreU16(t + kPdmBidirectional, static_cast<std::uint16_t>(bidirectional));
  TrailerView view{};
  if (is_signed && LocateTrailer(source, &view) && view.block_a_length >= kBlockAForcedMark + 2)
    StoreU16(t + kPdmForcedMark, LoadU16(Bytes(source) + view.block_a_start + kBlockAForcedMark));
  StampDevModeChecksum(t);
  return 1;
}

int CopyDevMode(const void* source, void* target, int raw_copy) {
  if (!source || !target) return -1;
  if (DevModeVersionFromSize(source) == 0 || DevModeVersionFromSize(target) == 0) return -1;
  // A public part too short for its own sizes is no DEVMODE of any version.
  if (DmSize(source) < kHeaderSize || DmSize(target) < kHeaderSize) return -1;
  std::uint8_t* t = Bytes(target);
  std::uint16_t driver_version = LoadU16(t + kDmDriverVersion);
  std::uint16_t size = DmSize(target);
  std::uint16_t extra = DmExtra(target);
  std::size_t count = std::min(DmSize(source), size);
  std::memmove(t, Bytes(source), count);
  StoreU16(t + kDmDriverVersion, driver_version);
  StoreU16(t + kDmSize, size);
  StoreU16(t + kDmDriverExtra, extra);
  StoreU16(t + kDmSpecVersion, static_cast<std::uint32_t>(DevModeVersionFromSize(t)));
  if (HasLabelAppSignature(source) && !ConvertPrivateDevMode(source, target) && raw_copy) {
    std::size_t private_count = std::min(DmExtra(source), extra);
    std::memmove(t + size, Bytes(source) + DmSize(source), private_count);
  }
  StampConverted(target);
  return static_cast<int>(count);
}

int ConvertPrivateDevMode(const void* source, void* target) {
  if (!source || !target) return 0;
  // 1. Both signed; the mode goes over.
  if (!HasLabelAppSignature(source) || !HasLabelAppSignature(target)) return 0;
  const std::uint8_t* s = Bytes(source);
  std::uint8_t* t = Bytes(target);
  StoreU16(t + FromEnd(target, kTrailerMode), LoadU16(s + FromEnd(source, kTrailerMode)));
  // 2. Both trailers tagged, equal markers; the rotation flag goes over.
  if (std::memcmp(s + FromEnd(source, kTrailerTag), "TPMR", kTagSize) != 0 ||
      std::memcmp(t + FromEnd(target, kTrailerTag), "TPMR", kTagSize) != 0 ||
      TrailerI16(source, kTrailerMarker) != TrailerI16(target, kTrailerMarker))
    return 0;
  StoreU16(t + kPdmRotationFlag, LoadU16(s + kPdmRotationFlag));
  // 3. Trailers that fit their device modes, of the same model.
  TrailerView from{}, to{};
  if (!LocateTrailer(source, &from) || !LocateTrailer(target, &to)) return 0;
  const auto* source_model = reinterpret_cast<const char*>(s + FromEnd(source, kTrailerModelName));
  const auto* target_model = reinterpret_cast<const char*>(t + FromEnd(target, kTrailerModelName));
  if (std::strncmp(source_model, target_model, kTrailerModelNameSize) != 0) return 0;

  // 4. The settings, remapped from the older order.
  int count = std::min(from.settings_count, to.settings_count);
  for (int i = 0; i < count; ++i) {
    int index = SourceSettingIndex(i, from.settings_count);
    if (index < from.settings_count) SetTrailerSetting(t, to, i, TrailerSetting(s, from, index));
  }
  auto has = [](const TrailerView& view, int id) {
    return id - kJobSettingFirst < view.settings_count;
  };
  auto setting = [](const void* devmode, const TrailerView& view, int id) {
    return TrailerSetting(devmode, view, id - kJobSettingFirst);
  };
  // 5., 6. Settings that older versions kept elsewhere.
  std::int16_t target_family = BlockAFamily(t, to);
  if (from.settings_count < 97 && target_family == 209 && has(from, kParamGapOffset) &&
      has(to, kParamSwitch9) && setting(s, from, kParamGapOffset) != 0)
    SetTrailerSetting(t, to, kParamSwitch9 - kJobSettingFirst, 1);
  if (from.settings_count <= 97 && target_family == 238 && has(from, kParamCutterTime) &&
      has(to, kParamCutterTime))
    SetTrailerSetting(
        t, to, kParamCutterTime - kJobSettingFirst,
        static_cast<std::int32_t>(std::clamp<std::int64_t>(
            std::int64_t{setting(s, from, kParamCutterTime)} * 10, INT32_MIN, INT32_MAX)));
  // 7. The memory-card names, each ending in a NUL.
  if (to.name_length > 0) {
    int names = std::min(from.name_count, to.name_count);
    auto length = static_cast<std::size_t>(std::min(from.name_length, to.name_length));
    for (int i = 0; i < names; ++i) {
      std::uint8_t* name = t + to.names_start + static_cast<std::size_t>(i) * to.name_length;
      std::memmove(name, s + from.names_start + static_cast<std::size_t>(i) * from.name_length,
                   length);
      name[to.name_length - 1] = 0;
    }
  }
  // 8. Block A.
  std::memmove(t + to.block_a_start, s + from.block_a_start,
               static_cast<std::size_t>(std::min(from.block_a_length, to.block_a_length)));
  // 9.
  StampConverted(target);
  return 1;
}

std::int16_t GetDevModeForcedMark(const void* devmode) {
  if (!HasPrivateDevMode(devmode) || PrivateEnd(devmode) < kPdmForcedMark + 2) return 0;
  return LoadI16(Bytes(devmode) + kPdmForcedMark);
}

void ApplyDevModeLanguage(const void* devmode) {
  if (!devmode || !HasPrivateDevMode(devmode) || DmExtra(devmode) < kMinTrailerExtra) return;
  std::int16_t version = TrailerI16(devmode, kTrailerVersion);
  std::int16_t language = LoadI16(Bytes(devmode) + kPdmLanguage);
  if (version % 100 > 6 && language > 0)
    SetResourceStringOffset(language == 1 ? 0 : language * 1000);
}

}  // namespace pella
