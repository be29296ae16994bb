// The job file's rfid item: its fields checked against what the RFID records hold, then laid out
// little-endian at the offsets the driver reads.
#include "host/job_rfid.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "common/definitions/record_fields.h"

namespace pella::host {
namespace {

using Json = nlohmann::ordered_json;

// Offsets of the data block's header fields.
constexpr std::size_t kBlockTagId = 2;
constexpr std::size_t kBlockFlag = 4;
constexpr std::size_t kBlockOffset = 6;
constexpr std::size_t kBlockLength = 8;
constexpr std::size_t kBlockSize = 10;
constexpr std::size_t kBlockLocked = 12;
constexpr std::size_t kBlockRetries = 14;
constexpr std::size_t kBlockFlags = 16;
constexpr std::size_t kBlockKind = 20;
// Offsets of the job block's fields.
constexpr std::size_t kJobTagId = 2;
constexpr std::size_t kJobOffset = 4;
constexpr std::size_t kJobRetries = 8;
constexpr std::size_t kJobFlags = 10;
constexpr std::size_t kJobTagsToStop = 14;
// Offsets of the read block's fields.
constexpr std::size_t kReadStoreBits = 10;
constexpr std::size_t kReadFormats = 12;
// The EPC field table in the form of four words a row: row form, EPC type, field count, the rows
// {type, length, data offset, 0}, the end offset of the last field's data, then the data.
constexpr std::int32_t kEpcRowsOfFour = 2;
constexpr std::size_t kEpcRowForm = 2;
constexpr std::size_t kEpcType = 4;
constexpr std::size_t kEpcCount = 6;
constexpr std::size_t kEpcRows = 8;
constexpr std::size_t kEpcRowBytes = 8;
constexpr std::size_t kEpcDataEnd = kEpcRows + kEpcRowBytes * kEpcMaxFields;  // 64
constexpr std::size_t kEpcDataAt = kEpcDataEnd + 2;

constexpr std::int64_t kMaxWord = 32767;
constexpr std::int64_t kMaxFlags = std::numeric_limits<std::uint32_t>::max();

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::int64_t value) {
  StoreU16(bytes.data() + at, static_cast<std::uint32_t>(value));
}
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  StoreU32(bytes.data() + at, value);
}

// Reads the item's fields; the first error ends the parse with the key's path in its message.
struct FieldReader {
  std::string* error;

  bool Fail(const std::string& where, const std::string& what) {
    if (error) *error = where + ": " + what;
    return false;
  }
  static std::string At(const std::string& where, const std::string& key) {
    return where + "." + key;
  }
  bool Object(const Json& value, const std::string& where,
              std::initializer_list<const char*> keys) {
    if (!value.is_object()) return Fail(where, "must be an object");
    for (const auto& item : value.items())
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; }))
        return Fail(At(where, item.key()), "unknown key");
    return true;
  }
  // A whole number from low to high under `key`, or `fallback` when the key is left out.
  bool Whole(const Json& object, const char* key, const std::string& where, std::int64_t low,
             std::int64_t high, std::int64_t fallback, std::int64_t* out) {
    auto it = object.find(key);
    if (it == object.end()) {
      *out = fallback;
      return true;
    }
    const std::string at = At(where, key);
    if (!it->is_number_integer()) return Fail(at, "must be a whole number");
    const bool fits = it->is_number_unsigned()
                          ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(high) &&
                                static_cast<std::int64_t>(it->get<std::uint64_t>()) >= low
                          : it->get<std::int64_t>() >= low && it->get<std::int64_t>() <= high;
    if (!fits)
      return Fail(at, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
    *out = it->get<std::int64_t>();
    return true;
  }
  template <typename T>
  bool Whole(const Json& object, const char* key, const std::string& where, std::int64_t low,
             std::int64_t high, T* out) {
    std::int64_t value = 0;
    if (!Whole(object, key, where, low, high, static_cast<std::int64_t>(*out), &value))
      return false;
    *out = static_cast<T>(value);
    return true;
  }
  // The bytes of "hex" (pairs of hexadecimal digits) or "text", one of them required, at most
  // max_bytes of them.
  bool Data(const Json& object, const std::string& where, std::size_t max_bytes,
            std::vector<std::uint8_t>* out) {
    const bool hex = object.contains("hex"), text = object.contains("text");
    if (hex == text) return Fail(where, "needs either \"hex\" or \"text\"");
    const char* key = hex ? "hex" : "text";
    const std::string at = At(where, key);
    if (!object[key].is_string()) return Fail(at, "must be a string");
    const std::string& value = object[key].get_ref<const std::string&>();
    if (hex && !ParseHex(value, out)) return Fail(at, "must be pairs of hexadecimal digits");
    if (!hex) out->assign(value.begin(), value.end());
    if (out->size() > max_bytes)
      return Fail(at, "is longer than the " + std::to_string(max_bytes) + " bytes a record holds");
    return true;
  }
  // A flag given as true or false (or 0 or 1).
  bool Flag(const Json& object, const char* key, const std::string& where, std::int32_t* out) {
    auto it = object.find(key);
    if (it != object.end() && it->is_boolean()) {
      *out = it->get<bool>() ? 1 : 0;
      return true;
    }
    return Whole(object, key, where, 0, 1, out);
  }
};

