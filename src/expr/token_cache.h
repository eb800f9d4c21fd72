// Expressions lexed once: the tokens of every expression of the work file kept, names resolved to symbol ids, for the later passes.
#pragma once

#include <cstddef>

#include "common/state.h"

// Keeps the expressions of the work file's `lines` lines: those whose text
// lies in the current line's prepared text (state.foldedText and the
// state.foldedTextLength characters after it), which stays in place for the
// whole run.
void StartTokenCache(AssemblyState& state, std::size_t lines);
// The room StartTokenCache reserves for `lines` lines, in bytes.
std::size_t TokenCacheBytes(std::size_t lines);
// The kept form of the expression at `text` on the current line
// (state.lineIndex): its tokens, or its one operand; lexed now when it was
// not yet. nullptr when the
// expression is not kept (its text lies outside the line, there is no current line,
// it is very long, or the cache is full), and the lexer then reads the text
// itself. Symbols must all have been entered (pass 1 is over): a name resolves
// to the same symbol, or to none, in every later pass.
const CachedExpressionAt* CachedExpression(AssemblyState& state, const char* text);
