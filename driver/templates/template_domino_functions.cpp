// DominoData and DominoMsg: the message text and the header of the current element for Domino
// coders. An element bound to a counter, date or time variable first gets its field
// specification built from the variable and the element's descriptor; any other element's
// own text is encoded as it stands.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "driver/core/device_state.h"
#include "driver/core/variable_table.h"
#include "driver/elements/date_time_fields.h"
#include "driver/templates/domino_fields.h"
#include "driver/templates/template_functions.h"

namespace pella::tmpl {

namespace {

// Element text sub-kinds of the descriptor that become fields.
constexpr std::int32_t kTextPlain = 0;
constexpr std::int32_t kTextTime = 1;
constexpr std::int32_t kTextDate = 2;
// A counter's end value is a run of nines as long as its size, at most this many.
constexpr int kMaxCounterNines = 14;

// Text appended while the whole stays below the output size.
struct BoundedText {
  char* output;
  int size;
  int length;
  bool full;
  void Add(std::string_view part) {
    if (full || static_cast<int>(part.size()) >= size - length) {
      full = true;
      return;
    }
    std::memcpy(output + length, part.data(), part.size());
    length += static_cast<int>(part.size());
  }
  void AddNumber(std::int32_t number) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    Add({digits, static_cast<std::size_t>(end - digits)});
  }
};

// Label data inside a field specification: an opening brace doubled, the encoding's literal
// brace, so that the data never opens a field of its own.
void AddData(BoundedText* text, std::string_view data) {
  for (std::size_t start = 0; start < data.size();) {
    const std::size_t brace = data.find('{', start);
    text->Add(data.substr(start, brace == std::string_view::npos ? brace : brace + 1 - start));
    if (brace == std::string_view::npos) return;
    text->Add("{");
    start = brace + 1;
  }
}

// Whether a variable's text can be built into the message: a control byte cannot (the message is
// printable text), and neither can a counter's start value that is not a number, whose commas or
// braces would end its field.
bool Printable(std::string_view data) {
  return std::none_of(data.begin(), data.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127;
  });
}
bool IsCounterValue(std::string_view value) {
  if (!value.empty() && value.front() == '-') value.remove_prefix(1);
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

std::int32_t ElementDataLength(const DeviceState* state) {
  return state->element_data && state->element_data_length > 0 ? state->element_data_length : 0;
}

// The message or the header of the element into the result; error 2 when the message would
// pass the value's area or a field lies beyond what the header can address.
void EncodeElement(TemplateCall* call, bool header_wanted) {
  DeviceState* state = call->state;
  char built[kDominoElementTextSize];
  const int built_length = BuildDominoElementText(state, built, sizeof built);
  const std::string_view text =
      built_length > 0 ? std::string_view(built, static_cast<std::size_t>(built_length))
                       : std::string_view(state->element_data,
                                          static_cast<std::size_t>(ElementDataLength(state)));
  TemplateValue* result = call->result;
  result->state = kValueString;
  result->length = 0;
  DominoHeader header;
  DominoMessage message{header_wanted ? nullptr : result->bytes, kMaxValueBytes, 0};
  if (ParseDominoFields(&header, &message, text) != kDominoOk) {
    SetTemplateError(call->parser, kTemplateErrorOverflow);
    return;
  }
  if (header_wanted)
    SetStringValue(call->parser, result, header.bytes, header.length);
  else
    result->length = message.length;
}

}  // namespace

int BuildDominoElementText(DeviceState* state, char* output, int size) {
  if (!state || !output || size <= 0) return 0;
  const driver::ElementDescriptor& element = state->element_descriptor;
  const unsigned char* row =
      driver::VariableRow(state, driver::FindFirstVariableRow(state, element.element_id));
  if (element.element_id < 0 || !row) return 0;
  const std::string_view value = driver::VariableSlotText(state, row, 1);
  const std::string_view prefix = driver::VariableSlotText(state, row, 2);
  const std::string_view suffix = driver::VariableSlotText(state, row, 3);
  // A variable whose texts the message cannot carry prints as the element's own text.
  if (!Printable(value) || !Printable(prefix) || !Printable(suffix)) return 0;
  BoundedText text{output, size, 0, false};
  AddData(&text, prefix);
  switch (element.text_kind) {
    case kTextPlain: {
      if (LoadI16(row + driver::kVariableRowKind) != driver::kVariableCounter) return 0;
      if (!IsCounterValue(value)) return 0;
      // {I:start,size,end,step,count}: the end value is as many nines as the value is wide.
      const std::int32_t width = LoadI16(row + 2);
      text.Add("{I:");
      text.Add(value);
      text.Add(",");
      text.AddNumber(width);
      text.Add(",");
      text.Add(std::string_view("99999999999999", std::clamp(width, 0, kMaxCounterNines)));
      text.Add(",");
      text.AddNumber(element.counter_step);
      text.Add(",");
      text.AddNumber(element.counter_count);
      text.Add("}");
      break;
    }
    case kTextTime:
    case kTextDate: {
      // A date moved by days or months is the first barcode field, whose type letter (D or M)
      // and number say by how much; otherwise a text field.
      const std::int32_t days = element.date_offsets[0];
      const std::int32_t months = element.date_offsets[1];
      const bool moved = element.text_kind == kTextDate && (days > 0 || months > 0);
      const PrinterDefinition* definition = state->definition;
      if (!definition) return 0;
      text.Add(moved ? "{SB1:\"" : "{T:\"");
      text.Add(driver::MapDateTimePicture(
          element.text_kind == kTextDate ? definition->date_pictures : definition->time_pictures,
          value, false));
      if (!moved) {
        text.Add("\"}");
      } else {
        text.Add(months > 0 ? "\",M," : "\",D,");
        text.AddNumber(months > 0 ? months : days);
        text.Add("}");
      }
      break;
    }
    default:
      return 0;
  }
  AddData(&text, suffix);
  return text.full ? 0 : text.length;
}

void EvalDominoData(TemplateCall* call) {
  EncodeElement(call, false);
}

void EvalDominoMsg(TemplateCall* call) {
  EncodeElement(call, true);
}

}  // namespace pella::tmpl
