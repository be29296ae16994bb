// Domino coder messages: element text with field specifications in braces turned into the
// message text and the binary header that places the printer's own fields in it.
#include "driver/templates/domino_fields.h"

#include <algorithm>
#include <cstring>

namespace pella::tmpl {

namespace {

constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr char kDefaultBarcodeType = 'D';
// Far beyond every bound a number sub-field is clamped to; where parsing stops growing.
constexpr std::int64_t kNumberSaturation = 1'000'000'000'000'000;

// One date or time code: the letters the printer fills in for it.
struct DateCode {
  const char* code;
  const char* replacement;
};
// One code per first letter.
constexpr DateCode kDateCodes[] = {
    {"DD", "EF"}, {"OO", "GH"}, {"YY", "IJ"},   {"RRR", "RST"}, {"HH", "AB"},
    {"MM", "CD"}, {"SS", "de"}, {"I", "Y"},     {"NN", "NO"},   {"P", "P"},
    {"X", "X"},   {"C", "Q"},   {"KKK", "KLM"}, {"JJJ", "UVW"}, {"LLL", "abc"},
};

const DateCode* FindDateCode(char first) {
  for (const DateCode& code : kDateCodes)
    if (code.code[0] == first) return &code;
  return nullptr;
}

// Writes the number as exactly `digits` decimal digits (the value is already in range).
void PutDigits(unsigned char* at, std::int64_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    at[i] = static_cast<unsigned char>('0' + value % 10);
    value /= 10;
  }
}

// Appends bytes to the message; false when they would pass its capacity.
bool AppendMessage(DominoMessage* message, const void* bytes, int length) {
  if (length > message->capacity - message->length) return false;
  if (message->text && length > 0)
    std::memcpy(message->text + message->length, bytes, static_cast<std::size_t>(length));
  message->length += length;
  return true;
}

bool AppendMessageRun(DominoMessage* message, unsigned char byte, int count) {
  if (count > message->capacity - message->length) return false;
  if (message->text)
    std::memset(message->text + message->length, byte, static_cast<std::size_t>(count));
  message->length += count;
  return true;
}

// Start (1-based) and length of a field that begins at message position p, when one header
// byte holds each.
bool FitsHeader(int p, std::int64_t length) {
  return p + 1 <= kDominoMaxPosition && length <= kDominoMaxPosition;
}

void PutPlace(DominoHeader* header, int offset, int p, int length) {
  header->bytes[offset] = static_cast<unsigned char>(p + 1);
  header->bytes[offset + 1] = static_cast<unsigned char>(length);
}

// The fill name from offset 29: up to 20 characters then LF CR; a longer one (cut to 40)
// split after 20 characters by an LF, the rest then LF CR.
void PutFillName(DominoHeader* header, std::string_view name) {
  name = name.substr(0, kDominoFillNameMax);
  unsigned char* at = header->bytes + kDominoFillName;
  const std::size_t first = std::min<std::size_t>(name.size(), kDominoFillNameLine);
  std::memcpy(at, name.data(), first);
  at += first;
  if (name.size() > first) {
    *at++ = kLineFeed;
    std::memcpy(at, name.data() + first, name.size() - first);
    at += name.size() - first;
  }
  *at++ = kLineFeed;
  *at++ = kCarriageReturn;
  header->length = static_cast<int>(at - header->bytes);
}

// A barcode, text or date field: its data with the codes translated.
DominoResult AddDataField(DominoHeader* header, DominoMessage* message, int kind,
                          const DominoSubFields& fields) {
  char data[kDominoMaxSubFieldLength];
  const std::string_view source = fields.At(1);
  const int length = static_cast<int>(source.size());
  std::memcpy(data, source.data(), source.size());
  TranslateDominoDateCodes(data, length);
  const int p = message->length;
  if (length == 0) return kDominoOk;
  if (!FitsHeader(p, length) || !AppendMessage(message, data, length)) return kDominoTooLong;
  if (kind == kDominoFieldText) {
    PutPlace(header, kDominoTextStart, p, length);
    return kDominoOk;
  }
  const int offset = kind == kDominoFieldFirstBarcode ? kDominoBarcode1 : kDominoBarcode2;
  PutPlace(header, offset, p, length);
  const std::string_view type = fields.At(2);
  header->bytes[offset + 2] =
      static_cast<unsigned char>(type.empty() ? kDefaultBarcodeType : type[0]);
  PutDigits(header->bytes + offset + 3,
            std::clamp<std::int64_t>(ParseDominoNumber(fields.At(3)), 0, 999), kDominoNumberDigits);
  return kDominoOk;
}

// A counter: the start value padded to its width in the message; width, step and the two
// values in the header.
DominoResult AddCounterField(DominoHeader* header, DominoMessage* message,
                             const DominoSubFields& fields) {
  const std::int64_t width = ParseDominoNumber(fields.At(2));
  if (width <= 0) return kDominoOk;
  const int p = message->length;
  if (!FitsHeader(p, width)) return kDominoTooLong;
  const std::int64_t start =
      std::clamp<std::int64_t>(ParseDominoNumber(fields.At(1)), 0, kDominoMaxCounterValue);
  // Padded to the width; a start value with more digits keeps them all.
  char digits[kDominoMaxPosition + 1];
  int count = 1;
  for (std::int64_t rest = start / 10; rest > 0; rest /= 10) ++count;
  const int padded = std::max(count, static_cast<int>(width));
  std::memset(digits, '0', static_cast<std::size_t>(padded - count));
  PutDigits(reinterpret_cast<unsigned char*>(digits) + padded - count, start, count);
  if (!AppendMessage(message, digits, padded)) return kDominoTooLong;

  std::int64_t step = ParseDominoNumber(fields.At(3));
  if (step <= 0) step = 1;
  PutPlace(header, kDominoCounterStart, p, static_cast<int>(width));
  PutDigits(header->bytes + kDominoCounterStep, std::min(step, kDominoMaxCounterValue),
            kDominoStepDigits);
  header->bytes[kDominoCounterValueA] = static_cast<unsigned char>(
      static_cast<std::int8_t>(std::clamp<std::int64_t>(ParseDominoNumber(fields.At(4)), -1, 127)));
  header->bytes[kDominoCounterValueB] =
      static_cast<unsigned char>(std::clamp<std::int64_t>(ParseDominoNumber(fields.At(5)), 0, 255));
  return kDominoOk;
}

// A fill area: width spaces in the message, place and name in the header.
DominoResult AddFillField(DominoHeader* header, DominoMessage* message,
                          const DominoSubFields& fields) {
  const std::int64_t width = ParseDominoNumber(fields.At(2));
  if (width <= 0) return kDominoOk;
  const int p = message->length;
  if (!FitsHeader(p, width) || !AppendMessageRun(message, ' ', static_cast<int>(width)))
    return kDominoTooLong;
  PutPlace(header, kDominoTextStart, p, static_cast<int>(width));
  PutFillName(header, fields.At(1));
  return kDominoOk;
}

}  // namespace

