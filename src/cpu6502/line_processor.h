// The line processor: one source line of passes 2 to 4, from label to bytes.
#pragma once

#include "common/state.h"

// Processes one line of passes 2 to 4: defines its label or anonymous label
// for the pass, then runs its directive, its origin assignment or its
// instruction, leaving the bytes in the LineCodeBuffer and the line's status
// in LineFlags. The text arrives as PrepareLineText leaves it: folded, with
// its comment cut, terminated.
[[nodiscard]] ErrorCode ProcessLine(AssemblyState& state, const char* text);
