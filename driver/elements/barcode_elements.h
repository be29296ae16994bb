// Barcode elements: a barcode element record (from the label application or from barcode-font
// text) checked, read and turned into a printer barcode command. The driver never draws bars:
// the element parameters are set for the symbology and the printer's barcode template queued.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/core/device_state.h"

namespace pella::driver {

// Says on the diagnostic output that the definition has no such barcode.
void ReportMissingBarcode(std::int32_t barcode_id);

// Emits the barcode of a record of `size` bytes over the page rectangle. 1 when it was queued
// (or left out as unchanged in the store-and-update mode), 0 when refused: a record that does
// not read within its size or has the wrong tag for its barcode id, no definition entry for the
// barcode, out-of-limit data (PDF417 longer than the definition allows, DataBar too short),
// linear data the symbology does not take, or no memory.
int EmitBarcodeElement(DeviceState* state, std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom, const unsigned char* record, std::size_t size);

// Export mode is on and the data begins with the export tag ESC ESC '#'.
bool IsExportTagData(const DeviceState* state, const unsigned char* data, std::int32_t length);

}  // namespace pella::driver
