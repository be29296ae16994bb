// The command-template interpreter: turns the text of one command template (or a free-standing
// text) into the bytes sent to the printer, for one DeviceState.
//
// Grammar (tokens as template_lexer.h reads them):
//
//   template   := { literal | statement }
//   literal    := bytes up to '{', with backslash escapes
//   statement  := '{' ( 'if' '(' expr ')' | 'elseif' '(' expr ')' | 'else' | 'endif' | expr ) '}'
//   expr       := level0
//   level0     := level1 { ( '?' level0 ':' level0 | '#' | '||' | '|' | '&&' | '&' | '^' ) level1 }
//   level1     := level2 { ( '=' | '==' | '!=' | '<' | '<=' | '>' | '>=' ) level2 }
//   level2     := level3 { ( '+' | '.' | '-' ) level3 }
//   level3     := primary { ( '*' | '/' | '%' ) primary }
//   primary    := number | string | '(' expr ')' | '-' primary | '!' primary
//               | function '(' [ expr { ',' expr } ] ')'
//
// Every level associates to the left; both operands of every operator and both branches of
// '?' are always evaluated. Numbers are 32-bit and wrap; strings are bytes, at most 5400.
// A statement inserts its value: a number as decimal text, a string as it is. Conditionals nest
// at most 15 deep; an `elseif` or `else` runs only when its block is active and no earlier
// branch of the block ran.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/templates/template_lexer.h"

namespace pella::tmpl {

// Expands the template text of command `command_id` (1-75, or -1 for a free-standing text) into
// the output and returns the number of bytes written (not terminated). *error (may be null)
// receives kTemplateOk or the first TemplateError. The output is bounded by output_size: the
// export tags and the body together stay below it, or the expansion fails with error 2. On any
// error the count is 0, so that a caller writes nothing of a failed command; bytes in the
// buffer are then meaningless. A null state or output is error 2.
std::int32_t ExpandCommandTemplate(DeviceState* state, std::int32_t command_id,
                                   std::string_view text, unsigned char* output,
                                   std::int32_t output_size, std::int32_t* error);

// One statement in braces into the value; whether no error is set.
bool ParseTemplateStatement(DeviceState* state, TemplateParser* parser, TemplateValue* value);
// An expression of the level (0-3; 4 and above: a primary) into the value.
void ParseBinaryLevel(DeviceState* state, TemplateParser* parser, TemplateValue* value, int level);
// Parses the right operand of the operator at the next level and combines it into `left`.
void ApplyBinaryOperator(DeviceState* state, TemplateParser* parser, std::int32_t op,
                         TemplateValue* left, int level);
// Byte strings compared as signed bytes; the longer of two where one is the other's prefix is
// greater. -1, 0 or 1.
int CompareByteStrings(const unsigned char* a, const unsigned char* b, int length_a, int length_b);
// A primary (number, string, parenthesised expression, unary operator, function call).
void EvaluatePrimary(DeviceState* state, TemplateParser* parser, TemplateValue* value);
// Parses and evaluates an expression of the level, and discards it.
void SkipExpression(DeviceState* state, TemplateParser* parser, int level);
// Whether the token is a binary operator of the level.
bool IsOperatorAtLevel(std::int32_t token, int level);
// Appends a statement's or literal run's value to the output (see ExpandCommandTemplate).
void AppendTemplateValue(TemplateParser* parser, unsigned char* output, std::int32_t* output_length,
                         std::int32_t output_size, const TemplateValue* value);

// A row of the operator precedence table.
struct OperatorLevel {
  std::int32_t token;  // TemplateToken of a binary operator
  std::int32_t level;  // 0 loosest .. 3 tightest
};
constexpr int kOperatorLevelRows = 20;
extern const OperatorLevel OperatorPrecedenceTable[kOperatorLevelRows];

}  // namespace pella::tmpl
