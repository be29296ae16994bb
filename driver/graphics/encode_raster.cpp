// The raster family of graphic encodings: one row loop (repeat groups, framing, headers) and one
// run scanner, with a run writer per format.
#include "driver/graphics/encode_raster.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "common/util/text.h"

namespace pella::graphics {

namespace {

// Allocates like std::allocator but leaves new elements of a resize uninitialised, so that a
// row's code buffer can be sized to its bound and written through a pointer without first
// being cleared.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

using Code = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

// One run of a row as the scanner finds it.
struct Run {
  unsigned char value;         // bit runs: 0xFF for 1-bits, 0x00 for 0-bits; byte runs: the byte
  std::size_t length;          // in bits or bytes
  bool repeat;                 // byte runs: equal bytes (else a literal)
  bool first;                  // the run starts the row
  bool last;                   // the run ends the row
  const unsigned char* bytes;  // byte runs: the run's first byte
};

// The byte run at `pos` of a row of `length` bytes: a repeat of two or more equal bytes, or a
// literal up to the byte before the next pair of equal neighbours.
Run ScanRun(const unsigned char* row, std::size_t length, std::size_t pos) {
  Run run{};
  run.first = pos == 0;
  run.bytes = row + pos;
  run.value = row[pos];
  std::size_t end;
  if (pos + 1 < length && row[pos + 1] == row[pos]) {
    run.repeat = true;
    end = RepeatEnd(row, pos, length);
  } else {
    end = FindEqualNeighbours(row, pos + 1, length);
  }
  run.length = end - pos;
  run.last = end >= length;
  return run;
}

// ---- Run writers ----

constexpr std::size_t kMax13Bit = 8191;  // what a high and a low 7-bit byte can say

// A length as 0x40 | (n div 128) (only from 128 on) and 0x80 | (n mod 128); n at most 8191.
void Split7Bit(Code* code, std::size_t n) {
  if (n >= 128) code->push_back(static_cast<unsigned char>(0x40 | (n >> 7)));
  code->push_back(static_cast<unsigned char>(0x80 | (n & 0x7F)));
}

// Format 4: the first run marked '%' (1-bits) or '&' (0-bits); a final 0-run is left out.
void WriteRunFormat4(Code* code, const Run& run) {
  if (run.value == 0 && run.last) return;
  if (run.first) code->push_back(run.value ? '%' : '&');
  Split7Bit(code, run.length);
}

// Format 5: runs alternate from a 0-run (00 stands for an empty one); 64 is written 20 00 20,
// runs over 127 as 7F 00 and the rest; a final 1-run is followed by 00.
void WriteRunFormat5(Code* code, const Run& run) {
  if (run.first && run.value) code->push_back(0x00);
  std::size_t n = run.length;
  for (; n > 127; n -= 127) code->insert(code->end(), {0x7F, 0x00});
  if (n == 64)
    code->insert(code->end(), {0x20, 0x00, 0x20});
  else
    code->push_back(static_cast<unsigned char>(n));
  if (run.last && run.value) code->push_back(0x00);
}

// Format 6: runs alternate from a 0-run; runs over 253 as FD 00 and the rest; a final 0-run is
// left out.
void WriteRunFormat6(Code* code, const Run& run) {
  if (run.first && run.value) code->push_back(0x00);
  if (run.last && run.value == 0) return;
  std::size_t n = run.length;
  for (; n > 253; n -= 253) code->insert(code->end(), {0xFD, 0x00});
  code->push_back(static_cast<unsigned char>(n));
}

// Format 7, the GEM IMG records: solid runs of 0x00 / 0xFF (up to 127), pattern runs of one
// byte (up to 255) and bit strings (up to 255 bytes).
void WriteGemImgRun(Code* code, const Run& run) {
  std::size_t n = run.length;
  const unsigned char* bytes = run.bytes;
  while (n > 0) {
    if (run.repeat && (run.value == 0x00 || run.value == 0xFF)) {
      const std::size_t chunk = std::min<std::size_t>(n, 127);
      code->push_back(static_cast<unsigned char>((run.value ? 0x80 : 0x00) + chunk));
      n -= chunk;
    } else if (run.repeat) {
      const std::size_t chunk = std::min<std::size_t>(n, 255);
      code->insert(code->end(), {0x00, static_cast<unsigned char>(chunk), run.value});
      n -= chunk;
    } else {
      const std::size_t chunk = std::min<std::size_t>(n, 255);
      code->insert(code->end(), {0x80, static_cast<unsigned char>(chunk)});
      code->insert(code->end(), bytes, bytes + chunk);
      bytes += chunk;
      n -= chunk;
    }
  }
}

// Format 8, PackBits as the printers read it: a repeat as (1 - n) and the byte, n up to 129
// (0x80 stands for 129); a literal as n - 1 and the bytes, n up to 128.
void WritePackBitsRun(Code* code, const Run& run) {
  std::size_t n = run.length;
  const unsigned char* bytes = run.bytes;
  while (n > 0) {
    if (run.repeat) {
      const std::size_t chunk = std::min<std::size_t>(n, 129);
      code->push_back(static_cast<unsigned char>(1 - static_cast<int>(chunk)));
      code->push_back(run.value);
      n -= chunk;
    } else {
      const std::size_t chunk = std::min<std::size_t>(n, 128);
      code->push_back(static_cast<unsigned char>(chunk - 1));
      code->insert(code->end(), bytes, bytes + chunk);
      bytes += chunk;
      n -= chunk;
    }
  }
}

bool IsSolidByte(unsigned char value) {
  return value == 0x00 || value == 0xFF;
}

// Code of a row of `length` bytes as literals up to the next pair of equal neighbours, then
// their repeat, written through `out` by literal(out, bytes, n) and repeat(out, value, n).
template <typename PutLiteral, typename PutRepeat>
unsigned char* PutByteRuns(unsigned char* out, const unsigned char* row, std::size_t length,
                           PutLiteral literal, PutRepeat repeat) {
  for (std::size_t pos = 0; pos < length;) {
    const std::size_t pair = FindEqualNeighbours(row, pos, length);
    out = literal(out, row + pos, pair - pos);
    if (pair >= length) break;
    pos = RepeatEnd(row, pair, length);
    out = repeat(out, row[pair], pos - pair);
  }
  return out;
}

// Format 11: 0x00 and 0xFF are followed by a count of further copies (up to 255); other bytes
// stand for themselves. The writers below write through `out`, which has room for twice the
// run and 2 bytes more.

// Neighbours in a literal always differ, so a solid byte in one never has a further copy: each
// byte is written with a count of 0 after it, which the next byte overwrites unless the byte
// is solid (no branch on the byte).
unsigned char* PutFormat11Literal(unsigned char* out, const unsigned char* bytes,
                                  std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char value = bytes[i];
    out[0] = value;
    out[1] = 0x00;
    out += 1 + (IsSolidByte(value) ? 1 : 0);
  }
  return out;
}

unsigned char* PutFormat11Repeat(unsigned char* out, unsigned char value, std::size_t n) {
  if (!IsSolidByte(value)) {
    std::memset(out, value, n);
    return out + n;
  }
  for (; n > 0;) {
    const std::size_t chunk = std::min<std::size_t>(n, 256);
    *out++ = value;
    *out++ = static_cast<unsigned char>(chunk - 1);
    n -= chunk;
  }
  return out;
}

void WriteRunFormat11(Code* code, const Run& run) {
  const std::size_t start = code->size();
  // A solid repeat may carry a whole bitmap's copies on (format 11's spans): 2 bytes per 256.
  const bool solid_repeat = run.repeat && IsSolidByte(run.value);
  code->resize(start + (solid_repeat ? 2 * (run.length / 256 + 1) : 2 * run.length + 2));
  unsigned char* out = code->data() + start;
  unsigned char* end = run.repeat ? PutFormat11Repeat(out, run.value, run.length)
                                  : PutFormat11Literal(out, run.bytes, run.length);
  code->resize(static_cast<std::size_t>(end - code->data()));
}

constexpr unsigned char kEsc = 0x1B;

// Format 12: ESC k v repeats k + 1 copies of v; ESC k with k below 3 stands for k + 1 ESC bytes.
// The writers below write through `out`, which has room for twice the run and 3 bytes more.

// A literal: its bytes, each ESC followed by 00 (one ESC).
unsigned char* PutEscLiteral(unsigned char* out, const unsigned char* bytes, std::size_t length) {
  const unsigned char* end = bytes + length;
  for (const unsigned char* from = bytes; from < end;) {
    const void* escape = std::memchr(from, kEsc, static_cast<std::size_t>(end - from));
    const unsigned char* stop = escape ? static_cast<const unsigned char*>(escape) + 1 : end;
    std::memcpy(out, from, static_cast<std::size_t>(stop - from));
    out += stop - from;
    if (escape) *out++ = 0x00;
    from = stop;
  }
  return out;
}

// `n` copies of `value`: ESC k v for up to 256 of them at a time and for 4 or more, ESC k for 2
// or 3 ESC bytes, else the copies themselves.
unsigned char* PutEscRepeat(unsigned char* out, unsigned char value, std::size_t n) {
  for (; n > 256; n -= 256) out = PutEscRepeat(out, value, 256);
  if (n >= 4 || value == kEsc) {
    const unsigned char code[3] = {kEsc, static_cast<unsigned char>(n - 1), value};
    std::memcpy(out, code, sizeof code);
    return out + (n >= 4 ? 3 : 2);
  }
  std::memset(out, value, n);
  return out + n;
}

void WriteEscRun(Code* code, const Run& run) {
  const std::size_t start = code->size();
  code->resize(start + 2 * run.length + 3);
  unsigned char* out = code->data() + start;
  unsigned char* end = run.repeat ? PutEscRepeat(out, run.value, run.length)
                                  : PutEscLiteral(out, run.bytes, run.length);
  code->resize(static_cast<std::size_t>(end - code->data()));
}

// Format 12's code of a row of `length` bytes, written through `out` (room for twice the row
// and 3 bytes more).
unsigned char* EncodeEscLine(unsigned char* out, const unsigned char* row, std::size_t length) {
  return PutByteRuns(out, row, length, PutEscLiteral, PutEscRepeat);
}

// Format 13: 1-runs as 'A'..'Z', 0-runs as 'a'..'z' (the letter's place is the run length), one
// 'Z' or 'z' per full 26 bits.
void WriteLetterRun(Code* code, const Run& run) {
  const unsigned char base = run.value ? 'A' : 'a';
  std::size_t n = run.length;
  for (; n >= 26; n -= 26) code->push_back(base + 25);
  if (n > 0) code->push_back(static_cast<unsigned char>(base + n - 1));
}

// Format 18: one code byte 32 x kind + (n - 1) per chunk of up to 32 bytes, a literal chunk
// followed by its bytes and a repeat of a byte other than 0x00 and 0xFF by the byte. The
// writers below write through `out`, which has room for twice the run.
enum ChunkKind { kChunkLiteral = 0, kChunkRepeat = 1, kChunkRepeatFF = 2, kChunkRepeat00 = 3 };

unsigned char* PutChunkLiteral(unsigned char* out, const unsigned char* bytes, std::size_t n) {
  for (; n > 0;) {
    const std::size_t chunk = std::min<std::size_t>(n, 32);
    *out++ = static_cast<unsigned char>(32 * kChunkLiteral + chunk - 1);
    std::memcpy(out, bytes, chunk);
    out += chunk;
    bytes += chunk;
    n -= chunk;
  }
  return out;
}

unsigned char* PutChunkRepeat(unsigned char* out, unsigned char value, std::size_t n) {
  const ChunkKind kind = value == 0xFF   ? kChunkRepeatFF
                         : value == 0x00 ? kChunkRepeat00
                                         : kChunkRepeat;
  for (; n > 0;) {
    const std::size_t chunk = std::min<std::size_t>(n, 32);
    *out++ = static_cast<unsigned char>(32 * kind + chunk - 1);
    if (kind == kChunkRepeat) *out++ = value;
    n -= chunk;
  }
  return out;
}

void WriteRunFormat18(Code* code, const Run& run) {
  const std::size_t start = code->size();
  code->resize(start + 2 * run.length);
  unsigned char* out = code->data() + start;
  unsigned char* end = run.repeat ? PutChunkRepeat(out, run.value, run.length)
                                  : PutChunkLiteral(out, run.bytes, run.length);
  code->resize(static_cast<std::size_t>(end - code->data()));
}

// How each format reads its rows, how many equal rows one repeat may cover (0: no repeats),
// and how it writes a run.
struct RasterFormat {
  int format;
  bool bit_runs;     // runs of bits (else runs of bytes)
  int repeat_limit;  // following equal rows one group may take
  void (*write_run)(Code* code, const Run& run);
};

// clang-format off
constexpr RasterFormat kRasterFormats[] = {
    // format                bits   repeats  run writer
    {kRasterMirroredBitRuns, true,  8191,    WriteRunFormat4},
    {kRasterFramedBitRuns,   true,  127,     WriteRunFormat5},
    {kRasterCountedBitRuns,  true,  252,     WriteRunFormat6},
    {kRasterGemImage,        false, 254,     WriteGemImgRun},
    {kRasterPackBitsBands,   false, 0,       WritePackBitsRun},
    {kRasterZeroCountBytes,  false, 0,       WriteRunFormat11},
    {kRasterEscBlocks,       false, 0,       WriteEscRun},
    {kRasterLetterRuns,      true,  999,     WriteLetterRun},
    {kRasterChunkCodes,      false, 0,       WriteRunFormat18},
};
// clang-format on

const RasterFormat* FindRasterFormat(int format) {
  for (const RasterFormat& entry : kRasterFormats)
    if (entry.format == format) return &entry;
  return nullptr;
}

// ---- Rows ----

constexpr std::array<unsigned char, 256> MakeBitReversal() {
  std::array<unsigned char, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (value & (1u << bit)) reversed |= 0x80u >> bit;
    table[value] = static_cast<unsigned char>(reversed);
  }
  return table;
}
constexpr std::array<unsigned char, 256> kBitReversal = MakeBitReversal();

