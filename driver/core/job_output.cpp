// Job output: the single writer of the graphics driver, the marker filter, the job capture with
// its length field, and the in-band records for the port's language monitor.
#include "driver/core/job_output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/ink_loss.h"
#include "driver/core/job_values.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_interpreter.h"
#include "win/spooler.h"

namespace pella::driver {
namespace {

// Writes of this size or smaller are filtered in a buffer on the stack.
constexpr std::int64_t kLocalFilterBytes = 256;
// The capture grows in steps of this size.
constexpr std::int64_t kCaptureStep = 4096;
// The length placeholder in captured data.
constexpr std::string_view kLengthPlaceholder = "[]";

// Offsets in the label application's blocks that the records read.
constexpr int kMonitorJobText = 70;  // MonitorJobBlock: 260-byte text
constexpr int kMonitorJobTextBytes = 260;

constexpr int kMonitorNameBytes = 8;
constexpr int kFirstJobRecordBytes = 80;
constexpr int kSecondJobRecordBytes = 672;
constexpr int kSecondPageRecordBytes = 28;
constexpr int kDocumentNameBytes = 32;

// Printer-language names by BiDir.
struct LanguageName {
  std::int32_t bidir;
  const char* name;
};
// clang-format off
constexpr LanguageName kLanguageNames[] = {
    {1, "SATCT"},  {2, "SATENH"}, {3, "ESIM"},   {4, "DP"},      {5, "DPOLD"},
    {6, "IPL"},    {7, "SATMB"},  {8, "IMJ"},    {9, "IMJ2x"},   {10, "CAB"},
    {11, "CABAPL"}, {12, "SATGT"}, {13, "ZPL"},  {14, "DMX"},    {15, "EPL"},
    {16, "SATMBI"}, {19, "DMX2"}, {20, "MECTEC"}, {22, "ZPLKSK"}, {23, "SATMI2"},
};
// clang-format on

// BiDir values whose monitor reads binary records, and those whose monitor reads text records.
bool IsBinaryMonitor(std::int32_t bidir) {
  return (bidir >= 3 && bidir <= 6) || (bidir >= 8 && bidir <= 11);
}
bool IsTextMonitor(std::int32_t bidir) {
  return bidir == 1 || bidir == 2 || bidir == 7 || bidir == 12;
}

// The filter changes bytes only when it is asked for, BiDir is set and no export runs.
bool FilterApplies(DeviceState* state, bool filter) {
  return filter && GetJobValue(state, kParamBiDir) != 0 && !tmpl::IsExportMode(state);
}

// Complete markers in the bytes, matched as EscapeMonitorMarker matches them.
std::int64_t CountMarkers(const unsigned char* bytes, std::int64_t length) {
  std::int64_t count = 0;
  int matched = 0;
  for (std::int64_t i = 0; i < length; ++i) {
    if (bytes[i] != kMonitorMarker[matched])
      matched = bytes[i] == kMonitorMarker[0] ? 1 : 0;
    else if (++matched == 3) {
      ++count;
      matched = 0;
    }
  }
  return count;
}

void SettleMonitorFilter(DeviceState* state) {
  if (state->monitor_filter_state == kMonitorFilterUnknown)
    state->monitor_filter_state =
        IsBidiEnabled(state) ? kMonitorFilterActive : kMonitorFilterInactive;
}

void PutBigEndian32(unsigned char* out, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  out[0] = static_cast<unsigned char>(v >> 24);
  out[1] = static_cast<unsigned char>(v >> 16);
  out[2] = static_cast<unsigned char>(v >> 8);
  out[3] = static_cast<unsigned char>(v);
}

// The job length in the form the printer family reads, for a capture of n bytes whose
// placeholder stands at p. Returns its byte count; 0 when the family has no length field.
int FormatJobLength(DeviceState* state, std::int64_t n, std::int64_t p, char out[16]) {
  auto narrow = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
  std::int32_t dialog = GetJobValue(state, kParamAdvancedDlg);
  if (GetJobValue(state, kParamConstPar8) == 13 || dialog == 217 || dialog == 505) {
    PutBigEndian32(reinterpret_cast<unsigned char*>(out), narrow(n - p - 7));
    return 4;
  }
  switch (dialog) {
    case 209:
      return std::snprintf(out, 16, "%d", narrow(n - p - 3));
    case 502:
      return std::snprintf(out, 16, "%06d", narrow(n - 4));
    case 510:
      return std::snprintf(out, 16, "%07d", narrow(n - 11));
    default:
      return 0;
  }
}

// The bytes of the sink's writes go out in pieces the 32-bit writers take.
bool WriteSinkBytes(void* context, const unsigned char* bytes, std::size_t length) {
  auto* state = static_cast<DeviceState*>(context);
  constexpr std::size_t kPiece = 1u << 30;
  while (length > 0) {
    std::size_t piece = std::min(length, kPiece);
    if (WriteOutput(state, bytes, static_cast<std::int32_t>(piece)) < 0) return false;
    bytes += piece;
    length -= piece;
  }
  return true;
}

}  // namespace

// ---- Writers ----

int EmitCommand(DeviceState* state, int id) {
  return EmitCommandCounted(state, id) >= 0 ? 1 : 0;
}

std::int32_t EmitCommandCounted(DeviceState* state, int id) {
  if (!IsValidDeviceState(state) || !state->definition) return -1;
  auto* buffer = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, kCommandBufferBytes));
  if (!buffer) {
    // A command left out would leave the job's output short of it: the output has failed.
    MarkOutputFailed(state);
    return -1;
  }
  std::int32_t error = 0;
  std::int32_t length = tmpl::ExpandCommandTemplate(
      state, id, GetTemplateText(state->definition, id), buffer, kCommandBufferBytes, &error);
  if (error != 0) ReportTemplateFailure(state, id, error);
  if (error == 0) {
    // The document and page frame is never filtered: it may carry the monitor's own markers.
    if (id >= kTemplateStartDoc && id <= kTemplateEndPage)
      WriteJobData(state, buffer, length, false);
    else
      WriteJobBytes(state, buffer, length);
  }
  GlobalFree(buffer);
  return error == 0 ? length : -1;
}

