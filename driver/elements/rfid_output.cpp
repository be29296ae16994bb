// RFID output of a page pass (see the header). The label application sends the tag's data as
// blocks: eight single slots chosen by a kind bit and 130 indexed slots, one per block offset.
// Consecutive indexed blocks with equal settings are merged into one write while the printer
// allows it (RFIDOptimize: 0 never, 1 as long as the tag holds them, a larger value caps the
// bytes of a write).
#include "driver/elements/rfid_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/elements/element_placement.h"
#include "driver/templates/rfid_records.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_lexer.h"

namespace pella::driver {
namespace {

// Fields of the RfidJobBlock.
constexpr int kJobTagId = 2;
constexpr int kJobOffset = 4;
constexpr int kJobSize = 4;  // the same word, read as the element's Size
constexpr int kJobRetryNum = 8;
constexpr int kJobFlags = 10;  // i32
constexpr int kJobTagsToStop = 14;

// The tag type's Flags bit: its EPC's filter and partition are reported.
constexpr std::int32_t kTagReportsEpc = 8;
// RFIDFlags bit of a block that an export writes as RFIDBlockExp.
constexpr std::uint32_t kFlagExportBlock = 0x100;
// Queue class of the RFID data records.
constexpr std::uint32_t kRfidQueueClass = 0x2;
// The printer whose later passes never write a block at once.
constexpr std::int32_t kPrinterTypeDeferredRfid = 1110;
// The options page whose object rows carry the RFID objects, and their keys.
constexpr std::int32_t kDialogRfidObjects = 204;
constexpr std::array<std::int32_t, 3> kRfidObjectKeys = {9001, 9002, 9003};
// Capacity of a write when the tag type is unknown.
constexpr std::int32_t kDefaultTagCapacity = 256;
// Single slots in the order their parameters are taken.
constexpr std::array<std::uint32_t, 8> kSingleSlotOrder = {1, 32, 4, 8, 16, 2, 64, 128};

bool HasTemplate(const DeviceState* state, int id) {
  const char* text = GetTemplateText(state->definition, id);
  return text && text[0] != '\0';
}

void SetElementData(DeviceState* state, std::string_view data) {
  state->element_data = data.empty() ? nullptr : data.data();
  state->element_data_length = static_cast<std::int32_t>(data.size());
}

// Records that may share one write: every setting but the offset equal.
bool SameSettings(const RfidRecord& a, const RfidRecord& b) {
  for (int at : {kRfidBlockRetryNum, kRfidBlockSize, kRfidBlockFlag, kRfidBlockLocked})
    if (a.Field(at) != b.Field(at)) return false;
  return a.Flags() == b.Flags();
}

// The present indexed slots of the definition, in slot order.
std::vector<RfidRecord> IndexedRecords(const PrinterDefinition* definition) {
  std::vector<RfidRecord> records;
  for (const RfidDataSlot& slot : definition->rfid_data)
    if (RfidRecord record = ReadRfidRecord(slot)) records.push_back(record);
  return records;
}

// Merges the indexed blocks into runs and writes each run (see EmitRfidEncoding).
class RunWriter {
 public:
  RunWriter(DeviceState* state, std::int32_t block_size, std::int32_t capacity)
      : state_(state),
        block_size_(block_size),
        capacity_(capacity),
        optimize_(GetJobValue(state, kParamRFIDOptimize)) {}

  void Take(const RfidRecord& record) {
    const std::int32_t offset = record.Field(kRfidBlockOffset);
    if (!first_) {
      first_ = record;
      start_ = offset;
    }
    const bool in_line = SameSettings(record, first_) && offset == start_ + count_;
    const auto length = static_cast<std::int32_t>(record.data.size());
    const auto collected = static_cast<std::int32_t>(data_.size());
    if (optimize_ != 0 && in_line && length == block_size_ &&
        (optimize_ == 1 || collected < optimize_ - block_size_)) {
      Append(record);
      ++count_;
      return;
    }
    if (!in_line) {
      if (count_ > 0) Write(first_);
      first_ = record;
      start_ = offset;
      count_ = 0;
      data_.clear();
    }
    Append(record);
    Write(record);
  }

  // Writes what the last records collected.
  void Finish() {
    if (count_ > 0) Write(first_);
  }

  bool wrote() const { return wrote_; }

 private:
  // The record's data up to the block size, as far as the write holds it.
  void Append(const RfidRecord& record) {
    const auto capacity = static_cast<std::size_t>(capacity_);
    const std::size_t room = capacity - std::min(data_.size(), capacity);
    const std::size_t take = std::min(static_cast<std::size_t>(block_size_), room);
    data_.append(record.data.substr(0, take));
  }

  void Write(const RfidRecord& params) {
    SetRfidRecordParams(state_, params);
    SetJobValue(state_, kParamoffset, start_);
    SetElementData(state_, data_);
    EmitRfidBlock(state_, params.Flags());
    SetElementData(state_, {});
    wrote_ = true;
    first_ = {};
    count_ = 0;
    data_.clear();
  }

