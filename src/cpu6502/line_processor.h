// The line processor: one source line of passes 2 to 4, from label to bytes.
#pragma once

#include "common/state.h"

// Processes the folded line text (modifiable: the comment is cut off in place).
ErrorCode ProcessLine(AssemblyState& state, char* text);