// Copies a row and turns it as the format wants it: format 4 end to end (last pixel of the row's
// bytes first), format 7 complemented, format 18 in reverse byte order.
void PrepareRow(int format, const unsigned char* source, std::size_t length, unsigned char* row) {
  switch (format) {
    case kRasterMirroredBitRuns:
      for (std::size_t i = 0; i < length; ++i) row[i] = kBitReversal[source[length - 1 - i]];
      break;
    case kRasterGemImage:
      for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<unsigned char>(~source[i]);
      break;
    case kRasterChunkCodes:
      for (std::size_t i = 0; i < length; ++i) row[i] = source[length - 1 - i];
      break;
    default:
      std::memcpy(row, source, length);
  }
}

constexpr unsigned char kFormat4RawRow = 0x27;
constexpr unsigned char kFormat4RowEnd = 0x22;
constexpr std::size_t kRawPixelsPerByte = 7;

// Format 4's raw row: 7 pixels a byte, the first in the least significant bit, bit 7 set;
// pixels past the row are 0.
void WriteFormat4RawRow(Code* code, const unsigned char* row, std::size_t length) {
  const std::size_t bits = length * 8;
  const std::size_t raw_bytes = (bits + kRawPixelsPerByte - 1) / kRawPixelsPerByte;
  const std::size_t start = code->size();
  code->resize(start + raw_bytes);
  unsigned char* out = code->data() + start;
  for (std::size_t j = 0; j < raw_bytes; ++j) {
    const std::size_t pixel = j * kRawPixelsPerByte;
    const std::size_t at = pixel >> 3;
    const unsigned pair =
        (static_cast<unsigned>(row[at]) << 8) | (at + 1 < length ? row[at + 1] : 0u);
    // The seven pixels from `pixel` on, first pixel in bit 7, turned round into bits 0-6.
    const unsigned seven = (pair >> (9 - (pixel & 7))) & 0x7F;
    out[j] = static_cast<unsigned char>(0x80 | kBitReversal[seven << 1]);
  }
}

