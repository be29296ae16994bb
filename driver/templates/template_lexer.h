// What the command-template interpreter stands on: the value every expression yields, the state
// of one expansion, the reading of literal text with its escapes, the tokenizer with its name
// lookup, and the error codes an expansion reports.
//
// A template is bytes: literal runs with backslash escapes, and statements in braces made of
// tokens. Every byte, 0x00-0xFF, is an ordinary byte; only the text's length ends it.
#pragma once

#include <cstdint>
#include <string_view>

namespace pella::driver {
struct DeviceState;
}

namespace pella::tmpl {

using driver::DeviceState;

// No string value is longer than this; an operation that would need more reports an error.
constexpr int kMaxValueBytes = 5400;
// `if` blocks nest at most this deep.
constexpr int kMaxNestedConditions = 15;
// A name token holds at most this many bytes; the rest of a longer name is the next token.
constexpr int kMaxNameLength = 31;
// Parentheses, unary operators, calls and conditionals nest at most this deep, so that no
// template can exhaust the stack.
constexpr int kMaxExpressionNesting = 64;
// Intermediate values an expansion may hold at once (right operands, arguments, branches).
constexpr int kMaxScratchValues = 1024;
// What NextTemplateChar returns at the end of the text.
constexpr int kEndOfTemplate = -1;

// The value of a literal run, a token or an expression.
enum TemplateValueState : std::int32_t {
  kValueInvalid = 0,   // no value (a malformed escape, a failed operator)
  kValueNumber = 1,    // number holds it
  kValueString = 2,    // bytes[0..length) hold it
  kValueNoOutput = 3,  // a conditional statement: nothing to insert
};

struct TemplateValue {
  std::int32_t state;                   // TemplateValueState
  std::int32_t number;                  // the number when state is kValueNumber; 0x7FFF on reset
  unsigned char bytes[kMaxValueBytes];  // the string when state is kValueString; NUL allowed
  std::int32_t length;                  // bytes used, 0..kMaxValueBytes
};

// Token codes. The operator precedence table and the statement parser refer to them.
enum TemplateToken : std::int32_t {
  kTokenNone = 0,      // none, or something the tokenizer does not recognise
  kTokenNumber = 1,    // a number literal or a numeric parameter
  kTokenFunction = 2,  // a template function name; the value's number is its table row
  kTokenString = 3,    // a quoted string or a string parameter
  kTokenCloseParen = 4,
  kTokenOpenParen = 5,
  kTokenCloseBrace = 6,
  kTokenOpenBrace = 7,
  kTokenPlus = 8,
  kTokenMinus = 9,
  kTokenTimes = 10,
  kTokenDivide = 11,
  kTokenRemainder = 12,
  kTokenLogicalOr = 13,   // ||
  kTokenLogicalAnd = 14,  // &&
  kTokenBitOr = 15,
  kTokenBitAnd = 16,
  kTokenBitXor = 17,
  kTokenNot = 18,     // !
  kTokenTilde = 19,   // ~ (recognised, accepted by no rule)
  kTokenConcat = 20,  // .
  kTokenFormat = 21,  // #
  kTokenGreater = 22,
  kTokenGreaterEqual = 23,
  kTokenLess = 24,
  kTokenLessEqual = 25,
  kTokenAssign = 26,  // = (compares, as ==)
  kTokenEqual = 27,
  kTokenNotEqual = 28,
  kTokenColon = 29,
  kTokenComma = 30,
  kTokenSemicolon = 31,  // recognised, accepted by no rule
  kTokenQuestion = 32,
  kTokenIf = 33,
  kTokenElse = 34,
  kTokenElseIf = 35,
  kTokenEndIf = 36,
};

// Error codes of an expansion; the first one set is kept.
enum TemplateError : std::int32_t {
  kTemplateOk = 0,
  // Unexpected or unrecognised token or name, end of text inside a statement, unbalanced
  // else/elseif/endif, nesting too deep, unterminated string, an operator applied to operands
  // it does not accept, a MID range outside its text.
  kTemplateErrorSyntax = 1,
  // A string value would exceed kMaxValueBytes, the output would reach its buffer's size, or
  // the memory for the expansion could not be had.
  kTemplateErrorOverflow = 2,
  // A particular token was expected and is missing, or a literal run or statement result is not
  // a string (a malformed escape).
  kTemplateErrorMissingToken = 3,
  // The width operand of `#` is negative or kMaxValueBytes or more.
  kTemplateErrorWidth = 4,
  // A number was required and a string given, or the reverse.
  kTemplateErrorType = 7,
  // The template calls a function this build of the driver does not provide yet.
  kTemplateErrorUnavailable = 8,
  // Data a function gives (a label variable's value, a form's name) holds a byte the printer's
  // language cannot carry where the template puts it.
  kTemplateErrorData = 9,
};

// A short description of an error code, for messages.
const char* TemplateErrorText(std::int32_t code);

// Intermediate values of one expansion, allocated when first needed and reused in stack order.
struct ScratchValues {
  TemplateValue* slots[kMaxScratchValues];  // global blocks; slots[0..allocated) exist
  std::int32_t allocated;
  std::int32_t used;  // slots[0..used) are held by a caller
};

// The state of one expansion.
struct TemplateParser {
  const unsigned char* text;                       // the template text
  std::int32_t length;                             // its length
  std::int32_t position;                           // index of the next unread byte
  std::int32_t error;                              // first error code, 0 while none
  std::int32_t token;                              // code of the current token
  TemplateValue token_value;                       // the value carried by the current token
  unsigned char active[kMaxNestedConditions + 1];  // branch-active flag per depth; [0] is 1
  unsigned char taken[kMaxNestedConditions + 1];   // a branch of the block at this depth ran
  std::int32_t depth;                              // current `if` nesting depth, 0..15
  std::int32_t command_id;  // the command template being expanded (1-75), -1 for free text
  std::int32_t nesting;     // current expression nesting, 0..kMaxExpressionNesting
  ScratchValues scratch;
  TemplateValue spare;  // stands in for a scratch value that could not be allocated
};

// ---- Values ----

// State invalid, number 0x7FFF, length 0.
void ResetTemplateValue(TemplateValue* value);
// Copies the state, number and the used bytes.
void CopyTemplateValue(TemplateValue* target, const TemplateValue* source);
// Sets a number value.
void SetNumberValue(TemplateValue* value, std::int32_t number);
// Sets a string value; false (and error 2, the value left empty) when the bytes do not fit.
bool SetStringValue(TemplateParser* parser, TemplateValue* value, const void* bytes, int length);
// Appends one byte when the length is below kMaxValueBytes; otherwise error 2, value unchanged.
bool AppendValueByte(TemplateParser* parser, TemplateValue* value, int byte);
// Appends bytes when they all fit; otherwise error 2, value unchanged.
bool AppendValueBytes(TemplateParser* parser, TemplateValue* value, const void* bytes, int length);
inline std::string_view ValueText(const TemplateValue* value) {
  return {reinterpret_cast<const char*>(value->bytes), static_cast<std::size_t>(value->length)};
}

// ---- Parser ----

// Prepares a parser for the text (active[0] = 1, everything else 0); the scratch values stay.
void StartTemplateParser(TemplateParser* parser, std::int32_t command_id, std::string_view text);
// Frees the scratch values of the parser.
void ReleaseScratchValues(TemplateParser* parser);
// A scratch value, reset; released again in reverse order. When none can be had, error 2 is set
// and the parser's spare value is returned, so the caller can go on winding down.
TemplateValue* AcquireScratchValue(TemplateParser* parser);
void ReleaseScratchValue(TemplateParser* parser);

// Holds a scratch value for one scope.
class ScopedScratchValue {
 public:
  explicit ScopedScratchValue(TemplateParser* parser)
      : parser_(parser), value_(AcquireScratchValue(parser)) {}
  ~ScopedScratchValue() { ReleaseScratchValue(parser_); }
  ScopedScratchValue(const ScopedScratchValue&) = delete;
  ScopedScratchValue& operator=(const ScopedScratchValue&) = delete;
  TemplateValue* get() const { return value_; }

