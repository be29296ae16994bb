// Document and page sequencing: the DDI document and page hooks, the document start and end,
// the printer-memory reset, the page start and end over all passes, the PageState machine that
// cuts the page bitmap into bands, and the user escapes.
#include "driver/ddi/page_sequencing.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/elements/data_escaping.h"
#include "driver/elements/date_time_fields.h"
#include "driver/elements/element_placement.h"
#include "driver/elements/font_text_queue.h"
#include "driver/elements/page_element_outputs.h"
#include "driver/elements/rfid_output.h"
#include "driver/elements/text_elements.h"
#include "driver/graphics/collected_graphics.h"
#include "driver/graphics/raster_pipeline.h"
#include "driver/templates/rfid_records.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_interpreter.h"

namespace pella::driver {
namespace {

// User escapes: offsets of the mode (i16) and the text (char[80]) in the device mode, by number.
struct UserEscapeSlot {
  int mode;
  int text;
};
constexpr UserEscapeSlot kUserEscapeSlots[] = {
    {236, 244},  // 1 esd
    {238, 324},  // 2 eed
    {240, 404},  // 3 esp
    {242, 484},  // 4 eep
    {564, 572},  // 5 esa
    {566, 652},  // 6 eea
    {568, 732},  // 7 ese
    {570, 812},  // 8 eee
};

// The text that replaces the page's remaining graphics when printer memory runs out.
constexpr char kOutOfMemoryText[] = "OUT OF MEMORY!";
// A memory-card slot that takes stored graphics.
constexpr std::int32_t kSlotHoldsGraphics = 8;

// Fields of the label application's VariableRecord rows (variable_table.h).
constexpr int kVariableSize = 2;
constexpr int kVariableFlag = 4;
constexpr int kVariableCountStep = 173;
constexpr int kVariableCountNum = 175;
constexpr int kVariableDateTimeOffsets = 307;  // three words

std::int32_t GetPasses(DeviceState* state) {
  return std::max(GetJobValue(state, kParamPassesRequired), 1);
}

bool IsLastPass(DeviceState* state, std::int32_t pass) {
  return pass >= GetPasses(state) - 1;
}

std::int32_t ObjectCounter(const DeviceState* state) {
  return state->object_numbers.next_number;
}

// The definition's first memory-card slot that holds stored graphics, else slot 0.
std::int32_t GraphicsSlot(DeviceState* state) {
  return std::max(FindDefinitionSlotByFlags(state->definition, kSlotHoldsGraphics), 0);
}

void DeleteStoredGraphics(DeviceState* state, std::int32_t count, std::int32_t slot) {
  if (GetJobValue(state, kParamDeleteGr) == 0) return;
  for (std::int32_t j = 0; j < count; ++j) {
    SetJobValue(state, kParamMCID, slot);
    SetJobValue(state, kParamID, j);
    EmitCommand(state, kTemplateDlGrDelete);
  }
}

// The end of the raster bands: AfterGraphic (not on one-graphic printers, whose single graphic
// has no command after it), then the page end (elements first) or the elements (bands first).
void EndRasterBands(DeviceState* state, bool after_graphic = true) {
  if (after_graphic) {
    ResetElementParameters(state);
    EmitCommand(state, kTemplateAfterGraphic);
  }
  if (SendsElementsFirst(state)) {
    FinishPage(state);
    EndPageHook(state);
    state->band_rect = Rect{};
    state->page_state = kPageStart;
  } else {
    ResetPageArea(state);
    state->page_state = kPageElements;
  }
}

// PrinterType 1010 keeps a page raster in the printer: once per job it is filled with blank
// rows of ConstPar1 bytes.
void FillPageType1010(DeviceState* state) {
  if (GetJobValue(state, kParamPrinterType) != 1010 || ObjectCounter(state) != 0) return;
  ResetElementParameters(state);
  EmitCommand(state, kTemplateDlGrStart);
  std::int32_t row_bytes = std::clamp(GetJobValue(state, kParamConstPar1), 0, 64);
  std::int32_t rows = GetJobValue(state, kParamPageWidth);
  static constexpr unsigned char kZeros[64] = {};
  for (std::int32_t r = 0; r < rows && row_bytes > 0; ++r) WriteOutput(state, kZeros, row_bytes);
  state->object_numbers.next_number = 1;
}

// A short text field of the device mode: its bytes up to a NUL, at most `size`.
std::int32_t FieldLength(const unsigned char* field, std::int32_t size) {
  std::int32_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return n;
}

}  // namespace

// ---- The document ----

void EnsureDocumentStarted(DeviceState* state) {
  if (!IsValidDeviceState(state) || IsFormMode(state)) return;
  // One capture per job: a second start would lose what the first holds.
  if (NeedsCapture(state) && !IsTavoJob(state) && !state->capture.active)
    InitCapture(&state->capture);
  if (!state->document_started) {
    state->last_text.font_index = -1;
    ResetElementParameters(state);
    SendMonitorRecord(state, kMonitorTextJobStart);
    SendMonitorRecord(state, kMonitorJobStart);
    SendUserEscape(state, kEscapeDocumentStart);
    state->num_elements = 0;
    SetRfidParams(state);
    EmitCommand(state, kTemplateStartDoc);
    EmitCommand(state, kTemplateStartDoc2);
    SendUserEscape(state, kEscapeAfterDocumentStart);
    state->document_started = 1;
  }
  if (!state->memory_cleared_this_page) {
    ClearPrinterMemory(state, 1);
    state->memory_cleared_this_page = 1;
  }
}

bool NeedsCapture(DeviceState* state) {
  std::int32_t dialog = GetJobValue(state, kParamAdvancedDlg);
  if (dialog == 502 || dialog == 510) return true;
  bool exports = GetJobValue(state, kParamExpEnabled) != 0 || SendsVariables(state);
  bool length_field =
      dialog == 209 || dialog == 505 || dialog == 217 || GetJobValue(state, kParamConstPar8) == 13;
  return exports && tmpl::IsExportingToForm(state) && length_field;
}

void ClearPrinterMemory(DeviceState* state, std::int32_t reason) {
  if (!IsValidDeviceState(state)) return;
  std::int64_t memory = GetJobValue(state, kParamMemorySize);  // KB
  if (GetJobValue(state, kParamAdvancedDlg) == 207)
    memory = GetJobValue(state, kParamAutoProduction) == 1 ? 450 : 128;
  ResetElementParameters(state);
  SetRfidParams(state);
  SetJobValue(state, kParamReason, reason);
  EmitCommand(state, kTemplateClearPrinter);

  std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  std::int64_t free_kb = memory;
  if (printer_type >= 400 && printer_type < 450) {
    // These printers keep the page image in the same memory: 103 bytes per row, 12 KB more.
    free_kb =
        memory - 12 - static_cast<std::int64_t>(GetJobValue(state, kParamPageHeight)) * 103 / 1000;
    free_kb = std::max<std::int64_t>(free_kb, 0);
  }
  state->free_mem =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(free_kb * 1024, INT32_MIN, INT32_MAX));