  DeviceState* state_;
  std::int32_t block_size_;
  std::int32_t capacity_;
  std::int32_t optimize_;
  RfidRecord first_;
  std::int32_t start_ = 0;
  std::int32_t count_ = 0;
  std::string data_;
  bool wrote_ = false;
};

}  // namespace

const RfidTagType* FindRfidTagType(const DeviceState* state, std::int32_t tag_id) {
  const RfidTagType* types =
      state && state->definition ? state->definition->rfid_tag_types : nullptr;
  if (!types) return nullptr;
  // Rows the definition did not fill have the id 0, which no tag type has.
  if (tag_id == 0) return nullptr;
  for (int i = 0; i < kRfidTagTypeSlots; ++i)
    if (LoadI16(types[i].bytes + kRfidTagId) == tag_id) return &types[i];
  return nullptr;
}

std::int32_t RfidTagBlockSize(const DeviceState* state, std::int32_t tag_id) {
  const RfidTagType* type = FindRfidTagType(state, tag_id);
  return type ? LoadI16(type->bytes + kRfidTagBlockSize) : 0;
}

bool SetRfidInfoParam(DeviceState* state, std::int32_t tag_id) {
  const RfidTagType* type = FindRfidTagType(state, tag_id);
  if (!type) return false;
  SetJobValue(state, kParamRFIDInfo, LoadI16(type->bytes + kRfidTagFlags));
  return true;
}

void SetRfidRecordParams(DeviceState* state, const RfidRecord& record) {
  SetJobValue(state, kParamRetryNum, record.Field(kRfidBlockRetryNum));
  SetJobValue(state, kParamSize, record.Field(kRfidBlockSize));
  SetJobValue(state, kParamID, record.Field(kRfidBlockTagId));
  SetJobValue(state, kParamFlag, record.Field(kRfidBlockFlag));
  SetJobValue(state, kParamoffset, record.Field(kRfidBlockOffset));
  SetJobValue(state, kParamLocked, record.Field(kRfidBlockLocked));
  SetJobValue(state, kParamRFIDFlags, static_cast<std::int32_t>(record.Flags()));
}

void EmitRfidBlock(DeviceState* state, std::uint32_t rfid_flags) {
  if (!IsValidDeviceState(state) || !state->definition) return;
  const std::uint32_t flags = rfid_flags | SingleRfidRecord(state->definition, 1).Flags();
  if (HasTemplate(state, kTemplateRFIDBlockExp) && tmpl::IsExportMode(state) &&
      tmpl::ExportKindOf(state) != 0 && (flags & kFlagExportBlock) != 0) {
    EmitCommand(state, kTemplateRFIDBlockExp);
    return;
  }
  const std::int32_t passes = GetJobValue(state, kParamPassesRequired);
  const bool first_pass_now = GetJobValue(state, kParamRFIDWritePos) == 1 &&
                              state->pass_index == 0 &&
                              GetJobValue(state, kParamPrinterType) != kPrinterTypeDeferredRfid;
  const bool second = HasTemplate(state, kTemplateRFIDBlock2);
  if (passes <= 1 || first_pass_now) {
    EmitCommand(state, kTemplateRFIDBlock);
    if (second) EmitCommand(state, kTemplateRFIDBlock2);
    return;
  }
  QueueCommand(state, kTemplateRFIDBlock, kRfidQueueClass, nullptr);
  if (second) QueueCommand(state, kTemplateRFIDBlock2, kRfidQueueClass, nullptr);
}

void EmitRfidEncoding(DeviceState* state) {
  if (!IsValidDeviceState(state) || !state->definition) return;
  PrinterDefinition* d = state->definition;
  SetJobValue(state, kParamCharNum, state->stored_element_count + state->element_count + 1);
  if (GetJobValue(state, kParamAdvancedDlg) == kDialogRfidObjects) {
    std::int32_t number = 0;
    for (std::int32_t key : kRfidObjectKeys) {
      const std::int32_t row = FindOrAddObjectNumber(state, key);
      if (key == kRfidObjectKeys[0] && row >= 0) number = state->object_numbers.rows[row].number;
    }
    SetJobValue(state, kParamRFIDNum, number);
  }
  const unsigned char* job = state->rfid_job;
  if (LoadU16(job) != 0) {
    const std::int32_t tag_id = LoadI16(job + kJobTagId);
    SetJobValue(state, kParamID, tag_id);
    SetJobValue(state, kParamoffset, LoadI16(job + kJobOffset));
    SetJobValue(state, kParamRetryNum, LoadI16(job + kJobRetryNum));
    SetJobValue(state, kParamRFIDFlags, LoadI32(job + kJobFlags));
    SetJobValue(state, kParamTagsToStop, LoadI16(job + kJobTagsToStop));
    SetJobValue(state, kParamFlag, 1);
    SetJobValue(state, kParamRFIDBlockSize, RfidTagBlockSize(state, tag_id));
  }
  const EpcFieldTable table = ReadEpcFieldTable(d);
  SetJobValue(state, kParamEpcEncodingType,
              table.bytes && table.Word(0) != 0 ? table.EpcType() : 0);

  // Block geometry from the tag type of the first indexed block: the block size and what a
  // write may hold (capped at what a template value holds).
  const std::vector<RfidRecord> records = IndexedRecords(d);
  std::int32_t block_size = 0;
  std::int32_t capacity = kDefaultTagCapacity;
  std::int32_t reserved = 0;
  const RfidTagType* first_type =
      records.empty() ? nullptr : FindRfidTagType(state, records[0].Field(kRfidBlockTagId));
  if (first_type) {
    reserved = LoadI16(first_type->bytes + kRfidTagReservedBlocks);
    block_size = LoadI16(first_type->bytes + kRfidTagBlockSize);
    capacity = block_size * LoadI16(first_type->bytes + kRfidTagBlocks);
  }
  SetJobValue(state, kParamReservedBlocks, reserved);
  block_size = std::clamp(block_size, 0, tmpl::kMaxValueBytes - 1);
  capacity = std::clamp(capacity, 0, tmpl::kMaxValueBytes - 1);

  bool single = false;
  for (std::uint32_t kind : kSingleSlotOrder) {
    const RfidRecord record = SingleRfidRecord(d, kind);
    if (!record) continue;
    single = true;
    block_size = std::max(block_size, static_cast<std::int32_t>(record.data.size()));
    SetRfidRecordParams(state, record);
  }

  SetElementData(state, {});
  if (!records.empty()) {
    const RfidRecord& first = records[0];
    const std::int32_t tag_id = first.Field(kRfidBlockTagId);
    SetRfidRecordParams(state, first);
    SetRfidInfoParam(state, tag_id);
    if (first_type && (LoadI16(first_type->bytes + kRfidTagFlags) & kTagReportsEpc) != 0) {
      // An EPC without a readable filter and partition reports -1 for both.
      std::int32_t partition = -1, filter = -1;
      if (!ReadEpcFilterPartition(first.data, &partition, &filter)) partition = filter = -1;
      SetJobValue(state, kParamEPCfilter, filter);
      SetJobValue(state, kParamEPCpartition, partition);
    }
    EmitCommand(state, kTemplateRFIDStart);
  } else if (single) {
    EmitCommand(state, kTemplateRFIDStart);
  }

  RunWriter writer(state, block_size, capacity);
  for (const RfidRecord& record : records) writer.Take(record);
  writer.Finish();
  if (!writer.wrote() && single) {
    SetElementData(state, {});
    EmitRfidBlock(state, 0);
  }

  if (!records.empty()) {
    SetJobValue(state, kParamID, records.back().Field(kRfidBlockTagId));
    EmitCommand(state, kTemplateRFIDEnd);
  } else if (single) {
    EmitCommand(state, kTemplateRFIDEnd);
  }

  const std::int32_t passes = GetJobValue(state, kParamPassesRequired);
  if (passes <= 1 || state->pass_index == passes - 1) FreeCachedItems(d);
}

void EmitRfidReadBack(DeviceState* state) {
  if (!IsValidDeviceState(state)) return;
  if (state->rfid_read_pending != 0) {
    SetJobValue(state, kParamFlag, state->rfid_read_pending);
    EmitCommand(state, kTemplateRFIDReadData);
  }
  const unsigned char* read = state->rfid_read;
  const std::uint32_t fields = LoadU16(read + kRfidReadStoreFields);
  if (fields == 0) return;
  SetJobValue(state, kParamRFIDStoreField, static_cast<std::int32_t>(fields));
  std::int32_t format = kRfidNoStoreFormat;
  for (int k = 0; k < kRfidReadStoreFormatCount; ++k) {
    if ((fields >> k & 1) == 0) continue;
    format = LoadI16(read + kRfidReadStoreFormats + 2 * k);
    break;
  }
  SetJobValue(state, kParamRFIDStoreFormat, format);
  EmitCommand(state, kTemplateRFIDReadStore);
}

void SetElementRfidJobParams(DeviceState* state) {
  const unsigned char* job = state->rfid_job;
  if (LoadU16(job) == 0) return;
  const std::int32_t tag_id = LoadI16(job + kJobTagId);
  SetJobValue(state, kParamSize, LoadI16(job + kJobSize));
  SetJobValue(state, kParamRetryNum, LoadI16(job + kJobRetryNum));
  SetJobValue(state, kParamRFIDFlags, LoadI32(job + kJobFlags));
  SetJobValue(state, kParamTagsToStop, LoadI16(job + kJobTagsToStop));
  SetRfidInfoParam(state, tag_id);
  SetJobValue(state, kParamRFIDBlockSize, RfidTagBlockSize(state, tag_id));
}

}  // namespace pella::driver
