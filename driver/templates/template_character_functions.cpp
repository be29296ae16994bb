// Template functions that fetch the printer's codes from its definition (fonts, barcodes, code
// pages, two-colour positions, date/time masks) and translate characters for printers that
// cannot take control bytes (TR, CC, DovozFN) or want UTF-16 (Unicode). Empty input gives the
// neutral result: an empty string, 0, or the input unchanged.
#include <cstring>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_lookup.h"
#include "common/definitions/display_values.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/elements/date_time_fields.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_functions.h"

namespace pella::tmpl {

namespace {

constexpr unsigned char kStx = 0x02;
constexpr unsigned char kEtx = 0x03;
constexpr unsigned char kSoh = 0x01;
constexpr unsigned char kNul = 0x00;
constexpr unsigned char kEnq = 0x05;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kEsc = 0x1B;
// What CC makes of a comma, a caret and a tilde when Switch2 is 1.
constexpr unsigned char kCommaCode = 0x1F;
constexpr unsigned char kCaretCode = 0x1E;
constexpr unsigned char kTildeCode = 0x10;
// DovozFN names field 11 + the printer's variable number.
constexpr std::int32_t kDovozFirstField = 11;
// The export kind whose DovozFN is a tag record of the variable.
constexpr char kDovozTagHead[] = "\x1B\x1B#003";
// PrinterType whose BarEsc raises the code's last character by the ratio.
constexpr std::int32_t kRatioInCodePrinter = 970;
constexpr std::int32_t kRatioPresetFromHiRat = 7;
// Unicode writes the low byte first on these printers.
constexpr std::int32_t kLowByteFirstPrinter = 801;
constexpr std::int32_t kLowByteFirstPrinter2 = 1151;
// Build value that disables memory cards.
constexpr std::uint16_t kMemoryCardsDisabledDefine = 101;

struct CharacterPair {
  unsigned char from;
  unsigned char to;
};

// TR on printers 1-12, applied in this order.
constexpr CharacterPair kPairsFamily1To12[] = {
    {kStx, '{'}, {kEtx, '}'}, {kEsc, '^'}, {kNul, '~'}, {kEnq, '@'}, {kCan, '!'},
};
// TR on printers 100-109; with only ConstPar1 set just the second applies.
constexpr CharacterPair kPairsFamily100To109[] = {{kSoh, '^'}, {kStx, '~'}};

struct ControlMnemonic {
  unsigned char byte;
  const char* name;
};
// The control bytes TR names on printer 450, searched in this order.
constexpr ControlMnemonic ControlMnemonicTable[] = {
    {0x02, "<STX>"}, {0x03, "<ETX>"}, {0x08, "<BS>"},  {0x0F, "<SI>"},
    {0x17, "<ETB>"}, {0x18, "<CAN>"}, {0x1E, "<RS>"},  {0x1F, "<US>"},
    {0x1B, "<ESC>"}, {0x01, "<SOH>"}, {0x00, "<NUL>"}, {0x04, "<EOT>"},
};

std::int32_t Value(TemplateCall* call, int id) {
  return driver::GetJobValue(call->state, id);
}

void SetResultText(TemplateCall* call, const char* text, std::size_t size) {
  SetStringValue(call->parser, call->result, text, static_cast<int>(size));
}

bool IsSapExport(TemplateCall* call) {
  return IsExportKind(call->state, kExportSap);
}

void ApplyPairs(TemplateValue* text, const CharacterPair* pairs, std::size_t count) {
  for (std::int32_t i = 0; i < text->length; ++i)
    for (std::size_t p = 0; p < count; ++p)
      if (text->bytes[i] == pairs[p].from) text->bytes[i] = pairs[p].to;
}

const FontRecord* FontArgument(TemplateCall* call) {
  return GetFontRecordAt(call->state->definition, call->Number(0) - 1);
}

// The first of a barcode entry's own numbers: the ratio preset of the linear kinds, the first
// range of the two-dimensional kinds 1-3.
std::int32_t FirstKindNumber(const BarcodeEntry& entry) {
  return entry.kind >= 1 && entry.kind <= 3 ? entry.ranges[0] : entry.ratio_preset;
}

std::int32_t RatioStep(std::int32_t hi_rat) {
  switch (hi_rat) {
    case 2:
      return 1;
    case 3:
      return 2;
    case 5:
      return 3;
    case 7:
      return 7;
    case 8:
      return 4;
    case 11:
      return 6;
    case 13:
      return 5;
    default:
      return 0;
  }
}

}  // namespace

// ---- Fonts, barcodes and code pages of the definition ----

void EvalFontEsc(TemplateCall* call) {
  const FontRecord* font = FontArgument(call);
  if (!font) return SetResultText(call, "", 0);
  SetResultText(call, font->selection, strnlen(font->selection, sizeof font->selection));
}

void EvalFontName(TemplateCall* call) {
  const FontRecord* font = FontArgument(call);
  if (!font) return SetResultText(call, "", 0);
  SetResultText(call, font->family, strnlen(font->family, sizeof font->family));
}

void EvalFontId(TemplateCall* call) {
  const FontRecord* font = FontArgument(call);
  SetNumberValue(call->result, font ? font->font_number : 0);
}

void EvalBarEsc(TemplateCall* call) {
  const BarcodeEntry* entry = FindBarcodeById(call->state->definition, call->Number(0));
  if (!entry) return SetResultText(call, "", 0);
  char code[sizeof entry->name];
  const std::size_t size = strnlen(entry->name, sizeof entry->name);
  std::memcpy(code, entry->name, size);
  if (size > 0 && Value(call, kParamPrinterType) == kRatioInCodePrinter &&
      FirstKindNumber(*entry) == kRatioPresetFromHiRat)
    code[size - 1] = static_cast<char>(code[size - 1] + RatioStep(Value(call, kParamhiRat)));
  SetResultText(call, code, size);
}

void EvalCodepageEsc(TemplateCall* call) {
  const std::int32_t charset = call->Number(0);
  const PrinterDefinition* definition = call->state->definition;
  const CodepageSlot* found = nullptr;
  if (definition && charset >= 0)
    for (const CodepageSlot& slot : definition->codepages)
      if (slot.charset == charset) found = &slot;
  if (!found) return SetResultText(call, "", 0);
  SetResultText(call, found->printer_code_page,
                strnlen(found->printer_code_page, sizeof found->printer_code_page));
}

void EvalTwoColorEsc(TemplateCall* call) {
  TemplateValue* result = call->result;
  result->state = kValueString;
  result->length = 0;
  if (Value(call, kParamTCSupport) == 0) return;
  for (int id = kParamTCSel0; id <= kParamTCSel9; ++id) {
    const std::int32_t position = Value(call, id);
    if (position == 0) continue;
    char command[64];
    const int length = FormatPackedPosition(
        call->state->devmode, static_cast<std::uint32_t>(position), 1, command, sizeof command);
    if (!AppendValueBytes(call->parser, result, command, length)) return;
  }
}

void EvalMcDisabled(TemplateCall* call) {
  SetNumberValue(call->result, ParseDecimal(GetInstallDefine(kMemoryCardsDisabledDefine)));
}

void EvalGetDateTimeMask(TemplateCall* call) {
  const PrinterDefinition* definition = call->state->definition;
  const std::string_view picture = call->Text(0);
  if (!definition) return;
  std::string_view code = driver::MapDateTimePicture(definition->time_pictures, picture, false);
  if (code.data() == picture.data())
    code = driver::MapDateTimePicture(definition->date_pictures, picture, false);
  if (code.data() == picture.data()) return;  // the picture itself
  SetResultText(call, code.data(), code.size());
}

void EvalFncEncode(TemplateCall* call) {
  ScopedScratchValue escaped(call->parser);
  TemplateValue* out = escaped.get();
  std::int32_t consumed = 0;
  const std::int32_t length =
      driver::EscapeFnc1(call->state, call->result->bytes, call->result->length, out->bytes,
                         kMaxValueBytes, &consumed);
  if (consumed < call->result->length) {
    SetTemplateError(call->parser, kTemplateErrorOverflow);
    call->result->length = 0;
    return;
  }
  SetStringValue(call->parser, call->result, out->bytes, length);
}

// ---- Character translation ----

void EvalTr(TemplateCall* call) {
  TemplateValue* text = call->result;
  const bool sap = IsSapExport(call);
  if (IsPrinterType1To12(call->state)) {
    if (sap || Value(call, kParamSwitch5) != 0)
      ApplyPairs(text, kPairsFamily1To12, std::size(kPairsFamily1To12));
  } else if (IsPrinterType450(call->state) && (sap || Value(call, kParamRibbonSaver) != 0)) {
    ScopedScratchValue named(call->parser);
    TemplateValue* out = named.get();
    out->state = kValueString;
    for (std::int32_t i = 0; i < text->length; ++i) {
      const unsigned char byte = text->bytes[i];
      const char* name = nullptr;
      for (const ControlMnemonic& row : ControlMnemonicTable)
        if (row.byte == byte) {
          name = row.name;
          break;
        }
      const bool fits =
          name ? AppendValueBytes(call->parser, out, name, static_cast<int>(std::strlen(name)))
               : AppendValueByte(call->parser, out, byte);
      if (!fits) {
        text->length = 0;  // a result past the value's size is error 2, never cut
        return;
      }
    }
    CopyTemplateValue(text, out);
  }
  if (IsPrinterType100To109(call->state)) {
    if (sap || Value(call, kParamSwitch2) == 1)
      ApplyPairs(text, kPairsFamily100To109, std::size(kPairsFamily100To109));
    else if (Value(call, kParamConstPar1) != 0)
      ApplyPairs(text, kPairsFamily100To109 + 1, 1);
  }
}

bool TrWritesControlNames(DeviceState* state) {
  const bool sap = IsExportKind(state, kExportSap);
  if (IsPrinterType1To12(state)) return sap || driver::GetJobValue(state, kParamSwitch5) != 0;
  if (IsPrinterType450(state)) return sap || driver::GetJobValue(state, kParamRibbonSaver) != 0;
  if (IsPrinterType100To109(state))
    return sap || driver::GetJobValue(state, kParamSwitch2) == 1 ||
           driver::GetJobValue(state, kParamConstPar1) != 0;
  return false;
}

void EvalCc(TemplateCall* call) {
  TemplateValue* text = call->result;
  if (text->length == 0) return;
  unsigned char byte = text->bytes[0];
  if (!IsSapExport(call) && Value(call, kParamSwitch2) == 1) {
    if (byte == ',')
      byte = kCommaCode;
    else if (byte == '^')
      byte = kCaretCode;
    else if (byte == '~')
      byte = kTildeCode;
  }
  text->bytes[0] = byte;
  text->length = 1;
}

void EvalDovozFn(TemplateCall* call) {
  DeviceState* state = call->state;
  const std::int32_t variable = GetTemplateVariableId(state, call->parser);
  if (ExportKindOf(state) == kExportFormVariant) {
    char tag[16];
    int length = 0;
    if (variable > 0) {
      std::memcpy(tag, kDovozTagHead, sizeof kDovozTagHead - 1);
      length = sizeof kDovozTagHead - 1;
      length += FormatDecimalPadded(variable % 1000, tag + length, 3);
    }
    return SetResultText(call, tag, static_cast<std::size_t>(length));
  }
  if (call->result->length != 0) return;  // a text of its own is kept
  char field[40];
  int length = 0;
  field[length++] = static_cast<char>(Value(call, kParamSwitch2) == 1 ? kCaretCode : '^');
  field[length++] = 'F';
  field[length++] = 'N';
  const std::int64_t number =
      kDovozFirstField +
      static_cast<std::int64_t>(driver::GetPrinterVariableNumber(state, variable, false));
  length += FormatDecimalPadded(static_cast<std::int32_t>(number), field + length, 0);
  SetResultText(call, field, static_cast<std::size_t>(length));
}

void EvalUnicode(TemplateCall* call) {
  DeviceState* state = call->state;
  const std::int32_t type = Value(call, kParamPrinterType);
  if (type != kLowByteFirstPrinter2 && IsExportMode(state) &&
      GetTemplateVariableId(state, call->parser) > 0) {
    // The element data is the variable's tag record and says which byte order follows.
    ScopedScratchValue record(call->parser);
    auto* bytes = reinterpret_cast<char*>(record.get()->bytes);
    const std::int32_t data_length = state->element_data ? state->element_data_length : 0;
    const int length = AppendLengthField(bytes, kMaxValueBytes, state->element_data,
                                         data_length < 0 ? 0 : data_length,
                                         type == kLowByteFirstPrinter ? "UNI1" : "UNI2", -1, -1);
    SetStringValue(call->parser, call->result, bytes, length);
    return;
  }
  TemplateValue* text = call->result;
  if (text->length > kMaxValueBytes / 2) {
    SetTemplateError(call->parser, kTemplateErrorOverflow);
    text->length = 0;
    return;
  }
  const bool low_first = type == kLowByteFirstPrinter || type == kLowByteFirstPrinter2;
  for (std::int32_t i = text->length - 1; i >= 0; --i) {
    const unsigned char byte = text->bytes[i];
    text->bytes[2 * i] = low_first ? byte : 0;
    text->bytes[2 * i + 1] = low_first ? 0 : byte;
  }
  text->length *= 2;
}

}  // namespace pella::tmpl
