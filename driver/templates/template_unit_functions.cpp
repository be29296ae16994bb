// Template functions for printer units and barcodes: dots converted into each printer's units
// (UX, UY, UROUND), the reference point of a barcode (PTXX, PTXY), the bar height without the
// readable line (BarHeight) and the size codes of barcode widths and ratios (MonarchRatio,
// MonarchRatio2D).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/job_values.h"
#include "driver/templates/box_coordinates.h"
#include "driver/templates/template_functions.h"

namespace pella::tmpl {

namespace {

// Ratio kinds a Monarch hiRat selects (MonarchRatio): hiRat 99 takes loRat as the kind.
constexpr std::int32_t kRatioKindFromLoRat = 99;
// The size code of MaxiCode, whatever its widths.
constexpr std::int32_t kMaxiCodeSizeCode = 7;
// The resolution whose size-code table differs from all others.
constexpr std::int32_t kSizeCodeDpi = 203;

// Barcode size codes by barcode, ratio kind and narrow width, at 203 dpi and at any other
// resolution. The first row of a barcode is its fallback, so the order stays as written.
// clang-format off
constexpr BarcodeSizeCodeRow kSizeCodes203[] = {
    // barcode id            kind  width  code
    {kBarcodeUpcA,             2,     2,    2},
    {kBarcodeUpcA,             2,     3,    4},
    {kBarcodeUpcAPlus2,        2,     2,    2},
    {kBarcodeUpcAPlus2,        2,     3,    4},
    {kBarcodeUpcAPlus5,        2,     2,    2},
    {kBarcodeUpcAPlus5,        2,     3,    4},
    {kBarcodeUpcE,             2,     2,    2},
    {kBarcodeUpcE,             2,     3,    4},
    {kBarcodeUpcEPlus2,        2,     2,    2},
    {kBarcodeUpcEPlus2,        2,     3,    4},
    {kBarcodeUpcEPlus5,        2,     2,    2},
    {kBarcodeUpcEPlus5,        2,     3,    4},
    {kBarcodeEan8,             2,     2,    2},
    {kBarcodeEan8,             2,     3,    4},
    {kBarcodeEan8Plus2,        2,     2,    2},
    {kBarcodeEan8Plus2,        2,     3,    4},
    {kBarcodeEan8Plus5,        2,     2,    2},
    {kBarcodeEan8Plus5,        2,     3,    4},
    {kBarcodeEan13,            2,     2,    2},
    {kBarcodeEan13,            2,     3,    4},
    {kBarcodeEan13Plus2,       2,     2,    2},
    {kBarcodeEan13Plus2,       2,     3,    4},
    {kBarcodeEan13Plus5,       2,     2,    2},
    {kBarcodeEan13Plus5,       2,     3,    4},
    {kBarcodeI2of5,            3,     1,   12},
    {kBarcodeI2of5,            9,     1,    8},
    {kBarcodeI2of5,            2,     2,   13},
    {kBarcodeI2of5,            1,     2,   11},
    {kBarcodeI2of5,            3,     2,    6},
    {kBarcodeI2of5,            2,     3,    9},
    {kBarcodeI2of5,            1,     3,    7},
    {kBarcodeI2of5,            3,     3,    4},
    {kBarcodeI2of5,            1,     4,    5},
    {kBarcodeI2of5,            3,     6,    2},
    {kBarcodeI2of5,            1,     7,    3},
    {kBarcodeI2of5,            1,    21,    1},
    {kBarcodeCode39,           1,     1,   12},
    {kBarcodeCode39,           3,     1,    7},
    {kBarcodeCode39,           1,     2,    6},
    {kBarcodeCode39,           3,     2,    3},
    {kBarcodeCode39,           1,     3,    4},
    {kBarcodeCode39,           2,     4,   11},
    {kBarcodeCode39,           3,     4,    2},
    {kBarcodeCode39,           3,     5,   11},
    {kBarcodeExtCode39,        1,     1,   12},
    {kBarcodeExtCode39,        3,     1,    7},
    {kBarcodeExtCode39,        1,     2,    6},
    {kBarcodeExtCode39,        3,     2,    3},
    {kBarcodeExtCode39,        1,     3,    4},
    {kBarcodeExtCode39,        2,     4,   11},
    {kBarcodeExtCode39,        3,     4,    2},
    {kBarcodeExtCode39,        3,     5,   11},
    {kBarcodeCodabar,          3,     1,    8},
    {kBarcodeCodabar,          2,     2,    9},
    {kBarcodeCodabar,          1,     2,    7},
    {kBarcodeCodabar,          3,     2,    4},
    {kBarcodeCodabar,          3,     3,    3},
    {kBarcodeCodabar,          2,     4,    5},
    {kBarcodeCodabar,          1,     8,    2},
    {kBarcodeCode128,          1,     2,    8},
    {kBarcodeCode128,          1,     3,    6},
    {kBarcodeCode128,          1,     4,    4},
    {kBarcodeCode128,          1,     5,   20},
    {kBarcodeCode93,           1,     2,   10},
    {kBarcodeCode93,           1,     3,    7},
    {kBarcodeCode93,           1,     4,    5},
    {kBarcodeCode93,           1,     5,    4},
    {kBarcodeCode93,           1,     6,    3},
    {kBarcodeMsi,              3,     1,    7},
    {kBarcodeMsi,              2,     3,    5},
    {kBarcodeMsi,              2,     4,    4},
    {kBarcodePdf417,           2,     2,    1},
    {kBarcodePdf417,           4,     2,    2},
    {kBarcodePdf417,           6,     2,    3},
    {kBarcodePdf417,           3,     3,    4},
    {kBarcodePdf417,           6,     3,    5},
    {kBarcodePdf417,           9,     3,    6},
    {kBarcodePdf417,           4,     4,    7},
    {kBarcodePdf417,           8,     4,    8},
    {kBarcodePdf417,          12,     4,    9},
    {kBarcodePostnet32,        2,    10,    0},
    {kBarcodePostnet37,        2,    10,    0},
    {kBarcodePostnet52,        2,    10,    0},
    {kBarcodePostnet62,        2,    10,    0},
    {kBarcodePostnet6210,      2,    10,    0},
    {kBarcodeQr,               2,     1,    0},
};

constexpr BarcodeSizeCodeRow kSizeCodesOther[] = {
    // barcode id            kind  width  code
    {kBarcodeUpcA,             2,     2,    3},
    {kBarcodeUpcA,             2,     4,    4},
    {kBarcodeUpcAPlus2,        2,     2,    3},
    {kBarcodeUpcAPlus2,        2,     4,    4},
    {kBarcodeUpcAPlus5,        2,     2,    3},
    {kBarcodeUpcAPlus5,        2,     4,    4},
    {kBarcodeUpcE,             2,     2,    3},
    {kBarcodeUpcE,             2,     4,    4},
    {kBarcodeUpcEPlus2,        2,     2,    3},
    {kBarcodeUpcEPlus2,        2,     4,    4},
    {kBarcodeUpcEPlus5,        2,     2,    3},
    {kBarcodeUpcEPlus5,        2,     4,    4},
    {kBarcodeEan8,             2,     2,    3},
    {kBarcodeEan8,             2,     4,    4},
    {kBarcodeEan8Plus2,        2,     2,    3},
    {kBarcodeEan8Plus2,        2,     4,    4},
    {kBarcodeEan8Plus5,        2,     2,    3},
    {kBarcodeEan8Plus5,        2,     4,    4},
    {kBarcodeEan13,            2,     2,    3},
    {kBarcodeEan13,            2,     4,    4},
    {kBarcodeEan13Plus2,       2,     2,    3},
    {kBarcodeEan13Plus2,       2,     4,    4},
    {kBarcodeEan13Plus5,       2,     2,    3},
    {kBarcodeEan13Plus5,       2,     4,    4},
    {kBarcodeI2of5,            3,     2,    8},
    {kBarcodeI2of5,            9,     2,   12},
    {kBarcodeI2of5,            2,     3,   13},
    {kBarcodeI2of5,            1,     3,   11},
    {kBarcodeI2of5,            3,     3,    6},
    {kBarcodeI2of5,            1,     4,    7},
    {kBarcodeI2of5,            1,     6,    5},
    {kBarcodeI2of5,            3,     9,    2},
    {kBarcodeI2of5,            1,    10,    3},
    {kBarcodeI2of5,            1,    31,    1},
    {kBarcodeCode39,           9,     1,    7},
    {kBarcodeCode39,           1,     2,   12},
    {kBarcodeCode39,           1,     3,    6},
    {kBarcodeCode39,           3,     3,    3},
    {kBarcodeCode39,           1,     4,    4},
    {kBarcodeCode39,           9,     4,    2},
    {kBarcodeCode39,           2,     6,   11},
    {kBarcodeExtCode39,        9,     1,    7},
    {kBarcodeExtCode39,        1,     2,   12},
    {kBarcodeExtCode39,        1,     3,    6},
    {kBarcodeExtCode39,        3,     3,    3},
    {kBarcodeExtCode39,        1,     4,    4},
    {kBarcodeExtCode39,        9,     4,    2},
    {kBarcodeExtCode39,        2,     6,   11},
    {kBarcodeCodabar,          9,     1,    8},
    {kBarcodeCodabar,          2,     3,    9},
    {kBarcodeCodabar,          1,     3,    7},
    {kBarcodeCodabar,          3,     3,    4},
    {kBarcodeCodabar,          2,     6,    5},
    {kBarcodeCodabar,          1,    12,    2},
    {kBarcodeCode128,          1,     3,    8},
    {kBarcodeCode128,          1,     4,    6},
    {kBarcodeCode128,          1,     6,    4},
    {kBarcodeCode128,          1,     8,   20},
    {kBarcodeCode93,           1,     3,   10},
    {kBarcodeCode93,           1,     4,    7},
    {kBarcodeCode93,           1,     6,    5},
    {kBarcodeCode93,           1,     7,    4},
    {kBarcodeCode93,           1,     9,    3},
    {kBarcodeMsi,              9,     1,    7},
    {kBarcodeMsi,              2,     4,    5},
    {kBarcodeMsi,              2,     6,    4},
    {kBarcodePdf417,           3,     3,    1},
    {kBarcodePdf417,           6,     3,    2},
    {kBarcodePdf417,           9,     3,    3},
    {kBarcodePdf417,           4,     4,    4},
    {kBarcodePdf417,           9,     4,    5},
    {kBarcodePdf417,          12,     4,    6},
    {kBarcodePdf417,           6,     6,    7},
    {kBarcodePdf417,          12,     6,    8},
    {kBarcodePdf417,          18,     6,    9},
    {kBarcodePostnet32,        2,    10,    0},
    {kBarcodePostnet37,        2,    10,    0},
    {kBarcodePostnet52,        2,    10,    0},
    {kBarcodePostnet62,        2,    10,    0},
    {kBarcodePostnet6210,      2,    10,    0},
    {kBarcodeQr,               2,     1,    0},
};
// clang-format on

std::int32_t Value(TemplateCall* call, int id) {
  return driver::GetJobValue(call->state, id);
}

std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(value < INT32_MIN   ? INT32_MIN
                                   : value > INT32_MAX ? INT32_MAX
                                                       : value);
}

// Toward zero, held to the int32 range (NaN gives 0).
std::int64_t Truncate(double value) {
  if (!(value == value)) return 0;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<std::int64_t>(std::trunc(value));
}

int DigitCount(std::int64_t value) {
  std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-value) : value;
  int digits = 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++digits;
  }
  return digits;
}

