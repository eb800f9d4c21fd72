// The decoded program: each work-file line's decoded form and its expressions' tokens, kept from pass 2 on, and the cursor the passes read the lines with.
#pragma once

#include <cstddef>

#include "common/state.h"
#include "expr/pass_line.h"
#include "source/work_file.h"

// Keeps the decoded form of each of the work file's `lines` lines, and the
// tokens of their expressions, as the lines are first read from now on;
// nothing when the program is read afresh. Pass 1 must be over, so that
// every label is known.
void StartProgram(AssemblyState& state, std::size_t lines);
// The room StartProgram reserves for `lines` lines, in bytes.
std::size_t ProgramBytes(std::size_t lines);
// Frees what the program keeps; it is read afresh from then on only if it was before.
void ReleaseProgram(DecodedProgram& program);
// The next line of a pass (NextWorkLine) made the state's source position
// (EnterLine), with where its decoded form and its expressions are kept when
// the program keeps them. False at the end.
bool NextPassLine(AssemblyState& state, const WorkFile& work, WorkCursor& cursor, PassLine& line);
// The kept decoded form of `line`, LINE_PENDING before its first reading;
// nullptr for a line that keeps nothing (read afresh, read before the program
// was started, or a text that did not come from NextPassLine).
DecodedLine* KeptLineOf(DecodedProgram& program, const PassLine& line);
// The same for a line after the current one: its kept form when it has one
// and has been read, else nullptr.
const DecodedLine* KeptLineAt(const DecodedProgram& program, int32_t index);
