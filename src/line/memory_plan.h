// The run's memory plan: its blocks, sized from the expanded source, the room the work file, the decoded program and the object rows take there, and their release.
#pragma once

#include <string>

#include "common/state.h"
#include "source/work_file.h"

struct AssemblyState;

// Plans the run's memory, once, before the expansion: the first block, for
// the work file and the later passes' buffers of a source the size of
// `sourcePath`, and the work file's room in it. Each file the expansion
// includes adds its room to the work file as it is read (ExpectWorkText),
// and each large buffer of the passes that finds no room in the blocks gets
// a block of its own, so that the blocks follow the expanded source,
// includes counted.
void PlanRunMemory(AssemblyState& state, WorkFile& work, const std::string& sourcePath);
// Frees the buffers of the passes (the symbol tables, the decoded program,
// the object rows, the line's code), so that the end of a run that ran out
// of memory can still report and commit its log.
void ReleaseRunBuffers(AssemblyState& state);
