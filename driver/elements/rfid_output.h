// RFID output of a page pass: the tag encoding written from the label application's RFID data
// slots (RFIDStart, the blocks merged into as few writes as the printer allows, RFIDEnd) and the
// read-back commands (RFIDReadData, RFIDReadStore), and the RFIDInfo parameter of a tag type.
#pragma once

#include <cstdint>

namespace pella {
struct RfidTagType;
}

namespace pella::driver {

struct DeviceState;
struct RfidRecord;

// The first of the definition's tag types with this id; null when there is none.
const RfidTagType* FindRfidTagType(const DeviceState* state, std::int32_t tag_id);
// The BlockSize of the tag type with this id, 0 when there is none.
std::int32_t RfidTagBlockSize(const DeviceState* state, std::int32_t tag_id);
// RFIDInfo = the Flags of the tag type with this id; false (nothing set) when there is none.
bool SetRfidInfoParam(DeviceState* state, std::int32_t tag_id);
// The job's RFID settings on a text or barcode element: Size, RetryNum, RFIDFlags and TagsToStop
// from the RfidJobBlock, RFIDInfo and RFIDBlockSize from its tag type. Nothing without a block.
void SetElementRfidJobParams(DeviceState* state);
// The element parameters of one data block: RetryNum, Size, ID, Flag, offset, Locked, RFIDFlags.
void SetRfidRecordParams(DeviceState* state, const RfidRecord& record);
// Writes (or, on a later pass of a multi-pass page, queues) one block with the element data set:
// RFIDBlockExp in an export that asks for it (the flags' bit 0x100), else RFIDBlock and RFIDBlock2.
// False when the printer's write command, written at once, left the data out (a write the
// printer does not take): the caller refuses the tag's encoding.
bool EmitRfidBlock(DeviceState* state, std::uint32_t rfid_flags);
// The whole RFID encoding of a page pass; frees the indexed data slots after the page's last pass.
// Each block's data is written whole, over as many of the tag's blocks as it needs; blocks that
// would overlap, run past the tag, or that the printer's write leaves out fail the job's output
// (nothing of the tag is written then, or the output stops) with the reason in the diagnostics.
void EmitRfidEncoding(DeviceState* state);
// The read-back commands: RFIDReadData for what the page's RFID texts asked for, RFIDReadStore for
// the fields the application stores.
void EmitRfidReadBack(DeviceState* state);

}  // namespace pella::driver
