#include "cpu6502/encoder.h"

#include <cstring>

#include "common/state.h"
#include "directives/data.h"
#include "expr/evaluator.h"
#include "common/chars.h"
#include "symbols/anonymous.h"

namespace {

// Appends an opcode, counts its use and advances the location counter.
void EmitOpcode(SharedState& state, OpcodeUsage& usage, uint8_t opcode) {
  usage.counts[opcode] = WrapAdd(usage.counts[opcode], 1);
  EmitCodeByte(state, opcode);
}

// After an instruction's expression: the index and parentheses its mode may
// take (",X)", "),Y", ",X", ",Y", ")"), then nothing but blanks and a comment.
bool EndsAfterIndex(const char* p) {
  p = SkipBlanks(p);
  if (p[0] == ',' && (p[1] == 'X' || p[1] == 'Y')) {
    p += 2;
    if (p[-1] == 'X' && *p == ')') ++p;
  } else if (p[0] == ')') {
    ++p;
    if (p[0] == ',' && p[1] == 'Y') p += 2;
  }
  return OnlyBlanksOrComment(p);
}

// The decimal count after an anonymous reference's direction letter; 0 when no
// digit follows. Saturates well below the range where table index arithmetic
// could overflow.
int64_t AnonymousCount(const char* p) {
  int64_t count = 0;
  while (IsDigit(*p)) {
    if (count < INT32_MAX) count = count * 10 + (*p - '0');
    if (count > INT32_MAX) count = INT32_MAX;
    ++p;
  }
  return count;
}

// Whether the row's first mode at or above `requested` carries a two-byte
// operand. A '<' or '>' prefix requests the immediate mode, and for JMP and
// JSR that selects 6C or 20; followed by a single operand byte they would make
// the processor take the next instruction's byte as the operand's high byte.
bool ImmediateSelectsWideOpcode(int row, AddressingModeMask requested) {
  AddressingModeMask modes = MnemonicTable[row].modes;
  unsigned above = modes & ~(static_cast<unsigned>(requested) - 1u);
  unsigned first = above & (0u - above);
  return (first & kTwoByteOperandModes) != 0;
}

}  // namespace

AddressingModeMask OperandSyntaxModes(const char* text) {
  const char* p = SkipBlanks(text);
  if (*p == '\0' || *p == ';') return MODE_IMPLIED;
  if (*p == '#') return MODE_IMMEDIATE | MODE_RELATIVE;
  if (*p == '@') return MODE_RELATIVE;
  // One scan up to the first ';' notes which of the pieces ",X)", "),Y",
  // ",X" and ",Y" occur anywhere in the text.
  bool commaXParen = false;
  bool parenCommaY = false;
  bool commaX = false;
  bool commaY = false;
  for (const char* q = p; *q != '\0' && *q != ';'; ++q) {
    if (*q == ',') {
      if (q[1] == 'X') {
        commaX = true;
        if (q[2] == ')') commaXParen = true;
      } else if (q[1] == 'Y') {
        commaY = true;
      }
    } else if (*q == ')' && q[1] == ',' && q[2] == 'Y') {
      parenCommaY = true;
    }
  }
  if (*p == '(') {
    if (commaXParen) return MODE_INDEXED_INDIRECT;
    if (parenCommaY) return MODE_INDIRECT_INDEXED;
    return MODE_INDIRECT;
  }
  if (commaX) return MODE_ZP_X | MODE_ABS_X;
  if (commaY) return MODE_ZP_Y | MODE_ABS_Y;
  return MODE_ZP | MODE_ABS | MODE_RELATIVE;
}

void PlanInstruction(const char* text, InstructionPlan& plan) {
  plan = InstructionPlan{};
  MnemonicLookup mnemonic = LookUpMnemonic(text);
  AddressingModeMask requested = mnemonic.modes;
  plan.row = static_cast<int8_t>(mnemonic.row);
  if (requested == 0) {
    plan.failure = ERR_INVALID_OPCODE;
    return;
  }
  // Implied-only mnemonics ignore whatever follows them.
  if (requested == MODE_IMPLIED) {
    plan.implied = true;
    plan.opcode = SelectOpcode(mnemonic.row, MODE_IMPLIED);
    return;
  }

  // The operand text begins right after the third letter.
  const char* p = text + 3;
  requested &= OperandSyntaxModes(p);
  if (requested == 0) {
    plan.failure = ERR_INVALID_OPCODE;
    return;
  }
  if (requested == MODE_IMPLIED) {  // accumulator form of ASL, LSR, ROL, ROR
    plan.implied = true;
    plan.opcode = SelectOpcode(mnemonic.row, MODE_IMPLIED);
    return;
  }

  char direction = '\0';
  p = SkipBlanks(p);
  switch (*p) {
    case '#':
      plan.immediate = true;
      ++p;
      break;
    case '`':
      plan.forceAbsolute = true;
      ++p;
      break;
    case '@':
      plan.anonymous = true;
      ++p;
      direction = *p;
      break;
    case '(':
      // The expression then ends at the ',' of ",X)" or at the closing ')'.
      ++p;
      break;
    case '<':
    case '>':
      // Low or high byte as an immediate operand, whatever modes the syntax
      // offered; the evaluator reads the '<' or '>' as its operator.
      plan.immediate = true;
      requested = MODE_IMMEDIATE;
      if (ImmediateSelectsWideOpcode(mnemonic.row, requested)) {
        plan.failure = ERR_INVALID_OPCODE;
        return;
      }
      break;
    default:
      break;
  }
  plan.requested = requested;
  plan.nameStart = IsNameStart(*p);
  plan.operandOffset = static_cast<uint32_t>(p - text);
  if (*p == '\0') {
    plan.failure = ERR_SYNTAX;
  } else if (plan.anonymous && direction != 'F' && direction != 'B') {
    plan.failure = ERR_BAD_OPERATION;
  }
}

