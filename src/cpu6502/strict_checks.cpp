/*
 * Reads an already processed line again and returns the first rule it breaks. CheckStrictRules
 * tests the label, then follows the line's decoded kind to the instruction or the data list check.
 * Range tests evaluate the operand anew; trailing-text tests find where its expression ends and
 * look at what is left. Both use lexer fields shared through AssemblyState, so a SavedLexer is set
 * up before either path and puts them back on return.
 */
#include "cpu6502/strict_checks.h"

#include <cstring>

#include "common/chars.h"
#include "cpu6502/tables.h"
#include "directives/control.h"
#include "expr/evaluator.h"
#include "expr/lexer.h"

namespace {

// The lexer's fields, kept while a line is read again.
struct SavedLexer {
  explicit SavedLexer(AssemblyState& s)
      : state(s),
        cursor(s.cursor),
        tokenText(s.tokenText),
        tokenLength(s.tokenLength),
        tokenKind(s.tokenKind),
        keywordIndex(s.keywordIndex),
        cachedNext(s.cachedNext),
        cachedCurrent(s.cachedCurrent),
        referenceMode(s.referenceMode) {
    // Names read here are not references of the program.
    s.referenceMode = REF_NONE;
  }
  ~SavedLexer() {
    state.cursor = cursor;
    state.tokenText = tokenText;
    state.tokenLength = tokenLength;
    state.tokenKind = tokenKind;
    state.keywordIndex = keywordIndex;
    state.cachedNext = cachedNext;
    state.cachedCurrent = cachedCurrent;
    state.referenceMode = referenceMode;
  }
  // A copy would write the saved fields back a second time, when its own life ends.
  SavedLexer(const SavedLexer&) = delete;
  SavedLexer& operator=(const SavedLexer&) = delete;
  AssemblyState& state;
  const char* cursor;
  const char* tokenText;
  uint32_t tokenLength;
  int tokenKind;
  int keywordIndex;
  const CachedToken* cachedNext;
  const CachedToken* cachedCurrent;
  ReferenceMode referenceMode;
};

bool IsOperator(const AssemblyState& state, char c) {
  return state.tokenKind == TOKEN_OPERATOR && state.tokenLength == 1 && state.tokenText[0] == c;
}

// Where the expression that starts at `p` ends, as the evaluator reads it:
// operands and operators in turn, parentheses balanced. A binary literal
// ends at its first digit that is not 0 or 1.
const char* ExpressionEnd(AssemblyState& state, const char* p) {
  // Cached tokens are dropped so that NextToken reads from `p` and not from an earlier decoding.
  state.cachedNext = nullptr;
  state.cachedCurrent = nullptr;
  state.cursor = p;
  // `end` moves only past a complete operand or a matched ')'. An operator with nothing after it
  // is therefore left outside: "5+" ends after the 5.
  const char* end = p;
  bool operand = true;  // an operand is due
  int depth = 0;
  for (;;) {
    NextToken(state);
    const int kind = state.tokenKind;
    if (kind == TOKEN_END || kind == TOKEN_BAD || state.tokenLength == 0) return end;
    if (operand) {
      if (IsOperator(state, '(')) {
        ++depth;
        continue;
      }
      if (kind == TOKEN_OPERATOR || (kind == TOKEN_KEYWORD && state.keywordIndex == KW_NOT)) continue;  // unary
      if (kind != TOKEN_NUMBER && kind != TOKEN_NAME) return end;
      // For the token "%102" the result points at the 2, which the caller then sees as trailing
      // text.
      if (state.tokenText[0] == '%') {
        for (uint32_t i = 1; i < state.tokenLength; ++i) {
          if (state.tokenText[i] != '0' && state.tokenText[i] != '1') return state.tokenText + i;
        }
      }
      end = state.cursor;
      operand = false;
      continue;
    }
    if (IsOperator(state, ')')) {
      // This ')' was not opened inside the expression, so it belongs to the addressing mode and is
      // left for EndsAfterIndex.
      if (depth == 0) return end;
      --depth;
      end = state.cursor;
      continue;
    }
    if (kind == TOKEN_OPERATOR || kind == TOKEN_KEYWORD) {
      operand = true;
      continue;
    }
    return end;
  }
}

bool OnlyBlanksOrComment(const char* p) {
  p = SkipBlanks(p);
  return *p == '\0' || *p == ';';
}

// After an instruction's expression: the index and parentheses its mode may
// take, then nothing but blanks and a comment.
bool EndsAfterIndex(const char* p) {
  p = SkipBlanks(p);
  // The first match decides, so longer tails stand before their own beginnings. With ",X" ahead of
  // ",X)", the operand "(n,X)" would leave a ")" and be refused.
  static constexpr const char* kTails[] = {",X)", "),Y", ",X", ",Y", ")"};
  for (const char* tail : kTails) {
    const std::size_t n = std::strlen(tail);
    if (std::strncmp(p, tail, n) == 0) return OnlyBlanksOrComment(p + n);
  }
  return OnlyBlanksOrComment(p);
}

// The error code is dropped, and value starts at 0, which passes both range tests. Call it while a
// SavedLexer is alive, as that is what keeps the names read here from being recorded.
int32_t QuietValue(AssemblyState& state, const char* text) {
  int32_t value = 0;
  (void)EvaluateExpression(state, text, &value);
  return value;
}

// A rule counts whether it was asked for as an error or as a warning; the caller gets the same
// code for both.
bool Checks(const AssemblyState& state, unsigned rule) {
  return ((state.options.strictRules | state.options.warnRules) & rule) != 0;
}

ErrorCode CheckInstruction(AssemblyState& state, const char* text, const DecodedLine& line) {
  const InstructionPlan& plan = line.plan;
  if (plan.failure != ERR_NONE) return ERR_NONE;
  const char* mnemonicEnd = text + line.restOffset + 3;
  if (plan.implied) {
    return Checks(state, STRICT_TRAILING) && !OnlyBlanksOrComment(mnemonicEnd) ? ERR_TRAILING_TEXT : ERR_NONE;
  }
  const char* operand = text + line.restOffset + plan.operandOffset;
  // A branch names a target address but stores a one-byte offset, so its value must not be held to
  // the byte range: a target of 4096 would fail although the branch may be in reach.
  const bool branch = MnemonicTable[plan.row].modes == MODE_RELATIVE;
  if (Checks(state, STRICT_RANGE) && !plan.anonymous && !branch && *operand != '<' && *operand != '>') {
    const int32_t value = QuietValue(state, operand);
    // Length 2 is the opcode and one operand byte, length 3 the opcode and two, as ProcessLine has
    // just left them. Each range joins the signed and unsigned readings: -1 and 255 both fit a
    // byte, 256 does not.
    if (state.lineCodeLength == 2 && (value < -128 || value > 255)) return ERR_BYTE_RANGE;
    if (state.lineCodeLength == 3 && (value < -32768 || value > 65535)) return ERR_WORD_RANGE;
  }
  if (!Checks(state, STRICT_TRAILING)) return ERR_NONE;
  if (plan.anonymous) {
    // The direction letter and its count.
    const char* p = operand + 1;
    while (IsDigit(*p)) ++p;
    return OnlyBlanksOrComment(p) ? ERR_NONE : ERR_TRAILING_TEXT;
  }
  return EndsAfterIndex(ExpressionEnd(state, operand)) ? ERR_NONE : ERR_TRAILING_TEXT;
}

// A list of .BYTE or .WORD items: each within its range, and nothing after
// the last but blanks and a comment.
ErrorCode CheckList(AssemblyState& state, const char* p, bool words) {
  for (;;) {
    p = SkipBlanks(p);
    const char* end = ExpressionEnd(state, p);
    if (Checks(state, STRICT_RANGE)) {
      const int32_t value = QuietValue(state, p);
      if (!words && (value < -128 || value > 255)) return ERR_BYTE_RANGE;
      if (words && (value < -32768 || value > 65535)) return ERR_WORD_RANGE;
    }
    const char* after = SkipBlanks(end);
    // An item followed by anything but a comma counts as the last, and its remainder is judged
    // below.
    if (*after == ',') {
      p = after + 1;
      continue;
    }
    return Checks(state, STRICT_TRAILING) && !OnlyBlanksOrComment(after) ? ERR_TRAILING_TEXT : ERR_NONE;
  }
}

}  // namespace

