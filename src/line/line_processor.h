// The line processor: one source line of passes 2 to 4, from label to bytes.
#pragma once

#include <cstddef>

#include "common/diagnostics.h"
#include "common/state.h"
#include "expr/pass_line.h"
#include "line/program.h"
#include "source/work_file.h"

struct AssemblyState;

// Processes one line of passes 2 to 4: defines its label or anonymous label
// for the pass, then runs its directive, its origin assignment or its
// instruction, leaving the bytes in the LineCodeBuffer and the line's status
// in LineFlags. The line's text is the one processed, always: a line whose
// decoded form the program keeps (see KeptLineOf) is decoded on its first
// reading and run from that form after it; any other is decoded every time.
// The text arrives as PrepareLineText leaves it: folded, with its comment
// cut, terminated.
[[nodiscard]] ErrorCode ProcessLine(AssemblyState& state, const PassLine& line);
// The decoded form of `line`, after ProcessLine in the same pass: the kept
// one, or the line decoded again with what its reading noted of text after
// its operands.
DecodedLine DecodedFormOf(AssemblyState& state, const PassLine& line);
// What makes the diagnostic `code` of `line` actionable: the symbol that is
// not found and where it stands, the column of the operand of an instruction
// or directive, a branch's offset.
LineDetail DiagnosticDetail(AssemblyState& state, const PassLine& line, ErrorCode code);

// After ProcessLine in pass 4: true when the line gave a label its value for
// the last time in the pass (its label line, or the last .EQU that sets it
// before the next label line), a line before it had read that label and got
// what pass 3 left, and the value now differs from it; or when the line is an
// '@' line whose address differs from pass 3's and a branch before it read
// that address. The code built from the earlier value is then wrong. Called
// after every line of pass 4 until it has reported; it takes the line's
// notes of such changes. `next` stands after the line in `work`.
bool LineChangedAnEarlyValue(AssemblyState& state, const PassLine& line, const WorkFile& work, WorkCursor next);