bool IsFieldBit(std::int64_t kind) {
  return kind > 0 && kind <= 128 && (kind & (kind - 1)) == 0;
}
int BitIndex(std::uint32_t bit) {
  int k = 0;
  while (bit > 1) bit >>= 1, ++k;
  return k;
}

// The defaults an item gives its job block and blocks.
struct ItemDefaults {
  std::int32_t id = -1;  // -1: none given
  std::int32_t retries = 0;
  std::uint32_t flags = 0;
};

bool ParseBlock(FieldReader& read, const Json& value, const std::string& where,
                const ItemDefaults& defaults, RfidBlockFields* block) {
  if (!read.Object(value, where,
                   {"kind", "offset", "ID", "Flag", "Size", "Locked", "RetryNum", "RFIDFlags",
                    "hex", "text"}))
    return false;
  std::int64_t kind = 0;
  if (!read.Whole(value, "kind", where, 0, 128, 0, &kind)) return false;
  if (kind != 0 && !IsFieldBit(kind))
    return read.Fail(FieldReader::At(where, "kind"), "must be one field bit: 1, 2, 4 ... 128");
  block->kind = static_cast<std::uint32_t>(kind);
  if (kind == 0 && !value.contains("offset"))
    return read.Fail(FieldReader::At(where, "offset"), "missing (or give the block a kind)");
  block->id = defaults.id;
  block->retries = defaults.retries;
  block->flags = defaults.flags;
  // An indexed slot is its offset: the driver keeps slots 0 to 129 only.
  if (!read.Whole(value, "offset", where, 0, kind == 0 ? kRfidIndexedSlots - 1 : kMaxWord,
                  &block->offset) ||
      !read.Whole(value, "ID", where, 0, kMaxWord, &block->id) ||
      !read.Whole(value, "Flag", where, 0, kMaxWord, &block->flag) ||
      !read.Whole(value, "Size", where, 0, kMaxWord, &block->size) ||
      !read.Flag(value, "Locked", where, &block->locked) ||
      !read.Whole(value, "RetryNum", where, 0, kMaxWord, &block->retries) ||
      !read.Whole(value, "RFIDFlags", where, 0, kMaxFlags, &block->flags) ||
      !read.Data(value, where, kRfidMaxDataBytes, &block->data))
    return false;
  if (block->id < 0) return read.Fail(FieldReader::At(where, "ID"), "missing (the tag type)");
  return true;
}

bool ParseJob(FieldReader& read, const Json& value, const std::string& where,
              const ItemDefaults& defaults, RfidJobFields* job) {
  if (!read.Object(value, where, {"ID", "offset", "RetryNum", "RFIDFlags", "TagsToStop"}))
    return false;
  job->id = defaults.id;
  job->retries = defaults.retries;
  job->flags = defaults.flags;
  if (!read.Whole(value, "ID", where, 0, kMaxWord, &job->id) ||
      !read.Whole(value, "offset", where, 0, kMaxWord, &job->offset) ||
      !read.Whole(value, "RetryNum", where, 0, kMaxWord, &job->retries) ||
      !read.Whole(value, "RFIDFlags", where, 0, kMaxFlags, &job->flags) ||
      !read.Whole(value, "TagsToStop", where, 0, kMaxWord, &job->tags_to_stop))
    return false;
  if (job->id < 0) return read.Fail(FieldReader::At(where, "ID"), "missing (the tag type)");
  return true;
}

