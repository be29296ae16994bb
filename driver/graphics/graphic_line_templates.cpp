// Template functions over the graphic line and record encoders.
#include "driver/graphics/graphic_line_templates.h"

#include <string>
#include <string_view>

#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/job_values.h"
#include "driver/graphics/graphic_line_functions.h"
#include "driver/templates/template_export.h"

namespace pella::tmpl {

namespace {

// Stores the encoder's result, or error 2 (and an empty result) when it did not fit.
void SetEncoded(TemplateCall* call, bool fitted, const std::string& encoded) {
  if (!fitted) {
    SetStringValue(call->parser, call->result, "", 0);
    SetTemplateError(call->parser, kTemplateErrorOverflow);
    return;
  }
  SetStringValue(call->parser, call->result, encoded.data(), static_cast<int>(encoded.size()));
}

// The argument's bytes where they are held. The first argument is held in the call's result, so
// each function reads its text whole (into its own output) before it sets the result.
std::string_view TextOf(const TemplateCall* call, int i) {
  return call->Text(i);
}

// An export tag record (ESC ESC '#' and a length field) passed to HEXSTR while exporting.
bool IsExportTagRecord(std::string_view text) {
  return text.size() > 6 && text[0] == '\x1B' && text[1] == '\x1B' && text[2] == '#';
}

}  // namespace

void EvalHexStr(TemplateCall* call) {
  const std::string_view text = TextOf(call, 0);
  if (IsExportMode(call->state) && IsExportTagRecord(text)) {
    // The printer decodes the field's data from hex itself: mark the record instead.
    ScopedScratchValue record(call->parser);
    auto* bytes = reinterpret_cast<char*>(record.get()->bytes);
    const int length = AppendLengthField(bytes, kMaxValueBytes, text.data(),
                                         static_cast<int>(text.size()), "HEX", -1, -1);
    SetStringValue(call->parser, call->result, bytes, length);
    return;
  }
  std::string out;
  SetEncoded(call, graphics::EncodeHexString(text, &out), out);
}

void EvalHexStr2(TemplateCall* call) {
  std::string out;
  SetEncoded(call, graphics::EncodeHexString2(TextOf(call, 0), &out), out);
}

void EvalBit6(TemplateCall* call) {
  std::string out;
  SetEncoded(call, graphics::EncodeBit6(TextOf(call, 0), &out), out);
}

void EvalBin(TemplateCall* call) {
  std::string out;
  SetEncoded(call, graphics::EncodeBinary(call->Number(0), call->Number(1), true, &out), out);
}

void EvalBinMsb(TemplateCall* call) {
  std::string out;
  SetEncoded(call, graphics::EncodeBinary(call->Number(0), call->Number(1), false, &out), out);
}

void EvalDovozLine(TemplateCall* call) {
  std::string out;
  const std::int32_t flag = driver::GetJobValue(call->state, kParamFlag);
  SetEncoded(call, graphics::EncodeDovozLine(TextOf(call, 0), flag, &out), out);
}

void EvalBlazeLine(TemplateCall* call) {
  std::string out;
  SetEncoded(call, graphics::EncodeBlazeLine(TextOf(call, 0), &out), out);
}

void EvalItlLine(TemplateCall* call) {
  std::string out;
  SetEncoded(call, graphics::EncodeItlLine(TextOf(call, 0), &out), out);
}

void EvalIntelHex(TemplateCall* call) {
  const std::int32_t count = call->Number(1);
  std::int32_t address = call->Number(2);
  std::string text;
  if (!graphics::BuildIntelHexText("", count, 0, 0, &text)) {
    SetEncoded(call, false, text);  // a count no record can hold
    return;
  }
  if (count > 0 && call->Text(0).size() < static_cast<std::size_t>(count)) {
    // Fewer data bytes than the record announces: no record rather than one padded with zeros.
    SetStringValue(call->parser, call->result, "", 0);
    SetTemplateError(call->parser, kTemplateErrorSyntax);
    return;
  }
  if (driver::GetJobValue(call->state, kParamDrawMode) == 0) {
    // Records follow one another: this one loads where the last one ended.
    address = driver::GetJobValue(call->state, kParamCharNum);
    if (count > 0)
      driver::SetJobValue(call->state, kParamCharNum,
                          static_cast<std::int32_t>(static_cast<std::uint32_t>(address) +
                                                    static_cast<std::uint32_t>(count)));
  }
  graphics::BuildIntelHexText(TextOf(call, 0), count, address, call->Number(3), &text);
  SetEncoded(call, true, graphics::PackIntelHexShifted(text));
}

void EvalIntelHeader(TemplateCall* call) {
  const std::string text = graphics::BuildIntelHeaderText(
      call->Number(1), call->Number(2), driver::GetJobValue(call->state, kParamDrawMode));
  SetEncoded(call, true, graphics::PackIntelHexShifted(text));
}

void EvalBmpHeader(TemplateCall* call) {
  SetEncoded(call, true,
             graphics::BuildBmpHeader(call->Number(0), call->Number(1), call->Number(2)));
}

}  // namespace pella::tmpl
