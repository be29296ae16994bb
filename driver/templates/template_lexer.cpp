// Template values, the parser state of one expansion, literal text with its escapes, and the
// tokenizer with its name lookup.
#include "driver/templates/template_lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_functions.h"
#include "win/base.h"

namespace pella::tmpl {

namespace {

constexpr int kEscape = 27;
// The byte `\e` gives instead of ESC for printers that take caret notation.
constexpr int kCaret = '^';
// Element data wrapped for export is read with this limit (it must stay below it).
constexpr int kWrappedDataLimit = 256;

bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
bool IsOctalDigit(int c) {
  return c >= '0' && c <= '7';
}
bool IsLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameChar(int c) {
  return IsLetter(c) || IsDigit(c) || c == '_';
}
// The value of a hexadecimal digit of either case, -1 for any other byte.
int HexDigit(int c) {
  bool hex = IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return hex ? HexDigitValue(c) : -1;
}

// The byte `\e` stands for: a caret for the printers that write control bytes that way when
// they export for a host system or the user switched caret notation on, else ESC.
int EscapeByte(DeviceState* state) {
  std::int32_t printer_type = driver::GetJobValue(state, kParamPrinterType);
  if (printer_type >= 1 && printer_type <= 12 &&
      (IsExportKind(state, kExportSap) || driver::GetJobValue(state, kParamSwitch5) != 0))
    return kCaret;
  return kEscape;
}

// Reads the rest of an escape after the backslash into the value; false when it is malformed.
bool ReadEscape(DeviceState* state, TemplateParser* parser, TemplateValue* value) {
  int c = NextTemplateChar(parser);
  if (c == kEndOfTemplate) return false;
  if (IsDigit(c)) {
    // Exactly three octal digits; what was read of a malformed one stays consumed.
    int byte = 0;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) c = NextTemplateChar(parser);
      if (!IsOctalDigit(c)) return false;
      byte = byte * 8 + (c - '0');
    }
    return AppendValueByte(parser, value, byte & 0xFF);
  }
  switch (c) {
    case 'e':
      return AppendValueByte(parser, value, EscapeByte(state));
    case 'n':
      return AppendValueByte(parser, value, '\n');
    case 'r':
      return AppendValueByte(parser, value, '\r');
    case 't':
      return AppendValueByte(parser, value, '\t');
    case 'x': {
      int high = HexDigit(NextTemplateChar(parser));
      if (high < 0) return false;
      int low = HexDigit(NextTemplateChar(parser));
      if (low < 0) return false;
      return AppendValueByte(parser, value, high * 16 + low);
    }
    default:
      // Any other byte stands for itself: `\\`, `\{`, `\"` ...
      return AppendValueByte(parser, value, c);
  }
}

// Reads a number literal starting at the current position into the token value.
void ReadNumberToken(TemplateParser* parser) {
  const unsigned char* text = parser->text;
  std::uint32_t number = 0;
  int at = parser->position;
  if (text[at] == '0' && at + 1 < parser->length && text[at + 1] == 'x') {
    at += 2;
    if (at >= parser->length || HexDigit(text[at]) < 0) {
      parser->position = at;  // "0x" without digits is nothing the grammar knows
      return;
    }
    while (at < parser->length && HexDigit(text[at]) >= 0)
      number = number * 16 + static_cast<std::uint32_t>(HexDigit(text[at++]));
  } else if (text[at] == '0') {
    while (at < parser->length && IsOctalDigit(text[at]))
      number = number * 8 + static_cast<std::uint32_t>(text[at++] - '0');
  } else {
    while (at < parser->length && IsDigit(text[at]))
      number = number * 10 + static_cast<std::uint32_t>(text[at++] - '0');
  }
  parser->position = at;
  parser->token = kTokenNumber;
  SetNumberValue(&parser->token_value, static_cast<std::int32_t>(number));
}

// Whether the element data read inside this command goes out between the export Data prefix
// and suffix: only the graphic download and graphic line commands and the variable
// definition carry it bare.
bool WrapsElementData(DeviceState* state, std::int32_t command_id) {
  if (!IsExportMode(state) || ExportKindOf(state) == kExportFormVariant) return false;
  switch (command_id) {
    case kTemplateDlGrStart:
    case kTemplateDlGrRecall:
    case kTemplateDlGrLine:
    case kTemplateGrStart:
    case kTemplateGrLine:
    case kTemplateGrLineExport:
    case kTemplateVariable:
      return false;
    default:
      return true;
  }
}

