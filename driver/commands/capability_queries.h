// The label application's capability and setting queries: each reads the printer's
// capabilities, constants and job settings and writes its fixed answer record into the payload
// (only where the payload holds the field). The dispatcher has checked the minimum length; each
// returns the command's result (1 unless stated).
#pragma once

#include <cstdint>

#include "driver/commands/command_payload.h"
#include "driver/core/device_state.h"

namespace pella::driver {

std::int32_t QueryIncrementCaps(DeviceState* state, CommandPayload& payload);  // 2
std::int32_t QueryCutterCaps(DeviceState* state, CommandPayload& payload);     // 3
std::int32_t QueryDrawMode(DeviceState* state, CommandPayload& payload);       // 4
// The number of format tables; with a payload their 52-byte records from offset 0.
std::int32_t ListDefinitionRecords(DeviceState* state, CommandPayload& payload);  // 5
std::int32_t QueryFontCaps(DeviceState* state, CommandPayload& payload);          // 6
// -1 for a name no font has; a payload of 128 bytes or more gets the long answer.
std::int32_t QueryFontByName(DeviceState* state, CommandPayload& payload);   // 7
std::int32_t QueryBarcodeCaps(DeviceState* state, CommandPayload& payload);  // 8
// -1 for an id without entry (or a two-dimensional entry of no two-dimensional kind); a
// payload of 436 bytes or more also gets the rows of 25 module widths.
std::int32_t QueryBarcodeCapabilities(DeviceState* state, CommandPayload& payload);  // 9
std::int32_t QueryBoxCaps(DeviceState* state, CommandPayload& payload);              // 10
std::int32_t QueryLineCaps(DeviceState* state, CommandPayload& payload);             // 11
std::int32_t QueryInverseCaps(DeviceState* state, CommandPayload& payload);          // 12
std::int32_t QueryGraphicCaps(DeviceState* state, CommandPayload& payload);          // 13
std::int32_t QueryClockCaps(DeviceState* state, CommandPayload& payload);            // 14
// The number of pictures (0 without payload); their names in 16-byte slots from offset 0.
std::int32_t ListTimePictures(DeviceState* state, CommandPayload& payload);           // 15
std::int32_t ListDatePictures(DeviceState* state, CommandPayload& payload);           // 16
std::int32_t QueryEllipseCaps(DeviceState* state, CommandPayload& payload);           // 17
std::int32_t QueryMemoryCardCaps(DeviceState* state, CommandPayload& payload);        // 6099
std::int32_t QueryMemoryCardExpansions(DeviceState* state, CommandPayload& payload);  // 6112
std::int32_t QueryCopyCaps(DeviceState* state, CommandPayload& payload);              // 6117
// Kind, value, field distance, unit and (for choice settings) the choice text of a setting.
std::int32_t DescribeSetting(DeviceState* state, CommandPayload& payload);  // 6127
// The row count; rows of 26 bytes are written only with a payload.
std::int32_t ListCutterOptions(DeviceState* state, CommandPayload& payload);     // 6132
std::int32_t QueryPrinterLanguage(DeviceState* state, CommandPayload& payload);  // 6133
std::int32_t GetColorSelections(DeviceState* state, CommandPayload& payload);    // 6135
// 0 unless the payload length is exactly 134.
std::int32_t QueryPdf417Support(DeviceState* state, CommandPayload& payload);  // 6139

}  // namespace pella::driver
