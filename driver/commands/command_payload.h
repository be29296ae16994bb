// The payload of one label-application driver command as the dispatcher hands it to a handler:
// the bytes behind the record header and the number of them the command may touch. Every read
// and write of a handler goes through here and stays inside that capacity, whatever the length
// word or the record's own fields claim.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/definitions/record_fields.h"

namespace pella::driver {

struct CommandPayload {
  std::uint8_t* bytes = nullptr;  // null when the record has no usable payload
  std::int32_t capacity = 0;      // min(length word, record size - 6); 0 without payload
  // Bytes of the record behind its header (record size - 6), for the one payload whose first
  // word is not a length: the barcode element record, which begins with its kind.
  std::int32_t record_bytes = 0;

  // The payload is present and holds at least n bytes.
  bool Has(std::int32_t n) const { return bytes != nullptr && capacity >= n; }
  bool Fits(std::int32_t at, std::int32_t n) const {
    return bytes != nullptr && at >= 0 && n >= 0 && at <= capacity - n;
  }
  // Fields outside the capacity read as 0.
  std::int16_t I16(std::int32_t at) const { return Fits(at, 2) ? LoadI16(bytes + at) : 0; }
  std::int32_t I32(std::int32_t at) const { return Fits(at, 4) ? LoadI32(bytes + at) : 0; }
  // Answers are written only where they fit.
  void PutI16(std::int32_t at, std::int32_t value) {
    if (Fits(at, 2)) StoreU16(bytes + at, static_cast<std::uint32_t>(value));
  }
  void PutI32(std::int32_t at, std::int32_t value) {
    if (Fits(at, 4)) StoreU32(bytes + at, static_cast<std::uint32_t>(value));
  }
  // Text into a field of `field` bytes: cut to the field (and to the capacity), the rest of
  // the field cleared; terminated only when it is shorter than the field.
  void PutText(std::int32_t at, const char* text, std::int32_t field) {
    if (!bytes || at < 0 || at >= capacity || field <= 0) return;
    if (field > capacity - at) field = capacity - at;
    std::memset(bytes + at, 0, static_cast<std::size_t>(field));
    const std::size_t length = text ? std::strlen(text) : 0;
    std::memcpy(bytes + at, text, length < static_cast<std::size_t>(field) ? length : field);
  }
  // Copies up to n bytes of `from` to offset `at`, cut to the capacity.
  void PutBytes(std::int32_t at, const void* from, std::int32_t n) {
    if (!bytes || at < 0 || at >= capacity || n <= 0) return;
    if (n > capacity - at) n = capacity - at;
    std::memcpy(bytes + at, from, static_cast<std::size_t>(n));
  }
};

}  // namespace pella::driver