// The value of a string parameter (a string constant or the element data) into the token value.
void ReadStringParameter(DeviceState* state, TemplateParser* parser, std::int32_t id) {
  TemplateValue* value = &parser->token_value;
  value->state = kValueString;
  value->length = 0;
  char* buffer = reinterpret_cast<char*>(value->bytes);
  if (id != kParamData) {
    value->length = driver::GetJobStringConstant(state, buffer, kMaxValueBytes, id);
    return;
  }
  // Element data that does not fit is an error, never an empty or cut value.
  std::int32_t data_length = state->element_data_length;
  if (WrapsElementData(state, parser->command_id)) {
    if (data_length >= kWrappedDataLimit) {
      SetTemplateError(parser, kTemplateErrorOverflow);
      return;
    }
    char data[kWrappedDataLimit];
    int length = driver::GetJobStringConstant(state, data, kWrappedDataLimit, kParamData);
    value->length = WrapExportData(state, data, length, value->bytes);
    return;
  }
  if (data_length >= kMaxValueBytes) {
    SetTemplateError(parser, kTemplateErrorOverflow);
    return;
  }
  value->length = driver::GetJobStringConstant(state, buffer, kMaxValueBytes, kParamData);
}

// A parameter name and what the lexer makes of it.
struct ParameterName {
  std::string_view name;
  std::int32_t id;
  bool is_string;  // a string constant or the element data
};

// What a name token stands for.
struct NameMeaning {
  std::string_view name;  // empty in a free slot
  std::int32_t token;     // a keyword's token, kTokenFunction, or kTokenNumber for a parameter
  std::int32_t value;     // the function row or the parameter number
  bool is_string;         // a parameter that is a string constant or the element data
};

// Every name the lexer knows, in one hash table (the lexer meets a name in nearly every
// statement). Where two tables hold a name, the first in lookup order wins: keywords, template
// functions, element parameters, printer constants, job settings, job counters, capabilities,
// then the string parameters.
class NameTable {
 public:
  NameTable() : slots_(kSlots) {
    for (auto [word, token] : {std::pair<std::string_view, std::int32_t>{"if", kTokenIf},
                               {"else", kTokenElse},
                               {"elseif", kTokenElseIf},
                               {"endif", kTokenEndIf}})
      Add({word, token, 0, false});
    for (int row = 0; row < kTemplateFunctionRows; ++row)
      Add({TemplateFunctionTable[row].name, kTokenFunction, row, false});
    auto add = [this](const ParameterNameRow* table, bool is_string) {
      for (; table->id != -1; ++table) Add({table->name, kTokenNumber, table->id, is_string});
    };
    add(ParameterNameTable, false);
    add(CapabilityNameTable, false);
    add(StringConstantNameTable, true);
  }

  const NameMeaning* Find(std::string_view name) const {
    for (std::size_t i = Hash(name);; i = (i + 1) & (kSlots - 1)) {
      const NameMeaning& slot = slots_[i];
      if (slot.name.empty()) return nullptr;
      if (slot.name == name) return &slot;
    }
  }

 private:
  static constexpr std::size_t kSlots = 4096;  // a power of two, well above the names held

  static std::size_t Hash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash & (kSlots - 1);
  }

  void Add(const NameMeaning& meaning) {
    if (meaning.name.empty()) return;
    std::size_t i = Hash(meaning.name);
    for (; !slots_[i].name.empty(); i = (i + 1) & (kSlots - 1))
      if (slots_[i].name == meaning.name) return;  // an earlier table has it
    slots_[i] = meaning;
  }

  std::vector<NameMeaning> slots_;
};

// Resolves a name: keyword, template function, numeric parameter, string parameter.
void ReadNameToken(DeviceState* state, TemplateParser* parser) {
  int start = parser->position;
  while (parser->position < parser->length && parser->position - start < kMaxNameLength &&
         IsNameChar(parser->text[parser->position]))
    ++parser->position;
  std::string_view word(reinterpret_cast<const char*>(parser->text) + start,
                        static_cast<std::size_t>(parser->position - start));

  static const NameTable names;
  const NameMeaning* meaning = names.Find(word);
  if (!meaning) return;
  if (meaning->token != kTokenNumber) {
    parser->token = meaning->token;
    if (meaning->token == kTokenFunction) SetNumberValue(&parser->token_value, meaning->value);
    return;
  }
  if (!meaning->is_string) {
    parser->token = kTokenNumber;
    SetNumberValue(&parser->token_value, driver::GetJobValue(state, meaning->value));
    return;
  }
  parser->token = kTokenString;
  ReadStringParameter(state, parser, meaning->value);
  if (parser->error != kTemplateOk) parser->token = kTokenNone;
}

