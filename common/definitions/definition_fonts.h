// The second half of loading a PrinterDefinition: the character tables (AnsiToOem maps,
// proportional and Unicode width tables, format tables), the date and time pictures, the pool of
// command templates 1-75 and the table of device fonts, in which the printer's own fonts, their
// code-page and Roreraziz copies, the memory-card fonts, the barcode fonts and the command fonts
// stand one after the other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/definitions/printer_definition.h"

namespace pella {

constexpr int kExpansionListSize = 15;  // up to 13 factors, then 255 up to the end
constexpr std::uint8_t kExpansionEnd = 255;
constexpr int kCodeBitmapSize = 32;  // one bit per character code 0-255
constexpr std::int16_t kDefaultCharWidth = 10;
constexpr int kProportionalRows = 7;  // text rows ProportTable<n>_1 .. _7
constexpr int kUnicodeRows = 31;      // text rows UnicodeProportTable<n>_1 .. _31
constexpr int kWidthsPerRow = 32;
constexpr int kFormatTableTextLength = 256;  // one '0' or '1' per character code
constexpr int kFirstDefinitionFormatId = 1000;
constexpr int kUnescapedStringSize = 80;

// Where the tables and items read from memory cards start, after the definition's own.
struct MemoryCardTotals {
  std::int32_t formats;         // card formats
  std::int32_t fonts;           // card fonts (each with a proportional width table)
  std::int32_t graphics;        // card graphics
  std::int32_t unicode_tables;  // card Unicode width tables
};

// The fonts part: character tables, pictures, templates and the font table of the one
// resolution, then the override file for a data file that is no model. full_load 0 only
// counts (no font, width or format tables). 1 on success; on failure the definition is cleared.
int LoadPrinterDefinitionFonts(PrinterDefinition* definition, const void* devmode, int full_load,
                               DefinitionLoadError* error = nullptr);
// The template pool and the font table of one resolution section.
int LoadResolutionFonts(PrinterDefinition* definition, const char* section, const void* devmode,
                        const MemoryCardTotals& cards, int full_load,
                        DefinitionLoadError* error = nullptr);
// Reads template id 1-75 from the section into buffer (kTemplateReadSize bytes); the lookup's
// result, 0 for an id outside 1-75.
int GetEscapeTemplate(int id, char* buffer, const char* section, DefinitionSource source);
// Loads Font<n> of the resolution section into record. With a record: 1 when the font has a
// height and a width (else 0, with the reason); *device_font_count gets 1 for vector fonts,
// else its number of Y expansions. With a null record: the count written on the Font<n> line.
int LoadPrinterFont(int n, int vector_fonts, FontRecord* record, std::int32_t* device_font_count,
                    const char* section, DefinitionSource source,
                    DefinitionLoadError* error = nullptr);
// NumPictures pictures Picture0 ... of the section; 0 when one is missing or too long, or on
// allocation failure.
int LoadPictureList(PictureList* pictures, const char* section, DefinitionSource source,
                    DefinitionLoadError* error = nullptr);
// Fills a proportional width table from key + "_bin" (a compiled source) or the text rows key +
// "_1" .. "_7"; 0 when a row is missing or not 32 widths of four hex digits.
int LoadProportionalTable(const char* key, ProportionalWidthTable* table, const char* section,
                          DefinitionSource source, DefinitionLoadError* error = nullptr);
// The same for a Unicode width table (rows _1 .. _31, characters 0-991; 992-1023 keep 10).
int LoadUnicodeProportionalTable(const char* key, UnicodeWidthTable* table, const char* section,
                                 DefinitionSource source, DefinitionLoadError* error = nullptr);
// A list such as 1..4,6,8 into factor bytes followed by 255; 0 on a syntax error.
int ParseExpansionList(std::uint8_t (&list)[kExpansionListSize], const char* text);
// Reads the key and parses it; 0 when missing or malformed.
int GetExpansionList(const char* section, std::uint8_t (&list)[kExpansionListSize], const char* key,
                     DefinitionSource source);
// The codes of a list such as 32..126 as a bitmap; codes 10 and 13 are always set.
void ParseCodeBitmap(std::uint8_t (&bitmap)[kCodeBitmapSize], const char* text);
// Reads the value (79 characters at most) and decodes \ooo octal, \\, \e, \n, \r and \t into
// buffer (buffer_size bytes, always NUL-terminated); returns the decoded length, -1 when missing.
int GetUnescapedString(const char* section, const char* key, char* buffer, std::size_t buffer_size,
                       DefinitionSource source);
// Decodes the escapes of text (see GetUnescapedString); returns the decoded length.
int DecodeEscapedText(const char* text, char* buffer, std::size_t buffer_size);
// Frees the template pool, the font, barcode-font, command-font, card-graphic and barcode
// blocks of a resolution and zeroes their counts.
void FreeResolutionTables(ResolutionRecord* resolution);
// Frees one RFID data slot's block and empties the slot.
void FreeRfidDataSlot(RfidDataSlot* slot);
// Frees the 130 indexed RFID data slots of the job.
void FreeCachedItems(PrinterDefinition* definition);
// Frees the eight single RFID data slots of the job.
void FreeRfidSingleSlots(PrinterDefinition* definition);
// The font record at a 0-based index below NumFonts (828) and the records the block holds;
// null for another index or a definition without fonts.
const FontRecord* GetFontRecordAt(const PrinterDefinition* definition, int index);
// The code-page translation table at a 0-based index (a font's AnsiToOem); null for an index
// outside the definition's tables.
const AnsiToOemMap* GetAnsiToOemTable(const PrinterDefinition* definition, std::int32_t index);

}  // namespace pella
