// Template functions for RFID and EPC: the data, lengths and lock flags of the application's
// RFID data slots, the fields of its EPC field table, the bit lengths of the parts of an SGTIN
// or SSCC EPC by its partition, the field separators and lock masks of SATO RFID commands, and
// the read-back store formats. Also the RFID record readers and EPC bit readers that the RFID
// output and the page set-up share (rfid_records.h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/templates/rfid_records.h"
#include "driver/templates/template_functions.h"
#include "driver/templates/template_lexer.h"

namespace pella::driver {

std::int32_t RfidRecord::Field(int at) const {
  return header ? LoadI16(header + at) : 0;
}

std::uint32_t RfidRecord::Flags() const {
  return header ? LoadU32(header + kRfidBlockFlags) : 0;
}

RfidRecord ReadRfidRecord(const RfidDataSlot& slot) {
  if (!slot.data || slot.size < static_cast<std::uint32_t>(kRfidBlockData)) return {};
  const std::int32_t length = LoadI16(slot.data + kRfidBlockLength);
  if (length < 0 || length >= tmpl::kMaxValueBytes ||
      static_cast<std::uint32_t>(length) > slot.size - kRfidBlockData)
    return {};
  return {slot.data, std::string_view(reinterpret_cast<const char*>(slot.data + kRfidBlockData),
                                      static_cast<std::size_t>(length))};
}

RfidRecord SingleRfidRecord(const PrinterDefinition* definition, std::uint32_t kind) {
  if (!definition) return {};
  for (int i = 0; i < kRfidSingleSlots; ++i)
    if (kind == (1u << i)) return ReadRfidRecord(definition->rfid_single[i]);
  return {};
}

namespace {

constexpr int kEpcRowForm = 2;
constexpr int kEpcType = 4;
constexpr int kEpcCount = 6;
constexpr int kEpcRows = 8;

}  // namespace

std::int32_t EpcFieldTable::Word(int at) const {
  if (!bytes || at < 0 || static_cast<std::uint32_t>(at) + 2 > size) return 0;
  return LoadI16(bytes + at);
}

int EpcFieldTable::Count() const {
  return std::clamp<std::int32_t>(Word(kEpcCount), 0, kEpcMaxFields);
}

std::int32_t EpcFieldTable::EpcType() const {
  return Word(kEpcType);
}

std::int32_t EpcFieldTable::RowField(int row, int field) const {
  const int row_bytes = Word(kEpcRowForm) == 1 ? 6 : 8;
  return Word(kEpcRows + row * row_bytes + 2 * field);
}

std::string_view EpcFieldTable::Data(int row) const {
  const int n = Count();
  if (!bytes || row < 0 || row >= n) return {};
  const int row_bytes = Word(kEpcRowForm) == 1 ? 6 : 8;
  const std::int32_t start = RowField(row, 2);
  const std::int32_t end =
      row + 1 < n ? RowField(row + 1, 2) : Word(kEpcRows + kEpcMaxFields * row_bytes);
  if (start < 0 || end < start || static_cast<std::uint32_t>(end) > size ||
      end - start >= tmpl::kMaxValueBytes)
    return {};
  return {reinterpret_cast<const char*>(bytes + start), static_cast<std::size_t>(end - start)};
}

int EpcFieldTable::Find(std::int32_t type, std::int32_t k) const {
  if (k < 1) return -1;
  for (int row = 0, n = Count(); row < n; ++row)
    if (RowField(row, 0) == type && --k == 0) return row;
  return -1;
}

EpcFieldTable ReadEpcFieldTable(const PrinterDefinition* definition) {
  if (!definition || !definition->epc_field_table.data) return {};
  return {definition->epc_field_table.data, definition->epc_field_table.size};
}

namespace {

int BitAt(const std::uint8_t* source, std::int32_t source_bytes, std::int64_t bit) {
  if (bit < 0 || bit / 8 >= source_bytes) return 0;
  return (source[bit / 8] >> (7 - bit % 8)) & 1;
}

}  // namespace

void CopyBits(const std::uint8_t* source, std::int32_t source_bytes, std::int32_t bit_offset,
              std::int32_t count, std::uint8_t* output, bool right_align) {
  if (!output || count <= 0) return;
  const std::int32_t shift = right_align ? (8 - count % 8) % 8 : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!BitAt(source, source_bytes, static_cast<std::int64_t>(bit_offset) + i)) continue;
    const std::int32_t to = i + shift;
    output[to / 8] |= static_cast<std::uint8_t>(0x80 >> (to % 8));
  }
}

