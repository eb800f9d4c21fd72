#include "line/line_processor.h"

#include <cstring>
#include <string>

#include "cpu6502/encoder.h"
#include "line/program.h"
#include "directives/control.h"
#include "expr/evaluator.h"
#include "common/chars.h"
#include "expr/lexer.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

// "*= expression": moves the location counter, also when the expression fails.
ErrorCode AssignOrigin(AssemblyState& state, const PassLine& line, const char* at) {
  const char* p = SkipBlanks(at + 1);
  if (*p != '=') return ERR_SYNTAX;
  p = SkipBlanks(p + 1);
  state.shared.lineFlags |= LF_SHOW_ADDRESS;
  std::string buffer;
  const char* operand = ReplaceLocationStar(state.shared, p, buffer);
  int32_t value = 0;
  ErrorCode code = EvaluateExpression(EvaluationOf(state), line, operand, &value);
  state.shared.locationCounter = value;
  state.shared.lineFlags |= LF_ORIGIN_SET;
  return code;
}

// Decodes `text`; `labelId` is the id of the label pass 1 entered on the
// line when it is known, else -1 (the label is then looked up).
void DecodeLine(const AssemblyState& state, const char* text, DecodedLine& line, int32_t labelId = -1) {
  line = DecodedLine{};
  if (text[0] == '\n' || text[0] == '\0') {
    line.kind = LINE_EMPTY;
    return;
  }
  const char* p = text;
  if (IsNameStart(text[0])) {
    // Pass 1 entered every label there is: a name it did not enter is no label.
    if (labelId < 0) {
      const int32_t index = FindSymbol(state.symbols, text);
      if (index < 0) {
        line.kind = LINE_UNKNOWN_LABEL;
        return;
      }
      labelId = SymbolIdAt(state.symbols, index);
    }
    line.labelId = labelId;
    p = SkipName(text);
  } else if (text[0] == '@') {
    line.anonymousLabel = true;
    p = text + 1;
  }
  p = SkipBlanks(p);
  line.restOffset = static_cast<uint32_t>(p - text);
  if (*p == ';' || *p == '\n' || *p == '\0') {
    line.kind = LINE_LABEL_ONLY;
  } else if (*p == '.') {
    line.kind = LINE_DIRECTIVE;
    line.directive = static_cast<int8_t>(LookUpDirective(p));
  } else if (*p == '*') {
    line.kind = LINE_ORIGIN;
  } else {
    line.kind = LINE_INSTRUCTION;
    PlanInstruction(p, line.plan);
  }
}

// Keeps the bytes the list just made, and how far it moved the location
// counter from `start`, for the passes after this one.
void KeepFixedBytes(AssemblyState& state, DecodedLine& line, int32_t start) {
  DecodedProgram& program = state.program;
  const SharedState& shared = state.shared;
  const uint32_t count = static_cast<uint32_t>(shared.lineCodeLength);
  if (program.fixedBytes.size() + count >= UINT32_MAX || program.fixedLists.size() >= UINT32_MAX - 1) return;
  program.fixedLists.push_back({static_cast<uint32_t>(program.fixedBytes.size()), count,
                                WrapSub(shared.locationCounter, start)});
  program.fixedBytes.insert(program.fixedBytes.end(), shared.lineCode.begin(), shared.lineCode.begin() + count);
  line.fixedList = static_cast<uint32_t>(program.fixedLists.size());
}

// What RunDirective does for a list whose bytes are kept.
ErrorCode RunFixedBytes(AssemblyState& state, const DecodedLine& line) {
  const DecodedProgram& program = state.program;
  const DecodedProgram::FixedList& list = program.fixedLists[line.fixedList - 1];
  AppendCodeBytes(state.shared, program.fixedBytes.data() + list.first, list.count);
  state.shared.locationCounter = WrapAdd(state.shared.locationCounter, list.advance);
  state.shared.lineFlags |= LF_SHOW_ADDRESS;
  return ERR_NONE;
}

