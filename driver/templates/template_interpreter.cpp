// The command-template interpreter: literal runs and statements, conditionals, the four binary
// levels with the conditional operator, primaries, and the expansion into an output buffer.
#include "driver/templates/template_interpreter.h"

#include <array>
#include <climits>
#include <cstring>

#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/templates/template_export.h"
#include "driver/templates/template_functions.h"
#include "win/base.h"

namespace pella::tmpl {

// clang-format off
constexpr OperatorLevel OperatorPrecedenceTable[kOperatorLevelRows] = {
    // level 0, loosest: conditional, format, logical and bitwise
    {kTokenQuestion, 0}, {kTokenFormat, 0}, {kTokenLogicalOr, 0}, {kTokenBitOr, 0},
    {kTokenLogicalAnd, 0}, {kTokenBitAnd, 0}, {kTokenBitXor, 0},
    // level 1: comparisons
    {kTokenAssign, 1}, {kTokenEqual, 1}, {kTokenNotEqual, 1}, {kTokenLess, 1},
    {kTokenLessEqual, 1}, {kTokenGreater, 1}, {kTokenGreaterEqual, 1},
    // level 2: sums and concatenation
    {kTokenPlus, 2}, {kTokenConcat, 2}, {kTokenMinus, 2},
    // level 3, tightest: products
    {kTokenTimes, 3}, {kTokenDivide, 3}, {kTokenRemainder, 3},
};
// clang-format on

namespace {

// The level below which a primary is parsed.
constexpr int kPrimaryLevel = 4;

// The precedence table by token, for the test the parser makes at every level of every
// operand: the level of each binary operator, -1 for other tokens.
constexpr auto kLevelOfToken = [] {
  std::array<int, kTokenEndIf + 1> levels{};
  levels.fill(-1);
  for (const OperatorLevel& row : OperatorPrecedenceTable) levels[row.token] = row.level;
  return levels;
}();

// Enters one more level of expression nesting; error 1 when the template nests too deep.
bool EnterNesting(TemplateParser* parser) {
  if (parser->nesting >= kMaxExpressionNesting) {
    SetTemplateError(parser, kTemplateErrorSyntax);
    return false;
  }
  ++parser->nesting;
  return true;
}

void LeaveNesting(TemplateParser* parser) {
  --parser->nesting;
}

// Writes the number as decimal text zero-padded to the width into the value.
void FormatNumberInto(TemplateParser* parser, TemplateValue* value, std::int32_t number,
                      int width) {
  char digits[32];
  int length = FormatDecimalPadded(number, digits, width);
  SetStringValue(parser, value, digits, length);
}

// A comparison result for both numbers and strings: the sign of the difference.
bool Compare(std::int32_t op, int order) {
  switch (op) {
    case kTokenAssign:
    case kTokenEqual:
      return order == 0;
    case kTokenNotEqual:
      return order != 0;
    case kTokenLess:
      return order < 0;
    case kTokenLessEqual:
      return order <= 0;
    case kTokenGreater:
      return order > 0;
    default:
      return order >= 0;  // kTokenGreaterEqual
  }
}

bool IsComparison(std::int32_t op) {
  return op == kTokenAssign || op == kTokenEqual || op == kTokenNotEqual || op == kTokenLess ||
         op == kTokenLessEqual || op == kTokenGreater || op == kTokenGreaterEqual;
}

// Whether a width operand of `#` is one a value can take.
bool CheckWidth(TemplateParser* parser, std::int32_t width) {
  if (width >= 0 && width < kMaxValueBytes) return true;
  SetTemplateError(parser, kTemplateErrorWidth);
  return false;
}

// Two numbers, in 32-bit two's complement without undefined behaviour.
bool CombineNumbers(TemplateParser* parser, std::int32_t op, TemplateValue* left, std::int32_t b) {
  std::int32_t a = left->number;
  auto ua = static_cast<std::uint32_t>(a);
  auto ub = static_cast<std::uint32_t>(b);
  std::int32_t result = 0;
  if (IsComparison(op)) {
    result = Compare(op, a < b ? -1 : (a > b ? 1 : 0)) ? 1 : 0;
  } else {
    switch (op) {
      case kTokenPlus:
        result = static_cast<std::int32_t>(ua + ub);
        break;
      case kTokenMinus:
        result = static_cast<std::int32_t>(ua - ub);
        break;
      case kTokenTimes:
        result = static_cast<std::int32_t>(ua * ub);
        break;
      case kTokenDivide:
        // A zero divisor gives 0; INT_MIN / -1 wraps to INT_MIN.
        result = b == 0 ? 0 : (b == -1 ? static_cast<std::int32_t>(0u - ua) : a / b);
        break;
      case kTokenRemainder:
        result = (b == 0 || b == -1) ? 0 : a % b;
        break;
      case kTokenLogicalOr:
        result = (a != 0 || b != 0) ? 1 : 0;
        break;
      case kTokenLogicalAnd:
        result = (a != 0 && b != 0) ? 1 : 0;
        break;
      case kTokenBitOr:
        result = a | b;
        break;
      case kTokenBitAnd:
        result = a & b;
        break;
      case kTokenBitXor:
        result = a ^ b;
        break;
      case kTokenFormat:
        if (!CheckWidth(parser, b)) return false;
        FormatNumberInto(parser, left, a, b);
        return true;
      default:  // `.` joins strings only
        SetTemplateError(parser, kTemplateErrorSyntax);
        return false;
    }
  }
  SetNumberValue(left, result);
  return true;
}

// Two strings: concatenation and comparison.
bool CombineStrings(TemplateParser* parser, std::int32_t op, TemplateValue* left,
                    const TemplateValue* right) {
  if (op == kTokenPlus || op == kTokenConcat) {
    if (left->length + right->length >= kMaxValueBytes) {
      SetTemplateError(parser, kTemplateErrorOverflow);
      return false;
    }
    std::memcpy(left->bytes + left->length, right->bytes, static_cast<std::size_t>(right->length));
    left->length += right->length;
    return true;
  }
  if (IsComparison(op)) {
    int order = CompareByteStrings(left->bytes, right->bytes, left->length, right->length);
    SetNumberValue(left, Compare(op, order) ? 1 : 0);
    return true;
  }
  SetTemplateError(parser, kTemplateErrorSyntax);
  return false;
}

// A string and a number: repetition and fitting to a width.
bool CombineStringNumber(TemplateParser* parser, std::int32_t op, TemplateValue* left,
                         std::int32_t n) {
  if (op == kTokenTimes) {
    std::int32_t count = n < 0 ? 1 : n;
    if (static_cast<std::int64_t>(left->length) * count >= kMaxValueBytes) {
      SetTemplateError(parser, kTemplateErrorOverflow);
      return false;
    }
    int piece = left->length;
    if (piece == 0) return true;  // any number of nothing is nothing
    for (std::int32_t i = 1; i < count; ++i)
      std::memcpy(left->bytes + i * piece, left->bytes, static_cast<std::size_t>(piece));
    left->length = piece * count;
    return true;
  }
  if (op == kTokenFormat) {
    if (!CheckWidth(parser, n)) return false;
    if (n > left->length)
      std::memset(left->bytes + left->length, ' ', static_cast<std::size_t>(n - left->length));
    left->length = n;
    return true;
  }
  SetTemplateError(parser, kTemplateErrorSyntax);
  return false;
}

// The conditional operator; the value holds the condition. Both branches are evaluated; in an
// inactive branch the condition is not checked.
void ParseConditional(DeviceState* state, TemplateParser* parser, TemplateValue* value) {
  bool truth = IsBranchActive(parser) && TemplateValueIsTrue(parser, value);
  ExpectToken(state, parser, kTokenQuestion);
  ScopedScratchValue other(parser);
  TemplateValue* first = truth ? value : other.get();
  TemplateValue* second = truth ? other.get() : value;
  ParseBinaryLevel(state, parser, first, 0);
  ExpectToken(state, parser, kTokenColon);
  ParseBinaryLevel(state, parser, second, 0);
}

// `( expression )` after a conditional keyword, into the value.
void ParseCondition(DeviceState* state, TemplateParser* parser, TemplateValue* condition) {
  ExpectToken(state, parser, kTokenNone);  // past the keyword
  ExpectToken(state, parser, kTokenOpenParen);
  ParseBinaryLevel(state, parser, condition, 0);
  ExpectToken(state, parser, kTokenCloseParen);
}

// The conditional statements. Conditions are always parsed; they are evaluated, and their truth
// and type count, only where the enclosing branch is active.
void ParseConditionalStatement(DeviceState* state, TemplateParser* parser, std::int32_t keyword) {
  if (keyword == kTokenIf ? parser->depth >= kMaxNestedConditions : parser->depth == 0) {
    SetTemplateError(parser, kTemplateErrorSyntax);  // too deep, or no block to continue
    return;
  }
  int depth = parser->depth;
  if (keyword == kTokenEndIf) {
    ExpectToken(state, parser, kTokenNone);
    parser->depth = depth - 1;
    return;
  }
  bool enclosing = parser->active[keyword == kTokenIf ? depth : depth - 1] != 0;
  bool truth = true;
  if (keyword != kTokenElse) {
    // An `elseif` condition belongs to the enclosing branch, not to the branch it ends.
    if (keyword == kTokenElseIf) parser->active[depth] = enclosing ? 1 : 0;
    ScopedScratchValue condition(parser);
    ParseCondition(state, parser, condition.get());
    if (parser->error != kTemplateOk) return;
    truth = enclosing && TemplateValueIsTrue(parser, condition.get());
  } else {
    ExpectToken(state, parser, kTokenNone);
  }
  if (keyword == kTokenIf) {
    depth = ++parser->depth;
    parser->taken[depth] = 0;
  }
  bool run = enclosing && truth && parser->taken[depth] == 0;
  parser->active[depth] = run ? 1 : 0;
  if (run) parser->taken[depth] = 1;
}

}  // namespace

int CompareByteStrings(const unsigned char* a, const unsigned char* b, int length_a, int length_b) {
  int common = length_a < length_b ? length_a : length_b;
  for (int i = 0; i < common; ++i) {
    auto x = static_cast<signed char>(a[i]);
    auto y = static_cast<signed char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (length_a == length_b) return 0;
  return length_a < length_b ? -1 : 1;
}

bool IsOperatorAtLevel(std::int32_t token, int level) {
  return token >= 0 && token <= kTokenEndIf && kLevelOfToken[token] == level;
}

void ApplyBinaryOperator(DeviceState* state, TemplateParser* parser, std::int32_t op,
                         TemplateValue* left, int level) {
  ScopedScratchValue right(parser);
  ParseBinaryLevel(state, parser, right.get(), level + 1);
  // In an inactive branch operands are parsed but neither checked nor combined.
  if (parser->error != kTemplateOk || !IsBranchActive(parser)) return;
  const TemplateValue* r = right.get();
  bool ok = false;
  if (left->state == kValueNumber && r->state == kValueNumber)
    ok = CombineNumbers(parser, op, left, r->number);
  else if (left->state == kValueString && r->state == kValueString)
    ok = CombineStrings(parser, op, left, r);
  else if (left->state == kValueString && r->state == kValueNumber)
    ok = CombineStringNumber(parser, op, left, r->number);
  else
    SetTemplateError(parser, kTemplateErrorSyntax);
  if (!ok) left->state = kValueInvalid;
}

void ParseBinaryLevel(DeviceState* state, TemplateParser* parser, TemplateValue* value, int level) {
  if (level >= kPrimaryLevel) {
    EvaluatePrimary(state, parser, value);
    return;
  }
  if (level == 0 && !EnterNesting(parser)) return;
  ParseBinaryLevel(state, parser, value, level + 1);
  while (parser->error == kTemplateOk && IsOperatorAtLevel(parser->token, level)) {
    std::int32_t op = parser->token;
    if (op == kTokenQuestion) {
      ParseConditional(state, parser, value);
    } else {
      ExpectToken(state, parser, kTokenNone);
      ApplyBinaryOperator(state, parser, op, value, level);
    }
  }
  if (level == 0) LeaveNesting(parser);
}

void EvaluatePrimary(DeviceState* state, TemplateParser* parser, TemplateValue* value) {
  std::int32_t token = parser->token;
  switch (token) {
    case kTokenNumber:
    case kTokenString:
      CopyTemplateValue(value, &parser->token_value);
      ExpectToken(state, parser, kTokenNone);
      return;
    case kTokenOpenParen:
      ExpectToken(state, parser, kTokenNone);
      ParseBinaryLevel(state, parser, value, 0);
      ExpectToken(state, parser, kTokenCloseParen);
      return;
    case kTokenMinus:
    case kTokenNot:
      ExpectToken(state, parser, kTokenNone);
      if (!EnterNesting(parser)) return;
      EvaluatePrimary(state, parser, value);
      LeaveNesting(parser);
      if (parser->error != kTemplateOk || !IsBranchActive(parser)) return;
      if (value->state != kValueNumber) {
        SetTemplateError(parser, kTemplateErrorType);
        value->state = kValueInvalid;
        return;
      }
      if (token == kTokenMinus)
        SetNumberValue(value,
                       static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value->number)));
      else
        SetNumberValue(value, value->number == 0 ? 1 : 0);
      return;
    case kTokenFunction:
      CallTemplateFunction(state, parser, value);
      return;
    default:
      // `~`, `;`, a unary `+`, a missing operand or the end of the text.
      SetTemplateError(parser, kTemplateErrorSyntax);
      return;
  }
}