  ClearObjectTable(state);
  state->stored_element_count = state->element_count = 0;
  if (GetJobValue(state, kParamDownload) == 5)
    state->text_element_count = state->barcode_element_count = 0;
  DropQueuedCommands(state, true);
  state->overlay_stored = 0;
  state->page_num_in_batch = 0;
}

int EndDocument(DeviceState* state) {
  if (!IsValidDeviceState(state)) return 0;
  if (IsFormMode(state)) {
    SendUserEscape(state, kEscapeBeforeDocumentEnd);
    SendUserEscape(state, kEscapeDocumentEnd);
    SendMonitorRecord(state, kMonitorDocumentEnd);
    return 0;
  }
  bool font_download = IsFontDownloadInProgress(state);
  if (IsTavoJob(state)) {
    ResetElementParameters(state);
    DeleteStoredGraphics(state, ObjectCounter(state), GraphicsSlot(state));
  }
  if (state->document_started) {
    ResetElementParameters(state);
    SetJobValue(state, kParamID, ObjectCounter(state));
    SetJobValue(state, kParamCharNum, state->stored_element_count + state->element_count);
    if (!font_download) SendUserEscape(state, kEscapeBeforeDocumentEnd);
    EmitCommand(state, kTemplateEndDoc);
    if (!font_download) SendUserEscape(state, kEscapeDocumentEnd);
  }
  // Whatever the job needs now, a running capture holds the job: it goes out.
  if (state->capture.active) FlushCapture(state, &state->capture);
  ClearObjectTable(state);
  if (state->document_started && !font_download) SendMonitorRecord(state, kMonitorDocumentEnd);
  return 1;
}

