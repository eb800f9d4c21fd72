// Expressions lexed once: the tokens of every expression of the work file kept, names resolved to symbol ids, for the later passes.
#pragma once

#include <cstddef>

#include "common/state.h"
#include "expr/pass_line.h"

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
const CachedExpressionAt* CachedExpression(AssemblyState& state, const PassLine& line, const char* text);
