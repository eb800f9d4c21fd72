// The files of a run: outputs written beside their names and committed at its end, the work file that orders runs of one source, and the sources no output may replace.
#pragma once

#include <string>
#include <vector>

#include "common/outfile.h"
#include "common/platform.h"

// A file written completely, waiting under its temporary name for the end of the run.
struct FinishedOutput {
  std::string tempName;
  std::string name;
  int guard = -1;
  LockHandle lock = kNoLock;  // keeps the temporary file from runs that clear what killed runs left
};

// What the run has on disk and what it must never write to.
struct RunFiles {
  std::vector<FileIdentity> sources;       // the source and every included file read
  std::vector<std::string> read;           // their names as opened, in the order first read
  bool expanded = false;                   // the expansion succeeded: every source is known
  std::vector<FinishedOutput> finished;    // committed, in this order, when the run ends
  std::string workName;                    // the work file, while it exists
  bool workCreated = false;
  int workGuard = -1;
  LockHandle workLock = kNoLock;           // held from the work file's creation to the end of the run
  // The log form of every file of the run that failed ("Unable to create
  // %s." and the like), for the end of the log; room for them is had when
  // the run starts, so that a run out of memory can still write them.
  std::string failures;
};

struct SharedState;

// The extensions of the outputs a run may write beside its base name.
inline constexpr const char* kOutputExtensions[] = {".log", ".lst", ".h6x", ".h65", ".hex",
                                                    ".mot", ".mos", ".bin", ".xrf"};

// Has the room the end of a run needs, so that a run out of memory can
// still end cleanly: the list of completed outputs and the log form of
// every file that fails.
void ReserveRunFiles(SharedState& state);

// Makes the folder `path` for the outputs, with every missing parent;
// "Unable to create %s." and false when it cannot be made.
bool CreateOutputDirectory(SharedState& state, const std::string& path);

// Remembers a file the run reads (the source, an include): no output may be written onto it.
void RecordSourceFile(SharedState& state, const FileIdentity& identity);

// Opens output `name` for writing under a temporary name beside it. Refused,
// with the report on the console and state.outputFailed set, when `name` is
// one of the sources ("Unable to create %s: it is one of the sources.") or
// something other than a regular file ("Unable to create %s."); nothing of
// that name is touched then.
bool OpenOutput(SharedState& state, OutFile& out, const std::string& name);
// Closes an output. Written completely, it waits for CommitOutputs; otherwise
// its temporary file is removed and it is reported as not created.
void CloseOutput(SharedState& state, OutFile& out);
// Renames every completed output over its own name, in the order they were
// completed; one that cannot take its place is removed and reported. An
// interruption during the renames takes effect after them.
void CommitOutputs(SharedState& state);
// Removes the temporary files of the completed outputs, committing nothing.
void DiscardOutputs(SharedState& state);

// True when the work file `name` may be created: reported and false when it
// is one of the sources known so far or is not a regular file.
bool CheckWorkFileName(SharedState& state, const std::string& name);
// Takes the work file `name` for this run and opens it for writing. While
// another live run of the same source holds it, waits for that run to end
// (saying so once the wait passes a second); a file that no live run holds
// was left by a run that was killed and is replaced, never written through a
// link. Once it is this run's, the temporary files that a killed run left
// for this run's outputs are removed. Reports a failure.
bool CreateWorkFile(SharedState& state, OutFile& out, const std::string& name);
// Deletes the work file, once it exists; "Unable to delete %s." when it
// cannot be. The run keeps its hold on it until ReleaseWorkFile.
void DeleteWorkFile(SharedState& state);
// Ends the run's hold on its work file: another run of the source may start.
void ReleaseWorkFile(SharedState& state);
// After a failed expansion: removes a work file `name` that a killed run
// left, unless a live run holds it or it is one of the sources.
void RemoveStaleWorkFile(SharedState& state, const std::string& name);
