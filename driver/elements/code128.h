// Code 128 data: text turned into Code 128 symbol values (start, data, check), and a stream of
// symbol values written in the notation a printer language takes for Code 128 (plain data
// characters, or the start, code-set changes, SHIFT and FNC1-FNC4 spelled out with the
// language's escape character protected). Pure conversions: no state, nothing sent.
#pragma once

#include <cstdint>

namespace pella::driver {

// Code sets of Code 128.
enum Code128Set : std::int32_t {
  kCode128SetA = 1,
  kCode128SetB = 2,
  kCode128SetC = 3,
  kCode128SetAuto = 4,  // BuildCode128Values only: sets chosen along the text
};

// Symbol values with a fixed meaning in every set.
constexpr std::int32_t kCode128StartA = 103;
constexpr std::int32_t kCode128StartB = 104;
constexpr std::int32_t kCode128StartC = 105;
constexpr std::int32_t kCode128Fnc1 = 102;
constexpr std::int32_t kCode128Shift = 98;
constexpr std::int32_t kCode128CodeC = 99;
constexpr std::int32_t kCode128MaxValue = 105;

// The bytes of text that stand for the function characters (written by UnescapeFncCodes).
constexpr unsigned char kFnc1Byte = 188;
constexpr unsigned char kFnc1AltByte = 128;  // the older FNC1 byte, taken the same way

// Notations (the printer's BarEnabled capability): 0-23; any other value behaves as
// kNotationDataOnly. The data-only notation gives the human-readable text.
constexpr std::int32_t kNotationDataOnly = 1;
constexpr std::int32_t kNotationCount = 24;
// Room a caller gives ConvertCode128Values for each value of the stream.
constexpr std::int32_t kCode128BytesPerValue = 16;

// What the conversions return for input they must not send: a value or byte that no code set
// can encode, or an output that would not fit. Nothing is then to be sent.
constexpr std::int32_t kCode128Refused = -1;

// The FNC number (1-4) of a value in a set; 0 for a value that is no function character.
std::int32_t Code128FncNumber(std::int32_t value, std::int32_t set);
// The control character of a set-A value: value - 64, except LF and CR (74, 77), which print
// as a space; 0 for the values 96-127 and for NUL.
unsigned char Code128ValueToChar(std::int32_t value);

// One value of set `set` in notation `notation` at output (room for kCode128BytesPerValue);
// returns the bytes written, 0 when the value has no form in the notation. The barcode id
// matters only in notation 15. The value must be 0-105.
std::int32_t ConvertCode128Value(unsigned char* output, std::int32_t value, std::int32_t set,
                                 std::int32_t notation, std::int32_t barcode_id);

// A value stream (start value first, check value last) in the notation, at output with room
// for kCode128BytesPerValue bytes per value. The check value is written only in notation 10
// (the printers of the others compute it). Returns the bytes written, 0 for an empty stream
// or one whose first value is no start value, kCode128Refused when a value is above 105.
std::int32_t ConvertCode128Values(unsigned char* output, const unsigned char* values,
                                  std::int32_t count, std::int32_t notation,
                                  std::int32_t barcode_id);

// Resolves the FNC escapes of barcode-font text in place: a backslash followed by 1-4 becomes
// the byte 188-191 (FNC1-FNC4); any other backslash stays. Returns the new length.
std::int32_t UnescapeFncCodes(unsigned char* text, std::int32_t length);

// The symbol value of a text byte in set A or B; -1 when the set cannot encode it.
std::int32_t Code128Value(unsigned char byte, std::int32_t set);

// Whether every byte of the text has a place in the set (A, B, C or automatic) once its FNC
// escapes are resolved: set C takes digits and FNC1 only (their pairing is left to the whole
// text), the automatic choice any byte that set A or set B takes.
bool Code128TextEncodable(const unsigned char* text, std::int32_t length, std::int32_t set);

// The length of the digit run at text[0]: an FNC1 byte at its start counts 2, each following
// digit 1.
std::int32_t CountDigitRun(const unsigned char* text, std::int32_t length);

// The symbol values of the text in a set (A, B, C or automatic): a start value, the data and
// the check value (start + each following value times its position, modulo 103), no stop.
// Returns the number of values, kCode128Refused when a byte has no value in the set it would
// go in (set C takes only digit pairs and FNC1) or when capacity values would not hold them.
// 2 x length + 2 values always suffice.
std::int32_t BuildCode128Values(const unsigned char* text, std::int32_t length,
                                unsigned char* output, std::int32_t capacity, std::int32_t set);

}  // namespace pella::driver
