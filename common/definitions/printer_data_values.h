// Numbers kept in a printer's per-printer data, read through the spooler.
#pragma once

#include <cstdint>

#include "win/base.h"

namespace pella {

// Reads a 32-bit number of the printer's data: `key` null names a value of the driver-data root,
// otherwise a value under that key (such as "PrinterDriverData\BarcodeFonts\"). True with
// *value only when the spooler answers success with a REG_DWORD of exactly 4 bytes.
bool ReadPrinterDataDword(HANDLE printer, const char* key, const char* name, std::int32_t* value);

}  // namespace pella
