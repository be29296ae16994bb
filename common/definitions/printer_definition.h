// PrinterDefinition: the loaded form of one printer's definition, everything the driver and the
// configuration pages need to know about the model. It is read once when a job or a property
// sheet starts and afterwards only read, except for the RFID data slots that the label
// application's commands fill during a job.
//
// Loading runs in two halves: the device part here (version, model name, code pages, RFID types,
// export capabilities, numbered values, barcode list, memory-card slots, printer-data overrides
// and build-value rules) and the fonts part in definition_fonts.h (character tables, pictures,
// the template pool and the font table). Every block the definition owns comes from the global
// allocator (GlobalAlloc) and is freed by ClearPrinterDefinition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "common/util/containers.h"
#include "win/base.h"

namespace pella {

struct AboutRecord;

// ---- Sizes of the definition's tables ----

constexpr std::int16_t kDefinitionLoaded = 170;    // magic of a loaded definition
constexpr std::int16_t kDefinitionUnloaded = 85;   // while loading, after failing and clearing
constexpr std::int32_t kMinDefinitionVersion = 8;  // older definitions are refused

constexpr int kFirstCommandTemplate = 1;   // templates 1-75 are the definition's commands
constexpr int kTemplateReadSize = 5400;    // bytes a template may take, its NUL included
constexpr int kTemplatePoolLimit = 32768;  // a pool must stay below this (16-bit offsets)

constexpr int kPrinterConstantCount =
    static_cast<int>(RangeSize(kPrinterConstantFirst, kPrinterConstantLast));
constexpr int kStringConstantCount =
    static_cast<int>(RangeSize(kStringConstantFirst, kStringConstantLast));
constexpr int kStringConstantSize = kStringConstantMaxLength + 1;  // bytes, NUL included
constexpr int kCapabilityCount = static_cast<int>(RangeSize(kCapabilityFirst, kCapabilityLast));
constexpr int kJobSettingCount = static_cast<int>(RangeSize(kJobSettingFirst, kJobSettingLast));

constexpr int kMemoryCardSlotCount = 4;
constexpr int kCodepageSlotCount = 16;
constexpr int kFixedCodepageSlots = 8;
constexpr int kRfidTagTypeSlots = 25;
constexpr int kRfidTagTypeSize = 166;
constexpr int kRfidFieldTypeSections = 9;
constexpr int kRfidFieldTypeSize = 314;
constexpr int kExportFlagCount = 32;
constexpr int kExportNameCount = 8;
constexpr int kExportNameSize = 64;
constexpr int kRfidIndexedSlots = 130;
constexpr int kRfidSingleSlots = 8;
constexpr int kCustomFontTextSize = 80;
constexpr int kDataFilePathSize = 256;
constexpr int kModelNameSize = 32;

// ---- Records of the definition ----

// One code page the printer offers. Slots 0-7 are the fixed Windows character sets, 8-15 free.
struct CodepageSlot {
  std::int32_t charset;        // Windows character set; -1 for a free slot
  char name[32];               // display name ("Western", ...); empty for a free slot
  char printer_code_page[16];  // the printer's code-page text, key CP<n> of [Codepages]
};

// One memory-card slot of the printer (key MCSlot<n> of [MemoryCards]).
struct MemoryCardSlot {
  char name[32];             // display name
  std::int32_t size;         // bytes (the definition gives KB)
  std::int32_t flags;        // 16-bit: what the slot may hold (fonts, graphics, overlays 16 ...)
  std::int32_t value;        // 16-bit value of the slot
  char first_font_kind[32];  // font format the slot's cards hold (SATOENH, EPLBF ...)
  char second_font_kind[32];
};

// One barcode the printer supports, a line Barcode<n> of the barcode section.
struct BarcodeEntry {
  std::int32_t kind;           // 1 PDF417 family, 2 MaxiCode, 3 DataMatrix, 4 QR, 5 RSS, 0 other
  std::int16_t barcode_id;     // barcode id; -1 disables the entry
  std::int16_t second_number;  // field 2 of the line
  char name[20];               // field 3: the printer's code for the symbology
  std::int32_t ranges[6];      // kinds 1-3: fields 4-9 (module width, row height, data length)
  std::int16_t ratio_preset;   // kinds 0, 4, 5: field 4
  std::int32_t numbers[4];     // kinds 0, 4, 5: fields 6, 5, 7, 8 in that order
  std::int16_t extras[2];      // kinds 0, 4, 5: fields 9 and 10
  std::uint32_t flags;         // the last field, a text of '0' and '1' read as binary
};

// The kind of a barcode id, as BarcodeEntry::kind gives it.
int BarcodeKind(int barcode_id);

// An RFID tag type as the label application receives it: 166 bytes at the offsets below,
// 16-bit little-endian fields unless the name says otherwise.
struct RfidTagType {
  std::uint8_t bytes[kRfidTagTypeSize];
};
enum RfidTagTypeOffset : int {
  kRfidTagId = 4,
  kRfidTagFlags = 6,
  kRfidTagBlockFlags = 8,
  kRfidTagBlocks = 10,
  kRfidTagReservedBlocks = 12,
  kRfidTagBlockSize = 14,
  kRfidTagUseAntenna = 16,
  kRfidTagName = 18,  // char[32]
  kRfidTagReservedBlocksStartPos = 50,
  kRfidTagMaxRetryNumber = 52,
  kRfidTagSetupFlags = 54,               // i32
  kRfidTagSetupFlagsDefaultValues = 58,  // i32
  kRfidTagMaxTagsToStop = 62,
  kRfidTagAlwaysTwo = 64,
  kRfidTagDefTagsToStop = 66,
  kRfidTagDefRetryNumber = 68,
  kRfidTagElementFormat = 70,
  kRfidTagDefElementFormat = 72,
  kRfidTagDefBlockFlag = 74,
  kRfidTagCustomEpcTypeTable1 = 76,  // i32
  kRfidTagCustomEpcTypeTable2 = 80,  // i32
  kRfidTagPictureId = 84,
  kRfidTagSupportedDataFields = 86,  // i32
  kRfidTagReadStoreFlags = 90,
  kRfidTagUniqueIdValue = 118,    // char[32]
  kRfidTagBlockLockStart1 = 150,  // BlockLockStart<k> at 150 + 4(k-1)
  kRfidTagBlockLockStop1 = 152,   // BlockLockStop<k> at 152 + 4(k-1)
};

// An RFID field type as the label application receives it: 314 bytes.
struct RfidFieldType {
  std::uint8_t bytes[kRfidFieldTypeSize];
};
enum RfidFieldTypeOffset : int {
  kRfidFieldRunningNumber = 4,
  kRfidFieldBlocksCount = 6,
  kRfidFieldBlockSize = 8,
  kRfidFieldTypeId = 10,  // i32
  kRfidFieldName = 14,    // char[32]
  kRfidFieldReadDataType = 46,
  kRfidFieldReadDefDataType = 48,
  kRfidFieldWriteDataType = 50,
  kRfidFieldWriteDefDataType = 52,
  kRfidFieldReadSupport = 54,
  kRfidFieldOptionsFlags = 56,
  kRfidFieldReadStoreDataType = 58,
  kRfidFieldReadStoreDefDataType = 60,
};

// What the printer can export (section [Export]).
struct ExportDescription {
  std::int16_t reserved;                        // not set by the loader
  std::int16_t capabilities[kExportFlagCount];  // flag i: character i from the end of Capabilities
  std::int16_t name_count;                      // names read, stopping at the first missing one
  char names[kExportNameCount][kExportNameSize];
  std::uint8_t flags[kExportNameCount];
};

// One RFID data block sent by the label application during a job.
struct RfidDataSlot {
  std::uint8_t* data;  // the block's bytes (the same address as block)
  HGLOBAL block;       // block from the global allocator, owned by the definition
  std::uint32_t size;  // bytes in the block
};

// ---- Fonts and character tables (filled by the fonts part, definition_fonts.h) ----

// One device font: a printer font, one of its copies, a memory-card, barcode or command font.
struct FontRecord {
  std::int16_t font_number;          // the n of Font<n> (position for barcode/command fonts)
  std::int16_t memory_card_slot;     // 0-3 for a memory-card font, else -1
  std::int16_t barcode_font_number;  // position of a barcode font, else -1
  std::int16_t command_font_number;  // section number of a command font, else -1
  char family[40];                   // the name the font is offered under (39 characters)
  char original_face[40];            // OrigFaceName
  char selection[32];                // Esc: the printer's font selector
  std::int32_t recall_template;      // offset in the recall-template pool (memory-card fonts)
  std::int16_t xy_independent;       // memory-card fonts: width and height scale independently
  std::int16_t height, width;        // dots; both nonzero
  std::int16_t min_height, min_width;
  std::int16_t external_leading, internal_leading, descent;
  std::uint8_t x_expansions[15];  // up to 13 factors, then 255
  std::uint8_t y_expansions[15];
  std::int16_t italic, bold, vector_font;
  std::uint8_t font_family;        // pitch and family byte
  std::int16_t width_table;        // 1-based proportional (or Unicode) width table, 0 none
  std::int16_t ansi_to_oem;        // AnsiToOem table index
  std::int16_t y_expansion_count;  // Y expansions before the 255 end mark
  std::int16_t format_id;          // format table id (1000 + n)
  std::int16_t min_pitch, max_pitch;
  std::int16_t code_page;  // Windows character set, -1 for any
  std::int16_t unicode, unicode_encoding, double_byte_width;
};

// The printer byte of each ANSI character; characters 0-31 map to themselves.
struct AnsiToOemMap {
  std::int32_t table_number;
  std::uint8_t map[256];
};

// Widths of characters 0-255 at entries 1-256 (entry 0 unused); default 10.
struct ProportionalWidthTable {
  std::int16_t widths[257];
};

// Widths of characters 0-1023 at entries 1-1024 (entry 0 unused); default 10.
struct UnicodeWidthTable {
  std::int16_t widths[1025];
};

// Which character codes a printer format can print: code c at bit 128 >> (c % 8) of byte c / 8.
struct FormatTable {
  std::int16_t flag;  // 0
  char name[16];      // 15 characters
  std::int16_t id;    // 1000 + n for the definition's tables, the card's own for card formats
  std::uint8_t bitmap[32];
};

// A date or time picture: display text '|' strftime-like pattern '~'.
struct DateTimePicture {
  char text[32];
};
struct PictureList {
  DateTimePicture* entries;  // block from the global allocator
  std::int32_t count;
};

// One graphic stored on a memory card (filled by the companion files).
struct MemoryCardGraphic {
  std::int16_t slot;
  std::int16_t download_id;
  char* name;                  // its own block from the global allocator
  std::int32_t width, height;  // 16-bit values
  char recall_template[1024];
};

// The stored size of a barcode font inside the definition and of a command font.
constexpr int kBarcodeFontRecordSize = 40;
constexpr int kCommandFontRecordSize = 528;

// The values of the printer's one resolution.
struct ResolutionRecord {
  char* template_pool;              // texts of templates 1-75, each NUL-terminated; byte 0 is 0
  std::int32_t template_pool_size;  // bytes in the pool (below kTemplatePoolLimit)
  std::int16_t template_offsets[kTemplateCount];  // offset of template id in the pool, 0 missing
  std::int32_t printer_constants[kPrinterConstantCount];             // 800-900 in id order
  char string_constants[kStringConstantCount][kStringConstantSize];  // 500-508
  std::int32_t capabilities[kCapabilityCount];                       // 600-668
  std::int32_t default_settings[kJobSettingCount];                   // 300-406
  std::int32_t
      device_font_count;       // faces the engine sees: per stored font 1 (vector) or its Y steps
  FontRecord* fonts;           // printer fonts and copies, card, barcode, command fonts
  std::int32_t font_capacity;  // records the font block holds (NumFonts is how many are used)
  std::int32_t barcode_font_count;
  std::uint8_t* barcode_fonts;  // kBarcodeFontRecordSize bytes each
  std::int32_t command_font_count;
  std::uint8_t* command_fonts;  // kCommandFontRecordSize bytes each
  std::int32_t memory_card_graphic_count;
  MemoryCardGraphic* memory_card_graphics;
  char memory_card_descriptions[kMemoryCardSlotCount][32];
  std::int32_t barcode_count;
  BarcodeEntry* barcodes;
};

struct PrinterDefinition {
  std::int16_t magic;             // kDefinitionLoaded once loaded, kDefinitionUnloaded otherwise
  std::int32_t version;           // section Version, key Version
  std::int32_t resolution_count;  // Printer/Resolutions, at most 1
  ResolutionRecord resolution;

