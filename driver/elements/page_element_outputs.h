// The element outputs the page machine drives at fixed points of a page: the RFID encoding and
// its read-back, the EPC fields and font downloads. This driver sends none of the RFID ones yet: those
// entries send nothing and find no RFID tag type and no EPC partition; a font download is
// reported while the label application's download runs. An
// output that gains its own file takes its entry from here and declares it in that file's header.
#pragma once

#include <cstdint>

namespace pella::driver {

struct DeviceState;

// RFID: the whole encoding of a page pass, the read-back commands, and RFIDInfo from the tag
// type of an id (false when the definition has no such type).
void EmitRfidEncoding(DeviceState* state);
void EmitRfidReadBack(DeviceState* state);
bool SetRfidInfoParam(DeviceState* state, std::int32_t tag_id);
// Filter and partition of an EPC whose header is 0x30-0x3F; false for any other EPC.
bool ReadEpcFilterPartition(const unsigned char* epc, std::int32_t* partition,
                            std::int32_t* filter);

// A font download is running (its phase is not idle).
bool IsFontDownloadInProgress(const DeviceState* state);

}  // namespace pella::driver
