// Instruction encoder: turns a mnemonic and its operand into opcode and operand bytes.
#pragma once

#include "common/state.h"
#include "cpu6502/tables.h"

// The addressing modes that the written form of the operand text allows.
AddressingModeMask OperandSyntaxModes(const char* text);
// Encodes the instruction at state.lineCursor into the LineCodeBuffer.
ErrorCode EncodeInstruction(AssemblyState& state);
