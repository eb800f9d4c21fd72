// Expression lexer: cuts an operand text into tokens and turns literal and name tokens into values.
#pragma once

#include <cstdint>

#include "common/state.h"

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

// Reads the token at state.cursor into tokenText/tokenLength, tokenKind and
// keywordIndex; while state.cachedNext is set, takes the next cached token
// instead (of which tokenText holds the first character only).
void NextToken(AssemblyState& state);
// The first character of the current token's text, or '\0' for an empty text.
inline char TokenFirst(const AssemblyState& state) { return state.tokenLength > 0 ? state.tokenText[0] : '\0'; }
// Converts a number or name token text; names go through LookUpSymbol. The
// text may run on after the token: each form stops where its token ends.
[[nodiscard]] LiteralResult LiteralValue(AssemblyState& state, const char* text, int32_t* value);
// LiteralValue of the current number or name token, from the cache when the
// token is a cached one (a name then found by its id, counted or recorded the same).
[[nodiscard]] LiteralResult CurrentLiteralValue(AssemblyState& state, int32_t* value);
