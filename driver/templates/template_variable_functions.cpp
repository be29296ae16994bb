// Template functions for the label application's variables: which variable a command is about
// in the printer's numbering, how many there are, and the fields of each row of the table
// (variable_table.h) for the commands that describe variables to the printer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/elements/data_escaping.h"
#include "driver/elements/field_tables.h"
#include "driver/elements/date_time_fields.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_functions.h"
#include "driver/templates/template_lexer.h"

namespace pella::tmpl {
namespace {

// Number fields of a row (i16 each).
constexpr int kRowSize = 2;
constexpr int kRowFlags = 305;
constexpr int kRowMin = 315;
constexpr int kRowMax = 317;
constexpr int kRowJustification = 319;

// The printer family whose prefix, suffix and concatenation rows follow its own numbering.
constexpr std::int32_t kFamilyOwnNumbering = 203;
// EscapingType under which exported variable data is UTF-8.
constexpr std::int32_t kEscapingUtf8 = 4;

// The printer keeps the variables: SendVariables, a form export or a form-mode job.
bool PrinterVariablesEnabled(DeviceState* state) {
  return driver::GetJobValue(state, kParamSendVariables) != 0 || IsExportingToForm(state) ||
         driver::IsFormMode(state);
}

// Row functions answer for the commands that describe variables, or for an element bound to
// one, and only while the printer keeps variables.
bool RowFunctionsApply(TemplateCall* call) {
  switch (call->parser->command_id) {
    case kTemplateRFIDBlock:
    case kTemplateRFIDBlock2:
    case kTemplateRFIDBlockExp:
    case kTemplateVariable:
    case kTemplateRecallVariable:
      break;
    default:
      if (GetTemplateVariableId(call->state, call->parser) <= 0) return false;
  }
  return PrinterVariablesEnabled(call->state);
}

// Row i of the table when the row functions apply and i is inside it, else null.
const unsigned char* RowOf(TemplateCall* call, std::int32_t index) {
  if (!RowFunctionsApply(call)) return nullptr;
  return driver::VariableRow(call->state, index);
}

void SetText(TemplateCall* call, std::string_view text) {
  SetStringValue(call->parser, call->result, text.data(), static_cast<int>(text.size()));
}

// A number field of row Number(0), -1 when there is none.
void SetRowNumber(TemplateCall* call, int offset) {
  const unsigned char* row = RowOf(call, call->Number(0));
  SetNumberValue(call->result, row ? LoadI16(row + offset) : -1);
}

// A string slot of row Number(0); for the printer family with its own numbering, the row is
// the printer's number of the command's variable.
void SetSlotText(TemplateCall* call, int slot) {
  DeviceState* state = call->state;
  std::int32_t index = call->Number(0);
  if (driver::GetJobValue(state, kParamAdvancedDlg) == kFamilyOwnNumbering)
    index =
        driver::GetPrinterVariableNumber(state, GetTemplateVariableId(state, call->parser), false);
  if (!RowOf(call, index)) {
    SetText(call, {});
    return;
  }
  const std::string_view text = driver::VariableSlotTextAt(state, index, slot);
  if (slot != 4) {
    SetText(call, text);
    return;
  }
  // The concatenation: its variable markers become the printer's variable references.
  std::string fields;
  SetText(call,
          driver::BuildVariableFieldText(state, text, &fields) ? std::string_view(fields) : text);
}

}  // namespace

std::int32_t EvalVarLenSato(DeviceState* state, std::int32_t index) {
  const unsigned char* row = driver::VariableRow(state, index);
  if (!row) return -1;
  std::int32_t length = LoadI16(row + kRowSize);
  const std::int32_t id = driver::GetJobValue(state, kParamID);
  if (id == 6 || id == 10) length += 2;
  if (driver::GetJobValue(state, kParamFlag) != 0 && id >= 1 && id <= 4) length += 1;
  return length;
}

void EvalVarId(TemplateCall* call) {
  const std::int32_t v = GetTemplateVariableId(call->state, call->parser);
  SetNumberValue(call->result, v >= 1 && PrinterVariablesEnabled(call->state)
                                   ? driver::GetPrinterVariableNumber(call->state, v, true)
                                   : -1);
}

void EvalVarIdParam(TemplateCall* call) {
  const std::int32_t v = call->Number(0);
  SetNumberValue(call->result, v >= 1 && PrinterVariablesEnabled(call->state)
                                   ? driver::GetPrinterVariableNumber(call->state, v, true)
                                   : -1);
}

void EvalVarCount(TemplateCall* call) {
  SetNumberValue(call->result, driver::VariableRowCount(call->state));
}

void EvalVarLen(TemplateCall* call) {
  SetRowNumber(call, kRowSize);
}

void EvalVarLenSatoCall(TemplateCall* call) {
  SetNumberValue(call->result,
                 RowOf(call, call->Number(0)) ? EvalVarLenSato(call->state, call->Number(0)) : -1);
}

void EvalVarData(TemplateCall* call) {
  const unsigned char* row = RowOf(call, call->Number(0));
  std::string_view data =
      driver::VariableRowText(row, driver::kVariableData.offset, driver::kVariableData.size);
  if (data.empty())
    data = driver::VariableRowText(row, driver::kVariableName.offset, driver::kVariableName.size);
  SetText(call, data);
}

void EvalVarPrompt(TemplateCall* call) {
  SetText(call,
          driver::VariableRowText(RowOf(call, call->Number(0)), driver::kVariablePrompt.offset,
                                  driver::kVariablePrompt.size));
}

void EvalVarDefault(TemplateCall* call) {
  DeviceState* state = call->state;
  const std::int32_t index = call->Number(0);
  const unsigned char* row = RowOf(call, index);
  if (!row) {
    SetText(call, {});
    return;
  }
  if (call->parser->command_id != kTemplateRecallVariable || !IsExportMode(state) ||
      ExportKindOf(state) == kExportFormVariant) {
    // The value goes into the printer's field as its data, in the language's own escape; a
    // byte the language cannot carry there fails the command.
    std::string escaped;
    if (!driver::EscapeVariableText(state, driver::VariableSlotTextAt(state, index, 1),
                                    driver::VariableFieldKind(state), &escaped)) {
      if (call->parser->error == kTemplateOk) call->parser->error = kTemplateErrorData;
      SetText(call, {});
      return;
    }
    SetText(call, escaped);
    return;
  }
  // Exported into a form: a tag of the variable's id stands where its value will go.
  char tag[kExportTagCapacity] = {};
  const int id = std::clamp<int>(driver::VariableRowIdOf(row), 0, 999);
  int length = std::snprintf(tag, sizeof tag, "\x1B\x1B#003%03d", id);
  const std::int32_t escaping = driver::GetJobValue(state, kParamEscapingType);
  if (escaping == kEscapingUtf8)
    length = AppendLengthField(tag, sizeof tag, tag, length, "UT8", -1, -1);
  else if (escaping != 0)
    length = AppendLengthField(tag, sizeof tag, tag, length, "ESC", escaping, -1);
  unsigned char wrapped[2 * kExportNameBytes + kExportTagCapacity];
  const int wrapped_length = WrapExportData(state, tag, length, wrapped);
  SetStringValue(call->parser, call->result, wrapped, wrapped_length);
}

void EvalVarPrefix(TemplateCall* call) {
  SetSlotText(call, 2);
}
void EvalVarSuffix(TemplateCall* call) {
  SetSlotText(call, 3);
}
void EvalVarConcat(TemplateCall* call) {
  SetSlotText(call, 4);
}
void EvalVarType(TemplateCall* call) {
  SetRowNumber(call, driver::kVariableRowKind);
}
void EvalVarFlags(TemplateCall* call) {
  SetRowNumber(call, kRowFlags);
}
void EvalVarFormat(TemplateCall* call) {
  SetRowNumber(call, driver::kVariableRowFormat);
}
void EvalVarMin(TemplateCall* call) {
  SetRowNumber(call, kRowMin);
}
void EvalVarMax(TemplateCall* call) {
  SetRowNumber(call, kRowMax);
}
void EvalVarEplJust(TemplateCall* call) {
  SetRowNumber(call, kRowJustification);
}

void EvalVarEplNdx(TemplateCall* call) {
  const unsigned char* row = RowOf(call, call->Number(0));
  SetNumberValue(
      call->result,
      row ? driver::GetPrinterVariableNumber(call->state, driver::VariableRowIdOf(row), true) : -1);
}

}  // namespace pella::tmpl