void SkipExpression(DeviceState* state, TemplateParser* parser, int level) {
  ScopedScratchValue discarded(parser);
  ParseBinaryLevel(state, parser, discarded.get(), level);
}

bool ParseTemplateStatement(DeviceState* state, TemplateParser* parser, TemplateValue* value) {
  ResetTemplateValue(value);
  ExpectToken(state, parser, kTokenNone);  // the `{`
  ExpectToken(state, parser, kTokenOpenBrace);
  std::int32_t token = parser->token;
  if (parser->error != kTemplateOk) return false;
  if (token == kTokenIf || token == kTokenElseIf || token == kTokenElse || token == kTokenEndIf) {
    ParseConditionalStatement(state, parser, token);
    value->state = kValueNoOutput;
  } else {
    ParseBinaryLevel(state, parser, value, 0);
    if (parser->error == kTemplateOk && value->state == kValueNumber)
      FormatNumberInto(parser, value, value->number, 0);
  }
  if (parser->error == kTemplateOk && parser->token != kTokenCloseBrace)
    SetTemplateError(parser, kTemplateErrorSyntax);
  return parser->error == kTemplateOk;
}

void AppendTemplateValue(TemplateParser* parser, unsigned char* output, std::int32_t* output_length,
                         std::int32_t output_size, const TemplateValue* value) {
  if (parser->error != kTemplateOk || value->state == kValueNoOutput) return;
  if (value->state != kValueString) {
    SetTemplateError(parser, kTemplateErrorMissingToken);
    return;
  }
  if (!IsBranchActive(parser)) return;
  if (static_cast<std::int64_t>(*output_length) + value->length >= output_size) {
    SetTemplateError(parser, kTemplateErrorOverflow);
    return;
  }
  std::memcpy(output + *output_length, value->bytes, static_cast<std::size_t>(value->length));
  *output_length += value->length;
}