// ---- Bit rows a byte at a time ----

// Runs of kShortRunLimit - 1 bits or more take the run writer (no format says 255 in a byte).
constexpr std::size_t kShortRunLimit = 256;

// Formats 4, 5, 6 and 13 code every run by itself: a run that neither starts nor ends its row
// in code bytes that depend only on its value and length, taken from a table filled by the
// format's own run writer. For each byte after a run of either value, the table also holds the
// codes of the runs inside the byte (SplitByteRuns).
struct BitRunTables {
  struct RunCode {
    std::uint64_t codes;  // the run's code bytes, first in the low byte
    std::uint8_t count;   // how many of them
  };
  RunCode runs[2][kShortRunLimit];             // [value][length]
  std::size_t long_from = kShortRunLimit - 1;  // runs from this length on take the run writer
  struct Row {
    std::uint64_t codes;  // the inside runs' bytes, first in the low byte
    std::uint8_t count;
    std::uint8_t head;
    std::uint8_t tail;
  } rows[512];  // [value before * 256 + byte]
  // The whole code of a byte after a run of at most kPairRun bits: the run ends in the byte (at
  // most kPairRun + 7 bits then) and goes out with the runs inside it, in at most 8 code bytes;
  // or the byte carries the run on and codes nothing. Indexed by the run's RunKey (after[byte]
  // for the run a byte ends with) + byte. kGeneral marks the bytes that take the general path:
  // a run carried on past kPairRun bits, a code too long.
  static constexpr std::uint8_t kGeneral = 0xFF;
  std::uint16_t after[256];
  std::uint64_t pair_codes[2 * kPairRun * 256];
  std::uint8_t pair_count[2 * kPairRun * 256];

