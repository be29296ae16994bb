// The label application's variable table: rows on the DeviceState's private heap, the text
// slots the application replaces, and every text field terminated as it is stored.
#include "driver/core/variable_table.h"

#include <cstring>

#include "common/definitions/record_fields.h"
#include "win/base.h"

namespace pella::driver {
namespace {

constexpr int kVariableRowIdOffset = 9;  // i16, unaligned

// Fields that a row shows as slots 1-3 while the application has not replaced them.
constexpr VariableTextField kSlotFields[kVariableSlotCount] = {
    {0, 0}, kVariableDefault, kVariablePrefix, kVariableSuffix, {0, 0}};
constexpr VariableTextField kTextFields[] = {kVariableName,   kVariablePrompt, kVariableDefault,
                                             kVariablePrefix, kVariableSuffix, kVariableData};

unsigned char* RowAt(const DeviceState* state, std::int32_t index) {
  return state->variables.block + static_cast<std::size_t>(index) * kVariableRowBytes;
}

}  // namespace

bool AllocVariableTable(DeviceState* state) {
  // A table left from an earlier page or pass goes first; the count announced since stays.
  const std::int32_t announced = state->variables.announced;
  FreeVariableRecords(state);
  if (announced <= 0) return true;
  const std::size_t rows = static_cast<std::size_t>(announced);
  auto* block = static_cast<unsigned char*>(
      HeapAlloc(state->heap, HEAP_ZERO_MEMORY, rows * kVariableRowBytes));
  auto* slots = static_cast<VariableSlots*>(
      HeapAlloc(state->heap, HEAP_ZERO_MEMORY, rows * sizeof(VariableSlots)));
  if (!block || !slots) {
    if (block) HeapFree(state->heap, 0, block);
    if (slots) HeapFree(state->heap, 0, slots);
    state->variables.announced = 0;
    return false;
  }
  state->variables.block = block;
  state->variables.slots = slots;
  state->variables.announced = announced;
  state->variables.capacity = announced;
  state->variables.rows = 0;
  return true;
}

void FreeVariableRecords(DeviceState* state) {
  VariableTable& table = state->variables;
  if (table.slots) {
    for (std::int32_t i = 0; i < table.capacity; ++i)
      for (char* text : table.slots[i].text)
        if (text) HeapFree(state->heap, 0, text);
    HeapFree(state->heap, 0, table.slots);
  }
  if (table.block) HeapFree(state->heap, 0, table.block);
  table = VariableTable{};
}

bool StoreVariableRecord(DeviceState* state, const unsigned char* record, std::int32_t length) {
  VariableTable& table = state->variables;
  if (!table.block || table.rows >= table.capacity || !record || length < kVariableShortForm)
    return false;
  unsigned char* row = RowAt(state, table.rows);
  std::memset(row, 0, kVariableRowBytes);
  if (length >= kVariableLongForm) {
    std::memcpy(row, record, kVariableLongForm);
  } else {
    std::memcpy(row, record, kVariableShortForm);
    // The short form has no data text: its name stands in for it.
    std::memset(row + kVariableData.offset, 0, kVariableData.size);
    std::memcpy(row + kVariableData.offset, record + kVariableName.offset, kVariableName.size);
  }
  // A field that fills its whole size ends one byte early, so that no reader runs on into the
  // next field.
  for (const VariableTextField& field : kTextFields) row[field.offset + field.size - 1] = 0;
  // The date/time offset number behind the record: none yet.
  StoreU32(row + kVariableOffsetNumber, 0xFFFFFFFFu);
  table.current_row = row;
  ++table.rows;
  return true;
}

bool SetVariableSlotText(DeviceState* state, std::int32_t id, std::int32_t slot, const char* text,
                         std::int32_t n) {
  VariableTable& table = state->variables;
  if (slot < 0 || slot >= kVariableSlotCount || n < 0 || (n > 0 && !text) || !table.slots)
    return false;
  for (std::int32_t i = 0; i < table.rows; ++i) {
    if (LoadI16(RowAt(state, i) + kVariableRowIdOffset) != id) continue;
    auto* copy = static_cast<char*>(HeapAlloc(state->heap, 0, static_cast<std::size_t>(n) + 1));
    if (!copy) return false;
    if (n > 0) std::memcpy(copy, text, static_cast<std::size_t>(n));
    copy[n] = '\0';
    char*& current = table.slots[i].text[slot];
    if (current) HeapFree(state->heap, 0, current);
    current = copy;
    return true;
  }
  return false;
}

std::string_view VariableSlotTextAt(const DeviceState* state, std::int32_t index, int slot) {
  const VariableTable& table = state->variables;
  if (!table.block || index < 0 || index >= table.rows || slot < 0 || slot >= kVariableSlotCount)
    return {};
  if (table.slots && table.slots[index].text[slot]) return table.slots[index].text[slot];
  const VariableTextField field = kSlotFields[slot];
  if (field.size == 0) return {};
  const char* start = reinterpret_cast<const char*>(RowAt(state, index) + field.offset);
  return {start, strnlen(start, static_cast<std::size_t>(field.size))};
}

}  // namespace pella::driver
