// Number and text helpers shared by every part of both libraries. Strings are 8-bit ANSI and
// NUL-terminated unless a function says otherwise.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "win/base.h"

namespace pella {

struct PrinterDefinition;

// Skips spaces, takes one '-', then decimal digits; wraps in 32 bits; "+3" gives 0.
std::int32_t ParseDecimal(const char* text);
// A whole signed decimal number: an optional '-' or '+', then digits and nothing else, within
// 32 bits. False (and *value unchanged) for anything else: empty, trailing bytes, too large.
bool ParseWholeDecimal(std::string_view text, std::int32_t* value);
// |value| with leading zeros up to width (capped at 30), '-' in front when negative; the
// buffer holds at least 32 bytes. Returns the length written without the NUL.
int FormatDecimalPadded(std::int32_t value, char* buffer, int width);
// The decimal digits of the value and a NUL (at most 11 bytes); returns the digit count.
int FormatUnsignedDecimal(std::uint32_t value, char* buffer);
// The word followed by the number without leading zeros (0-9999; a larger number keeps its
// last four digits, so 10005 gives 5; a negative one is taken as unsigned).
void FormatIndexedName(char* buffer, const char* word, int number);
// Exactly `digits` upper-case hex digits, most significant first, no NUL.
int FormatHexDigits(char* buffer, std::uint32_t value, int digits);
int HexDigitValue(int character);
// 16-bit value of the four hex characters at offset 4 * index; the text's end and anything
// after it count as zero digits.
std::uint16_t ParseHexWord(const char* text, int index);
// Skips spaces, then reads '0' and '1' as a binary number (bits beyond 32 are shifted out).
std::uint32_t ParseBinaryString(const char* text);
// step * ceil(value / step) in 32-bit arithmetic; 0 for step 0, step when the product is <= 0.
std::int32_t RoundUpToMultiple(std::int32_t value, std::int32_t step);
bool IsNumberChar(int character);
bool IsBlankChar(int character);
// 1 when the pattern occurs in the text (an empty pattern always does), else 0.
int ContainsText(const char* text, const char* pattern);
// Number of '|'-separated fields (an empty text has one); copies field n (1-based) into the
// buffer when one is given, cut to buffer_size - 1 characters, or an empty string when there is
// no such field.
int GetListField(const char* text, char* buffer, int field, std::size_t buffer_size);
// Field n (1-based) of a '|'-separated list, empty when there is no such field.
std::string_view ListFieldView(std::string_view text, int field);
// Field n of the definition's option list String1..String20 (templates 44-63, by list number
// 1-20), copied into the caller's buffer as GetListField does; an empty text for a list number
// outside 1-20 or a missing list. Returns the buffer.
const char* GetStringListField(const PrinterDefinition* definition, int list, int field,
                               char* buffer, std::size_t buffer_size);
// Lists such as "1..4,6,8": fills all `length` slots with `fill`, stores at most length - 1
// numbers (the last slot always keeps the fill value) and returns their count, or -1 on a
// syntax error.
int ParseNumberList(const char* text, std::int32_t* values, int length, std::int32_t fill);
// Replaces the first occurrence of the pattern in the first `length` bytes; a change of length
// must stay below the capacity, else nothing changes. Returns the new length.
int ReplaceInBuffer(char* buffer, int length, int capacity, const char* pattern,
                    const char* replacement);
// Records of 3 kind characters and 3 length digits: appends the addition and raises the length
// digits by its length. The target (which may be the source) holds target_capacity bytes and
// gets a NUL after the record when there is room. A record whose length digits are not a
// length within it, whose new length no longer fits three digits or whose result would not fit
// the target is copied unchanged and its length returned; 0 when the source or addition is
// empty, or when not even the unchanged record fits the target.
int AppendToLengthPrefixedRecord(char* target, int target_capacity, const char* source,
                                 int source_length, const char* addition, int addition_length);
// Appends the name followed by a and b as three zero-padded digits each (-1 leaves one out).
int AppendLengthField(char* target, int target_capacity, const char* source, int source_length,
                      const char* name, int a, int b);
// The small printf-like formatter (%x %X %b %c %d %l %u %f %s); writes at most capacity bytes
// including the NUL and returns the length written.
int FormatTextArgs(char* buffer, std::size_t capacity, const char* format, va_list args);
int FormatText(char* buffer, std::size_t capacity, const char* format, ...);
// Low n bytes of the value, most significant first (bytes above the fourth are 0), then a NUL
// at position n.
void WriteBigEndian(std::uint32_t value, unsigned char* buffer, int bytes);

// UTF-16 to UTF-8: 0 done, 2 output full (both pointers at the sequence that did not fit),
// 3 unpaired surrogate in strict mode, a high surrogate that ends the input included (the input
// pointer on it). Lenient mode writes unpaired surrogates as three-byte sequences.
int EncodeUtf8(const WCHAR** in, const WCHAR* in_end, unsigned char** out,
               const unsigned char* out_end, bool lenient);

// ANSI <-> UTF-16 with the system's ANSI code page: at most `length` characters (a length of 0
// or less means the whole text and its NUL), the last of them always a NUL.
WCHAR* AnsiToUnicode(WCHAR* wide, const char* ansi, int length);
char* UnicodeToAnsi(char* ansi, const WCHAR* wide, int length);

// Maps a whole file read-only; the caller unmaps the view with UnmapViewOfFile.
int MapFileReadOnly(const WCHAR* path, const void** view, const void** second_view, DWORD* size);

}  // namespace pella
