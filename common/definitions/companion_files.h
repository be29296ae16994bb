// Companion files of a printer: barcode fonts and command fonts (from the printer's data or the
// .BAR and .CMF files beside the data file) and the contents of memory cards (.MMF files and
// CUSTOM.MMC), read into the definition's font table after the printer's own fonts.
#pragma once

#include <cstdint>

#include "win/base.h"

namespace pella {

struct FontRecord;
struct PrinterDefinition;

// Where the next memory-card item goes and what has been counted, carried from one card file to
// the next. The capacities are the definition's table counts and ResolutionRecord::font_capacity.
struct MemoryCardCounters {
  std::int32_t formats;         // next format table (0-based, after the definition's own)
  std::int32_t width_tables;    // next proportional width table (0-based)
  std::int32_t font_slot;       // next font record
  std::int32_t graphics;        // next memory-card graphic
  std::int32_t device_fonts;    // device-font count so far
  std::int32_t unicode_tables;  // next Unicode width table (0-based)
};

// Counts formats, fonts, graphics and Unicode tables on the cards of the device mode's slots
// (or on CUSTOM.MMC with custom_fonts). 1; all counts 0 when there is nothing.
int CountMemoryCardContents(const void* devmode, const char* data_file, int* formats, int* fonts,
                            int* graphics, int* unicode_tables, int custom_fonts);
// Reads the content file of one slot into the definition (null: only counts device fonts).
// 1 on success, also for a slot without a card.
int LoadMemoryCardFile(PrinterDefinition* definition, const void* devmode, const char* data_file,
                       int slot, MemoryCardCounters* counters);

// Barcode fonts from the .BAR file beside the data file (or `path` itself with path_is_file).
// With every output null only counts; otherwise stores at most `capacity` fonts. Returns how
// many fonts were taken. `barcode_list`, when given, keeps only the barcodes it lists.
int LoadBarcodeFontsFromFile(const char* path, FontRecord* fonts, std::uint8_t* records40,
                             std::uint8_t* records108, int capacity, int path_is_file,
                             const PrinterDefinition* barcode_list);
// Barcode fonts from the printer's data, `count` of them; returns how many were stored.
int LoadBarcodeFontsFromPrinterData(const PrinterDefinition* definition, FontRecord* fonts,
                                    std::uint8_t* records40, std::uint8_t* records108, int count);
// Command fonts from the .CMF file beside the data file; returns how many were taken.
int LoadCommandFontsFromFile(const char* data_file, FontRecord* fonts, std::uint8_t* records528,
                             int capacity);
// Command fonts from the printer's data, `count` of them; returns how many were stored.
int LoadCommandFontsFromPrinterData(const PrinterDefinition* definition, FontRecord* fonts,
                                    std::uint8_t* records528, int count);

}  // namespace pella
