// Printer-side fields: date/time pictures, clock references, the printer's variable numbers and
// the field expressions built from variable markers.
#include "driver/elements/date_time_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/elements/data_escaping.h"
#include "driver/elements/field_tables.h"
#include "win/base.h"

namespace pella::driver {

namespace {

// Printer families with printer-side variable fields (AdvancedDlg).
constexpr std::int32_t kFamilyQuotedFields = 203;
constexpr std::int32_t kFamilyPlusFields = 209;
// This family is numbered per kind in GetPrinterVariableNumber as 203 is, but
// BuildVariableFieldText builds no expression for it.
constexpr std::int32_t kFamilyCountsByKind = 221;
constexpr std::int32_t kFamilyUnicodeClock = 249;
constexpr std::int32_t kFamilyAmpersandFields = 502;
// EscapingType whose clock references use four '#'.
constexpr std::int32_t kEscapingDoubledHash = 2;

// A variable marker: ESC ESC "#003", one character, the id in two decimal digits.
constexpr char kMarker[] = "\x1B\x1B#003";
// The terminating NUL is left out: two ESC bytes and "#003" make 6 bytes, and the character and
// two digits bring a whole marker to 9.
constexpr std::size_t kMarkerSize = sizeof kMarker - 1;
constexpr std::size_t kMarkerWhole = kMarkerSize + 3;
// Digits of a clock reference's variable id.
constexpr std::int32_t kClockDigits = 3;
constexpr char kFieldSeparator = 0x0B;  // ends a part of a 502 field expression
constexpr char kFnc1Name[] = "<FNC1>";
// A row's text is read with strnlen up to this size, so it needs no NUL when it fills the array.
constexpr std::int32_t kPictureRowSize = sizeof(DateTimePicture::text);

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::int32_t AdvancedDialog(DeviceState* state) {
  return GetJobValue(state, kParamAdvancedDlg);
}

// The row's printer code when its name equals the text exactly.
bool MatchPicture(const DateTimePicture& row, std::string_view text, std::string_view* code) {
  // The row must also hold the '|' behind the name, so a text as long as the row cannot match.
  if (text.empty() || text.size() >= static_cast<std::size_t>(kPictureRowSize)) return false;
  const std::string_view whole(row.text, strnlen(row.text, kPictureRowSize));
  // The bar must follow the name directly, so a text that is just the start of a longer name is
  // refused: "HH" against a row "HH:MM|x" finds ':' at index 2.
  if (whole.size() <= text.size() || whole[text.size()] != '|') return false;
  if (whole.compare(0, text.size(), text) != 0) return false;
  *code = whole.substr(text.size() + 1);
  return true;
}

// Rows are tried in table order and the first match wins; a null table finds nothing and leaves
// *code as it was.
bool FindPicture(const PictureList& pictures, std::string_view text, std::string_view* code) {
  if (!pictures.entries) return false;
  for (std::int32_t i = 0; i < pictures.count; ++i)
    if (MatchPicture(pictures.entries[i], text, code)) return true;
  return false;
}

// The clock reference prefix of the printer.
std::string_view ClockPrefix(DeviceState* state, bool unicode) {
  const bool unicode_clock = AdvancedDialog(state) == kFamilyUnicodeClock;
  // Tested first, so Unicode text of this family gets its own prefix whatever the escaping type
  // says.
  if (unicode && unicode_clock) return ">791##";
  if (GetJobValue(state, kParamEscapingType) == kEscapingDoubledHash) return "\x1B####";
  // Five visible characters, a backslash, '1', 'B' and two '#', not the ESC byte of the default
  // below.
  if (unicode_clock) return "\\1B##";
  return "\x1B##";
}

// The text that replaces a clock reference of the variable: its picture's code, else its text.
std::string_view ClockCode(DeviceState* state, std::string_view text) {
  // The definition must not be null here; ReplaceClockReferences checks that before its loop.
  const PrinterDefinition* definition = state->definition;
  std::string_view code = MapDateTimePicture(definition->date_pictures, text, false);
  // MapDateTimePicture hands back its own input when no row matches, so the same pointer and size
  // mean "not a date picture" and the time table is tried. A name found in both tables gets the
  // date code.
  if (code.data() == text.data() && code.size() == text.size())
    code = MapDateTimePicture(definition->time_pictures, text, false);
  return code;
}

// One piece of a text with variable markers: a literal or a variable reference.
struct FieldPiece {
  // The literal is a view into the text given to SplitAtMarkers, so that text must outlive the
  // pieces.
  bool is_variable;
  std::string_view literal;  // the text of a literal
  std::int32_t variable;     // the id of a variable, -1 when its digits are not digits
};

// Splits the text at its markers. A marker without room for its character and two digits drops
// with the character after it, and the rest is literal text.
std::vector<FieldPiece> SplitAtMarkers(std::string_view text) {
  std::vector<FieldPiece> pieces;
  std::size_t start = 0;
  // After a marker at the very end start equals the size; find then returns npos and no empty
  // literal is added.
  while (start <= text.size()) {
    const std::size_t at = text.find(std::string_view(kMarker, kMarkerSize), start);
    if (at == std::string_view::npos) {
      if (start < text.size()) pieces.push_back({false, text.substr(start), -1});
      break;
    }
    if (at > start) pieces.push_back({false, text.substr(start, at - start), -1});
    if (text.size() - at < kMarkerWhole) {
      // With "ab", the 6-byte marker and "X5" the size is 10 and only 8 bytes remain from the
      // marker on, one short of 9. rest becomes 9, so "5" is kept as a literal. The min keeps rest
      // inside the text when even the character is missing.
      const std::size_t rest = std::min(text.size(), at + kMarkerSize + 1);
      if (rest < text.size()) pieces.push_back({false, text.substr(rest), -1});
      break;
    }
    const char tens = text[at + kMarkerSize + 1];
    const char ones = text[at + kMarkerSize + 2];
    // '0' and '7' give 7, so valid ids run from 0 to 99. With other characters the piece still
    // counts as a variable and is not put back as literal text.
    const std::int32_t id = IsDigit(tens) && IsDigit(ones) ? (tens - '0') * 10 + (ones - '0') : -1;
    pieces.push_back({true, {}, id});
    start = at + kMarkerWhole;
  }
  return pieces;
}

// A literal of a field expression holds a byte the printer's language cannot carry there.
struct LiteralRefused {};

// A literal of a field expression in the language's own escape for text.
std::string EscapedLiteral(DeviceState* state, std::string_view literal) {
  std::string escaped;
  // The throw leaves the expression builder before BuildVariableFieldText assigns its result,
  // which is how the caller's output stays untouched.
  if (!EscapeVariableText(state, literal, kFieldText, &escaped)) throw LiteralRefused{};
  return escaped;
}

std::string FormatNumber(const char* format, std::int32_t number, std::size_t keep) {
  // 16 bytes hold a 32-bit number with its sign and NUL. keep then limits the result to its
  // leading characters; a keep beyond the length changes nothing.
  char digits[16];
  std::snprintf(digits, sizeof digits, format, number);
  return std::string(digits).substr(0, keep);
}

// AdvancedDlg 203: quoted literals and V/C/T references, no separators.
std::string QuotedFields(DeviceState* state, const std::vector<FieldPiece>& pieces) {
  std::string out;
  for (const FieldPiece& piece : pieces) {
    if (!piece.is_variable) {
      out.append("\"").append(EscapedLiteral(state, piece.literal)).append("\"");
      continue;
    }
    // For this family the number is a 0-based position within the kind for prompted, field and
    // counter variables. With kinds 310, 316, 310 in the table the third variable gets 1 and is
    // written as V01.
    const std::int32_t number = GetPrinterVariableNumber(state, piece.variable, true);
    switch (GetVariableType(state, piece.variable)) {
      case kVariablePrompted:
      case kVariableField:
        out.append("V").append(FormatNumber("%02d", number, 2));
        break;
      case kVariableCounter:
        out.append("C").append(FormatNumber("%1d", number, 1));
        break;
      case kVariableDateTime: {
        out.append("T");
        // A date gives "TD", a time "TT" and a different format the bare "T".
        const std::int32_t format = GetVariableSubtype(state, piece.variable);
        if (format == kVariableFormatDate) out.append("D");
        if (format == kVariableFormatTime) out.append("T");
        break;
      }
      // Other kinds, and ids without a row (type -1), add nothing to the expression.
      default:
        break;
    }
  }
  return out;
}

// AdvancedDlg 209: parts joined by '+'; variables by their data text or name.
std::string PlusFields(DeviceState* state, const std::vector<FieldPiece>& pieces) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const FieldPiece& piece = pieces[i];
    if (piece.is_variable) {
      const unsigned char* row = VariableRow(state, FindFirstVariableRow(state, piece.variable));
      // An id without a row adds no part. The '+' signs are set later between finished parts, so
      // no stray sign is left behind.
      if (!row) continue;
      std::string_view data = VariableRowText(row, kVariableRowData, 128);
      parts.emplace_back(data.empty() ? VariableRowText(row, kVariableRowName, 32) : data);
      continue;
    }
    // Only a literal directly in front of a variable gets the extra characters below: an escaped
    // "A#" becomes "A##" there, but stays "A#" as the last piece.
    const bool before_marker = i + 1 < pieces.size() && pieces[i + 1].is_variable;
    std::string part = "\"";
    for (char c : EscapedLiteral(state, piece.literal)) {
      part.push_back(c);
      if (!before_marker) continue;
      if (c == '#') part.push_back('#');
      if (static_cast<unsigned char>(c) == kFnc1Byte) part.append(kFnc1Name);
    }
    parts.push_back(part + "\"");
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out.append(i ? "+" : "").append(parts[i]);
  return out;
}

// AdvancedDlg 502: parts joined by '&', each ended by 0x0B; FNC1 written as \<FNC1>.
std::string AmpersandFields(DeviceState* state, const std::vector<FieldPiece>& pieces) {
  std::vector<std::string> parts;
  for (const FieldPiece& piece : pieces) {
    if (!piece.is_variable) {
      parts.push_back("F" + EscapedLiteral(state, piece.literal) + kFieldSeparator);
      continue;
    }
    const char* name = nullptr;
    switch (GetVariableType(state, piece.variable)) {
      case kVariablePrompted:
      case kVariableField:
        name = "VIIN";
        break;
      case kVariableCounter:
        name = "VCCNT";
        break;
      case kVariableDateTime:
        name = "VDDT";
        break;
      default:
        break;
    }
    if (!name) continue;
    // This family is numbered by row index, so a prompted variable in row 5 gives "005" and is
    // written as VIIN005 and 0x0B. Up to 999 the four characters kept below are the three digits
    // and the separator.
    std::string number =
        FormatNumber("%03d", GetPrinterVariableNumber(state, piece.variable, true), 16);
    number.push_back(kFieldSeparator);
    parts.push_back(name + number.substr(0, 4));
  }
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) joined.append(i ? "&" : "").append(parts[i]);
  std::string out;
  // This pass runs after the literals went through EscapedLiteral, so the backslash added here is
  // not escaped in turn.
  for (char c : joined) {
    if (static_cast<unsigned char>(c) == kFnc1Byte)
      out.append("\\").append(kFnc1Name);
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace

// ---- Variable records ----

std::int32_t VariableRowCount(const DeviceState* state) {
  // A null state, a missing block and a negative row count all give 0, so loops over the table
  // need no checks of their own.
  return state && state->variables.block && state->variables.rows > 0 ? state->variables.rows : 0;
}

const unsigned char* VariableRow(const DeviceState* state, std::int32_t i) {
  if (i < 0 || i >= VariableRowCount(state)) return nullptr;
  return state->variables.block + static_cast<std::size_t>(i) * kVariableRowSize;
}

std::int32_t VariableRowIdOf(const unsigned char* row) {
  return row ? LoadI16(row + kVariableRowId) : -1;
}

std::string_view VariableRowText(const unsigned char* row, int offset, int size) {
  if (!row) return {};
  const char* text = reinterpret_cast<const char*>(row + offset);
  // The view points into the table itself, so it is good only while the row's memory stays in
  // place and unchanged.
  return {text, strnlen(text, static_cast<std::size_t>(size))};
}

std::string_view VariableSlotText(const DeviceState* state, const unsigned char* row, int slot) {
  if (!state || !row || !state->variables.block) return {};
  // The row is turned back into its index by its distance from the block: 816 bytes are row 2. A
  // pointer between two row starts is refused.
  const std::ptrdiff_t offset = row - state->variables.block;
  if (offset < 0 || offset % kVariableRowSize != 0) return {};
  return VariableSlotTextAt(state, static_cast<std::int32_t>(offset / kVariableRowSize), slot);
}

std::int32_t FindFirstVariableRow(const DeviceState* state, std::int32_t id) {
  for (std::int32_t i = 0; i < VariableRowCount(state); ++i)
    if (VariableRowIdOf(VariableRow(state, i)) == id) return i;
  return -1;
}

// With duplicate ids this finds the latest row. Clock references use it, while the kind and format
// lookups take the first row, so the two can read different rows.
std::int32_t FindLastVariableRow(const DeviceState* state, std::int32_t id) {
  for (std::int32_t i = VariableRowCount(state) - 1; i >= 0; --i)
    if (VariableRowIdOf(VariableRow(state, i)) == id) return i;
  return -1;
}

// ---- Pictures and clock references ----

std::string_view MapDateTimePicture(const PictureList& pictures, std::string_view text,
                                    bool unicode) {
  std::string_view name = text;
  // Room for two bytes per UTF-16 unit. A conversion that fails returns 0 and leaves an empty
  // name, which matches no picture.
  char ansi[kPictureRowSize * 2 + 2];
  // A zero second byte marks UTF-16 text whose first character is below 0x100. Other text is
  // compared byte for byte even when unicode is set.
  const bool wide = text.size() <= 1 || text[1] == '\0';
  if (unicode && wide) {
    // UTF-16 text; a name longer than a row matches nothing, so only that much is converted.
    const std::size_t units = std::min<std::size_t>(text.size() / 2, kPictureRowSize);
    std::int32_t converted = 0;
    if (units > 0) {
      WCHAR wide_text[kPictureRowSize];
      // The units are put together low byte first, so the text needs no alignment; the unsigned
      // casts keep bytes from 0x80 up from being sign-extended.
      for (std::size_t i = 0; i < units; ++i)
        wide_text[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[2 * i]) |
                                          (static_cast<unsigned char>(text[2 * i + 1]) << 8));
      converted = WideCharToMultiByte(CP_ACP, 0, wide_text, static_cast<int>(units), ansi,
                                      static_cast<int>(sizeof ansi), nullptr, nullptr);
    }
    name = std::string_view(ansi, static_cast<std::size_t>(converted > 0 ? converted : 0));
  }
  std::string_view code;
  if (FindPicture(pictures, name, &code)) return code;
  // The second try leaves off the last three characters, so a 10-character name is also looked up
  // by its first 7. Four are required so that at least one remains. The full name goes first and
  // wins.
  if (name.size() >= 4 && FindPicture(pictures, name.substr(0, name.size() - 3), &code))
    return code;
  // Callers recognise a miss by getting their own view back, so this has to stay the same pointer
  // and not become a copy.
  return text;
}

bool ReplaceClockReferences(DeviceState* state, char* text, std::int32_t* length,
                            std::int32_t buffer_size, bool unicode) {
  if (!IsValidDeviceState(state) || !state->definition || !text || !length) return false;
  // The length is brought into range before a byte is read: 50 with a 40-byte buffer counts as 40.
  std::int32_t n = std::clamp(*length, 0, std::max(buffer_size, 0));
  if (unicode && AdvancedDialog(state) == kFamilyUnicodeClock) {
    // Drop the two-byte sequences ">5", ">6", ">9", ">:" and ">;".
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      // Behind the last byte next is NUL, so a single '>' at the end is kept.
      const char next = i + 1 < n ? text[i + 1] : '\0';
      if (text[i] == '>' &&
          (next == '5' || next == '6' || next == '9' || next == ':' || next == ';')) {
        ++i;
        continue;
      }
      // kept never runs ahead of i, so the text can be compacted in place: "A>5B" becomes "AB".
      // The prefix ">791##" survives, since '7' is not among the dropped characters.
      text[kept++] = text[i];
    }
    n = kept;
    if (n < buffer_size) text[n] = '\0';
  }
  const std::string_view prefix = ClockPrefix(state, unicode);
  // ESC and "##" with three digits make 6 bytes, ">791##" with three digits 9.
  const auto reference_size = static_cast<std::int32_t>(prefix.size()) + kClockDigits;
  bool replaced = false;
  for (std::int32_t i = 0; i + reference_size <= n; ++i) {
    if (std::string_view(text + i, prefix.size()) != prefix) continue;
    const char* digits = text + i + prefix.size();
    if (!IsDigit(digits[0]) || !IsDigit(digits[1]) || !IsDigit(digits[2])) continue;
    const std::int32_t id = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    const std::int32_t row = FindLastVariableRow(state, id);
    if (row < 0) continue;
    const std::string_view value = VariableSlotTextAt(state, row, 1);
    const std::string_view code = ClockCode(state, value);
    // Only a picture's clock code goes in: the value itself is data, and the text around the
    // reference has been escaped already.
    if (code.data() == value.data()) continue;
    const auto code_size = static_cast<std::int32_t>(code.size());
    const std::int32_t new_length = n - reference_size + code_size;
    // One byte stays free for the NUL, so a 40-byte buffer holds at most 39 characters.
    // Replacements made before the break stand and are reported.
    if (new_length >= buffer_size) break;
    // The tail moves before the code is written, since a code longer than the reference would
    // overwrite its start; memmove is needed because the two places can overlap.
    std::memmove(text + i + code_size, text + i + reference_size,
                 static_cast<std::size_t>(n - i - reference_size));
    std::memcpy(text + i, code.data(), code.size());
    n = new_length;
    text[n] = '\0';
    replaced = true;
    // With the loop's ++i the search goes on right behind the inserted code, so the code itself is
    // not searched. After an empty code i stays where it was, which is where the tail now begins.
    i += code_size - 1;
  }
  *length = n;
  return replaced;
}

