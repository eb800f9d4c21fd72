#include "directives/data.h"

#include <cstring>

#include "common/chars.h"
#include "expr/evaluator.h"

namespace {

// A byte or word list keeps where this many of its items start while it
// counts them.
constexpr int kKeptListItems = 64;

// Reads one delimited string into the LineCodeBuffer: 0 success, 1 missing
// delimiter or empty text, 2 too long. `consumed` counts up to and including
// the closing delimiter.
int CopyDelimitedString(SharedState& state, const char* text, std::size_t* consumed) {
  const char* p = SkipBlanks(text);
  *consumed = static_cast<std::size_t>(p - text);
  if (*p == '\0') return 1;
  char delimiter = *p++;
  int count = 0;
  for (;;) {
    if (*p == '\0') {
      *consumed = static_cast<std::size_t>(p - text);
      return 1;
    }
    if (*p == delimiter) {
      *consumed = static_cast<std::size_t>(p + 1 - text);
      return 0;
    }
    EmitCodeByte(state, static_cast<uint8_t>(*p++));
    if (++count == 256) {
      *consumed = static_cast<std::size_t>(p - text);
      return 2;
    }
  }
}

}  // namespace

void NoteValueRange(SharedState& state, int32_t value, bool oneByte) {
  if (state.strictFinding != ERR_NONE) return;
  if (oneByte && (value < -128 || value > 255)) state.strictFinding = ERR_BYTE_RANGE;
  if (!oneByte && (value < -32768 || value > 65535)) state.strictFinding = ERR_WORD_RANGE;
}

// The trailing rule, after an item of a list is read the first time: the
// lexer stops where the item ends, at the comma before the next one or, for
// the last, before nothing but blanks and a comment.
void NoteItemEnd(ExprState& expr, bool last) {
  const char* end = expr.expressionEnd;
  if (end == nullptr || (last ? !OnlyBlanksOrComment(end) : *SkipBlanks(end) != ',')) expr.trailingSeen = true;
}

ErrorCode EmitByteList(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  // The items are counted first (the location counter moves before any is
  // evaluated); the count keeps where the first ones start, so that only a
  // long list is scanned again for the rest.
  const char* starts[kKeptListItems];
  int32_t items = CountCommas(operand, starts, kKeptListItems) + 1;
  state.locationCounter = WrapAdd(state.locationCounter, items);
  int32_t value = 0;
  if (EvaluateExpression(eval, line, operand, &value) != ERR_NONE) return ERR_SYNTAX;
  AppendCodeByte(state, static_cast<uint8_t>(value));
  const bool ranges = (state.strictChecks & STRICT_RANGE) != 0;
  if (ranges) NoteValueRange(state, value, true);
  if (eval.expr.noteTrailing) NoteItemEnd(eval.expr, items == 1);
  const char* item = operand;
  for (int32_t i = 1; i < items; ++i) {
    item = i <= kKeptListItems ? starts[i - 1] : AfterNextComma(item);
    if (item == nullptr) break;
    ErrorCode code = EvaluateExpression(eval, line, item, &value);
    AppendCodeByte(state, static_cast<uint8_t>(value));
    if (ranges) NoteValueRange(state, value, true);
    if (eval.expr.noteTrailing) NoteItemEnd(eval.expr, i + 1 == items);
    if (code != ERR_NONE) return ERR_SYNTAX;
  }
  return ERR_NONE;
}

ErrorCode EmitWordList(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  const char* starts[kKeptListItems];
  int32_t items = CountCommas(operand, starts, kKeptListItems) + 1;
  state.locationCounter = WrapAdd(state.locationCounter, WrapMul(items, 2));
  bool failed = false;
  const char* item = operand;
  for (int32_t i = 0; i < items && item != nullptr; ++i) {
    int32_t value = 0;
    if (EvaluateExpression(eval, line, item, &value) != ERR_NONE) failed = true;
    AppendCodeByte(state, static_cast<uint8_t>(value));
    AppendCodeByte(state, static_cast<uint8_t>(static_cast<uint32_t>(value) >> 8));
    if ((state.strictChecks & STRICT_RANGE) != 0) NoteValueRange(state, value, false);
    if (eval.expr.noteTrailing) NoteItemEnd(eval.expr, i + 1 == items);
    item = i + 1 < items && i < kKeptListItems ? starts[i] : AfterNextComma(item);
  }
  return failed ? ERR_SYNTAX : ERR_NONE;
}


ErrorCode EmitStringList(SharedState& state, const char* operand, StringEnding ending) {
  const char* p = operand;
  for (;;) {
    std::size_t consumed = 0;
    int status = CopyDelimitedString(state, p, &consumed);
    if (status == 1) return ERR_SYNTAX;
    if (status == 2) return ERR_STRING_TOO_LONG;
    switch (ending) {
      case STRING_PLAIN: break;
      case STRING_ZERO: EmitCodeByte(state, 0x00); break;
      case STRING_CRLF:
        EmitCodeByte(state, 0x0D);
        EmitCodeByte(state, 0x0A);
        break;
      case STRING_HIGH_BIT:
        // An empty first string leaves no byte to mark.
        if (state.lineCodeLength > 0) state.lineCode[static_cast<std::size_t>(state.lineCodeLength - 1)] |= 0x80;
        break;
    }
    p += consumed;
    if (*p != ',') return ERR_NONE;
    ++p;
  }
}

ErrorCode ReserveSpace(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  int32_t value = 0;
  if (EvaluateExpression(eval, line, operand, &value) != ERR_NONE) return ERR_SYNTAX;
  state.locationCounter = WrapAdd(state.locationCounter, value);
  state.lineFlags |= LF_SHOW_ADDRESS;
  return ERR_NONE;
}

ErrorCode EmitFill(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  const char* start = SkipBlanks(operand);
  int32_t count = 0;
  ErrorCode code = EvaluateExpression(eval, line, start, &count);
  if (code != ERR_NONE) return code;
  // A count may depend on symbols that have no value yet.
  if (state.pass->provisional && count < 1) count = 1;
  if (count > 256 || count < 1) return ERR_WRONG_SIZE;
  const char* comma = std::strchr(start, ',');
  if (comma == nullptr) return ERR_SYNTAX;
  int32_t value = 0;
  code = EvaluateExpression(eval, line, comma + 1, &value);
  for (int32_t i = 0; i < count; ++i) EmitCodeByte(state, static_cast<uint8_t>(value));
  return code;
}

ErrorCode EmitSkip(SharedState& state, uint8_t opcode) {
  EmitCodeByte(state, opcode);
  return ERR_NONE;
}
