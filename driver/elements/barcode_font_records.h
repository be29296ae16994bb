// Barcode element records built from text drawn in a barcode font: the font's stored settings
// (its 40-byte record in the definition) and the joined text become the same record the label
// application sends for a barcode, so one barcode path prints both. Linear data is prepared
// here (Code 39 stars, Code 128 symbol values, the GS1 FNC1, check digits) and the barcode's
// size estimated for its element rectangle. Pure builders: no state, nothing sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pella::driver {

// The 40-byte barcode-font record: the 16-byte header, then the block of its kind.
constexpr int kBarcodeFontRecordBytes = 40;
enum BarcodeFontField : int {
  kFontKind = 0,          // i32: 0 linear, 1 PDF417 family, 2 MaxiCode, 3 Data Matrix, 4 QR, 5 RSS
  kFontId = 4,            // i16 barcode id
  kFontUseHeight = 6,     // i16: the bars are as tall as the drawn text
  kFontJoinMode = 8,      // i32
  kFontStripSpaces = 12,  // i16: trailing spaces are removed
  kFontBlock = 16,        // the kind's block
};

// Text longer than this is refused: every record's 16-bit data length must hold what the text
// becomes (Code 128 values take up to two per byte).
constexpr std::int32_t kMaxBarcodeFontText = 32000;
// The part of a MaxiCode record that carries the message, and the message's longest form.
constexpr std::int32_t kMaxiCodeMessageBytes = 139;

// A barcode's size in dots as the linear builder estimates it (0 x 0 for the others).
struct BarcodeSize {
  std::int32_t width;
  std::int32_t height;
};

// The rotation (quarter turns) a barcode font asks for: bits 4-7 of its kind's flags word as a
// value, 0x20 one turn, 0x40 two, 0x80 three, anything else none.
std::int32_t BarcodeFontRotation(const unsigned char* font);

// Whether the font's symbology can encode every byte of a fragment drawn in it: false for a
// Code 128 font and a byte none of its code sets takes. What depends on the whole joined text
// (digit pairs, check digits) is left to the builders.
bool BarcodeFontTextEncodable(const unsigned char* font, const unsigned char* text,
                              std::int32_t length);

// The size in dots, upright, that a two-dimensional symbol of the text takes (QR and Micro QR,
// Data Matrix, PDF417 and MicroPDF417, MaxiCode, Aztec) at the font's module sizes, dpi the
// printer's resolution; 0 x 0 for the other symbologies. Where the printer chooses the layout the
// estimate takes the largest the text may need (a single encoding mode for the whole text), so
// that a rectangle of this size holds the symbol.
BarcodeSize EstimateSymbolSize(const unsigned char* font, const unsigned char* text,
                               std::int32_t length, std::int32_t dpi);

// The bytes a record for text of `length` bytes may take at most, for the font's barcode id:
// every builder writes inside this many zeroed bytes, whatever the text holds.
std::size_t BarcodeFontRecordCapacity(std::int32_t barcode_id, std::int32_t length);

// The builders. `record` holds BarcodeFontRecordCapacity(id, length) zeroed bytes; rot is the
// rotation to record. Each returns false, writing nothing that matters, when the font's kind
// is not its own or the text cannot be encoded (a Code 128 byte no code set takes, or a text
// above kMaxBarcodeFontText).
// PDF417 (tag 85) and MicroPDF417 (tag 19, the symbol variant whose data columns are the
// font's Rows and whose rows are its Columns, 34 when none is).
bool BuildPdf417Record(const unsigned char* text, std::int32_t length, const unsigned char* font,
                       unsigned char* record, std::int32_t rot);
bool BuildDataMatrixRecord(const unsigned char* text, std::int32_t length,
                           const unsigned char* font, unsigned char* record, std::int32_t rot);
// MaxiCode: in modes 1-3 a text above 15 bytes begins with the class of service, the country
// code and the postal code (9 characters in mode 2, 6 in mode 3; mode 1 becomes 2 for country
// 840, else 3); the rest, at most 139 bytes, is the message, closed by EOT.
bool BuildMaxiCodeRecord(const unsigned char* text, std::int32_t length, const unsigned char* font,
                         unsigned char* record, std::int32_t rot);
// QR and Micro QR, with the whole data length.
bool BuildQrCodeRecord(const unsigned char* text, std::int32_t length, const unsigned char* font,
                       unsigned char* record, std::int32_t rot);
// GS1 DataBar; y_exp is the drawn text's height (the bar height when the font uses it).
bool BuildRssRecord(const unsigned char* text, std::int32_t length, const unsigned char* font,
                    unsigned char* record, std::int32_t rot, std::int32_t y_exp);
// Every other barcode id (tag 30); printer_type is the printer's PrinterType. *size gets the
// estimated width (modules times the module width) and the bar height.
bool BuildLinearBarcodeRecord(std::int32_t printer_type, const unsigned char* text,
                              std::int32_t length, const unsigned char* font, unsigned char* record,
                              std::int32_t rot, std::int32_t y_exp, BarcodeSize* size);

// The record of the font's barcode id for the text, built by the builder of that id into
// *record (resized to the capacity, zeroed). False when the builder refuses.
bool BuildBarcodeFontRecord(std::int32_t printer_type, const unsigned char* font,
                            const unsigned char* text, std::int32_t length, std::int32_t rot,
                            std::int32_t y_exp, std::vector<unsigned char>* record,
                            BarcodeSize* size);

}  // namespace pella::driver
