// DrvDeviceCapabilities, the answers behind DeviceCapabilities, and the enumeration of the stock
// papers that fit the printer, which the capability queries and the property sheets share.
#pragma once

#include <cstdint>

#include "config/config_library.h"
#include "win/printer_ui.h"

namespace pella {
struct StockPaper;
struct StockPaperList;
}  // namespace pella

namespace pella::config {

constexpr std::int16_t kFirstStockPaperId = 257;  // id of the list's first stock paper

// The papers that fit the printer: with a device mode the user-defined paper first (its size,
// "User defined", id 256), then each stock paper that fits (id 257 + its index in the list, so
// papers that do not fit leave gaps). Writes names (64-character fields), ids (WORDs) and sizes
// (pairs of 32-bit x, y in 0.1 mm) where given; returns the count.
int EnumerateStocks(const PrinterDefinition* definition, const StockPaperList* list,
                    const void* devmode, WCHAR* names, WORD* ids, LONG* sizes);
// Whether the stock paper fits the printer's width and label length.
bool StockFitsPrinter(const PrinterDefinition* definition, const StockPaper& paper,
                      const void* devmode);

}  // namespace pella::config

PELLA_CONFIG_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device_name, WORD index,
                                                void* output, const DEVMODEW* devmode);
