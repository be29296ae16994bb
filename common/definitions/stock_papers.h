// The printer's stock papers: label papers of fixed size with their own darkness, speed, sensing
// and margins, kept as per-printer data values (`PrinterDriverData\Papers\<n>`, value `Data`)
// and imported once from the paper file (.PPR) beside the data file. Here are the record, the
// list a definition carries, the import, the paper codes of the device mode, the selection of a
// device mode's paper (stock, spooler form or user-defined size) with the clamping of size and
// margins, and the maximum label height.
//
// Paper codes in dmPaperSize: 256 + n for stock paper n (1-based), 256 for the user-defined
// size, 1-255 for the spooler's forms (the first form of its list is 1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/base.h"
#include "win/spooler.h"

namespace pella {

struct PrinterDefinition;

constexpr int kStockPaperSize = 236;       // bytes of one stored StockPaper record
constexpr int kPaperKindRecordSize = 136;  // bytes of one paper-kind record
constexpr int kStockPaperNameSize = 64;
// Papers read from a printer's data or a paper file at most; a larger StockNum is cut to this.
constexpr int kMaxStockPapers = 1000;
inline constexpr char kPapersKey[] = "PrinterDriverData\\Papers\\";
inline constexpr char kUserDefinedPaperName[] = "User defined";

// One stock paper. Stored as 236 little-endian bytes (EncodeStockPaper); lengths in 0.1 mm.
// Stored offsets in brackets; the paper file's key names in quotes.
struct StockPaper {
  char name[kStockPaperNameSize];  // [0] "Name", NUL-terminated
  std::int16_t id;                 // [64] "ID"; the paper code 256 + n once handed out
  std::int16_t kind;               // [66] paper kind chosen in the stock editor; 0 from the import
  std::int16_t darkness;           // [68] "Darkness"
  std::int16_t speed;              // [70] "Speed"
  std::int16_t sensor;             // [72] "Sensor"
  std::int16_t unit;               // [74] "Unit"
  std::int16_t width;              // [76] "Width"
  std::int16_t height;             // [78] "Height"
  std::int16_t gap;                // [80] "Gap"
  std::int16_t mark;               // [82] "Mark"
  std::int16_t margin_left;        // [84] "MarginLeft"
  std::int16_t margin_top;         // [86] "MarginTop"
  std::int16_t margin_right;       // [88] "MarginRight"
  std::int16_t margin_bottom;      // [90] "MarginBottom"
  std::int16_t print_width;        // [92] "PrintWidth"
  std::int16_t print_height;       // [94] "PrintHeight"
  std::int32_t flags;              // [220] "Flags"; -1 when the paper file leaves it out
  std::int16_t paper_type;         // [224] "PaperType"
  std::int16_t gap_offset;         // [226] "GapOffset"
  std::int16_t reg_offset;         // [228] "RegOffset"
  std::int32_t size;               // [232] "Size": the record size, 236
};

// The stored bytes of a paper (96-219 and 230-231 zero) and back; decoding ends the name.
void EncodeStockPaper(const StockPaper& paper, std::uint8_t record[kStockPaperSize]);
void DecodeStockPaper(const std::uint8_t record[kStockPaperSize], StockPaper* paper);

// The stock papers of a printer. Entry 0 is the user-defined paper, which is not stored.
struct StockPaperList {
  std::uint8_t* kinds;      // kind_count records of 136 bytes (global block), or null
  StockPaper* papers;       // paper_count records (global block), or null
  std::int32_t constant_a;  // always 3
  std::int32_t constant_b;  // always 6
  std::int32_t kind_count;  // this library leaves the kinds empty
  std::int32_t paper_count;
  std::int32_t valid;  // result of the last read
};

// Sets the list to empty (no blocks, constants 3 and 6); the list must own no blocks.
void StockPaperListInit(StockPaperList* list);
// Allocates the kind and paper blocks for the counts in the list; 0 (nothing kept) on failure.
int StockPaperListAlloc(StockPaperList* list);
// Frees both blocks and empties the list.
void StockPaperListFree(StockPaperList* list);
// paper_count + 1: the stock papers and the user-defined paper.
int StockPaperCount(const StockPaperList* list);
// 256 + n for n in 1 .. paper_count, else 256.
int StockPaperCode(const StockPaperList* list, int n);

// ---- Import and reading ----

// 1 when build value 103 reads as 0 or 2 (papers come from the printer's data).
int IsPaperImportAllowed();
// Initialises the list and, when importing is allowed, reads the printer's papers (importing
// the paper file beside `data_file` first when the printer has none yet; the definition's own
// data file when null). 1 on success, also with no papers; 0 when the lists cannot be allocated.
int LoadStockPapers(PrinterDefinition* definition, StockPaperList* list, const char* data_file);
// One pass: without a paper block it counts (paper_count = StockNum); with one it reads the
// papers. A Data value that is missing, unreadable or of the wrong type or size is skipped.
// Papers beyond the count of the first pass are not read. 1, also stored as the valid flag.
int ReadStockPapers(PrinterDefinition* definition, StockPaperList* list);
// Copies the paper file's sections PAPER0, PAPER1, ... (while Name is not empty) into the
// printer's data of the definition's printer, then StockNum. Stops at the first failed write;
// StockNum counts the papers written. 1.
int ImportStockPapers(const PrinterDefinition* definition, const char* paper_file);
// The .PPR companion of the data file; when that file has none of [PAPER0] ID, [PaperKinds]
// KIND0 and [NULL] ID, the one ending in .PP0. The path's length, 0 when it does not fit.
int GetPaperFilePath(const char* data_file, char* buffer, int length);
// ParseDecimal of the key's value; -1 when it is missing or empty.
std::int32_t ReadProfileNumber(const char* file, const char* section, const char* key);

// ---- Selection ----

// The user-defined record: "User defined", id 256, width and print width dmPaperWidth, height
// and print height dmPaperLength (0 without a device mode), size 236.
void UserDefinedPaper(const void* devmode, StockPaper* paper);
// Paper n (1-based) with its id set to its code into *paper; 1 for a stock paper. For n = 0,
// n beyond the list or an empty list the user-defined record, result 0.
int GetStockPaper(const StockPaperList* list, const void* devmode, int n, StockPaper* paper);
// Chooses the device mode's paper: the stock of its paper code (result 0), the spooler's form
// of codes 1-255 (result 1), else the user-defined size (result 1); 2 without a definition or
// device mode. With `apply` the size is clamped to the printer's limits, the margins moved out
// of the unprintable area and the paper written into the device mode. *selected (when given)
// receives the record as selected.
int SelectDevModePaper(HANDLE printer, const PrinterDefinition* definition, void* devmode,
                       StockPaper* selected, int apply);

// The spooler's forms (level 1) in a block of the global allocator, or null; *count forms.
FORM_INFO_1W* EnumPrinterForms(HANDLE printer, DWORD* count);
void FreePrinterForms(FORM_INFO_1W* forms);
// The spooler's driver information of that level in a block of the global allocator (the
// caller frees it with GlobalFree), null on failure.
void* GetPrinterDriverInfo(HANDLE printer, DWORD level);

// ---- Label height ----

// 0 for the family whose AdvancedDlg is 502, else 200 (0.1 mm a label may exceed MaxHeight).
std::int32_t ExtraLabelHeight(const PrinterDefinition* definition);
// The longest label in 0.1 mm for the device mode's memory cards and settings; 1000 without a
// definition or device mode. A zero resolution or width leaves the height as it stands.
std::int32_t MaxLabelHeight(const PrinterDefinition* definition, const void* devmode);

}  // namespace pella
