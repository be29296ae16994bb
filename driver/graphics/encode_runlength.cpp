// Encodings 1, 2 and 16: the printers' bit-run code, byte-run code with row repeats, and the
// XOR bitmap tree.
#include "driver/graphics/encode_runlength.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pella::graphics {

namespace {

// ---- Encoding 1 ----

constexpr unsigned char kBitRunHeader[4] = {0x00, 0x04, 0x00, 0x00};
constexpr unsigned char kBitRunHeaderEnd[4] = {0x00, 0x00, 0x00, 0x0C};
constexpr int kBitRunMaxGroup = 255;
constexpr std::size_t kUnitBits = 32;  // one unit byte stands for 32 bits
constexpr std::size_t kMaxUnitsPerByte = 31;
constexpr std::size_t kMaxPendingZeros = 8;  // a 0-run this short may join the next 1-run
constexpr unsigned char kZeroUnits = 0x60;   // 0x60 | k: k units of 0-bits
constexpr unsigned char kOneUnits = 0x40;    // 0x40 | k: k units of 1-bits
constexpr unsigned char kZeroRest = 0x80;    // 0x80 | m: m 0-bits
constexpr unsigned char kJoinedRuns = 0xB7;  // 0xB7 + 8 p + n: p 0-bits then n 1-bits
constexpr unsigned char kRowEnd = 0x00;

// Writes the units of a run: one byte per 31 units, then one for the rest.
unsigned char* PutUnits(unsigned char* out, std::size_t units, unsigned char base) {
  while (units > 0) {
    std::size_t chunk = std::min(units, kMaxUnitsPerByte);
    *out++ = static_cast<unsigned char>(base | chunk);
    units -= chunk;
  }
  return out;
}

// The byte of a 1-run of n <= 8 bits: joined with p held-back 0-bits, or n alone when none are.
constexpr unsigned char JoinedByte(std::size_t p, std::size_t n) {
  return static_cast<unsigned char>(p > 0 ? kJoinedRuns + 8 * p + n : n);
}

// A run that ends in the row but is longer than 8 bits: units, and the rest as a byte or (for
// 0-bits) held back when 8 bits or fewer.
unsigned char* PutLongRun(unsigned char* out, int value, std::size_t n, std::size_t* pending) {
  if (value == 0) {
    out = PutUnits(out, n / kUnitBits, kZeroUnits);
    const std::size_t rest = n % kUnitBits;
    if (rest > kMaxPendingZeros)
      *out++ = static_cast<unsigned char>(kZeroRest | rest);
    else
      *pending = rest;
    return out;
  }
  if (*pending > 0) *out++ = static_cast<unsigned char>(kZeroRest | *pending);
  *pending = 0;
  out = PutUnits(out, n / kUnitBits, kOneUnits);
  if (n % kUnitBits != 0) *out++ = static_cast<unsigned char>(n % kUnitBits);
  return out;
}

// The held-back 0-bits are kept as the byte they add to the 1-run that joins them
// (JoinedByte(p, n) = n + JoinedByte(p, 0)), so that a short run's byte is one addition.
constexpr unsigned PendingAdd(std::size_t p) {
  return JoinedByte(p, 0);
}
constexpr std::size_t PendingBits(unsigned add) {
  return add == 0 ? 0 : (add - kJoinedRuns) / 8;
}

// A byte with the last bit of the byte before: before * 256 + byte.
constexpr std::size_t Window(unsigned before, unsigned byte) {
  return before * 256 + byte;
}

// The Window of row[i] (i at least 1): the two bytes read most significant first, cut to 9 bits.
inline unsigned WindowAt(const unsigned char* row, std::size_t i) {
  std::uint16_t pair;
  std::memcpy(&pair, row + i - 1, sizeof pair);
  return static_cast<unsigned>(
      (std::endian::native == std::endian::little ? __builtin_bswap16(pair) : pair) & 0x1FF);
}

// The bit-run code by byte (SplitByteRuns), for the common case of a run before the byte that
// ends in it and is at most 8 bits long (`n` bits). After a 1-run the byte's first code byte is
// that run joined with the 0-bits held back (n + their PendingAdd); after a 0-run it is the run
// joined with the first inside run, a 1-run (8 n + `add`), or, when the byte has no inside
// runs, nothing: the run is held back then (`keep`). Every later inside 1-run joins the inside
// 0-run before it, so those pairs have fixed bytes, stored after the first (`codes`); an inside
// 0-run that ends the inside runs is held back for the byte's last run (`pending_add`).
struct BitRunRows {
  struct Row {
    std::uint32_t codes;  // the code bytes of the byte (at most 4), the first one left 0
    std::uint8_t count;   // how many of them go out
    std::uint8_t head;    // bits of the run before that the byte carries on
    std::uint8_t tail;    // the run the byte ends with
    std::uint8_t shift;   // the first code byte is (n << shift) + add + what is held back
    std::uint8_t add;
    std::uint8_t keep;         // 0xFF when the first code byte is held back instead
    std::uint8_t pending_add;  // PendingAdd of the 0-run held back after the inside runs
    std::uint8_t first_one;    // length of the first inside run when it is a 1-run, else 0
  } rows[512];                 // [value before * 256 + byte]
  // The code of a byte after a run of at most kPairRun bits, by the run's length (RunRow) and
  // the byte's Window (the last bit of the byte before, which is the run's value, and the
  // byte): the run ends in the byte (at most kPairRun + 7 bits then) and the byte's code is
  // fixed but for the 0-bits held back before, which add to its first code byte (they are only
  // ever held before a 1-run); or the byte carries the run on and codes nothing. Each entry
  // packs the code bytes (the first one without what is held back) into bits 0-39; what is
  // held back after the byte into 40-47 (the PendingAdd of the 0-run after its inside runs, or
  // the run before when it is a 0-run of at most 8 bits and the byte has no inside runs: either
  // way fixed, as nothing is held back before a 0-run; 0 for a byte that carries the run on,
  // which keeps what is held back); and how many code bytes go out into 56-63, or kGeneral for
  // the bytes that take the general path (a run carried on past kPairRun bits, a 0-run of a
  // unit or more), or the count | kHeldApart for a 1-run over 8 bits (the 0-bits held back
  // before it cannot join it and go out first in a byte of their own).
  static constexpr unsigned kGeneral = 0xFF;
  static constexpr unsigned kHeldApart = 0x08;  // counts are at most 5
  static constexpr std::size_t RunRow(std::size_t length) { return 512 * (length - 1); }
  static constexpr std::size_t RunRowLength(std::size_t run_row) { return run_row / 512 + 1; }
  std::uint64_t pairs[kPairRun * 512];
  // The run a byte leaves, by its Window: the RunRow of the run the byte ends with (`add`,
  // `keep` 0), or, when the byte carries the run before on, 8 bits more (`add` 8 rows and
  // `keep` all ones, which also keeps what is held back). Looked up by the bytes alone, so that
  // the next run does not wait for the lookup of the code.
  std::uint64_t keep[512];
  std::uint64_t add[512];
  std::uint16_t after[256];  // the RunRow of the run each byte ends with

