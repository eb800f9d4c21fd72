// Instruction encoder: turns a mnemonic and its operand into opcode and operand bytes.
#pragma once

#include <cstdint>

#include "common/errors.h"
#include "cpu6502/tables.h"
#include "expr/lexer.h"
#include "expr/pass_line.h"
#include "symbols/anonymous.h"

// What an instruction line asks the encoder for, found once from its text:
// the same in every pass. What depends on the pass (the operand's value, the
// anonymous label found, the branch offset) is worked out when it runs.
struct InstructionPlan {
  uint32_t operandOffset = 0;    // where the operand's expression (or an anonymous reference's letter) starts, from the mnemonic
  uint16_t requested = 0;        // the addressing modes the mnemonic and the operand's form allow
  uint8_t failure = ERR_NONE;    // the ErrorCode the encoder fails with whatever the pass
  uint8_t opcode = 0;            // the implied form's opcode
  int8_t row = -1;               // in the MnemonicTable
  bool implied : 1;              // the opcode alone (implied mnemonics, accumulator forms)
  bool immediate : 1;            // '#', or a '<' or '>' prefix
  bool forceAbsolute : 1;        // '`'
  bool anonymous : 1;            // '@F' or '@B'
  bool nameStart : 1;            // the operand starts with a name
  bool trailing : 1;             // with --strict or --warn: text after the operands (also of a .BYTE or .WORD line)
  InstructionPlan()
      : implied(false), immediate(false), forceAbsolute(false), anonymous(false), nameStart(false), trailing(false) {}
};

// How often pass 4 assembled each opcode, for the opcode summary.
struct OpcodeUsage {
  int32_t counts[256] = {};
};

// The addressing modes that the written form of the operand text allows
// (the text after the mnemonic; anything from a ';' on is not searched).
AddressingModeMask OperandSyntaxModes(const char* text);
// What the instruction at `text` (the mnemonic's first letter) asks for: the
// part of encoding that depends on the text alone. It is made where it is
// kept: a plan made on the stack and handed back would be read back as a
// whole while its bits were still being stored.
void PlanInstruction(const char* text, InstructionPlan& plan);
inline InstructionPlan PlanInstruction(const char* text) {
  InstructionPlan plan;
  PlanInstruction(text, plan);
  return plan;
}
// Encodes the planned instruction at `text` into the LineCodeBuffer,
// advancing locationCounter by one per byte, setting the LF_ bits it finds
// and counting the opcode in `usage`; an '@F' or '@B' operand is found in
// `anonymous`. `text` is a part of `line`'s prepared text, or any other text.
[[nodiscard]] ErrorCode RunInstruction(const Evaluation& eval, AnonymousLabelTable& anonymous, OpcodeUsage& usage,
                                       const PassLine& line, const InstructionPlan& plan, const char* text);