ErrorCode RunLine(AssemblyState& state, const PassLine& passLine, const DecodedLine& line) {
  state.shared.lineIsInstruction = false;
  if (line.kind == LINE_EMPTY || line.kind == LINE_PENDING) return ERR_NONE;
  if (line.kind == LINE_UNKNOWN_LABEL) return ERR_SYNTAX;  // nothing else on the line is processed

  if (line.labelId >= 0) {
    int32_t index = SymbolIndexOfId(state.symbols, line.labelId);
    SymbolEntry& entry = state.symbols.entries[static_cast<std::size_t>(index)];
    entry.listingLine = state.shared.listingLineNumber;
    entry.sourceLine = state.shared.sourceLineNumber;
    state.shared.currentLabel = index;
    SetSymbolAddress(state.symbols, state.shared, index, state.shared.locationCounter);
    state.shared.lineFlags |= LF_SHOW_ADDRESS;
  } else if (line.anonymousLabel) {
    RecordAnonymousLabel(state.anonymous, state.shared, state.shared.locationCounter);
  }

  const char* rest = passLine.text + line.restOffset;
  switch (line.kind) {
    case LINE_DIRECTIVE:
      // With the range rule pass 4 looks at every value again.
      if (line.fixedList != 0 && state.shared.strictChecks == 0) return RunFixedBytes(state, line);
      return RunDirective(EvaluationOf(state), passLine, line.directive, rest);
    case LINE_ORIGIN: return AssignOrigin(state, passLine, rest);
    case LINE_INSTRUCTION: return RunInstruction(EvaluationOf(state), state.anonymous, state.usage, passLine, line.plan, rest);
    default: return ERR_NONE;
  }
}

bool IsEquLine(const DecodedLine& line) {
  static const int kEqu = LookUpDirective(".EQU");
  return line.kind == LINE_DIRECTIVE && line.directive == kEqu;
}

// True when no line from `next` on sets the current label again: the lines
// up to the next named label line (or END) hold no .EQU. The kept forms are
// read as far as the lines were read; a program read afresh decodes them.
bool LastSettingLine(const AssemblyState& state, const WorkFile& work, WorkCursor next) {
  static const int kEnd = LookUpDirective(".END");
  PassLine following;
  while (NextWorkLine(work, next, following)) {
    DecodedLine decoded;
    if (const DecodedLine* kept = KeptLineAt(state.program, following.index)) {
      decoded = *kept;
    } else if (state.program.afresh) {
      DecodeLine(state, following.text, decoded);
    } else {
      return true;
    }
    const DecodedLine& line = decoded;
    if (line.labelId >= 0) return true;
    if (line.kind == LINE_DIRECTIVE && line.directive == kEnd) return true;
    if (IsEquLine(line)) return false;
  }
  return true;
}

// Where the operand of the line begins (after the mnemonic, the directive's
// name or "*="), from the line's start; 0 when there is none.
std::size_t OperandOffset(const DecodedLine& line, const char* text) {
  const char* rest = text + line.restOffset;
  switch (line.kind) {
    case LINE_INSTRUCTION:
    case LINE_DIRECTIVE: {
      // After the mnemonic, or the directive's period and name.
      const char* p = rest + (*rest == '.' ? 1 : 0);
      while (IsLetter(*p)) ++p;
      p = SkipBlanks(p);
      return *p == '\0' || *p == '\n' ? 0 : static_cast<std::size_t>(p - text);
    }
    case LINE_ORIGIN: {
      const char* p = SkipBlanks(rest + 1);
      return *p == '=' ? static_cast<std::size_t>(SkipBlanks(p + 1) - text) : 0;
    }
    default: return 0;
  }
}

// The first name from `p` on that is no symbol, an expression's keyword nor an
// index register after a comma; nullptr when there is none.
const char* FirstUnknownName(const AssemblyState& state, const char* p, std::size_t* length) {
  const char* previous = "";  // the last character that is not a blank
  while (*p != '\0' && *p != ';') {
    if (*p == '\'') {
      // A character constant: the quote, the character, the closing quote.
      for (int k = 0; k < 3 && *p != '\0'; ++k) ++p;
      previous = "'";
      continue;
    }
    if (*p == '"') {
      const char* close = std::strchr(p + 1, '"');
      p = close ? close + 1 : p + std::strlen(p);
      continue;
    }
    if (*p == '$' || *p == '%' || IsDigit(*p)) {
      ++p;
      while (IsNameChar(*p)) ++p;
      previous = "0";
      continue;
    }
    if (*p == '@') {
      const char* end = p + 1;
      while (IsNameChar(*end)) ++end;
      *length = static_cast<std::size_t>(end - p);
      return p;
    }
    if (IsNameStart(*p)) {
      const char* end = SkipName(p);
      const std::size_t n = static_cast<std::size_t>(end - p);
      const bool indexRegister = *previous == ',' && n == 1 && (*p == 'X' || *p == 'Y');
      if (!indexRegister && KeywordOf(p, n) < 0 && FindSymbol(state.symbols, p) < 0) {
        *length = n > 1 && p[n - 1] == ':' ? n - 1 : n;
        return p;
      }
      p = end;
      previous = "a";
      continue;
    }
    if (!IsBlank(*p)) previous = p;
    ++p;
  }
  return nullptr;
}

}  // namespace

