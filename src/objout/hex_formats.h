// Intel HEX, Motorola S-record and MOS Technology files written from the object dump.
#pragma once

#include <string>

#include "common/state.h"

// Each reads baseName + ".h65" and writes baseName + ".hex", ".mot" or
// ".mos": one data record per dump row, then the end record. A dump that
// cannot be opened or an output that cannot be written is reported on the
// console and sets state.outputFailed.
void WriteIntelHexFile(AssemblyState& state, const std::string& baseName);
void WriteMotorolaFile(AssemblyState& state, const std::string& baseName);
void WriteMosTechnologyFile(AssemblyState& state, const std::string& baseName);
