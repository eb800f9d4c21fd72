// The files of a run: outputs written beside their names and committed at its end, the work file, and the sources no output may replace.
#pragma once

#include <string>

#include "common/state.h"

// Remembers a file the run reads (the source, an include): no output may be written onto it.
void RecordSourceFile(AssemblyState& state, const FileIdentity& identity);

// Opens output `name` for writing under a temporary name beside it. Refused,
// with the report on the console and state.outputFailed set, when `name` is
// one of the sources ("Unable to create %s: it is one of the sources.") or
// something other than a regular file ("Unable to create %s."); nothing of
// that name is touched then.
bool OpenOutput(AssemblyState& state, OutFile& out, const std::string& name);
// Closes an output. Written completely, it waits for CommitOutputs; otherwise
// its temporary file is removed and it is reported as not created.
void CloseOutput(AssemblyState& state, OutFile& out);
// Renames every completed output over its own name, in the order they were
// completed. An interruption during the renames takes effect after them.
void CommitOutputs(AssemblyState& state);
// Removes the temporary files of the completed outputs, committing nothing.
void DiscardOutputs(AssemblyState& state);

// True when the work file `name` may be created: reported and false when it
// is one of the sources known so far or is not a regular file.
bool CheckWorkFileName(AssemblyState& state, const std::string& name);
// Creates the work file `name` afresh, removing a stale entry of that name
// (a file or a link, never what a link points to). Reports a failure.
bool CreateWorkFile(AssemblyState& state, OutFile& out, const std::string& name);
// Deletes the work file, once it exists; "Unable to delete %s." when it cannot be.
void DeleteWorkFile(AssemblyState& state);
