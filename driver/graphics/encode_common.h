// What every raster encoder shares: the byte sink it writes through, a small output buffer in
// front of the sink, the checks on a bitmap's dimensions, and the Base64 alphabet.
//
// The encoders know nothing of the job: they write through a ByteSink, which the job output
// connects to its byte writer (for a job, `context` is the DeviceState and `write` calls
// WriteOutput, or WriteGraphicBytes for PCX data, and returns false when that write failed).
// A size pass runs an encoder with its write flag off: it then writes nothing and may be given
// a null sink. After an encoder returns, `failed` set on the sink means the graphic went out
// incomplete (a write failed, or the compressor reported an error); the caller marks the job's
// output failed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pella::graphics {

struct ByteSink {
  void* context;  // the writer's own state, handed back to write
  // Sends the bytes on; false when they could not be sent.
  bool (*write)(void* context, const unsigned char* bytes, std::size_t length);
  bool failed;  // set by the first failed write (or encoder error); later writes are skipped
};

// Hands the bytes to the sink unless it has failed already; false once it has failed.
bool SinkWrite(ByteSink* sink, const void* bytes, std::size_t length);
// Marks the sink failed: the graphic cannot be completed.
void SinkFail(ByteSink* sink);

// A sink that only adds up the byte counts into *count (size passes, tests, benchmarks).
ByteSink MakeCountingSink(std::size_t* count);

// Bytes that hold `width` pixels at one bit each: ceil(width / 8).
inline std::size_t RowDataBytes(int width) {
  return width > 0 ? (static_cast<std::size_t>(width) + 7) / 8 : 0;
}

// True when a bitmap of these dimensions can be read: no negative size, rows at least
// ceil(width / 8) bytes apart, and data present whenever there is a byte to read.
bool IsReadableBitmap(const unsigned char* data, int row_bytes, int width, int height);

// Collects an encoder's output in a fixed buffer and passes it to the sink in writes of at most
// kCapacity bytes; counts every byte put, whether or not it is written (write off: a size pass).
class SinkBuffer {
 public:
  SinkBuffer(ByteSink* sink, bool write) : sink_(sink), write_(write && sink != nullptr) {}
  ~SinkBuffer() { Flush(); }
  SinkBuffer(const SinkBuffer&) = delete;
  SinkBuffer& operator=(const SinkBuffer&) = delete;

  void Put(unsigned char byte) {
    ++count_;
    if (!write_) return;
    if (used_ == kCapacity) Flush();
    bytes_[used_++] = byte;
  }
  void Put(const unsigned char* bytes, std::size_t length);
  void PutText(const char* text);
  // Sends what is buffered.
  void Flush();
  // Bytes put since the buffer was made.
  std::size_t count() const { return count_; }
  bool writing() const { return write_; }

  static constexpr std::size_t kCapacity = 8192;

 private:
  ByteSink* sink_;
  bool write_;
  std::size_t count_ = 0;
  std::size_t used_ = 0;
  unsigned char bytes_[kCapacity];
};

// Bit value (0 or 1) at bit position `bit` of a most-significant-first bit string.
inline int BitAt(const unsigned char* bytes, std::size_t bit) {
  return (bytes[bit >> 3] >> (7 - (bit & 7))) & 1;
}
// The part of BitRunLength for runs that go on past their first byte.
std::size_t BitRunLengthAcrossBytes(const unsigned char* bytes, std::size_t bit_count,
                                    std::size_t start);

// Length in bits of the run of equal bits that starts at bit `start` (below bit_count): the
// rest of the start byte, then whole 0x00 or 0xFF bytes, then the leading bits of the next.
// Runs that end in their first byte (most runs of dithered pictures) are settled here.
inline std::size_t BitRunLength(const unsigned char* bytes, std::size_t bit_count,
                                std::size_t start) {
  const unsigned byte = bytes[start >> 3];
  const unsigned offset = start & 7;
  const unsigned fill = (byte >> (7 - offset)) & 1 ? 0xFFu : 0x00u;
  const unsigned differing = (byte ^ fill) & (0xFFu >> offset);
  if (differing == 0) return BitRunLengthAcrossBytes(bytes, bit_count, start);
  const std::size_t end =
      (start & ~std::size_t{7}) + (static_cast<unsigned>(__builtin_clz(differing)) - 24);
  return (end < bit_count ? end : bit_count) - start;
}

// How the runs of a bit row meet one byte of it, given the value of the run going on before the
// byte: `head` bits continue that run (8: the whole byte does), then the runs that begin and
// end inside the byte, then the `tail` run the byte ends with, which goes on into the next
// byte. Bit-run coders look these up by byte instead of scanning bits, so that a dithered row
// (runs of one or two bits) costs a table lookup a byte.
struct ByteRunSplit {
  int head;
  int inside[8];     // lengths of the inside runs, in order (their values alternate)
  int inside_count;  // 0-7
  int tail;          // 0 when head is 8
  int tail_value;    // the last bit of the byte
};
ByteRunSplit SplitByteRuns(int value_before, unsigned byte);

