// Interruption: the files a run has on disk, removed when a signal ends the run before it is done.
#pragma once

#include <string>

// Starts guarding a run: every catchable signal that would end the process
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
// SIGVTALRM, SIGPROF) removes every guarded file and then ends the process by
// that same signal (a signal ignored, or handled by a program that runs the
// assembler in its own process, is left as it is); SIGPIPE and SIGXFSZ are
// ignored, so a closed console or a file-size limit is a failed write.
void BeginGuardedRun();
// Stops guarding: the signals are as they were before the run.
void EndGuardedRun();

// Guards a file the run has just created (a temporary output or the work
// file); call it with interruptions held from before the file was created.
// Returns its slot, or -1 when there is no memory for it or no slot is free:
// the caller then removes the file itself.
int GuardFile(const std::string& name);
// The file is no longer the run's to remove (renamed, or removed already).
void UnguardFile(int slot);

// While interruptions are held (a file being created and guarded, the
// outputs being renamed into place), a signal waits: it takes effect when
// the outermost ReleaseInterrupts is called. Holds nest.
void HoldInterrupts();
void ReleaseInterrupts();

// Holds interruptions for as long as it lives.
struct InterruptHold {
  InterruptHold() { HoldInterrupts(); }
  ~InterruptHold() { ReleaseInterrupts(); }
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};
