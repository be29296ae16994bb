// Byte-buffer helpers: replacing a pattern in place, extending records that carry their own
// three-digit length (export tags), and big-endian byte fields.
#include <cstring>

#include "common/util/text.h"

namespace pella {

namespace {

// A record: three kind characters, then three decimal digits of length at offsets 3-5.
constexpr int kRecordLengthOffset = 3;
constexpr int kRecordLengthDigits = 3;
constexpr int kRecordHeaderSize = kRecordLengthOffset + kRecordLengthDigits;
constexpr int kRecordMaxLengthValue = 999;
// Longest attribute name AppendLengthField accepts; real names are a few capitals and digits.
constexpr int kMaxAttributeName = 64;

// Finds the first occurrence of the pattern in the bytes; -1 when there is none.
int FindBytes(const char* bytes, int length, const char* pattern, int pattern_length) {
  for (int i = 0; i + pattern_length <= length; ++i)
    if (std::memcmp(bytes + i, pattern, static_cast<std::size_t>(pattern_length)) == 0) return i;
  return -1;
}

// The source copied unchanged into the target (which may be the source itself).
int CopyUnchanged(char* target, int target_capacity, const char* source, int source_length) {
  if (source_length > target_capacity) return 0;
  std::memmove(target, source, static_cast<std::size_t>(source_length));
  if (source_length < target_capacity) target[source_length] = '\0';
  return source_length;
}

}  // namespace

int ReplaceInBuffer(char* buffer, int length, int capacity, const char* pattern,
                    const char* replacement) {
  if (!buffer || !pattern || !replacement || length <= 0) return length;
  auto pattern_length = static_cast<int>(std::strlen(pattern));
  auto replacement_length = static_cast<int>(std::strlen(replacement));
  if (pattern_length == 0) return length;  // nothing to find
  int at = FindBytes(buffer, length, pattern, pattern_length);
  if (at < 0) return length;
  int new_length = length;
  if (pattern_length != replacement_length) {
    // 64-bit sum: a replacement of any length cannot wrap the check.
    std::int64_t wanted = static_cast<std::int64_t>(length) - pattern_length + replacement_length;
    if (wanted >= capacity) return length;
    new_length = static_cast<int>(wanted);
    int tail = at + pattern_length;
    std::memmove(buffer + at + replacement_length, buffer + tail,
                 static_cast<std::size_t>(length - tail));
  }
  std::memcpy(buffer + at, replacement, static_cast<std::size_t>(replacement_length));
  return new_length;
}

int AppendToLengthPrefixedRecord(char* target, int target_capacity, const char* source,
                                 int source_length, const char* addition, int addition_length) {
  if (!target || !source || !addition || source_length <= 0 || addition_length <= 0 ||
      target_capacity <= 0)
    return 0;
  // A record without a whole header, or whose length digits do not describe a length within
  // it, is passed on unchanged.
  std::int32_t old_value = 0;
  if (source_length >= kRecordHeaderSize) {
    char digits[kRecordLengthDigits + 1] = {};
    std::memcpy(digits, source + kRecordLengthOffset, kRecordLengthDigits);
    old_value = ParseDecimal(digits);
  }
  if (old_value <= 0 || old_value > source_length - kRecordLengthOffset)
    return CopyUnchanged(target, target_capacity, source, source_length);
  // A length that no longer fits three digits, or a result larger than the target, would
  // corrupt the record: it too is passed on unchanged.
  std::int64_t new_value = static_cast<std::int64_t>(old_value) + addition_length;
  std::int64_t result_length = static_cast<std::int64_t>(source_length) + addition_length;
  if (new_value > kRecordMaxLengthValue || result_length > target_capacity)
    return CopyUnchanged(target, target_capacity, source, source_length);

  // The addition may lie in the target behind the source; move it into place first, then the
  // source, so that neither overwrites the other before it is read.
  std::memmove(target + source_length, addition, static_cast<std::size_t>(addition_length));
  std::memmove(target, source, static_cast<std::size_t>(source_length));
  char digits[32];
  FormatDecimalPadded(static_cast<std::int32_t>(new_value), digits, kRecordLengthDigits);
  std::memcpy(target + kRecordLengthOffset, digits, kRecordLengthDigits);
  auto length = static_cast<int>(result_length);
  if (length < target_capacity) target[length] = '\0';
  return length;
}

int AppendLengthField(char* target, int target_capacity, const char* source, int source_length,
                      const char* name, int a, int b) {
  if (!name) return 0;
  std::size_t name_length = std::strlen(name);
  if (name_length > kMaxAttributeName)
    return source && target ? CopyUnchanged(target, target_capacity, source, source_length) : 0;
  // The name, then up to two numbers of (at least) three digits with their signs.
  char addition[kMaxAttributeName + 2 * 32];
  std::memcpy(addition, name, name_length);
  int length = static_cast<int>(name_length);
  if (a != -1) length += FormatDecimalPadded(a, addition + length, kRecordLengthDigits);
  if (b != -1) length += FormatDecimalPadded(b, addition + length, kRecordLengthDigits);
  return AppendToLengthPrefixedRecord(target, target_capacity, source, source_length, addition,
                                      length);
}

void WriteBigEndian(std::uint32_t value, unsigned char* buffer, int bytes) {
  if (bytes < 0) bytes = 0;
  for (int i = 0; i < bytes; ++i) {
    int shift = 8 * (bytes - 1 - i);
    buffer[i] = static_cast<unsigned char>(shift < 32 ? (value >> shift) & 0xFF : 0);
  }
  buffer[bytes] = '\0';
}

}  // namespace pella
