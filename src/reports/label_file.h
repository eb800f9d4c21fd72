// The label file a debugger loads: every symbol with its value, in the form of VICE's monitor.
#pragma once

#include <string>

#include "common/state.h"

struct AssemblyState;

// Writes `name`: a line "al C:XXXX .NAME" per symbol (four upper-case
// hexadecimal digits, the name as the symbol table keeps it), sorted by
// value, then by name.
void WriteLabelFile(AssemblyState& state, const std::string& name);
