// Code 128 symbol values from text, and value streams in the printers' Code 128 notations.
#include "driver/elements/code128.h"

#include <cstring>

namespace pella::driver {
namespace {

// Values that change the code set (Code 128 standard, by set).
constexpr std::int32_t kCodeB = 100;    // CODE B in sets A and C; FNC4 in set B
constexpr std::int32_t kCodeA = 101;    // CODE A in sets B and C; FNC4 in set A
constexpr std::int32_t kModulus = 103;  // of the check value
constexpr std::int32_t kNoEscape = -1;

// Each notation's escape character (the data character it protects) and the form the data
// character takes; kStepToRule sends the character on to the notation's rule.
struct NotationEscape {
  std::int32_t escape;  // the protected data character, kNoEscape for none
  const char* form;     // its written form; null: go on to the rule
};
// clang-format off
constexpr NotationEscape kNotationEscapes[kNotationCount] = {
//  escape      form
  {'>',         ">J"},      //  0
  {kNoEscape,   nullptr},   //  1 data characters only
  {'&',         nullptr},   //  2 rule: written as one '&'
  {'>',         ">0"},      //  3
  {'[',         "[U:$005B]"},  //  4: a bare '[' starts a bracket notation
  {'>',         ">0"},      //  5
  {0x1A,        nullptr},   //  6 (no data character is 0x1A)
  {kNoEscape,   nullptr},   //  7
  {kNoEscape,   nullptr},   //  8
  {0x7F,        nullptr},   //  9 rule: DEL written as itself
  {'/',         nullptr},   // 10 rule: '/' doubled
  {'!',         ""},        // 11 dropped
  {0x0E,        nullptr},   // 12 (no data character is 0x0E)
  {'?',         "???"},     // 13
  {'\\',        nullptr},   // 14 rule: dropped
  {kNoEscape,   nullptr},   // 15
  {'&',         "&&"},      // 16
  {'^',         "^^"},      // 17
  {kNoEscape,   nullptr},   // 18
  {'#',         "##"},      // 19
  {'*',         "*00"},     // 20
  {'%',         "%%"},      // 21
  {'\\',        "\\\\"},    // 22
  {'\\',        "\\\\"},    // 23
};
// The tokens of notation 23 for the values 96-105, whatever the set.
constexpr const char* kNotation23Tokens[] = {
  "\\<C128_FNC3>",    "\\<C128_FNC2>",    "\\<C128_SHIFT>",  "\\<C128_C>",
  "\\<C128_B>",       "\\<C128_A>",       "\\<C128_FNC1>",   "\\<C128_START_A>",
  "\\<C128_START_B>", "\\<C128_START_C>",
};
// clang-format on

// Writes bytes and returns their count.
std::int32_t Put(unsigned char* output, const char* text) {
  const auto n = static_cast<std::int32_t>(std::strlen(text));
  std::memcpy(output, text, static_cast<std::size_t>(n));
  return n;
}
std::int32_t Put1(unsigned char* output, std::int32_t byte) {
  output[0] = static_cast<unsigned char>(byte);
  return 1;
}
std::int32_t Put2(unsigned char* output, std::int32_t first, std::int32_t second) {
  output[0] = static_cast<unsigned char>(first);
  output[1] = static_cast<unsigned char>(second);
  return 2;
}
std::int32_t PutDecimal3(unsigned char* output, std::int32_t lead, std::int32_t value) {
  output[0] = static_cast<unsigned char>(lead);
  output[1] = static_cast<unsigned char>('0' + value / 100);
  output[2] = static_cast<unsigned char>('0' + value / 10 % 10);
  output[3] = static_cast<unsigned char>('0' + value % 10);
  return 4;
}
// The control byte of a set-A value as it is, CR and LF too: the field's escaping then writes
// it in the language's own form or refuses the element, as it does for the same byte of
// barcode text (a space in its place would change the data). Nothing for a value without one.
std::int32_t PutControl(unsigned char* output, std::int32_t value) {
  if (value == 64 + '\n' || value == 64 + '\r') return Put1(output, value - 64);
  const unsigned char c = Code128ValueToChar(value);
  return c != 0 ? Put1(output, c) : 0;
}

// The rule of a notation for a value at or above the set's threshold (and for the protected
// characters of notations 2, 9, 10 and 14).
std::int32_t ApplyNotationRule(unsigned char* out, std::int32_t v, std::int32_t set,
                               std::int32_t notation, std::int32_t barcode_id) {
  const std::int32_t fnc = Code128FncNumber(v, set);
  const bool set_a_control = set == kCode128SetA && v >= 64 && v < 96;
  const bool start = v >= kCode128StartA;
  switch (notation) {
    case 0:
      return Put2(out, '>', v - 32);
    case 2:
      if (start) return Put1(out, v - 38);
      if (v >= 96) return Put2(out, '&', v - 31);
      return Put1(out, v + 32);
    case 3:
      if (set == kCode128SetA && v < 95) return Put2(out, '0' + v / 10, '0' + v % 10);
      return Put2(out, '>', v - 46);
    case 4:
      if (fnc > 0) {
        std::int32_t n = Put(out, "[U:FNC");
        n += Put1(out + n, '0' + fnc);
        return n + Put1(out + n, ']');
      }
      if (v == kCode128StartC || (v == kCode128CodeC && set != kCode128SetC))
        return Put(out, "[U:CODEC]");
      if (v == kCode128StartB || (v == kCodeB && set != kCode128SetB)) return Put(out, "[U:CODEB]");
      if (v == kCode128StartA || (v == kCodeA && set != kCode128SetA)) return Put(out, "[U:CODEA]");
      if (!set_a_control) return 0;
      {
        // A control character by its number: a raw one would end the command line.
        std::int32_t n = Put(out, "[U:$00");
        n += Put2(out + n, "0123456789ABCDEF"[(v - 64) >> 4], "0123456789ABCDEF"[(v - 64) & 15]);
        return n + Put1(out + n, ']');
      }
    case 5:
      return Put2(out, '>', v <= kCode128Fnc1 ? v - 46 : 158 - v);
    case 6:
      if (fnc > 0) {
        Put2(out, 0x1A, 0x1A);
        return 2 + Put1(out + 2, '0' + fnc);
      }
      return PutControl(out, v);
    case 7:
      return v < 95 ? PutControl(out, v) : 0;
    case 8:
      if (fnc > 0) {
        std::int32_t n = Put(out, "<FNC");
        n += Put1(out + n, '0' + fnc);
        return n + Put1(out + n, '>');
      }
      return PutControl(out, v);
    case 9:
      // The data DEL (set B) goes as DEL, for the field's escaping; the bytes after it are the
      // function characters.
      if (set == kCode128SetB && v == 0x7F - 32) return Put1(out, 0x7F);
      return fnc > 0 ? Put1(out, 0x7F + fnc) : PutControl(out, v);
    case 10:
      if (v == '/' - 32) return Put2(out, '/', '/');  // the data '/' doubled
      if (v == kCodeA || v == kCode128Fnc1) return 0;
      return Put2(out, '/', v <= kCodeB ? v - 46 : 158 - v);
    case 11:
      return v >= 96 ? PutDecimal3(out, '!', v) : PutControl(out, v);
    case 12:
      return fnc > 0 ? Put2(out, 0x0E, 32 + fnc) : PutControl(out, v);
    case 13:
      if (fnc > 0) {
        Put2(out, '?', '?');
        return 2 + Put1(out + 2, '0' + fnc);
      }
      if (set_a_control) {
        Put2(out, '?', '?');
        return 2 + Put1(out + 2, v);
      }
      return 0;
    case 14:
      return start ? Put1(out, v + 32) : 0;
    case 15:
      if (barcode_id == 26) return fnc == 1 ? Put1(out, 0x06) : PutControl(out, v);
      if (fnc > 0) {
        Put2(out, 0x22, 'F');
        return 2 + Put2(out + 2, '0' + fnc, 0x22);
      }
      return PutControl(out, v);
    case 16:
      if (start) return Put1(out, v - 38);
      if (v >= 96) return Put2(out, '&', v - 31);
      return PutControl(out, v);
    case 17:
      if (fnc > 0) {
        Put2(out, '^', '3');
        return 2 + Put1(out + 2, '0' + v - 94);
      }
      return PutControl(out, v);
    case 18:
      return v >= 96 && !start ? Put1(out, v + 32) : PutControl(out, v);
    case 19:
      return v >= 96 ? Put2(out, '#', v - 48) : PutControl(out, v);
    case 20:
      if (start) return Put2(out, '*', v - 38);
      if (v >= 96) {
        Put2(out, '*', '0');
        return 2 + Put1(out + 2, v - 46);
      }
      return PutControl(out, v);
    case 21:
      return fnc > 0 ? PutDecimal3(out, '%', v) : PutControl(out, v);
    case 22:
      return fnc > 0 ? Put2(out, '\\', '0' + fnc) : PutControl(out, v);
    case 23:
      return v >= 96 ? Put(out, kNotation23Tokens[v - 96]) : 0;
    default:  // 1: data characters and digit pairs only
      return 0;
  }
}

// The set a value leaves in force (SHIFT is handled by the caller).
std::int32_t SetAfter(std::int32_t value, std::int32_t set) {
  switch (set) {
    case kCode128SetA:
      return value == kCode128CodeC ? kCode128SetC : value == kCodeB ? kCode128SetB : set;
    case kCode128SetB:
      return value == kCode128CodeC ? kCode128SetC : value == kCodeA ? kCode128SetA : set;
    default:
      return value == kCodeB ? kCode128SetB : value == kCodeA ? kCode128SetA : set;
  }
}

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool IsFnc1Byte(unsigned char c) {
  return c == kFnc1Byte || c == kFnc1AltByte;
}

// Appends one value when there is room.
bool Push(unsigned char* output, std::int32_t capacity, std::int32_t* count, std::int32_t value) {
  if (value < 0 || *count >= capacity) return false;
  output[(*count)++] = static_cast<unsigned char>(value);
  return true;
}

}  // namespace

std::int32_t Code128FncNumber(std::int32_t value, std::int32_t set) {
  if (value == kCode128Fnc1) return 1;
  if (set == kCode128SetC) return 0;
  if (value == 96) return 3;
  if (value == 97) return 2;
  if ((set == kCode128SetA && value == kCodeA) || (set == kCode128SetB && value == kCodeB))
    return 4;
  return 0;
}

unsigned char Code128ValueToChar(std::int32_t value) {
  if (value == 74 || value == 77) return 0x20;
  if (value < 64 || value >= 96) return 0;
  return static_cast<unsigned char>(value - 64);
}

std::int32_t ConvertCode128Value(unsigned char* output, std::int32_t value, std::int32_t set,
                                 std::int32_t notation, std::int32_t barcode_id) {
  if (notation < 0 || notation >= kNotationCount) notation = kNotationDataOnly;
  const NotationEscape& escape = kNotationEscapes[notation];
  const bool in_c = set == kCode128SetC;
  std::int32_t threshold = set == kCode128SetA ? 64 : set == kCode128SetB ? 96 : 100;
  if (notation == 3 && set == kCode128SetA) threshold = 0;

  if (!in_c && escape.escape != kNoEscape && value + 32 == escape.escape) {
    if (escape.form != nullptr) return Put(output, escape.form);
    return ApplyNotationRule(output, value, set, notation, barcode_id);
  }
  if (notation == 13 && !in_c && value == 2) return Put2(output, 0x22, 0x22);
  if (value < threshold) {
    if (in_c) return Put2(output, '0' + value / 10, '0' + value % 10);
    if (notation == 3 && value == 94) return Put2(output, '>', '=');
    if (notation == 3 && value == 62) return Put2(output, '>', '<');
    return Put1(output, value + 32);
  }
  return ApplyNotationRule(output, value, set, notation, barcode_id);
}

std::int32_t ConvertCode128Values(unsigned char* output, const unsigned char* values,
                                  std::int32_t count, std::int32_t notation,
                                  std::int32_t barcode_id) {
  if (count <= 0 || values[0] < kCode128StartA || values[0] > kCode128StartC) return 0;
  for (std::int32_t i = 0; i < count; ++i)
    if (values[i] > kCode128MaxValue) return kCode128Refused;
  std::int32_t set = values[0] - kCode128StartA + kCode128SetA;
  std::int32_t before_shift = 0;  // the set a SHIFT returns to, 0 when none is pending
  std::int32_t written = 0;
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const std::int32_t v = values[i];
    written += ConvertCode128Value(output + written, v, set, notation, barcode_id);
    if (before_shift != 0) {
      set = before_shift;
      before_shift = 0;
    }
    if (v == kCode128Shift && set != kCode128SetC) {
      before_shift = set;
      set = set == kCode128SetA ? kCode128SetB : kCode128SetA;
    } else {
      set = SetAfter(v, set);
    }
  }
  if (notation == 10)
    written += ConvertCode128Value(output + written, values[count - 1], set, notation, barcode_id);
  return written;
}

