// Intel HEX, Motorola S-record and MOS Technology files written from the object dump.
#pragma once

#include <string>

#include "common/state.h"
#include "objout/object_file.h"

// Each writes baseName + ".hex", ".mot" or ".mos" from the rows of the
// object dump (object): one data record per row, then the end record.
// An output that cannot be written is reported on the console and sets
// state.outputFailed.
void WriteIntelHexFile(SharedState& state, ObjectOutput& object, const std::string& baseName);
void WriteMotorolaFile(SharedState& state, ObjectOutput& object, const std::string& baseName);
void WriteMosTechnologyFile(SharedState& state, ObjectOutput& object, const std::string& baseName);
