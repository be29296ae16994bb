// The interface, serial and printer-settings commands: the launcher of each family's model set-up
// dialog, the interface settings dialog (its controls depend on the printer's interface variant,
// the printer constant ConstPar8, 1-15), the printer-settings command (ESC "PG") that writes the
// printer's operating settings in a text form (variants 1 and 2) or a binary form (the others,
// and the options page of templates 217 and 223), the serial-port set-up dialog of template 227
// and the media query of the interface dialog. Every command goes to the printer as a raw job
// named "SET RS232".
#pragma once

#include <cstdint>
#include <string>

#include "common/definitions/printer_definition.h"
#include "config/tools/field_codes.h"
#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kInterfaceSettingsTemplate = 255;
constexpr int kSerialSetupTemplate = 277;
inline constexpr char kSettingsJobName[] = "SET RS232";

// Which procedure shows a family's model set-up dialog.
enum class ModelSetupKind {
  kPrinterSetup,   // the printer set-up dialog
  kSerialSetup,    // the serial-port set-up dialog
  kExtraSettings,  // the extra-settings dialog
  kFieldCodes,     // the field-code builder
};
struct ModelSetupDialog {
  int template_id;
  ModelSetupKind kind;
};
// The families whose set-up is the extra-settings dialog.
bool IsExtendedSetupModel(const PrinterDefinition* definition);
// The model set-up dialog of the definition's family (AdvancedDlg t): 294 for t = 244, 277 for
// 227, 220 + 50 x ConstPar1 for 220, else t + 50.
ModelSetupDialog FindModelSetupDialog(const PrinterDefinition* definition);
// Opens the model set-up dialog modally over the options page; afterwards, for templates 201,
// 202 and 508, the page's box 316 and the main page follow Switch6 and the page's rules are
// applied again. The dialog's result, -1 when it cannot be shown.
INT_PTR OpenModelSetupDialog(HWND parent, UiData* ui);

// Stores the options page, then opens the interface settings dialog when the printer has an
// interface variant (ConstPar8 > 0).
void OpenInterfaceSettings(HWND page, UiData* ui);
// Stores the options page; templates 217 and 223 (with ConstPar5 1) then send the page's
// printer settings.
void ApplyAndSendPrinterSettings(HWND page, UiData* ui);

// Dots from 0.1 mm at the resolution (dots per inch), cut towards zero.
std::int32_t DotsFromTenthMm(std::int32_t value, std::int32_t resolution);

// The printer-settings command of the interface dialog for variant v: the text form for v 1
// and 2, the binary form (30 data bytes, 31 for v 4, 14 and 15) for the others.
std::string BuildPrinterSettingsBasic(HWND dialog, const void* devmode, int variant);
std::string BuildPrinterSettingsExtended(HWND dialog, const void* devmode, int variant);
// The binary form from the options page of templates 217 and 223.
std::string BuildPrinterSettingsFromPage(HWND page, const void* devmode,
                                         const PrinterDefinition* definition);
// The same, each sent as one raw job.
void SendPrinterSettingsBasic(HWND dialog, const UiData* ui, int variant);
void SendPrinterSettingsExtended(HWND dialog, const UiData* ui, int variant);
void SendPrinterSettingsFromPage(HWND page, const UiData* ui);

// The printer's media (KPWMG) into the interface dialog: on success combo 202 shows it (when it
// is one of the combo's entries) and is disabled with control 303, box 108 is checked exactly
// when the printer's flag is 0; on failure nothing changes. Always 1.
int QueryMediaSelection(HWND dialog, UiData* ui);

INT_PTR InterfaceSettingsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SerialSetupDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace pella::config
