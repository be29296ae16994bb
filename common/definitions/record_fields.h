// Little-endian fields of records that are stored or exchanged as bytes (device modes, stock
// papers): every field is read and written byte by byte at its offset, never through a struct
// laid over the bytes, so alignment and the host's byte order do not matter.
#pragma once

#include <cstdint>

namespace pella {

inline std::uint16_t LoadU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::int16_t LoadI16(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(LoadU16(bytes));
}

inline std::uint32_t LoadU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline std::int32_t LoadI32(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(LoadU32(bytes));
}

// Stores the low 16 bits of the value.
inline void StoreU16(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreU32(std::uint8_t* bytes, std::uint32_t value) {
  StoreU16(bytes, value);
  StoreU16(bytes + 2, value >> 16);
}

}  // namespace pella
