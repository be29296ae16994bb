// The dialogs that extend the printer options page for particular families: the extra-settings
// dialog (table-bound settings plus the family's tools: pass-through markers, feed and width
// commands, reset and calibration, the peripheral command, an RFID set-up command and the RFID
// tools that read the printer through the language monitor), the RFID options dialog of check
// boxes and two numbers bound to job settings, and the RFID set-up dialog that sends antennas,
// tag bits, retries, error handling, power and tag position as one command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kExtraSettingsOffset = 100;  // button 314 opens template AdvancedDlg + 100
constexpr int kRfidOptionsTemplate = 370;
constexpr int kRfidSetupTemplate = 250;
constexpr int kRfidToolsTemplate = 348;  // the extra settings of the RFID family 248

// Controls of the RFID tools (template 348).
enum RfidToolControl : int {
  kRfidInfoButton = 127,  // reads the four set-up values
  kRfidCalibrateButton = 128,
  kRfidRetriesEdit = 151,   // 1..10, default 3
  kRfidAttemptsEdit = 152,  // 1..5, default 2
  kRfidDefaultsButton = 153,
  kRfidReadTagButton = 154,
  kRfidTagAsBytesBox = 155,
  kRfidTagText = 157,
  kRfidSendButton = 158,
  kRfidPowerEdit = 159,  // 0..30, default 15
  kRfidInfoText = 160,
};

// The three dialog procedures; each is shown modally over the options page with the UiData.
INT_PTR ExtraSettingsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR RfidOptionsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR RfidSetupDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Button 314 of the options page: the dialog of the page's family, modally.
INT_PTR OpenOptionsSetupDialog(HWND page, UiData* ui);

// The number in the control (its first 127 characters): -1 for an empty text when allowed;
// a number outside minimum..maximum becomes the default, written back into the control.
int ClampEditInt(HWND dialog, int control, int minimum, int maximum, int fallback,
                 bool empty_allowed);
// Two characters a byte, each its position in "0123456789ABCDEF" (either case) or 16 for any
// other character, the byte wrapping; count / 2 bytes. Returns that count.
int HexToBytes(const char* text, std::uint8_t* output, int count);
// The tag as the dialog shows it: the first 24 characters of the reply that arrived, or, as
// bytes, those characters two to a byte (HexToBytes) as far as they go; the text ends at the
// first zero byte, as a control's text would.
std::string FormatRfidTag(std::string_view reply, bool as_bytes);
// The error-count field of the RFID set-up command: the number in the text when it is a whole
// number 0..99, as two digits; "00" for anything else.
std::string FormatRfidErrorCount(const char* text);

void SendRfidSettings(HWND dialog, const UiData* ui);
void QueryRfidInfo(HWND dialog, const UiData* ui);
void ReadRfidTag(HWND dialog, const UiData* ui);
void ResetRfidDefaults(HWND dialog, const UiData* ui);

}  // namespace pella::config
