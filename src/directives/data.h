// Data directives: byte, word and string lists, reserved space, fills and skips.
#pragma once

#include <cstddef>

#include "common/state.h"

enum StringEnding : int { STRING_PLAIN, STRING_ZERO, STRING_CRLF, STRING_HIGH_BIT };

ErrorCode EmitByteList(AssemblyState& state, const char* operand);
ErrorCode EmitWordList(AssemblyState& state, const char* operand);
ErrorCode EmitStringList(AssemblyState& state, const char* operand, StringEnding ending);
// Reads one delimited string into the LineCodeBuffer: 0 success, 1 missing
// delimiter or empty text, 2 too long. `consumed` counts up to and including the closing delimiter.
int CopyDelimitedString(AssemblyState& state, const char* text, std::size_t* consumed);
ErrorCode ReserveSpace(AssemblyState& state, const char* operand);
ErrorCode EmitFill(AssemblyState& state, const char* operand);
ErrorCode EmitSkip(AssemblyState& state, uint8_t opcode);
