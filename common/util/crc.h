// Checksums shared by both libraries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pella {

// CRC-16 with the polynomial 0x1021, most significant bit first, no final XOR. Starting from 0
// this is the XMODEM form ("123456789" gives 0x31C3). Pass the previous result as `initial` to
// continue over more bytes.
std::uint16_t Crc16Ccitt(const unsigned char* bytes, std::size_t length, std::uint16_t initial);

}  // namespace pella
