// The import/export page of the document sheet: the user writes all settings of the printer to
// a driver settings file, or reads such a file into the printer. The page keeps nothing: each
// button asks for a file name and acts at once through the settings file's export and import.
#pragma once

#include "config/settings_file.h"
#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kImportExportTemplate = 133;

enum ImportExportControl : int {
  kImportSettingsButton = 101,
  kExportSettingsButton = 102,
};

// What a press of Export or Import came to, as the page showed it.
enum class SettingsPageOutcome {
  kNoFile,         // the file dialog was cancelled: nothing done
  kDone,           // written, or read in whole
  kDoneWithNotes,  // read in, and the user was told what was left out
  kWriteFailed,    // export: the file cannot be written (reported)
  kNotSettings,    // import: not a driver settings file (reported, nothing read)
  kOtherFamily,    // import: another family's file (reported, nothing read)
};

// Export: the save dialog names the file; the settings as they stand in the UiData are written,
// the open pages' own state untouched.
SettingsPageOutcome ExportFromPage(HWND page, UiData* ui);
// Import: the open dialog names the file; after a whole import the main page's values of the
// UiData follow the imported device mode and every open page shows the imported settings.
SettingsPageOutcome ImportFromPage(HWND page, UiData* ui);

INT_PTR ImportExportPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace pella::config
