// Expression lexer: cuts an operand text into tokens and turns literal and name tokens into values.
#pragma once

#include <cstdint>

#include "expr/token_cache.h"

struct SharedState;
struct SymbolTable;

// The lexer's state: where it stands in the text, the current token, the
// evaluation's nesting and the kept tokens it reads; and, for the trailing
// rule, where the last expression ended and whether text followed an operand.
struct ExprState {
  const char* cursor = nullptr;
  // The current token's text: a span of the expression text, or of
  // tokenBuffer for a character constant (whose text is its code in decimal).
  const char* tokenText = "";
  uint32_t tokenLength = 0;
  char tokenBuffer[8] = {};
  int tokenKind = 0;
  int keywordIndex = 0;
  int parenDepth = 0;              // nesting of the evaluation in progress
  const CachedToken* cachedNext = nullptr;     // while an evaluation reads cached tokens: the next one
  const CachedToken* cachedCurrent = nullptr;  // and the current one
  // With the trailing rule, while a line is processed for the first time:
  // whether text stands after what its operands use (decoding keeps it).
  bool noteTrailing = false;
  bool trailingSeen = false;
  const char* expressionEnd = nullptr;  // where the last expression evaluated ended; nullptr: before its last token
  // A name was read (a symbol's value, or a name the table does not hold)
  // since this was last cleared: what was evaluated may differ by the pass.
  bool readName = false;
};

// What evaluating an expression reads and changes: the run's shared state
// (the pass, and the line a reference records), the symbol table and the lexer.
struct Evaluation {
  SharedState& shared;
  SymbolTable& symbols;
  ExprState& expr;
};

enum TokenKind : int {
  TOKEN_END = 0,
  TOKEN_OPERATOR = 1,
  TOKEN_KEYWORD = 2,
  TOKEN_NUMBER = 3,
  TOKEN_NAME = 4,
  TOKEN_BAD = 5,
};

enum KeywordIndex : int {
  KW_NONE = 0, KW_AND, KW_OR, KW_XOR, KW_NOT, KW_SHR, KW_SHL, KW_EQ, KW_NEQ, KW_GE, KW_LE, KW_GT, KW_LT,
};

inline constexpr const char* KeywordTable[] = {
    "NONE", "AND", "OR", "XOR", "NOT", "SHR", "SHL", "EQ", "NEQ", "GE", "LE", "GT", "LT",
};
static_assert(sizeof(KeywordTable) / sizeof(KeywordTable[0]) == KW_LT + 1, "one text per keyword");

enum LiteralResult : int {
  LIT_OK = 0,
  LIT_MALFORMED = 1,
  LIT_UNDEFINED = 2,
};

// The token at which the lexer stays, returning it again on every further
// call: an end or bad token with an empty text. (A '%' before a blank or at
// the end makes a bad or end token "%" that the lexer moves past.)
inline bool IsFinalToken(const CachedToken& t) {
  return (t.kind == TOKEN_END || t.kind == TOKEN_BAD) && t.first == '\0';
}

// The keyword index of the name of `length` characters at `name`, or -1:
// such a name is read as the keyword.
int KeywordOf(const char* name, std::size_t length);
// Reads the token at the cursor into tokenText/tokenLength, tokenKind and
// keywordIndex; while cachedNext is set, takes the next cached token
// instead (of which tokenText holds the first character only).
void NextToken(ExprState& state);
// The first character of the current token's text, or '\0' for an empty text.
inline char TokenFirst(const ExprState& state) { return state.tokenLength > 0 ? state.tokenText[0] : '\0'; }
// Converts a number or name token text; names go through LookUpSymbol. The
// text may run on after the token: each form stops where its token ends.
[[nodiscard]] LiteralResult LiteralValue(const Evaluation& e, const char* text, int32_t* value);
// LiteralValue of the current number or name token, from the cache when the
// token is a cached one (a name then found by its id, counted or recorded the same).
[[nodiscard]] LiteralResult CurrentLiteralValue(const Evaluation& e, int32_t* value);
