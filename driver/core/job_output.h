// Job output: every byte the graphics driver sends to the printer leaves through here.
//
//   EmitCommand ──> ExpandCommandTemplate ──> WriteJobData (StartDoc, StartDoc2, EndDoc,
//                                             StartPage, EndPage: no marker filter)
//                                        └──> WriteJobBytes (every other command)
//   WriteOutput / SendString / the graphic encoders' sink ──> WriteJobBytes
//   WriteJobBytes ──> WriteJobData (marker filter on when the printer's port is bidirectional)
//   WriteJobData ──> the job capture while one is active, else WriteToSpooler ──> WritePrinter
//
// The marker filter keeps the language monitor's in-band records (MonitorRecord, opened by
// ESC "##") apart from job data: every ESC "##" in filtered data gets a '0' after it. The job
// capture holds the whole job in memory so that a length field ("[]" in the data) can be filled
// in at the end; captured bytes are filtered as they arrive and flushed as they are, so nothing
// is filtered twice and the inserted length counts the bytes the printer receives.
#pragma once

#include <cstdint>

#include "driver/graphics/encode_common.h"

namespace pella::driver {

struct DeviceState;
struct CaptureBuffer;

// Size of the buffer a command template is expanded into.
constexpr int kCommandBufferBytes = 8096;
// The bytes that open every in-band record: ESC "##".
constexpr unsigned char kMonitorMarker[3] = {0x1B, 0x23, 0x23};
// The byte that follows a marker in filtered job data.
constexpr unsigned char kMarkerEscapeByte = 0x30;
// Files are streamed to the printer in pieces of this size.
constexpr int kMappedFileChunk = 250;

// monitor_filter_state of the DeviceState.
enum MonitorFilterState : std::uint16_t {
  kMonitorFilterUnknown = 0,   // not decided yet
  kMonitorFilterActive = 1,    // the port is bidirectional: filter the data, send the records
  kMonitorFilterInactive = 2,  // no records, no filtering
};

// In-band record codes. Binary codes (below '0') go to binary monitors, text codes to text
// monitors; the second generation knows 1, 3, 4 and 5 only.
enum MonitorRecordCode : int {
  kMonitorJobStart = 1,
  kMonitorPageStart = 3,
  kMonitorPageEnd = 4,
  kMonitorDocumentEnd = 5,
  kMonitorTextJobStart = '1',
  kMonitorTextPageStart = '5',
};

// Expands command template `id` of the definition and writes it at once: 1 when the template
// expanded (whatever the write did), 0 without a definition, without memory for the buffer, or
// when the expansion failed (nothing is written then).
int EmitCommand(DeviceState* state, int id);
// EmitCommand that tells how many bytes the template expanded to: -1 where EmitCommand gives 0.
std::int32_t EmitCommandCounted(DeviceState* state, int id);

// A template that could not be expanded: said on the diagnostic output, naming the template,
// and recorded as ink lost, so that the page fails.
void ReportTemplateFailure(DeviceState* state, int id, std::int32_t error);
// Says on the engine's diagnostic output what the driver could not do (printf-style, one line).
void ReportDriverProblem(const char* format, ...);

// Job data through the marker filter: WriteJobBytes of a buffer or of a NUL-terminated text.
std::int32_t WriteOutput(DeviceState* state, const void* bytes, std::int32_t length);
std::int32_t SendString(DeviceState* state, const char* text);
// Settles the monitor filter state once per DeviceState and writes with the filter when it is
// active. The count written, or -1.
std::int32_t WriteJobBytes(DeviceState* state, const void* bytes, std::int32_t length);
// The single sink. While a capture is active the bytes (filtered when asked) are captured and
// `length` is returned. Outside a document, and for a length of 0, the bytes are dropped and
// reported as written. Otherwise the bytes, filtered when asked, go to the spooler: the count
// sent, or -1 (null bytes, no memory, or a failed write, which marks the output failed).
std::int32_t WriteJobData(DeviceState* state, const void* bytes, std::int32_t length, bool filter);
// WritePrinter of every byte to the state's printer: a short write goes on with the rest. 1
// when all were written (or there was nothing to write); 0 when a call failed or wrote nothing,
// which sets the output-failed flag of the job.
int WriteToSpooler(DeviceState* state, const void* bytes, std::int32_t length);
// Copies source into destination, with a '0' after each complete ESC "##" when the filter is
// asked for, BiDir is set and export mode is off. The bytes produced, 0 when they do not fit.
std::int32_t EscapeMonitorMarker(DeviceState* state, const unsigned char* source,
                                 std::int32_t length, unsigned char* destination, std::int32_t size,
                                 bool filter);
// The printer's port has bidirectional support turned on (PRINTER_INFO_2 Attributes); any
// failure counts as no.
bool IsBidiEnabled(DeviceState* state);
// Sends a file's contents (ANSI path) with WriteOutput in 250-byte pieces, stopping at the
// first failed piece. 0 only when the file cannot be mapped.
int SendMappedFile(DeviceState* state, const char* path);

// ---- The job capture ----
// Starts a capture: active, nothing held. A capture already running is left as it is.
void InitCapture(CaptureBuffer* buffer);
// Makes room for `wanted` bytes in steps of 4096; false when memory runs out (the capture keeps
// what it held).
bool GrowCapture(CaptureBuffer* buffer, std::int64_t wanted);
// Adds bytes to the capture: their count, or -1 when memory runs out (nothing is added).
std::int32_t AppendCapture(CaptureBuffer* buffer, const void* bytes, std::int32_t length);
// Ends the capture and sends what it holds, the first "[]" replaced by the job length in the
// form the printer family reads (see job_output.cpp); the bytes are sent as captured. The
// capture is freed, whatever the writes did.
void FlushCapture(DeviceState* state, CaptureBuffer* buffer);
// Frees a capture's block and clears it (the capture ends unsent).
void FreeCapture(CaptureBuffer* buffer);

// ---- In-band records for the language monitor ----
// Sends the record of the code in the generation the build uses (build value 111): its byte
// count, or 0 when nothing was sent.
std::int32_t SendMonitorRecord(DeviceState* state, int code);
// The printer-language name of BiDir (8 bytes, zero-padded; all zero for an unknown value).
void PrinterLanguageName(DeviceState* state, unsigned char name[8]);

// A sink for the graphic encoders that writes through WriteOutput. After an encoder returns
// with the sink failed, the graphic went out incomplete; MarkOutputFailed records that.
graphics::ByteSink MakeJobOutputSink(DeviceState* state);
// Marks the job's output failed: later pages and driver commands refuse work.
void MarkOutputFailed(DeviceState* state);

}  // namespace pella::driver
