// Reading single values of a printer definition with the same limits for compiled and INI-text
// sources, and the little-endian stores of the records a definition hands to the label
// application.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/definitions/definition_lookup.h"

namespace pella {

// The largest text ReadDefinitionText reads whole, its NUL included (a command template).
constexpr std::size_t kLargestDefinitionText = 5400;

// Reads a text value into out (out_size bytes, NUL included, at most kLargestDefinitionText),
// keeping out_size - 1 characters for either kind of source. Returns the value's length, or -1
// when the key is missing (an empty INI value counts as missing); *cut is set when the value
// was longer than out holds.
int ReadDefinitionText(const char* section, const char* key, char* out, std::size_t out_size,
                       DefinitionSource source, bool* cut = nullptr);
// The same for the value of names.Name(i) among the values of one section.
int ReadDefinitionText(const DefinitionSectionValues& values, int i, char* out,
                       std::size_t out_size, bool* cut = nullptr);
// Reads a binary ("_bin") value of a compiled source into out (out_size at most 4096); returns
// its byte count, out_size + 1 for a longer value, or -1 when it is missing or the source is an
// INI file (which holds no binary values).
int ReadDefinitionBinary(const char* section, const char* key, std::uint8_t* out,
                         std::size_t out_size, DefinitionSource source);

// Copies the text into out (out_size bytes), cut to out_size - 1 characters.
void CopyTextCut(char* out, std::size_t out_size, const char* text);

// Little-endian fields of byte records, addressed by their offset in the record.
void StoreLe16(std::uint8_t* record, std::size_t offset, std::int32_t value);
void StoreLe32(std::uint8_t* record, std::size_t offset, std::int32_t value);
std::int16_t LoadLe16(const std::uint8_t* record, std::size_t offset);
std::int32_t LoadLe32(const std::uint8_t* record, std::size_t offset);

}  // namespace pella