  static constexpr std::uint64_t Pair(std::uint64_t codes, unsigned count, unsigned held_after) {
    return codes | std::uint64_t{held_after} << 40 | std::uint64_t{count} << 56;
  }

  BitRunRows() : rows{} {
    for (int before = 0; before < 2; ++before)
      for (unsigned byte = 0; byte < 256; ++byte) {
        const ByteRunSplit split = SplitByteRuns(before, byte);
        Row& row = rows[before * 256 + byte];
        row.head = static_cast<std::uint8_t>(split.head);
        row.tail = static_cast<std::uint8_t>(split.tail);
        int k = 0;
        if (before == 1) {
          row.count = 1;  // the 1-run joined with the 0-bits held back before it
        } else if (split.inside_count > 0) {
          row.first_one = static_cast<std::uint8_t>(split.inside[k++]);
          row.count = 1;
          row.shift = 3;
          row.add = static_cast<std::uint8_t>(kJoinedRuns + row.first_one);
        } else {
          row.shift = 3;
          row.add = kJoinedRuns;
          row.keep = 0xFF;
        }
        for (; k + 1 < split.inside_count; k += 2)  // a 0-run and the 1-run after it
          row.codes |= static_cast<std::uint32_t>(JoinedByte(split.inside[k], split.inside[k + 1]))
                       << (8 * row.count++);
        if (k < split.inside_count)
          row.pending_add = static_cast<std::uint8_t>(PendingAdd(split.inside[k]));
      }
    for (unsigned byte = 0; byte < 256; ++byte) {
      after[byte] = static_cast<std::uint16_t>(RunRow(RunKeyLength(LastRunKey(byte))));
      for (unsigned before = 0; before < 2; ++before) {
        const bool carries = byte == 0xFFu * before;
        keep[Window(before, byte)] = carries ? ~std::uint64_t{0} : 0;
        add[Window(before, byte)] = carries ? RunRow(9) : after[byte];
      }
    }
    for (unsigned before = 0; before < 2; ++before)
      for (unsigned length = 1; length <= kPairRun; ++length)
        for (unsigned byte = 0; byte < 256; ++byte) {
          const Row& row = rows[before * 256 + byte];
          std::uint64_t& pair = pairs[RunRow(length) + Window(before, byte)];
          pair = Pair(0, kGeneral, 0);
          const unsigned n = length + row.head;
          if (row.head == 8) {  // carried on: nothing coded, what is held back kept
            if (n <= kPairRun) pair = Pair(0, 0, 0);
          } else if (n <= kMaxPendingZeros) {  // as the byte loop codes it
            const unsigned first = ((n << row.shift) + row.add) & 0xFF;
            pair = Pair(row.codes | first, row.count, (first & row.keep) | row.pending_add);
          } else if (before == 0 && n < kUnitBits) {
            // a 0-run of 9 to 31 bits: its own byte, then the byte's first inside 1-run alone
            pair = Pair((kZeroRest | n) | std::uint64_t{row.codes | row.first_one} << 8,
                        row.count + 1u, row.pending_add);
          } else if (before == 1) {
            // a 1-run of 9 to 39 bits: a unit when it has 32, and the rest, then the inside
            // runs (after the row's first code byte, which is left for the run)
            std::uint64_t run_code = n % kUnitBits;
            unsigned run_bytes = run_code != 0;
            if (n >= kUnitBits) {
              run_code = (kOneUnits | 1) | run_code << 8;
              ++run_bytes;
            }
            pair = Pair(run_code | std::uint64_t{row.codes >> 8} << (8 * run_bytes),
                        (row.count - 1u + run_bytes) | kHeldApart, row.pending_add);
          }
        }
  }
};

// The bit-run code of one row of `length` bytes (at least one), a byte at a time: 0-runs of up
// to 8 bits are held back so that they can share a byte with the 1-run that follows them; a
// final 1-run is left out (the printer fills it). Writes through `out`, which has room for the
// row's code and 8 bytes more; returns the end. A byte whose run before is at most kPairRun
// bits long (nearly every byte of a dithered picture) costs one lookup and no branch on its
// runs; stretches of bytes that carry a run on, 0-runs of a unit or more and runs that go on
// past kPairRun bits are coded one by one. The value of the run going on before a byte is
// the last bit of the byte before, which in a dithered picture cannot be predicted: it only
// ever indexes and masks, never chooses a path (a fill byte written as `value ? 0xFF : 0x00`
// was compiled to a branch on it and cost more than all the rest).
unsigned char* EncodeBitRunRow(unsigned char* out, const unsigned char* row, std::size_t length) {
  static const BitRunRows tables;
  unsigned value = row[0] >> 7;
  std::size_t run = 0;  // bits of the current run before byte i
  unsigned held = 0;    // PendingAdd of the 0-bits held back for the next 1-run
  for (std::size_t i = 0; i < length;) {
    const unsigned byte = row[i++];
    if (byte == (0xFFu & (0u - value))) {  // the run goes on through the byte, and maybe more
      const std::size_t end = SkipFillBytes(row, i, length, static_cast<unsigned char>(byte));
      run += 8 * (end - i + 1);
      i = end;
      continue;
    }
    const BitRunRows::Row entry = tables.rows[value * 256 + byte];  // a copy: `out` may alias
    const std::size_t n = run + entry.head;  // the run before ends in this byte
    std::uint32_t codes = entry.codes;
    if (n <= kMaxPendingZeros) {
      const unsigned first = (static_cast<unsigned>(n) << entry.shift) + entry.add + held;
      codes |= first & 0xFF;
      std::memcpy(out, &codes, sizeof codes);
      out += entry.count;
      held = (first & entry.keep) | entry.pending_add;
    } else {
      std::size_t pending = PendingBits(held);
      out = PutLongRun(out, static_cast<int>(value), n, &pending);
      const std::size_t first_one = entry.first_one;
      codes |= JoinedByte(pending, first_one);
      if (value == 1 || first_one != 0) pending = 0;
      if (value == 1) codes >>= 8;  // the run went out alone
      std::memcpy(out, &codes, sizeof codes);
      out += entry.count - value;
      held = (PendingAdd(pending) & entry.keep) | entry.pending_add;
    }
    // A stretch of bytes carrying the byte's last run on is passed over by the general path.
    if (i < length && row[i] == (0xFFu & (0u - (byte & 1u)))) {
      value = byte & 1;
      run = entry.tail;
      continue;
    }
    // The bytes after: while the run before each is short, its code is one lookup by the run
    // and the byte's window and one addition (most bytes of a dithered picture). The run a
    // byte leaves is the one it ends with, or the run before 8 bits longer when it carries that
    // on; either way its value is the byte's last bit. Whether it carries the run on is a coin
    // toss on a dithered picture: it only selects values, never a path.
    std::size_t run_row = tables.after[row[i - 1]];
    for (; i < length; ++i) {
      const unsigned window = WindowAt(row, i);
      const std::uint64_t pair = tables.pairs[run_row + window];
      unsigned count = static_cast<unsigned>(pair >> 56);
      if (count >= BitRunRows::kHeldApart) [[unlikely]] {
        if (count == BitRunRows::kGeneral) break;
        // A 1-run over 8 bits (about one byte in twenty of a dithered picture): the 0-bits
        // held back before it go out on their own first.
        if (held != 0) *out++ = static_cast<unsigned char>(kZeroRest | PendingBits(held));
        held = 0;
        count &= ~BitRunRows::kHeldApart;
      }
      const std::uint64_t codes = pair + held;  // what is held back adds to the first byte
      std::memcpy(out, &codes, sizeof codes);
      out += count;
      const std::uint64_t keep = tables.keep[window];
      held = (held & static_cast<unsigned>(keep)) | static_cast<std::uint8_t>(pair >> 40);
      run_row = (run_row & keep) + tables.add[window];
    }
    value = row[i - 1] & 1;
    run = BitRunRows::RunRowLength(run_row);
  }
  if (value == 0) {
    out = PutUnits(out, run / kUnitBits, kZeroUnits);
    if (run % kUnitBits != 0) *out++ = static_cast<unsigned char>(kZeroRest | (run % kUnitBits));
  }
  const std::size_t pending = PendingBits(held);
  if (pending > 0) *out++ = static_cast<unsigned char>(kZeroRest | pending);
  return out;
}

// ---- Encoding 2 ----

constexpr std::size_t kRleMaxCount = 254;
constexpr int kRleMaxGroup = 254;
constexpr unsigned char kRleGroupMark = 0xFF;

// ---- Encoding 16 ----

constexpr std::size_t kTreeGroups = 8;

bool IsZeroWord(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word == 0;
}

bool IsZeroGroup(const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; i += 8)
    if (!IsZeroWord(bytes + i)) return false;
  return true;
}