// ---- Printer numbering of variables ----

std::int32_t GetPrinterVariableNumber(DeviceState* state, std::int32_t id, bool family_flag) {
  const std::int32_t family = AdvancedDialog(state);
  for (std::int32_t i = 0; i < VariableRowCount(state); ++i) {
    const unsigned char* row = VariableRow(state, i);
    if (VariableRowIdOf(row) != id) continue;
    const std::int32_t kind = LoadI16(row + kVariableRowKind);
    if (kind == kVariableExpression) {
      // An expression row has a number only for 502; for other printers the search goes on to a
      // later row with the same id.
      if (family == kFamilyAmpersandFields) return i;
      continue;
    }
    // Everything that fails this test is numbered by its row index, which includes date/time
    // variables on 203 and 221.
    if (family_flag && (family == kFamilyQuotedFields || family == kFamilyCountsByKind) &&
        (kind == kVariableField || kind == kVariablePrompted || kind == kVariableCounter))
      return CountVariablesOfType(state, id, kind);
    return i;
  }
  return -1;
}

std::int32_t GetVariableType(const DeviceState* state, std::int32_t id) {
  const unsigned char* row = VariableRow(state, FindFirstVariableRow(state, id));
  return row ? LoadI16(row + kVariableRowKind) : -1;
}

