// The main page of the document sheet (template 100): copies, orientation, label size with its
// four margins, the gap of one family, the unit, the stock, darkness and speed. It keeps the
// label size within the printer's limits and moves what the printer cannot print into the
// margins. Its numbers live in the UiData and in the job settings of the working device mode.
#pragma once

#include <cstdint>

#include "common/definitions/printer_definition.h"
#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kMainPageTemplate = 100;

// Controls of template 100.
enum MainPageControl : int {
  kCopiesField = 100,
  kSpeedCombo = 103,
  kDarknessCombo = 104,
  kPortraitRadio = 105,
  kLandscapeRadio = 106,
  kAboutButton = 112,
  kSpeedUnitText = 115,
  kOptionsButton = 116,
  kHiddenControl = 117,
  kRotateCheck = 120,
  kPreviewButton = 121,
  kMemoryCardButton = 124,
  kBarcodeFontsButton = 125,
  kGapField = 130,
  kLanguageButton = 132,
  kStockCombo = 134,
  kStocksButton = 135,
  kCodePagesButton = 136,
  kCustomCommandsButton = 137,
  kCentimetreRadio = 138,
  kInchRadio = 139,
  kMillimetreRadio = 140,
  kLeftMarginEdit = 142,
  kTopMarginEdit = 143,
  kBottomMarginEdit = 144,
  kRightMarginEdit = 145,
  kDarknessLabel = 1104,
  kSpeedLabel = 1106,
  kMemoryCardHeightCommand = 1003,
};

INT_PTR MainPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void InitMainPage(HWND dialog, UiData* ui);
// Stores the page into the working device mode and the UiData; 1.
int ApplyMainPage(HWND dialog, UiData* ui, void* devmode, const PrinterDefinition* definition);
// Clamps width and length into the printer's range, distributes the width's excess, and copies
// size, speed and darkness into the UiData.
void ValidateLabelSize(HWND dialog, UiData* ui);

// The size fields, margins, darkness and speed of stock `position` (0 the user-defined size,
// from the settings); with `lock` a stock's values are fixed and the user-defined ones free.
void ShowSizeAndSpeedControls(HWND dialog, UiData* ui, int position, bool lock);
// The sensing controls of the options pages of templates 236 and 238 (and the define-stock
// dialog) for stock `position`.
void ShowMediaSensingControls(HWND window, UiData* ui, int position, bool lock);
void FillDarknessAndSpeedLists(HWND dialog, UiData* ui);
// The number of the selected item in the string constant's number list, stored into the
// setting when it is 0 or above. With no selection, or no number there, the setting keeps its
// value (the result; the list's end marker without a setting).
std::int32_t ReadComboListValue(HWND dialog, const UiData* ui, int control, int setting,
                                int string_constant);
// Selects the last item whose number equals the value, else item 0.
void SelectComboByValue(HWND dialog, std::int32_t value, int control, const std::int32_t* list);

// Limits in 0.1 mm.
std::int32_t GetMaxPrintWidth(const PrinterDefinition* definition);
std::int32_t GetMinLabelWidth(const PrinterDefinition* definition);
std::int32_t GetMinLabelHeight(const PrinterDefinition* definition);
bool IsTemplate208(const PrinterDefinition* definition);
// Centres the window on the screen, then moves it 10 pixels up and left (`up_left`) or down
// and right.
void CentreWindow(HWND window, bool up_left);

// The stock combo: every position whose paper fits the printer (0 the user-defined paper), the
// UiData's stock position selected. With `refind` the position is first found from the working
// device mode's paper.
void FillStockCombo(HWND dialog, UiData* ui, bool refind);
// The position of the chosen stock, -1 when none is chosen.
int GetStockComboData(HWND dialog);
// The position of the device mode's paper in the whole stock list (0 the user-defined paper).
int FindStockPosition(const StockPaperList* list, const void* devmode);
// Writes the paper of that position (its code, size and name) into the device mode.
void ApplyStockPosition(const StockPaperList* list, void* devmode, int position);

}  // namespace pella::config