std::int32_t WriteOutput(DeviceState* state, const void* bytes, std::int32_t length) {
  return WriteJobBytes(state, bytes, length);
}

std::int32_t SendString(DeviceState* state, const char* text) {
  if (!text) return WriteJobBytes(state, nullptr, 0);
  std::size_t length = std::strlen(text);
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  return WriteJobBytes(state, text, static_cast<std::int32_t>(length));
}

std::int32_t WriteJobBytes(DeviceState* state, const void* bytes, std::int32_t length) {
  if (!IsValidDeviceState(state)) return -1;
  SettleMonitorFilter(state);
  return WriteJobData(state, bytes, length, state->monitor_filter_state == kMonitorFilterActive);
}

std::int32_t WriteJobData(DeviceState* state, const void* bytes, std::int32_t length, bool filter) {
  if (!IsValidDeviceState(state) || length < 0) return -1;
  bool capturing = state->capture.active != 0;
  if (length == 0) return 0;
  if (!capturing && (state->job_flags & kJobInDocument) == 0) return length;  // dropped
  if (!bytes) return -1;
  // Once a write has failed the job is lost; nothing more is sent until the document ends.
  if (!capturing && (state->job_flags & kJobOutputFailed)) return -1;

  const auto* source = static_cast<const unsigned char*>(bytes);
  const unsigned char* out = source;
  std::int64_t out_length = length;
  unsigned char local[kLocalFilterBytes];
  unsigned char* block = nullptr;
  if (FilterApplies(state, filter)) {
    std::int64_t markers = CountMarkers(source, length);
    if (markers > 0) {
      std::int64_t size = length + markers;
      unsigned char* destination = local;
      if (size > kLocalFilterBytes) {
        block = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(size)));
        if (!block) return -1;
        destination = block;
      }
      out_length = EscapeMonitorMarker(
          state, source, length, destination,
          static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX)), filter);
      out = destination;
    }
  }

  std::int32_t result;
  if (capturing) {
    // Captured bytes are kept as the printer must receive them; the flush sends them as they
    // are, so that its inserted length is the length sent.
    if (out_length > INT32_MAX ||
        AppendCapture(&state->capture, out, static_cast<std::int32_t>(out_length)) < 0) {
      MarkOutputFailed(state);
      result = -1;
    } else {
      result = length;
    }
  } else if (out_length <= 0 || out_length > INT32_MAX) {
    result = -1;
  } else {
    result = WriteToSpooler(state, out, static_cast<std::int32_t>(out_length))
                 ? static_cast<std::int32_t>(out_length)
                 : -1;
  }
  if (block) GlobalFree(block);
  return result;
}

