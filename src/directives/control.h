// Directive dispatcher and the location, control and option directives.
#pragma once

#include <string>

#include "common/state.h"
#include "expr/lexer.h"
#include "expr/pass_line.h"

inline constexpr int kDirectiveCount = 27;
extern const char* const DirectiveNames[kDirectiveCount];

// Index 0..26 of the directive whose name `text` begins with (one '.' skipped), or -1.
int LookUpDirective(const char* text);
// True for the directives of table index `index` whose bytes, and how far
// they move the location counter, follow from their text and the names their
// expressions read alone: the byte, word and string lists.
bool MakesFixedBytes(int index);
// Runs the directive of table index `index` (LookUpDirective's result, -1 for
// an unknown name) at `at`, a part of `line`'s text standing at its '.'.
[[nodiscard]] ErrorCode RunDirective(const Evaluation& eval, const PassLine& line, int index, const char* at);
// The text with a leading '*' (after blanks) replaced by the location counter
// in unsigned decimal; otherwise the text unchanged. Shared by EQU and "*=".
const char* ReplaceLocationStar(const SharedState& state, const char* text, std::string& buffer);