  // Built once per format (kept out of line: it runs once, and only the lookups are hot).
  [[gnu::noinline]] explicit BitRunTables(const RasterFormat& info) {
    Code code;
    for (int value = 0; value < 2; ++value)
      for (std::size_t n = 0; n < kShortRunLimit; ++n) {
        RunCode& entry = runs[value][n];
        entry = RunCode{0, 0};
        if (n == 0 || n >= long_from) continue;
        Run run{};
        run.value = value ? 0xFF : 0x00;
        run.length = n;
        code.clear();
        info.write_run(&code, run);
        if (code.size() > sizeof entry.codes) {
          long_from = n;  // longer runs need more code bytes still
          continue;
        }
        entry.count = static_cast<std::uint8_t>(code.size());
        for (std::size_t k = 0; k < code.size(); ++k)
          entry.codes |= static_cast<std::uint64_t>(code[k]) << (8 * k);
      }
    for (int before = 0; before < 2; ++before)
      for (unsigned byte = 0; byte < 256; ++byte) {
        const ByteRunSplit split = SplitByteRuns(before, byte);
        Row& row = rows[before * 256 + byte];
        row = Row{0, static_cast<std::uint8_t>(split.inside_count),
                  static_cast<std::uint8_t>(split.head), static_cast<std::uint8_t>(split.tail)};
        int value = 1 - before;  // the inside runs alternate from the other value
        for (int k = 0; k < split.inside_count; ++k, value = 1 - value)
          row.codes |= runs[value][static_cast<std::size_t>(split.inside[k])].codes << (8 * k);
      }
    for (unsigned byte = 0; byte < 256; ++byte)
      after[byte] = static_cast<std::uint16_t>(LastRunKey(byte));
    for (unsigned before = 0; before < 2; ++before)
      for (unsigned length = 1; length <= kPairRun; ++length)
        for (unsigned byte = 0; byte < 256; ++byte) {
          const std::size_t pair = RunKey(before, length) + byte;
          const Row& row = rows[before * 256 + byte];
          const RunCode& code = runs[before][length + row.head];
          pair_codes[pair] = 0;
          pair_count[pair] = kGeneral;
          if (row.head == 8) {  // carried on: to be coded once it ends
            if (length + 8 <= kPairRun) pair_count[pair] = 0;
            continue;
          }
          if (code.count != 1 || row.count > 7) continue;
          pair_codes[pair] = code.codes | row.codes << 8;
          pair_count[pair] = static_cast<std::uint8_t>(1 + row.count);
        }
  }
};

const BitRunTables& TablesOf(int format) {
  static const BitRunTables format4(*FindRasterFormat(kRasterMirroredBitRuns));
  static const BitRunTables format5(*FindRasterFormat(kRasterFramedBitRuns));
  static const BitRunTables format6(*FindRasterFormat(kRasterCountedBitRuns));
  static const BitRunTables format13(*FindRasterFormat(kRasterLetterRuns));
  switch (format) {
    case kRasterMirroredBitRuns:
      return format4;
    case kRasterFramedBitRuns:
      return format5;
    case kRasterCountedBitRuns:
      return format6;
    default:
      return format13;
  }
}

// Codes a run with the format's run writer: the first and last run of a row, and long runs.
// Format 4 cannot say a run longer than 13 bits: it sets *run_too_long instead.
[[gnu::noinline]] unsigned char* WriteWholeRun(unsigned char* out, const RasterFormat& info,
                                               Code* scratch, int value, std::size_t length,
                                               bool first, bool last, bool* run_too_long) {
  Run run{};
  run.value = value ? 0xFF : 0x00;
  run.length = length;
  run.first = first;
  run.last = last;
  if (length > kMax13Bit && info.format == kRasterMirroredBitRuns) {
    *run_too_long = true;
    return out;
  }
  scratch->clear();
  info.write_run(scratch, run);
  if (scratch->empty()) return out;
  std::memcpy(out, scratch->data(), scratch->size());
  return out + scratch->size();
}