// The bitmap tree of one 512-byte XOR row: a flag byte over groups of 64 bytes, for each
// non-zero group a flag byte over its groups of 8, for each of those a flag byte over its bytes
// followed by the non-zero bytes.
void EncodeBitmapTree(SinkBuffer* out, const unsigned char* row) {
  unsigned char top = 0;
  for (std::size_t g = 0; g < kTreeGroups; ++g)
    if (!IsZeroGroup(row + g * 64, 64)) top |= static_cast<unsigned char>(0x80 >> g);
  out->Put(top);
  for (std::size_t g = 0; g < kTreeGroups; ++g) {
    if (!(top & (0x80 >> g))) continue;
    const unsigned char* group = row + g * 64;
    unsigned char middle = 0;
    for (std::size_t h = 0; h < kTreeGroups; ++h)
      if (!IsZeroWord(group + h * 8)) middle |= static_cast<unsigned char>(0x80 >> h);
    out->Put(middle);
    for (std::size_t h = 0; h < kTreeGroups; ++h) {
      if (!(middle & (0x80 >> h))) continue;
      const unsigned char* bytes = group + h * 8;
      unsigned char low = 0;
      for (std::size_t b = 0; b < 8; ++b)
        if (bytes[b] != 0) low |= static_cast<unsigned char>(0x80 >> b);
      out->Put(low);
      for (std::size_t b = 0; b < 8; ++b)
        if (bytes[b] != 0) out->Put(bytes[b]);
    }
  }
}

