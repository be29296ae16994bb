// The printer communication channel: raw jobs through the spooler, the two-way exchange through
// the port's language monitor, and the status, register, media and number queries on top.
//
// Replies come from outside: every parser reads only the bytes that arrived (the reported count,
// never past it to a terminator that may not be there), a field must hold exactly its digits,
// and a reply that does not fit where it goes is refused whole.
#include "config/tools/printer_channel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/sheets/binding_tables.h"
#include "config/config_library.h"
#include "config/language_resources.h"
#include "config/sheets/options_page.h"
#include "config/sheets/page_toolkit.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr char kRawDatatype[] = "RAW";
constexpr char kRegisterEndMark[] = "\x1BZOK";
constexpr std::size_t kRegisterHeader = 12;  // '~', seven length digits, four more bytes
constexpr std::size_t kRegisterLengthDigits = 7;
constexpr DWORD kDefaultReads = 8;
constexpr DWORD kDefaultMs = 5000;
constexpr DWORD kUsbReadWaitMs = 1000;
constexpr DWORD kAfterReadMs = 200;
constexpr int kMediaListChars = 80;
constexpr int kMediaListWithCutter = 279;
constexpr int kMediaListPlain = 236;
constexpr int kMediaUnreadText = 249;
constexpr int kMediaCombo = 152;
constexpr int kMediaFromPrinterBox = 108;
constexpr int kMediaManualControl = 156;
constexpr int kMediaNameControl = 166;

// A reply gathered from several reads into the caller's buffer.
class ReplyCollector {
 public:
  ReplyCollector(char* buffer, std::size_t size) : buffer_(buffer), size_(size) { Terminate(); }
  // Adds one read's bytes; a reply that would not fit leaves the collector empty and failed.
  void Append(const char* bytes, std::size_t count) {
    if (failed_ || count == 0) return;
    if (size_ == 0 || count > size_ - 1 - length_) {
      Fail();
      return;
    }
    std::memcpy(buffer_ + length_, bytes, count);
    length_ += count;
    Terminate();
  }
  void Fail() {
    failed_ = true;
    length_ = 0;
    Terminate();
  }
  bool failed() const { return failed_; }
  std::size_t length() const { return length_; }
  std::string_view text() const { return {buffer_, length_}; }

 private:
  void Terminate() {
    if (size_ > 0) buffer_[length_] = '\0';
  }
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
  bool failed_ = false;
};

// One KPWReadData read into the collector. Returns the bytes it carried (0 for a failed or empty
// read); a read larger than its buffer fails the collector.
std::size_t ReadOnce(HANDLE printer, ReplyCollector* reply) {
  char buffer[kReadBufferSize];
  DWORD needed = 0;
  DWORD status = GetPrinterDataA(printer, kReadDataMessage, nullptr,
                                 reinterpret_cast<BYTE*>(buffer), sizeof buffer, &needed);
  if (status == ERROR_MORE_DATA) {
    reply->Fail();
    return 0;
  }
  if (status != ERROR_SUCCESS || needed == 0 || needed > sizeof buffer) return 0;
  constexpr std::size_t kFailedLength = sizeof kNothingCame - 1;
  if (needed >= kFailedLength && std::memcmp(buffer, kNothingCame, kFailedLength) == 0) return 0;
  reply->Append(buffer, needed);
  return needed;
}

DWORD CloseExchange(HANDLE printer, const ReplyCollector& reply, std::size_t* length) {
  char ignored[kReadBufferSize];
  DWORD needed = 0;
  DWORD status = GetPrinterDataA(printer, kCloseDocMessage, nullptr,
                                 reinterpret_cast<BYTE*>(ignored), sizeof ignored, &needed);
  if (length) *length = reply.length();
  return reply.failed() ? ERROR_MORE_DATA : status;
}

// "KPWPassThrough" and the command bytes, cut to the longest command.
std::string PassThroughName(const char* command) {
  std::string name = kPassThroughMessage;
  name.append(command, strnlen(command, kLongestCommand));
  return name;
}

}  // namespace

