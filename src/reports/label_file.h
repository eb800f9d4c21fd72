// The label file a debugger loads: every symbol with its value, in the form of VICE's monitor.
#pragma once

#include <string>

#include "common/state.h"
#include "symbols/symbols.h"

// Writes `name`: a line "al C:XXXX .NAME" per symbol (four upper-case
// hexadecimal digits, the name as the symbol table keeps it), sorted by
// value, then by name.
void WriteLabelFile(SharedState& state, const SymbolTable& table, const std::string& name);
