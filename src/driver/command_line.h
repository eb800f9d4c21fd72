// Command line, the source name and the names of every file of the run.
#pragma once

#include <string>

#include "common/state.h"

// 0 accepted, 1 unknown option letter, 2 an argument that is neither option nor name.
int ParseOptions(AssemblyState& state, int argc, const char* const* argv);
// Derives sourcePath and baseName; false when the extension is refused.
bool ResolveSourceName(AssemblyState& state, const std::string& typed);
// baseName followed by `extension`.
std::string DerivedName(const AssemblyState& state, const char* extension);