int SendUserEscape(DeviceState* state, int n) {
  if (!IsValidDeviceState(state) || n < 1 || n > 8) return 0;
  const UserEscapeSlot& slot = kUserEscapeSlots[n - 1];
  std::int16_t mode = LoadI16(state->devmode + slot.mode);
  const unsigned char* field = state->devmode + slot.text;
  std::int32_t length = FieldLength(field, kUserEscapeTextBytes);
  char text[kUserEscapeTextBytes + 1] = {};
  std::memcpy(text, field, static_cast<std::size_t>(length));
  switch (mode) {
    case kEscapeModeOff:
      return 1;
    case kEscapeModeFile:
      SendMappedFile(state, text);
      return 1;
    case kEscapeModeTemplate: {
      unsigned char expanded[kUserEscapeExpansionBytes];
      std::int32_t error = 0;
      std::int32_t produced =
          tmpl::ExpandCommandTemplate(state, -1, text, expanded, sizeof expanded, &error);
      if (produced > 0) WriteOutput(state, expanded, produced);
      return 1;
    }
    case kEscapeModeText:
      if (length > 0) WriteOutput(state, text, length);
      return 1;
    default:
      return 0;
  }
}

void ReportOutOfMemory(DeviceState* state) {
  ResetPageArea(state);
  state->page_state = kPageElements;
  AddTextElement(state, 10, 10, 0, 0, 1, 4, 4, 0, 0, kOutOfMemoryText,
                 static_cast<std::int32_t>(sizeof kOutOfMemoryText - 1), 0, 0, 100, 1);
}

// ---- The page ----

void BeginPage(DeviceState* state) {
  // Each page starts at pass 0, whatever the last page's passes left behind.
  ResetPagePass(state);
  EnsureDocumentStarted(state);
  if (GetJobValue(state, kParamTopDown) != 0) {
    state->last_field_offset = 0;
  } else {
    std::int32_t orientation = GetJobValue(state, kParamOrientation);
    state->last_field_offset = orientation == 1 || orientation == 3
                                   ? GetJobValue(state, kParamPageWidth)
                                   : GetJobValue(state, kParamPageHeight);
  }
  // A page that ended without its page end (a reset) may have left copies behind.
  FreeCollectedGraphics(state);
  std::memset(state->collected_graphics.rows, 0, sizeof state->collected_graphics.rows);
  state->last_text.font_index = -1;
  if (IsTavoJob(state) && GetJobValue(state, kParamPassesRequired) > 1) state->element_count = 0;
  SendMonitorRecord(state, kMonitorPageStart);
  if (!IsDownloadMode3Or4(state)) EmitStartPage(state);
}

void EmitStartPage(DeviceState* state) {
  if (!IsValidDeviceState(state)) return;
  FillPageType1010(state);
  ResetElementParameters(state);
  SendMonitorRecord(state, kMonitorTextPageStart);
  std::int32_t dialog = GetJobValue(state, kParamAdvancedDlg);
  bool variables_first = dialog == 230 || dialog == 216 || dialog == 211;
  if (variables_first) EmitVariableDefinitions(state);
  SetJobValue(state, kParamCodepage,
              GetJobValue(state, kParamCPSupport) != 0 ? GetJobValue(state, kParamCPDefault) : -1);
  bool first_pass = state->pass_index == 0;
  if (first_pass) SendUserEscape(state, kEscapePageStart);
  SetRfidParams(state);
  SetJobValue(state, kParamOriginalPageHeight, state->paper_length);
  SetJobValue(state, kParamOriginalPageWidth, state->paper_width);
  EmitCommand(state, kTemplateStartPage);
  if (first_pass) SendUserEscape(state, kEscapeAfterPageStart);
  if (!variables_first) EmitVariableDefinitions(state);
  if (GetJobValue(state, kParamRFIDWritePos) == 1) EmitRfidEncoding(state);
  if (GetJobValue(state, kParamRFIDReadPos) == 1) EmitRfidReadBack(state);
}

