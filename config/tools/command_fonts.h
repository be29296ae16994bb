// Command fonts: named fonts whose text the driver sends between a stored prefix and suffix, so
// that an application places raw printer commands by writing text in such a font. The list is
// kept in the printer's data (PrinterDriverData\CommandFonts\<n>, Name and a 528-byte Data
// record, and CommandFontNum); a printer without it takes the [COMMAND_FONT<n>] sections of its
// .CMF file (or of its driver settings file) once. The page lists the fonts with add, edit and
// delete; the editor edits one font.
#pragma once

#include <cstdint>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kCommandFontsTemplate = 145;
constexpr int kCommandFontEditorTemplate = 146;
constexpr int kMaxCommandFonts = 1000;  // fonts a list holds, as the driver reads at most

// Texts of the language library.
constexpr int kCommandTextTypesString = 255;  // none|file|text|template
constexpr int kCommandLocationsString = 256;  // with the page|before EndPage|after EndPage
constexpr int kFontNameEmptyText = 187;       // the name is empty
constexpr int kFontNameCaption = 188;
constexpr int kFontNameUsedText = 189;         // the name is already used
constexpr int kPrinterDataReadOnlyText = 276;  // the printer's data cannot be written

enum CommandFontsControl : int {
  kCommandFontAdd = 101,
  kCommandFontDelete = 103,
  kCommandFontEdit = 104,
  kCommandFontNames = 105,
  kCommandFontSelectedName = 111,
  kCommandFontReadOnly = 112,
};
enum CommandFontEditorControl : int {
  kCommandFontNameEdit = 101,
  kJoinModeOne = 112,
  kJoinModeLine = 113,
  kJoinModeAll = 114,
  kLocationCombo = 120,
  kSuffixTypeCombo = 121,
  kPrefixTypeCombo = 122,
  kPrefixButton = 123,
  kSuffixEdit = 124,
  kSuffixButton = 125,
  kPrefixEdit = 126,
};

// ---- The list ----

// Empties the list (its memory freed) and clears the selection.
void ClearCommandFontList(CommandFontList* list);
// Grows or shrinks the arrays to `count` fonts; new ones are zero. 0 without memory or for a
// count outside 0..kMaxCommandFonts (the list is then unchanged).
int ResizeCommandFontList(CommandFontList* list, int count);
// Appends a font of zeros; its index, -1 when the list is full or memory runs out.
int AppendCommandFont(CommandFontList* list);
// Removes font `index`; 1, 0 when there is no such font.
int DeleteCommandFont(CommandFontList* list, int index);

// The list from the printer's data; a printer whose data lacks a REG_DWORD CommandFontNum gets
// the fonts of the data file's .CMF companion (or of the data file itself when it is a driver
// settings file) and has them stored at once. 1, 0 on a failure.
int LoadCommandFonts(CommandFontList* list, const char* data_file,
                     const PrinterDefinition* definition);
// The [COMMAND_FONT<n>] sections of the .CMF companion of `path`, or of `path` when it ends in
// ".drs", read exactly as the driver reads them. 1, 0 on a failure.
int ReadCommandFontFile(CommandFontList* list, const char* path);
// Stores the list in the printer's data. Every write is checked; the old entries are replaced
// one by one and the count is written only after all of them, and entries past the new count
// are removed last, so a failure never leaves the printer without its old list's count. 1, 0
// when the printer's data cannot be written (nothing is changed when the first write is
// refused).
int SaveCommandFonts(const CommandFontList* list, const PrinterDefinition* definition);

// 1 when `name` may be given to the font at `index` (-1 for a new font): not empty and used by
// no other font (compared without regard to case). Otherwise warns (text 187 or 189) and 0.
int CheckCommandFontName(HWND dialog, const UiData* ui, const char* name, int index);

// ---- Page and editor ----

INT_PTR CommandFontsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CommandFontDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Add (101), edit (104) or delete (103 or 104 without a current font). 1 when something was
// done, 2 when a delete found no font.
int EditCommandFont(HWND page, UiData* ui, int command);
void SelectCommandFont(HWND page, UiData* ui, int index);
void SetJoinModeRadios(HWND dialog, std::int32_t join_mode);
void InitCommandFontDialog(HWND dialog, UiData* ui);
void ShowCommandFontInDialog(HWND dialog, const UiData* ui);
void StoreCommandFontFromDialog(HWND dialog, UiData* ui);

}  // namespace pella::config
