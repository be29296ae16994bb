// Number and text helpers: decimal, hex and binary numbers, character classes, '|'-separated
// lists and number lists such as "1..4,6,8".
#include "common/util/text.h"

#include <cstring>

namespace pella {

namespace {

constexpr int kMaxPaddedWidth = 30;
constexpr int kMaxListNumberChars = 10;  // characters of one number in a number list
constexpr std::uint32_t kIndexedNameModulus = 10000;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Copies up to kMaxListNumberChars digits and '-' from *text, moves past them, and parses them.
std::int32_t TakeListNumber(const char** text) {
  char number[kMaxListNumberChars + 1];
  int length = 0;
  while (length < kMaxListNumberChars && IsNumberChar(**text)) number[length++] = *(*text)++;
  number[length] = '\0';
  return ParseDecimal(number);
}

// Moves past every character up to the next digit or '-' (or the end of the text).
void SkipToNumber(const char** text) {
  while (**text && !IsNumberChar(**text)) ++*text;
}

}  // namespace

std::int32_t ParseDecimal(const char* text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  std::uint32_t value = 0;  // wraps in 32 bits, without undefined behaviour
  while (IsDigit(*text)) value = value * 10u + static_cast<std::uint32_t>(*text++ - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

bool ParseWholeDecimal(std::string_view text, std::int32_t* value) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  std::int64_t number = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    number = number * 10 + (c - '0');
    if (number > std::int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) number = -number;
  if (number < INT32_MIN || number > INT32_MAX) return false;
  *value = static_cast<std::int32_t>(number);
  return true;
}

int FormatUnsignedDecimal(std::uint32_t value, char* buffer) {
  char reversed[10];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < count; ++i) buffer[i] = reversed[count - 1 - i];
  buffer[count] = '\0';
  return count;
}

int FormatDecimalPadded(std::int32_t value, char* buffer, int width) {
  if (width > kMaxPaddedWidth) width = kMaxPaddedWidth;
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char digits[11];
  int count = FormatUnsignedDecimal(magnitude, digits);
  int length = 0;
  if (value < 0) buffer[length++] = '-';
  for (int i = count; i < width; ++i) buffer[length++] = '0';
  std::memcpy(buffer + length, digits, static_cast<std::size_t>(count));
  length += count;
  buffer[length] = '\0';
  return length;
}

void FormatIndexedName(char* buffer, const char* word, int number) {
  std::size_t length = std::strlen(word);
  std::memmove(buffer, word, length);
  FormatUnsignedDecimal(static_cast<std::uint32_t>(number) % kIndexedNameModulus, buffer + length);
}

int FormatHexDigits(char* buffer, std::uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (digits <= 0) return 0;
  for (int i = 0; i < digits; ++i) {
    int shift = 4 * (digits - 1 - i);
    buffer[i] = kHex[shift < 32 ? (value >> shift) & 0xF : 0];
  }
  return digits;
}

int HexDigitValue(int character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return 0;
}

std::uint16_t ParseHexWord(const char* text, int index) {
  if (!text || index < 0) return 0;
  // Never read past the terminator: a word that starts beyond the text is 0, and the digits
  // missing from a short last word count as zeros.
  for (int i = 0; i < 4 * index; ++i)
    if (text[i] == '\0') return 0;
  text += 4 * index;
  unsigned value = 0;
  bool ended = false;
  for (int i = 0; i < 4; ++i) {
    if (!ended && text[i] == '\0') ended = true;
    value = value * 16 + static_cast<unsigned>(ended ? 0 : HexDigitValue(text[i]));
  }
  return static_cast<std::uint16_t>(value);
}

std::uint32_t ParseBinaryString(const char* text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  std::uint32_t value = 0;
  for (; *text == '0' || *text == '1'; ++text) value = (value << 1) | (*text == '1' ? 1u : 0u);
  return value;
}

std::int32_t RoundUpToMultiple(std::int32_t value, std::int32_t step) {
  if (step == 0) return 0;
  // The sum and the product wrap in 32 bits; the division is signed and truncating.
  auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                       static_cast<std::uint32_t>(step) - 1u);
  std::int32_t quotient =
      step == -1 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(sum)) : sum / step;
  auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(quotient) *
                                           static_cast<std::uint32_t>(step));
  return product <= 0 ? step : product;
}

bool IsNumberChar(int character) {
  return (character >= '0' && character <= '9') || character == '-';
}

bool IsBlankChar(int character) {
  return character == ' ';
}

int ContainsText(const char* text, const char* pattern) {
  if (!pattern || !*pattern) return 1;
  if (!text) return 0;
  return std::strstr(text, pattern) ? 1 : 0;
}

std::string_view ListFieldView(std::string_view text, int field) {
  if (field < 1) return {};
  std::size_t start = 0;
  for (int n = 1; n < field; ++n) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) return {};
    start = bar + 1;
  }
  std::size_t end = text.find('|', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

int GetListField(const char* text, char* buffer, int field, std::size_t buffer_size) {
  std::string_view list = text ? std::string_view(text) : std::string_view();
  int fields = 1;
  for (char c : list)
    if (c == '|') ++fields;
  if (buffer && buffer_size > 0) {
    std::string_view value = ListFieldView(list, field);
    std::size_t copied = value.size() < buffer_size ? value.size() : buffer_size - 1;
    if (copied > 0) std::memcpy(buffer, value.data(), copied);
    buffer[copied] = '\0';
  }
  return fields;
}

int ParseNumberList(const char* text, std::int32_t* values, int length, std::int32_t fill) {
  if (!values || length <= 0) return 0;
  for (int i = 0; i < length; ++i) values[i] = fill;
  if (!text) return 0;
  const int limit = length - 1;  // the last slot keeps the fill value as an end mark
  int count = 0;
  while (*text && count < limit) {
    std::int32_t number = TakeListNumber(&text);
    while (*text == ' ') ++text;
    if (*text == '\0') {
      values[count++] = number;
      break;
    }
    if (*text == ',') {
      values[count++] = number;
      SkipToNumber(&text);
    } else if (*text == '.') {
      SkipToNumber(&text);
      std::int32_t end = TakeListNumber(&text);
      // 64-bit steps, so a range ending at the largest value stops instead of overflowing.
      for (std::int64_t v = number; v <= end && count < limit; ++v)
        values[count++] = static_cast<std::int32_t>(v);
      SkipToNumber(&text);
    } else {
      return -1;
    }
  }
  return count;
}

}  // namespace pella
