// Encodings of graphic lines and small binary records that the line templates write: hex and
// 6-bit text, fixed-width binary numbers, the ZPL compressed hex line, PackBits, the 0x00/0xFF
// run code, Intel-HEX style records and the BMP header. Each result must fit kMaxLineResult
// bytes; an encoder whose result would not fit returns false and leaves its output empty, so
// that nothing cut short ever reaches a printer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pella::graphics {

// The largest result of a line function.
constexpr std::size_t kMaxLineResult = 5400;

// Every byte as two upper-case hex digits, high nibble first.
bool EncodeHexString(std::string_view line, std::string* out);
// Every byte as '0' + high nibble and '0' + low nibble (digits 0123456789:;<=>?).
bool EncodeHexString2(std::string_view line, std::string* out);
// The bits cut into groups of six, each the character 0x40 with the group's first bit as value 1.
bool EncodeBit6(std::string_view line, std::string* out);
// The 32-bit value as `count` bytes: most significant first (BIN) or least significant first
// (BINMSB); bytes beyond the fourth are 0.
bool EncodeBinary(std::int32_t value, std::int32_t count, bool most_significant_first,
                  std::string* out);

// One run or literal stretch of a hex text, as the ZPL line compression cuts it.
struct ZplRun {
  std::size_t length;  // characters in the stretch
  bool repeated;       // true: `length` equal characters (2 to 419)
};
ZplRun FindZplRun(std::string_view text);
// Replaces runs of equal characters by their count letters and the character.
std::string CompressZplLine(std::string_view text);
// The ZPL compressed hex form of one line: ':' when `repeat_flag` is 1 (the line repeats the one
// before); else the hex of the line, with a trailing run of zero bytes replaced by ',', then
// compressed.
bool EncodeDovozLine(std::string_view line, std::int32_t repeat_flag, std::string* out);
// PackBits: runs of 2 to 128 equal bytes as 1 - n and the byte, other stretches as n - 1 and the
// bytes. Decodes exactly to the line.
bool EncodeBlazeLine(std::string_view line, std::string* out);
// Runs of 0x00 and 0xFF as '*' or '+' and count + 31 (a run of two as 0000 or FFFF), up to 95
// a run; every other byte as hex. Decodes exactly to the line.
bool EncodeItlLine(std::string_view line, std::string* out);

// The text of an Intel-HEX style record: ':', count, 4-digit address, type (the given one when
// 0 or 1, else 0), the `count` data bytes (in order when `data_order` is 2, else last first; a
// byte past the data counts as 0) and the checksum.
bool BuildIntelHexText(std::string_view data, std::int32_t count, std::int32_t address,
                       std::int32_t type, std::string* out);
// The header record of a graphic `width` x `height` in the same text form; the long form (count
// 0x0C, ending 0x02 0x1B) when `draw_mode` is 0.
std::string BuildIntelHeaderText(std::int32_t width, std::int32_t height, std::int32_t draw_mode);
// Packs such a record text into bytes: ';', then each hex pair but the type's as one byte, bytes
// below 32 raised by 32 and marked with the shift codes SI, SO and DLE.
std::string PackIntelHexShifted(std::string_view text);
// A 62-byte BMP file header, info header and black-and-white palette for one-bit pixel data of
// `size` bytes.
std::string BuildBmpHeader(std::int32_t size, std::int32_t width, std::int32_t height);

}  // namespace pella::graphics
