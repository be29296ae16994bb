// What each barcode symbology takes of its data, as rows of a table: the character set, the
// lengths and the check-digit rule of the symbology's standard, and the capacity each printer
// family's manual gives its command for the symbol. Data outside a row is refused with the
// rule it breaks, never sent for the printer to change, cut or leave off.
#pragma once

#include <cstdint>
#include <string>

#include "driver/core/device_state.h"

namespace pella::driver {

// The character set a symbology encodes.
enum class SymbolCharset : std::uint8_t {
  kAny,         // every byte (two-dimensional symbols in byte mode)
  kDigits,      // 0-9
  kCode39,      // 0-9 A-Z space - . $ / + %
  kAscii,       // 0x00-0x7F (full-ASCII Code 39, Code 93)
  kCode128Text, // Code 128 text: ASCII and the FNC1 byte; control bytes only where the family's
                // row says its field writes them
};

// The check digit a symbology's data ends in, when given with it.
enum class CheckDigitRule : std::uint8_t { kNone, kEan13, kEan8, kUpcA, kUpcE };

// One symbology's row: data of `min_length` to `max_length` bytes (0: no upper bound) in the
// character set; a datum of `max_length` bytes ends in the rule's check digit.
struct SymbologyRow {
  std::int32_t barcode_id;
  const char* name;
  SymbolCharset charset;
  std::int32_t min_length;
  std::int32_t max_length;
  CheckDigitRule check;
};

// A family's own limit on a symbology's data (barcode id 0: every barcode), from its manual.
struct FamilyLimitRow {
  std::int32_t escaping_type;  // the family, by its EscapingType
  std::int32_t barcode_id;
  std::int32_t max_length;     // the most bytes its command takes (0: no limit of its own)
  bool code128_controls;       // its Code 128 text carries control bytes and DEL
  const char* source;          // where the manual gives it, for the refusal message
};

// The row of a barcode id, or null when the table has none (the data is then not checked).
const SymbologyRow* FindSymbologyRow(std::int32_t barcode_id);

// Why the data cannot go as the symbology (on the family of `escaping_type`, and for
// printer type `printer_type`, whose EAN/UPC commands may take the data without its check
// digit) takes it; empty when it can. `qr_correction` is the QR error-correction level
// ('L', 'M', 'Q', 'H'; 0 when unknown), which bounds a QR symbol's capacity.
std::string SymbologyRefusal(std::int32_t escaping_type, std::int32_t printer_type,
                             std::int32_t barcode_id, const unsigned char* data,
                             std::int32_t length, char qr_correction = 0);

// SymbologyRefusal for the job's family; a refusal is said on the engine's diagnostic output
// (naming the symbology and the rule) and false returned.
bool CheckSymbologyData(DeviceState* state, std::int32_t barcode_id, const unsigned char* data,
                        std::int32_t length, char qr_correction = 0);

}  // namespace pella::driver