int WriteToSpooler(DeviceState* state, const void* bytes, std::int32_t length) {
  if (!bytes || length <= 0) return 1;
  if (!IsValidDeviceState(state)) return 0;
  const auto* next = static_cast<const unsigned char*>(bytes);
  auto left = static_cast<DWORD>(length);
  while (left > 0) {
    DWORD written = 0;
    // A call that fails, writes nothing or claims more than it was given ends the job's
    // output: the rest cannot be delivered in order.
    if (!WritePrinter(state->printer, next, left, &written) || written == 0 || written > left) {
      MarkOutputFailed(state);
      return 0;
    }
    next += written;
    left -= written;
  }
  return 1;
}

std::int32_t EscapeMonitorMarker(DeviceState* state, const unsigned char* source,
                                 std::int32_t length, unsigned char* destination, std::int32_t size,
                                 bool filter) {
  if (length <= 0) return 0;
  if (!source || !destination || size < length) return 0;
  if (!FilterApplies(state, filter)) {
    std::memcpy(destination, source, static_cast<std::size_t>(length));
    return length;
  }
  std::int32_t produced = 0;
  int matched = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    unsigned char byte = source[i];
    if (produced >= size) return 0;
    destination[produced++] = byte;
    // A byte that breaks a partial match may itself begin the marker.
    if (byte != kMonitorMarker[matched]) {
      matched = byte == kMonitorMarker[0] ? 1 : 0;
    } else if (++matched == 3) {
      if (produced >= size) return 0;
      destination[produced++] = kMarkerEscapeByte;
      matched = 0;
    }
  }
  return produced;
}

bool IsBidiEnabled(DeviceState* state) {
  if (!IsValidDeviceState(state) || !state->printer) return false;
  DWORD needed = 0;
  if (GetPrinterW(state->printer, 2, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(PRINTER_INFO_2W))
    return false;
  auto* info = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!info) return false;
  bool enabled = false;
  DWORD again = 0;
  if (GetPrinterW(state->printer, 2, info, needed, &again)) {
    PRINTER_INFO_2W printer_info;
    std::memcpy(&printer_info, info, sizeof printer_info);
    enabled = (printer_info.Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0;
  }
  GlobalFree(info);
  return enabled;
}

int SendMappedFile(DeviceState* state, const char* path) {
  if (!IsValidDeviceState(state) || !path) return 0;
  constexpr int kPathChars = 256;
  WCHAR wide[kPathChars + 1];
  AnsiToUnicode(wide, path, kPathChars + 1);
  const void* view = nullptr;
  const void* second = nullptr;
  DWORD size = 0;
  if (!MapFileReadOnly(wide, &view, &second, &size)) return 0;
  const auto* bytes = static_cast<const unsigned char*>(view);
  for (DWORD offset = 0; offset < size; offset += kMappedFileChunk) {
    auto piece = static_cast<std::int32_t>(std::min<DWORD>(kMappedFileChunk, size - offset));
    if (WriteOutput(state, bytes + offset, piece) <= 0) break;
  }
  UnmapViewOfFile(view);
  return 1;
}

void MarkOutputFailed(DeviceState* state) {
  if (IsValidDeviceState(state)) state->job_flags |= kJobOutputFailed;
}

void ReportInkLost(DeviceState* state, std::uint32_t reason) {
  if (IsValidDeviceState(state) && state->ink_lost == 0) state->ink_lost = reason;
}

void ReportTemplateFailure(DeviceState* state, int id, std::int32_t error) {
  ReportDriverProblem("the command template %s could not be expanded (%s); its command is "
                      "missing from the page",
                      id >= 0 ? TemplateName(id) : "of an element", tmpl::TemplateErrorText(error));
  ReportInkLost(state, kInkLostTemplateFailed);
}

void ReportDriverProblem(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  EngDebugPrint("Pellarin: ", format, arguments);
  va_end(arguments);
}

graphics::ByteSink MakeJobOutputSink(DeviceState* state) {
  return graphics::ByteSink{state, WriteSinkBytes, false};
}

// ---- The job capture ----

void InitCapture(CaptureBuffer* buffer) {
  // A running capture is kept: starting another would lose what it holds.
  if (!buffer || buffer->active) return;
  FreeCapture(buffer);
  buffer->active = 1;
}

bool GrowCapture(CaptureBuffer* buffer, std::int64_t wanted) {
  if (!buffer || wanted > INT32_MAX) return false;
  if (buffer->capacity >= wanted) return true;
  std::int64_t capacity = std::max<std::int64_t>(buffer->capacity, 0);
  while (capacity < wanted) capacity += kCaptureStep;
  if (capacity > INT32_MAX) capacity = INT32_MAX;
  auto* block = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(capacity)));
  if (!block) return false;
  if (buffer->data && buffer->length > 0)
    std::memcpy(block, buffer->data, static_cast<std::size_t>(buffer->length));
  if (buffer->data) GlobalFree(buffer->data);
  buffer->data = block;
  buffer->capacity = static_cast<std::int32_t>(capacity);
  return true;
}

