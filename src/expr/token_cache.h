// Expressions lexed once: the tokens of every expression of the work file kept, names resolved to symbol ids, for the later passes.
#pragma once

#include <cstddef>

#include "common/run_memory.h"

struct Evaluation;
struct PassLine;

// A token of an expression as the token cache keeps it: what the evaluator
// reads of it, its literal converted (a name: the symbol's id).
struct CachedToken {
  int32_t value = 0;     // a number's value; a name's symbol id
  uint8_t kind = 0;      // TokenKind
  uint8_t keyword = 0;   // keywordIndex
  char first = '\0';     // the first character of its text ('\0' for an empty text)
  uint8_t literal = 0;   // the LiteralResult of a number or name; kSymbolLiteral for a name in the table
};
inline constexpr uint8_t kSymbolLiteral = 0xFF;
// A binary number followed by digits above 1: LIT_OK, and text after the
// number for the trailing rule, which holds once the number is evaluated
// (not when it is lexed: an evaluation may end before it).
inline constexpr uint8_t kTrailingDigitsLiteral = 0xFE;

// One expression kept: its position in its line's prepared text and, for an
// expression that is one number or name alone (the most common kind), that
// token itself; for any other, a token of kind kTokenRun whose value is
// where its tokens start.
struct CachedExpressionAt {
  uint32_t offset = 0;
  CachedToken operand;
};
static_assert(sizeof(CachedExpressionAt) == 12, "a kept expression stays small: most lines have one or two");
inline constexpr uint8_t kTokenRun = 0xFF;  // no TokenKind has this value

// A line's kept expressions: where they start in the TokenCache's
// expressions, and how many there are. The line's decoded form holds it.
struct KeptExpressions {
  uint32_t first : 26;
  uint32_t count : 6;
  KeptExpressions() : first(0), count(0) {}
};

// The expressions of the work file, each lexed once, kept line by line in
// the order the lines are read, so that every pass finds them where it reads.
// An expression's last token is the one the lexer stays at (an end or bad
// token with an empty text).
struct TokenCache {
  RunVector<CachedToken> tokens;
  RunVector<CachedExpressionAt> expressions;
  const KeptExpressions* lastLine = nullptr;  // the line and the expression found last
  uint32_t lastFound = 0;
  const char* lastLexEnd = nullptr;  // where the expression lexed last ends in its text
};

// Makes the cache empty, its room for the expressions of about `lines`
// lines taken from `memory` where it can.
void StartTokenCache(TokenCache& cache, const RunMemory& memory, std::size_t lines);
// The room StartTokenCache reserves for `lines` lines, in bytes.
std::size_t TokenCacheBytes(std::size_t lines);
// The kept form of the expression at `text` of `line`: its tokens, or its one
// operand; lexed now and kept in the line's range when it was not yet.
// nullptr when the expression is not kept (the line keeps nothing, the text
// lies outside the line's prepared text, it is very long, or the cache is
// full), and the lexer then reads the text itself. Symbols must all have
// been entered (pass 1 is over): a name resolves to the same symbol, or to
// none, in every later pass.
const CachedExpressionAt* CachedExpression(const Evaluation& e, const PassLine& line, const char* text);