const StatusLabel kStatusLabels[4] = {
    {"Shaft encoder : ", kParamSwitch2},
    {"Photocell : ", kParamSensorType},
    {"Direction : ", kParamPrintMode},
    {"Orientation : ", kParamSwitch5},
};

void SendMonitorMessage(HANDLE printer, const char* value_name, DWORD buffer_size) {
  std::string ignored(buffer_size, '\0');
  DWORD needed = 0;
  GetPrinterDataA(printer, value_name, nullptr, reinterpret_cast<BYTE*>(ignored.data()),
                  buffer_size, &needed);
}

// ---- Raw jobs ----

DWORD StartRawJob(const UiData* ui, const char* job_name) {
  DOC_INFO_1A document{const_cast<char*>(job_name), nullptr, const_cast<char*>(kRawDatatype)};
  return StartDocPrinterA(ui->printer, 1, reinterpret_cast<const BYTE*>(&document));
}

BOOL WriteRawJob(const UiData* ui, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WritePrinter(ui->printer, bytes, count, &written);
}

BOOL WriteRawString(const UiData* ui, const char* text) {
  return WriteRawJob(ui, text, static_cast<DWORD>(std::strlen(text)));
}

BOOL EndRawJob(const UiData* ui) {
  return EndDocPrinter(ui->printer);
}

void SendRawJob(const UiData* ui, const char* job_name, std::string_view bytes) {
  StartRawJob(ui, job_name);
  WriteRawJob(ui, bytes.data(), static_cast<DWORD>(bytes.size()));
  EndRawJob(ui);
}

int IsUsbPort(const UiData* ui) {
  void* info = GetPrinterInfo(ui->printer, 2);
  if (!info) return 0;
  const WCHAR* port = static_cast<const PRINTER_INFO_2W*>(info)->pPortName;
  bool usb = port && port[0] == u'U' && port[1] == u'S' && port[2] == u'B';
  GlobalFree(info);
  return usb ? 3 : 0;
}

DWORD GetPrinterValue(const UiData* ui, const char* value_name, void* buffer, DWORD size) {
  DWORD needed = 0;
  return GetPrinterDataA(ui->printer, value_name, nullptr, static_cast<BYTE*>(buffer), size,
                         &needed);
}

// ---- Exchanges ----

DWORD PassThroughQuery(HANDLE printer, const char* value_name, char* reply, std::size_t reply_size,
                       std::size_t* length) {
  ReplyCollector collected(reply, reply_size);
  SendMonitorMessage(printer, kOpenDocMessage, kReadBufferSize);
  SendMonitorMessage(printer, value_name, kReadBufferSize);
  const DWORD start = GetTickCount();
  for (;;) {
    ReadOnce(printer, &collected);
    if (collected.failed() || StatusReplyComplete(collected.text())) break;
    if (GetTickCount() - start >= kStatusWaitMs) break;
    Sleep(kStatusPollMs);
  }
  return CloseExchange(printer, collected, length);
}

DWORD PassThroughTransaction(const UiData* ui, HANDLE printer, const char* value_name, char* reply,
                             std::size_t reply_size, DWORD max_reads, DWORD max_ms, DWORD min_bytes,
                             std::size_t* length) {
  const DWORD start = GetTickCount();
  if (max_reads == 0) max_reads = kDefaultReads;
  if (max_ms == 0) max_ms = kDefaultMs;
  ReplyCollector collected(reply, reply_size);
  SendMonitorMessage(printer, kOpenDocMessage, kReadBufferSize);
  const bool usb = IsUsbPort(ui) != 0;
  if (!usb) {
    ReplyCollector drained(nullptr, 0);  // what the printer sent before the question
    ReadOnce(printer, &drained);
  }
  SendMonitorMessage(printer, value_name, kReadBufferSize);
  DWORD reads = 0, elapsed = 0;
  bool done = false;
  while (!done && elapsed < max_ms && reads < max_reads && !collected.failed()) {
    if (usb) Sleep(kUsbReadWaitMs);
    std::size_t got = ReadOnce(printer, &collected);
    // The subtraction wraps for a minimum of 0, so then only the limits end the loop.
    if (got == 0 && static_cast<DWORD>(collected.length()) > min_bytes - 1) done = true;
    ++reads;
    Sleep(kAfterReadMs);
    elapsed = GetTickCount() - start;
  }
  return CloseExchange(printer, collected, length);
}