std::int32_t GetVariableSubtype(const DeviceState* state, std::int32_t id) {
  const unsigned char* row = VariableRow(state, FindFirstVariableRow(state, id));
  return row ? LoadI16(row + kVariableRowFormat) : -1;
}

std::int32_t CountVariablesOfType(const DeviceState* state, std::int32_t id, std::int32_t kind) {
  // Starting at -1 makes the first row of the kind number 0. The kind is tested before the id, so
  // the variable's own row counts: kinds 316, 318, 316 give 1 for the third.
  std::int32_t count = -1;
  for (std::int32_t i = 0; i < VariableRowCount(state); ++i) {
    const unsigned char* row = VariableRow(state, i);
    if (LoadI16(row + kVariableRowKind) == kind) ++count;
    if (VariableRowIdOf(row) == id) break;
  }
  return count;
}

bool BuildVariableFieldText(DeviceState* state, std::string_view text, std::string* output) {
  if (!IsValidDeviceState(state) || !output) return false;
  const std::int32_t family = AdvancedDialog(state);
  if (family != kFamilyQuotedFields && family != kFamilyPlusFields &&
      family != kFamilyAmpersandFields)
    return false;
  try {
    const std::vector<FieldPiece> pieces = SplitAtMarkers(text);
    if (family == kFamilyQuotedFields)
      *output = QuotedFields(state, pieces);
    else if (family == kFamilyPlusFields)
      *output = PlusFields(state, pieces);
    else
      *output = AmpersandFields(state, pieces);
  } catch (const std::bad_alloc&) {
    // The result is built completely before it is assigned, so running out of memory in a builder
    // also leaves the output as it was.
    return false;
  } catch (const LiteralRefused&) {
    return false;
  }
  return true;
}

