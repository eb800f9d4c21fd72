// Interruption: the files a run has on disk, removed when a signal ends the run before it is done.
#pragma once

#include <string>

// Starts guarding a run: SIGINT, SIGTERM and SIGHUP remove every guarded file
// and then end the process by that same signal; SIGPIPE and SIGXFSZ are
// ignored, so a closed console or a file-size limit is a failed write.
void BeginGuardedRun();
// Stops guarding: the signals are as they were before the run.
void EndGuardedRun();

// Guards a file the run has just created (a temporary output or the work
// file). Returns its slot, or -1 when no slot is free (the file is then not
// removed by an interruption).
int GuardFile(const std::string& name);
// The file is no longer the run's to remove (renamed, or removed already).
void UnguardFile(int slot);

// While the outputs are renamed into place, an interruption waits: it takes
// effect when EndCommit is called, after the last rename.
void BeginCommit();
void EndCommit();
