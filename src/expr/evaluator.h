// Expression evaluator: ten binary levels by precedence climbing, a unary operator, parentheses and operands, in 32-bit wrap-around arithmetic.
#pragma once

#include <cstdint>

#include "common/errors.h"
#include "expr/lexer.h"
#include "expr/pass_line.h"

enum EvalCode : int {
  EVAL_OK = 0,
  EVAL_EMPTY = 1,
  EVAL_UNMATCHED = 2,
  EVAL_SYNTAX = 3,
  EVAL_DIVZERO = 4,
  EVAL_UNDEFINED = 5,
};

// Deepest parenthesis nesting accepted; the parenthesis that would open one
// more level is a syntax error.
inline constexpr int kMaxParenDepth = 1000;

// Evaluates the expression at the start of `text`, a part of `line`'s
// prepared text (whose kept tokens it then reads) or any other text. The
// value is written in every case: on failure it holds what had been combined
// before the failure.
[[nodiscard]] ErrorCode EvaluateExpression(const Evaluation& e, const PassLine& line, const char* text,
                                           int32_t* value);
// What EvaluateExpression(e, line, line.text, ...) gives for a line whose
// label's symbol is known (line.labelId) when the label's name stands alone
// as the expression: no keyword, and after it, past blanks, the end of the
// text, a ';' or a ',' (the end of the operand) or a '.' (a character no
// expression takes). The symbol is read as the evaluation would read it.
// False, with nothing done, for any other line, and while the trailing rule
// takes notes.
bool EvaluateLabelAtStart(const Evaluation& e, const PassLine& line, int32_t* value, ErrorCode* code);
