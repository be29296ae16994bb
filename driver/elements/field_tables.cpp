// The field-data tables of the printer languages: for each language the bytes that end a field
// or start a command inside one, and what the language's escape makes of each, from its public
// programming manual. A byte no row names goes as it is; the family's EscapingType rule still
// applies to it.
#include "driver/elements/field_tables.h"

#include <array>
#include <string_view>

#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/elements/data_escaping.h"
#include "driver/templates/template_functions.h"

namespace pella::driver {

namespace {

using enum FieldAction;
constexpr FieldMode kNamed = FieldMode::kControlNames;

// ZPL II programming guide: ^ starts a format command and ~ a control command anywhere in the
// stream; fields are written with ^FH\ so that the backslash and two hexadecimal digits stand for
// any byte; Code 128 (^BC) reads > and the next character as an invocation code (>0 is the
// character >); Data Matrix (^BX) is given the escape character ~, with ~dNNN a byte by its
// decimal value and ~~ the character ~ (the FNC1 of the data is written ~1 by the EscapingType
// rule).
// clang-format off
constexpr FieldByteRow kZplRows[] = {
//  bytes         fields            action    writes      meaning
  {'~',  '~',     kFieldDataMatrix, kReplace, "\\7E\\7E", "~ (the Data Matrix escape character)"},
  {'^',  '^',     kFieldAll,        kHex,     "\\",       "^ (starts a format command)"},
  {'~',  '~',     kFieldAll,        kHex,     "\\",       "~ (starts a control command)"},
  {'\\', '\\',    kFieldAll,        kHex,     "\\",       "\\ (the field's hexadecimal indicator)"},
  {0x00, 0x1F,    kFieldAll,        kHex,     "\\",       "a control byte"},
  {0x80, 0xFF,    kFieldAll,        kHex,     "\\",       "a byte above 127"},
  {'>',  '>',     kFieldCode128,    kReplace, ">0",       "> (starts a Code 128 invocation code)"},
};

// EPL2 programmer's manual: every data field is quoted on a command line (A, B, b); inside the
// quotes \" is a double quote and \\ a backslash, and nothing stands for CR or LF, which end the
// command line. The values of a stored form's variables follow ? a line each, as they stand:
// there only CR and LF, which end the value, are reserved.
constexpr std::uint8_t kEplLines = kFieldAll | kFieldValueLine;
constexpr FieldByteRow kEplRows[] = {
//  bytes         fields            action    writes      meaning
  {'"',  '"',     kFieldAll,        kPrefix,  "\\",       "\" (ends the quoted data)"},
  {'\\', '\\',    kFieldAll,        kPrefix,  "\\",       "\\ (the escape character in quoted data)"},
  {'\r', '\r',    kEplLines,        kRefuse,  nullptr,    "CR (ends the command line)"},
  {'\n', '\n',    kEplLines,        kRefuse,  nullptr,    "LF (ends the command line)"},
};

// DPL programmer's manual: SOH starts an immediate command and STX a system command wherever
// they come, a record ends with CR (a lone LF too); Code 128 data (E) reads & and a letter as a
// function code, and has no form for the character & itself. DPL has no escape for any of them.
// With the alternate control codes, ^ stands for SOH and ~ for STX.
constexpr FieldByteRow kDplRows[] = {
//  bytes         fields            action    writes      meaning
  {0x01, 0x01,    kFieldAll,        kRefuse,  nullptr,    "SOH (starts an immediate command)"},
  {0x02, 0x02,    kFieldAll,        kRefuse,  nullptr,    "STX (starts a system command)"},
  {'\r', '\r',    kFieldAll,        kRefuse,  nullptr,    "CR (ends the record)"},
  {'\n', '\n',    kFieldAll,        kRefuse,  nullptr,    "LF (ends the record)"},
  {'&',  '&',     kFieldCode128,    kRefuse,  nullptr,    "& (starts a Code 128 function code)"},
  {'^',  '^',     kFieldAll,        kRefuse,  nullptr,    "^ (the alternate SOH)",   kNamed},
  {'~',  '~',     kFieldAll,        kRefuse,  nullptr,    "~ (the alternate STX)",   kNamed},
};

// SBPL programming reference: every command starts with ESC, and a field's data runs up to the
// next ESC; STX and ETX frame a job, NUL, ENQ and CAN are status and cancel commands. SBPL has
// no escape for a control byte in print data. With the alternate codes ^ stands for ESC, { and }
// for STX and ETX, ~ for NUL, @ for ENQ and ! for CAN.
constexpr FieldByteRow kSbplRows[] = {
//  bytes         fields            action    writes      meaning
  {0x1B, 0x1B,    kFieldAll,        kRefuse,  nullptr,    "ESC (starts a command)"},
  {0x00, 0x1F,    kFieldAll,        kRefuse,  nullptr,    "a control byte (a framing or status code)"},
  {'^',  '^',     kFieldAll,        kRefuse,  nullptr,    "^ (the alternate ESC)",   kNamed},
  {'{',  '{',     kFieldAll,        kRefuse,  nullptr,    "{ (the alternate STX)",   kNamed},
  {'}',  '}',     kFieldAll,        kRefuse,  nullptr,    "} (the alternate ETX)",   kNamed},
  {'~',  '~',     kFieldAll,        kRefuse,  nullptr,    "~ (the alternate NUL)",   kNamed},
  {'@',  '@',     kFieldAll,        kRefuse,  nullptr,    "@ (the alternate ENQ)",   kNamed},
  {'!',  '!',     kFieldAll,        kRefuse,  nullptr,    "! (the alternate CAN)",   kNamed},
};

// IPL programming reference: a program-mode message runs from STX to ETX, and ESC, CAN, RS, ETB
// and the other control bytes are commands of their own; field data has no escape for them. The
// printer also reads a control byte's name in angle brackets (<STX>, <ETX>, <ESC> ...) as that
// byte, in any mode, and has no escape for it; any other < is data.
constexpr FieldByteRow kIplRows[] = {
//  bytes         fields            action    writes      meaning
  {0x02, 0x02,    kFieldAll,        kRefuse,  nullptr,    "STX (starts a message)"},
  {0x03, 0x03,    kFieldAll,        kRefuse,  nullptr,    "ETX (ends the message)"},
  {0x1B, 0x1B,    kFieldAll,        kRefuse,  nullptr,    "ESC (starts a mode command)"},
  {0x00, 0x1F,    kFieldAll,        kRefuse,  nullptr,    "a control byte (a command)"},
  {'<',  '<',     kFieldAll,        kRefuse,  nullptr,    "< (begins a control byte's name)",
   FieldMode::kNameFollows},
};

// cab programming manual: a command runs to its line's end (LF or CR), ESC starts an immediate
// command wherever it stands, and [ starts a bracket notation in text and barcode data
// ([U:FNC1], clock fields); [U:$hhhh] is the character of that Unicode number. Code 128 already
// in the notation wrote its data characters so itself, and its [ begins its own tokens.
constexpr std::uint8_t kCabData = kFieldAll & ~kFieldNotation;
constexpr FieldByteRow kCabRows[] = {
//  bytes         fields            action    writes      meaning
  {'[',  '[',     kCabData,         kReplace, "[U:$005B]", "[ (starts a bracket notation)"},
  {0x00, 0x1F,    kFieldAll,        kHex,     "[U:$00",   "a control byte (CR and LF end the line, ESC starts a command)",
   FieldMode::kAlways, "]"},
  {0x7F, 0x7F,    kFieldAll,        kHex,     "[U:$00",   "DEL", FieldMode::kAlways, "]"},
};

// Direct Protocol programmer's guide: field data is a string in double quotes, which end at the
// next quote and have no escape inside; a line ends at LF or CR. A string expression joins
// strings and CHR$(n), the character of code n, with +. NUL is no character; in Code 128 data the
// bytes 128 to 131 are FNC1 to FNC4 (the driver writes its notation's function characters so).
constexpr FieldByteRow kDirectProtocolRows[] = {
//  bytes         fields            action    writes      meaning
  {0x00, 0x00,    kFieldAll,        kRefuse,  nullptr,    "NUL (no character of a string)"},
  {'"',  '"',     kFieldAll,        kNumber,  "\"+CHR$(", "\" (ends the string)",
   FieldMode::kAlways, ")+\""},
  {0x01, 0x1F,    kFieldAll,        kNumber,  "\"+CHR$(", "a control byte (CR and LF end the line)",
   FieldMode::kAlways, ")+\""},
  {0x7F, 0x7F,    kFieldAll,        kNumber,  "\"+CHR$(", "DEL", FieldMode::kAlways, ")+\""},
  {0x80, 0x83,    kFieldCode128,    kRefuse,  nullptr,    "a Code 128 function character (FNC1 to FNC4)"},
};

// MPCL packet reference: braces frame packets, a bar ends a field, a caret starts an immediate
// command and a quote ends a string, wherever they stand; a string holds any byte as a tilde and
// three decimal digits (the acute accent too, which some symbol sets read as a code).
constexpr FieldByteRow kMpclRows[] = {
//  bytes         fields            action    writes      meaning
  {'"',  '"',     kFieldAll,        kDecimal, "~",        "\" (ends the string)"},
  {'^',  '^',     kFieldAll,        kDecimal, "~",        "^ (starts an immediate command)"},
  {'{',  '~',     kFieldAll,        kDecimal, "~",        "{ | } ~ (packet, field end, code)"},
  {0x00, 0x1F,    kFieldAll,        kDecimal, "~",        "a control byte (CR and LF end the line)"},
  {0x7F, 0x7F,    kFieldAll,        kDecimal, "~",        "DEL"},
  {0xB4, 0xB4,    kFieldAll,        kDecimal, "~",        "the acute accent"},
  // Code 128 reads the bytes 128 to 134 as its function characters and code-set changes: the
  // notation writes its own so, data given as text cannot hold them.
  {0x80, 0x86,    kFieldNotation,   kDecimal, "~",        "a Code 128 function character"},
  {0x80, 0x86,    kFieldCode128,    kRefuse,  nullptr,    "a Code 128 function character (128 to 134)"},
};

// The Domino coders' message encoding: { opens a field specification ({{ is the brace itself);
// the message is printable text, and ESC and CR are the records' own bytes.
constexpr FieldByteRow kDominoRows[] = {
//  bytes         fields            action    writes      meaning
  {'{',  '{',     kFieldAll,        kPrefix,  "{",        "{ (opens a field specification)"},
  {0x00, 0x1F,    kFieldAll,        kRefuse,  nullptr,    "a control byte (ESC and CR frame the records)"},
  {0x7F, 0x7F,    kFieldAll,        kRefuse,  nullptr,    "DEL"},
};

constexpr FieldTable kFieldTables[] = {
//  EscapingType                language   rows
  {kEscapingHexBackslash,       "ZPL",     kZplRows},
  {kEscapingBackslashQuote,     "EPL",     kEplRows, kFieldValueLine},
  {kEscapingDpl,                "DPL",     kDplRows},
  {kEscapingSbpl,               "SBPL",    kSbplRows},
  {kEscapingIpl,                "IPL",     kIplRows},
  {kEscapingUtf8,               "cab",     kCabRows},
  {kEscapingDirectProtocol,     "Direct Protocol", kDirectProtocolRows},
  {kEscapingTildeDecimal,       "MPCL",    kMpclRows},
  {kEscapingDomino,             "Domino",  kDominoRows},
};
// clang-format on

}  // namespace

const FieldTable* FindFieldTable(std::int32_t escaping_type) {
  for (const FieldTable& table : kFieldTables)
    if (table.escaping_type == escaping_type) return &table;
  return nullptr;
}

std::span<const FieldTable> FieldTables() { return kFieldTables; }

FieldKind FieldKindOf(std::int32_t barcode_id) {
  switch (barcode_id) {
    case kBarcodeText:
      return kFieldText;
    case kBarcodeDataMatrix:
      return kFieldDataMatrix;
    case kBarcodePdf417:
    case kBarcodeMicroPdf:
    case kBarcodeMaxiCode:
    case kBarcodeQr:
    case kBarcodeMicroQr:
    case kBarcodeRss:
      return kField2D;
    default:
      return IsCode128Family(barcode_id) ? kFieldCode128 : kFieldLinear;
  }
}

const FieldByteRow* FindFieldRow(const FieldTable& table, unsigned char byte, FieldKind kind,
                                 bool control_names, bool name_follows) {
  for (const FieldByteRow& row : table.rows) {
    if (byte < row.first || byte > row.last || (row.fields & kind) == 0) continue;
    if (row.mode == FieldMode::kControlNames && !control_names) continue;
    if (row.mode == FieldMode::kNameFollows && !name_follows) continue;
    return &row;
  }
  return nullptr;
}

bool BeginsControlName(const unsigned char* bytes, std::size_t count) {
  // The ASCII names of the bytes 0x00-0x1F.
  static constexpr std::string_view kNames[] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  if (count < 4 || bytes[0] != '<') return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes) + 1, count - 1);
  for (std::string_view name : kNames)
    if (text.size() > name.size() && text.substr(0, name.size()) == name &&
        text[name.size()] == '>')
      return true;
  return false;
}

FieldKind VariableFieldKind(DeviceState* state) {
  const FieldTable* table = FindFieldTable(GetJobValue(state, kParamEscapingType));
  return table ? table->variable_field : kFieldText;
}

bool WritesControlNames(DeviceState* state) { return tmpl::TrWritesControlNames(state); }

}  // namespace pella::driver
