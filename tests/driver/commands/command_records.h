// Driver command records for the tests, built byte by byte from the record layout: u16 size,
// i16 code, i16 result, then the payload with its own u16 length word.
#pragma once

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
