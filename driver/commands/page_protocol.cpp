// The label application's page protocol: the application page machine, the wanted-element
// answer, the element descriptor and the variable commands.
#include "driver/commands/page_protocol.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/commands/job_records.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/elements/element_placement.h"
#include "driver/templates/template_export.h"

namespace pella::driver {
namespace {

// ---- Wanted elements, by state ----
// kind, mode (1 drawn now, 2 drawn into the page stored in the printer, 3 drawn into a page the
// driver sends whole)
constexpr WantedElement kFormVariables[] = {{310, 1}, {317, 1}, {318, 1}, {316, 1}};
constexpr WantedElement kFormElements[] = {{304, 1}, {301, 1}};
constexpr WantedElement kStoredMemoryReset[] = {{300, 2}};
// The graphics kinds 303 and 307 appear in two lists: here with mode 2 while the printer's copy is
// built, and in the next list with mode 1 once the machine reaches the memory check. The stored
// and page element lists below split the same way.
constexpr WantedElement kStoredGraphics[] = {{303, 2}, {307, 2}};
constexpr WantedElement kStoredPageGraphics[] = {{303, 1}, {307, 1}};
constexpr WantedElement kStoredElements[] = {{302, 2}, {304, 2}, {305, 2}, {314, 2},
                                             {301, 2}, {308, 2}, {313, 2}};
// The longest lists, this one and kPlainElements, have nine entries, so the kMaxWantedEntries
// array in QueryWantedElements must hold at least nine. Kinds 306 and 315 keep mode 3 here and are
// missing from kStoredElements, so they are not asked for while the printer's copy is built.
constexpr WantedElement kStoredPageElements[] = {{302, 1}, {304, 1}, {305, 1}, {314, 1}, {301, 1},
                                                 {308, 1}, {306, 3}, {315, 3}, {313, 1}};
constexpr WantedElement kPlainGraphics[] = {{303, 3}, {307, 3}};
constexpr WantedElement kPlainElements[] = {{302, 3}, {304, 3}, {305, 3}, {314, 3}, {301, 3},
                                            {308, 3}, {306, 3}, {315, 3}, {313, 3}};
// The variable kinds, by bit of VariableKindMask.
constexpr std::int16_t kVariableKindBits[] = {310, 317, 318, 316, 321};

// ElementDescriptor payload offsets.
constexpr int kDescriptorDownload = 2;
constexpr int kDescriptorElementId = 4;
constexpr int kDescriptorVariableId = 6;
constexpr int kDescriptorRect = 8;  // left, top, right, bottom
constexpr int kDescriptorKind = 16;
constexpr int kDescriptorTextKind = 18;
constexpr int kDescriptorCountStep = 24;
constexpr int kDescriptorCountNum = 26;
// Written, not read: the checked rectangle goes back at offsets 28 to 35, which ends just before
// the date offsets at 36.
constexpr int kDescriptorReplyRect = 28;
constexpr int kDescriptorDateOffsets = 36;
constexpr int kDescriptorColor = 42;
constexpr int kDescriptorSide = 44;
constexpr int kDescriptorRfidFormat = 46;
constexpr int kDescriptorRfidStart = 48;
constexpr int kDescriptorRfidLength = 50;
constexpr int kDescriptorRfidFieldType = 52;
// Lengths from which the optional fields are read.
constexpr int kDescriptorWithDates = 42;
constexpr int kDescriptorWithRfidType = 43;
// Color and side lie at offsets 42 to 45, but the length must reach 110 before they are read. A
// payload of 60 bytes therefore leaves both at what InitElementDescriptor set.
constexpr int kDescriptorWithColor = 110;

// SetVariableString payload offsets.
constexpr int kSlotVariableId = 6;
constexpr int kSlotNumber = 8;
constexpr int kSlotLength = 10;
constexpr int kSlotText = 12;

// Form mode: the job header's monitor records and user escapes; a pass's records.
constexpr int kFormPassMonitorStart = '5';

// With null entries only the count comes back, so a caller can ask for the size first. Otherwise
// the caller's array must have room for the whole list.
std::int32_t Copy(std::span<const WantedElement> list, WantedElement* entries) {
  if (entries) std::copy(list.begin(), list.end(), entries);
  return static_cast<std::int32_t>(list.size());
}

// Writes the template after resetting the element parameters.
bool Emit(DeviceState* state, int id) {
  ResetElementParameters(state);
  return EmitCommand(state, id) != 0;
}

// State 1 of a form-mode job.
void StartFormLabel(DeviceState* state) {
  // The flag lives in the DeviceState, so the document-start records and escapes go out before the
  // first label only. Later labels begin directly with their pass.
  if (!state->form_job_header_sent) {
    SendMonitorRecord(state, kMonitorTextJobStart);
    SendMonitorRecord(state, kMonitorJobStart);
    SendUserEscape(state, kEscapeDocumentStart);
    SendUserEscape(state, kEscapeAfterDocumentStart);
    state->form_job_header_sent = 1;
  }
  // Every label starts at its first pass, whatever the last one's passes left.
  state->pass_index = 0;
  BeginFormPass(state);
  // AddVariable counts up from this zero during the announce state, and the following step
  // allocates the table. A count left from the previous label would be added to this one's.
  state->variables.announced = 0;
  state->page_state = kAppFormAnnounceVariables;
}

// State 1 of an ordinary page.
void StartPage(DeviceState* state) {
  // The element count restarts with each page here, but the stored count restarts only when the
  // download value is 1.
  if (GetJobValue(state, kParamUseSameID) != 0) {
    if (GetJobValue(state, kParamDownload) == 1) state->stored_element_count = 0;
    state->element_count = 0;
  }
  // One capture per job: a second start would lose what the first holds.
  if (NeedsCapture(state) && !state->capture.active) InitCapture(&state->capture);
  if (tmpl::IsExportingToForm(state) || SendsVariables(state)) {
    // The last page's records are dropped before the application announces new ones. A page
    // without variables skips both variable states and begins at once.
    FreeVariableRecords(state);
    state->page_state = kAppPageAnnounceVariables;
  } else {
    BeginApplicationPage(state);
  }
}

// State 7 of a page stored in the printer: the stored elements go into the printer's copy.
void EndStoredElements(DeviceState* state) {
  // The two orders of a stored page part here. Draw mode 3 with download 5 runs graphics, memory
  // check, stored elements, page elements; otherwise the stored elements come before the memory
  // check. EndGraphics and CheckMemory make the matching choices, so the three must change
  // together.
  state->page_state = IsDrawMode3Download5(state) ? kAppPageElements : kAppPageMemoryCheck;
  if (GetJobValue(state, kParamOverlay) != 0 && !IsFormExportOnDialog223(state)) {
    // Type 980 flushes even with no stored element, and sends the closing template only if the
    // application's end switch is nonzero (it is 1 until the application sends one). Other types
    // ignore the switch but need at least one stored element.
    const bool type980 = GetJobValue(state, kParamPrinterType) == 980;
    if (type980 || state->stored_element_count != 0) {
      FlushCommandQueue(state, 0x1FF, false);
      if (!type980 || OverlayEndSwitch(state) != 0) Emit(state, kTemplateOverlayEnd);
    }
  }
  // Set whether or not a closing template was sent. BeginApplicationPage reads it to go straight
  // to the memory check on later pages instead of asking for the stored graphics again.
  state->overlay_stored = 1;
}

// State 7 of a page the driver sends whole.
void EndPlainElements(DeviceState* state) {
  if (!SendsElementsFirst(state)) {
    EndApplicationPage(state, true);
    return;
  }
  // Dialog 241 gets the page's elements flushed twice, once with pass_index 0 and once with 1. The
  // index then returns to 0 so that the graphics that follow do not run under the second pass.
  if (GetJobValue(state, kParamAdvancedDlg) == 241) {
    for (std::int32_t pass : {0, 1}) {
      state->pass_index = pass;
      FlushPageElements(state);
    }
    state->pass_index = 0;
  } else {
    FlushPageElements(state);
  }
  Emit(state, kTemplateBeforeGraphic);
  state->page_state = kAppPageGraphics;
}

// Exhausted memory is reported at once here, while CheckMemory allows one retry. If the elements
// were already sent, the graphics were the last part and the page ends; otherwise the elements are
// asked for next.
void EndGraphics(DeviceState* state) {
  if (state->free_mem < 0) {
    ReportOutOfMemory(state);
  } else if (IsDrawMode3Download5(state)) {
    state->page_state = kAppPageMemoryCheck;
  } else {
    Emit(state, kTemplateAfterGraphic);
    if (SendsElementsFirst(state)) {
      EndApplicationPage(state, true);
    } else {
      ResetPageArea(state);
      state->page_state = kAppPageStoredElements;
    }
  }
}

void CheckMemory(DeviceState* state) {
  if (state->free_mem < 0) {
    // Printer memory ran out: clear it and try again once; the second time it is reported.
    if (state->after_memory_reset)
      ReportOutOfMemory(state);
    else
      state->page_state = kAppPageClearMemory;
    return;
  }
  // Passing the check gives back the single retry. The flag was set by the clear-memory state,
  // which leads back to the graphics state and so has them drawn again.
  state->after_memory_reset = 0;
  if (IsDrawMode3Download5(state)) {
    ResetPageArea(state);
    state->page_state = kAppPageStoredElements;
  } else {
    state->page_state = kAppPageElements;
  }
}

void EndFormPass(DeviceState* state) {
  // The label's own elements, queued as the application drew them, go into the recalled form
  // before the label prints.
  FlushCommandQueue(state, 0xFF, false);
  Emit(state, kTemplateRecallEnd);
  SendMonitorRecord(state, kMonitorPageEnd);
  // With two passes required, pass 0 raises the index to 1 and starts again at the variables
  // state, and pass 1 fails the test and ends the label. A value of 0 or 1 gives a single pass.
  // Further passes skip the announce state, so the variable table is not allocated again.
  if (state->pass_index < GetJobValue(state, kParamPassesRequired) - 1) {
    ++state->pass_index;
    BeginFormPass(state);
    state->page_state = kAppFormVariables;
  } else {
    state->page_state = kAppPageStart;
  }
}

}  // namespace

bool IsDrawMode3Download5(DeviceState* state) {
  return GetJobValue(state, kParamDrawMode) == 3 && GetJobValue(state, kParamDownload) == 5;
}

// Bit 0 stands for kind 310, the first of kVariableKindBits. A job exporting to a form asks for
// that kind even when the parameter leaves the bit clear.
std::int32_t VariableKindMask(DeviceState* state) {
  std::int32_t mask = GetJobValue(state, kParamSendVariables) & 0xFFFF;
  if (tmpl::IsExportingToForm(state)) mask |= 1;
  return mask;
}

// Mask 5 (bits 0 and 2) gives kinds 310 and 318 and a count of 2. Bits from 5 up have no kind and
// are ignored. Null entries only count.
std::int32_t ListWantedVariableKinds(DeviceState* state, WantedElement* entries) {
  const std::int32_t mask = VariableKindMask(state);
  std::int32_t count = 0;
  for (std::size_t bit = 0; bit < std::size(kVariableKindBits); ++bit) {
    if ((mask & (1 << bit)) == 0) continue;
    if (entries) entries[count] = {kVariableKindBits[bit], 1};
    ++count;
  }
  return count;
}

// The same page state gives different lists for a page stored in the printer and one sent whole,
// so the answer depends on the job's parameters as well as the state. A state that wants nothing
// answers 0.
std::int32_t ListWantedElements(DeviceState* state, WantedElement* entries) {
  const std::int32_t page_state = state->page_state;
  if (IsFormMode(state)) {
    if (page_state == kAppFormAnnounceVariables || page_state == kAppFormVariables)
      return Copy(kFormVariables, entries);
    if (page_state == kAppFormElements) return Copy(kFormElements, entries);
    return 0;
  }
  if (page_state == kAppPageAnnounceVariables || page_state == kAppPageStoreVariables)
    return ListWantedVariableKinds(state, entries);
  if (IsPageStoredInPrinter(state)) {
    switch (page_state) {
      case kAppPageClearMemory:
        return Copy(kStoredMemoryReset, entries);
      case kAppPageGraphics:
        return Copy(kStoredGraphics, entries);
      case kAppPageMemoryCheck:
        return Copy(kStoredPageGraphics, entries);
      case kAppPageStoredElements:
        return Copy(kStoredElements, entries);
      case kAppPageElements:
        return Copy(kStoredPageElements, entries);
      default:
        return 0;
    }
  }
  if (page_state == kAppPageGraphics) return Copy(kPlainGraphics, entries);
  if (page_state == kAppPageStoredElements) return Copy(kPlainElements, entries);
  return 0;
}

void BeginApplicationPage(DeviceState* state) {
  ResetPageRect(state);
  SetBandRect(state, 0);
  state->after_memory_reset = 0;
  // The page is opened before any of the templates below, whichever state it starts in. A page
  // sent whole begins with elements or graphics; a stored page begins with graphics, or with the
  // memory check once its overlay is stored.
  BeginPage(state);
  if (!IsPageStoredInPrinter(state)) {
    if (SendsElementsFirst(state)) {
      state->page_state = kAppPageStoredElements;
    } else {
      state->page_state = kAppPageGraphics;
      Emit(state, kTemplateBeforeGraphic);
    }
    return;
  }
  if (state->overlay_stored) {
    state->page_state = kAppPageMemoryCheck;
    Emit(state, kTemplateBeforeGraphic);
    return;
  }
  state->page_state = kAppPageGraphics;
  Emit(state, kTemplateBeforeGraphic);
  if (GetJobValue(state, kParamUseOverlay) != 0 && OverlayStartSwitch(state) != 0)
    Emit(state, kTemplateOverlayStart);
}

void EndApplicationPage(DeviceState* state, bool reset_counters) {
  FinishPage(state);
  EndPageHook(state);
  state->band_rect.top = state->band_rect.bottom = 0;
  state->page_state = kAppPageStart;
  // Pages sent whole pass true and stored pages pass false, so a stored page keeps its element
  // counts for the next one. Even with true, only download 0 or 5 clears them.
  const std::int32_t download = GetJobValue(state, kParamDownload);
  if (reset_counters && (download == 0 || download == 5))
    state->stored_element_count = state->element_count = 0;
  if (GetJobValue(state, kParamPrinterType) == 1010) ClearObjectTable(state);
}

void BeginFormPass(DeviceState* state) {
  SendMonitorRecord(state, kFormPassMonitorStart);
  // With several passes the page-start escapes go out on pass 1 only, not on pass 0; with a single
  // pass they go out on that one. This keeps them to once per label.
  if (state->pass_index == 1 || GetJobValue(state, kParamPassesRequired) <= 1) {
    SendUserEscape(state, kEscapePageStart);
    SendUserEscape(state, kEscapeAfterPageStart);
  }
  SendMonitorRecord(state, kMonitorPageStart);
  state->recall_counter = 0;
  // A form name the printer's command cannot carry recalls no form: the job fails.
  if (!Emit(state, kTemplateRecallStart)) MarkOutputFailed(state);
}

// Each case closes the state the application has just finished and chooses the next one; the
// application then asks for that state's elements. One call makes one move, and an invalid
// DeviceState makes none.
void StepApplicationPage(DeviceState* state) {
  if (!IsValidDeviceState(state)) return;
  switch (state->page_state) {
    case kAppPageStart:
      if (IsFormMode(state))
        StartFormLabel(state);
      else
        StartPage(state);
      break;
    case kAppPageClearMemory:
      ClearPrinterMemory(state, 2);
      state->after_memory_reset = 1;
      state->page_state = kAppPageGraphics;
      break;
    case kAppPageAnnounceVariables:
      // Without a table an ordinary page goes on without variables, while a form label below stops
      // in kAppPageNothing.
      if (AllocVariableTable(state))
        state->page_state = kAppPageStoreVariables;
      else
        BeginApplicationPage(state);
      break;
    case kAppPageStoreVariables:
      BeginApplicationPage(state);
      break;
    case kAppPageGraphics:
      EndGraphics(state);
      break;
    case kAppPageMemoryCheck:
      CheckMemory(state);
      break;
    case kAppPageStoredElements:
      if (IsPageStoredInPrinter(state))
        EndStoredElements(state);
      else
        EndPlainElements(state);
      break;
    case kAppPageElements:
      EndApplicationPage(state, false);
      break;
    case kAppFormAnnounceVariables:
      state->page_state = AllocVariableTable(state) ? kAppFormVariables : kAppPageNothing;
      break;
    case kAppFormVariables:
      // The definitions can go out only now, after the application has stored its records and slot
      // texts in the state just ended. The form's elements follow them.
      EmitVariableDefinitions(state);
      state->page_state = kAppFormElements;
      break;
    case kAppFormElements:
      EndFormPass(state);
      break;
    default:
      ClearPageState(state);
      break;
  }
}

// A call without payload moves the page machine on and answers how many elements the new state
// wants. A call with payload lists the current state's entries without moving, so the same list
// can be read again.
std::int32_t QueryWantedElements(DeviceState* state, CommandPayload& payload) {
  if (!IsOutputWriteOk(state)) return 0;
  if (!payload.bytes) {
    StepApplicationPage(state);
    InitElementDescriptor(state);
    // The step itself writes output and can mark the job failed, for example when a form recall is
    // refused, so the check is repeated before the list is built.
    if (!IsOutputWriteOk(state)) return 0;
  }
  WantedElement entries[kMaxWantedEntries];
  const std::int32_t count = ListWantedElements(state, entries);
  // The caller's room: the entries are written only as far as the record holds them.
  for (std::int32_t i = 0; i < count; ++i) {
    payload.PutI16(i * kWantedEntryBytes, entries[i].kind);
    payload.PutBytes(i * kWantedEntryBytes + 2, &entries[i].mode, 1);
  }
  return count;
}

// Empty rectangles with equal edges are accepted; reversed ones are refused before the held
// descriptor or the last-field offset changes.
std::int32_t SetElementDescriptor(DeviceState* state, CommandPayload& payload) {
  const std::int32_t length = payload.capacity;
  const Rect rect{payload.I16(kDescriptorRect), payload.I16(kDescriptorRect + 2),
                  payload.I16(kDescriptorRect + 4), payload.I16(kDescriptorRect + 6)};
  if (!payload.bytes || rect.top > rect.bottom || rect.left > rect.right) return 0;

  // The page's last field: the farthest edge along the feed, in the printer's direction.
  const std::int32_t width = GetJobValue(state, kParamPageWidth);
  const std::int32_t height = GetJobValue(state, kParamPageHeight);
  const std::int32_t orientation = EffectiveOrientation(state) & 3;
  if (GetJobValue(state, kParamTopDown) != 0) {
    // The orientation picks the edge that counts, and the mask keeps the index within 0 to 3. At
    // orientation 0 with height 1000, a top of 100 gives 900 and the largest value is kept.
    // Without top-down, a bottom of 300 gives 700 and the smallest is kept.
    const std::int32_t candidates[4] = {height - rect.top, rect.right, rect.bottom,
                                        width - rect.left};
    state->last_field_offset = std::max(state->last_field_offset, candidates[orientation]);
  } else {
    const std::int32_t candidates[4] = {height - rect.bottom, rect.left, rect.top,
                                        width - rect.right};
    state->last_field_offset = std::min(state->last_field_offset, candidates[orientation]);
  }

  payload.PutI16(kDescriptorReplyRect, rect.left);
  payload.PutI16(kDescriptorReplyRect + 2, rect.top);
  payload.PutI16(kDescriptorReplyRect + 4, rect.right);
  payload.PutI16(kDescriptorReplyRect + 6, rect.bottom);

  ElementDescriptor& held = state->element_descriptor;
  const std::int32_t element_id = payload.I16(kDescriptorElementId);
  const std::int32_t variable_id = payload.I16(kDescriptorVariableId);
  // The sequence number counts repeated descriptors of one element and variable: 0 for the first,
  // then 1, 2 and so on, and 0 again when either id changes. It must be worked out before
  // InitElementDescriptor, because held refers to the very descriptor that call resets.
  const std::int32_t sequence =
      element_id == held.element_id && variable_id == held.variable_id ? held.sequence + 1 : 0;
  const std::int32_t previous_element = held.element_id;
  const std::int32_t previous_variable = held.variable_id;
  InitElementDescriptor(state);
  held.previous_element_id = previous_element;
  held.previous_variable_id = previous_variable;
  held.rect = rect;
  held.element_id = element_id;
  held.variable_id = variable_id;
  held.download_flag = payload.I16(kDescriptorDownload);
  held.text_kind = payload.I16(kDescriptorTextKind);
  held.counter_step = payload.I16(kDescriptorCountStep);
  held.counter_count = payload.I16(kDescriptorCountNum);
  if (length >= kDescriptorWithDates)
    for (int i = 0; i < 3; ++i) held.date_offsets[i] = payload.I16(kDescriptorDateOffsets + 2 * i);
  if (length >= kDescriptorWithColor) {
    held.color = payload.I16(kDescriptorColor);
    held.side = payload.I16(kDescriptorSide);
  }
  held.rfid_format = payload.I16(kDescriptorRfidFormat);
  held.rfid_start = payload.I16(kDescriptorRfidStart);
  held.rfid_length = payload.I16(kDescriptorRfidLength);
  // A zero length means no RFID range, so start and length both become -1 whatever start the
  // application sent.
  if (held.rfid_length == 0) held.rfid_start = held.rfid_length = -1;
  held.rfid_field_type =
      length >= kDescriptorWithRfidType ? payload.I32(kDescriptorRfidFieldType) : 0;
  held.sequence = sequence;

  const bool drawing = IsDrawingState(state);
  // Kinds 303 and 307 answer the opposite of the other element kinds: 1 outside a drawing state
  // and 0 inside it. Lines and inverse areas are emitted here by the driver itself and answer 0
  // either way, as does an unknown kind.
  switch (payload.I16(kDescriptorKind)) {
    case 301:
    case 302:
    case 304:
    case 308:
    case 313:
    case 314:
    case 315:
      return drawing ? 1 : 0;
    case 303:
    case 307:
      return drawing ? 0 : 1;
    case kKindLine:
    case kKindInverse:
      if (drawing)
        EmitShapeElement(state,
                         payload.I16(kDescriptorKind) == kKindLine ? kShapeLine : kShapeInverse,
                         rect.left, rect.top, rect.right, rect.bottom, nullptr);
      return 0;
    default:
      return 0;
  }
}

// The application sends its variables twice. In the announce state they are only counted, up to
// kMaxAnnouncedVariables, and the payload is not looked at; in the store state each record is
// kept. Other states refuse the command.
std::int32_t AddVariable(DeviceState* state, CommandPayload& payload) {
  const std::int32_t page_state = state->page_state;
  if (page_state == kAppPageAnnounceVariables || page_state == kAppFormAnnounceVariables) {
    if (state->variables.announced >= kMaxAnnouncedVariables) return 0;
    ++state->variables.announced;
    return 1;
  }
  if (page_state != kAppPageStoreVariables && page_state != kAppFormVariables) return 0;
  if (!payload.Has(kVariableShortForm)) return 0;
  return StoreVariableRecord(state, payload.bytes, payload.capacity) ? 1 : 0;
}

// In the announce state the text is accepted but not kept, so the application must send it again
// in the store state.
std::int32_t SetVariableString(DeviceState* state, CommandPayload& payload) {
  const std::int32_t page_state = state->page_state;
  if (page_state == kAppPageAnnounceVariables || page_state == kAppFormAnnounceVariables) return 1;
  if (page_state != kAppPageStoreVariables && page_state != kAppFormVariables) return 0;
  if (!payload.Has(kSlotText)) return 0;
  // Read as unsigned, a length field of 0xFFFF is 65535 and not -1, so no negative count reaches
  // the bounds check or the copy of the text.
  const std::int32_t n = static_cast<std::uint16_t>(payload.I16(kSlotLength));
  // The text lies inside the record, whatever its length field claims.
  if (!payload.Fits(kSlotText, n)) return 0;
  return SetVariableSlotText(state, payload.I16(kSlotVariableId), payload.I16(kSlotNumber),
                             reinterpret_cast<const char*>(payload.bytes + kSlotText), n)
             ? 1
             : 0;
}

}  // namespace pella::driver