void SetText(TemplateCall* call, const char* text, int length) {
  SetStringValue(call->parser, call->result, text, length);
}

// A conversion that would divide by a resolution or box size of 0 fails.
bool RequireDivisor(TemplateCall* call, std::int64_t divisor) {
  if (divisor != 0) return true;
  SetTemplateError(call->parser, kTemplateErrorSyntax);
  call->result->length = 0;
  return false;
}

// The width a negative width argument stands for; the most negative one is held to the largest.
std::int32_t NegatedWidth(std::int32_t width) {
  return width == std::numeric_limits<std::int32_t>::min()
             ? std::numeric_limits<std::int32_t>::max()
             : -width;
}

// Tenths of a millimetre (or millimetres for PrinterType 0), zero-padded; a negative width asks
// for at least 1, and a number wider than a positive width is written as that many nines.
void SetTenths(TemplateCall* call, std::int64_t t, std::int32_t width) {
  if (width < 0) {
    if (t < 1) t = 1;
    width = NegatedWidth(width);
  }
  char text[40];
  if (width > 0 && DigitCount(t) > width && width < static_cast<int>(sizeof text)) {
    for (std::int32_t i = 0; i < width; ++i) text[i] = '9';
    SetText(call, text, width);
    return;
  }
  SetText(call, text, FormatDecimalPadded(ClampToInt32(t), text, width));
}

