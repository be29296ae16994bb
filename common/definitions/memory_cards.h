// Memory-card contents: the fonts, graphics and character formats downloaded to a printer's
// memory cards, described by a content file per card (<name>.MMF, INI text) that the download
// tool keeps in its folder of the common application-data folder or that lies beside the
// printer's data file, and by CUSTOM.MMC for a printer whose card holds custom fonts. The job's
// device mode names the card of each slot; the definition loader counts what the cards hold,
// then reads them into the font, width, format and graphic tables after the printer's own.
#pragma once

#include <cstdint>

#include "win/base.h"

namespace pella {

struct PrinterDefinition;

constexpr int kCardPathSize = 512;      // room for any card path this code builds
constexpr int kCardNameMaxLength = 79;  // a slot's card name in the device mode
constexpr int kMaxCardSections = 1000;  // numbered sections read from one content file
constexpr int kMaxCardItems = 1024;     // formats, fonts, graphics or Unicode tables on all cards
inline constexpr char kCardFileExtension[] = ".MMF";
inline constexpr char kCustomCardFileName[] = "CUSTOM.MMC";
inline constexpr char kGlyphatorFolderName[] = "Glyphator";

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

// ---- Paths ----

// The path up to and including its last '\' (empty when it has none); its length, 0 when it
// does not fit the buffer (which then holds the empty text).
int GetDirectoryOfPath(const char* path, char* buffer, int length);
// The data file's folder, the name and ".MMF"; the length of the path, 0 when it does not fit.
int MakeDataDirFilePath(const char* data_file, char* buffer, int length, const char* name);
// The common application-data folder followed by \Glyphator, when that folder exists; its
// length, else 0 with an empty buffer.
int GetGlyphatorFolder(char* buffer, int length);
// Looks for a card's content file in the Glyphator folder. `card_name` loses a "(0)" or "(1)"
// ending in place: "(0)" means the card is never looked for there, "(1)" that its file there is
// named whether it exists or not; any other name is taken there only when the file exists.
// 1 with the path in the buffer when the file is taken from that folder, else 0.
int FindGlyphatorFile(char* buffer, int length, char* card_name);
// True for a card name that may become part of a file name: 1-79 characters, none of them a
// control character, '\', '/' or ':', and no ".."; "(0)" or "(1)" alone is no name. A "(0)" or
// "(1)" ending is part of the name.
// Every path built from a card name (the driver's reader, the memory-card page, the card
// manager) passes this check first, through ResolveCardFilePath.
bool IsPlainCardName(const char* name);
// The content file a card's list name stands for: "(0)" beside the data file, "(1)" in the
// Glyphator folder (whether it exists there or not), any other name in the Glyphator folder when
// its file is there, else beside the data file. 1 with the path; 0 (empty buffer) for a name
// that is not plain or a path that does not fit.
int ResolveCardFilePath(const char* data_file, const char* card_name, char* buffer, int length);
// The content file of slot 0-3 of a driver device mode: in the Glyphator folder, else beside
// the data file. 1 with an empty path for a slot without a card (no name, or one that is not
// plain); 0 for a device mode without the driver's full layout, a slot outside 0-3 or a path
// that does not fit.
int GetMemoryCardFileForSlot(const void* devmode, int slot, const char* data_file, char* buffer,
                             int length);
// With custom_fonts the data file's folder followed by CUSTOM.MMC (0 when that does not fit),
// otherwise GetMemoryCardFileForSlot.
int GetMemoryCardFilePath(const void* devmode, int slot, const char* data_file, char* buffer,
                          int length, int custom_fonts);

// ---- Contents ----

// The number of consecutive sections word + n (n from `first`) that have the key, counting only
// those whose value is nonzero when nonzero_only is set; at most kMaxCardSections are looked at.
int CountIndexedSections(const char* file, const char* word, const char* key, int nonzero_only,
                         int first);
// Counts formats, fonts, graphics and Unicode tables on the cards of the device mode's slots
// (or on CUSTOM.MMC with custom_fonts, which has no Unicode tables). Each total is at most
// kMaxCardItems. 1; all counts 0 when there is nothing.
int CountMemoryCardContents(const void* devmode, const char* data_file, int* formats, int* fonts,
                            int* graphics, int* unicode_tables, int custom_fonts);
// Reads the content file of one slot into the definition, placing its items where the counters
// say and advancing them: formats, fonts with their width tables, graphics, the card's
// description and, for the custom-font card (printer constant CustomFonts), its texts. Without
// full_load only the device-font count grows. Items beyond the room the definition's tables
// have are left out. 1 on success, also for a slot without a card; 0 when the path cannot be
// built, a font's width table is missing or malformed, or memory runs out.
int LoadMemoryCardFile(PrinterDefinition* definition, int full_load, const void* devmode, int slot,
                       MemoryCardCounters* counters);

}  // namespace pella
