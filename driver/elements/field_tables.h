// The bytes each printer language reserves inside field data, as one table of rows per
// language: which bytes end a field or start a command, in which kind of field, and what the
// language's own escape turns each into, or that the language cannot carry it at all (then the
// element is refused: data never ends its field). A family picks its table by its EscapingType;
// the escaping code (data_escaping.cpp) walks the table before the EscapingType's own rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/core/device_state.h"

namespace pella::driver {

// Where a byte of element data stands: bits, so that a row can name several kinds.
enum FieldKind : std::uint8_t {
  kFieldText = 1,         // text in a resident or memory-card font
  kFieldLinear = 2,       // linear barcode data (not Code 128), as text
  kFieldCode128 = 4,      // Code 128 family data given as text
  kFieldNotation = 8,     // Code 128 data already written in the printer's notation
  kFieldDataMatrix = 16,  // Data Matrix data
  kField2D = 32,          // other two-dimensional symbols (PDF417, MaxiCode, QR) and DataBar
  kFieldValueLine = 64,   // a label variable's value on a line of its own, outside any quotes
};
constexpr std::uint8_t kFieldBarcodes =
    kFieldLinear | kFieldCode128 | kFieldNotation | kFieldDataMatrix | kField2D;
constexpr std::uint8_t kFieldAll = kFieldText | kFieldBarcodes;

// What a row does with its byte.
enum class FieldAction : std::uint8_t {
  kPrefix,   // `text`, then the byte
  kReplace,  // `text` in place of the byte
  kHex,      // `text`, then the byte as two upper-case hexadecimal digits, then `suffix`
  kDecimal,  // `text`, then the byte as three decimal digits, then `suffix`
  kNumber,   // `text`, then the byte's decimal number (no leading zeros), then `suffix`
  kRefuse,   // the language cannot carry the byte in this field: the element is refused
};

// When a row applies.
enum class FieldMode : std::uint8_t {
  kAlways,
  kControlNames,  // only while the family writes its control bytes as printable characters
                  // (TR's alternate codes or mnemonics): those characters then are commands
  kNameFollows,   // only where the byte begins a control byte's name in angle brackets (<ETX>)
};

// One row: the bytes first..last in the fields of `fields`.
struct FieldByteRow {
  unsigned char first;
  unsigned char last;
  std::uint8_t fields;  // FieldKind bits
  FieldAction action;
  const char* text;     // the prefix or replacement (kPrefix, kReplace, kHex)
  const char* meaning;  // what the byte does in the language, for the refusal message
  FieldMode mode = FieldMode::kAlways;
  const char* suffix = nullptr;  // written after the digits (kHex, kDecimal, kNumber)
};

// A language's table and the EscapingType that selects it.
struct FieldTable {
  std::int32_t escaping_type;
  const char* language;
  std::span<const FieldByteRow> rows;
  // The field a label variable's value goes into when the printer keeps the variables: a text
  // field, or a line of its own where the language takes the values of a stored form so.
  FieldKind variable_field = kFieldText;
};

// The table of an EscapingType; null for the types that have none (their rule alone applies).
const FieldTable* FindFieldTable(std::int32_t escaping_type);
// Every table, for tests and the fuzzer.
std::span<const FieldTable> FieldTables();

// The kind of field data of a barcode id (0: text) goes into.
FieldKind FieldKindOf(std::int32_t barcode_id);

// The first row for the byte in a field of this kind, under the printer's current mode and
// where the byte stands (name_follows: it begins a control byte's name); null when the language
// takes the byte as it is.
const FieldByteRow* FindFieldRow(const FieldTable& table, unsigned char byte, FieldKind kind,
                                 bool control_names, bool name_follows = false);

// Whether the bytes begin with a control byte's name in angle brackets: <, the ASCII name of a
// byte below 0x20 (NUL, STX, ETX, ESC, US ...), >.
bool BeginsControlName(const unsigned char* bytes, std::size_t count);

// The field kind of a label variable's value on the printer of the job (a text field where the
// language has no table).
FieldKind VariableFieldKind(DeviceState* state);

// Whether the family writes its control bytes as printable characters in this job (TR).
bool WritesControlNames(DeviceState* state);

}  // namespace pella::driver
