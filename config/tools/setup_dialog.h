// The printer set-up dialog shared by several printer families: every button sends one command
// to the printer as a raw job named after the button (framed set-up commands, serial, network,
// label-size and stored settings, test labels), and for the printers with status registers it
// reads the registers through the language monitor and sets the printer's clock. It changes no
// setting: OK and Cancel only close it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kSetupDialogOffset = 50;  // the model set-up dialog is template AdvancedDlg + 50

// The dialog procedure; the template's controls decide which buttons exist.
INT_PTR PrinterSetupDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Writers into the open raw job ----

// STX ESC "A" ESC, the name, the first number when >= 0, "," and the second when >= 0,
// ESC "Z" ETX (a negative number is left out with its comma).
void SendFramedCommand(const UiData* ui, const char* name, std::int32_t first, std::int32_t second);
// The keyword and "ON\n" or "OFF\n" by the check box.
void SendOnOffCommand(const UiData* ui, const char* keyword, HWND dialog, int box);
// The keyword, the control's text (at most 63 characters) and a line feed.
void SendControlTextCommand(const UiData* ui, const char* keyword, HWND dialog, int control);
// text0 when the setting is 0, text1 when it is 1, other otherwise.
void SendChoiceCommand(const UiData* ui, int setting, const char* text0, const char* text1,
                       const char* other);
// The keyword, the setting in decimal and a line feed.
void SendNumberCommand(const UiData* ui, const char* keyword, int setting);

// ---- Commands as bytes ----

// The label-size command: ESC "A" ESC "A1", the two sizes in dots (at least 4 digits each, the
// width first for an odd orientation), ESC "Z".
std::string BuildLabelDimensions(const void* devmode);
// The stored test label of "Test print" for the printer's width and length.
std::string BuildTestPrintLabel(const PrinterDefinition* definition);
// The stored-settings block ("Store") from the settings.
std::string BuildStoredSettings(const void* devmode);
// A clock command of template 502: "~1", the inner command's length in six digits, the inner
// command.
std::string FrameClockCommand(const std::string& inner);
// The date (DD/MM/YYYY) and time (HH:MM:SS) as the clock commands carry them; false, leaving
// the command alone, for a text that is not a valid date or time.
bool BuildClockDate(const char* shown, std::string* inner);
bool BuildClockTime(const char* shown, std::string* inner);

// The printer's long-media models: MaxHeight above 4000 (400 mm).
bool IsLongMediaModel(const PrinterDefinition* definition);

// ---- Status texts ----

// Replaces a decimal error number (the whole text, digits only) by its text: 1, or 0 with an
// empty text for a number the table does not know. The buffer holds `size` bytes.
int GetPrinterErrorText(char* text, std::size_t size);
// Part 0 or 1 of a status register's text around its first VT (see the .cpp); 1 when the part
// was taken, 0 when the text is too short for it (part 1 then leaves it, part 0 empties it).
int SplitStatusReply(char* text, int part);
// Replaces every "{name}" in the text (buffer of `size` bytes) by the number in decimal; the
// count replaced (a replacement that would not fit stops it).
int ReplacePlaceholder(char* text, std::size_t size, const char* name, std::int32_t number);
// Position of the pattern's first occurrence, -1 when absent (an empty pattern never is found).
int FindText(const char* text, const char* pattern);
// Replaces old_length characters at the position by the new text, moving the rest; false when
// the result would not fit the buffer of `size` bytes or the range is outside the text.
bool SpliceText(char* text, std::size_t size, int position, const char* replacement,
                int old_length);

}  // namespace pella::config
