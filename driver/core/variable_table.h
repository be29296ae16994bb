// The label application's variable table: rows of VariableRecords as the application sends
// them, each kept in a 408-byte row, with the text slots the application may replace. The page
// protocol fills it, the element code and the template functions read it.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/core/device_state.h"

namespace pella::driver {

// Bytes of one row and of the two forms of the record the application sends.
constexpr int kVariableRowBytes = 408;
constexpr int kVariableShortForm = 235;
constexpr int kVariableLongForm = 363;

// Text fields of the record: offset and size. Each is kept terminated in the row.
struct VariableTextField {
  int offset;
  int size;
};
constexpr VariableTextField kVariableName = {11, 32};
constexpr VariableTextField kVariableDefault = {43, 32};  // slot 1
constexpr VariableTextField kVariablePrompt = {75, 32};
constexpr VariableTextField kVariablePrefix = {107, 32};  // slot 2
constexpr VariableTextField kVariableSuffix = {139, 34};  // slot 3
constexpr VariableTextField kVariableData = {177, 128};
// Behind the record in the row: the i32 date/time offset number, -1 until numbered.
constexpr int kVariableOffsetNumber = 404;

// A zeroed table of `announced` rows; true also when nothing is announced (no table then).
// False without memory. The stored count starts at 0.
bool AllocVariableTable(DeviceState* state);
// Frees the slot blocks and the table; every count becomes 0.
void FreeVariableRecords(DeviceState* state);
// Stores the next row from a record of `length` bytes (at least the short form): the short
// form's first 235 bytes with its name also as the data text, or the long form's first 363;
// every text field is terminated inside its size. False when the table is full or the record
// too short.
bool StoreVariableRecord(DeviceState* state, const unsigned char* record, std::int32_t length);
// Gives slot `slot` of the first row with the id a copy of the n bytes, terminated. False for
// no such row, a slot outside 0-4, or no memory (the slot keeps its text then).
bool SetVariableSlotText(DeviceState* state, std::int32_t id, std::int32_t slot, const char* text,
                         std::int32_t n);
// The current text of a slot of row `index`; empty outside the table.
std::string_view VariableSlotTextAt(const DeviceState* state, std::int32_t index, int slot);

}  // namespace pella::driver