std::int32_t EscapeFnc1(DeviceState* state, const unsigned char* input, std::int32_t length,
                        unsigned char* output, std::int32_t output_size, std::int32_t* consumed) {
  // An invalid state gives family 0, for which the bytes are copied unchanged.
  const std::int32_t family = IsValidDeviceState(state) ? AdvancedDialog(state) : 0;
  std::int32_t written = 0;
  std::int32_t i = 0;
  for (; input && output && i < length; ++i) {
    const unsigned char c = input[i];
    std::string_view piece(reinterpret_cast<const char*>(input + i), 1);
    if (family == kFamilyQuotedFields && c == kFnc1Byte) {
      piece = "\"F1\"";
    } else if (family == kFamilyPlusFields && c == kFnc1Byte) {
      piece = kFnc1Name;
    } else if (family == kFamilyPlusFields && c == '#') {
      piece = "##";
    }
    // A piece is written whole or not at all, and i stays on the byte that did not fit, so a
    // caller can resume at *consumed. On 209 with 5 bytes of room, "abc##" writes "abc##", returns
    // 5 and consumes 4. The sum is formed in 64 bits so that it cannot overflow.
    if (static_cast<std::int64_t>(written) + static_cast<std::int64_t>(piece.size()) > output_size)
      break;
    std::memcpy(output + written, piece.data(), piece.size());
    written += static_cast<std::int32_t>(piece.size());
  }
  if (consumed) *consumed = i;
  return written;
}

}  // namespace pella::driver