std::int32_t ReadBits(const std::uint8_t* source, std::int32_t source_bytes,
                      std::int32_t bit_offset, std::int32_t count) {
  std::int32_t value = 0;
  for (std::int32_t i = 0; i < std::clamp(count, 0, 8); ++i)
    value = value << 1 | BitAt(source, source_bytes, static_cast<std::int64_t>(bit_offset) + i);
  return value;
}

std::int32_t ReadPrefixCode(std::string_view epc) {
  if (epc.empty()) return 0;
  const auto first = static_cast<std::uint8_t>(epc[0]);
  return (first & 0xC0) != 0 ? first & 0xC0 : first;
}

bool ReadEpcFilterPartition(std::string_view epc, std::int32_t* partition, std::int32_t* filter) {
  if (epc.size() < 2 || (static_cast<std::uint8_t>(epc[0]) & 0xF0) != 0x30) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(epc.data());
  if (filter) *filter = ReadBits(bytes, 2, 8, 3);
  if (partition) *partition = ReadBits(bytes, 2, 11, 3);
  return true;
}

std::int32_t IntPower(std::int32_t base, std::int32_t exponent) {
  std::uint32_t result = 1;
  for (std::int32_t i = 0; i < exponent; ++i) result *= static_cast<std::uint32_t>(base);
  return static_cast<std::int32_t>(result);
}

}  // namespace pella::driver

