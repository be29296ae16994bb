// Companion files of a printer: barcode fonts (fonts that print their text as a barcode) and
// command fonts (fonts whose text is wrapped in a printer command), read from the printer's
// data or from the .BAR and .CMF files beside the data file into the definition's font table
// after the printer's own and memory-card fonts. The memory-card contents are in
// memory_cards.h, the language file in language_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/definitions/memory_cards.h"
#include "win/base.h"

namespace pella {

struct FontRecord;
struct PrinterDefinition;

// ---- BarcodeFontRecord ----
// Stored form (108 bytes, the value Data of a barcode font in the printer's data): a 16-byte
// header, then one parameter block per symbology kind at its own offset; only the block of the
// record's kind is filled, the rest is zero. Inside the definition a barcode font is kept in 40
// bytes (kBarcodeFontRecordSize): the header followed by its kind's block.
constexpr int kBarcodeFontStoredSize = 108;
constexpr int kBarcodeFontHeaderSize = 16;
constexpr int kBarcodeFontKinds = 6;  // 0 linear, 1 PDF417, 2 MaxiCode, 3 DataMatrix, 4 QR, 5 RSS
enum BarcodeFontHeaderOffset : int {
  kBarcodeFontKind = 0,                  // i32, 0-5
  kBarcodeFontId = 4,                    // i16 barcode id
  kBarcodeFontUseHeight = 6,             // i16
  kBarcodeFontJoinMode = 8,              // i32
  kBarcodeFontStripTrailingSpaces = 12,  // i16
};
// Where each kind's block lies in the stored form, and its size.
constexpr int kBarcodeKindBlockOffset[kBarcodeFontKinds] = {16, 32, 72, 48, 80, 92};
constexpr int kBarcodeKindBlockSize[kBarcodeFontKinds] = {16, 16, 8, 24, 12, 16};
// One number of a kind's block: its key in a [BARFONT<n>] section, its offset in the block and
// its width in bytes (2 or 4); each kind's rows in block order.
struct BarcodeKindField {
  std::int32_t kind;
  const char* key;
  int offset;
  int bytes;
};
constexpr int kBarcodeKindFieldCount = 32;
extern const BarcodeKindField kBarcodeKindFields[kBarcodeKindFieldCount];

// ---- CommandFontRecord (528 bytes) ----
enum CommandFontOffset : int {
  kCommandFontJoinMode = 0,    // i32
  kCommandFontLocation = 4,    // i32: 0 with the page's elements, 1 before EndPage, 2 after it
  kCommandFontPrefixType = 8,  // i32, see CommandTextType
  kCommandFontSuffixType = 12,
  kCommandFontPrefix = 16,  // 256 bytes, NUL-terminated
  kCommandFontSuffix = 272,
};
constexpr int kCommandFontTextSize = 256;
// What a command font's prefix or suffix holds.
enum CommandTextType : std::int32_t {
  kCommandTextNone = 0,      // nothing is sent
  kCommandTextFile = 1,      // the path of a file whose contents are sent, kept as written
  kCommandTextBytes = 2,     // bytes sent as they are (written with \xx escapes)
  kCommandTextTemplate = 3,  // a template text expanded when sent (written with \xx escapes)
};

// ---- Barcode fonts ----

// MakeCompanionPath with ".BAR"; when that file has neither BARFONT0/ID nor NULL/ID, the path's
// last character becomes '0' (the file ending in .BA0 is used). 1, 0 when the path does not fit.
int GetBarcodeFontFilePath(const char* data_file, char* buffer, int length);
// Barcode fonts from the .BAR file beside the data file (or `path` itself with path_is_file):
// sections BARFONT0, BARFONT1 ... while they have an ID. With every output null only counts;
// otherwise stores at most `capacity` fonts. Returns how many fonts were taken. `barcode_list`,
// when given, keeps only the barcodes its barcode list holds (the others are not counted).
int LoadBarcodeFontsFromFile(const char* path, FontRecord* fonts, std::uint8_t* records40,
                             std::uint8_t* records108, int capacity, int path_is_file,
                             const PrinterDefinition* barcode_list);
// Barcode fonts from the printer's data (PrinterDriverData\BarcodeFonts\<n>, values Name and
// Data), n from 0 to count - 1. An entry without a name, or whose Data is not a REG_BINARY of
// exactly 108 bytes with a kind 0-5, is skipped. Returns how many were stored.
int LoadBarcodeFontsFromPrinterData(const PrinterDefinition* definition, FontRecord* fonts,
                                    std::uint8_t* records40, std::uint8_t* records108, int count);

// ---- Command fonts ----

// Command fonts from the .CMF file beside the data file, or from the data file itself when it
// is a driver settings file (*.drs): sections COMMAND_FONT0 ... while they have a Name. With
// both outputs null only counts; otherwise stores at most `capacity`. Returns how many.
int LoadCommandFontsFromFile(const char* data_file, FontRecord* fonts, std::uint8_t* records528,
                             int capacity);
// Command fonts from the printer's data (PrinterDriverData\CommandFonts\<n>, Name and a
// REG_BINARY Data of exactly 528 bytes), n from 0 to count - 1; other entries are skipped.
// Returns how many were stored.
int LoadCommandFontsFromPrinterData(const PrinterDefinition* definition, FontRecord* fonts,
                                    std::uint8_t* records528, int count);

// ---- Escapes ----

// Copies the text, turning a backslash and the two hexadecimal digits after it into the byte
// they give ("\1B" is ESC) and a doubled backslash into one; a backslash before anything else is
// kept. Writes at most size - 1 bytes and a NUL (none when size is 0) and returns the number of
// decoded bytes written.
int DecodeHexEscapes(const char* text, char* buffer, std::size_t size);
// The reverse, as command-font sections and driver settings files store a text: each byte below
// 0x21 or from 0x80 on, the backslash and the quote (which the INI reader would take for quoting
// at either end of the value) becomes a backslash and two upper-case hexadecimal digits. At most kCommandFontTextSize - 1 bytes of the text are taken; the result (at most
// kEscapedCommandTextChars characters) decodes to exactly those bytes.
constexpr int kEscapedCommandTextChars = 3 * (kCommandFontTextSize - 1);
std::string EncodeHexEscapes(const char* text);
// The same into a newly created file holding exactly the decoded bytes; 1, 0 when the file
// cannot be written.
int DecodeHexEscapesToFile(const char* text, const char* path);

}  // namespace pella