std::int32_t AppendCapture(CaptureBuffer* buffer, const void* bytes, std::int32_t length) {
  if (!buffer || length < 0 || (length > 0 && !bytes)) return -1;
  if (length == 0) return 0;
  if (!GrowCapture(buffer, static_cast<std::int64_t>(buffer->length) + length)) return -1;
  std::memcpy(buffer->data + buffer->length, bytes, static_cast<std::size_t>(length));
  buffer->length += length;
  return length;
}

void FreeCapture(CaptureBuffer* buffer) {
  if (!buffer) return;
  if (buffer->data) GlobalFree(buffer->data);
  *buffer = CaptureBuffer{};
}

void FlushCapture(DeviceState* state, CaptureBuffer* buffer) {
  if (!buffer) return;
  buffer->active = 0;  // the writes below reach the spooler
  if (IsValidDeviceState(state) && buffer->data && buffer->length > 0) {
    std::string_view captured(reinterpret_cast<const char*>(buffer->data),
                              static_cast<std::size_t>(buffer->length));
    std::size_t p = captured.find(kLengthPlaceholder);
    char length_field[16];
    int field_bytes =
        p == std::string_view::npos
            ? 0
            : FormatJobLength(state, buffer->length, static_cast<std::int64_t>(p), length_field);
    if (field_bytes > 0) {
      std::size_t rest = p + kLengthPlaceholder.size();
      WriteJobData(state, buffer->data, static_cast<std::int32_t>(p), false);
      WriteJobData(state, length_field, field_bytes, false);
      WriteJobData(state, buffer->data + rest, static_cast<std::int32_t>(captured.size() - rest),
                   false);
    } else {
      WriteJobData(state, buffer->data, buffer->length, false);
    }
  }
  FreeCapture(buffer);
}

// ---- In-band records ----

void PrinterLanguageName(DeviceState* state, unsigned char name[8]) {
  std::memset(name, 0, kMonitorNameBytes);
  std::int32_t bidir = GetJobValue(state, kParamBiDir);
  const char* text = nullptr;
  if (bidir == 12 && GetJobValue(state, kParamSwitch1) != 0) {
    text = "SATENH";
  } else {
    for (const LanguageName& row : kLanguageNames)
      if (row.bidir == bidir) text = row.name;
  }
  if (text) std::memcpy(name, text, std::min<std::size_t>(std::strlen(text), kMonitorNameBytes));
}