ErrorCode CheckStrictRules(AssemblyState& state, const char* text) {
  const std::size_t index = static_cast<std::size_t>(state.lineIndex);
  // Decoded data exists just for lines of the work file; without it there is nothing to check
  // against.
  if (state.lineIndex < 0 || index >= state.decodedLines.size()) return ERR_NONE;
  const DecodedLine& line = state.decodedLines[index];
  if (Checks(state, STRICT_LABEL) && line.labelId >= 0) {
    std::size_t length = static_cast<std::size_t>(SkipName(text) - text);
    if (length > 0 && text[length - 1] == ':') --length;
    // LookUpMnemonic ignores what follows three letters, so the length test is what keeps a label
    // such as LDAX from matching LDA. A closing ':' has been taken off first, so "LDA:" is still
    // caught.
    if (length == 3 && LookUpMnemonic(text).row >= 0) return ERR_MNEMONIC_LABEL;
  }
  SavedLexer saved(state);
  if (line.kind == LINE_INSTRUCTION) return CheckInstruction(state, text, line);
  if (line.kind == LINE_DIRECTIVE) {
    // The directive enum is private to control.cpp, so the numbers are found by name, once, on the
    // first call that gets here.
    static const int kByte = LookUpDirective(".BYTE"), kBy = LookUpDirective(".BY"), kDb = LookUpDirective(".DB");
    static const int kWord = LookUpDirective(".WORD"), kWo = LookUpDirective(".WO"), kDw = LookUpDirective(".DW");
    const int d = line.directive;
    const bool bytes = d == kByte || d == kBy || d == kDb;
    const bool words = d == kWord || d == kWo || d == kDw;
    if (!bytes && !words) return ERR_NONE;
    // Steps over the '.' and then the letters of the name, to reach the first item.
    const char* p = text + line.restOffset + 1;
    while (IsLetter(*p)) ++p;
    return CheckList(state, p, words);
  }
  return ERR_NONE;
}
