// The byte sink of the raster encoders, its output buffer, and the helpers they share.
#include "driver/graphics/encode_common.h"

#include <algorithm>
#include <cstring>

namespace pella::graphics {

namespace {

bool CountBytes(void* context, const unsigned char*, std::size_t length) {
  *static_cast<std::size_t*>(context) += length;
  return true;
}

}  // namespace

bool SinkWrite(ByteSink* sink, const void* bytes, std::size_t length) {
  if (sink == nullptr || sink->failed) return false;
  if (length == 0) return true;
  if (!sink->write(sink->context, static_cast<const unsigned char*>(bytes), length))
    sink->failed = true;
  return !sink->failed;
}

void SinkFail(ByteSink* sink) {
  if (sink != nullptr) sink->failed = true;
}

ByteSink MakeCountingSink(std::size_t* count) {
  return ByteSink{count, CountBytes, false};
}

bool IsReadableBitmap(const unsigned char* data, int row_bytes, int width, int height) {
  if (width < 0 || height < 0 || row_bytes < 0) return false;
  if (static_cast<std::size_t>(row_bytes) < RowDataBytes(width)) return false;
  return data != nullptr || height == 0 || row_bytes == 0;
}

void SinkBuffer::Put(const unsigned char* bytes, std::size_t length) {
  count_ += length;
  if (!write_) return;
  // Every write to the sink is at most one buffer long, however much is put at once.
  while (length > 0) {
    if (used_ == kCapacity) Flush();
    const std::size_t chunk = length < kCapacity - used_ ? length : kCapacity - used_;
    std::memcpy(bytes_ + used_, bytes, chunk);
    used_ += chunk;
    bytes += chunk;
    length -= chunk;
  }
}

void SinkBuffer::PutText(const char* text) {
  Put(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

void SinkBuffer::Flush() {
  if (used_ == 0) return;
  SinkWrite(sink_, bytes_, used_);
  used_ = 0;
}

std::size_t BitRunLengthAcrossBytes(const unsigned char* bytes, std::size_t bit_count,
                                    std::size_t start) {
  const unsigned char fill = BitAt(bytes, start) ? 0xFF : 0x00;
  const std::uint64_t fill_word = fill ? ~std::uint64_t{0} : 0;
  // The start byte is of the run's value from the start on: go on at the next byte.
  std::size_t pos = (start | 7) + 1;
  while (pos < bit_count) {
    const unsigned differing = bytes[pos >> 3] ^ fill;
    if (differing != 0) {
      pos += static_cast<unsigned>(__builtin_clz(differing)) - 24;
      break;
    }
    pos += 8;
    // A long run: whole bytes of its value, eight at a time.
    std::uint64_t word;
    while (pos + 64 <= bit_count) {
      std::memcpy(&word, bytes + (pos >> 3), sizeof word);
      if (word != fill_word) break;
      pos += 64;
    }
  }
  return (pos < bit_count ? pos : bit_count) - start;
}

std::size_t LastRunKey(unsigned byte) {
  const unsigned last = byte & 1;
  unsigned length = 1;
  while (length < 8 && ((byte >> length) & 1) == last) ++length;
  return RunKey(last, length);
}

ByteRunSplit SplitByteRuns(int value_before, unsigned byte) {
  ByteRunSplit split{};
  int bit = 7;
  while (bit >= 0 && static_cast<int>((byte >> bit) & 1) == value_before) --bit;
  split.head = 7 - bit;
  if (bit < 0) return split;
  // The runs from bit `bit` down: all but the last end inside the byte.
  while (true) {
    const int value = (byte >> bit) & 1;
    int length = 0;
    while (bit >= 0 && static_cast<int>((byte >> bit) & 1) == value) {
      ++length;
      --bit;
    }
    if (bit < 0) {
      split.tail = length;
      split.tail_value = value;
      return split;
    }
    split.inside[split.inside_count++] = length;
  }
}

int CountEqualRows(const unsigned char* data, std::size_t row_bytes, int row, int height,
                   std::size_t length, int limit) {
  const unsigned char* first = data + static_cast<std::size_t>(row) * row_bytes;
  int count = 0;
  while (count < limit && row + count + 1 < height &&
         BytesEqual(first, first + static_cast<std::size_t>(count + 1) * row_bytes, length))
    ++count;
  return count;
}

std::size_t RowStream::Read(unsigned char* buffer, std::size_t capacity) {
  std::size_t copied = 0;
  while (copied < capacity && position < total()) {
    std::size_t available;
    if (position < head_length) {
      available = std::min(capacity - copied, head_length - position);
      std::memcpy(buffer + copied, head + position, available);
    } else {
      const std::size_t offset = position - head_length;
      const std::size_t index = offset / padded_length;
      const std::size_t column = offset % padded_length;
      const std::size_t row = bottom_up ? row_count - 1 - index : index;
      available = std::min(capacity - copied, padded_length - column);
      if (column < row_length) {
        available = std::min(available, row_length - column);
        std::memcpy(buffer + copied, rows + row * stride + column, available);
      } else {
        std::memset(buffer + copied, 0, available);
      }
    }
    copied += available;
    position += available;
  }
  return copied;
}

void Base64Group(const unsigned char* bytes, int count, char out[4]) {
  unsigned value = static_cast<unsigned>(bytes[0]) << 16;
  if (count > 1) value |= static_cast<unsigned>(bytes[1]) << 8;
  if (count > 2) value |= bytes[2];
  out[0] = kBase64Alphabet[(value >> 18) & 63];
  out[1] = kBase64Alphabet[(value >> 12) & 63];
  out[2] = count > 1 ? kBase64Alphabet[(value >> 6) & 63] : '=';
  out[3] = count > 2 ? kBase64Alphabet[value & 63] : '=';
}

}  // namespace pella::graphics