  // Character width tables and the resolution they are measured at.
  std::int32_t proportional_table_count;  // the definition's tables, then memory-card fonts'
  std::int32_t unicode_table_count;
  std::int32_t proportional_table_resolution;  // ProportTableRes
  ProportionalWidthTable* proportional_tables;
  UnicodeWidthTable* unicode_tables;
  StringPool recall_templates;  // recall templates of memory-card fonts

  std::int32_t ansi_to_oem_count;
  AnsiToOemMap* ansi_to_oem;
  std::int32_t format_table_count;  // the definition's tables, then memory-card formats
  FormatTable* format_tables;
  PictureList date_pictures;
  PictureList time_pictures;

  MemoryCardSlot memory_card_slots[kMemoryCardSlotCount];
  char model_name[kModelNameSize];  // Printer/Name; the override file's name when one applies
  StockPaperList stock_papers;
  CodepageSlot codepages[kCodepageSlotCount];
  RfidTagType* rfid_tag_types;  // kRfidTagTypeSlots records, in the order sections were found
  RfidFieldType* rfid_field_types;
  std::int32_t rfid_field_type_count;
  ExportDescription export_description;
  AboutRecord* about;  // built from the settings-override file, or null

  void* device_font_faces;  // the driver's table of device-font faces (global block), or null

