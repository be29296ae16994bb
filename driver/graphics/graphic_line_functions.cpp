// The line and record encodings behind the graphic template functions.
#include "driver/graphics/graphic_line_functions.h"

#include <cstring>

namespace pella::graphics {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// The longest line the hex forms take: two digits a byte must fit the result.
constexpr std::size_t kMaxHexLine = kMaxLineResult / 2;
// The longest run one pair of ZPL count letters can say: 20 x 20 + 19.
constexpr std::size_t kMaxZplRun = 419;
constexpr std::size_t kMaxPackBitsRun = 128;
constexpr std::int32_t kMaxItlRun = 95;

void AppendHex(std::string* out, unsigned char byte) {
  out->push_back(kHexDigits[byte >> 4]);
  out->push_back(kHexDigits[byte & 15]);
}

bool Fits(std::string* out) {
  if (out->size() <= kMaxLineResult) return true;
  out->clear();
  return false;
}

unsigned char ByteAt(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// The two characters of every byte value, the high nibble's first, each picked from 16 digits:
// a row of a label can run to kilobytes, and one lookup a byte halves the work.
struct DigitPairs {
  char pairs[256][2];
};

constexpr DigitPairs MakeDigitPairs(const char* digits) {
  DigitPairs table{};
  for (int byte = 0; byte < 256; ++byte) {
    table.pairs[byte][0] = digits[byte >> 4];
    table.pairs[byte][1] = digits[byte & 15];
  }
  return table;
}

constexpr DigitPairs kHexPairs = MakeDigitPairs(kHexDigits);

// Writes two characters a byte; the result is sized once.
bool EncodeNibbles(std::string_view line, const DigitPairs& digits, std::string* out) {
  out->clear();
  if (line.size() > kMaxHexLine) return false;
  out->resize(line.size() * 2);
  char* at = out->data();
  for (char c : line) {
    std::memcpy(at, digits.pairs[static_cast<unsigned char>(c)], 2);
    at += 2;
  }
  return true;
}

}  // namespace

bool EncodeHexString(std::string_view line, std::string* out) {
  return EncodeNibbles(line, kHexPairs, out);
}

bool EncodeHexString2(std::string_view line, std::string* out) {
  static constexpr DigitPairs kNibblePairs = MakeDigitPairs("0123456789:;<=>?");  // '0' + nibble
  return EncodeNibbles(line, kNibblePairs, out);
}

bool EncodeBit6(std::string_view line, std::string* out) {
  out->clear();
  const std::size_t bits = line.size() * 8;
  const std::size_t groups = (bits + 5) / 6;
  if (groups > kMaxLineResult) return false;
  for (std::size_t g = 0; g < groups; ++g) {
    unsigned char character = 0x40;
    for (std::size_t k = 0; k < 6; ++k) {
      const std::size_t bit = g * 6 + k;
      if (bit < bits && ((ByteAt(line, bit / 8) >> (7 - bit % 8)) & 1))
        character |= static_cast<unsigned char>(1u << k);
    }
    out->push_back(static_cast<char>(character));
  }
  return true;
}

bool EncodeBinary(std::int32_t value, std::int32_t count, bool most_significant_first,
                  std::string* out) {
  out->clear();
  if (count < 0 || static_cast<std::size_t>(count) > kMaxLineResult) return false;
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::int32_t i = 0; i < count; ++i) {
    // Byte significance: count - 1 - i from the left for BIN, i for BINMSB.
    const std::int32_t significance = most_significant_first ? count - 1 - i : i;
    out->push_back(significance < 4 ? static_cast<char>((bits >> (8 * significance)) & 0xFF)
                                    : '\0');
  }
  return true;
}

ZplRun FindZplRun(std::string_view text) {
  if (text.empty()) return {0, false};
  std::size_t same = 1;
  while (same < text.size() && same < kMaxZplRun && text[same] == text[0]) ++same;
  if (same >= 2) return {same, true};
  std::size_t end = 1;
  while (end < text.size() && text[end] != text[end - 1]) ++end;
  // Stops at the second character of an equal pair: its first closes the literal stretch.
  return {end, false};
}

std::string CompressZplLine(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const ZplRun run = FindZplRun(text);
    if (run.repeated) {
      if (run.length / 20 > 0) out.push_back(static_cast<char>(run.length / 20 + 102));
      if (run.length % 20 > 0) out.push_back(static_cast<char>(run.length % 20 + 70));
      out.push_back(text[0]);
    } else {
      out.append(text.substr(0, run.length));
    }
    text.remove_prefix(run.length);
  }
  return out;
}

bool EncodeDovozLine(std::string_view line, std::int32_t repeat_flag, std::string* out) {
  out->clear();
  if (repeat_flag == 1) {
    out->push_back(':');
    return true;
  }
  if (line.size() > kMaxHexLine) return false;
  std::size_t used = line.size();
  const bool zero_tail = used == 0 || line[used - 1] == '\0';
  while (used > 0 && line[used - 1] == '\0') --used;
  std::string hex;
  EncodeHexString(line.substr(0, used), &hex);
  if (zero_tail) hex.push_back(',');
  *out = CompressZplLine(hex);
  return true;
}

bool EncodeBlazeLine(std::string_view line, std::string* out) {
  out->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (i + 1 < line.size() && line[i] == line[i + 1]) {
      std::size_t n = 2;
      while (i + n < line.size() && n < kMaxPackBitsRun && line[i + n] == line[i]) ++n;
      out->push_back(static_cast<char>(static_cast<unsigned char>(257 - n)));
      out->push_back(line[i]);
      i += n;
    } else {
      std::size_t n = 1;
      while (i + n < line.size() && n < kMaxPackBitsRun &&
             (i + n + 1 >= line.size() || line[i + n] != line[i + n + 1]))
        ++n;
      out->push_back(static_cast<char>(n - 1));
      out->append(line.substr(i, n));
      i += n;
    }
    if (out->size() > kMaxLineResult) return Fits(out);
  }
  return Fits(out);
}