bool ParseRead(FieldReader& read, const Json& value, const std::string& where,
               RfidReadFields* fields) {
  if (!value.is_array() || value.empty() || value.size() > 8)
    return read.Fail(where, "must be an array of 1 to 8 fields");
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    std::int64_t kind = 0, format = 0;
    if (!read.Object(value[i], at, {"kind", "format"})) return false;
    if (!value[i].contains("kind")) return read.Fail(FieldReader::At(at, "kind"), "missing");
    if (!read.Whole(value[i], "kind", at, 1, 128, 0, &kind) ||
        !read.Whole(value[i], "format", at, 0, kMaxWord, 0, &format))
      return false;
    if (!IsFieldBit(kind))
      return read.Fail(FieldReader::At(at, "kind"), "must be one field bit: 1, 2, 4 ... 128");
    if (fields->store_bits & kind) return read.Fail(at, "names a field given before");
    fields->store_bits = static_cast<std::uint16_t>(fields->store_bits | kind);
    fields->formats[BitIndex(static_cast<std::uint32_t>(kind))] = static_cast<std::int16_t>(format);
  }
  return true;
}

bool ParseEpc(FieldReader& read, const Json& value, const std::string& where,
              EpcTableFields* table) {
  if (!read.Object(value, where, {"type", "fields"})) return false;
  if (!value.contains("type"))
    return read.Fail(FieldReader::At(where, "type"), "missing (14 SGTIN, 15 SSCC)");
  if (!read.Whole(value, "type", where, 0, kMaxWord, &table->type)) return false;
  const std::string fields_at = FieldReader::At(where, "fields");
  const Json& fields = value.contains("fields") ? value["fields"] : Json();
  if (!fields.is_array() || fields.empty() || fields.size() > kEpcMaxFields)
    return read.Fail(fields_at, "must be an array of 1 to 7 fields");
  std::size_t data_end = kEpcDataAt;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string at = fields_at + "[" + std::to_string(i) + "]";
    EpcField field;
    if (!read.Object(fields[i], at, {"type", "length", "hex", "text"})) return false;
    if (!fields[i].contains("type")) return read.Fail(FieldReader::At(at, "type"), "missing");
    if (!read.Whole(fields[i], "type", at, 0, kMaxWord, &field.type) ||
        !read.Data(fields[i], at, kEpcMaxDataEnd, &field.data))
      return false;
    field.length = static_cast<std::int32_t>(field.data.size());
    if (!read.Whole(fields[i], "length", at, 0, kMaxWord, &field.length)) return false;
    data_end += field.data.size();
    if (data_end > kEpcMaxDataEnd)
      return read.Fail(at, "ends past byte " + std::to_string(kEpcMaxDataEnd) + " of the table");
    table->fields.push_back(std::move(field));
  }
  return true;
}

void AddRecord(std::vector<DrawItem>* items, const std::string& where, std::int32_t code,
               std::vector<std::uint8_t> payload) {
  DrawItem item;
  item.kind = DrawKind::kCommand;
  item.where = where;
  item.code = code;
  item.payload = std::move(payload);
  items->push_back(std::move(item));
}

}  // namespace

std::vector<std::uint8_t> RfidDataBlockPayload(const RfidBlockFields& block) {
  // The header, the data at 152 and one zero byte behind it (the driver keeps 153 + n bytes).
  std::vector<std::uint8_t> p(kRfidDataAt + block.data.size() + 1, 0);
  const auto n = static_cast<std::int32_t>(block.data.size());
  Put16(p, 0, kRfidDataHeaderBytes);
  Put16(p, kBlockTagId, block.id);
  Put16(p, kBlockFlag, block.flag);
  Put16(p, kBlockOffset, block.offset);
  Put16(p, kBlockLength, n);
  Put16(p, kBlockSize, block.size < 0 ? n : block.size);
  Put16(p, kBlockLocked, block.locked);
  Put16(p, kBlockRetries, block.retries);
  Put32(p, kBlockFlags, block.flags);
  Put32(p, kBlockKind, block.kind);
  std::copy(block.data.begin(), block.data.end(), p.begin() + kRfidDataAt);
  return p;
}

std::vector<std::uint8_t> RfidJobBlockPayload(const RfidJobFields& job) {
  std::vector<std::uint8_t> p(kRfidJobBlockBytes, 0);
  Put16(p, 0, kRfidJobBlockBytes);
  Put16(p, kJobTagId, job.id);
  Put16(p, kJobOffset, job.offset);
  Put16(p, kJobRetries, job.retries);
  Put32(p, kJobFlags, job.flags);
  Put16(p, kJobTagsToStop, job.tags_to_stop);
  return p;
}

