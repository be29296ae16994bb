// The settings-override file: a data file in text form that names its base model and overrides
// parts of it (constants, defaults, capabilities, memory-card slots, barcodes, font names, the
// model name and the About texts). Applied after the definition and its fonts are loaded.
//
// The file is read line by line, strictly: leading blanks are skipped, an empty line or one
// starting with ';' is ignored, "[Name]" selects the first section whose name starts with Name
// (case-sensitive, so [Def] is Defaults and [defaults] no section), and every other line is
// key=value, taken as written (a blank next to '=' belongs to the key or the value). The first
// line that is not accepted ends the reading; what was read before it is applied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/base.h"

namespace pella {

struct PrinterDefinition;

// One line of the About page: two numbers and a text.
struct AboutLine {
  std::int32_t first;
  std::int32_t second;
  std::int32_t flag;  // 1 when first is 0
  std::int32_t zero;
  char text[256];
};

// The About texts of an override file, owned by the definition (one global block).
constexpr int kAboutLineCount = 10;
constexpr int kAboutLinesFromFile = 5;  // Text1-Text5 fill the first five lines
struct AboutRecord {
  char logo[256];
  char url[256];
  AboutLine lines[kAboutLineCount];
};

// What an item changes when it is applied, with the ids it may carry.
enum OverrideItemType : std::int32_t {
  kOverridePrinterConstant = 1,  // 800-900, number
  kOverrideStringConstant = 2,   // 500-508, text
  kOverrideDefaultSetting = 3,   // 300-406, number
  kOverrideCapability = 4,       // 600-668, number
  kOverrideSlotNumber = 5,       // 712-715 slot size in KB, 716-719 slot flags
  kOverrideSlotText = 6,         // 700-703 slot name, 704-707 and 708-711 its font kinds
  kOverrideTemplate = 7,         // 1-75, text: checked, not applied
  kOverrideBarcode = 9,          // barcode id; 0 disables the barcode
  kOverrideFontName = 10,        // two texts: the new family name and the font's current one
  kOverrideAbout = 11,           // 750 logo, 751-755 Text1-Text5, 766 URL
};

// One override (16 bytes): a number or the offset of a text in the list's pool.
struct OverrideItem {
  std::int32_t id;
  std::int32_t type;
  std::int32_t value;   // the number, or the pool offset of the text
  std::int32_t second;  // pool offset of the second text, 0 when none
};

constexpr int kOverrideNameSize = 32;  // FileInfo/Name: 31 characters
constexpr int kOverrideBaseSize = 8;   // FileInfo/Base: 7 characters

// The items of one parse. Items and texts live in blocks from the global allocator; the pool
// begins with an empty text, so offset 0 names no text.
struct OverrideItemList {
  std::int32_t section;          // the current section's type, 0 before the first section
  char name[kOverrideNameSize];  // FileInfo/Name, the model name the definition takes
  char base[kOverrideBaseSize];  // FileInfo/Base, the model the file overrides
  std::int32_t count;
  std::int32_t capacity;
  OverrideItem* items;
  std::int32_t pool_used;
  std::int32_t pool_capacity;
  char* pool;
};

// Parses the definition's data file and, when at least one item was read, applies the items;
// afterwards the font count and the device faces still match the font table. 1.
int ApplyOverrideFile(HANDLE printer, PrinterDefinition* definition);

// ---- The list ----

void OverrideListInit(OverrideItemList* list);
void OverrideListFree(OverrideItemList* list);
// Room for `items` more items and `bytes` more pool bytes, keeping what is there; 0 without
// memory.
int OverrideListReserve(OverrideItemList* list, int items, int bytes);
int OverrideListPushInt(OverrideItemList* list, std::int32_t id, std::int32_t type,
                        std::int32_t value);
// Copies the texts into the pool; `second` may be null.
int OverrideListPushString(OverrideItemList* list, std::int32_t id, std::int32_t type,
                           const char* text, const char* second);
// The text at a pool offset; empty for offset 0 or one outside the pool.
const char* OverrideListText(const OverrideItemList* list, std::int32_t offset);

// ---- Parsing ----

// Reads the file into the list; 1, also when the file cannot be read (no items then).
int ParseOverrideFile(OverrideItemList* list, const WCHAR* path);
// The same over text in memory (a last line without a line end is read like the others).
int ParseOverrideText(OverrideItemList* list, const char* text, std::size_t length);
// One line, from start to end (exclusive): 1 accepted, 0 rejected.
int ParseOverrideLine(OverrideItemList* list, const char* start, const char* end);
// MCSlot1-MCSlot4 = name,size,flags: a slot-name item (699 + i) and two number items, the size
// in KB (711 + i) and the flags (715 + i). 1 when pushed; 0 for another key, a value without a
// comma or a name of 256 characters or more; -1 without memory.
int ParseMemoryCardSlotLine(OverrideItemList* list, const char* key, const char* value,
                            const char* value_end);
int ParseBarcodeEnableLine(OverrideItemList* list, const char* barcode_name, const char* value);
int ParseFontRenameLine(OverrideItemList* list, const char* font_name, const char* new_name);
// 750 Logo, 751-755 Text1-Text5, 766 URL, -1 for any other key.
std::int32_t AboutKeyId(const char* key);

// ---- Applying ----

// Applies the items in order onto the definition (its model name first becomes the file's
// name); 0 at the first item whose id is outside its type's range (the rest are not applied),
// else 1.
int ApplyOverrideItems(const OverrideItemList* list, PrinterDefinition* definition);
// Index of the first font record (among NumFonts) whose family name equals the name exactly;
// -1 when none or without a font table.
int FindFontIndexByName(const PrinterDefinition* definition, const char* name);
// Splits "n1,n2,text" into About line `line` (0-4); nothing happens without both commas.
void ParseAboutTextLine(AboutRecord* about, int line, const char* text);

// ---- Text files ----

// A copy of the file from the global allocator followed by a line feed (and a NUL after it);
// null when it cannot be read. *length gets the bytes before the NUL.
char* LoadTextFileCopy(const WCHAR* path, std::size_t* length);
// The next line of text[position, last): *line_start and *line_end bound it (a line ends at CR
// or LF) and the result is where the line after it starts (a run of CR and LF separates lines).
// The result equals `last` when nothing follows.
std::size_t NextTextLine(const char* text, std::size_t position, std::size_t last,
                         std::size_t* line_start, std::size_t* line_end);

}  // namespace pella
