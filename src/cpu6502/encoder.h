// Instruction encoder: turns a mnemonic and its operand into opcode and operand bytes.
#pragma once

#include "common/state.h"
#include "cpu6502/tables.h"

// The addressing modes that the written form of the operand text allows
// (the text after the mnemonic; anything from a ';' on is not searched).
AddressingModeMask OperandSyntaxModes(const char* text);
// Encodes the instruction at state.lineCursor (the mnemonic's first letter)
// into the LineCodeBuffer, advancing locationCounter by one per byte, setting
// the LF_ bits it finds and counting the opcode in opcodeUsageCounts.
[[nodiscard]] ErrorCode EncodeInstruction(AssemblyState& state);
