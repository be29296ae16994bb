// Printer installation and upgrade: when the spooler installs a printer (DrvPrinterEvent with
// PRINTER_EVENT_INITIALIZE) or installs a newer driver over it (DrvUpgradePrinter), the
// configuration library publishes the tool entries of the printer's data file as per-printer
// data, imports the data file as the printer's default device mode when it is a driver settings
// file of this kind of printer, and (at upgrade) repairs the spooler forms registered for the
// printer's stock papers. Every property-sheet session registers the forms as well.
#pragma once

#include "common/definitions/stock_papers.h"
#include "config/config_library.h"
#include "win/base.h"
#include "win/spooler.h"
#include "win/ui.h"

namespace pella {
struct PrinterDefinition;
}

namespace pella::config {

constexpr DWORD PRINTER_EVENT_INITIALIZE = 3;
constexpr int kToolInfoEntries = 50;   // Tool0 .. Tool49
constexpr int kToolInfoTextSize = 80;  // bytes of a tool entry read from the data file
constexpr int kFormNameChars = 32;     // a stock paper's name as a form's name
inline constexpr char kToolInfoKey[] = "PrinterDriverData\\ToolInfo\\Tool";
inline constexpr char kFormsValueName[] = "Forms";
constexpr DWORD kFormsAdded = 2;  // "Forms" once the stock papers were added as forms

struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;         // the printer being upgraded
  LPWSTR pOldDriverDirectory;  // where the old driver's files are
};

// Stores each [ToolInfo] Tool<n> of the printer's data file under ToolInfo\Tool<n> ("Data");
// deletes the key of an entry the file lacks. 1.
int PublishToolInfo(const PrinterDefinition* definition, HANDLE printer);
// Publishes the tool entries and, when the data file is a settings file of this printer's kind,
// imports it into a default device mode stored as the printer's global default. FALSE without a
// definition or when storing fails; TRUE otherwise (also when nothing was imported).
BOOL InitializePrinterSettings(HANDLE printer, const PrinterDefinition* definition);
// Adds the stock papers as printer forms once ("Forms" 2). 1, or 0 without a list.
int AddPrinterForms(HANDLE printer, const StockPaperList* list,
                    const PrinterDefinition* definition);
// Deletes user forms named like a stock paper and adds the papers again as printer forms.
void UpgradePrinterForms(HANDLE printer, const StockPaperList* list,
                         const PrinterDefinition* definition);

}  // namespace pella::config

// The settings file for the host, which plays the user of the import/export page: the printer's
// settings written to a file (from `devmode` when given, else the printer's default device
// mode), and a file read into the printer with the result stored as its default device mode.
// 0 on success, else a SettingsHostStatus; *notes (when given) gets the import's notes.
enum SettingsHostStatus : DWORD {
  kSettingsHostDone = 0,
  kSettingsHostNotSettingsFile = 1,
  kSettingsHostOtherFamily = 2,
  kSettingsHostWriteFailed = 3,
  kSettingsHostNoDefinition = 4,
  kSettingsHostStoreFailed = 5,
  kSettingsHostIncomplete = 6,  // counts that disagree with the sections, or a cut file
  kSettingsHostPartial = 7,     // imported, but values were refused or left out (listed)
};
// Flags of ImportDriverSettings: the user said yes to replacing card files of the printer's
// folder that exist with other contents.
constexpr DWORD kSettingsHostReplaceCards = 1;
PELLA_CONFIG_EXPORT DWORD ExportDriverSettings(HANDLE printer, const DEVMODEW* devmode,
                                               LPCSTR path);
// An import writes what it refused, the card files it kept or why the file was refused into
// `message` (one line each, cut to message_size).
PELLA_CONFIG_EXPORT DWORD ImportDriverSettings(HANDLE printer, LPCSTR path, DWORD flags,
                                               DWORD* notes, LPSTR message, DWORD message_size);

PELLA_CONFIG_EXPORT BOOL DrvPrinterEvent(LPWSTR printer_name, INT event, DWORD flags,
                                         LPARAM lparam);
PELLA_CONFIG_EXPORT BOOL DrvUpgradePrinter(DWORD level, BYTE* info);