// Reads a quoted string; the opening quote is consumed already.
void ReadQuotedToken(DeviceState* state, TemplateParser* parser) {
  if (!ReadTemplateText(state, parser, &parser->token_value, '"')) {
    // A malformed escape inside quotes: the literal is not a string.
    SetTemplateError(parser, kTemplateErrorMissingToken);
    return;
  }
  if (parser->position >= parser->length || parser->text[parser->position] != '"') {
    SetTemplateError(parser, kTemplateErrorSyntax);  // no closing quote
    return;
  }
  ++parser->position;
  parser->token = kTokenString;
}

// Operators and punctuation, two-byte forms first.
std::int32_t OperatorToken(TemplateParser* parser) {
  int c = parser->text[parser->position++];
  int next = parser->position < parser->length ? parser->text[parser->position] : -1;
  struct Pair {
    char first, second;
    std::int32_t token;
  };
  static constexpr Pair kPairs[] = {{'!', '=', kTokenNotEqual},  {'&', '&', kTokenLogicalAnd},
                                    {'|', '|', kTokenLogicalOr}, {'<', '=', kTokenLessEqual},
                                    {'=', '=', kTokenEqual},     {'>', '=', kTokenGreaterEqual}};
  for (const Pair& pair : kPairs) {
    if (c == pair.first && next == pair.second) {
      ++parser->position;
      return pair.token;
    }
  }
  struct Single {
    char byte;
    std::int32_t token;
  };
  // clang-format off
  static constexpr Single kSingles[] = {
      {'!', kTokenNot},        {'&', kTokenBitAnd},      {'|', kTokenBitOr},
      {'<', kTokenLess},       {'=', kTokenAssign},      {'>', kTokenGreater},
      {'#', kTokenFormat},     {'%', kTokenRemainder},   {'(', kTokenOpenParen},
      {')', kTokenCloseParen}, {'*', kTokenTimes},       {'+', kTokenPlus},
      {',', kTokenComma},      {'-', kTokenMinus},       {'.', kTokenConcat},
      {'/', kTokenDivide},     {':', kTokenColon},       {';', kTokenSemicolon},
      {'?', kTokenQuestion},   {'^', kTokenBitXor},      {'{', kTokenOpenBrace},
      {'}', kTokenCloseBrace}, {'~', kTokenTilde},
  };
  // clang-format on
  // The single-byte tokens by byte; kTokenNone for a byte that is none (consumed, not
  // recognised).
  static constexpr auto kSingleTokens = [] {
    std::array<std::int32_t, 256> tokens{};
    tokens.fill(kTokenNone);
    for (const Single& single : kSingles)
      tokens[static_cast<unsigned char>(single.byte)] = single.token;
    return tokens;
  }();
  return kSingleTokens[static_cast<unsigned char>(c)];
}

}  // namespace

const char* TemplateErrorText(std::int32_t code) {
  switch (code) {
    case kTemplateOk:
      return "success";
    case kTemplateErrorSyntax:
      return "syntax error";
    case kTemplateErrorOverflow:
      return "a value or the output would be too long";
    case kTemplateErrorMissingToken:
      return "a required token is missing, or an escape is malformed";
    case kTemplateErrorWidth:
      return "the width of # is negative or too large";
    case kTemplateErrorType:
      return "a number was given where a string was required, or the reverse";
    case kTemplateErrorUnavailable:
      return "the template calls a function this driver does not provide";
    case kTemplateErrorData:
      return "data holds a byte the printer's language cannot carry there";
    default:
      return "unknown error";
  }
}

// ---- Values ----

void ResetTemplateValue(TemplateValue* value) {
  value->state = kValueInvalid;
  value->number = kUnsetValue;
  value->length = 0;
}

void CopyTemplateValue(TemplateValue* target, const TemplateValue* source) {
  if (target == source) return;
  target->state = source->state;
  target->number = source->number;
  target->length = source->length;
  std::memcpy(target->bytes, source->bytes, static_cast<std::size_t>(source->length));
}

void SetNumberValue(TemplateValue* value, std::int32_t number) {
  value->state = kValueNumber;
  value->number = number;
  value->length = 0;
}

bool SetStringValue(TemplateParser* parser, TemplateValue* value, const void* bytes, int length) {
  value->state = kValueString;
  value->length = 0;
  return AppendValueBytes(parser, value, bytes, length);
}

bool AppendValueByte(TemplateParser* parser, TemplateValue* value, int byte) {
  if (value->length >= kMaxValueBytes) {
    SetTemplateError(parser, kTemplateErrorOverflow);
    return false;
  }
  value->bytes[value->length++] = static_cast<unsigned char>(byte);
  return true;
}