// Builds row `index`'s XOR with the row above into `x` (512 bytes, zero beyond the row).
void XorRows(const unsigned char* data, std::size_t row_bytes, int index, unsigned char* x) {
  const std::size_t used = std::min(row_bytes, kXorTreeMaxRowBytes);
  const unsigned char* row = data + static_cast<std::size_t>(index) * row_bytes;
  std::memset(x + used, 0, kXorTreeMaxRowBytes - used);
  if (index == 0) {
    std::memcpy(x, row, used);
    return;
  }
  const unsigned char* above = row - row_bytes;
  for (std::size_t i = 0; i < used; ++i) x[i] = row[i] ^ above[i];
}

}  // namespace

std::size_t EncodeBitRunGraphic(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                                int height) {
  if (!IsReadableBitmap(data, row_bytes, width, height) || width > 0xFFFF || height > 0xFFFF)
    return 0;
  SinkBuffer out(sink, true);
  out.Put(kBitRunHeader, sizeof kBitRunHeader);
  out.Put(static_cast<unsigned char>(height >> 8));
  out.Put(static_cast<unsigned char>(height));
  out.Put(static_cast<unsigned char>(width >> 8));
  out.Put(static_cast<unsigned char>(width));
  out.Put(kBitRunHeaderEnd, sizeof kBitRunHeaderEnd);
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  std::vector<unsigned char> code(stride * 9 + 64);  // more than a row's code, and a word
  for (int s = 0; s < height;) {
    const int repeats = CountEqualRows(data, stride, s, height, stride, kBitRunMaxGroup - 1);
    out.Put(static_cast<unsigned char>(repeats + 1));
    if (stride > 0) {
      const unsigned char* end =
          EncodeBitRunRow(code.data(), data + static_cast<std::size_t>(s) * stride, stride);
      out.Put(code.data(), static_cast<std::size_t>(end - code.data()));
    }
    out.Put(kRowEnd);
    s += repeats + 1;
  }
  out.Put(kRowEnd);
  return out.count();
}