  char data_file[kDataFilePathSize];  // the printer's data-file path, ANSI
  DefinitionSource source;  // where values were read: a model's number, or data_file itself
  HANDLE printer;           // printer handle given to the loader (not owned)

  RfidDataSlot rfid_data[kRfidIndexedSlots];   // indexed RFID data blocks of the job
  char default_font[kCustomFontTextSize];      // custom-font card: DefFont
  char end_of_line[kCustomFontTextSize];       // EndOfLine
  char end_of_label[kCustomFontTextSize];      // EndOfLabel
  char inverse_on[kCustomFontTextSize];        // InvOn
  char inverse_off[kCustomFontTextSize];       // InvOff
  std::int32_t default_font_height;            // DefFontHeight
  RfidDataSlot rfid_single[kRfidSingleSlots];  // the single RFID blocks, by kind bits 1 ... 128
  // Kept from the label application's commands for the life of the job:
  std::int32_t overlay_switches[4];    // the four overlay-switch words, as sent
  std::int32_t overlay_switches_kept;  // 1 once the switches were sent
  RfidDataSlot epc_field_table;        // the EPC field table; empty until one is sent
};

// ---- Why a load failed ----

enum class DefinitionLoadStatus : std::int32_t {
  kOk = 0,
  kOutOfMemory,           // a block could not be allocated
  kBadDataFile,           // no data-file path, or one that does not fit
  kVersionTooOld,         // Version below 8
  kMissingValue,          // a count or name promises a value the definition does not hold
  kBadValue,              // a value that cannot be read as what it must be
  kTemplatePoolTooLarge,  // the templates do not fit in the 16-bit offsets
  kBadFont,               // a font without height or width, or one beyond the font counts
};

// Filled on failure with the status and a sentence naming the section and key.
struct DefinitionLoadError {
  DefinitionLoadStatus status;
  char reason[256];
};

// Records the first failure of a load (later ones keep the first); error may be null.
void SetDefinitionLoadError(DefinitionLoadError* error, DefinitionLoadStatus status,
                            const char* format, ...) __attribute__((format(printf, 3, 4)));

// The five per-printer data values that override printer constants; -1 when a value is absent.
struct PrinterDataOverrides {
  std::int32_t use_vector_fonts;
  std::int32_t substitute_lines;
  std::int32_t num_zeros;
  std::int32_t spool_mode;
  std::int32_t optimize_text_output;
};

// ---- Loading and freeing ----

// Loads the definition of a printer whose data file is `data_file` (UTF-16 Windows path): the
// source is the compiled-in model the path resolves to. full_load 1 builds every table (the
// graphics driver), 0 only counts fonts (the configuration library). Null on failure, with the
// reason in *error when given; nothing is kept then.
PrinterDefinition* LoadPrinterDefinition(HANDLE printer, const WCHAR* data_file,
                                         const void* devmode, int full_load,
                                         DefinitionLoadError* error = nullptr);
// Loads a whole definition written as INI text from the file `path` (ANSI Windows path), which is
// also the data file. Used to inspect and test definitions before they are compiled in. Values
// are read as the INI reader reads them: an empty value counts as missing, a value's leading
// double quote is dropped (so a line's first field is written without quotes), and binary
// "_bin" values do not exist (width tables are written as hex rows).
PrinterDefinition* LoadPrinterDefinitionFromText(HANDLE printer, const char* path,
                                                 const void* devmode, int full_load,
                                                 DefinitionLoadError* error = nullptr);
// Clears and frees a definition and the driver's device-font table; null is allowed. Returns 1.
int FreePrinterDefinition(PrinterDefinition* definition);
// Frees every block the definition owns and zeroes the counts (magic 85); the block stays.
void ClearPrinterDefinition(PrinterDefinition* definition);
// Reads the five printer-data overrides of a printer (all -1 without a printer handle).
PrinterDataOverrides ReadPrinterDataOverrides(HANDLE printer, const void* devmode);
// The device part of loading, reading through definition->source. 1 on success.
int LoadPrinterDefinitionDevice(PrinterDefinition* definition, const void* devmode,
                                const PrinterDataOverrides& overrides,
                                DefinitionLoadError* error = nullptr);

// ---- Accessors ----

// Text of command template 1-75; an empty text (never null) when there is none.
const char* GetTemplateText(const PrinterDefinition* definition, int id);
// Printer constant 800-900 (RotateOrient with the build's override), 454 from the card slots.
std::int32_t GetPrinterConstant(const PrinterDefinition* definition, int id);
// Copies string constant 500-508 and returns its length; 0 when missing, empty or too long.
int GetStringConstant(const PrinterDefinition* definition, char* buffer, int buffer_length, int id);
std::int32_t GetTavoCapability(const PrinterDefinition* definition, int id);  // 600-668, else 0
std::int32_t GetDefaultSetting(const PrinterDefinition* definition,
                               int id);  // 300-406, else 0x7FFF
const MemoryCardSlot* GetMemoryCardSlot(const PrinterDefinition* definition, int slot);  // 0-3
// First slot whose flags share a bit with the mask, -1 when none.
int FindDefinitionSlotByFlags(const PrinterDefinition* definition, std::int32_t mask);
const BarcodeEntry* FindBarcodeById(const PrinterDefinition* definition, int barcode_id);

// ---- Barcode list and comma-separated lines ----

// With entries null: the section's BarcodeNum (0 when missing or negative). Otherwise reads that
// many lines Barcode<i> into entries (capacity records) and returns the count, or -1 with the
// reason in *error for a missing, cut or malformed line.
int LoadBarcodeList(DefinitionSource source, const char* section, BarcodeEntry* entries,
                    int capacity, DefinitionLoadError* error = nullptr);
// Copies the next comma-separated field of the line into field (field_size bytes, always
// NUL-terminated) and moves *position past its comma. Double quotes enclose a field that may
// hold commas; \" inside them is a quote.
void NextCsvField(const char* line, char* field, std::size_t field_size, int* position);
std::int32_t NextCsvInt(const char* line, char* field, std::size_t field_size, int* position);

}  // namespace pella