void EmitVariableDefinitions(DeviceState* state) {
  if (!tmpl::IsExportingToForm(state) && !SendsVariables(state) && !IsFormMode(state)) return;
  const unsigned char* block = state->variables.block;
  if (!block) return;
  for (std::int32_t i = 0; i < state->variables.rows; ++i) {
    const unsigned char* row = block + static_cast<std::int64_t>(i) * kVariableRowBytes;
    ResetElementParameters(state);
    SetJobValue(state, kParamID, i);
    SetJobValue(state, kParamSize, LoadI16(row + kVariableSize));
    // A counter starts at its default value (a '-' before the digits makes it negative).
    const std::string start(VariableSlotTextAt(state, i, 1));
    const bool negative = !start.empty() && start[0] == '-';
    const std::int32_t value = ParseDecimal(start.c_str() + (negative ? 1 : 0));
    SetJobValue(state, kParamCountStart, negative ? -value : value);
    SetJobValue(state, kParamwidth, static_cast<std::int32_t>(start.size()));
    SetJobValue(state, kParamCountStep, LoadI16(row + kVariableCountStep));
    SetJobValue(state, kParamCountNum, LoadI16(row + kVariableCountNum));
    SetJobValue(state, kParamDateTimeOffset1, LoadI16(row + kVariableDateTimeOffsets));
    SetJobValue(state, kParamDateTimeOffset2, LoadI16(row + kVariableDateTimeOffsets + 2));
    SetJobValue(state, kParamDateTimeOffset3, LoadI16(row + kVariableDateTimeOffsets + 4));
    SetJobValue(state, kParamFlag, LoadI16(row + kVariableFlag));
    // The prompt: terminated inside its field when the row was stored.
    state->element_data = reinterpret_cast<const char*>(row + kVariablePrompt.offset);
    state->element_data_length = FieldLength(row + kVariablePrompt.offset, kVariablePrompt.size);
    // A value the printer's language cannot carry is not sent cut or changed: the job fails.
    if (!EmitCommand(state, IsFormMode(state) ? kTemplateRecallVariable : kTemplateVariable)) {
      ReportDriverProblem("label variable %d: its value cannot be sent to the printer\n",
                     VariableRowIdOf(row));
      MarkOutputFailed(state);
    }
  }
  ResetElementParameters(state);
}

void SetRfidParams(DeviceState* state) {
  if (!IsValidDeviceState(state) || !state->definition) return;
  for (int id : {kParamID, kParamFlag, kParamSize, kParamoffset, kParamRetryNum, kParamRFIDFlags,
                 kParamRFIDInfo, kParamTagsToStop, kParamRFIDBlockSize})
    SetJobValue(state, id, 0);
  auto take_tag = [state](std::int32_t id) {
    SetJobValue(state, kParamID, id);
    SetJobValue(state, kParamFlag, 1);
    SetRfidInfoParam(state, id);
    SetJobValue(state, kParamRFIDBlockSize, RfidTagBlockSize(state, id));
  };
  const unsigned char* job = state->rfid_job;
  if (LoadI16(job) != 0) {
    SetJobValue(state, kParamSize, LoadI16(job + 4));
    SetJobValue(state, kParamRetryNum, LoadI16(job + 8));
    SetJobValue(state, kParamRFIDFlags, LoadI32(job + 10));
    SetJobValue(state, kParamTagsToStop, LoadI16(job + 14));
    take_tag(LoadI16(job + 2));
  }
  // Every filled data slot in order: the last one wins.
  const RfidDataSlot* slots = state->definition->rfid_data;
  for (int i = 0; i < kRfidIndexedSlots; ++i) {
    const RfidRecord record = ReadRfidRecord(slots[i]);
    if (!record) continue;
    SetJobValue(state, kParamoffset, record.Field(kRfidBlockOffset));
    SetJobValue(state, kParamRetryNum, record.Field(kRfidBlockRetryNum));
    SetJobValue(state, kParamSize, record.Field(kRfidBlockSize));
    SetJobValue(state, kParamRFIDFlags, static_cast<std::int32_t>(record.Flags()));
    take_tag(record.Field(kRfidBlockTagId));
  }
  for (int i = 0; i < kRfidIndexedSlots; ++i) {
    const RfidRecord record = ReadRfidRecord(slots[i]);
    if (!record || record.data.empty()) continue;
    std::int32_t partition = 0, filter = 0;
    if (ReadEpcFilterPartition(record.data, &partition, &filter)) {
      SetJobValue(state, kParamEPCfilter, filter);
      SetJobValue(state, kParamEPCpartition, partition);
    }
    break;
  }
}

void FinishPage(DeviceState* state) {
  if (!IsValidDeviceState(state)) return;
  state->num_elements = state->stored_element_count + state->element_count;
  std::int32_t passes_required = GetJobValue(state, kParamPassesRequired);
  if (!IsTavoJob(state) && passes_required < 2 && GetJobValue(state, kParamPrinterType) != 850)
    state->stored_element_count = state->element_count = 0;
  std::int32_t passes = GetPasses(state);
  for (std::int32_t pass = 0; pass < passes; ++pass) {
    state->pass_index = pass;
    FinishPagePass(state);
  }
  if (GetJobValue(state, kParamAdvancedDlg) == 246)
    state->stored_element_count = state->element_count = 0;
  // The page's shapes are sent or dropped: none is to be taken back any more.
  state->tracked_shapes.count = state->tracked_shapes.lost_text = 0;
}