LineDetail DiagnosticDetail(AssemblyState& state, const PassLine& passLine, ErrorCode code) {
  LineDetail detail;
  const char* text = passLine.text;
  const DecodedLine line = DecodedFormOf(state, passLine);
  const std::size_t operand = OperandOffset(line, text);
  if (code == ERR_SYMBOL_NOT_FOUND) {
    std::size_t length = 0;
    if (const char* name = FirstUnknownName(state, text + operand, &length)) {
      detail.name.assign(name, length);
      detail.column = static_cast<int32_t>(name - text) + 1;
      return detail;
    }
  }
  if (code == ERR_BRANCH_RANGE) detail.branchOffset = state.shared.branchOffset;
  if (code == ERR_MNEMONIC_LABEL) detail.column = 1;
  if (operand != 0 && (code == ERR_BRANCH_RANGE || code == ERR_INVALID_OPCODE || code == ERR_WRONG_SIZE ||
                       code == ERR_INDIRECT_CROSSES_PAGE || code == ERR_SYMBOL_NOT_FOUND || code == ERR_BYTE_RANGE ||
                       code == ERR_WORD_RANGE || code == ERR_TRAILING_TEXT)) {
    detail.column = static_cast<int32_t>(operand) + 1;
  }
  return detail;
}

bool LineChangedAnEarlyValue(AssemblyState& state, const PassLine& passLine, const WorkFile& work, WorkCursor next) {
  // Almost every line changes nothing that a line before it read: one test.
  const bool anonymous = AnonymousChangedAfterEarlyRead(state.anonymous);
  if (!state.symbols.changedAfterEarlyRead && !anonymous) return false;
  state.symbols.changedAfterEarlyRead = false;
  state.anonymous.lastRecordChanged = false;
  const DecodedLine line = DecodedFormOf(state, passLine);
  if (line.anonymousLabel && anonymous) return true;
  if (line.labelId < 0 && !IsEquLine(line)) return false;
  if (state.shared.currentLabel < 0 || !SymbolChangedAfterEarlyRead(state.symbols, state.shared.currentLabel)) return false;
  // No line after the one that ends the program is run: none sets the label again.
  if ((state.shared.lineFlags & LF_END_SEEN) != 0) return true;
  return LastSettingLine(state, work, next);
}

DecodedLine DecodedFormOf(AssemblyState& state, const PassLine& line) {
  if (const DecodedLine* kept = KeptLineOf(state.program, line)) return *kept;
  DecodedLine decoded;
  DecodeLine(state, line.text, decoded);
  decoded.plan.trailing = state.expr.trailingSeen;
  return decoded;
}

ErrorCode ProcessLine(AssemblyState& state, const PassLine& line) {
  // The trailing rule: a line's reading notes where its operands end; a kept
  // line is read so on its first reading only, and its decoded form keeps
  // what it found.
  const bool note = ((state.shared.options.strictRules | state.shared.options.warnRules) & STRICT_TRAILING) != 0;
  DecodedLine* kept = KeptLineOf(state.program, line);
  if (kept != nullptr && kept->kind != LINE_PENDING) return RunLine(state, line, *kept);
  DecodedLine decoded;
  DecodedLine& form = kept != nullptr ? *kept : decoded;
  DecodeLine(state, line.text, form, kept != nullptr ? LabelIdOfLine(state.program, line.index) : -1);
  state.expr.noteTrailing = note;
  state.expr.trailingSeen = false;
  state.expr.readName = false;
  const int32_t start = state.shared.locationCounter;
  const ErrorCode code = RunLine(state, line, form);
  if (kept != nullptr && code == ERR_NONE && form.kind == LINE_DIRECTIVE && MakesFixedBytes(form.directive) &&
      !state.expr.readName) {
    KeepFixedBytes(state, form, start);
  }
  if (note) form.plan.trailing = state.expr.trailingSeen;
  state.expr.noteTrailing = false;
  return code;
}
