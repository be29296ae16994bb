// Encoding 20 written out plainly, for the tests and the fuzz target: a decoder, and the coder's
// rule tried at every distance (slow, but obviously what the rule says).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "driver/graphics/encode_lz.h"

namespace pella::graphics::test {

inline std::uint32_t ReadLzVarint(const std::vector<unsigned char>& code, std::size_t* pos) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    if (*pos >= code.size()) throw std::runtime_error("varint ends early");
    const unsigned char b = code[(*pos)++];
    value = value << 7 | (b & 0x7Fu);
    if (!(b & 0x80)) return value;
  }
  throw std::runtime_error("varint too long");
}

// Decodes encoding 20: the escape byte, then literals, E 00 for a literal E, and E, length,
// distance for a copy of earlier output.
inline std::vector<unsigned char> Decompress(const std::vector<unsigned char>& code) {
  std::vector<unsigned char> out;
  if (code.empty()) return out;
  const unsigned char escape = code[0];
  for (std::size_t pos = 1; pos < code.size();) {
    const unsigned char b = code[pos++];
    if (b != escape) {
      out.push_back(b);
      continue;
    }
    if (pos >= code.size()) throw std::runtime_error("escape at the end");
    if (code[pos] == 0x00) {
      ++pos;
      out.push_back(escape);
      continue;
    }
    const std::uint32_t length = ReadLzVarint(code, &pos);
    const std::uint32_t distance = ReadLzVarint(code, &pos);
    if (distance < length || distance > out.size()) throw std::runtime_error("bad reference");
    const std::size_t from = out.size() - distance;
    for (std::uint32_t i = 0; i < length; ++i) out.push_back(out[from + i]);
  }
  return out;
}

// At each position try every distance from 3 to min(position, 100000); the longest match (at
// most the distance and the bytes left) wins, the first distance reaching a length keeps it.
inline std::vector<unsigned char> ReferenceCompress(const std::vector<unsigned char>& in) {
  std::vector<unsigned char> out;
  if (in.empty()) return out;
  std::size_t counts[256] = {};
  for (unsigned char b : in) ++counts[b];
  unsigned escape = 0;
  for (unsigned v = 1; v < 256; ++v)
    if (counts[v] < counts[escape]) escape = v;
  out.push_back(static_cast<unsigned char>(escape));
  auto literal = [&](unsigned char b) {
    out.push_back(b);
    if (b == escape) out.push_back(0);
  };
  std::size_t q = 0;
  while (in.size() - q > 3) {
    const std::size_t left = in.size() - q;
    std::size_t best = 3, best_distance = 0;
    for (std::size_t d = 3; d <= std::min<std::size_t>(q, 100000); ++d) {
      std::size_t length = 0;
      const std::size_t limit = std::min(d, left);
      while (length < limit && in[q + length] == in[q - d + length]) ++length;
      if (length > best) {
        best = length;
        best_distance = d;
      }
    }
    const bool take = best >= 8 || (best == 4 && best_distance < 128) ||
                      (best == 5 && best_distance <= 0x3FFF) || best == 6 || best == 7;
    if (best_distance != 0 && take) {
      out.push_back(static_cast<unsigned char>(escape));
      unsigned char varint[5];
      out.insert(out.end(), varint,
                 varint + WriteVarint7(static_cast<std::uint32_t>(best), varint));
      out.insert(out.end(), varint,
                 varint + WriteVarint7(static_cast<std::uint32_t>(best_distance), varint));
      q += best;
    } else {
      literal(in[q++]);
    }
  }
  while (q < in.size()) literal(in[q++]);
  return out;
}

}  // namespace pella::graphics::test