 private:
  TemplateParser* parser_;
  TemplateValue* value_;
};

// Whether output is produced at the current nesting depth.
inline bool IsBranchActive(const TemplateParser* parser) {
  return parser->active[parser->depth] != 0;
}

// Stores the code when no error is set yet; always clears the current token.
void SetTemplateError(TemplateParser* parser, std::int32_t code);
// The next byte (0-255) and advances; at the end sets error 1 and returns kEndOfTemplate
// without advancing.
int NextTemplateChar(TemplateParser* parser);
// Reads literal text with escapes into a freshly reset value, up to the terminator byte (not
// consumed) or the end of the text. True with a string value; false with an invalid value on a
// malformed escape (error 1 for a backslash that ends the text).
bool ReadTemplateText(DeviceState* state, TemplateParser* parser, TemplateValue* value,
                      int terminator);
// Reads the next token into the parser's token and token value; token 0 when an error is set,
// at the end of the text, or for anything not recognised.
std::int32_t NextTemplateToken(DeviceState* state, TemplateParser* parser);
// Requires the current token to be `expected` (error 3 otherwise; 0 requires nothing), then
// reads the next token and returns its code; 0 without reading once an error is set.
std::int32_t ExpectToken(DeviceState* state, TemplateParser* parser, std::int32_t expected);
// A number is true when not 0; any other value sets error 7 and counts as false.
bool TemplateValueIsTrue(TemplateParser* parser, const TemplateValue* value);

}  // namespace pella::tmpl
