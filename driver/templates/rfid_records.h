// The label application's RFID records as the driver reads them: the data slots of the printer
// definition (one RfidDataBlock each), the EPC field table, the fields of the read block, and the
// bit readers for the EPC header, filter and partition. Every record comes from the application, so
// each read is bounded by the block that holds it and by the longest template value; a record that
// does not fit reads as missing (the neutral result of its reader).
#pragma once

#include <cstdint>
#include <string_view>

namespace pella {
struct PrinterDefinition;
struct RfidDataSlot;
}  // namespace pella

namespace pella::driver {

// Fields of a stored RfidDataBlock.
constexpr int kRfidBlockTagId = 2;
constexpr int kRfidBlockFlag = 4;
constexpr int kRfidBlockOffset = 6;
constexpr int kRfidBlockLength = 8;
constexpr int kRfidBlockSize = 10;
constexpr int kRfidBlockLocked = 12;
constexpr int kRfidBlockRetryNum = 14;
constexpr int kRfidBlockFlags = 16;  // u32
constexpr int kRfidBlockData = 152;

// Fields of the RfidReadBlock: the store-field bits and the store format words behind them.
constexpr int kRfidReadStoreFields = 10;
constexpr int kRfidReadStoreFormats = 12;
constexpr int kRfidReadStoreFormatCount = 8;
// The store format when there is none.
constexpr std::int32_t kRfidNoStoreFormat = 128;

// One filled data slot: its header and its data bytes.
struct RfidRecord {
  const std::uint8_t* header = nullptr;  // null: the slot is empty or does not hold its data
  std::string_view data;
  explicit operator bool() const { return header != nullptr; }
  std::int32_t Field(int at) const;  // an i16 field of the header
  std::uint32_t Flags() const;       // RFIDFlags
};

// The slot's record: empty when the slot holds no block, its data length is negative, or the
// data runs past the block or is longer than a template value holds.
RfidRecord ReadRfidRecord(const RfidDataSlot& slot);
// The single slot of a kind bit 1, 2, 4 ... 128; empty for any other value.
RfidRecord SingleRfidRecord(const PrinterDefinition* definition, std::uint32_t kind);

// The EPC field table kept by the application (rows of field type, length and data offset).
constexpr int kEpcMaxFields = 7;
struct EpcFieldTable {
  const std::uint8_t* bytes = nullptr;  // null: no table
  std::uint32_t size = 0;
  std::int32_t Word(int at) const;                  // an i16 inside the table, 0 outside
  int Count() const;                                // the field count, 0..7
  std::int32_t EpcType() const;                     // 14 SGTIN, 15 SSCC
  std::int32_t RowField(int row, int field) const;  // field 0 type, 1 length, 2 data offset
  // The data of row i: from its offset to the next row's, or the end offset for the last row;
  // empty for a row outside 0..n-1 or bounds outside the table.
  std::string_view Data(int row) const;
  // The row (from 0) of the k-th field (k from 1) of a type, -1 when there is none.
  int Find(std::int32_t type, std::int32_t k) const;
};
EpcFieldTable ReadEpcFieldTable(const PrinterDefinition* definition);

// Bits counted from the most significant bit of the first byte.
// Copies `count` bits from `bit_offset` of the source (bits past source_bytes read as 0) to the
// start of the output, which must be cleared and hold (count + 7) / 8 bytes; right-aligned, the
// bits end at the low end of the last output byte.
void CopyBits(const std::uint8_t* source, std::int32_t source_bytes, std::int32_t bit_offset,
              std::int32_t count, std::uint8_t* output, bool right_align);
// Up to 8 bits at the offset as a number (bits past source_bytes read as 0).
std::int32_t ReadBits(const std::uint8_t* source, std::int32_t source_bytes,
                      std::int32_t bit_offset, std::int32_t count);
// The EPC header class: the top two bits of the first byte when they are not both 0 (0x40,
// 0x80, 0xC0), else the whole first byte; 0 for no bytes.
std::int32_t ReadPrefixCode(std::string_view epc);
// Filter (bits 8-10) and partition (bits 11-13) of an EPC whose header is 0x30-0x3F; false for
// any other EPC or one shorter than two bytes.
bool ReadEpcFilterPartition(std::string_view epc, std::int32_t* partition, std::int32_t* filter);
// base to the power exponent by repeated multiplication (wrapping at 32 bits); 1 for an
// exponent of 0 or below.
std::int32_t IntPower(std::int32_t base, std::int32_t exponent);

}  // namespace pella::driver