std::int64_t ParseDominoNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(value * 10 + (text[i] - '0'), kNumberSaturation);
  return negative ? -value : value;
}

void InitDominoHeader(DominoHeader* header) {
  std::memset(header->bytes, 0, sizeof header->bytes);
  std::memset(header->bytes + kDominoCounterStep, '0', kDominoStepDigits);
  for (int offset : {kDominoBarcode1, kDominoBarcode2}) {
    header->bytes[offset + 2] = kDefaultBarcodeType;
    std::memset(header->bytes + offset + 3, '0', kDominoNumberDigits);
  }
  header->bytes[kDominoFillName] = kLineFeed;
  header->bytes[kDominoFillName + 1] = kCarriageReturn;
  header->length = kDominoHeaderSize;
}

int ClassifyDominoField(const DominoSubFields& fields) {
  if (fields.count < 1) return kDominoFieldInvalid;
  const std::string_view first = fields.At(0);
  int kind = kDominoFieldInvalid;
  int wanted = 0;
  if (first == "I") {
    kind = kDominoFieldCounter;
    wanted = 6;
  } else if (first.size() == 3 && first[0] == 'S' && (first[2] == '1' || first[2] == '2')) {
    kind = first[2] == '1' ? kDominoFieldFirstBarcode : kDominoFieldSecondBarcode;
    wanted = 4;
  } else if (first == "T") {
    kind = kDominoFieldText;
    wanted = 2;
  } else if (first.size() == 2 && first[0] == 'F') {
    kind = kDominoFieldFill;
    wanted = 3;
  }
  return fields.count == wanted ? kind : kDominoFieldInvalid;
}

void TranslateDominoDateCodes(char* text, int length) {
  for (int i = 0; i < length;) {
    const DateCode* code = FindDateCode(text[i]);
    if (!code) {
      ++i;
      continue;
    }
    const int n = static_cast<int>(std::strlen(code->code));
    if (n <= length - i && std::memcmp(text + i, code->code, static_cast<std::size_t>(n)) == 0) {
      std::memcpy(text + i, code->replacement, static_cast<std::size_t>(n));
      i += n;
    } else {
      text[i++] = ' ';
    }
  }
}

DominoResult AddDominoField(DominoHeader* header, DominoMessage* message,
                            const DominoSubFields& fields) {
  switch (ClassifyDominoField(fields)) {
    case kDominoFieldCounter:
      return AddCounterField(header, message, fields);
    case kDominoFieldFirstBarcode:
    case kDominoFieldSecondBarcode:
    case kDominoFieldText:
      return AddDataField(header, message, ClassifyDominoField(fields), fields);
    case kDominoFieldFill:
      return AddFillField(header, message, fields);
    default:
      return kDominoOk;
  }
}

DominoResult ParseDominoFields(DominoHeader* header, DominoMessage* message,
                               std::string_view text) {
  DominoHeader scratch_header;
  if (!header) header = &scratch_header;
  InitDominoHeader(header);
  message->length = 0;

  DominoSubFields fields;
  bool in_field = false;
  bool quoted = false;
  bool too_big = false;  // more sub-fields or longer ones than a field may have
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_field) {
      if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
        ++i;  // a doubled brace is one literal brace
      } else if (c == '{') {
        in_field = true;
        quoted = false;
        too_big = false;
        fields.count = 1;
        fields.length[0] = 0;
        continue;
      }
      if (!AppendMessage(message, &c, 1)) return kDominoTooLong;
      continue;
    }
    if (!quoted) {
      if (c == '}') {
        in_field = false;
        if (!too_big && AddDominoField(header, message, fields) != kDominoOk) return kDominoTooLong;
        continue;
      }
      if (c == '"') {
        quoted = true;
        continue;
      }
      if (c == ' ' || c == '{') continue;
      if (c == ',' || c == ':') {
        if (fields.count == kDominoMaxSubFields)
          too_big = true;
        else
          fields.length[fields.count++] = 0;
        continue;
      }
    } else if (c == '"') {
      quoted = false;
      continue;
    }
    int& length = fields.length[fields.count - 1];
    if (length == kDominoMaxSubFieldLength)
      too_big = true;
    else
      fields.text[fields.count - 1][length++] = c;
  }
  return kDominoOk;
}

}  // namespace pella::tmpl
