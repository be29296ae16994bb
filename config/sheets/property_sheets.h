// The two property sheets of the driver, as far as their foundation goes: the session every
// sheet works on, the UiData its pages receive, the page list (the pages built so far), and what
// OK commits: the caller's device mode for the document sheet, the printer's data for the device
// sheet. DrvDocumentPropertySheets also serves applications without a user interface.
#pragma once

#include "config/config_library.h"
#include "config/sheets/ui_data.h"
#include "win/printer_ui.h"
#include "win/ui.h"

namespace pella::config {

constexpr LONG kSheetFailed = -1;

// A session for the printer: its definition, its default device mode merged with the printer's
// and (unless the force rule drops it) the caller's, its stock papers and language libraries.
// Null when the definition or the printer's information cannot be had.
PropertySheetSession* CreateSession(HANDLE printer, const void* caller_devmode, bool force);
void DestroySession(PropertySheetSession* session, bool close_help);

void DevmodeToUiData(const PrinterDefinition* definition, void* devmode, HANDLE printer,
                     UiData* ui);
void UiDataToDevmode(const PrinterDefinition* definition, const UiData* ui, void* devmode,
                     HANDLE printer);
// The position of the device mode's paper among the papers that fit, 0 for the user-defined.
int FindPaperIndex(const PrinterDefinition* definition, const StockPaperList* list,
                   const void* devmode);
void ApplySelectedPaper(const PrinterDefinition* definition, const StockPaperList* list,
                        void* devmode, int index);

// Writes what the sheet commits: with an output (document sheet) the working device mode into
// it, when `output_size` bytes hold a driver device mode; without (device sheet) the settings
// and card names as the printer's data. 1, or 0 when the output cannot take the device mode.
int CommitSessionSettings(PropertySheetSession* session, const void* input, void* output,
                          DWORD output_size);
BOOL SaveSettingToPrinterData(HANDLE printer, int id, const void* devmode);
BOOL SaveStringToPrinterData(HANDLE printer, const char* name, const char* text);

LONG DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, bool force);
// The printer-data value ForceDriverSettings is a 4-byte REG_DWORD of 1.
bool ReadForceFlag(HANDLE printer);

}  // namespace pella::config

PELLA_CONFIG_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam);
PELLA_CONFIG_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam);
