// Number and text helpers shared by every part of both libraries. Strings are 8-bit ANSI and
// NUL-terminated unless a function says otherwise.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "win/base.h"

namespace pella {

struct PrinterDefinition;

// Skips spaces, takes one '-', then decimal digits; wraps in 32 bits; "+3" gives 0.
std::int32_t ParseDecimal(const char* text);
// |value| with leading zeros up to width (capped at 30), '-' in front when negative.
int FormatDecimalPadded(std::int32_t value, char* buffer, int width);
// The word followed by the number (0-9999; larger keep their last four digits).
void FormatIndexedName(char* buffer, const char* word, int number);
// Exactly `digits` upper-case hex digits, most significant first, no NUL.
int FormatHexDigits(char* buffer, std::uint32_t value, int digits);
int HexDigitValue(int character);
// 16-bit value of the four hex characters at offset 4 * index.
std::uint16_t ParseHexWord(const char* text, int index);
std::uint32_t ParseBinaryString(const char* text);
std::int32_t RoundUpToMultiple(std::int32_t value, std::int32_t step);
bool IsNumberChar(int character);
bool IsBlankChar(int character);
int ContainsText(const char* text, const char* pattern);
// Number of '|'-separated fields; copies field n (1-based) into buffer (of buffer_size bytes)
// when one is given, an empty string when there is no such field.
int GetListField(const char* text, char* buffer, int field, std::size_t buffer_size);
// Field n of the string list String1..String20 (template ids 44-63) of a definition, copied
// into the caller's buffer; empty for a list number outside 1-20.
const char* GetStringListField(const PrinterDefinition* definition, int list, int field,
                               char* buffer, std::size_t buffer_size);
// Lists such as "1..4,6,8"; count stored or -1 on a syntax error.
int ParseNumberList(const char* text, std::int32_t* values, int length, std::int32_t fill);
int ReplaceInBuffer(char* buffer, int length, int capacity, const char* pattern,
                    const char* replacement);
// Records of 3 kind characters and 3 length digits; the target holds target_capacity bytes.
int AppendToLengthPrefixedRecord(char* target, int target_capacity, const char* source,
                                 int source_length, const char* addition, int addition_length);
int AppendLengthField(char* target, int target_capacity, const char* source, int source_length,
                      const char* name, int a, int b);
// The small printf-like formatter (%x %X %b %c %d %l %u %f %s); writes at most capacity bytes
// including the NUL and returns the length written.
int FormatTextArgs(char* buffer, std::size_t capacity, const char* format, va_list args);
int FormatText(char* buffer, std::size_t capacity, const char* format, ...);
// Low n bytes of the value, most significant first, then a NUL at position n.
void WriteBigEndian(std::uint32_t value, unsigned char* buffer, int bytes);

// UTF-16 to UTF-8: 0 done, 2 output full, 3 unpaired surrogate (strict mode).
int EncodeUtf8(const WCHAR** in, const WCHAR* in_end, unsigned char** out,
               const unsigned char* out_end, bool lenient);

// ANSI <-> UTF-16 with the system's ANSI code page, always NUL-terminated within length.
WCHAR* AnsiToUnicode(WCHAR* wide, const char* ansi, int length);
char* UnicodeToAnsi(char* ansi, const WCHAR* wide, int length);

// Maps a whole file read-only; the caller unmaps the view with UnmapViewOfFile.
int MapFileReadOnly(const WCHAR* path, const void** view, const void** second_view,
                    DWORD* size);

}  // namespace pella