// Hundredths of a millimetre as a decimal with two places: sign, padded whole part, point, two
// digits. A negative width asks for at least 0.01.
void SetHundredths(TemplateCall* call, std::int64_t g, std::int32_t width) {
  std::int64_t h = g < 0 ? -g : g;
  if (width < 0) {
    if (h < 1) h = 1;
    width = NegatedWidth(width);
  }
  char text[48];
  int length = 0;
  if (g < 0) text[length++] = '-';
  length += FormatDecimalPadded(ClampToInt32(h / 100), text + length, width);
  text[length++] = '.';
  text[length++] = static_cast<char>('0' + h / 10 % 10);
  text[length++] = static_cast<char>('0' + h % 10);
  SetText(call, text, length);
}

void SetPadded(TemplateCall* call, std::int64_t value, std::int32_t width) {
  SetPaddedNumber(call, ClampToInt32(value), width);
}

// The dots at which box `index` starts on the horizontal axis.
std::int64_t BoxDots(TemplateCall* call, std::int32_t index) {
  return BoxIndexToDots(call->state, index, true);
}

bool IsTenthsPrinter(std::int32_t type) {
  return type == 0 || (type >= 300 && type <= 399) || type == 1030 || type == 1050 ||
         type == 1100 || type == 1130;
}

