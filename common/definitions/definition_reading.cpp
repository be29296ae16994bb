// Value reads with uniform limits and little-endian record fields.
#include "common/definitions/definition_reading.h"

#include <cstring>

#include "common/definitions/record_fields.h"

namespace pella {

namespace {

constexpr std::size_t kLargestBinaryValue = 4096;

// The text read of ReadDefinitionText with `fetch(scratch, asked)` as the lookup.
template <typename Fetch>
int ReadText(Fetch fetch, char* out, std::size_t out_size, bool* cut) {
  if (cut) *cut = false;
  if (!out || out_size == 0) return -1;
  out[0] = '\0';
  if (out_size > kLargestDefinitionText) out_size = kLargestDefinitionText;
  // Room for one character more than out holds, plus the two bytes the INI reader keeps back
  // (a compiled lookup keeps back one), so that a longer value is noticed instead of cut.
  char scratch[kLargestDefinitionText + 2];
  std::size_t asked = out_size + 2;
  int result = fetch(scratch, static_cast<std::uint16_t>(asked));
  if (result == 0) return -1;
  std::size_t length = strnlen(scratch, asked);
  if (length > out_size - 1) {
    if (cut) *cut = true;
    length = out_size - 1;
  }
  std::memcpy(out, scratch, length);
  out[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace

int ReadDefinitionText(const char* section, const char* key, char* out, std::size_t out_size,
                       DefinitionSource source, bool* cut) {
  return ReadText(
      [&](char* scratch, std::uint16_t asked) {
        return GetDefinitionString(section, key, scratch, asked, source);
      },
      out, out_size, cut);
}

int ReadDefinitionText(const DefinitionSectionValues& values, int i, char* out,
                       std::size_t out_size, bool* cut) {
  return ReadText(
      [&](char* scratch, std::uint16_t asked) { return values.GetString(i, scratch, asked); }, out,
      out_size, cut);
}

int ReadDefinitionBinary(const char* section, const char* key, std::uint8_t* out,
                         std::size_t out_size, DefinitionSource source) {
  if (!out || source == 0 || IsFileSource(source) || out_size > kLargestBinaryValue) return -1;
  char scratch[kLargestBinaryValue + 2];
  std::size_t asked = out_size + 2;
  // A compiled lookup copies the value and its NUL and returns that count + 1.
  int result =
      GetDefinitionString(section, key, scratch, static_cast<std::uint16_t>(asked), source);
  if (result == 0) return -1;
  auto copied = static_cast<std::size_t>(result - 1);
  if (copied >= asked) return static_cast<int>(out_size + 1);
  std::size_t bytes = copied > 0 ? copied - 1 : 0;
  std::memcpy(out, scratch, bytes);
  return static_cast<int>(bytes);
}

void CopyTextCut(char* out, std::size_t out_size, const char* text) {
  if (!out || out_size == 0) return;
  std::size_t length = text ? strnlen(text, out_size - 1) : 0;
  if (length) std::memcpy(out, text, length);
  out[length] = '\0';
}

void StoreLe16(std::uint8_t* record, std::size_t offset, std::int32_t value) {
  StoreU16(record + offset, static_cast<std::uint32_t>(value));
}

void StoreLe32(std::uint8_t* record, std::size_t offset, std::int32_t value) {
  StoreU32(record + offset, static_cast<std::uint32_t>(value));
}

std::int16_t LoadLe16(const std::uint8_t* record, std::size_t offset) {
  return LoadI16(record + offset);
}

std::int32_t LoadLe32(const std::uint8_t* record, std::size_t offset) {
  return LoadI32(record + offset);
}

}  // namespace pella