std::int32_t UnescapeFncCodes(unsigned char* text, std::int32_t length) {
  std::int32_t out = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    if (text[i] == '\\' && i + 1 < length && text[i + 1] >= '1' && text[i + 1] <= '4') {
      text[out++] = static_cast<unsigned char>(kFnc1Byte + (text[i + 1] - '1'));
      ++i;
    } else {
      text[out++] = text[i];
    }
  }
  return out;
}

std::int32_t Code128Value(unsigned char byte, std::int32_t set) {
  const bool a = set == kCode128SetA;
  if (byte < 32) return a ? byte + 64 : -1;
  if (byte < 96) return byte - 32;
  if (byte < 128) return a ? -1 : byte - 32;
  switch (byte) {
    case 128:
    case 188:
      return kCode128Fnc1;
    case 129:
    case 189:
      return 97;  // FNC2
    case 130:
    case 190:
      return 96;  // FNC3
    case 131:
    case 191:
      return a ? kCodeA : kCodeB;  // FNC4 is 101 in set A, 100 in set B
    case 132:
      return kCode128Shift;
    default:
      return -1;
  }
}

bool Code128TextEncodable(const unsigned char* text, std::int32_t length, std::int32_t set) {
  for (std::int32_t i = 0; i < length; ++i) {
    const unsigned char c = text[i];
    const bool taken = set == kCode128SetC ? IsDigit(c) || IsFnc1Byte(c)
                       : set == kCode128SetAuto
                           ? Code128Value(c, kCode128SetA) >= 0 || Code128Value(c, kCode128SetB) >= 0
                           : Code128Value(c, set) >= 0;
    if (!taken) return false;
  }
  return true;
}

