// The line a pass is processing, handed explicitly from the work file's cursor down to the evaluator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/token_cache.h"

// One line as the passes read it. Everything that depends on which line is
// being processed comes from here: nothing of the current line is kept in the
// run's state.
struct PassLine {
  int32_t index = -1;          // its work-file line; -1 for a text of no work-file line
  const char* text = "";       // prepared: folded, its comment cut, terminated
  std::size_t textLength = 0;  // the characters the prepared text may span (a cut comes earlier)
  const char* raw = "";        // as read, after its tag, with its line end (what the listing prints)
  std::size_t rawLength = 0;
  int level = 0;               // from its tag: the include level
  int32_t number = 0;          // and the line number in its file
  bool dotted = false;         // the prepared text holds a '.': it may hold .END
  // The id of the symbol its label names, once its decoded form is kept; -1
  // for none or not known yet. The name at the start of its text is that symbol.
  int32_t labelId = -1;
  // Where the line's expressions are kept once lexed, when they are: the
  // store and the line's range in it, which the line's decoded form owns.
  // Both are nullptr for a line read afresh, whose expressions are lexed
  // every time.
  TokenCache* cache = nullptr;
  KeptExpressions* kept = nullptr;
};

// A line of text alone, as a test or a caller outside the passes gives it:
// no work-file line, nothing kept.
inline PassLine TextLine(const char* text) {
  PassLine line;
  line.text = text;
  line.raw = text;
  return line;
}