std::int32_t SendMonitorRecord(DeviceState* state, int code) {
  if (!IsValidDeviceState(state)) return 0;
  if (LoadI16(state->form_job + kFormJobMonitorSwitchOffset) & 1)
    state->monitor_filter_state = kMonitorFilterInactive;
  SettleMonitorFilter(state);
  if (state->monitor_filter_state != kMonitorFilterActive) return 0;

  unsigned char name[kMonitorNameBytes];
  PrinterLanguageName(state, name);
  std::int32_t bidir = GetJobValue(state, kParamBiDir);
  bool exporting = tmpl::IsExportMode(state);
  // The largest record: marker, code, length and the second generation's job record.
  unsigned char record[6 + kSecondJobRecordBytes] = {};
  std::memcpy(record, kMonitorMarker, sizeof kMonitorMarker);
  unsigned char* payload = record + 6;
  int size = 0;

  if (GetInstallDefine111() == 0) {
    if (bidir == 0 || exporting) return 0;
    bool binary = code < 0x30;
    if (binary ? !IsBinaryMonitor(bidir) : !IsTextMonitor(bidir)) return 0;
    record[3] = static_cast<unsigned char>(code);
    switch (code) {
      case kMonitorJobStart:
        StoreU16(record + 4, kFirstJobRecordBytes);
        std::memcpy(payload + 4, name, kMonitorNameBytes);
        std::memcpy(payload + 14, state->document_name_ansi,
                    strnlen(state->document_name_ansi, kDocumentNameBytes - 1));
        StoreU16(payload + 78, static_cast<std::uint32_t>(GetJobValue(state, kParamVersion)));
        size = 6 + kFirstJobRecordBytes;
        break;
      case kMonitorPageStart:
        size = 6;  // length 0
        break;
      case kMonitorPageEnd:
        StoreU16(record + 4, 4);
        StoreU16(payload + 2, static_cast<std::uint32_t>(GetJobValue(state, kParamQuantity)));
        size = 6 + 4;
        break;
      case kMonitorDocumentEnd:
      case kMonitorTextJobStart:
        size = 4;
        break;
      case kMonitorTextPageStart:
        if (bidir == 7) record[3] = '6';
        if (bidir == 12) record[3] = '7';
        size = 4;
        break;
      default:
        return 0;
    }
  } else {
    if (exporting) return 0;
    if (state->monitor_job[kMonitorJobText] == 0 && bidir == 0) return 0;
    const unsigned char* job = state->monitor_job;
    const unsigned char* read = state->rfid_read;
    record[3] = static_cast<unsigned char>(code);
    int payload_bytes = 0;
    switch (code) {
      case kMonitorJobStart:
        StoreU16(payload, 3);
        std::memcpy(payload + 2, job + 4, 64);
        std::memcpy(payload + 66, job + 68, 2);
        std::memcpy(payload + 68, job + kMonitorJobText, kMonitorJobTextBytes);
        std::memcpy(payload + 328, job + 330, 260);
        std::memcpy(payload + 588, name, kMonitorNameBytes);
        std::memcpy(payload + 596, job + 592, 40);
        std::memcpy(payload + 636, job + 632, 32);
        std::memcpy(payload + 668, job + 590, 2);
        std::memcpy(payload + 670, job + 664, 2);
        payload_bytes = kSecondJobRecordBytes;
        break;
      case kMonitorPageStart: {
        std::memcpy(payload, read + 2, 4);
        std::int32_t copies = LoadI32(read + 6);
        if (copies == 0) copies = static_cast<std::int16_t>(GetJobValue(state, kParamQuantity));
        StoreU32(payload + 4, static_cast<std::uint32_t>(copies));
        std::memcpy(payload + 8, read + 10, 2);
        std::memcpy(payload + 10, read + 12, 16);
        payload_bytes = kSecondPageRecordBytes;
        break;
      }
      case kMonitorPageEnd: {
        // Only once per page: after its last pass.
        std::int32_t passes = std::max(GetJobValue(state, kParamPassesRequired), 1);
        if (state->pass_index < passes - 1) return 0;
        break;
      }
      case kMonitorDocumentEnd:
        break;
      default:
        return 0;
    }
    StoreU16(record + 4, static_cast<std::uint32_t>(payload_bytes));
    size = 6 + payload_bytes;
  }
  return WriteJobData(state, record, size, false) > 0 ? size : 0;
}

}  // namespace pella::driver