// The runs of a prepared bit row of `length` bytes (at least one), coded as the format's run
// writer codes them one by one: the runs inside a byte come from the byte's table row, a run
// that crosses byte boundaries from the run codes, and the first, last and long runs from
// WriteWholeRun. Writes through `out`, which has room for the row's code and 8 bytes more;
// gives up (returns null) once the code runs past `give_up`.
// A byte costs two lookups, two 8-byte stores and no branch on its bits: whether it carries
// the run on (a dithered picture makes that a coin toss) only selects values. Only a stretch of
// eight or more such bytes is passed over a word at a time.
// (Kept out of line: inlined into the row loop, its pointers no longer stay in registers.)
[[gnu::noinline]] unsigned char* EncodeBitRunLine(unsigned char* out, const unsigned char* row,
                                                  std::size_t length, const RasterFormat& info,
                                                  Code* scratch, bool* run_too_long,
                                                  const unsigned char* give_up) {
  const BitRunTables& tables = TablesOf(info.format);
  bool first = true;
  int value = row[0] >> 7;
  std::size_t run = 0;  // bits of the current run before byte i
  for (std::size_t i = 0; i < length;) {
    if (out > give_up) return nullptr;
    // One byte after a run of any length, without a branch on its bits: a byte that carries the
    // run on has head 8 and no inside runs, and its (unused) run code is not counted.
    const unsigned byte = row[i++];
    const BitRunTables::Row& entry = tables.rows[value * 256 + byte];
    const bool ends = entry.head != 8;
    const std::size_t n = run + entry.head;
    if ((first || n >= tables.long_from) & ends) {
      out = WriteWholeRun(out, info, scratch, value, n, first, false, run_too_long);
      first = false;
    } else {
      const BitRunTables::RunCode& code = tables.runs[value][n & (kShortRunLimit - 1)];
      std::memcpy(out, &code.codes, sizeof code.codes);
      out += ends ? code.count : 0;
    }
    std::memcpy(out, &entry.codes, sizeof entry.codes);
    out += entry.count;
    // The byte ends with its last bit's run, also when it carries the run on: taken from the byte
    // alone, the next lookup does not wait for this one.
    value = static_cast<int>(byte & 1);
    if (!ends) {  // the run may go on through more bytes: passed over a word at a time
      const std::size_t end = SkipFillBytes(row, i, length, static_cast<unsigned char>(byte));
      run = n + 8 * (end - i);
      i = end;
      continue;
    }
    // A stretch of bytes carrying the byte's last run on is passed over by the general path.
    if (i < length && row[i] == (0xFFu & (0u - (byte & 1u)))) {
      value = static_cast<int>(byte & 1);
      run = entry.tail;
      continue;
    }
    // The bytes after: while the run before each is short, its whole code is one lookup by the
    // run and the byte (most bytes of a dithered picture). The run a byte leaves is the one it
    // ends with, or the run before 8 bits longer when it carries that on; either way its value
    // is the byte's last bit.
    std::size_t key = tables.after[row[i - 1]];
    for (; i < length; ++i) {
      if (out > give_up) return nullptr;
      const unsigned next = row[i];
      const std::size_t count = tables.pair_count[key + next];
      if (count == BitRunTables::kGeneral) break;
      std::memcpy(out, &tables.pair_codes[key + next], sizeof(std::uint64_t));
      out += count;
      key = NextRunKey(key, row[i - 1], next, tables.after[next]);
    }
    value = row[i - 1] & 1;
    run = RunKeyLength(key);
  }
  return WriteWholeRun(out, info, scratch, value, run, first, true, run_too_long);
}

// The code of one prepared row of `length` bytes. Format 4 ends the row with 0x22 and sends the
// row raw (*raw set; the caller writes 0x27 ahead) when its run code would be longer than the
// raw form, or when a run is too long for its 13-bit length.
void EncodeRasterLine(Code* code, const unsigned char* row, std::size_t length,
                      const RasterFormat& info, Code* scratch, bool* raw) {
  const int format = info.format;
  const bool bit_runs = info.bit_runs;
  code->clear();
  *raw = false;
  bool run_too_long = false;
  const std::size_t raw_bytes = (length * 8 + kRawPixelsPerByte - 1) / kRawPixelsPerByte;
  bool longer_than_raw = false;
  if (bit_runs && length > 0) {
    const std::size_t bound = length * 9 + 64;  // more than any row's code, with a word to spare
    code->resize(bound);
    // Format 4 stops coding runs once they are longer than the raw row.
    const std::size_t give_up = format == kRasterMirroredBitRuns ? raw_bytes + 1 : bound;
    unsigned char* end = EncodeBitRunLine(code->data(), row, length, info, scratch, &run_too_long,
                                          code->data() + give_up);
    longer_than_raw = end == nullptr;
    code->resize(end ? static_cast<std::size_t>(end - code->data()) : 0);
  }
  // Formats 12 and 18 code a row where it stands, without a run record per run.
  if (format == kRasterEscBlocks || format == kRasterChunkCodes) {
    code->resize(2 * length + 3);
    unsigned char* end = format == kRasterEscBlocks
                             ? EncodeEscLine(code->data(), row, length)
                             : PutByteRuns(code->data(), row, length, PutChunkLiteral, PutChunkRepeat);
    code->resize(static_cast<std::size_t>(end - code->data()));
    return;
  }
  for (std::size_t pos = 0; !bit_runs && pos < length;) {
    const Run run = ScanRun(row, length, pos);
    info.write_run(code, run);
    pos += run.length;
  }
  if (format != kRasterMirroredBitRuns) return;
  if (run_too_long || longer_than_raw || code->size() > raw_bytes + 1) {
    code->clear();
    WriteFormat4RawRow(code, row, length);
    *raw = true;
  }
  code->push_back(kFormat4RowEnd);
}

// ---- Headers and records ----

void PutBigEndian16(SinkBuffer* out, unsigned value) {
  out->Put(static_cast<unsigned char>(value >> 8));
  out->Put(static_cast<unsigned char>(value));
}

