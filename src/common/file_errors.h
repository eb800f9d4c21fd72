// Console reports of files that cannot be created or opened during a run.
#pragma once

#include <string>

#include "common/state.h"

// "Unable to create %s.\n" on the console; the run ends with status 1.
void ReportCannotCreate(AssemblyState& state, const std::string& name);
// "Unable to open %s.\n" on the console; the run ends with status 1.
void ReportCannotOpen(AssemblyState& state, const std::string& name);
// Closes `out`; reports it as not created when any write failed.
void CloseOutput(AssemblyState& state, OutFile& out);
