// Page geometry in dots, the unprintable-area fitting, GDIINFO and DEVINFO.
#include "driver/core/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"

namespace pella::driver {
namespace {

constexpr std::int64_t kTenthsPerInch = 254;
constexpr std::int32_t kMicrometresPerInch = 25400;
// The device mode keeps the page's width and height in 16 bits, in dots after the conversion.
constexpr std::int32_t kMaxPageDots = INT16_MAX;

std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::int32_t RawSetting(const DeviceState* state, int id) {
  return GetDevModeSetting(state->devmode, id);
}

// 0.1 mm to dots: half a dot is added before truncating toward zero; printer type 860 rounds
// negative values away from zero as well.
std::int32_t TenthsToDots(std::int64_t value, std::int64_t dpi, bool symmetric) {
  std::int64_t product = value * dpi;
  std::int64_t half = symmetric && value < 0 ? -127 : 127;
  return Saturate((product + half) / kTenthsPerInch);
}

bool RoundsSymmetrically(DeviceState* state) {
  return GetJobValue(state, kParamPrinterType) == 860;
}

// The margins of the page as the engine sees it, by effective orientation.
struct Margins {
  std::int32_t left, right, top, bottom;
};

Margins MarginsForOrientation(const DeviceState* state, std::int32_t orientation) {
  std::int32_t l = RawSetting(state, kParamLeftMargin), r = RawSetting(state, kParamRightMargin);
  std::int32_t t = RawSetting(state, kParamTopMargin), b = RawSetting(state, kParamBottomMargin);
  switch (orientation) {
    case 0:
      return {l, r, t, b};
    case 1:
      return {t, b, r, l};
    case 2:
      return {r, l, b, t};
    case 3:
      return {b, t, l, r};
    default:
      return {0, 0, 0, 0};
  }
}

// Moves the excess of an extent over its maximum into its two margins by the printer's mode:
// 0 all into the second, 1 the first up to `fixed` and the rest into the second, 2 the same
// the other way round, 3 half each (the odd dot into the second). Returns what moved; other
// modes move nothing.
std::int64_t MoveExcessIntoMargins(std::int64_t excess, std::int32_t mode, std::int64_t fixed,
                                   std::int64_t* first, std::int64_t* second) {
  auto fill_then = [&](std::int64_t* filled, std::int64_t* rest) {
    std::int64_t left_over = excess;
    if (*filled < fixed) {
      std::int64_t moved = std::min(left_over, fixed - *filled);
      *filled += moved;
      left_over -= moved;
    }
    *rest += left_over;
  };
  switch (mode) {
    case 0:
      *second += excess;
      return excess;
    case 1:
      fill_then(first, second);
      return excess;
    case 2:
      fill_then(second, first);
      return excess;
    case 3:
      *first += excess / 2;
      *second += excess - excess / 2;
      return excess;
    default:
      return 0;
  }
}

// Fits one extent of the page: returns the extent after the move.
std::int64_t FitExtent(std::int64_t extent, std::int64_t maximum, std::int32_t mode,
                       std::int32_t fixed, std::int64_t* first, std::int64_t* second) {
  if (extent <= maximum) return extent;
  return extent - MoveExcessIntoMargins(extent - maximum, mode, fixed, first, second);
}

void FillLogFont(LOGFONTW* font, const char16_t* face, std::int32_t dpi, BYTE pitch_and_family) {
  *font = LOGFONTW{};
  font->lfHeight = Saturate(-(static_cast<std::int64_t>(dpi) * 10 + 36) / 72);
  font->lfWeight = 400;
  font->lfPitchAndFamily = pitch_and_family;
  for (int i = 0; face[i] && i < 31; ++i) font->lfFaceName[i] = face[i];
}

// Colours of a black-and-white thermal printer for the engine's halftoning (CIE x 10000).
constexpr COLORINFO kDeviceColors = {
    {6810, 3050, 0},      // Red
    {2260, 6550, 0},      // Green
    {1810, 500, 0},       // Blue
    {2000, 2450, 0},      // Cyan
    {5210, 2100, 0},      // Magenta
    {4750, 5100, 0},      // Yellow
    {3324, 3474, 10000},  // AlignmentWhite
    10000,                // RedGamma
    10000,                // GreenGamma
    10000,                // BlueGamma
    1422,                 // MagentaInCyanDye
    952,                  // YellowInCyanDye
    787,                  // CyanInMagentaDye
    495,                  // YellowInMagentaDye
    324,                  // CyanInYellowDye
    248,                  // MagentaInYellowDye
};

}  // namespace

void ConvertValueToDots(DeviceState* state, int id, std::int32_t value, std::int32_t dpi) {
  if (value == kUnset) value = GetJobValue(state, id);
  SetJobValue(state, id, TenthsToDots(value, dpi, RoundsSymmetrically(state)));
}

int ConvertPageToDots(DeviceState* state) {
  std::int32_t hdpi = RawSetting(state, kParamHDPI);
  std::int32_t vdpi = RawSetting(state, kParamVDPI);
  if (hdpi <= 0 || vdpi <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::int32_t orientation = EffectiveOrientation(state);
  bool landscape = (orientation & 1) != 0;
  std::int32_t along_width = landscape ? vdpi : hdpi;
  std::int32_t along_height = landscape ? hdpi : vdpi;
  std::int64_t width = RawSetting(state, landscape ? kParamPageHeight : kParamPageWidth);
  std::int64_t height = RawSetting(state, landscape ? kParamPageWidth : kParamPageHeight);
  Margins m = MarginsForOrientation(state, orientation);
  // The page between its margins, in 64 bits so that neither sizes nor margins wrap, held to
  // what the device mode can keep. Margins that leave no dot either way would have the job
  // drawn on nothing: the page is refused.
  bool symmetric = RoundsSymmetrically(state);
  std::int32_t printable_width = TenthsToDots(width - m.left - m.right, along_width, symmetric);
  std::int32_t printable_height = TenthsToDots(height - m.top - m.bottom, along_height, symmetric);
  if (printable_width <= 0 || printable_height <= 0) {
    SetLastError(ERROR_INVALID_FORM_SIZE);
    return 0;
  }
  printable_width = std::min(printable_width, kMaxPageDots);
  printable_height = std::min(printable_height, kMaxPageDots);
  state->paper_length = LoadI16(state->devmode + kDmPaperLength);
  state->paper_width = LoadI16(state->devmode + kDmPaperWidth);

  if (GetJobValue(state, kParamHDPIRatio) < 1) SetJobValue(state, kParamHDPIRatio, 1);
  if (GetJobValue(state, kParamVDPIRatio) < 1) SetJobValue(state, kParamVDPIRatio, 1);

  // The build can keep the card slot sizes in the job settings, in KB.
  if (ParseDecimal(GetInstallDefine(101)) >= 0) {
    for (int id = kParamMCSlotSize1; id <= kParamMCSlotSize4; ++id)
      SetJobValue(state, id, GetDefaultSetting(state->definition, id) / 1024);
  }

  // The longest label mixes constants and settings in 0.1 mm, so it is taken now, before any
  // of them turns into dots. It runs along the printer's feed, whose resolution is VDPI.
  std::int32_t longest = DevModeHasSettings(state->devmode)
                             ? MaxLabelHeight(state->definition, state->devmode)
                             : GetJobValue(state, kParamMaxHeight);
  state->max_label_height = TenthsToDots(longest, vdpi, symmetric);

  SetJobValue(state, kParamPageWidth, printable_width);
  SetJobValue(state, kParamPageHeight, printable_height);
  for (int id : {kParamMaxWidth, kParamMinWidth, kParamXOffset})
    ConvertValueToDots(state, id, kUnset, hdpi);
  for (int id : {kParamMaxHeight, kParamMinHeight, kParamYOffset})
    ConvertValueToDots(state, id, kUnset, vdpi);
  for (int id : {kParamFormEdge, kParamGapLen, kParamGapOffset, kParamPeelOff, kParamPaperOut,
                 kParamFormLength})
    ConvertValueToDots(state, id, kUnset, along_height);
  ConvertValueToDots(state, kParamLeftMargin, m.left, along_width);
  ConvertValueToDots(state, kParamRightMargin, m.right, along_width);
  ConvertValueToDots(state, kParamTopMargin, m.top, along_height);
  ConvertValueToDots(state, kParamBottomMargin, m.bottom, along_height);
  for (int id : {kParamUnit1, kParamUnit2, kParamUnit3, kParamUnit4, kParamUnit5, kParamUnit6,
                 kParamUnit7, kParamUnit8, kParamUnit9, kParamMaxHeightSpecial})
    ConvertValueToDots(state, id, kUnset, along_height);

  // The printer's rotation rules: bit 2 turns the page by 180 degrees, bit 1 swaps portrait and
  // landscape (the engine then sees the page across).
  std::int32_t rotate_orient = GetJobValue(state, kParamRotateOrient);
  if (rotate_orient == 0) return 1;
  std::uint8_t* flag = state->devmode + kDevmodeRotationFlag;
  if (rotate_orient & 2) StoreU16(flag, LoadI16(flag) != 0 ? 0 : 1);
  if (rotate_orient & 1) {
    bool rotated = LoadI16(flag) != 0;
    if (LoadI16(state->devmode + kDmOrientation) == 2)
      SetDevModeSetting(state->devmode, kParamOrientation, rotated ? 2 : 0);
    else
      SetDevModeSetting(state->devmode, kParamOrientation, rotated ? 3 : 1);
  }
  return 1;
}

int BuildGdiInfo(DeviceState* state, ULONG size, GDIINFO* info) {
  bool landscape = (EffectiveOrientation(state) & 1) != 0;
  if (GetJobValue(state, kParamRotateOrient) & 1) landscape = !landscape;
  std::int32_t hdpi = GetJobValue(state, kParamHDPI);
  std::int32_t vdpi = GetJobValue(state, kParamVDPI);
  if (hdpi <= 0 || vdpi <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::int32_t longest =
      state->max_label_height > 0 ? state->max_label_height : GetJobValue(state, kParamMaxHeight);
  std::int32_t dpi_x = landscape ? vdpi : hdpi;
  std::int32_t dpi_y = landscape ? hdpi : vdpi;
  std::int64_t max_width = landscape ? longest : GetJobValue(state, kParamMaxWidth);
  std::int64_t max_height = landscape ? GetJobValue(state, kParamMaxWidth) : longest;

  std::int64_t width = GetJobValue(state, kParamPageWidth);
  std::int64_t height = GetJobValue(state, kParamPageHeight);
  std::int64_t left = GetJobValue(state, kParamLeftMargin);
  std::int64_t right = GetJobValue(state, kParamRightMargin);
  std::int64_t top = GetJobValue(state, kParamTopMargin);
  std::int64_t bottom = GetJobValue(state, kParamBottomMargin);
  width = FitExtent(width, max_width, GetJobValue(state, kParamHorzUAMode),
                    GetJobValue(state, kParamFixedHorzUA), &left, &right);
  height = FitExtent(height, max_height, GetJobValue(state, kParamVertUAMode),
                     GetJobValue(state, kParamFixedVertUA), &top, &bottom);
  // A printer whose maximum leaves no dot of the page would draw it on nothing.
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_FORM_SIZE);
    return 0;
  }
  SetJobValue(state, kParamLeftMargin, Saturate(left));
  SetJobValue(state, kParamRightMargin, Saturate(right));
  SetJobValue(state, kParamTopMargin, Saturate(top));
  SetJobValue(state, kParamBottomMargin, Saturate(bottom));

  const std::uint8_t* devmode = state->devmode;
  std::int32_t print_quality = LoadI16(devmode + kDmPrintQuality);
  ULONG bits_per_pixel = LoadU32(devmode + kDmBitsPerPel);
  std::int32_t w = Saturate(width), h = Saturate(height);

  GDIINFO gdi{};
  gdi.ulVersion = GDIINFO_VERSION;
  gdi.ulTechnology = DT_RASPRINTER;
  gdi.ulHorzSize = static_cast<ULONG>(-MulDivLong(w, kMicrometresPerInch, dpi_x));
  gdi.ulVertSize = static_cast<ULONG>(-MulDivLong(h, kMicrometresPerInch, dpi_y));
  gdi.ulHorzRes = static_cast<ULONG>(w);
  gdi.ulVertRes = static_cast<ULONG>(h);
  gdi.cBitsPixel = bits_per_pixel;
  gdi.cPlanes = 1;
  gdi.ulNumColors = bits_per_pixel < 32 ? 1u << bits_per_pixel : 0;
  gdi.flRaster = 0;
  gdi.ulLogPixelsX = gdi.ulAspectX = static_cast<ULONG>(dpi_x);
  gdi.ulLogPixelsY = gdi.ulAspectY = static_cast<ULONG>(dpi_y);
  gdi.flTextCaps = TC_OP_CHARACTER | TC_OP_STROKE | TC_CR_90 | TC_SF_X_YINDEP | TC_RA_ABLE;
  if (GetJobValue(state, kParamUseVector) != 0)
    gdi.flTextCaps |= TC_SA_DOUBLE | TC_SA_INTEGER | TC_SA_CONTIN;
  gdi.ulDACRed = gdi.ulDACGreen = gdi.ulDACBlue = 6;
  gdi.ulAspectXY = static_cast<ULONG>(IntDiagonal(dpi_x, dpi_y));
  gdi.xStyleStep = gdi.yStyleStep = 1;
  gdi.denStyleStep = print_quality / 25;
  gdi.ptlPhysOffset = {Saturate(left), Saturate(top)};
  gdi.szlPhysSize = {Saturate(width + left + right), Saturate(height + top + bottom)};
  gdi.ulNumPalReg = 0;
  gdi.ciDevice = kDeviceColors;
  gdi.ulDevicePelsDPI = static_cast<ULONG>(print_quality);
  gdi.ulPrimaryOrder = 0;
  switch (GetJobValue(state, kParamDitherType)) {
    case 1:
      gdi.ulHTPatternSize = HT_PATSIZE_8x8;
      break;
    case 2:
      gdi.ulHTPatternSize = HT_PATSIZE_SUPERCELL;
      break;
    default:
      gdi.ulHTPatternSize = HT_PATSIZE_6x6_M;
      break;
  }
  gdi.ulHTOutputFormat = HT_FORMAT_1BPP;
  gdi.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  if (info) std::memcpy(info, &gdi, std::min<std::size_t>(size, sizeof gdi));
  return 1;
}

int BuildDevInfo(DeviceState* state, ULONG size, DEVINFO* info) {
  std::int32_t print_quality = LoadI16(state->devmode + kDmPrintQuality);
  DEVINFO dev{};
  dev.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                       GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;
  if (GetJobValue(state, kParamSpoolMode) == 0) dev.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  FillLogFont(&dev.lfDefaultFont, u"Courier", print_quality, FIXED_PITCH | FF_MODERN);
  FillLogFont(&dev.lfAnsiVarFont, u"Helvetica", print_quality, VARIABLE_PITCH | FF_SWISS);
  dev.lfAnsiFixFont = dev.lfDefaultFont;
  // The engine sees as many device fonts as there are faces in the face table.
  const PrinterDefinition* definition = state->definition;
  dev.cFonts = definition && definition->device_font_faces
                   ? static_cast<ULONG>(std::max(definition->resolution.device_font_count, 0))
                   : 0;
  dev.iDitherFormat = BMF_1BPP;
  dev.cxDither = dev.cyDither = 8;
  if (state->palette) EngDeletePalette(state->palette);
  ULONG colors[] = {0x000000, 0xFFFFFF};
  state->palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  if (!state->palette) return 0;
  dev.hpalDefault = state->palette;
  dev.flGraphicsCaps2 = 0;
  if (info) std::memcpy(info, &dev, std::min<std::size_t>(size, sizeof dev));
  return 1;
}

std::int32_t IntDiagonal(std::int32_t a, std::int32_t b) {
  std::int64_t x = std::llabs(static_cast<std::int64_t>(a));
  std::int64_t y = std::llabs(static_cast<std::int64_t>(b));
  if (x == 0) return Saturate(y);
  if (y == 0) return Saturate(x);
  if (x == y) return Saturate(x * 1414 / 1000);
  // The smallest r with r * r >= x * x + y * y; the sum fits in 63 bits.
  auto sum = static_cast<std::uint64_t>(x * x) + static_cast<std::uint64_t>(y * y);
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(sum)));
  while (r > 0 && r * r >= sum) --r;
  while (r * r < sum) ++r;
  return Saturate(static_cast<std::int64_t>(r));
}

std::int32_t MulDivLong(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return 0;
  double value = std::trunc(static_cast<double>(a) * b / c);
  return static_cast<std::int32_t>(std::clamp(value, double{INT32_MIN}, double{INT32_MAX}));
}

}  // namespace pella::driver