void WriteLiteralRun(SinkBuffer* out, const unsigned char* bytes, std::size_t count) {
  while (count > kRleMaxCount) {
    out->Put(static_cast<unsigned char>(kRleMaxCount));
    out->Put(bytes, kRleMaxCount);
    out->Put(0x00);  // an empty run, so that a literal follows again
    bytes += kRleMaxCount;
    count -= kRleMaxCount;
  }
  out->Put(static_cast<unsigned char>(count));
  out->Put(bytes, count);
}

void WriteRepeatRun(SinkBuffer* out, unsigned char value, std::size_t count) {
  while (count > kRleMaxCount) {
    out->Put(static_cast<unsigned char>(kRleMaxCount));
    out->Put(value);
    out->Put(0x00);  // an empty literal, so that a run follows again
    count -= kRleMaxCount;
  }
  out->Put(static_cast<unsigned char>(count));
  out->Put(value);
}

std::size_t FindByteRun(const unsigned char* row, std::size_t start, std::size_t length) {
  return FindEqualNeighbours(row, start, length);
}

void EncodeRleLine(SinkBuffer* out, const unsigned char* row, std::size_t length) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t run = FindByteRun(row, pos, length);
    WriteLiteralRun(out, row + pos, run - pos);
    if (run >= length) return;
    const std::size_t end = RepeatEnd(row, run, length);
    WriteRepeatRun(out, row[run], end - run);
    pos = end;
    if (pos >= length) return;
  }
}

bool IsAllZero(const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

std::size_t EncodeRleGraphic(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                             int height, bool write) {
  if (!IsReadableBitmap(data, row_bytes, width, height)) return 0;
  SinkBuffer out(sink, write);
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  const std::size_t length = RowDataBytes(width);
  for (int s = 0; s < height;) {
    const int repeats = CountEqualRows(data, stride, s, height, length, kRleMaxGroup - 1);
    if (repeats > 0) {
      out.Put(kRleGroupMark);
      out.Put(static_cast<unsigned char>(repeats + 1));
    }
    EncodeRleLine(&out, data + static_cast<std::size_t>(s) * stride, length);
    s += repeats + 1;
  }
  return out.count();
}

bool FitsXorTreeRows(int width) {
  return RowDataBytes(width) <= kXorTreeMaxRowBytes;
}

std::size_t EncodeXorTreeGraphic(ByteSink* sink, const unsigned char* data, int row_bytes,
                                 int width, int height, bool write) {
  if (!IsReadableBitmap(data, row_bytes, width, height) || !FitsXorTreeRows(width)) return 0;
  SinkBuffer out(sink, write);
  std::array<unsigned char, kXorTreeMaxRowBytes> x;
  for (int s = 0; s < height; ++s) {
    XorRows(data, static_cast<std::size_t>(row_bytes), s, x.data());
    EncodeBitmapTree(&out, x.data());
  }
  return out.count();
}

int CountXorTreeBandRows(const unsigned char* data, int row_bytes, int width, int height,
                         std::size_t limit) {
  if (!IsReadableBitmap(data, row_bytes, width, height) || !FitsXorTreeRows(width)) return 0;
  std::array<unsigned char, kXorTreeMaxRowBytes> x;
  std::size_t total = 0;
  for (int s = 0; s < height; ++s) {
    XorRows(data, static_cast<std::size_t>(row_bytes), s, x.data());
    SinkBuffer measure(nullptr, false);
    EncodeBitmapTree(&measure, x.data());
    total += measure.count();
    if (total > limit && s > 0) return s;
  }
  return height;
}

}  // namespace pella::graphics
