// The barcode-font editor: the modal dialog in which the user defines one barcode font, its name,
// its symbology and the parameters of that symbology's kind, within what the printer's
// capability row for the symbology allows. The barcode-fonts page opens it to add a font or to
// edit the current one; OK writes the list entry's name and stored record, which the page saves
// to the printer's data later.
#pragma once

#include <cstdint>
#include <span>

#include "common/definitions/printer_definition.h"
#include "win/ui.h"

namespace pella::config {

struct UiData;

constexpr int kBarcodeFontEditorTemplate = 109;

// Controls of the editor.
constexpr int kBarcodeFontNameEdit = 101;
constexpr int kSymbologyCombo = 102;
constexpr int kBarcodeOptionCheck = 104;  // flag 0x1000
constexpr int kCheckDigitCheck = 105;     // flag 0x800
constexpr int kFirstRotationRadio = 106;  // 106-109: flags 0x10, 0x20, 0x40, 0x80
constexpr int kLastRotationRadio = 109;
constexpr int kJoinRadios[] = {112, 113, 114};  // JoinMode 1, 2, 3
constexpr int kStripSpacesCheck = 115;
constexpr int kBarHeightEdit = 202;
constexpr int kBarHeightUnit = 203;
constexpr int kModuleWidthCombo = 205;
constexpr int kRatioDigitEdits[] = {215, 216, 217, 218};
constexpr int kModuleWidthMils = 225;
constexpr int kFixedHeightCheck = 226;
constexpr int kRatioCombo = 227;
constexpr int kReadableRadios[] = {220, 221, 222};  // flags 0, 4, 8
constexpr int kPdfWidthCombo = 302;
constexpr int kPdfHeightCombo = 304;
constexpr int kPdfSecurityCombo = 306;
constexpr int kPdfColumnsEdit = 308;  // MicroPDF417: the number of rows
constexpr int kPdfRowsEdit = 310;     // MicroPDF417: the number of columns
constexpr int kDmModuleCombo = 402;
constexpr int kDmSizeCombo = 404;
constexpr int kDmFormatCombo = 406;
constexpr int kDmEccCombo = 408;
constexpr int kDmBorderCombo = 410;
constexpr int kDmMirrorCheck = 411;
constexpr int kMaxiModeCombo = 503;
constexpr int kQrModel1Radio = 602;
constexpr int kQrModel2Radio = 603;
constexpr int kQrCorrectionRadios[] = {605, 606, 607, 608};  // 'L', 'M', 'Q', 'H'
constexpr int kQrFirstMaskRadio = 620;                       // 620-629: masks 0-9
constexpr int kQrLastMaskRadio = 629;
constexpr int kQrModuleCombo = 631;
constexpr int kMicroQrRadio = 632;
constexpr int kRssTypeCombo = 706;

// Ratio items: the packed ratio (four digits, highest byte first) of each ratio type's list.
constexpr std::int32_t kVariableRatio = 0;

// The row counts a MicroPDF417 symbol of 1-4 data columns may have; empty for other counts.
std::span<const int> MicroPdfRowTable(int columns);

// The ratios combo 227 offers for a capability row's ratio type, in order.
struct RatioItem {
  const char* name;
  std::int32_t ratio;
};
std::span<const RatioItem> RatiosOfType(std::int32_t ratio_type);

INT_PTR BarcodeFontDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void InitBarcodeFontDialog(HWND dialog, UiData* ui, int command);
void SetBarcodeFontDialogDefaults(HWND dialog, UiData* ui);
void LayoutBarcodeKind(HWND dialog, UiData* ui, std::int32_t kind);
void ShowBarcodeFontInDialog(HWND dialog, UiData* ui, int command, bool edit);
// Writes name and record of list entry `index` from the dialog; 0 when the chosen symbology
// has no capability row (only the name and id are written then).
int StoreBarcodeFontFromDialog(HWND dialog, UiData* ui, int index);
void FillDataMatrixSizes(HWND dialog, UiData* ui, std::int32_t wanted);
void ShowRatioDigits(HWND dialog, std::int32_t ratio, const BarcodeEntry* row);
void ClampRatioDigit(HWND dialog, UiData* ui, int edit);
void CheckMicroPdfRows(HWND dialog);
void ClampBarcodeHeight(UiData* ui, HWND dialog, const BarcodeEntry* row);
void ShowModuleWidthMils(HWND dialog, UiData* ui);
void SetBarcodeJoinModeRadios(const BarcodeEntry* row, HWND dialog, std::int32_t join_mode);
void CheckEnabledRadio(HWND dialog, int first, int last, int wanted);

}  // namespace pella::config
