// The barcode element record of the label application (and of barcode-font text): its layouts by
// tag, read field by field only within the payload that carried it, and the mappings and limits
// the two-dimensional symbologies apply to its sizes before they reach the printer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pella::driver {

// Record kinds (the tag word at offset 0).
enum BarcodeRecordTag : std::int32_t {
  kRecordRss = 15,
  kRecordQr = 17,
  kRecordMicroPdf = 19,
  kRecordLinearShort = 20,
  kRecordDataMatrix = 29,
  kRecordLinear = 30,
  kRecordPdf417 = 85,
  kRecordMaxiCode = 165,
};

// Why a record was not read.
enum BarcodeRecordError : std::int32_t {
  kRecordOk = 0,
  kRecordTooShort,     // the payload ends before the tag's fixed fields
  kRecordDataOutside,  // the declared data length reaches past the payload
  kRecordTextOutside,  // a MaxiCode text has no terminator within its field or the payload
  kRecordWrongTag,     // a tag this barcode id does not take (or no tag at all)
};

// A record's fields, whatever its layout; those the layout lacks are 0.
struct BarcodeRecord {
  std::int32_t tag;
  std::int32_t barcode_id;
  std::int32_t rotation;          // quarter turns
  std::int32_t module_width;      // linear magnification; 2D module width or size
  std::int32_t module_height;     // Data Matrix module height, PDF417 row height
  std::int32_t bar_height;        // linear bar height, DataBar height
  std::uint8_t ratio[4];          // linear: narrow, wide, and their second bytes
  std::int32_t readable;          // linear human-readable line: 0 none, 1 or 2
  std::int32_t check_word;        // linear check-digit word
  std::int32_t option_bits;       // linear long form
  std::int32_t columns;           // Data Matrix, PDF417
  std::int32_t rows;              // Data Matrix, PDF417
  std::int32_t format;            // Data Matrix format, DataBar flag byte
  std::int32_t error_correction;  // Data Matrix ECC, PDF417 security level
  std::int32_t truncated;         // PDF417
  std::int32_t variant;           // MicroPDF417 symbol variant, 0-255
  std::int32_t mode;              // MaxiCode mode
  std::int32_t model;             // QR model; DataBar type
  char correction;                // QR error-correction level
  char mask;                      // QR mask
  std::string_view postal_code;   // MaxiCode texts, within the record
  std::string_view country_code;
  std::string_view service_class;
  const unsigned char* data;  // within the record
  std::int32_t data_length;
  std::size_t data_offset;  // where the data starts in the record
};

// The tag or tags a barcode id takes: PDF417 and MicroPDF417 take 85 and 19, Data Matrix 29,
// MaxiCode 165, QR and Micro QR 17, DataBar 15, every linear id 30 and 20.
bool BarcodeIdTakesTag(std::int32_t barcode_id, std::int32_t tag);

// Reads a record of `size` bytes: each tag's fixed fields must be present, the data (its
// offset plus its declared length) must lie within the payload, and MaxiCode's texts must end
// within their fields and the payload. Nothing is read outside the payload.
BarcodeRecordError ReadBarcodeRecord(const unsigned char* payload, std::size_t size,
                                     BarcodeRecord* record);

// ---- Sizes and mappings of the two-dimensional symbologies ----

// A value outside [minimum, maximum] becomes the minimum.
std::int32_t ClampToMinimum(std::int32_t value, std::int32_t minimum, std::int32_t maximum);

// The Data Matrix ECC level the printer takes for the application's value (0 and 1 give 0,
// 26 and 200 give 20, 50 gives 3, 80 gives 6, 140 gives 12, any other v gives v + 2); a
// printer with its own ECC dialog (AdvancedDlg 502) takes the value unchanged.
std::int32_t MapDataMatrixEcc(std::int32_t value, std::int32_t advanced_dlg);

// PDF417's security level (above 8: 4), columns (above 31: 0, the printer's choice) and rows
// (above 90: 0).
struct Pdf417Shape {
  std::int32_t security;
  std::int32_t columns;
  std::int32_t rows;
};
Pdf417Shape LimitPdf417Shape(std::int32_t security, std::int32_t columns, std::int32_t rows);

// Whether PDF417 data of this length may be sent: data longer than the definition's maximum is
// refused whole (a cut symbol would decode to other data); a maximum of 0 sets no limit.
bool Pdf417DataFits(std::int32_t length, std::int32_t maximum);

// The data columns and rows of a MicroPDF417 symbol variant (0-33, in the order of the
// symbology's size table); a variant without a row gives 0 and 0, the printer's choice.
struct MicroPdfSize {
  std::int32_t columns;
  std::int32_t rows;
};
MicroPdfSize MicroPdf417Size(std::int32_t variant);

// The QR error-correction level for the printer (PrinterType 500 takes the digits 1-4 for
// L, M, Q, H) and the mask ('9', automatic, sent as '0').
char MapQrCorrection(char level, std::int32_t printer_type);
char MapQrMask(char mask);

// The minimum data length of a DataBar type (13 for types 1, 2 and 5, else 0).
std::int32_t RssMinimumLength(std::int32_t rss_type);

// Data Matrix macro headers: data framed by "[)>" RS "05" GS or "[)>" RS "06" GS and RS EOT is
// rewritten for the printer's macro form (BarEnabled 2 and 3: "~" digit payload; 23:
// "\<DMX_MCR0" digit ">" payload). Writes into output (room for length + 10 bytes) and returns
// the new length, or -1 when the data is left as it is.
std::int32_t RewriteDataMatrixMacro(const unsigned char* data, std::int32_t length,
                                    std::int32_t bar_enabled, unsigned char* output);

}  // namespace pella::driver
