// Fields the printer fills in itself: date and time pictures turned into the printer's clock
// codes, clock references in element text, the printer's numbering of the label application's
// variables, the field expressions of the printer families that build fields from variables
// (AdvancedDlg 203, 209, 502), and FNC1 escaped for those families.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/device_state.h"
#include "driver/elements/code128.h"

namespace pella {
struct PictureList;
}

namespace pella::driver {

// Variable kinds of the label application's variable records.
enum VariableKind : std::int32_t {
  kVariablePrompted = 310,
  kVariableCounter = 316,
  kVariableDateTime = 317,
  kVariableField = 318,
  kVariableExpression = 321,
};
// Date/time sub-kinds (the record's format word).
constexpr std::int32_t kVariableFormatDate = 6;
constexpr std::int32_t kVariableFormatTime = 7;

// ---- The label application's variable records, as the element code reads them ----

// Bytes of one row of the variable table and the offsets of the fields read here.
constexpr int kVariableRowSize = 408;
constexpr int kVariableRowValueSize = 2;       // i16, the declared value length
constexpr int kVariableRowKind = 4;            // i16
constexpr int kVariableRowId = 9;              // i16, unaligned
constexpr int kVariableRowName = 11;           // char[32]
constexpr int kVariableRowDefault = 43;        // char[32], string slot 1
constexpr int kVariableRowPrefix = 107;        // char[32], string slot 2
constexpr int kVariableRowSuffix = 139;        // char[34], string slot 3
constexpr int kVariableRowData = 177;          // char[128]
constexpr int kVariableRowFormat = 313;        // i16

// The rows stored in the table (0 without a table).
std::int32_t VariableRowCount(const DeviceState* state);
// Row i (0-based), null outside the table.
const unsigned char* VariableRow(const DeviceState* state, std::int32_t i);
std::int32_t VariableRowIdOf(const unsigned char* row);
// The text of a field of the row, up to its NUL or the field's end.
std::string_view VariableRowText(const unsigned char* row, int offset, int size);
// The current text of string slot 0-4 of a row of the state's table (variable_table.h).
std::string_view VariableSlotText(const DeviceState* state, const unsigned char* row, int slot);
// Index of the first or the last row with the id, -1 when none.
std::int32_t FindFirstVariableRow(const DeviceState* state, std::int32_t id);
std::int32_t FindLastVariableRow(const DeviceState* state, std::int32_t id);

// ---- Pictures and clock references ----

// The printer code of the picture the text names (the row text after '|'), or the text itself
// when no row of the table names it. A Unicode text (UTF-16) is compared in the ANSI code page.
// Empty text names no picture.
std::string_view MapDateTimePicture(const PictureList& pictures, std::string_view text,
                                    bool unicode);

// Replaces the clock references in the text (capacity buffer_size bytes) by the codes of their
// variables' pictures; true when one was replaced. *length never drops below zero, and a
// replacement that would make it reach buffer_size is not made (nor any after it).
bool ReplaceClockReferences(DeviceState* state, char* text, std::int32_t* length,
                            std::int32_t buffer_size, bool unicode);

// ---- Printer numbering of variables ----

// The number under which the printer knows the variable; -1 when there is none. family_flag
// asks for the per-kind numbering of printers 203 and 221.
std::int32_t GetPrinterVariableNumber(DeviceState* state, std::int32_t id, bool family_flag);
// Kind and format of the first row with the id, -1 when none.
std::int32_t GetVariableType(const DeviceState* state, std::int32_t id);
std::int32_t GetVariableSubtype(const DeviceState* state, std::int32_t id);
// Position of the variable among the rows of that kind (counting from 0; rows up to and
// including the first with the id, all rows when none has it).
std::int32_t CountVariablesOfType(const DeviceState* state, std::int32_t id, std::int32_t kind);

// The printer's field expression of a text with variable markers (ESC ESC "#003", a character,
// two digits of the id) for AdvancedDlg 203, 209 and 502, its literals in the language's own
// escape; false, with the output untouched, for other printers and for a literal holding a byte
// the language cannot carry.
bool BuildVariableFieldText(DeviceState* state, std::string_view text, std::string* output);

// FNC1 escaped for the printer family into the output; stops where the next character or its
// expansion would not fit. Returns the output length; *consumed (when given) the input bytes
// taken.
std::int32_t EscapeFnc1(DeviceState* state, const unsigned char* input, std::int32_t length,
                        unsigned char* output, std::int32_t output_size,
                        std::int32_t* consumed = nullptr);

}  // namespace pella::driver
