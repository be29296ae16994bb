// Check digits of the linear symbologies that have one (EAN, UPC, Interleaved 2 of 5, Code 39,
// Codabar, POSTNET and the EAN/UPC add-on forms), added to barcode text before it is sent, so
// the text a reader decodes is the one the driver computed.
#pragma once

#include <cstdint>

namespace pella::driver {

// The check digit (as a character) of the digits; each takes exactly the digits it names.
char Ean13CheckDigit(const unsigned char* twelve_digits);
char Ean8CheckDigit(const unsigned char* seven_digits);
char UpcACheckDigit(const unsigned char* eleven_digits);
// UPC-E of number system 0: the check digit of the UPC-A number the six digits stand for.
char UpcECheckDigit(const unsigned char* six_digits);
// Modulo 10 with the weights 3, 1 from the right.
char Interleaved2of5CheckDigit(const unsigned char* digits, std::int32_t count);
// 0 when a character is outside the Code 39 set (or is the '*' start/stop).
char Code39CheckChar(const unsigned char* text, std::int32_t length);
char CodabarCheckChar(const unsigned char* text, std::int32_t length);
// The digit that makes the digit sum a multiple of 10.
char PostnetCheckDigit(const unsigned char* digits, std::int32_t count);

// Adds the check digit of the barcode id to the text in place (room for capacity bytes) and
// returns the new length. Text that does not meet the symbology's requirement (length, digits,
// character set), an id without a check digit, or too little room leaves the text unchanged.
// Interleaved 2 of 5 text of an even digit count gets a leading 0 too, to keep pairs whole.
std::int32_t AddCheckDigit(std::int32_t barcode_id, unsigned char* text, std::int32_t length,
                           std::int32_t capacity);

}  // namespace pella::driver
