// Intel HEX, Motorola S-record and MOS Technology files written from the object dump.
#pragma once

#include <string>

#include "common/state.h"

void WriteIntelHexFile(AssemblyState& state, const std::string& baseName);
void WriteMotorolaFile(AssemblyState& state, const std::string& baseName);
void WriteMosTechnologyFile(AssemblyState& state, const std::string& baseName);
