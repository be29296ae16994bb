// Template functions that report facts of the job, the printer and its port, and that compute
// copy and cut counts, with their export branches (length attributes instead of values).
#include <cstdint>
#include <cstring>

#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_functions.h"

namespace pella::tmpl {

namespace {

constexpr int kEscape = 27;
// PrinterType whose job names keep only letters and digits.
constexpr std::int32_t kPrinterTypeAlphanumericJobName = 1010;
// The Cutter setting that takes the cut count from PrintMode.
constexpr std::int32_t kCutterFromPrintMode = 203;
// Flag bits of the element.
constexpr std::int32_t kFlagDateTimeHours = 0x1;    // with offset 3: an hour offset follows
constexpr std::int32_t kFlagDateTimeOffsets = 0x2;  // the element carries date/time offsets
constexpr std::int32_t kFlagRightToLeft = 1 << 19;
constexpr std::int32_t kFlagDoubleByteData = 0x200000;
// The attribute of element data in double-byte form.
constexpr char kUnicodeAttribute[] = "UNI1";

std::int32_t Value(const TemplateCall* call, int id) {
  return driver::GetJobValue(call->state, id);
}

void SetResultText(TemplateCall* call, std::string_view text) {
  SetStringValue(call->parser, call->result, text.data(), static_cast<int>(text.size()));
}

// The job's document name as kept in the ANSI code page.
std::string_view DocumentName(const DeviceState* state) {
  return {state->document_name_ansi,
          strnlen(state->document_name_ansi, sizeof state->document_name_ansi)};
}

// The element data's length (0 when there is none).
std::int32_t ElementDataLength(const DeviceState* state) {
  return state->element_data && state->element_data_length > 0 ? state->element_data_length : 0;
}

// While exporting, an export tag with a length attribute takes the place of a count; true when
// it did (the result holds it).
bool SetLengthTagResult(TemplateCall* call, int name, std::int32_t width) {
  if (!IsExportMode(call->state)) return false;
  unsigned char tag[kExportTagCapacity];
  int length = FormatLengthTag(call->state, name, width, tag);
  if (length == 0) return false;
  SetStringValue(call->parser, call->result, tag, length);
  return true;
}

// The export branch of RealDataLen and BinLen: the element data is a tag record of the
// command's variable and gets the attribute, and "UNI1" for double-byte data. True when it
// applies (the result holds the record).
bool SetDataAttributeResult(TemplateCall* call, const char* attribute, std::int32_t number) {
  DeviceState* state = call->state;
  if (!IsExportMode(state) || GetTemplateVariableId(state, call->parser) <= 0) return false;
  ScopedScratchValue record(call->parser);
  auto* bytes = reinterpret_cast<char*>(record.get()->bytes);
  int length = AppendLengthField(bytes, kMaxValueBytes, state->element_data,
                                 ElementDataLength(state), attribute, number, -1);
  if (Value(call, kParamFlag) & kFlagDoubleByteData)
    length = AppendLengthField(bytes, kMaxValueBytes, bytes, length, kUnicodeAttribute, -1, -1);
  SetStringValue(call->parser, call->result, bytes, length);
  return true;
}

// The cut count and whether a cut is due after this label.
struct CutDecision {
  bool due;
  std::int32_t count;
};

CutDecision DecideCut(TemplateCall* call) {
  std::int32_t cutter = Value(call, kParamCutter);
  std::int32_t k = cutter == kCutterFromPrintMode ? Value(call, kParamPrintMode) : cutter;
  if (Value(call, kParamCutMultiply) != 0 && driver::IsTavoJob(call->state))
    return {k != 0, k};  // the label application counts its own cuts
  std::int32_t quantity = Value(call, kParamQuantity);
  std::int64_t page = Value(call, kParamPageNum);
  bool due = k > 0 && ((quantity == 1 && (page + 1) % k == 0) || quantity >= 2);
  return {due, quantity > 1 ? k : 1};
}

}  // namespace

std::int32_t GetTemplateVariableId(DeviceState* state, const TemplateParser* parser) {
  switch (parser->command_id) {
    case kTemplateRFIDBlock:
    case kTemplateRFIDBlock2:
    case kTemplateRFIDBlockExp: {
      // The element data names the variable: its first 31 bytes as a decimal number.
      char digits[32] = {};
      std::int32_t length = ElementDataLength(state);
      std::memcpy(digits, state->element_data, static_cast<std::size_t>(length < 31 ? length : 31));
      return ParseDecimal(digits);
    }
    case kTemplateRecallVariable:
      return driver::GetJobValue(state, kParamID);
    default:
      // The element being emitted: its id as the label application described it.
      return state->element_descriptor.element_id;
  }
}

void EvalOnCom(TemplateCall* call) {
  const DeviceState* state = call->state;
  bool com = driver::IsPortCom(state) ||
             (!driver::IsPortLpt(state) && !driver::IsPortUsb(state) && !driver::IsPortLan(state));
  SetNumberValue(call->result, com ? 1 : 0);
}

void EvalJobName(TemplateCall* call) {
  std::string_view name = DocumentName(call->state);
  if (Value(call, kParamPrinterType) != kPrinterTypeAlphanumericJobName) {
    SetResultText(call, name);
    return;
  }
  // Letters and digits up to the first point, letters in upper case.
  char kept[sizeof call->state->document_name_ansi];
  int length = 0;
  for (char c : name) {
    if (c == '.') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) kept[length++] = c;
  }
  SetResultText(call, std::string_view(kept, static_cast<std::size_t>(length)));
}