void PutCode(SinkBuffer* out, const Code& code) {
  out->Put(code.data(), code.size());
}

// A 13-bit position: negative ones become 0, larger ones the largest the record can say.
std::size_t ClampTo13Bit(long long value) {
  return static_cast<std::size_t>(std::clamp<long long>(value, 0, kMax13Bit));
}

// Format 4's origin: '!', x, then y + row bytes x 8 + ConstPar3.
void WriteGraphicOrigin(SinkBuffer* out, int x, int y, int row_bytes, std::int32_t const_par3) {
  Code code{'!'};
  Split7Bit(&code, ClampTo13Bit(x));
  Split7Bit(&code, ClampTo13Bit(static_cast<long long>(y) + 8LL * row_bytes + const_par3));
  PutCode(out, code);
}

// Format 4's repeat record: '$' and the number of repeated rows.
void WriteRepeatRecord(SinkBuffer* out, int repeats) {
  Code code{'$'};
  Split7Bit(&code, static_cast<std::size_t>(repeats));
  PutCode(out, code);
}

constexpr unsigned kGemVersion = 1;
constexpr unsigned kGemHeaderWords = 8;
constexpr unsigned kGemPlanes = 1;
constexpr unsigned kGemPatternLength = 1;
constexpr unsigned kGemPixelMicrometres = 85;

void WriteGemImgHeader(SinkBuffer* out, int width, int height) {
  for (unsigned value :
       {kGemVersion, kGemHeaderWords, kGemPlanes, kGemPatternLength, kGemPixelMicrometres,
        kGemPixelMicrometres, static_cast<unsigned>(width), static_cast<unsigned>(height)})
    PutBigEndian16(out, value);
}

// Codes a byte stream with format 11's runs.
void EncodeFormat11Bytes(Code* code, const unsigned char* bytes, std::size_t length) {
  code->resize(2 * length + 2);
  unsigned char* end =
      PutByteRuns(code->data(), bytes, length, PutFormat11Literal, PutFormat11Repeat);
  code->resize(static_cast<std::size_t>(end - code->data()));
}

// Format 11's 17-byte header, itself coded as a format-11 row.
void WriteFormat11Header(SinkBuffer* out, int height, std::size_t row_bytes) {
  const unsigned width = static_cast<unsigned>(row_bytes * 8);
  unsigned char header[17] = {0x0B, 0x00};
  StoreLittleEndian16(header + 2, static_cast<unsigned>(height));
  StoreLittleEndian16(header + 4, width);
  header[6] = 0x00;
  header[7] = static_cast<unsigned char>(row_bytes);
  header[8] = header[9] = header[10] = ' ';
  header[11] = '\r';
  header[12] = 0x00;
  StoreLittleEndian16(header + 13, static_cast<unsigned>(height));
  StoreLittleEndian16(header + 15, width);
  Code code;
  EncodeFormat11Bytes(&code, header, sizeof header);
  PutCode(out, code);
}

// Format 11: the bitmap as one stream of spans. A span runs from where the last one ended to the
// end of its row, and on into the following rows while its last byte is 0x00 or 0xFF and the
// next byte equals it.
std::size_t EncodeFormat11Rows(SinkBuffer* out, const unsigned char* data, std::size_t stride,
                               std::size_t length, int height) {
  std::size_t size = 0;
  Code code;
  int row = 0;
  std::size_t column = 0;
  while (row < height && length > 0) {
    const unsigned char* start = data + static_cast<std::size_t>(row) * stride;
    const unsigned char* bytes = start + column;
    const std::size_t count = length - column;
    const unsigned char last = start[length - 1];
    ++row;
    column = 0;
    // Copies of a solid last byte at the start of the following rows.
    std::size_t more = 0;
    if (IsSolidByte(last)) {
      while (row < height) {
        const unsigned char* next = data + static_cast<std::size_t>(row) * stride;
        column = SkipFillBytes(next, column, length, last);
        more += column;
        if (column < length) break;
        ++row;
        column = 0;
      }
    }
    // The span's code: the bytes before its last run, then that run with the copies that follow
    // it into the next rows (the runs before it are the same with or without them).
    std::size_t tail = 1;
    while (tail < count && bytes[count - 1 - tail] == last) ++tail;
    if (tail == 1 && more == 0) {
      EncodeFormat11Bytes(&code, bytes, count);
    } else {
      EncodeFormat11Bytes(&code, bytes, count - tail);
      Run run{};
      run.value = last;
      run.repeat = true;
      run.length = tail + more;
      run.bytes = bytes + count - tail;
      WriteRunFormat11(&code, run);
    }
    PutCode(out, code);
    size += code.size();
  }
  return size;
}

constexpr std::size_t kEscBlockSize = 65535;
constexpr std::size_t kEscMaxWrite = 32000;

// Format 12's output: the header and the row codes cut into blocks of 65535 bytes, each sent as
// '=', its length (16 bits, most significant byte first) and its bytes.
struct EscBlockWriter {
  SinkBuffer* out;
  std::vector<unsigned char> block;  // the block being filled

  void Append(const unsigned char* bytes, std::size_t length) {
    while (length > 0) {
      if (block.size() == kEscBlockSize) Send();
      const std::size_t chunk = std::min(length, kEscBlockSize - block.size());
      block.insert(block.end(), bytes, bytes + chunk);
      bytes += chunk;
      length -= chunk;
    }
  }
  void Send() {
    out->Put('=');
    PutBigEndian16(out, static_cast<unsigned>(block.size()));
    for (std::size_t i = 0; i < block.size(); i += kEscMaxWrite) {
      out->Put(block.data() + i, std::min(kEscMaxWrite, block.size() - i));
    }
    block.clear();
  }
  void Finish() {
    if (!block.empty()) Send();
  }
};