void FinishPagePass(DeviceState* state) {
  if (!IsValidDeviceState(state)) return;
  std::int32_t pass = state->pass_index;
  bool last_pass = IsLastPass(state, pass);
  bool multi_pass = GetJobValue(state, kParamPassesRequired) > 1;
  std::int32_t dialog = GetJobValue(state, kParamAdvancedDlg);
  if (state->collected_graphics.count > 0 && GetJobValue(state, kParamNativeGrSupport) != 8)
    graphics::FlushCollectedGraphics(state);
  std::int32_t slot = GraphicsSlot(state);
  std::int32_t counter = ObjectCounter(state);
  if (IsDownloadMode3Or4(state)) EmitStartPage(state);
  if (!multi_pass) FlushFontTextQueue(state, 0);
  PassEndHook(state);
  if (multi_pass && pass == 0) FlushFontTextQueue(state, 0);
  if (!IsNativeGraphicsMode4(state)) FlushPageElements(state);
  if (multi_pass && pass == 0) FlushFontTextQueue(state, 0);
  if (GetJobValue(state, kParamRFIDWritePos) == 0) EmitRfidEncoding(state);
  if (GetJobValue(state, kParamRFIDReadPos) == 0) EmitRfidReadBack(state);
  if (last_pass) SendUserEscape(state, kEscapeBeforePageEnd);

  ResetElementParameters(state);
  SetJobValue(state, kParamLastFieldOffset, state->last_field_offset);
  SetJobValue(state, kParamID, counter);
  std::int32_t elements = state->stored_element_count + state->element_count;
  if (dialog == 246) elements -= counter;
  SetJobValue(state, kParamCharNum, elements);
  FlushFontTextQueue(state, 1);
  EmitCommand(state, kTemplateEndPage);
  if (dialog == 241) state->pass_index = 0;
  FlushFontTextQueue(state, 2);

  if (!IsTavoJob(state)) {
    ResetElementParameters(state);
    DeleteStoredGraphics(state, counter, slot);
  }
  if (last_pass) {
    SendUserEscape(state, kEscapePageEnd);
    // The counters count labels: once per page, not per pass.
    // The quantity comes from the application's records: the counts stop at the ends of their
    // range rather than wrap.
    const std::int64_t quantity = GetJobValue(state, kParamQuantity);
    for (std::int32_t* count : {&state->page_num, &state->page_num_in_batch, &state->batch_num})
      *count = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          *count + quantity, std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::max()));
  }
  FreeCollectedGraphics(state);
  if (!IsTavoJob(state)) state->memory_cleared_this_page = 0;
  SendMonitorRecord(state, kMonitorPageEnd);
}

void FlushPageElements(DeviceState* state) {
  if (!IsValidDeviceState(state)) return;
  std::int32_t passes_required = GetJobValue(state, kParamPassesRequired);
  if (SendsElementsFirst(state) && (state->pass_index == 0 || passes_required <= 1))
    FlushFontTextQueue(state, 0);
  if (passes_required < 2) {
    if (IsTavoJob(state)) {
      FlushCommandQueue(state, 0xEF, false);
    } else {
      FlushCommandQueue(state, kClassGraphic, false);
      FlushCommandQueue(state, 0xCF, false);
    }
  }
  bool include_stored = false;
  if (GetJobValue(state, kParamUseOverlay) == 0 || GetJobValue(state, kParamOverlay) == 0 ||
      IsFormExportOnDialog223(state)) {
    include_stored =
        !IsPageStoredInPrinter(state) ||
        (GetJobValue(state, kParamPrinterType) == 850 && GetJobValue(state, kParamPrintMode) != 2);
    FlushCommandQueue(state, 0x1FF, include_stored);
    if (passes_required > 1) FlushCommandQueue(state, 0xEF, include_stored);
  } else if (state->stored_element_count != 0) {
    ResetElementParameters(state);
    EmitCommand(state, kTemplateOverlayRecall);
  }
  FlushCommandQueue(state, kClassInverse, include_stored);
}

