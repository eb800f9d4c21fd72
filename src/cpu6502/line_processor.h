// The line processor: one source line of passes 2 to 4, from label to bytes.
#pragma once

#include <cstddef>

#include "common/diagnostics.h"
#include "common/state.h"

// Processes one line of passes 2 to 4: defines its label or anonymous label
// for the pass, then runs its directive, its origin assignment or its
// instruction, leaving the bytes in the LineCodeBuffer and the line's status
// in LineFlags. The text arrives as PrepareLineText leaves it: folded, with
// its comment cut, terminated.
// The line of the work file being processed (state.lineIndex, its prepared
// text state.foldedText) is decoded the first time only: its label, its kind,
// its directive or instruction plan. Any other text is decoded every time.
[[nodiscard]] ErrorCode ProcessLine(AssemblyState& state, const char* text);
// Keeps the decoded form of each of the work file's `lines` lines from now
// on; pass 1 must be over, so that every label is known.
void StartLineDecoding(AssemblyState& state, std::size_t lines);
// The room StartLineDecoding reserves for `lines` lines, in bytes.
std::size_t LineDecodingBytes(std::size_t lines);
// What makes the diagnostic `code` of the line `text` (as ProcessLine got it)
// actionable: the symbol that is not found and where it stands, the column
// of the operand of an instruction or directive, a branch's offset.
LineDetail DiagnosticDetail(const AssemblyState& state, ErrorCode code, const char* text);

// After ProcessLine in pass 4: true when the line gave a label its value for
// the last time in the pass (its label line, or the last .EQU that sets it
// before the next label line), a line before it had read that label and got
// what pass 3 left, and the value now differs from it; or when the line is an
// '@' line whose address differs from pass 3's and a branch before it read
// that address. The code built from the earlier value is then wrong. Called
// after every line of pass 4 until it has reported; it takes the line's
// notes of such changes.
bool LineChangedAnEarlyValue(AssemblyState& state);