// Bit-run coders also code a byte after a short run with one lookup by the run and the byte.
// The run is indexed as RunKey: runs of 1 to kPairRun bits of either value.
constexpr unsigned kPairRun = 32;
constexpr std::size_t RunKey(unsigned value, unsigned length) {
  return 256 * (kPairRun * value + length - 1);
}
// The length of the run of a RunKey.
constexpr std::size_t RunKeyLength(std::size_t key) {
  return key / 256 % kPairRun + 1;
}
// The RunKey of the run a byte ends with (the run of its last bit, at most 8 bits in the byte).
std::size_t LastRunKey(unsigned byte);
// The run a byte leaves for the next one: the run it ends with (`last_key`, its LastRunKey), or
// the run before (`key`) 8 bits longer when the byte carries that on (it is all the value of
// the byte before's last bit). Chosen by a mask: on a dithered picture a branch on it is a
// coin toss.
inline std::size_t NextRunKey(std::size_t key, unsigned before, unsigned byte,
                              std::size_t last_key) {
  const std::size_t carries = 0 - std::size_t{byte == (0xFFu & (0u - (before & 1u)))};
  return ((key + 8 * 256) & carries) | (last_key & ~carries);
}

// The fill word of a bit value: eight bytes of 0x00 or 0xFF.
inline std::uint64_t FillWord(int bit) {
  return bit ? ~std::uint64_t{0} : 0;
}

// Index of the first byte from `from` on that is not `fill`, stepping over whole words of it.
inline std::size_t SkipFillBytes(const unsigned char* bytes, std::size_t from, std::size_t end,
                                 unsigned char fill) {
  const std::uint64_t word_fill = FillWord(fill != 0);
  std::uint64_t word;
  while (from + 8 <= end) {
    __builtin_memcpy(&word, bytes + from, sizeof word);
    if (word != word_fill) break;
    from += 8;
  }
  while (from < end && bytes[from] == fill) ++from;
  return from;
}

// Index of the first byte k in [from, length - 1) that equals the byte after it (the start of
// the next repeat of a byte row), or `length` when there is none; compares eight neighbours
// at a time.
inline std::size_t FindEqualNeighbours(const unsigned char* row, std::size_t from,
                                       std::size_t length) {
  std::size_t k = from;
  for (; k + 9 <= length; k += 8) {
    std::uint64_t here, next;
    __builtin_memcpy(&here, row + k, sizeof here);
    __builtin_memcpy(&next, row + k + 1, sizeof next);
    const std::uint64_t x = here ^ next;
    // A zero byte of x is a pair of equal neighbours (the lowest is the first, little endian).
    const std::uint64_t zero = (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
    if (zero != 0) return k + static_cast<std::size_t>(__builtin_ctzll(zero)) / 8;
  }
  for (; k + 1 < length; ++k)
    if (row[k] == row[k + 1]) return k;
  return length;
}

// End of the run of bytes equal to row[from] that starts at `from` (below length).
inline std::size_t RepeatEnd(const unsigned char* row, std::size_t from, std::size_t length) {
  const std::uint64_t fill = 0x0101010101010101ULL * row[from];
  std::size_t k = from + 1;
  for (; k + 8 <= length; k += 8) {
    std::uint64_t word;
    __builtin_memcpy(&word, row + k, sizeof word);
    if (word != fill) return k + static_cast<std::size_t>(__builtin_ctzll(word ^ fill)) / 8;
  }
  while (k < length && row[k] == row[from]) ++k;
  return k;
}

// True when the first `length` bytes of the two runs are equal.
inline bool BytesEqual(const unsigned char* a, const unsigned char* b, std::size_t length) {
  return length == 0 || __builtin_memcmp(a, b, length) == 0;
}

// Rows after row `row` that are equal to it over their first `length` bytes, counted up to
// `limit` and not past row height - 1.
int CountEqualRows(const unsigned char* data, std::size_t row_bytes, int row, int height,
                   std::size_t length, int limit);

// Little-endian stores of the headers the encoders build.
inline void StoreLittleEndian16(unsigned char* bytes, std::uint32_t value) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}
inline void StoreLittleEndian32(unsigned char* bytes, std::uint32_t value) {
  StoreLittleEndian16(bytes, value);
  StoreLittleEndian16(bytes + 2, value >> 16);
}

// A file image read in order: a header, then the rows of a bitmap, each cut to `row_length`
// bytes and padded with zero bytes to `padded_length` (top row first, or bottom row first).
struct RowStream {
  const unsigned char* head;  // bytes before the rows (may be null when head_length is 0)
  std::size_t head_length;
  const unsigned char* rows;  // first row of the bitmap
  std::size_t stride;         // distance between rows
  std::size_t row_length;     // bytes taken from each row
  std::size_t padded_length;  // bytes each row occupies in the stream (>= row_length)
  std::size_t row_count;
  bool bottom_up;            // last row first
  std::size_t position = 0;  // bytes read so far

  std::size_t total() const { return head_length + padded_length * row_count; }
  // Copies up to `capacity` further bytes into buffer; returns how many.
  std::size_t Read(unsigned char* buffer, std::size_t capacity);
};

// The standard Base64 alphabet (RFC 4648).
inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Four Base64 characters for 1 to 3 bytes; a short group is padded with '='.
void Base64Group(const unsigned char* bytes, int count, char out[4]);

}  // namespace pella::graphics