std::int32_t ExpandCommandTemplate(DeviceState* state, std::int32_t command_id,
                                   std::string_view text, unsigned char* output,
                                   std::int32_t output_size, std::int32_t* error) {
  auto finish = [error](std::int32_t code, std::int32_t length) {
    if (error) *error = code;
    return code == kTemplateOk ? length : 0;
  };
  if (!driver::IsValidDeviceState(state) || !output || output_size <= 0 ||
      text.size() > static_cast<std::size_t>(INT32_MAX))
    return finish(kTemplateErrorOverflow, 0);

  // The tag after the body must fit behind it: the body is bounded by what is left.
  unsigned char before[kExportTagCapacity];
  unsigned char after[kExportTagCapacity];
  int before_length = FormatExportTag(state, command_id, before, true);
  int after_length = FormatExportTag(state, command_id, after, false);
  std::int32_t body_size = output_size - after_length;
  if (before_length >= body_size) return finish(kTemplateErrorOverflow, 0);
  std::memcpy(output, before, static_cast<std::size_t>(before_length));
  std::int32_t length = before_length;

  if (!text.empty()) {
    auto* parser = static_cast<TemplateParser*>(GlobalAlloc(GMEM_FIXED, sizeof(TemplateParser)));
    if (!parser) return finish(kTemplateErrorOverflow, 0);
    parser->scratch.allocated = 0;
    StartTemplateParser(parser, command_id, text);
    {
      ScopedScratchValue value(parser);
      while (parser->error == kTemplateOk && parser->position < parser->length) {
        ReadTemplateText(state, parser, value.get(), '{');
        AppendTemplateValue(parser, output, &length, body_size, value.get());
        if (parser->error == kTemplateOk && parser->position < parser->length) {
          ParseTemplateStatement(state, parser, value.get());
          AppendTemplateValue(parser, output, &length, body_size, value.get());
        }
      }
    }
    std::int32_t code = parser->error;
    ReleaseScratchValues(parser);
    GlobalFree(parser);
    if (code != kTemplateOk) return finish(code, 0);
  }
  std::memcpy(output + length, after, static_cast<std::size_t>(after_length));
  return finish(kTemplateOk, length + after_length);
}

}  // namespace pella::tmpl
