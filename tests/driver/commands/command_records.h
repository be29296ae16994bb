// Driver command records for the tests, built byte by byte from the record layout: u16 size,
// i16 code, i16 result, then the payload with its own u16 length word.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pella::test {

inline void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
inline int WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline std::int32_t LongAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(WordAt(bytes, at) & 0xFFFF) |
                                   static_cast<std::uint32_t>(WordAt(bytes, at + 2)) << 16);
}

// The payload of a record (behind its 6-byte header).
inline std::vector<std::uint8_t> PayloadOf(const std::vector<std::uint8_t>& record) {
  return {record.begin() + 6, record.end()};
}
inline void PutLong(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  PutWord(bytes, at, value & 0xFFFF);
  PutWord(bytes, at + 2, (value >> 16) & 0xFFFF);
}
// Text bytes at an offset, without a terminator.
inline void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}
// The text of a field of `field` bytes: up to its first NUL.
inline std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t at,
                          std::size_t field) {
  std::string text;
  for (std::size_t i = at; i < at + field && i < bytes.size() && bytes[i] != 0; ++i)
    text += static_cast<char>(bytes[i]);
  return text;
}

// A record whose payload is `payload` bytes long with that length word, the given i16 words
// placed in the payload, and the record's size word the header plus the payload.
inline std::vector<std::uint8_t> CommandRecord(int code, int payload,
                                               std::vector<std::pair<int, int>> words = {}) {
  std::vector<std::uint8_t> record(6 + static_cast<std::size_t>(payload), 0);
  PutWord(record, 0, static_cast<int>(record.size()));
  PutWord(record, 2, code);
  PutWord(record, 4, 0x5555);  // overwritten by the driver's result
  if (payload >= 2) PutWord(record, 6, payload);
  for (const auto& [at, value] : words) PutWord(record, 6 + at, value);
  return record;
}

}  // namespace pella::test
