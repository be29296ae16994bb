// Template functions that format and compute numbers: hexadecimal forms, characters and codes,
// signs, extremes, decimal reading, logarithms, tenths and rotated offsets. Arithmetic is 32-bit
// two's complement and wraps.
#include <cstring>

#include "common/util/text.h"
#include "driver/templates/template_functions.h"

namespace pella::tmpl {

namespace {

// The result as `digits` upper-case hex digits of the value.
void SetHexDigits(TemplateCall* call, std::uint32_t value, int digits) {
  char text[8];
  FormatHexDigits(text, value, digits);
  SetStringValue(call->parser, call->result, text, digits);
}

std::int32_t WrappingSum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t WrappingDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The magnitude of a number as an unsigned value (2^31 for the most negative one).
std::uint32_t Magnitude(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  return v < 0 ? 0u - u : u;
}

// A rotation brought into 0-3.
int QuarterTurns(std::int32_t rotation) {
  return ((rotation % 4) + 4) % 4;
}

}  // namespace

void EvalHex(TemplateCall* call) {
  SetHexDigits(call, static_cast<std::uint32_t>(call->Number(0)) & 0xFF, 2);
}

void EvalHex2(TemplateCall* call) {
  // The low 16 bits with their two bytes exchanged: 0x1234 gives 3412.
  auto v = static_cast<std::uint32_t>(call->Number(0));
  SetHexDigits(call, ((v & 0xFF) << 8) | ((v >> 8) & 0xFF), 4);
}

void EvalHex3(TemplateCall* call) {
  SetHexDigits(call, static_cast<std::uint32_t>(call->Number(0)) & 0xFFFFF, 5);
}

void EvalHex4(TemplateCall* call) {
  SetHexDigits(call, static_cast<std::uint32_t>(call->Number(0)), 8);
}

void EvalChr(TemplateCall* call) {
  unsigned char byte = static_cast<unsigned char>(call->Number(0) & 0xFF);
  SetStringValue(call->parser, call->result, &byte, 1);
}

void EvalAsc(TemplateCall* call) {
  // The first byte as a signed value; an empty text has none and gives 0.
  std::string_view text = call->Text(0);
  SetNumberValue(call->result, text.empty() ? 0 : static_cast<signed char>(text[0]));
}

void EvalLen(TemplateCall* call) {
  SetNumberValue(call->result, call->result->length);
}

void EvalAbs(TemplateCall* call) {
  SetNumberValue(call->result, static_cast<std::int32_t>(Magnitude(call->Number(0))));
}

void EvalSign(TemplateCall* call) {
  SetStringValue(call->parser, call->result, call->Number(0) >= 1 ? "+" : "-", 1);
}

void EvalMin(TemplateCall* call) {
  std::int32_t a = call->Number(0), b = call->Number(1);
  SetNumberValue(call->result, a < b ? a : b);
}

void EvalMax(TemplateCall* call) {
  std::int32_t a = call->Number(0), b = call->Number(1);
  SetNumberValue(call->result, a > b ? a : b);
}

void EvalVal(TemplateCall* call) {
  // ParseDecimal reads a NUL-terminated text: leading spaces, a minus sign, digits.
  std::string_view text = call->Text(0);
  char buffer[kMaxValueBytes + 1];
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  SetNumberValue(call->result, ParseDecimal(buffer));
}

void EvalLog(TemplateCall* call) {
  // How often the magnitude can be halved before it reaches 0, minus 1.
  std::uint32_t magnitude = Magnitude(call->Number(0));
  std::int32_t halvings = 0;
  for (; magnitude != 0; magnitude >>= 1) ++halvings;
  SetNumberValue(call->result, halvings - 1);
}

void EvalNumSign(TemplateCall* call) {
  // "-" or "+" and the magnitude zero-padded to the width.
  std::int32_t v = call->Number(0);
  char text[40];
  int length = 0;
  if (v >= 0) text[length++] = '+';
  length += FormatDecimalPadded(v, text + length, call->Number(1));
  SetStringValue(call->parser, call->result, text, length);
}

void EvalMm10(TemplateCall* call) {
  // Tenths as a decimal with at most one fraction digit: 25 gives 2.5, -5 gives -0.5, 30 gives 3.
  std::int32_t v = call->Number(0);
  std::int32_t whole = v / 10;
  std::int32_t tenths = v % 10;
  char text[40];
  int length = 0;
  if (v < 0 && whole == 0) text[length++] = '-';
  length += FormatDecimalPadded(whole, text + length, 0);
  if (tenths != 0) {
    text[length++] = '.';
    text[length++] = static_cast<char>('0' + (tenths < 0 ? -tenths : tenths));
  }
  SetStringValue(call->parser, call->result, text, length);
}

void EvalOffsetX(TemplateCall* call) {
  std::int32_t a = call->Number(0), b = call->Number(1);
  switch (QuarterTurns(call->Number(2))) {
    case 0:
      SetNumberValue(call->result, WrappingSum(a, b));
      break;
    case 2:
      SetNumberValue(call->result, WrappingDifference(a, b));
      break;
    default:
      SetNumberValue(call->result, a);
      break;
  }
}

void EvalOffsetY(TemplateCall* call) {
  std::int32_t a = call->Number(0), b = call->Number(1);
  switch (QuarterTurns(call->Number(2))) {
    case 1:
      SetNumberValue(call->result, WrappingDifference(a, b));
      break;
    case 3:
      SetNumberValue(call->result, WrappingSum(a, b));
      break;
    default:
      SetNumberValue(call->result, a);
      break;
  }
}

void EvalMonarchHexString(TemplateCall* call) {
  EncodeMonarchHex(call->parser, call->result);
}

}  // namespace pella::tmpl
