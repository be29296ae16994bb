// Capability and setting queries of the label application. All answers are i16 unless noted;
// offsets count from the start of the payload, whose length word stays as the caller wrote it.
#include "driver/commands/capability_queries.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/ddi/device_fonts.h"

namespace pella::driver {
namespace {

std::int32_t Value(DeviceState* state, int id) {
  return GetJobValue(state, id);
}
// A limit of 0 stands for the page's own size.
std::int32_t OrPage(std::int32_t value, std::int32_t page) {
  return value != 0 ? value : page;
}
// A style flag word of 0 on a printer that draws the element still offers the plain style.
std::int32_t StyleFlags(std::int32_t flags, bool enabled) {
  return flags == 0 && enabled ? 1 : flags;
}

// The extent block of boxes, lines, inverse areas and ellipses: 4 minimum width, 8 minimum
// height, 6 and 10 the maxima (the page size when 0).
void PutExtent(DeviceState* state, CommandPayload& p, int min_width, int max_width, int min_height,
               int max_height) {
  p.PutI16(4, Value(state, min_width));
  p.PutI16(8, Value(state, min_height));
  p.PutI16(6, OrPage(Value(state, max_width), Value(state, kParamPageWidth)));
  p.PutI16(10, OrPage(Value(state, max_height), Value(state, kParamPageHeight)));
}

// Cut and batch options by family: the label and the parameter whose value is reported.
struct CutterRow {
  const char* name;
  std::int16_t id;
  std::int16_t value_id;
};
struct CutterFamily {
  std::int32_t advanced_dlg;
  std::int32_t count;
  CutterRow rows[4];
};
constexpr CutterRow kCutter = {"Cutter", kParamCutter, kParamCutter};
constexpr CutterFamily kCutterFamilies[] = {
    {205, 2, {{"Batch Marker", 310, 310}, {"Batch Separator", 311, 310}}},
    {209,
     4,
     {kCutter,
      {"Pause Printer", 320, kParamPauseLabel},
      {"Material Feed", 383, 383},
      {"Feed with Cut", 384, 384}}},
    {237, 3, {kCutter, {"Cut Always", 374, 374}, {"Batch Separator", 385, 385}}},
    {241, 3, {kCutter, {"Batch", 370, 370}, {"Double Batch", 371, 371}}},
    {243, 3, {kCutter, {"Extend Label", 373, 373}, {"Extend and Cut", 374, 374}}},
    {245, 2, {kCutter, {"Extend and Cut", 383, 383}}},
};
constexpr std::int32_t kCutterRowBytes = 26;

// Printer-language names by BiDir type: the language and its family.
struct LanguageNames {
  const char* name;
  const char* family;
};
constexpr LanguageNames kLanguages[] = {
    {"", ""},
    {"SATENH", "SATEN"},
    {"SATENH", "SATEN"},
    {"ESIM", "ESIM"},
    {"DP", "DP"},
    {"DPOLD", "DPOLD"},
    {"IPL", "IPL"},
    {"SATMB", ""},
    {"IMJ", "IMJ"},
    {"IMJ2x", "IMJ"},
    {"CAB", "CAB"},
    {"CABAPL", "CAB"},
    {"SATGT", "SATGT"},
    {"ZPL", "ZPL"},
    {"DMX", "DMX"},
    {"EPL", "EPL"},
    {"SATMBI", "SATEN"},
    {"DOM", "DOM"},
    {"AVR", "AVR"},
    {"DMX2", "DMX"},
    {"MECTEC", "MECTEC"},
    {"MARKEMXML", "MARKEMXML"},
    {"ZPLKSK", "ZPLKSK"},
    {"SATMI2", "SATEN"},
};
// QueryFontCaps bits changed by a custom-font card.
constexpr std::int32_t kFontCapsPlain = 0x1;
constexpr std::int32_t kFontCapsInverse = 0x8;
constexpr std::int32_t kFontCapsCustomCard = 0x200;

// ---- Lists of the definition ----

constexpr std::int32_t kFormatRecordBytes = 52;  // i16 flag, char[16] name, i16 id, u8[32] bitmap
constexpr std::int32_t kPictureSlotBytes = 16;   // one terminated picture name
constexpr std::size_t kPictureNameLength = 15;

// The names of a picture list (the text before '|' of each row), one slot each, as far as the
// payload holds them; the number of pictures, 0 without payload.
std::int32_t ListPictureNames(const PictureList& pictures, CommandPayload& p) {
  if (!p.bytes) return 0;
  const std::int32_t count = pictures.entries ? pictures.count : 0;
  for (std::int32_t i = 0; i < count && i * kPictureSlotBytes < p.capacity; ++i) {
    const DateTimePicture& picture = pictures.entries[i];
    std::string_view text(picture.text, strnlen(picture.text, sizeof picture.text));
    text = text.substr(0, std::min(text.find('|'), kPictureNameLength));
    char name[kPictureSlotBytes] = {};
    text.copy(name, text.size());
    p.PutText(i * kPictureSlotBytes, name, kPictureSlotBytes);
  }
  return count;
}

// ---- Fonts ----

constexpr std::int32_t kFontNameAt = 4;
constexpr std::int32_t kLongFontForm = 128;  // payload length of the long answer
constexpr std::uint8_t kExpansionListEnd = 255;
constexpr std::int32_t kExpansionSlots = 15;

// Entries of a magnification list before its end mark.
std::int32_t ExpansionCount(const std::uint8_t* list) {
  std::int32_t n = 0;
  while (n < kExpansionSlots && list[n] != kExpansionListEnd) ++n;
  return n;
}

// ---- Barcode ratios and module widths ----

constexpr std::int32_t kRatioRows = 10;
constexpr std::int32_t kShortRowValues = 12;
constexpr std::int32_t kLongRowValues = 25;
constexpr std::int32_t kShortCountAt = 10, kShortRowsAt = 12, kShortRowBytes = 14;
constexpr std::int32_t kLongCountAt = 164, kLongRowsAt = 166, kLongRowBytes = 27;
constexpr std::int32_t kLongBarcodeForm = 436;     // payload length with the long rows
constexpr std::int32_t kBarcodeExtrasAfter = 163;  // payload lengths above this get 152-163
constexpr std::uint32_t kBarcodeNotationFlag = 0x200000;

// One ratio row as the query builds it: narrow and wide parts and up to 25 module widths.
struct RatioRow {
  std::uint8_t narrow = 0, wide = 0;
  std::uint8_t values[kLongRowValues] = {};
  std::int32_t count = 0;
};
struct RatioRows {
  RatioRow rows[kRatioRows];
  std::int32_t used = 0;
};

struct Ratio {
  std::uint8_t narrow, wide;
};
// Ratio rows by the ratio type of a barcode line (types 1-7).
constexpr Ratio kRatioPresets[7][7] = {
    {{1, 3}},                                                    // 1
    {{1, 2}},                                                    // 2
    {{2, 5}},                                                    // 3
    {{1, 2}, {1, 3}, {2, 5}},                                    // 4
    {{1, 2}, {1, 3}, {2, 5}},                                    // 5
    {{1, 2}, {1, 3}, {2, 5}},                                    // 6
    {{1, 2}, {1, 3}, {2, 5}, {3, 8}, {5, 13}, {4, 11}, {3, 7}},  // 7
};
constexpr std::int32_t kRatioPresetRows[7] = {1, 1, 1, 3, 3, 3, 7};
constexpr std::int32_t kRatioFromSizeTable = 8;

// Module widths a printer of PrinterType 980 offers for every ratio.
constexpr std::uint8_t kWidthsType980[] = {1, 2, 4, 6, 8, 10, 15, 20, 30, 40, 60, 99};

// The size tables of barcodes with ratio type 8: (ratio code, module width) in table order for
// each barcode id, one list at 203 dpi and one for other resolutions. Ratio codes: 1 is 1:3,
// 2 is 1:2, 3 is 2:5, 9 is 3:7.
struct SizeRow {
  std::uint8_t ratio_code, width;
};
constexpr std::size_t kSizeListRows = 12;  // a list ends at its first row of ratio code 0
struct SizeTableGroup {
  int ids[kSizeListRows];  // the barcode ids sharing the lists (0 ends them)
  SizeRow at_203[kSizeListRows];
  SizeRow other[kSizeListRows];
};
// clang-format off
constexpr SizeTableGroup kSizeTables[] = {
    //  ids                                          203 dpi / other resolutions
    {{1, 2, 3, 4, 39, 40, 41, 42, 43, 44, 45, 46},
     {{2, 2}, {2, 3}},
     {{2, 2}, {2, 4}}},
    {{5},
     {{3, 1}, {9, 1}, {2, 2}, {1, 2}, {3, 2}, {2, 3}, {1, 3}, {3, 3}, {1, 4}, {3, 6}, {1, 7}, {1, 21}},
     {{3, 2}, {9, 2}, {2, 3}, {1, 3}, {3, 3}, {1, 4}, {1, 6}, {3, 9}, {1, 10}, {1, 31}}},
    {{6, 33},
     {{1, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 4}, {3, 4}, {3, 5}},
     {{9, 1}, {1, 2}, {1, 3}, {3, 3}, {1, 4}, {9, 4}, {2, 6}}},
    {{10},
     {{3, 1}, {2, 2}, {1, 2}, {3, 2}, {3, 3}, {2, 4}, {1, 8}},
     {{9, 1}, {2, 3}, {1, 3}, {3, 3}, {2, 6}, {1, 12}}},
    {{11},
     {{1, 2}, {1, 3}, {1, 4}, {1, 5}},
     {{1, 3}, {1, 4}, {1, 6}, {1, 8}}},
    {{19},
     {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
     {{1, 3}, {1, 4}, {1, 6}, {1, 7}, {1, 9}}},
    {{30},
     {{3, 1}, {2, 3}, {2, 4}},
     {{9, 1}, {2, 4}, {2, 6}}},
    {{13, 14, 15, 16, 69},
     {{2, 10}},
     {{2, 10}}},
    {{28},
     {{2, 1}},
     {{2, 1}}},
};
// clang-format on
Ratio RatioOfCode(std::uint8_t code) {
  switch (code) {
    case 1:
      return {1, 3};
    case 2:
      return {1, 2};
    case 3:
      return {2, 5};
    case 9:
      return {3, 7};
    default:
      return {0, 0};
  }
}

// Ratio rows of the size table of a barcode id: each table row's module width is appended to
// the ratio row of its ratio (the first free row takes a new ratio), until ten rows are in use
// or a row holds twelve widths.
void FillRatiosFromSizeTable(RatioRows& out, int barcode_id, bool at_203_dpi) {
  for (const SizeTableGroup& group : kSizeTables) {
    if (std::find(std::begin(group.ids), std::end(group.ids), barcode_id) == std::end(group.ids))
      continue;
    for (const SizeRow& size : at_203_dpi ? group.at_203 : group.other) {
      if (size.ratio_code == 0) break;
      const Ratio ratio = RatioOfCode(size.ratio_code);
      RatioRow* row = nullptr;
      for (std::int32_t i = 0; i < out.used && !row; ++i)
        if (out.rows[i].narrow == ratio.narrow && out.rows[i].wide == ratio.wide)
          row = &out.rows[i];
      if (!row) {
        row = &out.rows[out.used++];
        row->narrow = ratio.narrow;
        row->wide = ratio.wide;
      }
      row->values[row->count++] = size.width;
      if (out.used == kRatioRows || row->count == kShortRowValues) return;
    }
    return;
  }
}

// The module widths of one ratio row (not for the size tables).
void FillRowWidths(DeviceState* state, const BarcodeEntry& entry, std::int32_t row_index,
                   RatioRow& row) {
  const std::int32_t printer_type = Value(state, kParamPrinterType);
  auto add = [&row](std::int32_t width) {
    if (row.count < kLongRowValues) row.values[row.count++] = static_cast<std::uint8_t>(width);
  };
  if (printer_type == 980) {
    for (std::uint8_t width : kWidthsType980) add(width);
  } else if (printer_type == 401) {
    const std::int32_t widest = row.wide == 2 ? 6 : row.wide == 3 ? 4 : row.wide == 5 ? 2 : 0;
    for (std::int32_t width = row.wide == 5 ? 1 : 2; width <= widest; ++width) add(width);
  } else {
    const bool qr = entry.barcode_id == kBarcodeQr || entry.barcode_id == kBarcodeMicroQr;
    if (qr && row_index != 0) return;
    const std::int32_t ratio = std::max<std::int32_t>(Value(state, kParamHDPIRatio), 1);
    for (std::int32_t width = std::max<std::int32_t>(entry.extras[0], 1); width <= entry.extras[1];
         ++width)
      if (width % ratio == 0) add(width);
  }
}

// Writes the rows: the short rows (12 widths) always, the long ones (25) in the long form.
void PutRatioRows(CommandPayload& p, const RatioRows& short_rows, const RatioRows& long_rows,
                  std::int32_t count) {
  const bool long_form = p.capacity >= kLongBarcodeForm;
  p.PutI16(kShortCountAt, count);
  if (long_form) p.PutI16(kLongCountAt, count);
  for (std::int32_t i = 0; i < kRatioRows; ++i) {
    const RatioRow& row = short_rows.rows[i];
    const std::uint8_t parts[2] = {row.narrow, row.wide};
    const std::int32_t at = kShortRowsAt + i * kShortRowBytes;
    p.PutBytes(at, parts, 2);
    p.PutBytes(at + 2, row.values, kShortRowValues);
    if (!long_form) continue;
    const std::int32_t long_at = kLongRowsAt + i * kLongRowBytes;
    p.PutBytes(long_at, parts, 2);
    p.PutBytes(long_at + 2, long_rows.rows[i].values, kLongRowValues);
  }
}
void PutByte(CommandPayload& p, std::int32_t at, std::uint32_t value) {
  const auto byte = static_cast<std::uint8_t>(value);
  p.PutBytes(at, &byte, 1);
}

// Two-dimensional symbologies: no ratios; rows 0-4 list the numbers of fields 4 to 5 and rows
// 5-9 those of fields 6 to 7, twelve (25) to a row.
std::int32_t DescribeTwoDimensionalBarcode(const BarcodeEntry& entry, CommandPayload& p) {
  if (entry.kind < 1 || entry.kind > 3) return -1;
  p.PutI16(4, entry.ranges[4]);
  p.PutI16(6, entry.ranges[5]);
  PutByte(p, 8, (entry.flags >> 4) & 15);
  PutByte(p, 9, 0);
  // The numbers of a pair of fields spread over five rows, per_row to a row, 0 past the last.
  auto spread = [&entry](std::int32_t per_row) {
    RatioRows rows;
    for (std::int32_t half = 0; half < 2; ++half) {
      const std::int64_t first = entry.ranges[2 * half], last = entry.ranges[2 * half + 1];
      for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t k = 0; k < per_row; ++k) {
          const std::int64_t value = first + r * per_row + k;
          rows.rows[half * 5 + r].values[k] = value <= last ? static_cast<std::uint8_t>(value) : 0;
        }
    }
    return rows;
  };
  PutRatioRows(p, spread(kShortRowValues), spread(kLongRowValues), kRatioRows);
  if (p.capacity > kBarcodeExtrasAfter) {
    p.PutI32(156, 0);
    p.PutI32(160, static_cast<std::int32_t>(entry.flags));
  }
  return 1;
}

// ---- Settings ----

enum SettingKind : std::int32_t {
  kSettingNone = 0,
  kSettingChoices = 1,
  kSettingNumber = 2,
  kSettingOrientation = 4,
};
constexpr std::int32_t kSettingTextLengthAt = 10;
constexpr std::int32_t kSettingTextAt = 42;
constexpr std::int32_t kSettingUnitAt = 18;
constexpr std::int32_t kDevmodeBytes = 1709;
// Distance of a job setting's field from the end of the device mode.
std::int32_t SettingDistance(int id) {
  return kDevmodeBytes - (kPdmSettings + 4 * (id - kJobSettingFirst));
}
constexpr std::int32_t kRotationDistance = kDevmodeBytes - kDevmodeRotationFlag;

// The value of setting 291, the horizontal unwind direction: 0 or 1 by the unwind mode and the
// handedness, inverted on a landscape page when the printer does not turn graphics itself.
std::int32_t UnwindDirection(DeviceState* state) {
  std::int32_t orientation = LoadI16(state->devmode + kDmOrientation);
  if (Value(state, kParamRotateOrient) & 1) orientation = orientation == 2 ? 1 : 2;
  const std::int32_t mode = Value(state, kParamHorzUAMode);
  const std::int32_t opposite = Value(state, kParamOppositeHanded);
  std::int32_t value =
      mode == 0 || (mode == 1 && opposite == 0) || ((mode == 2 || mode == 3) && opposite == 1) ? 0
                                                                                               : 1;
  if (orientation == 2 && Value(state, kParamHWRotGR) == 0) value = !value;
  return value;
}

// The first card slot that is usable (flag bit 2) or has no flags; 0 when none.
std::int32_t FirstUsableCardSlot(const PrinterDefinition* definition) {
  for (std::int32_t slot = 0; slot < kMemoryCardSlotCount; ++slot) {
    const std::int32_t flags = definition->memory_card_slots[slot].flags;
    if ((flags & 2) != 0 || flags == 0) return slot;
  }
  return 0;
}
constexpr std::int32_t kMaxListedExpansions = 12;

}  // namespace

std::int32_t QueryIncrementCaps(DeviceState* state, CommandPayload& p) {
  std::int32_t support = Value(state, kParamIncEnabled);
  if (Value(state, kParamPrinterType) == 500)
    support = Value(state, kParamNativeGr) != 0 ? 0 : Value(state, kParamSwitch5);
  p.PutI16(2, support);
  p.PutI16(4, Value(state, kParamIncMaxStep));
  p.PutI16(6, Value(state, kParamIncMaxCount));
  p.PutI16(8, Value(state, kParamIncMaxElements));
  p.PutI16(10, Value(state, kParamIncMaxLength));
  return 1;
}

std::int32_t QueryCutterCaps(DeviceState* state, CommandPayload& p) {
  p.PutI16(2, Value(state, kParamCutEnabled));
  p.PutI16(4, Value(state, kParamCutter));
  p.PutI16(6, Value(state, kParamCutMultiply));
  return 1;
}

std::int32_t QueryDrawMode(DeviceState* state, CommandPayload& p) {
  const std::int32_t mode = Value(state, kParamDrawMode);
  p.PutI16(2, mode == 1 || mode == 3 ? mode : mode == 4 ? 2 : 0);
  if (p.capacity > 5)
    p.PutI16(4, Value(state, kParamSendEmptyElements) == 1 || Value(state, kParamDownload) == 5);
  return 1;
}

std::int32_t QueryFontCaps(DeviceState* state, CommandPayload& p) {
  std::int32_t enabled = Value(state, kParamFntEnabled);
  // A custom-font card draws its fonts itself: without an inverse-on text it has no inverse
  // text (bit 3 off, bit 0 on), and bit 9 marks the card.
  const PrinterDefinition* d = state->definition;
  if (d && d->default_font_height != 0) {
    if (d->inverse_on[0] == '\0') enabled = (enabled & ~kFontCapsInverse) | kFontCapsPlain;
    enabled |= kFontCapsCustomCard;
  }
  p.PutI16(2, enabled);
  p.PutI16(4, Value(state, kParamFntHWInc));
  return 1;
}

std::int32_t QueryBarcodeCaps(DeviceState* state, CommandPayload& p) {
  p.PutI16(2, Value(state, kParamBarEnabled) != 0);
  p.PutI16(4, Value(state, kParamBarHWInc));
  p.PutI16(6, Value(state, kParamBarMaxCount));
  return 1;
}

std::int32_t QueryBoxCaps(DeviceState* state, CommandPayload& p) {
  const std::int32_t enabled =
      OrPage(Value(state, kParamBoxEnabled), Value(state, kParamLnEnabled));
  p.PutI16(2, enabled);
  PutExtent(state, p, kParamBoxMinWidth, kParamBoxMaxWidth, kParamBoxMinHeight, kParamBoxMaxHeight);
  p.PutI16(12, OrPage(Value(state, kParamBoxMaxThickX), Value(state, kParamPageWidth) / 2));
  p.PutI16(14, OrPage(Value(state, kParamBoxMaxThickY), Value(state, kParamPageHeight) / 2));
  if (p.capacity > 16) {
    p.PutI32(16, StyleFlags(Value(state, kParamLineStyleFlags), enabled != 0));
    p.PutI16(20, Value(state, kParamTransparentFill));
    p.PutI16(22, Value(state, kParamBoxSameThickness));
    p.PutI16(24, Value(state, kParamBoxMinRounded));
    p.PutI16(26, Value(state, kParamBoxMaxRounded));
    p.PutI32(28, StyleFlags(Value(state, kParamFillStyleFlags), enabled != 0));
  }
  return 1;
}

std::int32_t QueryLineCaps(DeviceState* state, CommandPayload& p) {
  const std::int32_t enabled = Value(state, kParamLnEnabled);
  p.PutI16(2, enabled);
  PutExtent(state, p, kParamLnMinWidth, kParamLnMaxWidth, kParamLnMinHeight, kParamLnMaxHeight);
  p.PutI16(12, OrPage(Value(state, kParamLnMaxThick), Value(state, kParamPageHeight) / 2));
  if (p.capacity > 14) {
    p.PutI32(14, StyleFlags(Value(state, kParamLineStyleFlags), enabled != 0));
    p.PutI16(18, Value(state, kParamTransparentFill));
  }
  return 1;
}

std::int32_t QueryInverseCaps(DeviceState* state, CommandPayload& p) {
  p.PutI16(2, Value(state, kParamInvEnabled));
  PutExtent(state, p, kParamInvMinWidth, kParamInvMaxWidth, kParamInvMinHeight, kParamInvMaxHeight);
  return 1;
}

std::int32_t QueryGraphicCaps(DeviceState* state, CommandPayload& p) {
  p.PutI16(2, Value(state, kParamGrEnabled));
  p.PutI16(4, Value(state, kParamGrMaxCount));
  return 1;
}

std::int32_t QueryEllipseCaps(DeviceState* state, CommandPayload& p) {
  const std::int32_t enabled = Value(state, kParamEllEnabled);
  p.PutI16(2, enabled);
  PutExtent(state, p, kParamEllMinWidth, kParamEllMaxWidth, kParamEllMinHeight, kParamEllMaxHeight);
  p.PutI16(12, OrPage(Value(state, kParamEllMaxThick), Value(state, kParamPageWidth) / 2));
  p.PutI32(14, StyleFlags(Value(state, kParamLineStyleFlags), enabled != 0));
  p.PutI16(18, Value(state, kParamTransparentFill));
  p.PutI32(20, StyleFlags(Value(state, kParamFillStyleFlags), enabled != 0));
  return 1;
}

std::int32_t QueryCopyCaps(DeviceState* state, CommandPayload& p) {
  p.PutI32(2, Value(state, kParamMaxCopies));
  if (p.capacity > 6) p.PutI16(6, 0);
  if (p.capacity > 8) {
    p.PutI16(8, Value(state, kParamExpEnabled));
    p.PutI16(10, Value(state, kParamNumColorsSide1) > 0);
    p.PutI16(12, Value(state, kParamNumColorsSide2) > 0);
    p.PutI16(14, Value(state, kParamRecallModes));
    p.PutI16(16, 0);
  }
  return 1;
}

std::int32_t ListCutterOptions(DeviceState* state, CommandPayload& p) {
  const std::int32_t dialog = Value(state, kParamAdvancedDlg);
  const CutterFamily* family = nullptr;
  for (const CutterFamily& f : kCutterFamilies)
    if (f.advanced_dlg == dialog) family = &f;
  const std::int32_t count = family ? family->count : Value(state, kParamCutEnabled) != 0 ? 1 : 0;
  if (!p.bytes) return count;
  const std::int32_t multiply = Value(state, kParamCutMultiply);
  for (std::int32_t i = 0; i < count; ++i) {
    const CutterRow& row = family ? family->rows[i] : kCutter;
    const std::int32_t at = i * kCutterRowBytes;
    p.PutI16(at, kCutterRowBytes);
    p.PutText(at + 2, row.name, 16);
    p.PutI16(at + 18, row.id == kParamCutter);
    p.PutI16(at + 20, row.id);
    p.PutI16(at + 22, Value(state, row.value_id));
    p.PutI16(at + 24, multiply);
  }
  return count;
}

std::int32_t QueryPrinterLanguage(DeviceState* state, CommandPayload& p) {
  std::int32_t type = Value(state, kParamBiDir);
  if (type == 12 && Value(state, kParamSwitch1) != 0) type = 2;
  p.PutI16(2, type);
  const LanguageNames& names = type > 0 && type < static_cast<std::int32_t>(std::size(kLanguages))
                                   ? kLanguages[type]
                                   : kLanguages[0];
  p.PutText(4, names.name, 8);
  p.PutText(12, names.family, 8);
  p.PutI16(20, GetInstallDefine111());  // the driver generation of the build
  p.PutI16(22, 1);
  p.PutI16(24, Value(state, kParamSupportSynchPrint));
  p.PutI16(26, 0);
  return 1;
}

std::int32_t GetColorSelections(DeviceState* state, CommandPayload& p) {
  const bool first = p.I16(2) == 0;
  const std::int32_t colors =
      std::clamp(Value(state, first ? kParamNumColorsSide1 : kParamNumColorsSide2), 0, 5);
  if (p.I16(4) == 0) {
    p.PutI16(4, colors);
    return 1;
  }
  const std::int32_t dialog = Value(state, kParamAdvancedDlg);
  if (dialog == 223 || dialog == 227) {
    p.PutI32(6, 0);
    p.PutI32(10, 255);
    return 1;
  }
  const int base = first ? kParamTCSel0 : kParamTCSel5;
  for (std::int32_t i = 0; i < colors; ++i) p.PutI32(6 + 4 * i, Value(state, base + i));
  return 1;
}

std::int32_t QueryPdf417Support(DeviceState* state, CommandPayload& p) {
  if (!p.bytes || p.I16(0) != 134 || p.capacity != 134) return 0;
  p.PutI16(4, p.I16(2) == kBarcodePdf417 && Value(state, kParamAdvancedDlg) == 201);
  return 1;
}

std::int32_t ListDefinitionRecords(DeviceState* state, CommandPayload& p) {
  const PrinterDefinition* definition = state->definition;
  const std::int32_t count = definition->format_tables ? definition->format_table_count : 0;
  if (!p.bytes) return count;
  for (std::int32_t i = 0; i < count && i * kFormatRecordBytes < p.capacity; ++i) {
    const FormatTable& table = definition->format_tables[i];
    const std::int32_t at = i * kFormatRecordBytes;
    p.PutI16(at, table.flag);
    p.PutBytes(at + 2, table.name, sizeof table.name);
    p.PutI16(at + 18, table.id);
    p.PutBytes(at + 20, table.bitmap, sizeof table.bitmap);
  }
  return count;
}

std::int32_t QueryFontByName(DeviceState* state, CommandPayload& p) {
  char name[kLongFontForm] = {};
  const auto* text = reinterpret_cast<const char*>(p.bytes + kFontNameAt);
  std::memcpy(name, text,
              strnlen(text, std::min<std::size_t>(p.capacity - kFontNameAt, sizeof name - 1)));
  const std::int32_t index = FindFontByName(state, name);
  const FontRecord* font = index > 0 ? GetFontRecordAt(state->definition, index - 1) : nullptr;
  if (!font) return -1;
  const bool card = font->memory_card_slot >= 0;
  const std::int32_t xy_independent = Value(state, card ? kParamMCFntXYIndep : kParamFntXYIndep);
  const std::int32_t hw_increments = Value(state, card ? kParamMCFntHWInc : kParamFntHWInc);
  const std::int32_t pitch_expands =
      Value(state, card ? kParamMCFntPitchExpands : kParamFntPitchExpands);
  const std::int32_t x_count = ExpansionCount(font->x_expansions);
  const std::int32_t y_count = ExpansionCount(font->y_expansions);
  p.PutI16(2, font->barcode_font_number >= 0 ? -1 : index);
  if (p.capacity < kLongFontForm) {
    p.PutI16(20, font->format_id);
    p.PutI16(22, xy_independent);
    p.PutI16(24, hw_increments);
    p.PutI16(26, font->vector_font);
    p.PutI16(28, x_count - 1);  // the index of the last valid magnification
    p.PutBytes(30, font->x_expansions, kExpansionSlots);
    p.PutI16(45, y_count - 1);
    p.PutBytes(47, font->y_expansions, kExpansionSlots);
    p.PutI16(62, font->min_pitch);
    p.PutI16(64, font->max_pitch);
    p.PutI16(66, pitch_expands);
    return 1;
  }
  // Heights of a font on a page turned by a quarter are measured across the printer's dots.
  const std::int32_t across = EffectiveOrientation(state) & 1 ? Value(state, kParamHDPIRatio) : 1;
  p.PutText(36, font->original_face, 32);
  p.PutI16(68, font->format_id);
  p.PutI16(70, card ? font->xy_independent : font->vector_font == 2 ? 0 : xy_independent);
  p.PutI16(72, hw_increments);
  p.PutI16(74, font->vector_font);
  p.PutI16(76, x_count);
  p.PutBytes(78, font->x_expansions, kExpansionSlots);
  p.PutI16(93, y_count);
  p.PutBytes(95, font->y_expansions, kExpansionSlots);
  p.PutI16(110, font->min_pitch);
  p.PutI16(112, font->max_pitch);
  p.PutI16(114, pitch_expands);
  p.PutI16(116, font->min_width);
  p.PutI16(118, font->min_height * across);
  p.PutI16(120, font->internal_leading * across);
  p.PutI16(122, font->unicode != 0 ? 0x1000 : 0);
  p.PutI16(124, card ? 1 : 0);
  return 1;
}

std::int32_t QueryBarcodeCapabilities(DeviceState* state, CommandPayload& p) {
  const std::int32_t id = p.I16(2);
  // Id -1 marks a disabled entry, never one to describe.
  const BarcodeEntry* entry = id > 0 ? FindBarcodeById(state->definition, id) : nullptr;
  if (!entry) return -1;
  if (id == kBarcodePdf417 || id == kBarcodeMicroPdf || id == kBarcodeDataMatrix ||
      id == kBarcodeMaxiCode)
    return DescribeTwoDimensionalBarcode(*entry, p);

  const std::uint32_t flags = entry->flags;
  p.PutI16(4, entry->numbers[1]);  // field 5
  p.PutI16(6, entry->numbers[0]);  // field 6
  PutByte(p, 8, (flags >> 4) & 15);
  PutByte(p, 9, (flags >> 2) & 3);
  RatioRows rows;
  const std::int32_t type = entry->ratio_preset;
  if (type == kRatioFromSizeTable) {
    FillRatiosFromSizeTable(rows, id, Value(state, kParamHDPI) == 203);
  } else if (type >= 1 && type <= 7) {
    rows.used = kRatioPresetRows[type - 1];
    for (std::int32_t i = 0; i < rows.used; ++i) {
      rows.rows[i].narrow = kRatioPresets[type - 1][i].narrow;
      rows.rows[i].wide = kRatioPresets[type - 1][i].wide;
      FillRowWidths(state, *entry, i, rows.rows[i]);
    }
  }
  const bool qr = id == kBarcodeQr || id == kBarcodeMicroQr;
  if (qr) {  // one row only
    rows.used = 1;
    for (std::int32_t i = 1; i < kRatioRows; ++i) rows.rows[i] = RatioRow{};
    if (type < 1 || type > 7) FillRowWidths(state, *entry, 0, rows.rows[0]);
  }
  PutRatioRows(p, rows, rows, rows.used);

  if (p.capacity > kBarcodeExtrasAfter) {
    const bool bit1 = flags & 0x2, bit12 = flags & 0x1000;
    p.PutI16(152, !bit1 && bit12 ? 17 : !bit1 && !bit12 ? 34 : bit1 && bit12 ? 51 : 0);
    p.PutI16(154, ((flags & 0x100) ? 1 : 0) + ((flags & 0x200) ? 2 : 0));
    p.PutI32(156, 0);
    const std::int32_t enabled = Value(state, kParamBarEnabled);
    const bool notation =
        (flags & 1) &&
        ((enabled >= 1 && enabled <= 6) || enabled == 9 || enabled == 11 || enabled == 16 ||
         enabled == 18 || enabled == 19 || enabled == 20 || enabled == 22 || enabled == 23);
    p.PutI32(160, static_cast<std::int32_t>(flags | (notation ? kBarcodeNotationFlag : 0)));
  }
  return 1;
}

std::int32_t QueryClockCaps(DeviceState* state, CommandPayload& p) {
  const PrinterDefinition* definition = state->definition;
  p.PutI16(2, Value(state, kParamClkEnabled));
  p.PutI16(4, definition->time_pictures.entries ? definition->time_pictures.count : 0);
  p.PutI16(6, definition->date_pictures.entries ? definition->date_pictures.count : 0);
  return 1;
}

std::int32_t ListTimePictures(DeviceState* state, CommandPayload& p) {
  return ListPictureNames(state->definition->time_pictures, p);
}

std::int32_t ListDatePictures(DeviceState* state, CommandPayload& p) {
  return ListPictureNames(state->definition->date_pictures, p);
}

std::int32_t QueryMemoryCardCaps(DeviceState* state, CommandPayload& p) {
  const PrinterDefinition* definition = state->definition;
  p.PutI16(2, Value(state, kParamMCFontEnabled) != 0);
  p.PutI16(4, Value(state, kParamMCGraphEnabled));
  p.PutI16(6, Value(state, kParamMCFontDel));
  p.PutI16(8, Value(state, kParamMCGraphDel));
  p.PutI16(10, Value(state, kParamMCCharLower));
  p.PutI16(12, Value(state, kParamMCCharUpper));
  p.PutI16(14, Value(state, kParamMCMaxFonts));
  p.PutI16(16, Value(state, kParamMCMaxGraphs));
  p.PutI16(18, Value(state, kParamMCHasStatus));
  std::int32_t usable = 0;
  for (const MemoryCardSlot& slot : definition->memory_card_slots) usable += (slot.flags & 2) != 0;
  p.PutI16(20, usable);
  p.PutI16(22, 1);
  p.PutI16(24, FirstUsableCardSlot(definition) + 1);
  return 1;
}

std::int32_t QueryMemoryCardExpansions(DeviceState* state, CommandPayload& p) {
  // The record holds twelve numbers in each list; a larger count is reported as twelve.
  const std::int32_t n = std::clamp(Value(state, kParamMCMaxExpansions), 0, kMaxListedExpansions);
  p.PutI16(2, Value(state, kParamMCGraphEnabled));
  for (std::int32_t list_at : {4, 30}) {
    p.PutI16(list_at, n);
    for (std::int32_t i = 0; i < n; ++i) p.PutI16(list_at + 2 + 2 * i, i + 1);
  }
  const std::int32_t rotations =
      ((Value(state, kParamMCRotFlag) << EffectiveOrientation(state)) & 0xF) | 0x10;
  p.PutI16(56, rotations);
  p.PutI16(58, Value(state, kParamMCHMirror));
  p.PutI16(60, Value(state, kParamMCVMirror));
  return 1;
}

std::int32_t DescribeSetting(DeviceState* state, CommandPayload& p) {
  const std::int32_t id = p.I16(2);
  // The caller's text buffer at 42, never beyond the record.
  const std::int32_t room =
      std::clamp<std::int32_t>(p.I16(kSettingTextLengthAt), 0, p.capacity - kSettingTextAt);
  char* text = reinterpret_cast<char*>(p.bytes + kSettingTextAt);
  const std::uint8_t cleared[8] = {};
  p.PutBytes(34, cleared, sizeof cleared);
  auto answer = [&](SettingKind kind, std::int32_t value, std::int32_t distance) {
    p.PutI16(4, kind);
    p.PutI32(12, value);
    p.PutI16(16, distance);
  };
  auto number = [&](std::int32_t value, std::int32_t distance) {
    p.PutI16(kSettingTextLengthAt, 0);
    answer(kSettingNumber, value, distance);
  };

  if (id == kParamDarkness || id == kParamSpeed) {
    char unit[kStringConstantSize] = {};
    if (id == kParamSpeed) GetJobStringConstant(state, unit, sizeof unit, kParamSpeedUnit);
    const int length = BuildChoiceList(state->definition, room > 0, text,
                                       static_cast<std::size_t>(room), nullptr, id);
    p.PutI16(kSettingTextLengthAt, length);
    p.PutText(kSettingUnitAt, unit, kChoiceUnitSize);
    answer(kSettingChoices, Value(state, id), SettingDistance(id));
  } else if ((id >= kParamSwitch1 && id <= kParamSwitch4) || id == kParamSwitch6) {
    char levels[kStringConstantSize] = {};
    const std::int32_t length =
        GetJobStringConstant(state, levels, sizeof levels, kParamMultiHeadDarkness);
    if (length + 1 <= room) {
      std::memcpy(text, levels, static_cast<std::size_t>(length) + 1);
      p.PutI16(kSettingTextLengthAt, length);
    } else {
      p.PutI16(kSettingTextLengthAt, length + 1);  // the size it needs
    }
    p.PutText(kSettingUnitAt, "", kChoiceUnitSize);
    answer(kSettingChoices, Value(state, id), SettingDistance(id));
  } else if (id == 251) {
    number(Value(state, kParamRotateOrient), 0);
  } else if (id == 219) {
    number(Value(state, kParamCutEnabled), 0);
  } else if (id == 497) {
    number(Value(state, kParamDitherType), 0);
  } else if (id == kParamOrientation) {
    p.PutI16(kSettingTextLengthAt, 0);
    answer(kSettingOrientation, LoadI16(state->devmode + kDevmodeRotationFlag), kRotationDistance);
  } else if (id == 291) {
    number(UnwindDirection(state), 0);
  } else if (id == kParamCutter || id == kParamBatchCut || id == kParamAdvancedCut) {
    number(Value(state, id), SettingDistance(id));
  } else if (id >= kStringConstantFirst && id <= kStringConstantLast) {
    p.PutI16(4, kSettingNone);
  } else if (id >= kCapabilityFirst && id <= kPrinterConstantLast) {
    number(Value(state, id), 0);
  } else {
    p.PutI16(4, kSettingNone);
  }
  return 1;
}

}  // namespace pella::driver