namespace pella::tmpl {
namespace {

using driver::EpcFieldTable;
using driver::RfidRecord;

// EPC types of the table and the parts CalcEpcLen is asked for.
constexpr std::int32_t kEpcSgtin = 14;
constexpr std::int32_t kEpcSscc = 15;
constexpr std::int32_t kPartCompanyPrefix = 7;
constexpr std::int32_t kPartItemReference = 8;
constexpr std::int32_t kPartSerialReference = 9;
// The EPC field type that holds the partition.
constexpr std::int32_t kEpcPartitionField = 2;

// A partition row of the GS1 tables: company prefix bits and the other part's bits.
struct EpcPartitionRow {
  std::int16_t partition;
  std::int16_t company_prefix_bits;
  std::int16_t other_bits;
};
// SGTIN-96: the item reference; SSCC-96: the serial reference.
constexpr std::array<EpcPartitionRow, 7> kSgtinPartitions = {
    {{0, 40, 4}, {1, 37, 7}, {2, 34, 10}, {3, 30, 14}, {4, 27, 17}, {5, 24, 20}, {6, 20, 24}}};
constexpr std::array<EpcPartitionRow, 7> kSsccPartitions = {
    {{0, 40, 18}, {1, 37, 21}, {2, 34, 24}, {3, 30, 28}, {4, 27, 31}, {5, 24, 34}, {6, 20, 38}}};

const EpcPartitionRow* FindPartition(const std::array<EpcPartitionRow, 7>& table,
                                     std::int32_t partition) {
  for (const EpcPartitionRow& row : table)
    if (row.partition == partition) return &row;
  return nullptr;
}

// The bits (or, with digits, the decimal digits) of a part of the EPC by its partition.
std::int32_t EpcPartLength(std::int32_t epc_type, std::int32_t part, std::int32_t partition,
                           std::int32_t digits) {
  const EpcPartitionRow* row = nullptr;
  bool sscc = epc_type == kEpcSscc;
  if (epc_type == kEpcSgtin) {
    row = FindPartition(kSgtinPartitions, partition);
    if (!row) {
      row = FindPartition(kSsccPartitions, partition);
      sscc = true;
    }
  } else if (sscc) {
    row = FindPartition(kSsccPartitions, partition);
  }
  if (!row) return 0;
  std::int32_t bits = 0;
  if (part == kPartCompanyPrefix)
    bits = row->company_prefix_bits;
  else if (part == (sscc ? kPartSerialReference : kPartItemReference))
    bits = row->other_bits;
  return digits != 0 ? bits * 10000 / 33219 : bits;
}

RfidRecord SingleRecord(const TemplateCall* call, std::int32_t bit) {
  return driver::SingleRfidRecord(call->state->definition, static_cast<std::uint32_t>(bit));
}

bool IsLocked(const RfidRecord& record) {
  return record && record.Field(driver::kRfidBlockLocked) != 0;
}

EpcFieldTable EpcTable(const TemplateCall* call) {
  return driver::ReadEpcFieldTable(call->state->definition);
}

void SetText(TemplateCall* call, std::string_view text) {
  SetStringValue(call->parser, call->result, text.data(), static_cast<int>(text.size()));
}

// CalcEpcLen's lookup once the partition is known; digits unchanged without a table.
void SetEpcLength(TemplateCall* call, std::int32_t part, std::int32_t partition,
                  std::int32_t digits) {
  const EpcFieldTable table = EpcTable(call);
  SetNumberValue(call->result,
                 table.bytes ? EpcPartLength(table.EpcType(), part, partition, digits) : digits);
}

// GetEpcFieldType and GetEpcFieldLen: a field (0 type, 1 length) of the row given by the first
// argument, 0 for a row outside the table; without a table the argument stays the result.
void SetEpcRowField(TemplateCall* call, int field) {
  const EpcFieldTable table = EpcTable(call);
  const std::int32_t i = call->Number(0);
  if (!table.bytes) return;
  SetNumberValue(call->result, i >= 0 && i < table.Count() ? table.RowField(i, field) : 0);
}

// FindEpcField: the k-th field of the type given by the first argument, numbered from 1 (0 for
// none); without a table the argument stays the result.
void SetEpcFieldNumber(TemplateCall* call, std::int32_t k) {
  const EpcFieldTable table = EpcTable(call);
  if (!table.bytes) return;
  SetNumberValue(call->result, table.Find(call->Number(0), k) + 1);
}

// The format of a field among the fields the read-back stores (see RfidReadStoreFieldFormat).
constexpr std::int32_t kStoreFormatsRead = 17;
std::int32_t RfidReadStoreFormat(const DeviceState* state, std::uint32_t n) {
  const unsigned char* block = state->rfid_read;
  const std::uint32_t fields = LoadU16(block + driver::kRfidReadStoreFields);
  if (fields == 0) return driver::kRfidNoStoreFormat;
  std::int32_t r = -1;
  for (int p = 0; p < 32 && (std::uint64_t{1} << p) <= n; ++p)
    if (fields >> p & 1) ++r;
  // r = -1 reads the store-field bits themselves; the template reads up to the seventeenth
  // format word, all inside the 140-byte block.
  if (r >= kStoreFormatsRead) return driver::kRfidNoStoreFormat;
  return LoadI16(block + driver::kRfidReadStoreFormats + 2 * r);
}

}  // namespace

void EvalRfField(TemplateCall* call) {
  const RfidRecord record = SingleRecord(call, call->Number(0));
  SetText(call, record.data);
}

void EvalRfFldLen(TemplateCall* call) {
  const RfidRecord record = SingleRecord(call, call->Number(0));
  SetNumberValue(call->result, record ? static_cast<std::int32_t>(record.data.size()) : -1);
}

void EvalRfFldLock(TemplateCall* call) {
  const RfidRecord record = SingleRecord(call, call->Number(0));
  SetNumberValue(call->result, record.Field(driver::kRfidBlockLocked));
}

void EvalRfFldSize(TemplateCall* call) {
  constexpr int kMaxFieldTypes = 10;
  const PrinterDefinition* d = call->state->definition;
  const std::int32_t id = call->Number(0);
  std::int32_t size = 0;
  const int count =
      d && d->rfid_field_types ? std::min(d->rfid_field_type_count, kMaxFieldTypes) : 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* type = d->rfid_field_types[i].bytes;
    if (LoadI32(type + kRfidFieldTypeId) == id)
      size = LoadI16(type + kRfidFieldBlocksCount) * LoadI16(type + kRfidFieldBlockSize);
  }
  SetNumberValue(call->result, size);
}

