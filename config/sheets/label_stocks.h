// User-defined label stocks: named label papers with their own size, margins, darkness, speed
// and sensing, kept as StockPaper records in the printer's data. Here are the stocks page
// (a page of both sheets and a modal dialog from the main page), the define-stock dialog that
// creates and edits a stock, the checks on a stock's name, saving the list to the printer's
// data, and the list operations that add, delete and apply stocks.
//
// Numbering. A stock position n is 0 for the user-defined paper (its size is the device mode's)
// and 1 .. count for the stock papers in list order; stock position n has the paper code
// 256 + n. The UiData's stock index is such a position everywhere (the main page keeps it and
// applies it; FindStockPosition and ApplyStockPosition in main_page.h). The stocks page and the
// define-stock dialog count stocks from 0 (stock i is position i + 1).
#pragma once

#include <cstdint>

#include "common/definitions/stock_papers.h"
#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kStocksPageTemplate = 114;
constexpr int kDefineStockTemplate = 115;
constexpr int kDefineStockSensingTemplate = 116;  // printer options pages 236 and 238

// Commands of the stocks page; the pending command of the define-stock dialog.
constexpr int kNewStockCommand = 101;
constexpr int kEditStockCommand = 104;
constexpr int kDeleteStockCommand = 103;

// Controls of the stocks page.
constexpr int kStockListBox = 105;
constexpr int kStockNameText = 111;
constexpr int kStockNoWriteText = 112;
// Controls of the define-stock dialog (the size, margin, speed and darkness fields share the
// main page's ids).
constexpr int kStockNameField = 1101;
constexpr int kPaperKindCombo = 1102;
constexpr int kSensorCombo = 1109;

// Texts of the language libraries.
constexpr unsigned kNameEmptyText = 233;
constexpr unsigned kNameTakenByStockText = 234;
constexpr unsigned kNameTakenByFormText = 235;
constexpr unsigned kStockErrorCaption = 188;
constexpr unsigned kNoWriteAccessText = 276;
constexpr unsigned kDoesNotFitText = 277;
constexpr unsigned kDoesNotFitReasonText = 278;

// A stock's name is stored with at most this many characters.
constexpr int kStockNameChars = 31;

// The name of position n: the stock's, or "User defined" for 0 and positions outside the list.
const char* GetStockPaperName(const StockPaperList* list, int n);

// ---- The list ----

// New arrays for `count` papers: the existing ones (up to the old count) and the paper kinds
// copied, new papers zeroed. FALSE (the list unchanged) when the arrays cannot be had.
BOOL ResizeStockPaperList(StockPaperList* list, int count);
// The list without paper `index` (0-based); FALSE for an index outside the list.
BOOL DeleteStockPaper(StockPaperList* list, int index);
// TRUE when the list is empty or its paper array exists.
BOOL IsStockPaperListValid(const StockPaperList* list);
// Rewrites the printer's stocks whole: the papers key is deleted with its subkeys, each paper
// written as "Papers\<n>" value "Data", then "StockNum". The count written; 0 without a
// definition or printer.
int SaveStocksToRegistry(const PrinterDefinition* definition, const StockPaperList* list);

// ---- The stocks page and the define-stock dialog ----

INT_PTR StocksDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR DefineStockDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The stocks page as a modal dialog (from the main page's button).
INT_PTR OpenStocksDialog(HMODULE owner, HWND parent, UiData* ui);
// Clears the page state: no current stock, no pending command.
void ResetStockSelection(UiData* ui);
void FillStockList(UiData* ui, HWND dialog);
// Selects stock `index` (0-based; -1: the list box's selection) and shows it; 1 when a stock is
// selected.
int SelectStockInList(UiData* ui, HWND dialog, int index);
// New and edit show the define-stock dialog (its result: 1 for OK); delete removes the current
// stock. 1 when the list changed, else 2.
int EditStock(HMODULE owner, HWND dialog, UiData* ui, int command);
// Whether the name in the dialog may be used by stock `own` (0-based; -1 for a new stock). The
// name is taken as it would be stored (trailing blanks removed, 31 characters) and compared,
// ignoring case, with the other stocks' names and the spooler's first 119 forms; the form named
// like the stock itself (the spooler keeps one for each stock) is no clash. A refusal is shown
// in a message box.
BOOL CheckStockName(HWND dialog, UiData* ui, int own);
// The 0-based index of a new zeroed stock at the end of the list, -1 when it cannot be had.
int AppendNewStock(UiData* ui);
// Writes the dialog into stock `index` (0-based): its stored name, the size, speed and darkness
// the label-size check leaves in the UiData, the margins and (two printer families) the
// sensing. TRUE.
BOOL WriteStockFromDialog(HWND dialog, UiData* ui, int index);
// Applies the UiData's stock position to the working device mode and, when the main page is
// open, refills its stock combo with the position found again.
void ApplyStockToMainPage(UiData* ui);

}  // namespace pella::config
