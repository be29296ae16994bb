// What every page and dialog of the configuration library uses: binding the UiData to a dialog,
// the shared property-sheet notifications, help topics through HTML Help, group boxes drawn as
// a heading and an etched line, lengths shown and typed in the user's unit, controls bound to
// job settings, combo boxes filled from lists, a few text helpers and the file-error warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

// ---- Binding and notifications ----

// WM_INITDIALOG: keeps lParam (when not null) in DWLP_USER and returns it; other messages
// return DWLP_USER.
UiData* BindDialogContext(HWND window, UINT message, LPARAM lparam);
// WM_INITDIALOG: lParam points to a page record whose lParam is the UiData, kept only when its
// magic is 170 and returned in any case; other messages return DWLP_USER.
UiData* BindPageContext(HWND window, UINT message, LPARAM lparam);
// The shared WM_NOTIFY handling of pages (see the page pattern): leaving and applying store the
// page's controls (WM_COMMAND 1002); applying reports OK to the sheet. The result to return.
LRESULT HandlePageNotify(HWND window, const NMHDR* header, UiData* ui, int page_id);
// Tells the sheet that the page changed (Apply is enabled).
void NotifyPageChanged(HWND page);
// WM_NOTIFY (HandlePageNotify) and WM_HELP (OnContextHelp) as a page answers them: true, with
// *result the procedure's result, when the message was one of the two.
bool HandleSharedPageMessage(HWND window, UINT message, LPARAM lparam, UiData* ui, int page_id,
                             INT_PTR* result);
// WM_INITDIALOG of a page: its group boxes, the UiData check and the help button. False when
// the UiData is not valid: the page has then ended with IDCANCEL.
bool OpenPage(HWND window, const UiData* ui);

// ---- Help ----

// The help topic of a page or dialog template; null when the table has none.
const char* FindHelpTopic(std::int32_t id);
// The help file: the driver's help file when the spooler names one, else the folder of the
// data file with build value 100 and ".CHM". 1 when there is a path (copied into the buffer,
// when given, its last character forced to NUL), else 0.
int GetHelpFilePath(char* buffer, const UiData* ui, int length);
void ShowHelpButton(HWND dialog, const UiData* ui);
// Mode 1 shows the topic of the id (or the id as a context number), mode 2 closes all help.
void ShowHelp(HWND window, const UiData* ui, int mode, std::int32_t id);
void CloseHelp(HWND window, const UiData* ui);
constexpr std::int32_t MakeHelpId(int page_id, int control_id) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(page_id) << 16) |
                                   (static_cast<std::uint32_t>(control_id) & 0xFFFF));
}
// WM_HELP: forms the help id and shows nothing.
std::int32_t OnContextHelp(HWND window, const UiData* ui, int page_id, const HELPINFO* info);

// ---- Group boxes ----

void SubclassGroupBoxes(HWND dialog);
LRESULT GroupBoxWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PaintGroupBox(HWND window);
void DrawEtchedLine(HDC dc, int x, int y, int width, int height, COLORREF highlight,
                    COLORREF shadow);
void FillSolidRect(HDC dc, int x, int y, int width, int height, COLORREF colour);

// ---- Lengths, numbers, check boxes, colours ----

// Shows a length (0.1 mm) in the device mode's unit with two decimals.
void ShowMeasurement(HWND dialog, const void* devmode, int control, std::int32_t value);
// The control's text read as a length in the device mode's unit, in 0.1 mm (at most 32767 in
// magnitude, cut towards zero).
std::int32_t ParseMeasurement(HWND dialog, const void* devmode, int control);
// The same as text, for callers without a control.
std::int32_t ParseMeasurementText(const char* text, const void* devmode);
void ShowSettingMeasurement(HWND dialog, const void* devmode, int control, int setting);
// The field as a length: the setting's own value while the field shows it as it was shown,
// else the typed text.
std::int32_t ReadSettingMeasurement(HWND dialog, const void* devmode, int control, int setting);
void StoreSettingMeasurement(HWND dialog, void* devmode, int control, int setting);
void ShowSettingNumber(HWND dialog, const void* devmode, int control, int setting);
void SetCheckBox(HWND dialog, int control, UINT state);
// Enables or disables, shows or hides one control of a dialog; a missing control is left alone.
void EnableControl(HWND dialog, int control, bool enable);
void ShowControl(HWND dialog, int control, bool show);
UINT GetCheckBox(HWND dialog, int control);
void ShowUnitName(HWND dialog, int control, void* devmode);
int LoadUnitName(void* devmode, char* buffer, int size);
// UnitMM 2 (the system's choice) becomes 1 when WIN.INI [intl] iMeasure is 0 (metric), else 0.
void ResolveUnitSetting(void* devmode);
std::int32_t GetColorSetting(const UiData* ui, int control);
void SetColorSetting(UiData* ui, int control, std::int32_t value);
void DrawColorSwatch(HDC dc, const RECT& rect, int pen_width, COLORREF colour);

// ---- Combo boxes, list boxes and texts ----

// A message to a control of the dialog, with the parameters it does not use left zero.
LRESULT SendItem(HWND dialog, int control, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
// ANSI text as the list controls hold it: each byte one UTF-16 unit; at most `most` characters
// of it.
std::u16string WidenAnsi(const char* text, std::size_t most = std::u16string::npos);
// UTF-16 back to ANSI the same way, a unit above 0xFF as '?'.
std::string NarrowToAnsi(std::u16string_view wide);
// Adds an ANSI text to a list box; the item's index (negative when it was not added).
LRESULT AddListText(HWND dialog, int control, const char* text);
// A list box item's text as ANSI; empty when there is no such item or its text is longer than
// most_chars.
std::string ListItemText(HWND dialog, int control, LRESULT item, LRESULT most_chars);
// Adds an ANSI text to a combo box; the item's index.
LRESULT AddComboText(HWND dialog, int control, const char* text);
void FillComboFromList(HWND dialog, int control, const char* list, int selection, int limit,
                       bool reset);
void FillCombo(HWND dialog, int control, const char* list, int selection);
void TrimTrailingBlanks(char* text);
// The decimal separator of WIN.INI [intl] sDecimal, '.' when none is set.
char DecimalSeparator();
// ANSI names compared ignoring the case of their letters (code page 1252 folds like Latin-1).
bool EqualIgnoringCase(const char* a, const char* b);
// Whether the printer's data can be written: a probe value is written under a key of its own,
// which is removed again.
bool CanWritePrinterData(HANDLE printer);
void CopyWideFixed(WCHAR* target, const WCHAR* source, int n);
char* CutToDirectory(char* path);
// Zero-fills the text from position n to its end, then packs the first n characters
// big-endian (the first in the highest byte used).
void PackChars(char* text, std::uint32_t* result, int n);
BOOL WriteIniInt(const char* section, const char* key, const char* file, long value);
void ShowFileError(DWORD error, const char* action);

// ---- Page predicates ----

bool HasBarcodePage(const UiData* ui);
std::int32_t GetPageModeFlag(const UiData* ui);
HWND GetOptionsPageWindow(const UiData* ui);
// The printer options page (template AdvancedDlg) and the memory-card page as modal dialogs,
// with the UiData as a sub-dialog gets it; the dialog's result (-1 when it cannot be made).
INT_PTR ShowOptionsDialog(HWND parent, UiData* ui);
INT_PTR ShowMemoryCardDialog(HWND parent, UiData* ui);

}  // namespace pella::config