bool NextBand(DeviceState* state, Rect* rect) {
  if (!IsValidDeviceState(state)) return false;
  switch (state->page_state) {
    case kPageStart: {
      state->text_element_count = state->barcode_element_count = 0;
      ResetPageRect(state);
      // A page lower than one block has nothing to print: nothing at all is sent for it, so
      // that no page is started without its end.
      if (GetJobValue(state, kParamPageHeight) < GetJobValue(state, kParamMinVBlockSize)) {
        ClearPageState(state);
        break;
      }
      BeginPage(state);
      state->ink_box = {GetJobValue(state, kParamPageWidth), GetJobValue(state, kParamPageHeight),
                        0, 0};
      if (SendsElementsFirst(state)) {
        if (GetJobValue(state, kParamAdvancedDlg) == 241) {
          for (std::int32_t pass : {0, 1}) {
            state->pass_index = pass;
            FlushPageElements(state);
          }
          state->pass_index = 0;
        }
        ResetElementParameters(state);
        state->page_state = kPageElements;
      } else {
        ResetElementParameters(state);
        EmitCommand(state, kTemplateBeforeGraphic);
        SetBandRect(state, 0);
        state->page_state = kPageBands;
      }
      break;
    }
    case kPageBands: {
      if (IsBandEmpty(state)) {
        EndRasterBands(state);
        break;
      }
      if (GetJobValue(state, kParamGrMaxCount) != 1) {
        if (state->free_mem < 0) {
          // Out of printer memory: the raster part of the page still ends properly.
          ReportOutOfMemory(state);
          EndRasterBands(state);
          break;
        }
        SendCurrentBand(state);
        state->single_band_sent = 0;
        AdvanceBand(state);
      } else if (state->single_band_sent) {
        SendCurrentBand(state);
        state->single_band_sent = 0;
        EndRasterBands(state, false);
      } else {
        // One graphic per page: the box around all ink, sent once the bands are done.
        UpdateInkBounds(state);
        AdvanceBand(state);
        if (IsBandEmpty(state)) {
          if (state->ink_box.top < state->ink_box.bottom) {
            state->band_rect = state->ink_box;
            SendCurrentBand(state);
          }
          EndRasterBands(state, false);
        }
      }
      break;
    }
    case kPageElements:
      if (SendsElementsFirst(state)) {
        if (GetJobValue(state, kParamAdvancedDlg) != 241) FlushPageElements(state);
        ResetElementParameters(state);
        EmitCommand(state, kTemplateBeforeGraphic);
        SetBandRect(state, 0);
        state->page_state = kPageBands;
      } else {
        FinishPage(state);
        EndPageHook(state);
        state->band_rect = Rect{};
        state->page_state = kPageStart;
      }
      break;
    default:
      ClearPageState(state);
      break;
  }
  if (rect) *rect = state->band_rect;
  return IsOutputWriteOk(state);
}

// ---- Bands ----

namespace {

// A block step of the definition; steps below 1 band in single dots.
std::int32_t BlockStep(std::int64_t step) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(step, 1, INT32_MAX));
}

}  // namespace

std::int32_t SetBandRect(DeviceState* state, std::int32_t y) {
  std::int64_t horizontal = static_cast<std::int64_t>(GetJobValue(state, kParamMinHBlockSize)) *
                            GetJobValue(state, kParamHDPIRatio);
  std::int32_t right =
      RoundUpToMultiple(GetJobValue(state, kParamPageWidth), BlockStep(horizontal));
  std::int64_t rows = static_cast<std::int64_t>(GetJobValue(state, kParamPageHeight)) - y;
  std::int32_t height = RoundUpToMultiple(
      static_cast<std::int32_t>(std::clamp<std::int64_t>(rows, INT32_MIN, INT32_MAX)),
      BlockStep(GetJobValue(state, kParamMinVBlockSize)));
  state->band_rect = {0, y, right,
                      static_cast<std::int32_t>(std::min<std::int64_t>(
                          static_cast<std::int64_t>(y) + height, INT32_MAX))};
  BandSizeHook(state);
  return height;
}

void AdvanceBand(DeviceState* state) {
  std::int32_t y = state->band_rect.bottom;
  if (IsBandEmpty(state) || y >= GetJobValue(state, kParamPageHeight))
    state->band_rect = Rect{};
  else
    SetBandRect(state, y);
}

bool IsBandEmpty(const DeviceState* state) {
  return state->band_rect.bottom <= state->band_rect.top;
}