bool IsHundredthsPrinter(std::int32_t type) {
  return (type >= 700 && type <= 899) || type == 904 || type == 1160;
}

// The value g of the hundredths printers, or false after an error.
bool Hundredths(TemplateCall* call, std::int32_t dots, bool horizontal, std::int64_t* g) {
  const std::int32_t type = Value(call, kParamPrinterType);
  const std::int32_t dpi = Value(call, horizontal ? kParamHDPI : kParamVDPI);
  if (type == 850 && Value(call, kParamVDPI) == 300) {
    double d = dots;
    if (!horizontal) d = static_cast<double>((static_cast<std::int64_t>(dots) * 256 - 127) / 259);
    *g = Truncate(((d - 0.5) / 11.806 + 0.042) * 100);
  } else if (type == 700 && Value(call, kParamConstPar1) != 0) {
    const std::int32_t factor = Value(call, horizontal ? kParamConstPar2 : kParamConstPar1);
    *g = Truncate((dots + 0.5) * factor / 10);
  } else if (type == 700 && Value(call, kParamConstPar4) != 0) {
    *g = static_cast<std::int64_t>(dots) * 100 / Value(call, kParamConstPar4);
  } else {
    if (!RequireDivisor(call, dpi)) return false;
    *g = Truncate(dots * 2540.0 / dpi + 0.5);
  }
  return true;
}

}  // namespace

// ---- Printer families ----

bool IsPrinterType1To12(DeviceState* state) {
  const std::int32_t type = driver::GetJobValue(state, kParamPrinterType);
  return type >= 1 && type <= 12;
}
bool IsPrinterType450(DeviceState* state) {
  return driver::GetJobValue(state, kParamPrinterType) == 450;
}
bool IsPrinterType100To109(DeviceState* state) {
  const std::int32_t type = driver::GetJobValue(state, kParamPrinterType);
  return type >= 100 && type <= 109;
}

// ---- Units ----

