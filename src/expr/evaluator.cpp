#include "expr/evaluator.h"

#include "common/chars.h"
#include "common/wrapping.h"
#include "expr/lexer.h"
#include "expr/token_cache.h"
#include "symbols/symbols.h"

namespace {

// ErrorCode of each evaluation code, indexed by EvalCode.
constexpr ErrorCode kEvalToError[] = {ERR_NONE,   ERR_SYNTAX,         ERR_UNMATCHED_PARENS,
                                      ERR_SYNTAX, ERR_DIVIDE_BY_ZERO, ERR_SYMBOL_NOT_FOUND};
static_assert(sizeof(kEvalToError) / sizeof(kEvalToError[0]) == EVAL_UNDEFINED + 1, "one code per EvalCode");

// Binary operators, by the level that takes them (1 loosest .. 10 tightest).
enum BinaryOp {
  OP_NONE, OP_LOR, OP_LXOR, OP_LAND, OP_BOR, OP_BXOR, OP_BAND, OP_EQ, OP_NEQ,
  OP_LT, OP_LE, OP_GE, OP_GT, OP_SHL, OP_SHR, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,
};

struct OperatorInfo {
  BinaryOp op;
  int level;
};

OperatorInfo CurrentOperator(const ExprState& state) {
  char first = TokenFirst(state);
  switch (state.keywordIndex) {
    case KW_OR: return {OP_LOR, 1};
    case KW_XOR: return {OP_LXOR, 1};
    case KW_AND: return {OP_LAND, 2};
    case KW_EQ: return {OP_EQ, 6};
    case KW_NEQ: return {OP_NEQ, 6};
    case KW_LT: return {OP_LT, 7};
    case KW_LE: return {OP_LE, 7};
    case KW_GE: return {OP_GE, 7};
    case KW_GT: return {OP_GT, 7};
    case KW_SHL: return {OP_SHL, 8};
    case KW_SHR: return {OP_SHR, 8};
    default: break;
  }
  switch (first) {
    case '|': return {OP_BOR, 3};
    case '^': return {OP_BXOR, 4};
    case '&': return {OP_BAND, 5};
    case '<': return {OP_LT, 7};
    case '>': return {OP_GT, 7};
    case '+': return {OP_ADD, 9};
    case '-': return {OP_SUB, 9};
    case '*': return {OP_MUL, 10};
    case '/': return {OP_DIV, 10};
    case '%': return {OP_MOD, 10};
    default: return {OP_NONE, 0};
  }
}

int32_t Combine(BinaryOp op, int32_t a, int32_t b) {
  switch (op) {
    case OP_LOR: return (a != 0 || b != 0) ? 1 : 0;
    case OP_LXOR: return ((a != 0) != (b != 0)) ? 1 : 0;
    case OP_LAND: return (a != 0 && b != 0) ? 1 : 0;
    case OP_BOR: return a | b;
    case OP_BXOR: return a ^ b;
    case OP_BAND: return a & b;
    case OP_EQ: return a == b ? 1 : 0;
    case OP_NEQ: return a != b ? 1 : 0;
    case OP_LT: return a < b ? 1 : 0;
    case OP_LE: return a <= b ? 1 : 0;
    case OP_GE: return a >= b ? 1 : 0;
    case OP_GT: return a > b ? 1 : 0;
    case OP_SHL: return static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
    case OP_SHR: {
      int n = b & 31;
      uint32_t u = static_cast<uint32_t>(a) >> n;
      if (a < 0 && n > 0) u |= ~(0xFFFFFFFFu >> n);  // copy the sign bit
      return static_cast<int32_t>(u);
    }
    case OP_ADD: return WrapAdd(a, b);
    case OP_SUB: return WrapSub(a, b);
    case OP_MUL: return WrapMul(a, b);
    case OP_DIV:
      if (b == -1) return WrapNeg(a);  // the most negative value stays itself
      return a / b;
    case OP_MOD:
      if (b == -1) return 0;
      return a % b;
    case OP_NONE: break;
  }
  return a;
}

EvalCode Binary(const Evaluation& e, int minLevel, int32_t* result);

bool IsEndOfOperand(char c) { return c == '\0' || c == ',' || c == ';'; }

// The value of the current number or name token; on success the next token
// becomes current, on failure the token stays and nothing is stored.
EvalCode TakeOperand(const Evaluation& e, int32_t* result) {
  ExprState& state = e.expr;
  int32_t value = 0;
  LiteralResult lit = CurrentLiteralValue(e, &value);
  if (lit == LIT_MALFORMED) return EVAL_SYNTAX;
  if (lit == LIT_UNDEFINED) return EVAL_UNDEFINED;
  *result = value;
  NextToken(state);
  return EVAL_OK;
}

// Parentheses and operands.
EvalCode Primary(const Evaluation& e, int32_t* result) {
  ExprState& state = e.expr;
  if (TokenFirst(state) == '(') {
    if (state.parenDepth >= kMaxParenDepth) return EVAL_SYNTAX;
    ++state.parenDepth;
    NextToken(state);
    EvalCode code = Binary(e, 1, result);
    --state.parenDepth;
    if (code != EVAL_OK) return code;
    if (TokenFirst(state) != ')') return EVAL_UNMATCHED;
    NextToken(state);
    return EVAL_OK;
  }
  if (state.tokenKind != TOKEN_NUMBER && state.tokenKind != TOKEN_NAME) return EVAL_SYNTAX;
  return TakeOperand(e, result);
}

// One unary operator at most before each operand.
EvalCode Unary(const Evaluation& e, int32_t* result) {
  ExprState& state = e.expr;
  char op = 0;
  char first = TokenFirst(state);
  if (first == '+' || first == '-' || first == '~' || first == '<' || first == '>') {
    op = first;
    NextToken(state);
  } else if (state.keywordIndex == KW_NOT) {
    op = 'N';
    NextToken(state);
  }
  EvalCode code = Primary(e, result);
  if (code != EVAL_OK) return code;
  int32_t v = *result;
  switch (op) {
    case '-': v = WrapNeg(v); break;
    case '~': v = static_cast<int32_t>(~static_cast<uint32_t>(v) & 0xFFFFu); break;
    case '<': v = v & 0xFF; break;
    case '>': v = v / 256; break;
    case 'N': v = v == 0 ? 1 : 0; break;
    default: break;
  }
  *result = v;
  return EVAL_OK;
}

// Levels minLevel..10: every binary operator is left-associative, and an
// operator combines only after its right operand succeeded.
EvalCode Binary(const Evaluation& e, int minLevel, int32_t* result) {
  ExprState& state = e.expr;
  EvalCode code = Unary(e, result);
  if (code != EVAL_OK) return code;
  for (;;) {
    OperatorInfo info = CurrentOperator(state);
    if (info.op == OP_NONE || info.level < minLevel) return EVAL_OK;
    NextToken(state);
    int32_t right = 0;
    code = Binary(e, info.level + 1, &right);
    if (code != EVAL_OK) return code;
    if ((info.op == OP_DIV || info.op == OP_MOD) && right == 0) return EVAL_DIVZERO;
    *result = Combine(info.op, *result, right);
  }
}

EvalCode EvaluateTokens(const Evaluation& e, int32_t* value) {
  ExprState& state = e.expr;
  state.parenDepth = 0;
  *value = 0;
  NextToken(state);
  if (state.tokenKind == TOKEN_END) return EVAL_EMPTY;
  if (state.tokenKind == TOKEN_BAD) return EVAL_SYNTAX;
  if (state.tokenKind == TOKEN_NUMBER || state.tokenKind == TOKEN_NAME) {
    // Most operands are one number or name ending the expression: the levels
    // would take it as their operand and stop at the end token that follows
    // (an empty one: a '%' at the end is the modulo operator's token).
    bool alone = state.cachedNext != nullptr
                     ? state.cachedNext->kind == TOKEN_END && state.cachedNext->first == '\0'
                     : IsEndOfOperand(*SkipBlanks(state.cursor));
    if (alone) return TakeOperand(e, value);
  }
  EvalCode code = Binary(e, 1, value);
  if (state.tokenKind == TOKEN_BAD) return EVAL_SYNTAX;
  return code;
}

// An expression kept as its one operand: what the single-operand case of
// EvaluateTokens does, without the tokens.
EvalCode EvaluateSingle(const Evaluation& e, const CachedToken& operand, int32_t* value) {
  ExprState& state = e.expr;
  *value = 0;
  state.cachedCurrent = &operand;
  int32_t v = 0;
  LiteralResult lit = CurrentLiteralValue(e, &v);
  state.cachedCurrent = nullptr;
  if (lit == LIT_MALFORMED) return EVAL_SYNTAX;
  if (lit == LIT_UNDEFINED) return EVAL_UNDEFINED;
  *value = v;
  return EVAL_OK;
}

// From the token cache when the expression is kept there, else from its text.
// The first ')' of `text` that no '(' before it opens (a character constant
// skipped); nullptr when there is none.
const char* FirstUnopenedParenthesis(const char* text) {
  int depth = 0;
  for (const char* p = text; *p != '\0' && *p != ';'; ++p) {
    if (*p == '\'') {
      if (p[1] == '\0' || p[2] == '\0') return nullptr;
      p += 2;
    } else if (*p == '(') {
      ++depth;
    } else if (*p == ')' && depth-- == 0) {
      return p;
    }
  }
  return nullptr;
}

EvalCode Evaluate(const Evaluation& e, const PassLine& line, const char* text, int32_t* value) {
  ExprState& state = e.expr;
  const CachedExpressionAt* kept = CachedExpression(e, line, text);
  if (kept != nullptr && kept->operand.kind != kTokenRun) {
    // One number or name, then the end of the text lexed.
    if (state.noteTrailing) state.expressionEnd = line.cache->lastLexEnd;
    return EvaluateSingle(e, kept->operand, value);
  }
  state.cachedNext =
      kept != nullptr ? &line.cache->tokens[static_cast<uint32_t>(kept->operand.value)] : nullptr;
  state.cursor = text;
  EvalCode code = EvaluateTokens(e, value);
  if (state.noteTrailing) {
    // The trailing rule: the evaluation stopped at the lexer's last token
    // (the end of the expression's text), at a ')' it does not close (that
    // of an indirect operand), or before either (text follows).
    const bool last = (state.tokenKind == TOKEN_END || state.tokenKind == TOKEN_BAD) && state.tokenLength == 0;
    if (last) {
      state.expressionEnd = kept != nullptr ? line.cache->lastLexEnd : state.cursor;
    } else if (state.tokenKind == TOKEN_OPERATOR && TokenFirst(state) == ')') {
      state.expressionEnd = FirstUnopenedParenthesis(text);
    } else {
      state.expressionEnd = nullptr;
    }
  }
  state.cachedNext = nullptr;
  state.cachedCurrent = nullptr;
  return code;
}

}  // namespace

ErrorCode EvaluateExpression(const Evaluation& e, const PassLine& line, const char* text, int32_t* value) {
  return kEvalToError[Evaluate(e, line, text, value)];
}

bool EvaluateLabelAtStart(const Evaluation& e, const PassLine& line, int32_t* value, ErrorCode* code) {
  if (line.labelId < 0 || e.expr.noteTrailing || !IsNameStart(line.text[0])) return false;
  const char* end = SkipName(line.text);
  if (KeywordOf(line.text, static_cast<std::size_t>(end - line.text)) >= 0) return false;
  const char next = *SkipBlanks(end);
  if (!IsEndOfOperand(next) && next != '.') return false;
  // The name alone, then the end token (the value), or a bad token (the
  // value, and a syntax error).
  e.expr.readName = true;
  int32_t v = 0;
  ReferenceSymbol(e.symbols, e.shared, SymbolIndexOfId(e.symbols, line.labelId), &v);
  *value = v;
  *code = next == '.' ? ERR_SYNTAX : ERR_NONE;
  return true;
}
