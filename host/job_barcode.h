// The record a job file's barcode item becomes, built as the label application builds it: the
// barcode element record (driver command 6097) that describes the barcode the element
// descriptor placed, little-endian at its fixed offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/job_file.h"

namespace pella::host {

// The driver command a barcode item is sent as, after the element descriptor that places it
// (host/application_pages.h).
constexpr std::int32_t kDrawBarcodeElement = 6097;
// The element kind the descriptor gives a barcode: an element drawn while the page is open.
constexpr std::int32_t kBarcodeElementKind = 302;

// The barcode id of a symbology name as the definitions name them ("CODE128", "EAN13",
// "DATAMATRIX"), compared without regard to case, blanks, '-' and '_' ("Code 128", "EAN-13",
// "Data Matrix"); -1 for none.
std::int32_t BarcodeIdOfName(const std::string& name);
// Barcode items build records for every linear symbology, QR and Micro QR, Data Matrix and
// PDF417; MaxiCode, MicroPDF417 and DataBar are left to command items.
bool IsBarcodeItemSymbology(std::int32_t barcode_id);

// A rectangle in the page's dots.
struct DotRect {
  std::int32_t left, top, right, bottom;
};
// The barcode element record of an item whose rectangle is `rect`. Sizes left at 0 take the
// symbology's defaults: module 2 (QR 4, Data Matrix 5); bar height the rectangle's height (its
// width for a barcode turned by a quarter),
// PDF417 rows three modules high, Data Matrix modules square.
std::vector<std::uint8_t> BuildBarcodeRecord(const DrawItem& item, const DotRect& rect);

}  // namespace pella::host
