// Barcode fonts: named fonts whose text prints as a barcode of one symbology with fixed
// parameters. The list lives in the UiData while the barcode-fonts page (a page of both sheets,
// also shown as a modal dialog) is open; it is loaded from the printer's data (or, for a printer
// that has none yet, from the .BAR file beside the data file), edited with add, edit and delete,
// and written back whole to the printer's data, where the graphics driver finds it. Driver
// settings files carry the same fonts as [BARFONT<n>] sections. The editor of one font is in
// barcode_font_editor.h.
#pragma once

#include <cstdint>
#include <string>

#include "common/definitions/companion_files.h"
#include "common/definitions/printer_definition.h"
#include "win/ui.h"

namespace pella::config {

struct UiData;

constexpr int kBarcodeFontsTemplate = 108;

// Commands of the page; also the editor command the editor is opened with.
constexpr int kAddBarcodeFontCommand = 101;
constexpr int kEditBarcodeFontCommand = 104;
constexpr int kDeleteBarcodeFontCommand = 103;

// Controls of the page.
constexpr int kBarcodeFontListBox = 105;
constexpr int kBarcodeFontDescription = 111;
constexpr int kBarcodeFontNoWriteText = 112;

// Texts of the language libraries.
constexpr unsigned kBarcodeFontNameEmptyText = 187;
constexpr unsigned kBarcodeFontErrorCaption = 188;
constexpr unsigned kBarcodeFontNameTakenText = 189;
constexpr unsigned kBarcodeFontDescriptionText = 190;  // name, symbology
constexpr unsigned kLinearDescriptionText = 191;       // height in mm, module width
constexpr unsigned kPdf417DescriptionText = 192;       // height, width
constexpr unsigned kDataMatrixDescriptionText = 193;   // ECC
constexpr unsigned kMaxiCodeDescriptionText = 194;     // mode
constexpr unsigned kBarcodeFontsNotSavedText = 195;
constexpr unsigned kBarcodeFontListFullText = 196;
constexpr unsigned kQrDescriptionText = 251;  // module size, model, correction, mask
constexpr unsigned kBarcodeFontNoWriteAccessText = 276;
constexpr unsigned kBarcodeNameBase = 450;  // string 450 + barcode id names the symbology

// A font's name is stored with at most this many characters.
constexpr int kBarcodeFontNameChars = 39;
// The most barcode fonts a list holds; the graphics driver takes no more fonts than this.
constexpr int kMostBarcodeFonts = 1024;

// One font's name as the list keeps it.
struct BarcodeFontName {
  char text[kBarcodeFontNameChars + 1];
};

struct BarcodeFontList {
  std::int32_t current;           // index of the selected font, -1 when none
  std::int32_t count;             // number of fonts
  std::uint8_t* records;          // count 108-byte stored records (global memory)
  std::int32_t capability_count;  // number of capability rows
  BarcodeEntry* capabilities;     // the symbologies the printer supports, with their limits
  BarcodeFontName* names;         // count names (global memory); entry i belongs to record i
  std::int32_t editor_command;    // 101 when the editor adds a font, 104 when it edits one
  std::int32_t changed;           // an add, edit or delete since the list was last saved
};

// ---- The list ----

// Loads the list from the printer's data; a printer without BarcodeFontNum gets the fonts of
// the .BAR file beside `path` (its data file), which are saved to its data at once. A count in
// the printer's data above kMostBarcodeFonts is taken as kMostBarcodeFonts. 1, 0 when the
// arrays cannot be had.
int LoadBarcodeFonts(BarcodeFontList* list, const char* path, const PrinterDefinition* definition);
// Capability rows and fonts of a barcode-font file: with `settings_file` set `path` is a driver
// settings file holding both; otherwise the rows are the definition's and the fonts those of
// the .BAR file beside `path`. 1, 0 on an allocation failure.
int ReadBarcodeFontFile(BarcodeFontList* list, const char* path, int settings_file,
                        const PrinterDefinition* definition);
// Replaces the printer's barcode fonts in its data with the list. Every write is checked; when
// one fails the printer's data is put back as it was and the result is 0 (also when the
// printer's data cannot be written at all). 1 when the whole list is stored.
int SaveBarcodeFonts(const BarcodeFontList* list, const PrinterDefinition* definition);
// Grows the list by one zeroed entry (not beyond kMostBarcodeFonts); its index, or -1.
int AppendBarcodeFont(UiData* ui);
// Keeps the first min(old, new) entries in arrays of the new count; current becomes -1. 0 when
// the arrays cannot be had (the list unchanged). A count of 0 clears the list.
int ResizeBarcodeFontList(UiData* ui, int count);
void ClearBarcodeFontList(BarcodeFontList* list);
// Clears the list and frees the capability rows.
void ReleaseBarcodeFontList(BarcodeFontList* list);
// Removes entry `index`; 0 for an index outside the list.
int DeleteBarcodeFont(UiData* ui, int index);
const BarcodeEntry* FindBarcodeCapability(const UiData* ui, int barcode_id);
// The record of entry `index`, null outside the list.
std::uint8_t* BarcodeFontRecordAt(const BarcodeFontList* list, int index);

// ---- Names and descriptions ----

// The name in edit 101 of the dialog as it is stored: trailing blanks removed, at most 39
// characters.
BarcodeFontName TypedBarcodeFontName(HWND dialog);
// Whether the name in edit 101 of the dialog may be used by font `own` (-1 for a new font):
// not empty after trailing blanks are removed, and no other font's name ignoring case. A
// refusal is shown in a message box.
BOOL CheckBarcodeFontName(HWND dialog, UiData* ui, int own);
// The font's name, or with `describe` its description (name, symbology and main parameters).
std::string FormatBarcodeFontText(const UiData* ui, int index, bool describe);
// The symbology's name from the library's own texts; empty when it has none.
std::string LoadBarcodeName(int barcode_id);
// The record's bar height (kinds 0 and 5) in 0.1 mm at the working device mode's VDPI.
std::int32_t BarcodeHeightToTenthsMm(const UiData* ui, const std::uint8_t* record);

// ---- The page ----

void FillBarcodeFontList(HWND page, UiData* ui);
// Makes font `index` current (-1: the list box's selection), shows its description and enables
// the buttons; 1 when the printer supports the font's symbology.
int SelectBarcodeFont(HWND page, UiData* ui, int index);
// Add and edit open the editor (its result, 1 for OK); delete removes the current font (1 when
// one was deleted, else 2).
int EditBarcodeFont(HWND page, UiData* ui, int command);
INT_PTR BarcodeFontsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The page as a modal dialog (from the main page).
INT_PTR ShowBarcodeFontsDialog(HWND parent, UiData* ui);
// Item data of a combo box's selected item, -1 when none.
std::int32_t GetComboSelectionData(HWND dialog, int combo);
// Whether the printer's data can be written: a probe value is written and removed again.
bool CanWriteBarcodeFonts(HANDLE printer);

}  // namespace pella::config
