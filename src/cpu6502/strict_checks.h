// The checks of --strict and --warn: values cut to fit, text left after an operand, a mnemonic in the label column.
#pragma once

#include "common/state.h"

// After ProcessLine in pass 4, for a line without an error of its own: the
// first rule the line breaks among those asked for (label, then range, then
// trailing text), or ERR_NONE. It reads the line again, with no effect on
// the run: names read here are neither counted nor recorded.
ErrorCode CheckStrictRules(AssemblyState& state, const char* text);