void WriteEscBlockHeader(EscBlockWriter* blocks, int width, int height, std::size_t row_bytes) {
  unsigned char header[12] = {0x0C, 0x00};
  StoreLittleEndian16(header + 2, static_cast<unsigned>(height));
  StoreLittleEndian16(header + 4, static_cast<unsigned>(width));
  StoreLittleEndian16(header + 8, static_cast<unsigned>(row_bytes));
  header[10] = 0x02;
  header[11] = kEsc;
  blocks->Append(header, sizeof header);
}

void PutDecimal(SinkBuffer* out, int value) {
  char digits[16];
  FormatDecimalPadded(value, digits, 0);
  out->PutText(digits);
}

// ---- Format 8: the page collection ----

constexpr unsigned char kFeedCommand[2] = {0x1B, 'J'};
constexpr unsigned char kBandCommand[2] = {0x1B, 'v'};
constexpr int kMaxFeed = 255;
constexpr int kMaxBandRows = 255;
constexpr std::size_t kMaxBandRowLength = 255;

void FeedPaper(SinkBuffer* out, long long rows) {
  while (rows > 0) {
    const int chunk = static_cast<int>(std::min<long long>(rows, kMaxFeed));
    out->Put(kFeedCommand, sizeof kFeedCommand);
    out->Put(static_cast<unsigned char>(chunk));
    rows -= chunk;
  }
}

// PackBits code of a row of `row_length` bytes that is `offset` zero bytes followed by `row`.
void EncodePackBitsRow(Code* code, const unsigned char* row, std::size_t offset,
                       std::size_t row_length) {
  code->clear();
  if (offset > 0) {
    Run zeros{};
    zeros.value = 0x00;
    zeros.repeat = true;
    zeros.length = std::min(row_length, offset);
    WritePackBitsRun(code, zeros);
  }
  if (offset >= row_length) return;
  const unsigned char* bytes = row;
  const std::size_t length = row_length - offset;
  for (std::size_t pos = 0; pos < length;) {
    const Run run = ScanRun(bytes, length, pos);
    WritePackBitsRun(code, run);
    pos += run.length;
  }
}

// Format 8: the collection's rows from page row y on, in ESC "v" bands of up to 255 rows; each
// row is its left offset in zero bytes and its row bytes, PackBits coded. Paper is fed (ESC "J")
// over the rows above and below the collection. ESC "v" names its rows' length in one byte and
// has no horizontal position: a collection whose rows (offset included) are longer than 255
// bytes cannot be printed with it, and its rows are fed as paper so that what follows keeps its
// place.
std::size_t EncodePackBitsCollection(SinkBuffer* out, int y, int height,
                                     const CollectionReader* collection, bool* fed_as_paper) {
  if (collection == nullptr || height < 0) return 0;
  int cx = 0, cy = 0, cwidth = 0, cheight = 0, crow_bytes = 0;
  collection->extent(collection->context, &cx, &cy, &cwidth, &cheight, &crow_bytes);
  if (crow_bytes < 0 || cheight < 0) return 0;
  const long long collection_end = static_cast<long long>(cy) + cheight;
  long long rows = height;
  if (rows == 0) rows = collection_end - y;
  if (rows <= 0) return 0;
  if (y >= collection_end) {
    FeedPaper(out, rows);
    return 0;
  }
  long long first = static_cast<long long>(y) - cy;
  if (first < 0) {
    const long long above = std::min(-first, rows);
    FeedPaper(out, above);
    rows -= above;
    first = 0;
  }
  const std::size_t offset = cx > 0 ? static_cast<std::size_t>(cx) / 8 : 0;
  const std::size_t row_length = offset + static_cast<std::size_t>(crow_bytes);
  const long long covered = std::min(rows, cheight - first);
  const long long printed = row_length > kMaxBandRowLength ? 0 : covered;
  if (printed < covered && fed_as_paper != nullptr) *fed_as_paper = true;
  std::vector<unsigned char> row(static_cast<std::size_t>(crow_bytes) + 1);
  Code code;
  std::size_t size = 0;
  for (long long band = 0; band < printed; band += kMaxBandRows) {
    const int band_rows = static_cast<int>(std::min<long long>(kMaxBandRows, printed - band));
    out->Put(kBandCommand, sizeof kBandCommand);
    out->Put(static_cast<unsigned char>(band_rows));
    out->Put(static_cast<unsigned char>(row_length));
    for (int r = 0; r < band_rows; ++r) {
      collection->row(collection->context, static_cast<int>(first + band + r), row.data());
      EncodePackBitsRow(&code, row.data(), offset, row_length);
      PutCode(out, code);
      size += code.size();
    }
  }
  FeedPaper(out, rows - printed);
  return size;
}

void ReadPlainExtent(void* context, int* x, int* y, int* width, int* height, int* row_bytes) {
  const auto* bitmap = static_cast<const PlainCollection*>(context);
  *x = bitmap->x;
  *y = bitmap->y;
  *width = bitmap->width;
  *height = bitmap->height;
  *row_bytes = bitmap->row_bytes;
}

void ReadPlainRow(void* context, int row, unsigned char* buffer) {
  const auto* bitmap = static_cast<const PlainCollection*>(context);
  const std::size_t stride = static_cast<std::size_t>(bitmap->row_bytes);
  if (row < 0 || row >= bitmap->height)
    std::memset(buffer, 0, stride);
  else
    std::memcpy(buffer, bitmap->data + static_cast<std::size_t>(row) * stride, stride);
}

