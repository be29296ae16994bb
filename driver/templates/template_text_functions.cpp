// Template functions that work on text: substrings, byte replacement, trimming, letter case,
// the UPC-E zero suppression, clock references, and the fields of the definition's option
// lists. Given empty or short text they give neutral results and never read past it.
#include <cstring>
#include <initializer_list>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/templates/template_functions.h"

namespace pella::tmpl {

namespace {

// DateTimeCab accepts at most this much text.
constexpr int kDateTimeCabLimit = 2700;
// A UPC-E code: number system digit, six digits, check digit.
constexpr int kUpcEDigits = 8;
// The printed form of a form feed with CR LF in an option list, and the bytes it stands for.
constexpr char kFormFeedText[] = "\\014\\r\\n";
constexpr char kFormFeedBytes[] = "\x0C\r\n";

void SetResultText(TemplateCall* call, std::string_view text) {
  SetStringValue(call->parser, call->result, text.data(), static_cast<int>(text.size()));
}

// Field `field` of option list String<list> into the result.
void SetOptionListField(TemplateCall* call, int list, int field) {
  char buffer[kMaxValueBytes + 1];
  GetStringListField(call->state->definition, list, field, buffer, sizeof buffer);
  SetResultText(call, buffer);
}

}  // namespace

void EvalMid(TemplateCall* call) {
  TemplateValue* text = call->result;
  std::int64_t size = text->length;
  std::int64_t start = call->Number(1);
  std::int64_t count = call->Number(2);
  // 0 means up to the end; a negative count ends that many bytes before the end.
  std::int64_t end = count == 0 ? size : (count > 0 ? start + count : size + count);
  if (start < 0 || start > size || end > size || end < start) {
    SetTemplateError(call->parser, kTemplateErrorSyntax);
    text->length = 0;
    return;
  }
  std::memmove(text->bytes, text->bytes + start, static_cast<std::size_t>(end - start));
  text->length = static_cast<std::int32_t>(end - start);
}

void EvalReplace(TemplateCall* call) {
  std::string_view from = call->Text(0);
  std::string_view to = call->Text(1);
  TemplateValue* text = call->arguments[2];
  // Without a byte to look for or one to put, the text stays as it is.
  if (!from.empty() && !to.empty()) {
    for (int i = 0; i < text->length; ++i)
      if (text->bytes[i] == static_cast<unsigned char>(from[0]))
        text->bytes[i] = static_cast<unsigned char>(to[0]);
  }
  CopyTemplateValue(call->result, text);
}

void EvalStripZero(TemplateCall* call) {
  TemplateValue* text = call->result;
  while (text->length > 0 && text->bytes[text->length - 1] == 0) --text->length;
}

void EvalTrim(TemplateCall* call) {
  // Trailing spaces go, but the first byte always stays.
  TemplateValue* text = call->result;
  while (text->length > 1 && text->bytes[text->length - 1] == ' ') --text->length;
}

void EvalToUpper(TemplateCall* call) {
  TemplateValue* text = call->result;
  for (int i = 0; i < text->length; ++i)
    if (text->bytes[i] >= 'a' && text->bytes[i] <= 'z') text->bytes[i] -= 'a' - 'A';
}

void EvalToLower(TemplateCall* call) {
  TemplateValue* text = call->result;
  for (int i = 0; i < text->length; ++i)
    if (text->bytes[i] >= 'A' && text->bytes[i] <= 'Z') text->bytes[i] += 'a' - 'A';
}

void EvalSupress(TemplateCall* call) {
  // UPC-E to UPC-A: the number system digit, then d1-d6 expanded with zeros as d6 says; the
  // check digit is left out. A shorter text is not a UPC-E code and stays as it is.
  std::string_view code = call->Text(0);
  if (code.size() < kUpcEDigits) return;
  char ns = code[0], d1 = code[1], d2 = code[2], d3 = code[3], d4 = code[4], d5 = code[5],
       d6 = code[6];
  char upc_a[11];
  auto fill = [&upc_a](std::initializer_list<char> digits) {
    int i = 0;
    for (char digit : digits) upc_a[i++] = digit;
  };
  if (d6 >= '0' && d6 <= '2')
    fill({ns, d1, d2, d6, '0', '0', '0', '0', d3, d4, d5});
  else if (d6 == '3')
    fill({ns, d1, d2, d3, '0', '0', '0', '0', '0', d4, d5});
  else if (d6 == '4')
    fill({ns, d1, d2, d3, d4, '0', '0', '0', '0', '0', d5});
  else
    fill({ns, d1, d2, d3, d4, d5, '0', '0', '0', '0', d6});
  SetResultText(call, std::string_view(upc_a, sizeof upc_a));
}

void EvalDateTimeCab(TemplateCall* call) {
  // Every `]` becomes ":" and the three date/time offsets before it: ":d1,d2,d3]".
  TemplateValue* text = call->result;
  if (text->length > kDateTimeCabLimit) {
    SetTemplateError(call->parser, kTemplateErrorOverflow);
    return;
  }
  char offsets[3 * 12 + 4];
  int offsets_length = 0;
  offsets[offsets_length++] = ':';
  const int ids[] = {kParamDateTimeOffset1, kParamDateTimeOffset2, kParamDateTimeOffset3};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) offsets[offsets_length++] = ',';
    offsets_length +=
        FormatDecimalPadded(driver::GetJobValue(call->state, ids[i]), offsets + offsets_length, 0);
  }
  ScopedScratchValue built(call->parser);
  TemplateValue* out = built.get();
  out->state = kValueString;
  for (int i = 0; i < text->length; ++i) {
    if (text->bytes[i] == ']' && !AppendValueBytes(call->parser, out, offsets, offsets_length))
      return;
    if (!AppendValueByte(call->parser, out, text->bytes[i])) return;
  }
  CopyTemplateValue(text, out);
}

void EvalEscStr(TemplateCall* call) {
  SetOptionListField(call, call->Number(0), call->Number(1));
}

void EvalCustomEsc(TemplateCall* call) {
  DeviceState* state = call->state;
  if (driver::GetJobValue(state, kParamCustomFonts) != 0) {
    const char* text = state->definition ? state->definition->end_of_label : "";
    SetResultText(call, std::string_view(text, strnlen(text, kCustomFontTextSize)));
    return;
  }
  char buffer[kMaxValueBytes + 1];
  GetStringListField(state->definition, call->Number(0), 1, buffer, sizeof buffer);
  int length = static_cast<int>(std::strlen(buffer));
  // Every printed form feed with CR LF becomes the three bytes.
  for (int previous = -1; previous != length;) {
    previous = length;
    length = ReplaceInBuffer(buffer, length, static_cast<int>(sizeof buffer), kFormFeedText,
                             kFormFeedBytes);
  }
  SetResultText(call, std::string_view(buffer, static_cast<std::size_t>(length)));
}

}  // namespace pella::tmpl