// ---- Parsers ----

bool StatusReplyComplete(std::string_view reply) {
  for (const StatusLabel& row : kStatusLabels) {
    std::size_t at = reply.find(row.label);
    if (at == std::string_view::npos) return false;
    std::size_t value = at + std::strlen(row.label);
    std::size_t end = reply.find_first_of("\r\n", value);
    if (end == std::string_view::npos || end == value) return false;
  }
  return true;
}

int ReadDigitAfter(std::string_view reply, std::string_view label) {
  std::size_t at = reply.find(label);
  if (at == std::string_view::npos || label.empty()) return -1;
  std::size_t digit = at + label.size();
  if (digit >= reply.size() || reply[digit] < '0' || reply[digit] > '9') return -1;
  return reply[digit] - '0';
}

bool ParseRegisterReply(std::string_view reply, std::string_view* payload) {
  if (reply.size() < kRegisterHeader || reply.size() > kRegisterBufferSize) return false;
  if (reply[0] != '~') return false;
  std::size_t declared = 0;
  for (std::size_t i = 1; i <= kRegisterLengthDigits; ++i) {
    if (reply[i] < '0' || reply[i] > '9') return false;
    declared = declared * 10 + static_cast<std::size_t>(reply[i] - '0');
  }
  if (declared + 8 != reply.size()) return false;
  if (reply.find(std::string_view(kRegisterEndMark, sizeof kRegisterEndMark - 1)) ==
      std::string_view::npos)
    return false;
  *payload = reply.substr(kRegisterHeader);
  return true;
}

// ---- Queries ----

int QueryStatusRegister(HWND, const UiData* ui, const char* register_text, char* output,
                        std::size_t output_size) {
  std::string command = "\x1B";
  command.append(register_text, strnlen(register_text, kLongestCommand - 1));
  SendMonitorMessage(ui->printer, PassThroughName(command.c_str()).c_str(), kRegisterBufferSize);
  char reply[kRegisterBufferSize];
  DWORD count = 0;
  DWORD status = GetPrinterDataA(ui->printer, kReadDataMessage, nullptr,
                                 reinterpret_cast<BYTE*>(reply), sizeof reply, &count);
  std::string_view payload;
  if (status != ERROR_SUCCESS || count > sizeof reply ||
      !ParseRegisterReply(std::string_view(reply, count), &payload) || output_size == 0)
    return 0;
  std::size_t kept = std::min(payload.size(), output_size - 1);
  std::memcpy(output, payload.data(), kept);
  output[kept] = '\0';
  return 1;
}

int QueryPrinterStatus(HWND page, UiData* ui) {
  char reply[kReplyBufferSize];
  std::size_t length = 0;
  const char command[] = {kStatusCommand, '\0'};
  DWORD status =
      PassThroughQuery(ui->printer, PassThroughName(command).c_str(), reply, sizeof reply, &length);
  if (status == ERROR_MORE_DATA || length == 0) return 0;
  int stored = 0;
  for (const StatusLabel& row : kStatusLabels) {
    int value = ReadDigitAfter(std::string_view(reply, length), row.label);
    if (value < 0) continue;
    SetDevModeSetting(ui->working_devmode, row.setting, value);
    ++stored;
  }
  if (stored > 0)
    FillPageControls(page, GetPrinterConstant(ui->definition, kParamAdvancedDlg),
                     ui->working_devmode, ui->definition);
  return stored;
}

