// Table-driven CRC-16 (polynomial 0x1021): device-mode checksums and the check value of
// compressed graphic text.
#include "common/util/crc.h"

#include <array>

namespace pella {

namespace {

constexpr std::uint16_t kCrc16Polynomial = 0x1021;

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned crc = value << 8;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? (crc << 1) ^ kCrc16Polynomial : crc << 1;
    table[value] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = MakeCrc16Table();

}  // namespace

std::uint16_t Crc16Ccitt(const unsigned char* bytes, std::size_t length, std::uint16_t initial) {
  unsigned crc = initial;
  for (std::size_t i = 0; i < length; ++i)
    crc = ((crc << 8) ^ kCrc16Table[((crc >> 8) ^ bytes[i]) & 0xFF]) & 0xFFFF;
  return static_cast<std::uint16_t>(crc);
}

}  // namespace pella