ErrorCode RunInstruction(const Evaluation& eval, AnonymousLabelTable& anonymous, OpcodeUsage& usage,
                         const PassLine& line, const InstructionPlan& plan, const char* text) {
  SharedState& state = eval.shared;
  state.lineIsInstruction = true;
  if (plan.failure != ERR_NONE) return static_cast<ErrorCode>(plan.failure);
  if (plan.implied) {
    if (eval.expr.noteTrailing && !OnlyBlanksOrComment(text + 3)) eval.expr.trailingSeen = true;
    EmitOpcode(state, usage, plan.opcode);
    return ERR_NONE;
  }
  ErrorCode result = ERR_NONE;
  AddressingModeMask requested = plan.requested;
  const char* operand = text + plan.operandOffset;

  int32_t value = 0;
  if (plan.anonymous) {
    // Resolved from the address of this instruction's opcode; the count
    // follows the direction letter.
    const char* letter = operand;
    value = ReadAnonymousLabel(anonymous, state, state.locationCounter, *letter == 'F', AnonymousCount(letter + 1));
    if (eval.expr.noteTrailing) {
      const char* p = letter + 1;
      while (IsDigit(*p)) ++p;
      if (!OnlyBlanksOrComment(p)) eval.expr.trailingSeen = true;
    }
    if (value == -1 && state.pass->finalAddresses) return ERR_SYMBOL_NOT_FOUND;
  } else {
    // On failure the instruction is still built from the value given back.
    ErrorCode code = EvaluateExpression(eval, line, operand, &value);
    if (code != ERR_NONE) result = code;
    // The first time the line is read, the lexer stops where the expression
    // ends: the index or nothing must follow.
    if (eval.expr.noteTrailing && (eval.expr.expressionEnd == nullptr || !EndsAfterIndex(eval.expr.expressionEnd)))
      eval.expr.trailingSeen = true;
  }

  const int32_t wholeValue = value;
  if (plan.immediate) value &= 0xFF;
  // Zero-page rule: a value of 0..255, or a negative one, keeps the zero-page
  // modes, which lie below their absolute counterparts.
  if (value > 255 || plan.forceAbsolute) requested &= kWideValueModes;
  if (requested == 0) return ERR_INVALID_OPCODE;

  uint8_t opcode = SelectOpcode(plan.row, requested);
  EmitOpcode(state, usage, opcode);
  // --strict's range rule: the operand's value against the size of its
  // field; a branch's offset and a '<' or '>' byte are cut on purpose.
  if ((state.strictChecks & STRICT_RANGE) != 0 && !plan.anonymous && (requested & MODE_RELATIVE) == 0) {
    const char first = text[plan.operandOffset];
    const bool oneByte = (requested & kOneByteOperandModes) != 0;
    if (first != '<' && first != '>') NoteValueRange(state, wholeValue, oneByte);
  }

  uint8_t operandLow = static_cast<uint8_t>(value & 0xFF);
  if ((requested & MODE_RELATIVE) != 0) {
    const int32_t next = WrapAdd(state.locationCounter, 1);  // address of the next instruction
    if (plan.nameStart) {
      const int32_t offset = WrapSub(value, next);
      if (state.pass->finalAddresses && (offset > 127 || offset < -128)) {
        state.branchOffset = offset;
        result = ERR_BRANCH_RANGE;
      } else {
        const int32_t signedByte = static_cast<int32_t>(static_cast<int8_t>(static_cast<uint8_t>(offset & 0xFF)));
        const int32_t target = WrapAdd(next, signedByte);
        if (((target >> 8) & 0xFF) != ((next >> 8) & 0xFF)) state.lineFlags |= LF_BRANCH_PAGE_CROSS;
      }
      operandLow = static_cast<uint8_t>(offset & 0xFF);
    } else if (!plan.immediate) {
      // A numeric target such as $1234 is refused; the opcode stays in the buffer.
      return ERR_INVALID_OPCODE;
    }
    // "#" followed by non-name text gives the offset byte itself.
  }

  EmitCodeByte(state, operandLow);

  // (n),Y with its pointer at FF: the pointer's high byte would be read from 00.
  if ((opcode & 0x1F) == 0x11 && state.pass->finalAddresses && operandLow == 0xFF) {
    return ERR_INDIRECT_CROSSES_PAGE;
  }
  if ((requested & kOneByteOperandModes) != 0) return result;

  EmitCodeByte(state, static_cast<uint8_t>((static_cast<uint32_t>(value) >> 8) & 0xFF));

  // JMP (nn) with nn at the end of a page: the processor reads the target's
  // high byte from the start of the same page.
  if (opcode == 0x6C && state.pass->finalAddresses && operandLow == 0xFF) {
    return ERR_INDIRECT_CROSSES_PAGE;
  }
  return result;
}