void ConvertUnits(TemplateCall* call, bool horizontal, bool rounded) {
  const std::int32_t dots = call->Number(0);
  std::int32_t width = call->Number(1);
  const std::int32_t type = Value(call, kParamPrinterType);
  const std::int32_t dpi = Value(call, horizontal ? kParamHDPI : kParamVDPI);
  if (IsTenthsPrinter(type)) {
    if (!RequireDivisor(call, dpi)) return;
    std::int64_t t = Truncate(dots * 254.0 / dpi + 0.5);
    if (rounded) t = (t + 9) / 10 * 10;
    if (type == 0) t /= 10;
    SetTenths(call, t, width);
  } else if (IsHundredthsPrinter(type)) {
    std::int64_t g = 0;
    if (!Hundredths(call, dots, horizontal, &g)) return;
    if (rounded) g = type == 860 ? (g + 5) / 10 * 10 : (g + 99) / 100 * 100;
    SetHundredths(call, g, width);
  } else if (type == 955) {
    if (!RequireDivisor(call, dpi)) return;
    SetPadded(call, Truncate(dots * 1000.0 / dpi + 0.5), width);
  } else if (type == 970) {
    if (!RequireDivisor(call, dpi)) return;
    const std::int32_t d = dots == 1024 && Value(call, kParamHDPI) == 203 ? 1022 : dots;
    std::int64_t t = Truncate(d * 254.0 / dpi + 0.5);
    if (rounded) t = (t + 9) / 10 * 10;
    SetPadded(call, t, width);
  } else if (type == 1010 || type == 1140) {
    if (!RequireDivisor(call, dpi)) return;
    SetPadded(call, Truncate(dots * 25.4 / dpi + (type == 1140 ? 1.5 : 0.5)), width);
  } else if (type == 1151) {
    if (!RequireDivisor(call, dpi)) return;
    SetPadded(call, Truncate(dots * 2540.0 / dpi + 0.5), width);
  } else {
    // Box indexes: no division happens when the resolution or the box size is 0 (index 0).
    std::int32_t index = 0, remainder = 0;
    DotsToBoxIndex(call->state, dots, &index, &remainder, horizontal);
    SetPadded(call, index, width);
  }
}

void EvalUx(TemplateCall* call) {
  ConvertUnits(call, true, false);
}
void EvalUy(TemplateCall* call) {
  ConvertUnits(call, false, false);
}
void EvalUround(TemplateCall* call) {
  ConvertUnits(call, true, true);
}

// ---- Barcode reference point ----

void BarcodeOrigin(TemplateCall* call, bool x_wanted) {
  const std::int32_t id = call->Number(0);
  std::int64_t x = call->Number(1), y = call->Number(2);
  const std::int64_t width = call->Number(3), height = call->Number(4);
  const std::int32_t rotation = call->Number(5);
  const std::int64_t addon = call->Number(6);
  const bool readable = call->Number(7) != 0;
  std::int64_t a = 40, b = 0, e = 0;
  switch (id) {
    case kBarcodeEan13:
      if (!readable && rotation == 3) a = 0;
      break;
    case kBarcodeI2of5:
      a = 0;
      b = 30;
      if (rotation == 2 || rotation == 3) b = readable ? 30 : 0;
      break;
    case kBarcodeCode39:
    case kBarcodeCode93:
    case kBarcodeItf14:
      a = 0;
      b = 30;
      break;
    case kBarcodeCode128A:
    case kBarcodeCode128B:
    case kBarcodeCode128C:
    case kBarcodeCodabar:
    case kBarcodeCode128:
      a = 0;
      b = 30;
      if (rotation == 3) b = readable ? 50 : 0;
      if (rotation == 2) b = readable ? 30 : 0;
      break;
    case kBarcodePostnet32:
    case kBarcodePostnet37:
    case kBarcodePostnet52:
    case kBarcodePostnet6210:
    case kBarcodePostnet62:
      a = 0;
      if (rotation == 0 || rotation == 1) b = 2 * height;
      break;
    case kBarcodeMsi:
      a = 0;
      b = rotation == 2 ? 10 : 30;
      break;
    case kBarcodeKix:
      a = 0;
      if (rotation == 0 || rotation == 1) b = height;
      break;
    case kBarcodeEan13Plus2:
    case kBarcodeEan8Plus2:
    case kBarcodeUpcAPlus2:
    case kBarcodeUpcEPlus2:
      e = 40 * addon;
      if (!readable && (rotation == 2 || rotation == 3)) a = 0;
      break;
    case kBarcodeEan13Plus5:
    case kBarcodeEan8Plus5:
    case kBarcodeUpcAPlus5:
    case kBarcodeUpcEPlus5:
      e = 40 * addon + 80;
      break;
    default:
      break;
  }
  switch (rotation) {
    case 0:
      x -= a;
      y -= b;
      break;
    case 1:
      x -= b;
      y += e - width;
      break;
    case 2:
      x += e - width;
      y -= height + b;
      break;
    case 3:
      x -= height + b;
      if (id != kBarcodeEan8Plus2 && id != kBarcodeEan8Plus5 && id != kBarcodeEan8 &&
          id != kBarcodeUpcEPlus5)
        y -= a;
      break;
    default:
      break;
  }
  const std::int64_t point = x_wanted ? x : y;
  SetNumberValue(call->result, point <= 0 ? 1 : ClampToInt32(point));
}

