// Instruction encoder: turns a mnemonic and its operand into opcode and operand bytes.
#pragma once

#include "common/state.h"
#include "cpu6502/tables.h"
#include "expr/pass_line.h"

// The addressing modes that the written form of the operand text allows
// (the text after the mnemonic; anything from a ';' on is not searched).
AddressingModeMask OperandSyntaxModes(const char* text);
// What the instruction at `text` (the mnemonic's first letter) asks for: the
// part of encoding that depends on the text alone.
InstructionPlan PlanInstruction(const char* text);
// Encodes the planned instruction at `text` into the LineCodeBuffer,
// advancing locationCounter by one per byte, setting the LF_ bits it finds
// and counting the opcode in opcodeUsageCounts.
// `text` is a part of `line`'s prepared text, or any other text.
[[nodiscard]] ErrorCode RunInstruction(AssemblyState& state, const PassLine& line, const InstructionPlan& plan,
                                       const char* text);
