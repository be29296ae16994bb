// The label application's commands that keep, change or answer records of the job: cut and
// batch, the export job, identification, overlay switches, RFID tag and field types, RFID data
// blocks, the EPC field table, the label-application block and the printer's web page.
//
// Records kept with the printer definition (overlay switches, RFID data blocks, the EPC field
// table) live as long as the job's DeviceState. Each kept block replaces and frees the one before
// it; when the new block cannot be allocated the slot stays empty and the command answers 0.
#pragma once

#include <cstdint>

#include "driver/commands/command_payload.h"
#include "driver/core/device_state.h"

namespace pella::driver {

// The overlay switches the application sent, read by the application page machine: the i16 at
// payload offset 2 (start) and 4 (end) of the last StoreOverlaySwitches; 1 before any.
std::int32_t OverlayStartSwitch(const DeviceState* state);
std::int32_t OverlayEndSwitch(const DeviceState* state);

// The printer port's IP address as ANSI text, through the spooler: the printer's port, the port
// monitor its description names, and that monitor's `IPAddress` value for the port. *length is
// the buffer's size in bytes and is lowered to the bytes written (terminator included); false
// when any step fails.
bool GetPortIpAddress(DeviceState* state, char* buffer, std::uint32_t* length);

// Command handlers; the dispatcher has checked each one's minimum payload length.
std::int32_t SetCutAndBatch(DeviceState* state, CommandPayload& payload);         // 6098
std::int32_t StoreExportJob(DeviceState* state, CommandPayload& payload);         // 6120
std::int32_t QueryIdentification(DeviceState* state, CommandPayload& payload);    // 6123
std::int32_t StoreOverlaySwitches(DeviceState* state, CommandPayload& payload);   // 6124
std::int32_t QueryRfidTagType(DeviceState* state, CommandPayload& payload);       // 6125
std::int32_t StoreRfidDataBlock(DeviceState* state, CommandPayload& payload);     // 6126
std::int32_t GetLabelAppInfoBlock(DeviceState* state, CommandPayload& payload);   // 6134
std::int32_t ReplaceDefinitionBlob(DeviceState* state, CommandPayload& payload);  // 6140
std::int32_t FindRfidFieldType(DeviceState* state, CommandPayload& payload);      // 6141
std::int32_t GetWebPageUrl(DeviceState* state, CommandPayload& payload);          // 6142

}  // namespace pella::driver
