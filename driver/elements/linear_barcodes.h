// Linear barcodes: a linear barcode element record checked against its symbology, shaped for the
// printer family (start and stop characters, number-system digits, Code 128 notations), placed
// with its bar height and wide-to-narrow ratio, and queued as the printer's barcode command.
// When the printer does not print the human-readable line itself, the driver adds it as text
// elements in a resident OCR-style font chosen to fit under the bars.
#pragma once

#include <cstdint>

#include "driver/core/device_state.h"
#include "driver/elements/barcode_records.h"

namespace pella::driver {

// Emits a linear barcode record (tags 30 and 20) over the page rectangle. 1 when it was queued
// (or left out as unchanged), 0 when refused: the wrong tag, no linear definition entry, data
// that does not fit the symbology (length, digits, a Code 128 value stream no set encodes, data
// that cannot be escaped), or no memory.
int EmitLinearBarcode(DeviceState* state, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom, const BarcodeRecord& record);

// Export mode is on and the element is bound to a label variable: the printer fills the field
// in, so its data is not checked against the symbology.
bool IsExportingVariableField(const DeviceState* state);
// That, for an export kind other than 1 and a text that is no time or date picture.
bool IsExportingPlainVariableField(const DeviceState* state);
// While exporting, the declared value length of the bound variable; else the length given.
std::int32_t CurrentVariableLength(const DeviceState* state, std::int32_t length);

// Every byte is a digit '0'-'9' (true for no bytes).
bool IsAllDigits(const unsigned char* text, std::int32_t length);

// What the symbology allows of the data: EAN-13 (ids 1, 20) takes 13 characters, EAN-8 (2, 21)
// 8, UPC-A 12 and UPC-E 7 (the check digit included); the EAN/UPC family, the POSTNET forms,
// Interleaved 2 of 5 forms and the other numeric symbologies take digits only. A printer that
// takes other lengths (PrinterType 700) or an exported variable field skips the length check,
// the latter also the digit check.
enum LinearDataCheck : std::int32_t {
  kLinearDataOk = 0,
  kLinearDataWrongLength,
  kLinearDataNotDigits,
};
LinearDataCheck CheckLinearData(std::int32_t barcode_id, const unsigned char* data,
                                std::int32_t length, bool exporting_variable,
                                std::int32_t printer_type);

// The narrow and wide values sent (loRat, hiRat): the entry's ratio preset (1 gives 1:3, 2 1:2,
// 3 2:5, 9 3:7) unless the record's first two ratio bytes equal it; else the record's bytes, the
// second bytes added as high bytes where they differ from the first.
struct LinearRatio {
  std::int32_t narrow;
  std::int32_t wide;
};
LinearRatio ComputeLinearRatio(std::int32_t preset, const std::uint8_t ratio[4]);

// The element's Flag: the readable byte, bit 2 when the check-digit word is 0, the option bits
// 0-4 as bits 8, 11, 12, 13, 14, and the text sub-kind's bits (1 time 0x200, 2 date 0x400,
// 3 0x40, 4 and 5 0x80).
std::int32_t LinearBarcodeFlag(const BarcodeRecord& record, std::int32_t text_kind);

// The bar height sent: cut to the entry's limit (a limit of 0 or less: none), then corrected for the printer's horizontal
// resolution ratio (16 dots per step less when turned a quarter, 7 more otherwise), at least 1.
std::int32_t LinearBarHeight(std::int32_t height, std::int32_t limit, std::int32_t rotation,
                             std::int32_t hdpi_ratio);

// The font of a driver-drawn readable line: the resident OCR-style font of the printer family
// whose cells (at magnification 1-7) fill the width best, with the magnifications and the
// character spacing that fit the width and height, and the width left over.
struct HumanReadableFont {
  std::int32_t font_index;  // 1-based device font, 0 when the printer has none of the name
  std::int32_t remaining;   // width not covered by the text
  std::int32_t spacing;     // added between characters
  std::int32_t x_mag;
  std::int32_t y_mag;
};
HumanReadableFont ChooseHumanReadableFont(DeviceState* state, std::int32_t width,
                                          std::int32_t height, std::int32_t characters,
                                          std::int32_t rotation, bool proportional);

}  // namespace pella::driver
