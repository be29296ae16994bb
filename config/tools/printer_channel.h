// The two ways the configuration library talks to a printer: one-command raw jobs sent through
// the spooler, and questions exchanged with the printer through the language monitor of its
// port (printer-data reads whose value names are the monitor's messages). Also the queries
// built on the exchange and the parsers of the printer's replies, which read only the bytes
// that arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

// The monitor's messages (value names of GetPrinterDataA).
inline constexpr char kOpenDocMessage[] = "KPWOpenDoc";
inline constexpr char kPassThroughMessage[] = "KPWPassThrough";  // the command bytes follow
inline constexpr char kReadDataMessage[] = "KPWReadData";
inline constexpr char kCloseDocMessage[] = "KPWCloseDoc";
inline constexpr char kMediaStatusMessage[] = "KPWMG";
inline constexpr char kNothingCame[] = "KPWFailed";  // a read's answer that carried nothing

constexpr DWORD kReadBufferSize = 2048;         // what one read can hold
constexpr std::size_t kReplyBufferSize = 1024;  // the status and number queries' replies
constexpr DWORD kRegisterBufferSize = 100;      // a status register's reply
constexpr DWORD kMediaStatusSize = 33;          // the KPWMG answer
constexpr int kLongestCommand = 255;            // bytes of one pass-through command

// The status query: its command and how long its reply is awaited.
constexpr char kStatusCommand = 0x0E;
constexpr DWORD kStatusWaitMs = 2000;  // the whole reply must arrive within this
constexpr DWORD kStatusPollMs = 100;   // pause between reads while it has not

// ---- Raw jobs ----
// A tool starts a job named after itself, writes its command and ends the job, all within one
// message handler. Results are the spooler's; no caller looks at them.
DWORD StartRawJob(const UiData* ui, const char* job_name);
BOOL WriteRawJob(const UiData* ui, const void* bytes, DWORD count);
BOOL WriteRawString(const UiData* ui, const char* text);
BOOL EndRawJob(const UiData* ui);
// One whole raw job of those bytes.
void SendRawJob(const UiData* ui, const char* job_name, std::string_view bytes);

// 3 when the printer's port name begins with "USB" (upper case), else 0.
int IsUsbPort(const UiData* ui);
// GetPrinterDataA of the named value into the buffer; the spooler's status code.
DWORD GetPrinterValue(const UiData* ui, const char* value_name, void* buffer, DWORD size);

// ---- Exchanges ----
// Sends one monitor message whose answer does not matter (KPWOpenDoc, KPWCloseDoc, a
// pass-through), read into a buffer of that size.
void SendMonitorMessage(HANDLE printer, const char* value_name, DWORD buffer_size);
// A reply collected into the caller's buffer: zero-terminated, its length in *length (when
// given). A reply that does not fit the buffer (one byte kept for the terminator), or a single
// read larger than a read can hold, gives an empty reply and ERROR_MORE_DATA: never a part of
// it taken for the whole.

// The status exchange: opens, sends the command (the value name is KPWPassThrough and the
// command), reads until the status text's last label and its value have arrived or
// kStatusWaitMs passed (kStatusPollMs between reads), closes. The close's status, or
// ERROR_MORE_DATA.
DWORD PassThroughQuery(HANDLE printer, const char* value_name, char* reply, std::size_t reply_size,
                       std::size_t* length = nullptr);
// The full exchange: 0 arguments take 8 reads, 5000 ms and no minimum. Off a USB port, what the
// printer sent before is read and dropped first; on one, each read waits 1000 ms before it.
// Every read is followed by 200 ms. An empty or failed read ends the loop once more than
// minimum - 1 bytes (unsigned) were collected. The close's status, or ERROR_MORE_DATA.
DWORD PassThroughTransaction(const UiData* ui, HANDLE printer, const char* value_name, char* reply,
                             std::size_t reply_size, DWORD max_reads, DWORD max_ms, DWORD min_bytes,
                             std::size_t* length = nullptr);

// ---- Reply parsers (only the bytes given are read) ----

// The status text is whole when every label has arrived with its value and the line break
// that ends it: a value cut short (or not yet sent) keeps the query waiting.
bool StatusReplyComplete(std::string_view reply);
// The digit that follows the label, or -1 when the label is absent or not followed by a digit.
int ReadDigitAfter(std::string_view reply, std::string_view label);
// A status register's reply frame: '~', seven decimal digits L, then L + 0 more bytes so that
// the whole is L + 8 bytes (12 to 100), with ESC "ZOK" somewhere in it. The payload is the
// bytes from offset 12 on. False for anything else.
bool ParseRegisterReply(std::string_view reply, std::string_view* payload);

// ---- Queries ----

// One status register ("R17"): sends ESC and the register inside the caller's open exchange and
// reads the reply. 1 with the payload (cut to the buffer) in `output`, else 0 and `output` as it
// was.
int QueryStatusRegister(HWND dialog, const UiData* ui, const char* register_text, char* output,
                        std::size_t output_size);

// The status labels and the settings they set.
struct StatusLabel {
  const char* label;
  int setting;
};
extern const StatusLabel kStatusLabels[4];

// The printer's status text into the settings of the UiData's device mode: each label followed
// by its digit sets its setting; a label that is missing or not followed by a digit changes
// nothing, and a read that fails (no reply, or one too large) stores nothing. Then the page's
// controls are filled from the settings. Returns the number of settings stored.
int QueryPrinterStatus(HWND page, UiData* ui);

// The printer's media status (KPWMG): the media choice and the flag byte. False when the read
// fails or the media choice is not one of the media list's entries.
struct MediaStatus {
  int media = -1;
  int flag = -1;
};
// The media list (text 279 when CutterTime is 1, else 236), names separated by '|'.
int LoadMediaList(const UiData* ui, char* buffer, int size);
bool ReadMediaStatus(const UiData* ui, MediaStatus* status);
// The media-choice setting of the options page: Switch8 for template 223 with ConstPar5 1, else
// PauseLabel.
int GetMediaSettingId(const UiData* ui, const PrinterDefinition* definition);
// Button 311 of the options page and the extra-settings dialog. With fill: on success the media
// choice is stored and shown in combo 152 (controls 156 and 152 disabled, box 108 checked when
// the flag is 0), on failure the stored choice is shown and the controls enabled. Without fill,
// control 166 shows the media's name or text 249. Always 1.
int QueryMediaStatus(HWND page, UiData* ui, int fill);

// A number the printer answers to a command (the RFID information reads): the exchange, then
// the reply up to its first CR or LF read as a whole decimal number. False when nothing came or
// the reply is not one (trailing bytes, beyond 32 bits).
bool ReadPassThroughNumber(const UiData* ui, const char* command, std::int32_t* value);
// The same, shown with "%d" in the control (empty when refused).
void QueryPassThroughNumber(HWND dialog, const UiData* ui, const char* command, int control);

}  // namespace pella::config