void EvalJobNameOnly(TemplateCall* call) {
  // Up to the last point, unless that point is the first character.
  std::string_view name = DocumentName(call->state);
  std::size_t point = name.rfind('.');
  SetResultText(call, point == std::string_view::npos || point == 0 ? name : name.substr(0, point));
}

void EvalIsTavo(TemplateCall* call) {
  SetNumberValue(call->result, driver::IsTavoJob(call->state) ? 1 : 0);
}

void EvalRtl(TemplateCall* call) {
  SetNumberValue(call->result, (Value(call, kParamFlag) & kFlagRightToLeft) != 0 ? 1 : 0);
}

void EvalCutUsed(TemplateCall* call) {
  SetNumberValue(call->result, Value(call, kParamCutterUsed) != 0 ? 1 : 0);
}

void EvalBiDirEsc(TemplateCall* call) {
  if (Value(call, kParamBiDir) == 0 || IsExportMode(call->state)) {
    SetResultText(call, {});
    return;
  }
  // The digit's byte wraps like the byte it becomes: any number is a valid argument.
  const unsigned char command[] = {
      kEscape, '#', '#',
      static_cast<unsigned char>('0' + (static_cast<std::uint32_t>(call->Number(0)) & 0xFF))};
  SetStringValue(call->parser, call->result, command, sizeof command);
}

void EvalDateTime(TemplateCall* call) {
  // The printer's date/time offset commands: ESC WPD/WPM/WPY and the offset in two digits.
  SetResultText(call, {});
  std::int32_t flag = Value(call, kParamFlag);
  if ((flag & kFlagDateTimeOffsets) == 0) return;
  struct Offset {
    int id;
    const char* letters;
  };
  const Offset offsets[] = {{kParamDateTimeOffset1, "WPD"},
                            {kParamDateTimeOffset2, "WPM"},
                            {kParamDateTimeOffset3, "WPY"}};
  auto append = [call](const char* letters, std::int32_t offset) {
    char command[40];
    command[0] = static_cast<char>(kEscape);
    std::memcpy(command + 1, letters, 3);
    int length = 4 + FormatDecimalPadded(offset, command + 4, 2);
    AppendValueBytes(call->parser, call->result, command, length);
  };
  for (const Offset& offset : offsets) {
    std::int32_t value = Value(call, offset.id);
    if (value != 0) append(offset.letters, value);
  }
  std::int32_t third = Value(call, kParamDateTimeOffset3);
  if ((flag & kFlagDateTimeHours) != 0 && third != 0) append("WPH", third);
}