namespace {

void EmitItlRun(std::string* out, std::int32_t count, unsigned char byte) {
  if (count <= 0) return;
  if (count == 2) {
    out->append(byte == 0 ? "0000" : "FFFF");
    return;
  }
  out->push_back(byte == 0 ? '*' : '+');
  out->push_back(static_cast<char>(count + 31));
}

}  // namespace

bool EncodeItlLine(std::string_view line, std::string* out) {
  out->clear();
  std::int32_t count = 0;
  unsigned char run_byte = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char byte = ByteAt(line, i);
    if (byte != 0x00 && byte != 0xFF) {
      EmitItlRun(out, count, run_byte);
      count = 0;
      AppendHex(out, byte);
    } else if (count > 0 && byte == run_byte && count < kMaxItlRun) {
      ++count;
    } else {
      EmitItlRun(out, count, run_byte);
      run_byte = byte;
      count = 1;
    }
    if (out->size() > kMaxLineResult) return Fits(out);
  }
  EmitItlRun(out, count, run_byte);
  return Fits(out);
}

namespace {

// Appends the checksum of the record text after its colon: the two's complement of the byte sum.
void AppendIntelChecksum(std::string* text) {
  unsigned sum = 0;
  for (std::size_t i = 1; i + 1 < text->size(); i += 2) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    sum += static_cast<unsigned>(digit((*text)[i]) * 16 + digit((*text)[i + 1]));
  }
  AppendHex(text, static_cast<unsigned char>(0x100 - (sum & 0xFF)));
}

void AppendHexWord(std::string* text, std::uint32_t value) {
  AppendHex(text, static_cast<unsigned char>((value >> 8) & 0xFF));
  AppendHex(text, static_cast<unsigned char>(value & 0xFF));
}

}  // namespace

bool BuildIntelHexText(std::string_view data, std::int32_t count, std::int32_t address,
                       std::int32_t type, std::string* out) {
  out->clear();
  if (count < 0 || 2 * static_cast<std::int64_t>(count) + 9 >= 5400) return false;
  out->push_back(':');
  AppendHex(out, static_cast<unsigned char>(count & 0xFF));
  AppendHexWord(out, static_cast<std::uint32_t>(address));
  AppendHex(out, static_cast<unsigned char>(type == 0 || type == 1 ? type : 0));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::size_t index =
        static_cast<std::size_t>(type == 2 ? i : count - 1 - i);  // in order only for type 2
    AppendHex(out, index < data.size() ? ByteAt(data, index) : 0);
  }
  AppendIntelChecksum(out);
  return true;
}

std::string BuildIntelHeaderText(std::int32_t width, std::int32_t height, std::int32_t draw_mode) {
  const unsigned char count = draw_mode != 0 ? 0x0A : 0x0C;
  std::string text = ":";
  AppendHex(&text, count);
  text.append("0000");
  text.append("00");
  // In 64 bits: a width of -2^31 has no width - 1 in 32.
  const auto bytes_per_row =
      static_cast<std::uint32_t>((static_cast<std::int64_t>(width) - 1) / 8 + 1);
  const unsigned char data[] = {count,
                                0x00,
                                static_cast<unsigned char>(height & 0xFF),
                                static_cast<unsigned char>((height >> 8) & 0xFF),
                                static_cast<unsigned char>(width & 0xFF),
                                static_cast<unsigned char>((width >> 8) & 0xFF),
                                0x00,
                                0x00,
                                static_cast<unsigned char>(bytes_per_row & 0xFF),
                                static_cast<unsigned char>((bytes_per_row >> 8) & 0xFF),
                                0x02,
                                0x1B};
  for (std::size_t i = 0; i < (draw_mode != 0 ? 10u : 12u); ++i) AppendHex(&text, data[i]);
  AppendIntelChecksum(&text);
  return text;
}

std::string PackIntelHexShifted(std::string_view text) {
  // The pairs after the colon, without the record type (the fourth pair).
  std::string bytes;
  const auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0);
  };
  for (std::size_t i = 1, pair = 0; i + 1 < text.size(); i += 2, ++pair)
    if (pair != 3) bytes.push_back(static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1])));
  std::string out = ";";
  bool shifted = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool low = ByteAt(bytes, i) < 32;
    // The last byte has no next one: its class counts as its own.
    const bool next_low = i + 1 < bytes.size() ? ByteAt(bytes, i + 1) < 32 : low;
    if (low != next_low && next_low == shifted) {
      out.push_back(16);  // DLE: this byte alone is of the other class
    } else if (!low && !next_low && shifted) {
      out.push_back(14);  // SO
      shifted = false;
    } else if (low && next_low && !shifted) {
      out.push_back(15);  // SI
      shifted = true;
    }
    out.push_back(static_cast<char>(low ? ByteAt(bytes, i) + 32 : ByteAt(bytes, i)));
  }
  return out;
}

std::string BuildBmpHeader(std::int32_t size, std::int32_t width, std::int32_t height) {
  std::string out;
  const auto put32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto put16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  out.append("BM");
  put32(62u + static_cast<std::uint32_t>(size));
  put16(0);
  put16(0);
  put32(62);
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);
  put16(1);
  put32(0);
  put32(static_cast<std::uint32_t>(size));
  put32(0);
  put32(0);
  put32(2);
  put32(0);
  put32(0x00000000);
  put32(0x00FFFFFF);
  return out;
}

}  // namespace pella::graphics
