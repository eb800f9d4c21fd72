// The checks of --strict and --warn: values cut to fit, text left after an operand, a mnemonic in the label column.
#pragma once

#include "common/state.h"
#include "expr/pass_line.h"

struct AssemblyState;

// After ProcessLine in pass 4, for a line without an error of its own: the
// first rule the line breaks among those asked for (label, then range, as
// the encoder and the lists noted it in state.strictFinding, then trailing
// text, as the line's reading noted it in its decoded form), or ERR_NONE.
ErrorCode CheckStrictRules(AssemblyState& state, const PassLine& line);
// The rule (STRICT_ bit) that reports `finding`, one of CheckStrictRules's results.
uint8_t StrictRuleOf(ErrorCode finding);
