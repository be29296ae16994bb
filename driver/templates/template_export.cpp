// Export mode: the export job record as the engine reads it, the tags written around command
// templates, the wrapping of element data, the control-byte escape for host-system export, and
// the template functions that report export facts.
#include "driver/templates/template_export.h"

#include <cstring>

#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/templates/template_functions.h"

namespace pella::tmpl {

namespace {

// The export job record as the label application sends it (170 bytes; the DeviceState keeps
// 168 bytes and the 16-bit word behind them).
constexpr int kExportRecordBytes = 170;
constexpr int kExportVariantOffset = 84;  // variant field a
// Offsets of names 1-10.
constexpr int kExportNameOffsets[] = {4, 20, 36, 52, 68, 90, 106, 122, 138, 154};

constexpr char kHexOn[] = "~HEXON";
constexpr char kHexOff[] = "~HEXOFF";
constexpr int kEscape = 27;
// What `VariantName` gives outside export to a form and outside form mode.
constexpr char kNotExporting[] = "NotExporting";
// What `FormName` gives when the form has no name.
constexpr char kDefaultFormName[] = "TEST";

// Reads `size` bytes of the export record at `offset`, the word kept behind the 168-byte block
// included.
void ReadExportRecord(const DeviceState* state, int offset, int size, unsigned char* out) {
  unsigned char record[kExportRecordBytes];
  std::memcpy(record, state->export_job, sizeof state->export_job);
  StoreU16(record + sizeof state->export_job, static_cast<std::uint16_t>(state->export_job_extra));
  std::memcpy(out, record + offset, static_cast<std::size_t>(size));
}

// The words appended to the element-start tag, by command.
const char* ElementWord(std::int32_t command_id) {
  switch (command_id) {
    case kTemplateDlGrStart:
    case kTemplateDlGrRecall:
    case kTemplateGrStart:
      return "Graphic";
    case kTemplateInverse:
      return "Inverse";
    case kTemplateHorzLine:
    case kTemplateVertLine:
      return "Line";
    case kTemplateRect:
      return "Rectangle";
    case kTemplatePDF417:
    case kTemplateBarcode:
    case kTemplateBarcode2:
      return "Barcode";
    case kTemplateText:
    case kTemplateMCText:
    case kTemplateRecallElement:
    case kTemplateRecallVariable:
      return "Text";
    default:
      return nullptr;
  }
}

// Copies export name `number` into the output; its length.
int CopyNameTo(const DeviceState* state, int number, unsigned char* output) {
  return CopyExportName(state, number, reinterpret_cast<char*>(output));
}

// Sets the result to a string of the bytes.
void SetResultText(TemplateCall* call, std::string_view text) {
  SetStringValue(call->parser, call->result, text.data(), static_cast<int>(text.size()));
}

// The form name the form-mode block holds.
std::string_view FormJobName(const DeviceState* state) {
  const char* name = reinterpret_cast<const char*>(state->form_job + driver::kFormJobNameOffset);
  return {name, strnlen(name, driver::kFormJobBytes - driver::kFormJobNameOffset)};
}

}  // namespace

bool IsExportMode(const DeviceState* state) {
  return state->export_mode != 0;
}

std::int32_t ExportKindOf(const DeviceState* state) {
  return LoadI16(state->export_job + driver::kExportKindOffset);
}

bool IsExportKind(const DeviceState* state, std::int32_t kind) {
  return IsExportMode(state) && ExportKindOf(state) == kind;
}

bool IsExportingToForm(const DeviceState* state) {
  return IsExportKind(state, kExportToForm) || IsExportKind(state, kExportFormVariant);
}

int CopyExportName(const DeviceState* state, int number, char* buffer) {
  if (number < kExportPageStartTag || number > kExportFormName) return 0;
  ReadExportRecord(state, kExportNameOffsets[number - 1], kExportNameBytes,
                   reinterpret_cast<unsigned char*>(buffer));
  return static_cast<int>(strnlen(buffer, kExportNameBytes));
}

int FormatExportTag(DeviceState* state, std::int32_t command_id, unsigned char* output,
                    bool before) {
  if (!IsExportKind(state, kExportGeneral) && !IsExportKind(state, kExportFormVariant)) return 0;
  std::int32_t passes = driver::GetJobValue(state, kParamPassesRequired);
  std::int32_t pass = driver::GetJobValue(state, kParamPassCount);
  switch (command_id) {
    case kTemplateStartPage:
    case kTemplateRecallStart:
      if (!before || (passes >= 2 && pass != 0)) return 0;
      return CopyNameTo(state, kExportPageStartTag, output);
    case kTemplateEndPage:
    case kTemplateRecallEnd:
      if (before || (passes >= 2 && pass + 1 != passes)) return 0;
      return CopyNameTo(state, kExportPageEndTag, output);
    default:
      break;
  }
  const char* word = ElementWord(command_id);
  if (!word) return 0;
  if (!before) return CopyNameTo(state, kExportElementEndTag, output);
  char tag[kExportNameBytes];
  int length = CopyExportName(state, kExportElementStartTag, tag);
  // An empty tag writes nothing; one that breaks the record rules is written as it is.
  return AppendToLengthPrefixedRecord(reinterpret_cast<char*>(output), kExportTagCapacity, tag,
                                      length, word, static_cast<int>(std::strlen(word)));
}

int WrapExportData(const DeviceState* state, const char* data, int length, unsigned char* output) {
  int written = CopyNameTo(state, kExportDataPrefix, output);
  if (length > 0) {
    std::memcpy(output + written, data, static_cast<std::size_t>(length));
    written += length;
  }
  return written + CopyNameTo(state, kExportDataSuffix, output + written);
}

int HexEscapeControlBytes(const unsigned char* source, int length, unsigned char* output,
                          int output_size) {
  int written = 0;
  bool ok = true;
  auto put = [&](const void* bytes, int count) {
    if (!ok || count > output_size - written) {
      ok = false;
      return;
    }
    std::memcpy(output + written, bytes, static_cast<std::size_t>(count));
    written += count;
  };
  bool in_run = false;
  for (int i = 0; i < length && ok; ++i) {
    unsigned char byte = source[i];
    if (i + 2 < length && byte == kEscape && source[i + 1] == kEscape && source[i + 2] == '#') {
      put(source + i, 3);  // an embedded tag marker passes as it is
      i += 2;
    } else if (byte < 32 || byte >= 128) {
      if (!in_run) put(kHexOn, sizeof kHexOn - 1);
      in_run = true;
      char digits[2];
      FormatHexDigits(digits, byte, 2);
      put(digits, 2);
    } else {
      if (in_run) put(kHexOff, sizeof kHexOff - 1);
      in_run = false;
      put(&byte, 1);
    }
  }
  if (in_run) put(kHexOff, sizeof kHexOff - 1);
  return ok ? written : 0;
}

int FormatLengthTag(const DeviceState* state, int number, std::int32_t width,
                    unsigned char* output) {
  char tag[kExportNameBytes];
  int length = CopyExportName(state, number, tag);
  if (length == 0) return 0;
  return AppendLengthField(reinterpret_cast<char*>(output), kExportTagCapacity, tag, length, "LEN",
                           width, -1);
}

// ---- Template functions ----

void EvalExporting(TemplateCall* call) {
  SetNumberValue(call->result, IsExportMode(call->state) ? ExportKindOf(call->state) : 0);
}

void EvalExportingToForm(TemplateCall* call) {
  SetNumberValue(call->result, IsExportingToForm(call->state) ? 1 : 0);
}

void EvalExportingToSap(TemplateCall* call) {
  SetNumberValue(call->result, IsExportKind(call->state, kExportSap) ? 1 : 0);
}

void EvalExportingGeneral(TemplateCall* call) {
  SetNumberValue(call->result, IsExportKind(call->state, kExportGeneral) ? 1 : 0);
}

void EvalFormName(TemplateCall* call) {
  DeviceState* state = call->state;
  char name[kExportNameBytes];
  std::string_view text;
  if (driver::IsFormMode(state)) {
    text = FormJobName(state);
  } else if (IsExportingToForm(state)) {
    int number = ExportKindOf(state) == kExportFormVariant ? kExportFormName : kExportPageStartTag;
    text = std::string_view(name, static_cast<std::size_t>(CopyExportName(state, number, name)));
  } else {
    SetResultText(call, {});
    return;
  }
  // The name goes into the printer's command as it stands (a file name of the printer, in or
  // out of quotes): a byte other than a letter, a digit, _ or - could end it or begin a command.
  for (const char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    if (!plain) {
      if (call->parser->error == kTemplateOk) call->parser->error = kTemplateErrorData;
      SetResultText(call, {});
      return;
    }
  }
  SetResultText(call, text.empty() ? std::string_view(kDefaultFormName) : text);
}

void EvalExportVariant(TemplateCall* call) {
  DeviceState* state = call->state;
  if (driver::IsFormMode(state)) {
    SetNumberValue(call->result, LoadI16(state->form_job + driver::kFormJobVariantOffset));
    return;
  }
  unsigned char variant[2];
  ReadExportRecord(state, kExportVariantOffset, 2, variant);
  SetNumberValue(call->result, LoadI16(variant));
}

void EvalVariantName(TemplateCall* call) {
  DeviceState* state = call->state;
  std::int32_t index = call->Number(0);
  if (!IsExportingToForm(state) && !driver::IsFormMode(state)) {
    SetResultText(call, kNotExporting);
    return;
  }
  if (index < 0 || index >= kExportNameCount || !state->definition) {
    SetTemplateError(call->parser, kTemplateErrorType);
    SetResultText(call, {});
    return;
  }
  const char* name = state->definition->export_description.names[index];
  SetResultText(call, std::string_view(name, strnlen(name, kExportNameSize)));
}

void EvalHexEsc(TemplateCall* call) {
  if (!IsExportKind(call->state, kExportSap)) return;  // the text unchanged
  TemplateValue* value = call->result;
  if (value->length == 0) return;
  ScopedScratchValue escaped(call->parser);
  int length =
      HexEscapeControlBytes(value->bytes, value->length, escaped.get()->bytes, kMaxValueBytes);
  if (length == 0) {
    SetTemplateError(call->parser, kTemplateErrorOverflow);
    return;
  }
  SetStringValue(call->parser, value, escaped.get()->bytes, length);
}

}  // namespace pella::tmpl
