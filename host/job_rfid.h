// The job file's `rfid` item: the records the label application sends for a label with an RFID
// inlay, built from readable fields. One item on a page becomes, in this order, the RFID job block
// (driver command 6136), the read block (6138), the EPC field table (6140) and one data block
// (6126) per tag field:
//
//   { "rfid": {
//       "ID": 3, "RetryNum": 2,                          defaults of the job and every block
//       "job": { "offset": 0, "RFIDFlags": 0, "TagsToStop": 0 },
//       "blocks": [ { "offset": 2, "hex": "3034257BF7194E4000001A85" },
//                   { "offset": 3, "text": "ABCD", "Locked": true },
//                   { "kind": 1, "text": "user field" } ],
//       "read": [ { "kind": 1, "format": 0 } ],
//       "epc": { "type": 14, "fields": [ { "type": 2, "text": "5" },
//                                        { "type": 7, "text": "0614141", "length": 24 } ] } } }
//
// A block is an indexed slot (its `offset`, 0 to 129, is the slot and the tag's block offset) or,
// with `kind` (1, 2, 4 ... 128), the single slot of that field bit. `ID` (the tag type), `Flag`,
// `Size` (the data length when left out), `Locked`, `RetryNum` and `RFIDFlags` go into its header.
// The read block lists the fields whose data the printer reads back and stores, each with its
// store format. The EPC field table gives the EPC type (14 SGTIN, 15 SSCC) and its fields in
// order: a field type, its data and its length (the data's bytes when left out).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "host/job_file.h"

namespace pella::host {

// The driver commands an rfid item sends.
enum RfidRecordCode : std::int32_t {
  kRecordRfidDataBlock = 6126,
  kRecordRfidJobBlock = 6136,
  kRecordRfidReadBlock = 6138,
  kRecordEpcFieldTable = 6140,
};

inline bool IsRfidRecord(std::int32_t code) {
  return code == kRecordRfidDataBlock || code == kRecordRfidJobBlock ||
         code == kRecordRfidReadBlock || code == kRecordEpcFieldTable;
}

// Record sizes and limits the driver holds the records to.
constexpr std::size_t kRfidDataHeaderBytes = 153;  // data block header; the data starts at 152
constexpr std::size_t kRfidDataAt = 152;
constexpr std::size_t kRfidJobBlockBytes = 144;
constexpr std::size_t kRfidReadBlockBytes = 140;
constexpr std::size_t kEpcTableMinBytes = 323;  // the shortest EPC field table the driver takes
constexpr std::int32_t kRfidIndexedSlots = 130;
constexpr std::size_t kEpcMaxFields = 7;
// A tag field's data and an EPC table's data end within the 5400 bytes a template value holds.
constexpr std::size_t kRfidMaxDataBytes = 5400 - kRfidDataAt;
constexpr std::size_t kEpcMaxDataEnd = 5400;

// One data block: an indexed slot (kind 0) or the single slot of a field bit.
struct RfidBlockFields {
  std::uint32_t kind = 0;          // field bit 1, 2, 4 ... 128; 0 for an indexed slot
  std::int32_t offset = 0;         // block offset on the tag; the indexed slot
  std::int32_t id = 0;             // tag type id
  std::int32_t flag = 0;           // `Flag`
  std::int32_t size = -1;          // `Size`; -1 for the data's length
  std::int32_t locked = 0;         // `Locked`: 1 to lock the block after writing
  std::int32_t retries = 0;        // `RetryNum`
  std::uint32_t flags = 0;         // `RFIDFlags`
  std::vector<std::uint8_t> data;  // what goes into the tag
};

// The job block: the settings of every RFID label of the job.
struct RfidJobFields {
  std::int32_t id = 0;            // tag type id
  std::int32_t offset = 0;        // the tag offset the encoding starts at
  std::int32_t retries = 0;       // `RetryNum`
  std::uint32_t flags = 0;        // `RFIDFlags`
  std::int32_t tags_to_stop = 0;  // `TagsToStop`
};

// The read block: the fields read back and stored, and the store format of each.
struct RfidReadFields {
  std::uint16_t store_bits = 0;  // bit k: the field of kind bit 1 << k is stored
  std::int16_t formats[8] = {};  // format of the field of bit k
};

struct EpcField {
  std::int32_t type = 0;           // field type (2: the partition)
  std::int32_t length = 0;         // the field's length as the application counts it
  std::vector<std::uint8_t> data;  // its data
};

struct EpcTableFields {
  std::int32_t type = 0;  // EPC type: 14 SGTIN, 15 SSCC
  std::vector<EpcField> fields;
};

// The payloads, each with its own length word first. A data block's length word is its header
// size (153) and its data and one zero byte follow at 152; the EPC field table's bytes behind its
// length word run on for the end offset of its data, as the driver copies them.
std::vector<std::uint8_t> RfidDataBlockPayload(const RfidBlockFields& block);
std::vector<std::uint8_t> RfidJobBlockPayload(const RfidJobFields& job);
std::vector<std::uint8_t> RfidReadBlockPayload(const RfidReadFields& read);
std::vector<std::uint8_t> EpcFieldTablePayload(const EpcTableFields& table);

// Parses an rfid item (the object under "rfid") and appends its records as command items; false
// with a message naming the key at fault ("pages[0].draw[1].rfid.blocks[2].hex: ...").
bool ParseRfidItem(const nlohmann::ordered_json& rfid, const std::string& where,
                   std::vector<DrawItem>* items, std::string* error);

}  // namespace pella::host
