// Capability and setting queries of the label application. All answers are i16 unless noted;
// offsets count from the start of the payload, whose length word stays as the caller wrote it.
#include "driver/commands/capability_queries.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"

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
constexpr std::int32_t kDriverGeneration = 2;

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
  p.PutI16(2, Value(state, kParamFntEnabled));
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
  p.PutI16(20, kDriverGeneration);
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

}  // namespace pella::driver