std::vector<std::uint8_t> RfidReadBlockPayload(const RfidReadFields& read) {
  std::vector<std::uint8_t> p(kRfidReadBlockBytes, 0);
  Put16(p, 0, kRfidReadBlockBytes);
  Put16(p, kReadStoreBits, read.store_bits);
  for (int k = 0; k < 8; ++k)
    Put16(p, kReadFormats + 2 * static_cast<std::size_t>(k), read.formats[k]);
  return p;
}

std::vector<std::uint8_t> EpcFieldTablePayload(const EpcTableFields& table) {
  std::size_t end = kEpcDataAt;
  for (const EpcField& field : table.fields) end += field.data.size();
  // The driver copies the length word's bytes and as many again as the end offset says.
  const std::size_t length = std::max(kEpcTableMinBytes, end);
  std::vector<std::uint8_t> p(length + end, 0);
  Put16(p, 0, static_cast<std::int64_t>(length));
  Put16(p, kEpcRowForm, kEpcRowsOfFour);
  Put16(p, kEpcType, table.type);
  Put16(p, kEpcCount, static_cast<std::int64_t>(table.fields.size()));
  std::size_t at = kEpcDataAt;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const EpcField& field = table.fields[i];
    const std::size_t row = kEpcRows + kEpcRowBytes * i;
    Put16(p, row, field.type);
    Put16(p, row + 2, field.length);
    Put16(p, row + 4, static_cast<std::int64_t>(at));
    std::copy(field.data.begin(), field.data.end(), p.begin() + static_cast<std::ptrdiff_t>(at));
    at += field.data.size();
  }
  Put16(p, kEpcDataEnd, static_cast<std::int64_t>(end));
  return p;
}

bool ParseRfidItem(const Json& rfid, const std::string& where, std::vector<DrawItem>* items,
                   std::string* error) {
  FieldReader read{error};
  if (!read.Object(rfid, where, {"ID", "RetryNum", "RFIDFlags", "job", "blocks", "read", "epc"}))
    return false;
  ItemDefaults defaults;
  if (!read.Whole(rfid, "ID", where, 0, kMaxWord, &defaults.id) ||
      !read.Whole(rfid, "RetryNum", where, 0, kMaxWord, &defaults.retries) ||
      !read.Whole(rfid, "RFIDFlags", where, 0, kMaxFlags, &defaults.flags))
    return false;
  if (!rfid.contains("job") && !rfid.contains("blocks") && !rfid.contains("read") &&
      !rfid.contains("epc"))
    return read.Fail(where, "gives none of job, blocks, read and epc");
  std::vector<DrawItem> records;
  if (rfid.contains("job")) {
    RfidJobFields job;
    if (!ParseJob(read, rfid["job"], FieldReader::At(where, "job"), defaults, &job)) return false;
    AddRecord(&records, where, kRecordRfidJobBlock, RfidJobBlockPayload(job));
  }
  if (rfid.contains("read")) {
    RfidReadFields fields;
    if (!ParseRead(read, rfid["read"], FieldReader::At(where, "read"), &fields)) return false;
    AddRecord(&records, where, kRecordRfidReadBlock, RfidReadBlockPayload(fields));
  }
  if (rfid.contains("epc")) {
    EpcTableFields table;
    if (!ParseEpc(read, rfid["epc"], FieldReader::At(where, "epc"), &table)) return false;
    AddRecord(&records, where, kRecordEpcFieldTable, EpcFieldTablePayload(table));
  }
  if (rfid.contains("blocks")) {
    const Json& blocks = rfid["blocks"];
    const std::string at = FieldReader::At(where, "blocks");
    if (!blocks.is_array() || blocks.empty() ||
        blocks.size() > static_cast<std::size_t>(kRfidIndexedSlots) + 8)
      return read.Fail(at, "must be an array of 1 to 138 blocks");
    // A slot given twice would lose the first block's data: the driver keeps the last.
    std::vector<std::pair<std::uint32_t, std::int32_t>> slots;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const std::string block_at = at + "[" + std::to_string(i) + "]";
      RfidBlockFields block;
      if (!ParseBlock(read, blocks[i], block_at, defaults, &block)) return false;
      const std::pair<std::uint32_t, std::int32_t> slot{block.kind, block.kind ? 0 : block.offset};
      if (std::find(slots.begin(), slots.end(), slot) != slots.end())
        return read.Fail(block_at, block.kind ? "has the kind of a block before it"
                                              : "has the offset of a block before it");
      slots.push_back(slot);
      AddRecord(&records, block_at, kRecordRfidDataBlock, RfidDataBlockPayload(block));
    }
  }
  items->insert(items->end(), records.begin(), records.end());
  return true;
}

}  // namespace pella::host
