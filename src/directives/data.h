// Data directives: byte, word and string lists, reserved space, fills and skips.
#pragma once

#include <cstddef>

#include "common/state.h"
#include "expr/pass_line.h"

struct AssemblyState;

enum StringEnding : int { STRING_PLAIN, STRING_ZERO, STRING_CRLF, STRING_HIGH_BIT };

// --strict's range rule: notes the line's first value that does not fit its
// field of one byte or two (-128..255, -32768..65535) in state.strictFinding.
void NoteValueRange(SharedState& state, int32_t value, bool oneByte);
[[nodiscard]] ErrorCode EmitByteList(AssemblyState& state, const PassLine& line, const char* operand);
[[nodiscard]] ErrorCode EmitWordList(AssemblyState& state, const PassLine& line, const char* operand);
[[nodiscard]] ErrorCode EmitStringList(AssemblyState& state, const char* operand, StringEnding ending);
[[nodiscard]] ErrorCode ReserveSpace(AssemblyState& state, const PassLine& line, const char* operand);
[[nodiscard]] ErrorCode EmitFill(AssemblyState& state, const PassLine& line, const char* operand);
[[nodiscard]] ErrorCode EmitSkip(AssemblyState& state, uint8_t opcode);
