// Escaping of element data: before the data of a text or a barcode goes into a command template
// it is rewritten for the printer's language (EscapingType, a printer constant), the barcode id
// and, for text, the font's character set and Unicode form: reserved bytes escaped, code pages
// turned into UTF-8, UTF-16 written in the printer's byte order or as hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/device_state.h"

namespace pella {
struct FontRecord;
}

namespace pella::driver {

// The printer languages' escaping rules (printer constant EscapingType).
enum EscapingType : std::int32_t {
  kEscapingNone = 0,            // bytes unchanged; Unicode text in the font's form
  kEscapingHexBackslash = 1,    // ^ ~ \ and control bytes as \hh; full ASCII for Code 93/39
  kEscapingDoubleHash = 2,      // # doubled
  kEscapingUnchanged = 3,       // bytes unchanged
  kEscapingUtf8 = 4,            // code page to UTF-8, the euro sign as [U:$20AC]
  kEscapingBarcodeBytes = 5,    // EscapeBarcodeByte for every byte
  kEscapingDoubleCaret = 6,     // ^ doubled
  kEscapingBackslashQuote = 7,  // " and \ behind a backslash
  kEscapingTildeDecimal = 8,    // ~ ^ " and the acute accent as ~ and three decimal digits
  kEscapingBracketQuote = 9,    // " as \["]
  kEscapingAngleZero = 10,      // > as >0 in PDF417, Data Matrix and MaxiCode data
  kEscapingApostrophe = 11,     // ' and \ behind a backslash
  kEscapingSemicolon = 12,      // ; behind the byte 26
  kEscapingDataMatrixFnc1 = 13,  // FNC1 as \<DMX_FNC1>, \ doubled
  // Languages whose field data has no escape for its framing bytes: their table (field_tables)
  // refuses those bytes, every other byte goes unchanged.
  kEscapingDpl = 14,             // SOH, STX, CR and LF refused
  kEscapingSbpl = 15,            // ESC and the other control bytes refused
  kEscapingIpl = 16,             // STX, ETX, ESC and the other control bytes refused
  kEscapingDirectProtocol = 17,  // quoted strings of the Direct Protocol family
  kEscapingDomino = 18,          // the Domino family's field codes
};

// What EscapeElementData returns when the escaped data would not fit the capacity (or the
// arguments are unusable): the data is left exactly as it was and must not be sent.
constexpr std::int32_t kEscapeRefused = -1;
// What it returns for data that holds a byte the printer's language cannot carry in the field
// (its field table refuses it): the data is left as it was, the element must be refused, and
// the byte has been reported through the engine's diagnostics.
constexpr std::int32_t kEscapeCannotCarry = -2;
// The most bytes one input byte can become (DEL of the Direct Protocol family, "+CHR$(127)+").
constexpr std::int32_t kMaxEscapeExpansion = 13;
// The most bytes EscapeBarcodeByte writes for one byte (a backslash, x and two digits).
constexpr std::int32_t kMaxBarcodeByteExpansion = 4;

// The capacity a caller passes so that data of this length can always be escaped whole.
constexpr std::int64_t EscapeCapacityFor(std::int32_t length) {
  return static_cast<std::int64_t>(kMaxEscapeExpansion) * (length > 0 ? length : 0);
}

// Rewrites the data in place for the printer and returns its new length. `font` is the text's
// font record (null for barcode data); barcode_id is 0 for text. When the escaped form is longer
// than the capacity the data is not touched and kEscapeRefused is returned; when the data holds
// a byte the language cannot carry in this field, kEscapeCannotCarry. Empty data gives 0.
std::int32_t EscapeElementData(DeviceState* state, unsigned char* data, std::int32_t length,
                               std::int32_t capacity, const FontRecord* font,
                               std::int32_t barcode_id);
// The same for data of a given field kind (FieldKind of field_tables.h): Code 128 data that is
// already written in the printer's notation is kFieldNotation, whose own codes stay.
std::int32_t EscapeFieldData(DeviceState* state, unsigned char* data, std::int32_t length,
                             std::int32_t capacity, const FontRecord* font,
                             std::int32_t barcode_id, std::int32_t field_kind);

// A label variable's text (its value, or a literal of a field expression the printer builds)
// escaped for a field of the given kind (FieldKind of field_tables.h) into `out`. False, with
// `out` empty, when the language cannot carry one of its bytes there or it cannot be escaped.
bool EscapeVariableText(DeviceState* state, std::string_view text, std::int32_t field_kind,
                        std::string* out);
// One byte by the rule of EscapingType 5, written at output[*position] (room for
// kMaxBarcodeByteExpansion bytes); *position advances past what was written.
void EscapeBarcodeByte(unsigned char byte, unsigned char* output, std::int32_t* position,
                       const FontRecord* font, std::int32_t barcode_id);

// The Code 128 family: CODE128A/B/C, CODE128, UCC128, EAN128, SSCC, EAN14, DUN14, C128PHARMACY.
bool IsCode128Family(std::int32_t barcode_id);

// n upper-case hexadecimal digits of the low 4n bits of the value, most significant first, as
// bytes or as UTF-16 units.
void WriteHexDigits(unsigned char* output, std::uint32_t value, int n);
void WriteHexDigitsWide(char16_t* output, std::uint32_t value, int n);

// The UTF-8 bytes of byte 0x80-0xFF of the Windows code page of a character set (0, 161, 162,
// 177, 178, 186, 204, 238) into output (4 bytes); returns their count, 0 for a byte the code
// page leaves undefined, -1 for a character set without a table or a byte below 0x80.
int CharsetByteToUtf8(std::int32_t charset, unsigned char byte, unsigned char* output);

}  // namespace pella::driver
