// Intel HEX, Motorola S-record and MOS Technology files written from the object dump.
#pragma once

#include <string>

#include "common/state.h"

struct AssemblyState;

// Each writes baseName + ".hex", ".mot" or ".mos" from the rows of the
// object dump (state.object): one data record per row, then the end record.
// An output that cannot be written is reported on the console and sets
// state.outputFailed.
void WriteIntelHexFile(AssemblyState& state, const std::string& baseName);
void WriteMotorolaFile(AssemblyState& state, const std::string& baseName);
void WriteMosTechnologyFile(AssemblyState& state, const std::string& baseName);
