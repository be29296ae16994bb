// The record checks, the command table and the commands handled by the dispatcher itself:
// shapes at the element descriptor's rectangle, parameters by id and name, and the blocks the
// application hands over for the job.
#include "driver/commands/driver_commands.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/commands/capability_queries.h"
#include "driver/commands/card_commands.h"
#include "driver/commands/job_records.h"
#include "driver/commands/page_protocol.h"
#include "driver/core/job_values.h"
#include "driver/elements/barcode_elements.h"
#include "driver/elements/element_placement.h"
#include "win/base.h"
#include "win/spooler.h"

namespace pella::driver {
namespace {

constexpr std::int32_t kMaxRecordResult = 0x7FFF;

// A shape whose reader takes the payload by its own length word: handed a copy whose length
// word is the capacity, so that it never reads past the record.
std::int32_t EmitShape(DeviceState* state, std::int32_t type, const CommandPayload& payload) {
  const Rect& r = state->element_descriptor.rect;
  std::vector<std::uint8_t> copy;
  const void* record = nullptr;
  if (payload.bytes) {
    copy.assign(payload.bytes, payload.bytes + payload.capacity);
    StoreU16(copy.data(), static_cast<std::uint32_t>(payload.capacity));
    record = copy.data();
  }
  return EmitShapeElement(state, type, r.left, r.top, r.right, r.bottom, record) ? 1 : -1;
}

std::int32_t DrawBoxElement(DeviceState* state, CommandPayload& payload) {
  BoxShape box{};
  box.thickness_x = payload.I16(2);
  box.thickness_y = payload.I16(4);
  if (payload.Has(16)) {
    box.line_style = payload.I32(6);
    box.rounded = payload.I16(10);
    box.fill_style = payload.I32(12);
  }
  const Rect& r = state->element_descriptor.rect;
  return EmitShapeElement(state, kShapeBox, r.left, r.top, r.right, r.bottom, &box) ? 1 : -1;
}

// The barcode record's first word is its kind, not a length: it is read within the record.
std::int32_t DrawBarcodeElement(DeviceState* state, CommandPayload& payload) {
  if (!payload.bytes) return -1;
  const Rect& r = state->element_descriptor.rect;
  // Like every shape: only in a drawing state, never left of or above the printer's origin.
  if (!PrepareShape(state, kShapeBarcode, r, nullptr)) return -1;
  return EmitBarcodeElement(state, r.left, r.top, r.right, r.bottom, payload.bytes,
                            static_cast<std::size_t>(payload.record_bytes))
             ? 1
             : -1;
}
std::int32_t DrawLineElement(DeviceState* state, CommandPayload& payload) {
  return EmitShape(state, kShapeLine, payload);
}
std::int32_t DrawEllipseElement(DeviceState* state, CommandPayload& payload) {
  return EmitShape(state, kShapeEllipse, payload);
}
std::int32_t DrawInverseElement(DeviceState* state, CommandPayload& payload) {
  return EmitShape(state, kShapeInverse, payload);
}

// The parameter's name in the 32-byte field at 4 (the last byte always 0) and its value at 36.
std::int32_t GetParameterById(DeviceState* state, CommandPayload& payload) {
  const std::int32_t id = payload.I16(2);
  payload.PutText(4, ParameterName(id), 32);
  payload.PutI16(34, payload.I16(34) & 0xFF);  // byte 35 forced to 0
  payload.PutI32(36, GetJobValue(state, id));
  return 1;
}

std::int32_t GetParameterByName(DeviceState* state, CommandPayload& payload) {
  char name[33] = {};
  std::memcpy(name, payload.bytes + 4, 32);  // the minimum length holds the field
  const std::int32_t id = ParameterIdByName(name);
  payload.PutI16(2, id);
  payload.PutI32(36, id < 0 ? 0 : GetJobValue(state, id));
  return 1;
}

std::int32_t SetParameterValue(DeviceState* state, CommandPayload& payload) {
  SetJobValue(state, payload.I16(2), payload.I32(4));
  return 1;
}

// The block kept for the job: the payload's first `bytes` bytes, split over the DeviceState's
// block and the word behind it.
void Keep(const CommandPayload& payload, void* block, std::size_t block_bytes, void* extra,
          std::size_t extra_bytes) {
  std::memcpy(block, payload.bytes, block_bytes);
  if (extra) std::memcpy(extra, payload.bytes + block_bytes, extra_bytes);
}
std::int32_t StoreRfidJobBlock(DeviceState* state, CommandPayload& payload) {
  Keep(payload, state->rfid_job, sizeof state->rfid_job, nullptr, 0);
  return 1;
}
std::int32_t StoreMonitorJobBlock(DeviceState* state, CommandPayload& payload) {
  Keep(payload, state->monitor_job, sizeof state->monitor_job, &state->monitor_job_extra, 2);
  return 1;
}
std::int32_t StoreRfidReadBlock(DeviceState* state, CommandPayload& payload) {
  Keep(payload, state->rfid_read, sizeof state->rfid_read, nullptr, 0);
  return 1;
}
std::int32_t StoreFormJobBlock(DeviceState* state, CommandPayload& payload) {
  Keep(payload, state->form_job, sizeof state->form_job, &state->form_job_extra, 2);
  return 1;
}

constexpr CommandEntry kCommands[] = {
    {2, 12, -1, QueryIncrementCaps},
    {3, 8, -1, QueryCutterCaps},
    {4, 4, -1, QueryDrawMode},
    {5, 0, 0, ListDefinitionRecords},
    {6, 6, -1, QueryFontCaps},
    {7, 68, -1, QueryFontByName},
    {8, 8, -1, QueryBarcodeCaps},
    {9, 152, -1, QueryBarcodeCapabilities},
    {10, 16, -1, QueryBoxCaps},
    {11, 14, -1, QueryLineCaps},
    {12, 12, -1, QueryInverseCaps},
    {13, 6, -1, QueryGraphicCaps},
    {14, 8, -1, QueryClockCaps},
    {15, 0, 0, ListTimePictures},
    {16, 0, 0, ListDatePictures},
    {17, 24, -1, QueryEllipseCaps},
    {6094, 0, 0, QueryWantedElements},
    {6095, 36, 0, SetElementDescriptor},
    {6096, 6, -1, DrawBoxElement},
    {6097, 0, -1, DrawBarcodeElement},
    {6098, 8, -1, SetCutAndBatch},
    {6099, 30, -1, QueryMemoryCardCaps},
    {6100, 2322, -1, ListMemoryCards},
    {6101, 524, -1, SetMemoryCardFile},
    {6102, 6, 0, FormatMemoryCard},
    {6103, 6, 0, QueryMemoryCardStatus},
    {6104, 53, 0, BeginFontDownload},
    {6105, 16, 0, StepFontDownload},
    {6106, 31, 0, DownloadFontChar},
    {6107, 6, 0, DeleteDownloadedFont},
    {6108, 6, 0, PrintFontSample},
    {6109, 281, 0, DownloadGraphicToCard},
    {6110, 6, 0, DeleteStoredGraphic},
    {6111, 6, 0, PrintStoredGraphicSample},
    {6112, 62, 0, QueryMemoryCardExpansions},
    {6113, 0, 0, ListStoredGraphics},
    {6114, 16, 0, RecallStoredGraphic},
    {6115, 47, -1, DrawDeviceFontText},
    {6116, 15, -1, DrawBitmapElement},
    {6117, 6, -1, QueryCopyCaps},
    {6118, 40, 0, GetParameterById},
    {6119, 40, 0, GetParameterByName},
    {6120, 90, -1, StoreExportJob},
    {6121, 0, 0, AddVariable},
    {6122, 818, -1, ListMemoryCardDetails},
    {6123, 76, 0, QueryIdentification},
    {6124, 16, 0, StoreOverlaySwitches},
    {6125, 58, 0, QueryRfidTagType},
    {6126, 21, 0, StoreRfidDataBlock},
    {6127, 43, 0, DescribeSetting},
    {6128, 8, 0, SetParameterValue},
    {6129, 0, -1, DrawLineElement},
    {6130, 0, -1, DrawEllipseElement},
    {6131, 0, -1, DrawInverseElement},
    {6132, 0, 0, ListCutterOptions},
    {6133, 28, -1, QueryPrinterLanguage},
    {6134, 644, 0, GetLabelAppInfoBlock},
    {6135, 10, 0, GetColorSelections},
    {6136, 144, 0, StoreRfidJobBlock},
    {6137, 718, 0, StoreMonitorJobBlock},
    {6138, 140, 0, StoreRfidReadBlock},
    {6139, 0, 0, QueryPdf417Support},
    {6140, 323, 0, ReplaceDefinitionBlob},
    {6141, 314, 0, FindRfidFieldType},
    {6142, 517, 0, GetWebPageUrl},
    {6143, 522, 0, StoreFormJobBlock},
    {6144, 0, 0, SetVariableString},
};

}  // namespace

CommandPayload PayloadOfRecord(std::uint8_t* record, std::int32_t size) {
  CommandPayload payload;
  if (size < kRecordHeaderBytes + 2) return payload;
  const std::int32_t length = LoadI16(record + kRecordHeaderBytes);
  if (length < 2) return payload;  // negative or without even its own length word
  payload.bytes = record + kRecordHeaderBytes;
  payload.capacity = std::min(length, size - kRecordHeaderBytes);
  payload.record_bytes = size - kRecordHeaderBytes;
  return payload;
}

const CommandEntry* CommandTable(std::int32_t* count) {
  *count = static_cast<std::int32_t>(std::size(kCommands));
  return kCommands;
}

const CommandEntry* FindCommand(std::int32_t code) {
  for (const CommandEntry& entry : kCommands)
    if (entry.code == code) return &entry;
  return nullptr;
}

std::int32_t DispatchDriverCommand(DeviceState* state, std::int32_t code, CommandPayload payload) {
  if (!IsValidDeviceState(state) || !IsTavoJob(state)) return -1;
  // Once the output has failed nothing more is drawn or changed for the job.
  if (!IsOutputWriteOk(state)) return -1;
  const CommandEntry* entry = FindCommand(code);
  if (!entry) return 0;
  if (entry->min_length > 0 && !payload.Has(entry->min_length)) return entry->short_result;
  return entry->run(state, payload);
}

std::int32_t RunCommandRecord(DeviceState* state, std::uint32_t in_size, const void* in,
                              std::uint32_t out_size, void* out) {
  if (!in || in_size < static_cast<std::uint32_t>(kRecordHeaderBytes)) return -1;
  const auto* input = static_cast<const std::uint8_t*>(in);
  if (LoadI16(input + 2) < 0) return 1;
  const std::uint32_t size = LoadU16(input);
  if (size > in_size) return -1;
  std::uint8_t* heap_copy = nullptr;
  if (!out) {
    heap_copy = static_cast<std::uint8_t*>(HeapAlloc(state->heap, 0, in_size));
    if (!heap_copy) return -1;
    out = heap_copy;
    out_size = in_size;
  }
  std::int32_t answer = -1;
  if (out_size == in_size) {
    auto* record = static_cast<std::uint8_t*>(out);
    if (record != input) std::memmove(record, input, in_size);
    const std::int32_t result = DispatchDriverCommand(
        state, LoadI16(record + 2), PayloadOfRecord(record, static_cast<std::int32_t>(size)));
    StoreU16(record + kRecordResultOffset, static_cast<std::uint32_t>(result));
    answer = result == 0
                 ? 0
                 : static_cast<std::int32_t>(std::min<std::uint32_t>(size, kMaxRecordResult));
  }
  if (heap_copy) HeapFree(state->heap, 0, heap_copy);
  return answer;
}

std::int32_t RunRawPassThrough(DeviceState* state, std::uint32_t in_size, const void* in) {
  if (!in || in_size < 2) return -1;
  const auto* input = static_cast<const std::uint8_t*>(in);
  const std::uint32_t count = LoadU16(input);
  if (count > in_size - 2) return -1;
  state->job_flags |= kJobRawDataWritten;
  if (count == 0) return 0;
  DWORD written = 0;
  if (!WritePrinter(state->printer, input + 2, count, &written)) {
    state->job_flags |= kJobOutputFailed;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<std::int32_t>(written);
}

}  // namespace pella::driver