void EvalPtxx(TemplateCall* call) {
  BarcodeOrigin(call, true);
}
void EvalPtxy(TemplateCall* call) {
  BarcodeOrigin(call, false);
}

// ---- Bar height without the readable line ----

void EvalBarHeight(TemplateCall* call) {
  constexpr std::int32_t kReadableLineFlags = 0x3;
  const std::int64_t height = Value(call, kParamheight);
  std::int64_t result = height;
  if (Value(call, kParamFlag) & kReadableLineFlags) {
    const std::int32_t id = Value(call, kParamID);
    const std::int64_t e = Value(call, kParamxExp);
    const auto is = [id](std::initializer_list<std::int32_t> ids) {
      for (std::int32_t candidate : ids)
        if (candidate == id) return true;
      return false;
    };
    switch (Value(call, kParamAdvancedDlg)) {
      case 211:
        if (is({1, 2, 17}))
          result = height - e * 329 / 100;
        else if (is({3, 4}))
          result = height - e * 70 / 10;
        else if (is({5, 6, 10, 30, 33}))
          result = e < 4 ? height + 8 * e - 25 : height + 8 * e - 38;
        else if (is({11, 19}))
          result = e < 4 ? height + 10 * e - 27 : height + 10 * e - 40;
        break;
      case 216:
        if (is({1, 2, 17}))
          result = height - (static_cast<std::int64_t>(Value(call, kParamVDPI)) * 10 / 254 + 1) * e;
        else if (is({3, 4}))
          result = height - e * 70 / 10;
        break;
      case 202: {
        const std::int64_t hdpi = Value(call, kParamHDPI);
        if (!is({1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 19, 34, 6, 10, 30})) break;
        if (!RequireDivisor(call, hdpi)) return;
        if (is({1, 2, 3, 4}))
          result = height - BoxDots(call, 2) * e * 203 / hdpi;
        else if (is({5, 7, 8, 9, 11, 12, 19, 34}))
          result = height + (e - 2) * BoxDots(call, 5) * 203 / (hdpi * 2);
        else
          result = height + (e - 2) * BoxDots(call, 4) * 203 / (hdpi * 2);
        break;
      }
      default:
        break;
    }
  }
  SetNumberValue(call->result, ClampToInt32(result));
}

// ---- Barcode size codes ----

std::span<const BarcodeSizeCodeRow> BarcodeSizeCodeTable(std::int32_t hdpi) {
  if (hdpi == kSizeCodeDpi) return kSizeCodes203;
  return kSizeCodesOther;
}

std::int32_t LookupBarcodeSizeCode(std::int32_t barcode_id, std::int32_t narrow_width,
                                   std::int32_t ratio_kind, std::int32_t hdpi) {
  if (barcode_id == kBarcodeMaxiCode) return kMaxiCodeSizeCode;
  // The narrow width is compared as the signed byte the printer's record holds.
  const auto narrow = static_cast<std::int8_t>(narrow_width);
  const BarcodeSizeCodeRow* first = nullptr;
  for (const BarcodeSizeCodeRow& row : BarcodeSizeCodeTable(hdpi)) {
    if (row.barcode_id != barcode_id) continue;
    if (!first) first = &row;
    if (row.ratio_kind == ratio_kind && row.narrow_width == narrow) return row.size_code;
  }
  return first ? first->size_code : 0;
}

void EvalMonarchRatio(TemplateCall* call) {
  std::int32_t kind = 0;
  switch (Value(call, kParamhiRat)) {
    case 2:
      kind = 2;
      break;
    case 3:
      kind = 1;
      break;
    case 5:
      kind = 3;
      break;
    case 7:
      kind = 9;
      break;
    case kRatioKindFromLoRat:
      kind = Value(call, kParamloRat);
      break;
    default:
      break;
  }
  SetNumberValue(call->result, LookupBarcodeSizeCode(Value(call, kParamID), Value(call, kParamxExp),
                                                     kind, Value(call, kParamHDPI)));
}

void EvalMonarchRatio2D(TemplateCall* call) {
  SetNumberValue(call->result,
                 LookupBarcodeSizeCode(Value(call, kParamID), Value(call, kParamxExp),
                                       Value(call, kParamyExp), Value(call, kParamHDPI)));
}

}  // namespace pella::tmpl