void ResetPageRect(DeviceState* state) {
  state->band_rect = {0, 0, GetJobValue(state, kParamPageWidth),
                      GetJobValue(state, kParamPageHeight)};
}

void ResetPageArea(DeviceState* state) {
  ResetPageRect(state);
}

void ResetPagePass(DeviceState* state) {
  state->pass_index = 0;
  ResetPageArea(state);
}

void ClearPageState(DeviceState* state) {
  state->page_state = kPageNothing;
  state->band_rect = Rect{};
}

bool SendCurrentBand(DeviceState* state) {
  SURFOBJ* surface = state->current_surface;
  if (!surface || !surface->pvBits || surface->sizlBitmap.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The band within the surface: rows whole bytes wide from the band's left edge.
  std::int64_t stride = static_cast<std::int64_t>(surface->cjBits) / surface->sizlBitmap.cy;
  Rect band = state->band_rect;
  band.left = std::max(band.left, 0);
  band.top = std::max(band.top, 0);
  band.right = std::min(band.right, static_cast<std::int32_t>(surface->sizlBitmap.cx));
  band.bottom = std::min(band.bottom, static_cast<std::int32_t>(surface->sizlBitmap.cy));
  if (band.right <= band.left || band.bottom <= band.top || stride <= 0) return true;
  const auto* first =
      static_cast<const unsigned char*>(surface->pvBits) + band.top * stride + band.left / 8;
  graphics::OutputGraphic(state, graphics::PageRegion{band.left, band.top, band.right - band.left,
                                                      band.bottom - band.top,
                                                      static_cast<std::int32_t>(stride), first});
  return true;
}

void UpdateInkBounds(DeviceState* state) {
  SURFOBJ* surface = state->current_surface;
  if (!surface || !surface->pvBits || surface->sizlBitmap.cy <= 0) return;
  std::int64_t stride = static_cast<std::int64_t>(surface->cjBits) / surface->sizlBitmap.cy;
  FindInkBoundingBox(static_cast<const unsigned char*>(surface->pvBits),
                     static_cast<std::int32_t>(stride), surface->sizlBitmap.cx,
                     surface->sizlBitmap.cy, 0, &state->ink_box);
}

void FindInkBoundingBox(const unsigned char* bits, std::int32_t stride, std::int32_t width,
                        std::int32_t rows, std::int32_t first_row, Rect* box) {
  if (!bits || !box || stride <= 0 || rows <= 0 || width <= 0) return;
  std::int32_t row_bytes = static_cast<std::int32_t>(
      std::min<std::int64_t>((static_cast<std::int64_t>(width) + 15) / 16 * 2, stride));
  auto row_at = [&](std::int32_t r) { return bits + static_cast<std::int64_t>(r) * stride; };
  std::int32_t start;
  std::int32_t first_byte, end_byte;
  if (box->top >= box->bottom) {
    std::int32_t r = 0;
    while (r < rows && RowInkExtent(row_at(r), row_bytes) == 0) ++r;
    if (r == rows) return;
    box->top = first_row + r;
    start = r;
    first_byte = INT32_MAX;
    end_byte = 0;
  } else {
    start = std::max(box->top - first_row, 0);
    first_byte = box->left / 8;
    end_byte = box->right / 8;
  }
  for (std::int32_t r = start; r < rows; ++r) {
    std::uint32_t extent = RowInkExtent(row_at(r), row_bytes);
    if (extent == 0) continue;
    first_byte = std::min<std::int32_t>(first_byte, static_cast<std::int32_t>(extent & 0xFFFF));
    end_byte = std::max<std::int32_t>(end_byte, static_cast<std::int32_t>(extent >> 16));
    box->bottom = first_row + r + 1;
    box->left = 8 * first_byte;
    box->right = 8 * end_byte;
  }
}

std::uint32_t RowInkExtent(const unsigned char* row, std::int32_t bytes) {
  std::int32_t first = 0;
  while (first < bytes && row[first] == 0xFF) ++first;
  if (first == bytes) return 0;
  std::int32_t end = bytes;
  while (row[end - 1] == 0xFF) --end;
  std::uint32_t low = static_cast<std::uint32_t>(first & ~1) & 0xFFFF;
  std::uint32_t high = static_cast<std::uint32_t>((end + 1) & ~1) & 0xFFFF;
  return low | high << 16;
}

// ---- Tests on the job ----

bool IsNativeGraphicsMode4(DeviceState* state) {
  return GetJobValue(state, kParamNativeGrSupport) == 4 && GetJobValue(state, kParamNativeGr) != 0;
}

bool SendsElementsFirst(DeviceState* state) {
  return IsNativeGraphicsMode4(state) || GetJobValue(state, kParamAdvancedDlg) == 241;
}

bool SendsVariables(DeviceState* state) {
  return GetJobValue(state, kParamSendVariables) > 0;
}

bool IsFormMode(const DeviceState* state) {
  return state && (LoadI16(state->form_job + kFormJobFlagsOffset) & 3) != 0;
}

bool IsPageStoredInPrinter(DeviceState* state) {
  switch (GetJobValue(state, kParamDownload)) {
    case 6:
      return false;
    case 0:
    case 1:
    case 2:
    case 5:
    case 8:
      return GetJobValue(state, kParamUseOverlay) != 0 && GetJobValue(state, kParamOverlay) != 0;
    default:
      // A printer with a slot for stored pages keeps one only when the job puts the page there:
      // without it the stored-page start would never be ended and the fixed part would go out
      // with the first label's values on every label.
      return GetJobValue(state, kParamUseOverlay) == 0 || GetJobValue(state, kParamOverlay) != 0;
  }
}

void BandSizeHook(DeviceState* /*state*/) {}
void EndPageHook(DeviceState* /*state*/) {}
void PassEndHook(DeviceState* /*state*/) {}

// ---- The DDI hooks ----

BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR document_name, DWORD /*job_id*/) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  state->current_surface = surface;
  state->job_flags |= kJobInDocument;
  // After DrvResetPDEV the document goes on: counters and name stay.
  if (state->job_flags & kJobAfterReset) return TRUE;
  state->page_num = state->page_num_in_batch = state->batch_num = 0;
  state->document_started = 0;
  state->memory_cleared_this_page = 0;
  if (state->document_name) HeapFree(state->heap, 0, state->document_name);
  state->document_name = nullptr;
  std::memset(state->document_name_ansi, 0, sizeof state->document_name_ansi);
  if (!document_name) return TRUE;
  std::size_t length = 0;
  while (document_name[length]) ++length;
  auto* copy = static_cast<WCHAR*>(HeapAlloc(state->heap, 0, (length + 1) * sizeof(WCHAR)));
  if (!copy) {
    SetLastError(ERROR_OUTOFMEMORY);
    return FALSE;
  }
  std::memcpy(copy, document_name, (length + 1) * sizeof(WCHAR));
  state->document_name = copy;
  // The ANSI name keeps the first 31 characters.
  constexpr int kAnsiChars = sizeof state->document_name_ansi;
  WCHAR head[kAnsiChars] = {};
  std::memcpy(head, copy, std::min<std::size_t>(length, kAnsiChars - 1) * sizeof(WCHAR));
  UnicodeToAnsi(state->document_name_ansi, head, kAnsiChars);
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* surface) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  if (!IsOutputWriteOk(state)) return FALSE;
  state->job_flags &= ~kJobAfterReset;
  state->tracked_shapes.count = state->tracked_shapes.lost_text = 0;
  state->ink_lost = 0;
  // A blank page is white: every bit set.
  if (surface->pvBits && surface->sizlBitmap.cy > 0)
    std::memset(surface->pvBits, 0xFF, surface->cjBits);
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* surface) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  state->current_surface = surface;
  if (!IsTavoJob(state) && (state->job_flags & kJobRawDataWritten) == 0) {
    state->page_state = kPageStart;
    do {
      NextBand(state, nullptr);
    } while (state->page_state != kPageStart && state->page_state != kPageNothing);
  }
  // A page whose ink could not all be sent fails with the reason, though its commands went out
  // whole; the next page starts clean.
  if (const std::uint32_t lost = state->ink_lost) {
    state->ink_lost = 0;
    SetLastError(lost);
    return FALSE;
  }
  // The spooler learns of a failed output here, not only at the next page.
  return IsOutputWriteOk(state) ? TRUE : FALSE;
}

BOOL DrvEndDoc(SURFOBJ* surface, FLONG /*flags*/) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  if (IsTavoJob(state) || (state->job_flags & kJobRawDataWritten) == 0) EndDocument(state);
  BOOL result = IsOutputWriteOk(state) ? TRUE : FALSE;
  state->job_flags &= ~(kJobInDocument | kJobAfterReset | kJobOutputFailed | kJobRawDataWritten);
  return result;
}

}  // namespace pella::driver