std::int32_t CountDigitRun(const unsigned char* text, std::int32_t length) {
  if (length <= 0) return 0;
  std::int32_t i = 0;
  std::int32_t run = 0;
  if (IsFnc1Byte(text[0])) {
    run = 2;
    i = 1;
  }
  while (i < length && IsDigit(text[i])) {
    ++run;
    ++i;
  }
  return run;
}

std::int32_t BuildCode128Values(const unsigned char* text, std::int32_t length,
                                unsigned char* output, std::int32_t capacity, std::int32_t set) {
  if (length < 0 || output == nullptr || (text == nullptr && length > 0)) return kCode128Refused;
  std::int32_t n = 0;
  if (set == kCode128SetA || set == kCode128SetB) {
    if (!Push(output, capacity, &n, set == kCode128SetA ? kCode128StartA : kCode128StartB))
      return kCode128Refused;
    for (std::int32_t i = 0; i < length; ++i)
      if (!Push(output, capacity, &n, Code128Value(text[i], set))) return kCode128Refused;
  } else if (set == kCode128SetC) {
    if (!Push(output, capacity, &n, kCode128StartC)) return kCode128Refused;
    for (std::int32_t i = 0; i < length;) {
      if (IsFnc1Byte(text[i])) {
        if (!Push(output, capacity, &n, kCode128Fnc1)) return kCode128Refused;
        ++i;
      } else if (i + 1 < length && IsDigit(text[i]) && IsDigit(text[i + 1])) {
        if (!Push(output, capacity, &n, (text[i] - '0') * 10 + text[i + 1] - '0'))
          return kCode128Refused;
        i += 2;
      } else {
        return kCode128Refused;  // a letter or an unpaired digit has no set-C value
      }
    }
  } else {
    std::int32_t current = 0;
    for (std::int32_t i = 0; i < length;) {
      const std::int32_t run = CountDigitRun(text + i, length - i);
      if (run >= 4) {
        if (current != kCode128SetC &&
            !Push(output, capacity, &n, current == 0 ? kCode128StartC : kCode128CodeC))
          return kCode128Refused;
        current = kCode128SetC;
        for (std::int32_t k = 0; k < run / 2; ++k) {
          std::int32_t value = kCode128Fnc1;
          if (IsFnc1Byte(text[i])) {
            ++i;
          } else {
            value = (text[i] - '0') * 10 + text[i + 1] - '0';
            i += 2;
          }
          if (!Push(output, capacity, &n, value)) return kCode128Refused;
        }
        continue;
      }
      // One byte, in the set the byte after the digit run needs.
      const unsigned char next = i + run < length ? text[i + run] : text[i];
      const std::int32_t wanted = next < 32 || next >= 128 ? kCode128SetA : kCode128SetB;
      if (current != wanted) {
        const std::int32_t change = current == 0
                                        ? (wanted == kCode128SetA ? kCode128StartA : kCode128StartB)
                                        : (wanted == kCode128SetA ? kCodeA : kCodeB);
        if (!Push(output, capacity, &n, change)) return kCode128Refused;
        current = wanted;
      }
      if (!Push(output, capacity, &n, Code128Value(text[i], current))) return kCode128Refused;
      ++i;
    }
    if (n == 0 && !Push(output, capacity, &n, kCode128StartB)) return kCode128Refused;
  }
  std::int32_t check = output[0] % kModulus;
  for (std::int32_t i = 1; i < n; ++i) check = (check + output[i] * i) % kModulus;
  if (!Push(output, capacity, &n, check)) return kCode128Refused;
  return n;
}

}  // namespace pella::driver