int LoadMediaList(const UiData* ui, char* buffer, int size) {
  bool cutter = GetDevModeSetting(ui->working_devmode, kParamCutterTime) == 1;
  return LoadResString(cutter ? kMediaListWithCutter : kMediaListPlain, buffer, size);
}

bool ReadMediaStatus(const UiData* ui, MediaStatus* status) {
  *status = MediaStatus{};
  unsigned char answer[kMediaStatusSize] = {};
  DWORD count = 0;
  // The flag (byte 1) and the media choice (byte 4) must both have arrived.
  if (GetPrinterDataA(ui->printer, kMediaStatusMessage, nullptr, answer, sizeof answer, &count) !=
          ERROR_SUCCESS ||
      count < 5 || count > sizeof answer)
    return false;
  int media = static_cast<signed char>(answer[4]);
  char list[kMediaListChars + 1] = {};
  int entries = LoadMediaList(ui, list, sizeof list) > 0 ? GetListField(list, nullptr, 1, 0) : 0;
  // The printer's choice must name one of the list's entries.
  if (media < 0 || media >= entries) return false;
  status->media = media;
  status->flag = static_cast<signed char>(answer[1]);
  return true;
}

int GetMediaSettingId(const UiData* ui, const PrinterDefinition* definition) {
  if (ui && ui->definition) definition = ui->definition;
  if (!definition) return kParamPauseLabel;
  bool alternative = GetPrinterConstant(definition, kParamAdvancedDlg) == 223 &&
                     GetPrinterConstant(definition, kParamConstPar5) == 1;
  return alternative ? kParamSwitch8 : kParamPauseLabel;
}

int QueryMediaStatus(HWND page, UiData* ui, int fill) {
  MediaStatus status;
  bool read = ReadMediaStatus(ui, &status);
  char list[kMediaListChars + 1] = {};
  LoadMediaList(ui, list, sizeof list);
  if (fill != 0) {
    const int setting = GetMediaSettingId(ui, nullptr);
    int media = status.media;
    EnableWindow(GetDlgItem(page, kMediaManualControl), !read);
    EnableWindow(GetDlgItem(page, kMediaCombo), !read);
    if (read) {
      SetDevModeSetting(ui->working_devmode, setting, media);
      CheckDlgButton(page, kMediaFromPrinterBox, status.flag == 0 ? BST_CHECKED : BST_UNCHECKED);
    } else {
      media = GetDevModeSetting(ui->working_devmode, setting);
    }
    FillCombo(page, kMediaCombo, list, media);
    FillPrintModeCombo(page, ui);
    return 1;
  }
  if (!read) {
    SetDlgItemTextA(page, kMediaNameControl, GetResString(kMediaUnreadText));
    return 1;
  }
  char name[kMediaListChars + 1] = {};
  GetListField(list, name, status.media + 1, sizeof name);
  SetDlgItemTextA(page, kMediaNameControl, name);
  return 1;
}

bool ReadPassThroughNumber(const UiData* ui, const char* command, std::int32_t* value) {
  char reply[kReplyBufferSize];
  std::size_t length = 0;
  const bool usb = IsUsbPort(ui) != 0;
  if (PassThroughTransaction(ui, ui->printer, PassThroughName(command).c_str(), reply,
                             sizeof reply, usb ? 1 : 0, usb ? 500 : 0, usb ? 16 : 0,
                             &length) == ERROR_MORE_DATA)
    return false;
  std::string_view line(reply, length);
  line = line.substr(0, line.find_first_of("\r\n"));
  return ParseWholeDecimal(line, value);
}

void QueryPassThroughNumber(HWND dialog, const UiData* ui, const char* command, int control) {
  char text[16] = {};
  std::int32_t value = 0;
  // A reply that is not a whole number shows nothing rather than a number it does not say.
  if (ReadPassThroughNumber(ui, command, &value)) std::snprintf(text, sizeof text, "%d", value);
  SetDlgItemTextA(dialog, control, text);
}

}  // namespace pella::config
