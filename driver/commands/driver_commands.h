// The label application's driver commands: the records that arrive through the PASSTHROUGH
// escape of a job the application prepared, their checks, and the dispatch of each command code
// to its handler with the result written back into the record.
//
// A record is a u16 size (header included), an i16 command code and an i16 result, then the
// payload, which begins with its own u16 length word. A payload exists only from record size 8;
// a handler sees min(length word, size - 6) bytes of it and nothing beyond.
#pragma once

#include <cstdint>

#include "driver/commands/command_payload.h"
#include "driver/core/device_state.h"

namespace pella::driver {

constexpr std::int32_t kRecordHeaderBytes = 6;
constexpr std::int32_t kRecordResultOffset = 4;

// The payload of a record of `size` bytes (size word already checked against the buffer):
// none below size 8 or for a length word below 2.
CommandPayload PayloadOfRecord(std::uint8_t* record, std::int32_t size);

// A command of the table: its code, its minimum payload length (0: none), and what a payload
// that is missing or shorter gives.
struct CommandEntry {
  std::int16_t code;
  std::int16_t min_length;
  std::int16_t short_result;
  std::int32_t (*run)(DeviceState* state, CommandPayload& payload);
};
// The entry of a code, or null for a code the driver does not know.
const CommandEntry* FindCommand(std::int32_t code);
// Every entry, for the tests and the host.
const CommandEntry* CommandTable(std::int32_t* count);

// Runs one command: -1 outside an application job or once the job's output has failed (the
// command then does nothing), 0 for an unknown code, the handler's result otherwise (the short
// result when the payload is missing or below the minimum).
std::int32_t DispatchDriverCommand(DeviceState* state, std::int32_t code, CommandPayload payload);

// PASSTHROUGH of an application job: checks the record of cjIn bytes, copies it to the output
// buffer (or to a heap copy without one), runs it and writes the result's low 16 bits into the
// record. -1 for a refused record (cjIn below 6, size word above cjIn, cjOut not cjIn, no
// memory); a size word below 8 runs the command without payload; 1 for a negative code (nothing
// runs); otherwise 0 when the result is 0, else the record size (0x7FFF above it).
std::int32_t RunCommandRecord(DeviceState* state, std::uint32_t in_size, const void* in,
                              std::uint32_t out_size, void* out);

// PASSTHROUGH of any other job: a u16 count and that many bytes written straight to the
// spooler. -1 when cjIn is below 2 or the count claims more than follows; 0 for a count of 0 or
// a failed write (the job's output is then marked failed); else the bytes written. The job is
// marked raw (the page machine sends no page of its own) once the count has been checked.
std::int32_t RunRawPassThrough(DeviceState* state, std::uint32_t in_size, const void* in);

}  // namespace pella::driver
