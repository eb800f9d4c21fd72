// Data directives: byte, word and string lists, reserved space, fills and skips.
#pragma once

#include <cstddef>

#include "common/state.h"
#include "expr/lexer.h"
#include "expr/pass_line.h"

// The caller picks the ending and hands it to EmitStringList, so one function serves all four
// string forms.
enum StringEnding : int { STRING_PLAIN, STRING_ZERO, STRING_CRLF, STRING_HIGH_BIT };

// --strict's range rule: notes the line's first value that does not fit its
// field of one byte or two (-128..255, -32768..65535) in state.strictFinding.
void NoteValueRange(SharedState& state, int32_t value, bool oneByte);
[[nodiscard]] ErrorCode EmitByteList(const Evaluation& eval, const PassLine& line, const char* operand);
[[nodiscard]] ErrorCode EmitWordList(const Evaluation& eval, const PassLine& line, const char* operand);
[[nodiscard]] ErrorCode EmitStringList(SharedState& state, const char* operand, StringEnding ending);
[[nodiscard]] ErrorCode ReserveSpace(const Evaluation& eval, const PassLine& line, const char* operand);
[[nodiscard]] ErrorCode EmitFill(const Evaluation& eval, const PassLine& line, const char* operand);
[[nodiscard]] ErrorCode EmitSkip(SharedState& state, uint8_t opcode);