void EvalRealDataLen(TemplateCall* call) {
  std::int32_t width = call->Number(0);
  if (SetDataAttributeResult(call, "FLN", width)) return;
  // Double-byte data counts two bytes a character, in 64 bits and held to the int32 range.
  std::int64_t length = ElementDataLength(call->state);
  if (Value(call, kParamFlag) & kFlagDoubleByteData) length *= 2;
  SetPaddedNumber(call, static_cast<std::int32_t>(length < INT32_MAX ? length : INT32_MAX), width);
}

void EvalBinLen(TemplateCall* call) {
  std::int32_t count = call->Number(0);
  if (SetDataAttributeResult(call, "FLB1", count)) return;
  // The length as `count` bytes, most significant first.
  TemplateValue* result = call->result;
  result->state = kValueString;
  result->length = 0;
  if (count > kMaxValueBytes) {
    SetTemplateError(call->parser, kTemplateErrorOverflow);
    return;
  }
  auto length = static_cast<std::uint32_t>(ElementDataLength(call->state));
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t shift = 8 * (count - 1 - i);
    result->bytes[i] = static_cast<unsigned char>(shift < 32 ? (length >> shift) & 0xFF : 0);
  }
  result->length = count > 0 ? count : 0;
}

void EvalQuant(TemplateCall* call) {
  std::int32_t width = call->Number(0);
  if (SetLengthTagResult(call, kExportQuantityTag, width)) return;
  std::int64_t quantity = Value(call, kParamQuantity);
  std::int64_t cutter = Value(call, kParamCutter);
  if (cutter > 0 && !driver::IsTavoJob(call->state) && Value(call, kParamCutMultiply) != 0) {
    // The number of cuts: copies per cut, rounded up, at least one.
    std::int64_t cuts = quantity > 0 ? (quantity + cutter - 1) / cutter : 0;
    quantity = cuts < 1 ? 1 : cuts;
  }
  SetPaddedNumber(call, static_cast<std::int32_t>(quantity), width);
}

void EvalCutterHook(TemplateCall* call) {
  if (SetLengthTagResult(call, kExportCutterTag, call->Number(0))) return;
  SetPaddedNumber(call, call->Number(1), call->Number(0));
}

void EvalCopyCountHook(TemplateCall* call) {
  if (SetLengthTagResult(call, kExportCopyCountTag, call->Number(0))) return;
  SetPaddedNumber(call, call->Number(1), call->Number(0));
}

void EvalCutNow(TemplateCall* call) {
  std::int32_t width = call->Number(1);
  std::string_view suffix = call->Text(2);
  std::string_view alternative = call->Text(3);
  // While exporting with a cutter tag, the tag with its length attribute is the command. A
  // printer without a type takes it in place of the prefix, and the cut logic runs on.
  unsigned char tag[kExportTagCapacity];
  int tag_length =
      IsExportMode(call->state) ? FormatLengthTag(call->state, kExportCutterTag, width, tag) : 0;
  if (tag_length > 0) {
    SetStringValue(call->parser, call->result, tag, tag_length);
    if (Value(call, kParamPrinterType) != 0) return;
  }
  CutDecision cut = DecideCut(call);
  if (!cut.due) {
    // Also a due-less label-application cut without an alternative gives nothing, never a
    // prefix alone.
    SetResultText(call, alternative);
    return;
  }
  char digits[32];
  int digits_length = FormatDecimalPadded(cut.count, digits, width);
  TemplateValue* result = call->result;  // holds the prefix
  if (AppendValueBytes(call->parser, result, digits, digits_length))
    AppendValueBytes(call->parser, result, suffix.data(), static_cast<int>(suffix.size()));
}

}  // namespace pella::tmpl
