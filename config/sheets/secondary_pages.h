// The smaller pages and dialogs of the configuration library, each editing one group of settings:
// the code pages the printer may use, the transfer-control (TC) positions, a text-entry helper,
// the file-choice helper, the custom commands sent around documents and pages, the dithering of
// graphics and the driver options kept in the printer's data.
#pragma once

#include <cstdint>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

// Templates.
constexpr int kDriverOptionsTemplate = 110;
constexpr int kCodePagesTemplate = 131;
constexpr int kDitheringTemplate = 132;
constexpr int kTcListTemplate = 141;
constexpr int kCustomCommandsTemplate = 142;
constexpr int kTextEntryTemplate = 143;

// ---- Custom-command block of the device mode ----
// Eight commands in four events of two entries: event 0 start and end of a document, 1 the same
// for data documents, 2 start and end of a page, 3 the same for data pages. Each has a 16-bit
// mode and an 80-byte zero-terminated field. Events 0 and 2 lie in the block's first half,
// events 1 and 3 in its second; each half holds its four modes, then its four fields.
enum CustomCommandMode : std::int16_t {
  kCommandNone = 0,
  kCommandFile = 1,      // the field is a path; the file's contents are sent
  kCommandTemplate = 2,  // the field is a command template, expanded when it is sent
  kCommandText = 3,      // the field is the command text, sent as it stands
};
constexpr int kCustomCommandEvents = 4;
constexpr int kCustomCommandFieldSize = 80;
constexpr int kCustomCommandChars = kCustomCommandFieldSize - 1;
constexpr int kCustomCommandHalfSize = 4 * 2 + 4 * kCustomCommandFieldSize;  // 328
// Offsets from the start of the device mode; event 0-3, entry 0 (start) or 1 (end).
int CustomCommandModeOffset(int event, int entry);
int CustomCommandFieldOffset(int event, int entry);
// The field of slot 0-7 (event × 2 + entry) of the UiData's working device mode; null for any
// other slot.
const char* GetCustomCommandString(const UiData* ui, int slot);

// ---- TC positions ----
// A packed position: type in bits 31-30 (1-3, 0 none), x in dots in bits 29-15, y in 14-0.
constexpr std::int32_t kTcMostCoordinate = 32767;
constexpr int kTcMostEntries = 10;
constexpr std::uint32_t PackTcPosition(int type, std::uint32_t x, std::uint32_t y) {
  return (static_cast<std::uint32_t>(type) << 30) | (x << 15) | y;
}

// ---- Dialog procedures ----
INT_PTR CodePageDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR TcListDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR TextEntryDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CustomCommandsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR DitheringDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR DriverOptionsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Openers ----
INT_PTR OpenCodePageDialog(HWND parent, UiData* ui);
INT_PTR OpenTcListDialog(HWND parent, UiData* ui);
INT_PTR OpenCustomCommandsDialog(HWND parent, UiData* ui);

// Edits the caller's text (a buffer of `capacity` bytes, at most capacity - 1 characters) in the
// text-entry dialog. OK writes the edited text back whole; Cancel leaves the buffer untouched.
// IDOK or IDCANCEL.
INT_PTR EditTextInDialog(HWND parent, char* text, int capacity = kCustomCommandFieldSize);

// The open or save dialog for any file, or for driver settings files (*.drs). On success the
// path goes into the control (when one is given) and into `output` (when given; it holds
// kBrowsePathChars characters). The dialog's result; 0 without a UiData.
constexpr int kBrowsePathChars = 1024;
BOOL BrowseForFile(HWND window, const UiData* ui, int control, bool save, bool settings_file,
                   char* output);

// ---- Fill and store steps ----
void ShowCodePageChoices(HWND dialog, UiData* ui);
void ReadCodePageChoices(HWND dialog, UiData* ui);
void FillTcList(HWND dialog, UiData* ui);
void SaveTcList(HWND dialog, UiData* ui);
// The position typed in the dialog with its type and label. False (nothing read) when x or y in
// dots lies outside 0..32767: a packed position has 15 bits for each.
bool ReadTcEntry(HWND dialog, const UiData* ui, std::uint32_t* value, char* label, int size);
bool IsTcEntryListed(HWND dialog, std::uint32_t value);
// The label of a type: the text of its radio without '&'; empty for type 0.
void GetTcTypeLabel(HWND dialog, int type, char* label, int size);
void ShowCustomCommandEvent(HWND dialog, UiData* ui, int event);
void ReadCustomCommandEvent(HWND dialog, UiData* ui);
void ClearEmptyCustomCommands(UiData* ui);
void SaveCustomCommands(HWND dialog, UiData* ui);
void ShowDitheringChoice(HWND dialog, UiData* ui);
void ReadDitheringChoice(HWND dialog, UiData* ui);
void LoadDriverOptions(HWND dialog, UiData* ui);
void SaveDriverOptions(HWND dialog, UiData* ui);

}  // namespace pella::config
