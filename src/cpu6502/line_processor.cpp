/*
 * Carries one source line from its label to its result. A name or '@' in the first column is dealt
 * with first, at the current location counter; what follows goes to the directive, instruction or
 * origin code. state.lineCursor hands the position on, so it must be past the label before the
 * rest is dispatched.
 */
#include "cpu6502/line_processor.h"

#include <cstring>
#include <string>

#include "cpu6502/encoder.h"
#include "directives/control.h"
#include "expr/evaluator.h"
#include "common/chars.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"

namespace {

// "*= expression": moves the location counter, also when the expression fails.
ErrorCode AssignOrigin(AssemblyState& state) {
  const char* p = SkipBlanks(state.lineCursor + 1);
  if (*p != '=') return ERR_SYNTAX;
  p = SkipBlanks(p + 1);
  state.lineFlags |= LF_SHOW_ADDRESS;
  std::string buffer;
  // operand may point into buffer, so buffer has to live until the evaluation is done.
  const char* operand = ReplaceLocationStar(state, p, buffer);
  int32_t value = 0;
  ErrorCode code = EvaluateExpression(state, operand, &value);
  state.locationCounter = value;
  state.lineFlags |= LF_ORIGIN_SET;
  return code;
}

}  // namespace

ErrorCode ProcessLine(AssemblyState& state, const char* text) {
  state.lineIsInstruction = false;
  state.lineCursor = text;
  if (text[0] == '\n' || text[0] == '\0') return ERR_NONE;

  if (IsNameStart(text[0])) {
    int32_t index = FindSymbol(state, text);
    if (index < 0) return ERR_SYNTAX;
    SymbolEntry& entry = state.symbols.entries[static_cast<std::size_t>(index)];
    entry.listingLine = state.listingLineNumber;
    entry.sourceLine = state.sourceLineNumber;
    // Kept for .EQU, which sets the value of the current label and so replaces the address given
    // here.
    state.currentLabel = index;
    SetSymbolValue(state, index, state.locationCounter);
    state.lineCursor = SkipName(text);
    state.lineFlags |= LF_SHOW_ADDRESS;
  } else if (text[0] == '@') {
    state.lineCursor = text + 1;
    RecordAnonymousLabel(state, state.locationCounter);
  }

  const char* p = SkipBlanks(state.lineCursor);
  state.lineCursor = p;
  if (*p == ';' || *p == '\n' || *p == '\0') return ERR_NONE;
  if (*p == '.') return DispatchDirective(state);
  if (*p != '*') return EncodeInstruction(state);
  return AssignOrigin(state);
}
