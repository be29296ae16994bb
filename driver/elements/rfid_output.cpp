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
#include "win/base.h"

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

// The tag's blocks a record's data takes: its bytes over the block size, at least one.
std::int32_t BlocksTaken(const RfidRecord& record, std::int32_t block_size) {
  const auto length = static_cast<std::int32_t>(record.data.size());
  return block_size > 0 ? std::max(1, (length + block_size - 1) / block_size) : 1;
}

// Refuses the page's tag encoding: the job's output fails, and the diagnostics say why.
void RefuseRfid(DeviceState* state, const std::string& why) {
  ReportDriverProblem("%s; the tag's encoding is refused", why.c_str());
  MarkOutputFailed(state);
  SetLastError(ERROR_INVALID_DATA);
}

// Why the indexed blocks cannot be written whole, each over the blocks its data takes: a block
// that needs more than one write holds, runs past the tag's blocks, or overlaps another block
// of its tag. Empty when they can.
std::string RfidLayoutProblem(const DeviceState* state, const std::vector<RfidRecord>& records,
                              std::int32_t default_block_size) {
  // What a template value, and so one write, carries.
  constexpr std::int32_t capacity = tmpl::kMaxValueBytes - 1;
  struct Span {
    std::int32_t tag, first, last;  // the blocks first..last of tag type `tag`
  };
  std::vector<Span> spans;
  for (const RfidRecord& record : records) {
    const std::int32_t tag = record.Field(kRfidBlockTagId);
    const RfidTagType* type = FindRfidTagType(state, tag);
    const std::int32_t block_size =
        type ? LoadI16(type->bytes + kRfidTagBlockSize) : default_block_size;
    const std::int32_t blocks = type ? LoadI16(type->bytes + kRfidTagBlocks) : 0;
    const std::int32_t offset = record.Field(kRfidBlockOffset);
    const auto length = static_cast<std::int32_t>(record.data.size());
    const Span span{tag, offset, offset + BlocksTaken(record, block_size) - 1};
    const std::string block = "the RFID block at " + std::to_string(offset) + " (tag type " +
                              std::to_string(tag) + ") holds " + std::to_string(length) + " bytes";
    if (length > capacity)
      return block + ", more than one write carries (" + std::to_string(capacity) + ")";
    if (blocks > 0 && span.last >= blocks)
      return block + ", which take blocks " + std::to_string(span.first) + "-" +
             std::to_string(span.last) + " of " + std::to_string(block_size) +
             " bytes, past the tag's " + std::to_string(blocks) + " blocks";
    for (const Span& other : spans) {
      if (other.tag != tag || other.last < span.first || other.first > span.last) continue;
      return block + "; its blocks " + std::to_string(span.first) + "-" +
             std::to_string(span.last) + " of " + std::to_string(block_size) +
             " bytes overlap blocks " + std::to_string(other.first) + "-" +
             std::to_string(other.last) + " of another block's data";
    }
    spans.push_back(span);
  }
  return {};
}

// The indexed data slots are freed after the page's last pass.
void FreeAfterLastPass(DeviceState* state) {
  const std::int32_t passes = GetJobValue(state, kParamPassesRequired);
  if (passes <= 1 || state->pass_index == passes - 1) FreeCachedItems(state->definition);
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
    // A run holds what one write carries; a block that would not fit starts a write of its own.
    const bool fits = collected + length <= capacity_;
    if (optimize_ != 0 && in_line && fits && length == block_size_ &&
        (optimize_ == 1 || collected < optimize_ - block_size_)) {
      Append(record);
      ++count_;
      return;
    }
    if (!in_line || !fits) {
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
  // The record's data whole: it takes as many of the tag's blocks as it needs (the layout was
  // checked before any write).
  void Append(const RfidRecord& record) { data_.append(record.data); }

  void Write(const RfidRecord& params) {
    SetRfidRecordParams(state_, params);
    SetJobValue(state_, kParamoffset, start_);
    SetElementData(state_, data_);
    if (!EmitRfidBlock(state_, params.Flags()) && !refused_) {
      refused_ = true;
      RefuseRfid(state_, "the printer has no RFID write of " + std::to_string(data_.size()) +
                             " bytes from block " + std::to_string(start_) + " of tag type " +
                             std::to_string(params.Field(kRfidBlockTagId)));
    }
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
  bool refused_ = false;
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

bool EmitRfidBlock(DeviceState* state, std::uint32_t rfid_flags) {
  if (!IsValidDeviceState(state) || !state->definition) return true;
  const std::uint32_t flags = rfid_flags | SingleRfidRecord(state->definition, 1).Flags();
  if (HasTemplate(state, kTemplateRFIDBlockExp) && tmpl::IsExportMode(state) &&
      tmpl::ExportKindOf(state) != 0 && (flags & kFlagExportBlock) != 0) {
    EmitCommand(state, kTemplateRFIDBlockExp);
    return true;
  }
  const std::int32_t passes = GetJobValue(state, kParamPassesRequired);
  const bool first_pass_now = GetJobValue(state, kParamRFIDWritePos) == 1 &&
                              state->pass_index == 0 &&
                              GetJobValue(state, kParamPrinterType) != kPrinterTypeDeferredRfid;
  const bool second = HasTemplate(state, kTemplateRFIDBlock2);
  if (passes <= 1 || first_pass_now) {
    std::int32_t written = EmitCommandCounted(state, kTemplateRFIDBlock);
    if (second) written = std::max(written, EmitCommandCounted(state, kTemplateRFIDBlock2));
    // Data given and no byte written (the template has no form for this write, or its
    // expansion failed): the data did not reach the printer.
    return written > 0 || state->element_data_length == 0;
  }
  QueueCommand(state, kTemplateRFIDBlock, kRfidQueueClass, nullptr);
  if (second) QueueCommand(state, kTemplateRFIDBlock2, kRfidQueueClass, nullptr);
  return true;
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
  if (const std::string problem = RfidLayoutProblem(state, records, block_size); !problem.empty()) {
    // Written in part, the tag would hold other data than the job's: nothing is written.
    RefuseRfid(state, problem);
    FreeAfterLastPass(state);
    return;
  }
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

  FreeAfterLastPass(state);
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