bool AppendValueBytes(TemplateParser* parser, TemplateValue* value, const void* bytes, int length) {
  if (length <= 0) return true;
  if (length > kMaxValueBytes - value->length) {
    SetTemplateError(parser, kTemplateErrorOverflow);
    return false;
  }
  std::memmove(value->bytes + value->length, bytes, static_cast<std::size_t>(length));
  value->length += length;
  return true;
}

// ---- Parser ----

void StartTemplateParser(TemplateParser* parser, std::int32_t command_id, std::string_view text) {
  parser->text = reinterpret_cast<const unsigned char*>(text.data());
  parser->length = static_cast<std::int32_t>(text.size());
  parser->position = 0;
  parser->error = kTemplateOk;
  parser->token = kTokenNone;
  ResetTemplateValue(&parser->token_value);
  std::memset(parser->active, 0, sizeof parser->active);
  std::memset(parser->taken, 0, sizeof parser->taken);
  parser->active[0] = 1;
  parser->taken[0] = 1;
  parser->depth = 0;
  parser->command_id = command_id;
  parser->nesting = 0;
  parser->scratch.used = 0;
  ResetTemplateValue(&parser->spare);
}

void ReleaseScratchValues(TemplateParser* parser) {
  for (int i = 0; i < parser->scratch.allocated; ++i) GlobalFree(parser->scratch.slots[i]);
  parser->scratch.allocated = 0;
  parser->scratch.used = 0;
}

TemplateValue* AcquireScratchValue(TemplateParser* parser) {
  ScratchValues* scratch = &parser->scratch;
  if (scratch->used == scratch->allocated && scratch->allocated < kMaxScratchValues) {
    void* block = GlobalAlloc(GMEM_FIXED, sizeof(TemplateValue));
    if (block) scratch->slots[scratch->allocated++] = static_cast<TemplateValue*>(block);
  }
  TemplateValue* value = &parser->spare;
  if (scratch->used < scratch->allocated)
    value = scratch->slots[scratch->used];
  else
    SetTemplateError(parser, kTemplateErrorOverflow);  // winds down on the spare
  ++scratch->used;  // counted even for the spare, so that releases stay paired
  ResetTemplateValue(value);
  return value;
}

void ReleaseScratchValue(TemplateParser* parser) {
  if (parser->scratch.used > 0) --parser->scratch.used;
}

void SetTemplateError(TemplateParser* parser, std::int32_t code) {
  if (parser->error == kTemplateOk) parser->error = code;
  parser->token = kTokenNone;
}

int NextTemplateChar(TemplateParser* parser) {
  if (parser->position >= parser->length) {
    SetTemplateError(parser, kTemplateErrorSyntax);
    return kEndOfTemplate;
  }
  return parser->text[parser->position++];
}

bool ReadTemplateText(DeviceState* state, TemplateParser* parser, TemplateValue* value,
                      int terminator) {
  ResetTemplateValue(value);
  value->state = kValueString;
  while (parser->position < parser->length) {
    int c = parser->text[parser->position];
    if (c == terminator) break;
    ++parser->position;
    bool ok = c == '\\' ? ReadEscape(state, parser, value) : AppendValueByte(parser, value, c);
    if (!ok) {
      value->state = kValueInvalid;
      return false;
    }
  }
  return true;
}

std::int32_t NextTemplateToken(DeviceState* state, TemplateParser* parser) {
  ResetTemplateValue(&parser->token_value);
  parser->token = kTokenNone;
  if (parser->error != kTemplateOk) return kTokenNone;
  // Only the space separates tokens; tab, CR and LF are not white space in a statement.
  while (parser->position < parser->length && parser->text[parser->position] == ' ')
    ++parser->position;
  if (parser->position >= parser->length) return kTokenNone;

  int c = parser->text[parser->position];
  if (IsDigit(c)) {
    ReadNumberToken(parser);
  } else if (IsLetter(c) || c == '_') {
    ReadNameToken(state, parser);
  } else if (c == '"') {
    ++parser->position;
    ReadQuotedToken(state, parser);
  } else {
    parser->token = OperatorToken(parser);
  }
  return parser->token;
}

std::int32_t ExpectToken(DeviceState* state, TemplateParser* parser, std::int32_t expected) {
  if (expected != kTokenNone && parser->token != expected)
    SetTemplateError(parser, kTemplateErrorMissingToken);
  if (parser->error != kTemplateOk) return kTokenNone;
  return NextTemplateToken(state, parser);
}

bool TemplateValueIsTrue(TemplateParser* parser, const TemplateValue* value) {
  if (value->state != kValueNumber) {
    SetTemplateError(parser, kTemplateErrorType);
    return false;
  }
  return value->number != 0;
}

}  // namespace pella::tmpl
