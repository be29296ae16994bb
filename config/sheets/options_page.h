// The printer options page of the document sheet: one page per printer family, its template
// chosen by AdvancedDlg. The binding tables fill and read most of its controls; this procedure
// adds what they cannot express: the cutter group, the media and print-mode combos, scroll bars
// with their texts, colour buttons, the buttons that open the set-up dialogs, query the printer
// and send calibration jobs. The same procedure serves the page in the sheet and as a modal
// dialog.
#pragma once

#include <cstdint>

#include "common/definitions/printer_definition.h"
#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

// Controls of the options templates that this procedure handles itself.
enum OptionsControl : int {
  kCutPerBatchRadio = 301,
  kCutAfterCountRadio = 302,
  kNoCutRadio = 303,
  kCutCountControl = 304,
  kMoreSettingsButton = 306,
  kMediaQueryButton = 311,
  kAdvancedCutBox = 312,
  kCalibrateButton = 313,
  kSetupButton = 314,
  kStatusQueryButton = 315,
  kSwitch6Box = 316,
  kPrintModeCombo = 150,
  kMediaChoiceCombo = 152,
};

// Print-mode values by media choice (rows) and print-mode combo entry (columns); -1 none.
extern const std::int32_t kPrintModeTable[5][3];

INT_PTR OptionsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Predicates on the options template t (AdvancedDlg) and the settings.
bool IsSwitch6Active(const UiData* ui);
bool HasMoreSettingsButton(const PrinterDefinition* definition);
bool HasColorButtons(const PrinterDefinition* definition);
bool UsesAltMediaSetting(const PrinterDefinition* definition);

// Enables the main page's darkness and speed controls unless Switch6 is active.
void UpdateSwitch6Controls(const UiData* ui);

// The media combo (152) from the media list with the stored choice, then the print-mode combo.
void InitMediaCombos(HWND page, UiData* ui);
// Combo 150: the print-mode names of the media choice selected in 152, the entry whose table
// value is PrintMode selected (the last match, else 0). Always 1.
int FillPrintModeCombo(HWND page, UiData* ui);
// The media choice and the print mode of the two combos into the settings.
void ReadMediaTypeCombos(HWND page, void* devmode, const PrinterDefinition* definition);
// WM_HSCROLL: moves the bar by the code and shows its position text.
void HandleScrollBar(HWND page, HWND bar, int code, int position);
// Stores the page into the settings: 1, or 0 when the definition is not a valid one.
int ReadModelPageControls(HWND page, void* devmode, const PrinterDefinition* definition);

}  // namespace pella::config
