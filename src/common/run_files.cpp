/*
 * Keeps unfinished results away from the real output names. An output is checked against the
 * recorded sources, written under a temporary name, queued in state.files.finished once it closes
 * without error, and then either renamed by CommitOutputs or removed by DiscardOutputs. The work
 * file is written under its own name and lives until DeleteWorkFile. Sources must be recorded
 * before an output is opened, since the check runs only at that point.
 */
#include "common/run_files.h"

#include "common/diagnostics.h"
#include "common/interrupt.h"
#include "common/platform.h"

namespace {

bool IsSource(const AssemblyState& state, const PathInfo& info) {
  if (info.kind != PATH_REGULAR) return false;
  for (const FileIdentity& source : state.files.sources) {
    // Comparing identities, not names, catches another path or a link that leads to a source.
    if (source == info.identity) return true;
  }
  return false;
}

// Reports and refuses a name that is a source or not a regular file.
bool NameMayBeWritten(AssemblyState& state, const std::string& name) {
  PathInfo info = QueryPath(name);
  if (IsSource(state, info)) {
    ReportFileProblem(state, FILE_IS_A_SOURCE, name);
    return false;
  }
  if (info.kind != PATH_MISSING && info.kind != PATH_REGULAR) {
    ReportFileProblem(state, FILE_CANNOT_CREATE, name);
    return false;
  }
  return true;
}

}  // namespace

void RecordSourceFile(AssemblyState& state, const FileIdentity& identity) {
  for (const FileIdentity& known : state.files.sources) {
    if (known == identity) return;
  }
  state.files.sources.push_back(identity);
}

bool OpenOutput(AssemblyState& state, OutFile& out, const std::string& name) {
  if (!NameMayBeWritten(state, name)) return false;
  if (OutCreateTemporary(out, name)) return true;
  ReportFileProblem(state, FILE_CANNOT_CREATE, name);
  return false;
}

void CloseOutput(AssemblyState& state, OutFile& out) {
  if (!OutIsOpen(out) || out.memoryOnly) return;
  std::string name = out.name;
  if (!OutClose(out)) {
    OutDiscard(out);
    ReportFileProblem(state, FILE_CANNOT_CREATE, name);
    return;
  }
  if (out.tempName.empty()) return;
  state.files.finished.push_back({out.tempName, name, out.guard});
  // The list now owns the temporary file and its guard slot; a later OutDiscard on `out` must not
  // remove that file.
  out.tempName.clear();
  out.guard = -1;
}

void CommitOutputs(AssemblyState& state) {
  BeginCommit();
  for (FinishedOutput& f : state.files.finished) {
    if (!RenameOver(f.tempName, f.name)) {
      RemoveFile(f.tempName.c_str());
      ReportFileProblem(state, FILE_CANNOT_CREATE, f.name);
    }
    // Slots are freed before EndCommit, which removes whatever is still guarded if a signal was
    // deferred.
    UnguardFile(f.guard);
  }
  state.files.finished.clear();
  EndCommit();
}

void DiscardOutputs(AssemblyState& state) {
  for (FinishedOutput& f : state.files.finished) {
    RemoveFile(f.tempName.c_str());
    UnguardFile(f.guard);
  }
  state.files.finished.clear();
}

bool CheckWorkFileName(AssemblyState& state, const std::string& name) { return NameMayBeWritten(state, name); }

bool CreateWorkFile(AssemblyState& state, OutFile& out, const std::string& name) {
  if (!NameMayBeWritten(state, name)) return false;
  // A stale entry of that name (left by a run that was killed, or a link) is
  // removed, so the new file is never written through a link.
  if (!OutCreateNew(out, name)) {
    RemoveFile(name.c_str());
    if (!OutCreateNew(out, name)) {
      ReportFileProblem(state, FILE_CANNOT_CREATE, name);
      return false;
    }
  }
  state.files.workName = name;
  state.files.workCreated = true;
  state.files.workGuard = out.guard;
  // From here on the slot is held in state.files, and DeleteWorkFile frees it.
  out.guard = -1;
  return true;
}

void DeleteWorkFile(AssemblyState& state) {
  RunFiles& files = state.files;
  if (!files.workCreated) return;
  files.workCreated = false;
  // The file goes before its slot, so an interruption in between still finds the name guarded.
  bool removed = RemoveFile(files.workName.c_str());
  UnguardFile(files.workGuard);
  files.workGuard = -1;
  if (!removed) ReportFileProblem(state, FILE_CANNOT_DELETE, files.workName);
}
