// The language resource libraries that hold the dialog templates and texts of the pages and
// dialogs, one library per user-interface language beside the printer's data file
// (QLX<code>50.DLL), chosen by the language index with English as the fallback; the language
// page on which the user picks the language; and the language file that carries the choice.
#pragma once

#include <cstddef>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

// One row of the language table: the language number and the code of its library's name.
struct LanguageRow {
  int number;
  const char* code;
};
inline constexpr LanguageRow kLanguages[] = {
    {1, "ENG"},  {3, "SLO"},  {4, "CRO"},  {5, "GER"},  {7, "FRA"},  {8, "SPA"},  {9, "ITA"},
    {10, "FIN"}, {11, "DUT"}, {12, "POR"}, {14, "POL"}, {15, "HUN"}, {16, "RUS"}, {18, "TUR"},
    {19, "SWE"}, {23, "CHI"}, {24, "SCH"}, {25, "TAI"}, {26, "KOR"}, {27, "JAP"},
};
constexpr int kLanguagePageTemplate = 113;
constexpr int kLanguageCombo = 100;
constexpr int kLanguageNameBase = 400;  // string 400 + number names a language
constexpr int kStoreControlsCommand = 1002;
constexpr int kRefreshPageCommand = 1004;  // a page shows its settings again
constexpr int kHelpButton = 9;

int GetLanguageCount();

// Loads (or shares) the English and the selected language's libraries from the folder of the
// printer's data file: 1 when a language other than English was wanted and a library is
// loaded, else 0. Each call holds one reference on the pair.
int LoadResourceLibraries(const UiData* ui);
// Drops one reference; the last frees the libraries.
void FreeResourceLibraries();
HMODULE PrimaryLibrary();
HMODULE EnglishLibrary();

// The ANSI path as UTF-16 (at most 512 characters), loaded with LoadLibraryW.
HMODULE LoadLibraryAnsi(const char* path);

// Modal dialogs from the primary library, from the English one when that fails for another
// language.
INT_PTR ShowDialog(int template_id, HWND parent, DLGPROC procedure);
INT_PTR ShowDialogParam(int template_id, HWND parent, DLGPROC procedure, LPARAM init);
// Records the template as the current sub-dialog and shows it modally with the UiData, laid out
// as a page's record so that the page procedures bind it. Page window slots the dialog took are
// given back to the live pages afterwards, which are then refreshed (kRefreshPageCommand).
INT_PTR ShowSubDialog(int template_id, HWND parent, DLGPROC procedure, UiData* ui);

// Strings from the primary library, from the English one when missing; the length loaded.
int LoadResString(UINT id, char* buffer, int size);
int LoadResStringW(UINT id, WCHAR* buffer, int size);
// The string in one of two alternating buffers (valid until the second-next call), or
// "<UNKNOWN>".
const char* GetResString(UINT id);

INT_PTR LanguageDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR OpenLanguageDialog(HWND parent, UiData* ui);

// Writes the language file beside the printer's data file: 1 written, 0 not. The file is
// written whole to a temporary name and renamed over the old one.
int WriteLanguageFile(HANDLE printer, int number);

}  // namespace pella::config
