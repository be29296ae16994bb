// Encoding 20, the driver's own LZ coder: the rarest byte value escapes back-references to
// earlier data (up to 100000 bytes back), lengths and distances in 7-bit groups.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pella::graphics {

// The most bytes CompressLzGraphic can produce for `count` input bytes: the escape byte, every
// byte, and a 00 after each input byte equal to the escape (the rarest value: at most count/256).
inline std::size_t LzCompressBound(std::size_t count) {
  return count + count / 256 + 1;
}

// Codes `count` bytes into destination (`capacity` bytes) and returns the coded length: 0 for an
// empty input, and 0 with nothing written when capacity is below LzCompressBound(count).
// At each position the longest earlier match is taken, the nearest one among equally long
// matches, when it is long enough for its distance.
std::size_t CompressLzGraphic(const unsigned char* source, unsigned char* destination,
                              std::size_t count, std::size_t capacity);

// First index at or after `start` and below `limit` where a and b differ, else limit.
std::size_t MatchLength(const unsigned char* a, const unsigned char* b, std::size_t start,
                        std::size_t limit);
// The value in the fewest 7-bit groups, most significant first, bit 7 set on all but the last;
// returns the byte count (1 to 5).
int WriteVarint7(std::uint32_t value, unsigned char* output);

}  // namespace pella::graphics