void EvalSatoRfidLockMask(TemplateCall* call) {
  const PrinterDefinition* d = call->state->definition;
  std::int32_t mask = 0;
  for (auto [bit, weight] : {std::pair{1, 10000}, {16, 1000}, {8, 100}, {4, 10}})
    if (IsLocked(SingleRecord(call, bit))) mask += weight;
  if (d && IsLocked(driver::ReadRfidRecord(d->rfid_data[1]))) mask += 1;
  SetNumberValue(call->result, mask);
}

void EvalSatoRfidComma(TemplateCall* call) {
  // SATO commands write the fields in this order, separated by commas.
  constexpr std::array<std::int32_t, 5> kOrder = {1, 4, 16, 8, 2};
  const std::int32_t bit = call->Number(0);
  const auto at = std::find(kOrder.begin(), kOrder.end(), bit);
  bool comma = false;
  if (at != kOrder.end() && SingleRecord(call, bit))
    comma = std::any_of(at + 1, kOrder.end(),
                        [call](std::int32_t later) { return bool(SingleRecord(call, later)); });
  SetText(call, comma ? "," : "");
}

void EvalRfidReadStoreFieldFormat(TemplateCall* call) {
  SetNumberValue(call->result,
                 RfidReadStoreFormat(call->state, static_cast<std::uint32_t>(call->Number(0))));
}

void EvalRfidEpcType(TemplateCall* call) {
  std::int32_t type = driver::ReadPrefixCode(call->Text(0));
  if (IsPrinterType1To12(call->state)) type = type == 0x30 ? 2 : 0;
  SetNumberValue(call->result, type);
}

void EvalGetEpcFieldType(TemplateCall* call) {
  SetEpcRowField(call, 0);
}

void EvalGetEpcFieldLen(TemplateCall* call) {
  SetEpcRowField(call, 1);
}

void EvalGetEpcFieldData(TemplateCall* call) {
  SetText(call, EpcTable(call).Data(call->Number(0)));
}

void EvalFindEpcField(TemplateCall* call) {
  SetEpcFieldNumber(call, call->Number(1));
}

void EvalFindFirstEpcField(TemplateCall* call) {
  SetEpcFieldNumber(call, 1);
}

void EvalCalcEpcLen(TemplateCall* call) {
  std::int32_t partition = 0;
  if (call->arguments[1]->state == kValueNumber) {
    partition = call->Number(1);
  } else {
    const std::string text(call->Text(1));
    partition = ParseDecimal(text.c_str());
  }
  SetEpcLength(call, call->Number(0), partition, call->Number(2));
}

void EvalCalcEpcLenPrt(TemplateCall* call) {
  const EpcFieldTable table = EpcTable(call);
  const std::int32_t part = call->Number(0);
  const std::int32_t digits = call->Number(1);
  if (!table.bytes) {
    SetNumberValue(call->result, digits);
    return;
  }
  // The partition field's row, from 0: the table's field numbers count from 1.
  const int row = table.Find(kEpcPartitionField, 1);
  if (row < 0) {
    SetNumberValue(call->result, 0);
    return;
  }
  const std::string text(table.Data(row));
  SetEpcLength(call, part, ParseDecimal(text.c_str()), digits);
}

}  // namespace pella::tmpl
