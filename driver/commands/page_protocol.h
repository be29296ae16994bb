// The label application's page protocol: in an application job the application walks each page
// itself. Command 6094 steps the application page machine and lists the element kinds wanted
// next, 6095 describes the element drawn next (the ElementDescriptor), 6121 and 6144 declare the
// label's variables.
//
//   state  what happens at a step                                          next
//   1      form mode: job header (once), BeginFormPass                     9
//          printer variables: FreeVariableRecords                          3
//          otherwise BeginApplicationPage                                  5, 6 or 7
//   2      printer memory cleared (reason 2)                               5
//   3      variables announced: AllocVariableTable                         4 (no memory: page)
//   4      variables stored: BeginApplicationPage                          5, 6 or 7
//   5      graphics drawn: AfterGraphic (out of memory: reported)          6, 7, or page end
//   6      page graphics checked against printer memory                    2, 7 or 8
//   7      stored page: the stored elements, OverlayEnd                    6 or 8
//          plain page: elements first: BeforeGraphic, else page end        5 or 1
//   8      page end                                                        1
//   9      form: variables announced: AllocVariableTable                   10 (no memory: 0)
//   10     form: variable definitions (RecallVariable)                     11
//   11     form: RecallEnd; another pass, or done                          10 or 1
//   other  nothing to print                                                0
#pragma once

#include <cstdint>

#include "driver/commands/command_payload.h"
#include "driver/core/device_state.h"

namespace pella::driver {

// States of the application page machine (PageState, shared with the engine's page machine).
enum ApplicationPageState : std::int32_t {
  kAppPageNothing = 0,
  kAppPageStart = 1,
  kAppPageClearMemory = 2,
  kAppPageAnnounceVariables = 3,
  kAppPageStoreVariables = 4,
  kAppPageGraphics = 5,
  kAppPageMemoryCheck = 6,
  kAppPageStoredElements = 7,
  kAppPageElements = 8,
  kAppFormAnnounceVariables = 9,
  kAppFormVariables = 10,
  kAppFormElements = 11,
};

// Element kinds of the label application.
enum ApplicationElementKind : std::int16_t {
  kKindMemoryReset = 300,
  kKindLine = 305,
  kKindInverse = 306,
  kKindPromptedVariable = 310,
  kKindCounterVariable = 316,
  kKindDateTimeVariable = 317,
  kKindFieldVariable = 318,
  kKindExpressionVariable = 321,
};

// One wanted-element entry: an element kind and how it is drawn (1, 2 or 3).
struct WantedElement {
  std::int16_t kind;
  std::uint8_t mode;
};
constexpr int kWantedEntryBytes = 3;
constexpr int kMaxWantedEntries = 9;
// Announced variables a page may hold: the printer numbers them with three digits.
constexpr std::int32_t kMaxAnnouncedVariables = 999;

// ---- The commands ----
// 6094: 0 once output has failed. Without payload the machine steps and the descriptor is
// reset first; the entries of the state are written into a payload (three bytes each, as far
// as they fit). Returns the number of entries.
std::int32_t QueryWantedElements(DeviceState* state, CommandPayload& payload);
// 6095: 1 when the described element may be drawn now; 0 for an inverted rectangle, a line or
// inverse area (drawn here) and kinds not wanted in this state.
std::int32_t SetElementDescriptor(DeviceState* state, CommandPayload& payload);
// 6121: 1 when the variable was counted (states 3, 9) or stored (4, 10), else 0.
std::int32_t AddVariable(DeviceState* state, CommandPayload& payload);
// 6144: 1 when the slot text was stored (states 4, 10) or is not wanted (3, 9), else 0.
std::int32_t SetVariableString(DeviceState* state, CommandPayload& payload);

// ---- The machine ----
void StepApplicationPage(DeviceState* state);
void BeginApplicationPage(DeviceState* state);
void EndApplicationPage(DeviceState* state, bool reset_counters);
void BeginFormPass(DeviceState* state);
// The wanted entries of the current state into `entries` (room for kMaxWantedEntries, or
// null); returns their number.
std::int32_t ListWantedElements(DeviceState* state, WantedElement* entries);
std::int32_t ListWantedVariableKinds(DeviceState* state, WantedElement* entries);
// The low 16 bits of SendVariables, with bit 0 also set while exporting to a form.
std::int32_t VariableKindMask(DeviceState* state);
bool IsDrawMode3Download5(DeviceState* state);

}  // namespace pella::driver