// True when the graphic fits the 16-bit and 8-bit fields of its format's header.
bool FitsHeader(int format, int width, int height, std::size_t row_bytes) {
  switch (format) {
    case kRasterGemImage:
      return width <= 0xFFFF && height <= 0xFFFF;
    case kRasterZeroCountBytes:
      return row_bytes <= 0xFF && height <= 0xFFFF;
    case kRasterEscBlocks:
      return width <= 0xFFFF && height <= 0xFFFF && row_bytes <= 0xFFFF;
    default:
      return true;
  }
}

std::size_t EncodeRasterRows(ByteSink* sink, const unsigned char* data, int row_bytes, int x, int y,
                             int width, int height, bool write, int format,
                             const RasterJobValues& job);

}  // namespace

std::size_t EncodeRasterGraphic(ByteSink* sink, const unsigned char* data, int row_bytes, int x,
                                int y, int width, int height, bool write, int format,
                                const RasterJobValues& job) {
  // A working buffer that cannot be allocated ends the graphic; what was written stays written.
  try {
    return EncodeRasterRows(sink, data, row_bytes, x, y, width, height, write, format, job);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

namespace {

std::size_t EncodeRasterRows(ByteSink* sink, const unsigned char* data, int row_bytes, int x, int y,
                             int width, int height, bool write, int format,
                             const RasterJobValues& job) {
  const RasterFormat* info = FindRasterFormat(format);
  if (info == nullptr) return 0;
  if (format == kRasterPackBitsBands) {
    SinkBuffer out(sink, write);
    return EncodePackBitsCollection(&out, y, height, job.collection, job.rows_fed_as_paper);
  }
  if (!IsReadableBitmap(data, row_bytes, width, height)) return 0;
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  // Format 12 codes whole row bytes, as its header says; so does format 11, whose header gives
  // the printer the row length as row bytes.
  const bool whole_rows = format == kRasterEscBlocks || format == kRasterZeroCountBytes;
  const std::size_t length = whole_rows ? stride : RowDataBytes(width);
  if (!FitsHeader(format, width, height, length)) return 0;

  SinkBuffer out(sink, write);
  if (format == kRasterZeroCountBytes) {
    if (out.writing()) WriteFormat11Header(&out, height, length);
    return EncodeFormat11Rows(&out, data, stride, length, height);
  }
  EscBlockWriter blocks{&out, {}};
  if (format == kRasterMirroredBitRuns) WriteGraphicOrigin(&out, x, y, row_bytes, job.const_par3);
  if (format == kRasterGemImage) WriteGemImgHeader(&out, width, height);
  if (format == kRasterEscBlocks && out.writing()) {
    blocks.block.reserve(kEscBlockSize);
    WriteEscBlockHeader(&blocks, width, height, length);
  }

  std::vector<unsigned char> row(length + 1);
  Code code;
  code.reserve(length * 9 + 64);
  Code scratch;
  std::size_t size = 0;
  for (int s = 0; s < height;) {
    const unsigned char* source = data + static_cast<std::size_t>(s) * stride;
    const int repeats = info->repeat_limit > 0
                            ? CountEqualRows(data, stride, s, height, length, info->repeat_limit)
                            : 0;
    // Format 4 leaves out the blank rows that end the graphic.
    if (format == kRasterMirroredBitRuns && s + repeats == height - 1 &&
        std::all_of(source, source + length, [](unsigned char b) { return b == 0; }))
      break;
    switch (format) {
      case kRasterFramedBitRuns:
        out.Put(static_cast<unsigned char>(0xFF - repeats));
        ++size;
        break;
      case kRasterCountedBitRuns:
        if (repeats == 0) {
          out.Put(0xFE);
        } else {
          out.Put(0xFF);
          out.Put(static_cast<unsigned char>(repeats + 1));
        }
        ++size;
        break;
      case kRasterGemImage:
        if (repeats > 0) {
          const unsigned char record[4] = {0x00, 0x00, 0xFF,
                                           static_cast<unsigned char>(repeats + 1)};
          out.Put(record, sizeof record);
        }
        break;
      case kRasterLetterRuns:
        out.PutText("B,");
        PutDecimal(&out, s);
        out.PutText(",0,R,\"");
        break;
    }
    PrepareRow(format, source, length, row.data());
    bool raw = false;
    EncodeRasterLine(&code, row.data(), length, *info, &scratch, &raw);
    if (raw) out.Put(kFormat4RawRow);
    size += code.size();
    if (format == kRasterEscBlocks) {
      if (out.writing()) blocks.Append(code.data(), code.size());
    } else {
      PutCode(&out, code);
    }
    switch (format) {
      case kRasterMirroredBitRuns:
        if (repeats > 0) WriteRepeatRecord(&out, repeats);
        break;
      case kRasterFramedBitRuns:
        out.Put(static_cast<unsigned char>(0xFF - repeats));
        ++size;
        break;
      case kRasterLetterRuns:
        out.PutText("\"|\r\n");
        if (repeats > 0) {
          out.PutText("D,0,1,");
          PutDecimal(&out, repeats);
          out.PutText("|\r\n");
        }
        break;
    }
    s += repeats + 1;
  }
  if (format == kRasterEscBlocks) blocks.Finish();
  return size;
}

}  // namespace

CollectionReader ReadPlainCollection(const PlainCollection* bitmap) {
  return CollectionReader{const_cast<PlainCollection*>(bitmap), ReadPlainExtent, ReadPlainRow};
}

}  // namespace pella::graphics
