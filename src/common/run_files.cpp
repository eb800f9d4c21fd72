#include "common/run_files.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/diagnostics.h"
#include "common/interrupt.h"
#include "common/platform.h"

namespace {

bool IsSource(const SharedState& state, const PathInfo& info) {
  if (info.kind != PATH_REGULAR) return false;
  for (const FileIdentity& source : state.files.sources) {
    if (source == info.identity) return true;
  }
  return false;
}

// Reports and refuses a name that is a source or not a regular file.
bool NameMayBeWritten(SharedState& state, const std::string& name) {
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

// Enough attempts at the work file for any number of links put in its way.
constexpr int kWorkAttempts = 1000;

bool IsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// True when `file` is a name this program gives the temporary file of an
// output whose temporary names start with `prefix` (a file name, no directory).
bool IsTemporaryOf(const char* file, const std::string& prefix) {
  const std::size_t length = std::strlen(file);
  if (length != prefix.size() + kTemporaryDigits || prefix.compare(0, prefix.size(), file, prefix.size()) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < length; ++i) {
    if (!IsLowerHexDigit(file[i])) return false;
  }
  return true;
}

// The temporary names of a run's outputs, while a directory is listed.
struct StaleSearch {
  std::string directory;
  std::vector<std::string> prefixes;  // file names, without the directory
};

void RemoveIfStale(const char* file, void* context) {
  const StaleSearch& search = *static_cast<const StaleSearch*>(context);
  for (const std::string& prefix : search.prefixes) {
    if (IsTemporaryOf(file, prefix)) {
      RemoveUnheldFile(search.directory + file);
      return;
    }
  }
}

// Removes the temporary files of this run's outputs that a killed run left.
// Called once the run holds the work file: no other run of this source is
// alive then, and a file some live run holds is left alone all the same.
void RemoveStaleTemporaries(const SharedState& state) {
  StaleSearch search;
  for (const char* extension : kOutputExtensions) {
    std::string prefix = TemporaryPrefix(state.baseName + extension);
    const std::size_t start = FileNameStart(prefix);
    search.directory = prefix.substr(0, start);
    search.prefixes.push_back(prefix.substr(start));
  }
  ListDirectory(search.directory, RemoveIfStale, &search);
}

}  // namespace

void ReserveRunFiles(SharedState& state) {
  constexpr std::size_t kMostFailures = 24;  // every output failing twice over, and the work file
  // The outputs beside the base name, and the files the command line names.
  state.files.finished.reserve(sizeof kOutputExtensions / sizeof kOutputExtensions[0] + 8);
  state.files.failures.reserve(kMostFailures * (state.baseName.size() + 64));
}

bool CreateOutputDirectory(SharedState& state, const std::string& path) {
  // Each folder on the way, from the first one that is missing.
  for (std::size_t end = 1; end <= path.size(); ++end) {
    const bool separator = end == path.size() || path[end] == '/'
#ifdef _WIN32
                           || path[end] == '\\'
#endif
        ;
    if (!separator || path[end - 1] == '/' || path[end - 1] == ':') continue;
    if (!MakeDirectory(path.substr(0, end))) {
      ReportFileProblem(state, FILE_CANNOT_CREATE, path);
      return false;
    }
  }
  return true;
}

void RecordSourceFile(SharedState& state, const FileIdentity& identity) {
  for (const FileIdentity& known : state.files.sources) {
    if (known == identity) return;
  }
  state.files.sources.push_back(identity);
}

bool OpenOutput(SharedState& state, OutFile& out, const std::string& name) {
  if (!NameMayBeWritten(state, name)) return false;
  if (OutCreateTemporary(out, name)) return true;
  ReportFileProblem(state, FILE_CANNOT_CREATE, name);
  return false;
}

void CloseOutput(SharedState& state, OutFile& out) {
  if (!OutIsOpen(out)) return;
  if (!OutClose(out)) {
    OutDiscard(out);
    ReportFileProblem(state, FILE_CANNOT_CREATE, out.name);
    return;
  }
  if (out.tempName.empty()) return;
  // Moved, not copied: room for the entry was had when the run started, so
  // this needs no memory.
  FinishedOutput finished;
  finished.tempName = std::move(out.tempName);
  finished.name = std::move(out.name);
  finished.guard = out.guard;
  finished.lock = out.lock;
  out.tempName.clear();
  out.name.clear();
  out.guard = -1;
  out.lock = kNoLock;
  state.files.finished.push_back(std::move(finished));
}

void CommitOutputs(SharedState& state) {
  HoldInterrupts();
  for (FinishedOutput& f : state.files.finished) {
    if (!RenameOver(f.tempName, f.name)) {
      RemoveFile(f.tempName.c_str());
      ReportFileProblem(state, FILE_CANNOT_CREATE, f.name);
    }
    UnguardFile(f.guard);
    ReleaseLock(f.lock);
  }
  state.files.finished.clear();
  ReleaseInterrupts();
}

void DiscardOutputs(SharedState& state) {
  for (FinishedOutput& f : state.files.finished) {
    RemoveFile(f.tempName.c_str());
    UnguardFile(f.guard);
    ReleaseLock(f.lock);
  }
  state.files.finished.clear();
}

bool CheckWorkFileName(SharedState& state, const std::string& name) { return NameMayBeWritten(state, name); }

bool CreateWorkFile(SharedState& state, OutFile& out, const std::string& name) {
  if (!NameMayBeWritten(state, name)) return false;
  std::unique_ptr<char[]> block(new char[kOutBlockSize]);
  std::string outName = name;
  state.files.workName = name;
  bool announced = false;
  for (int attempt = 0; attempt < kWorkAttempts; ++attempt) {
    LockHandle lock = kNoLock;
    // From the moment the file may be created until it is guarded, a signal waits.
    HoldInterrupts();
    WorkEntry entry = OpenWorkEntry(name, true, &lock);
    if (entry == WORK_AGAIN) {
      ReleaseInterrupts();
      continue;
    }
    if (entry != WORK_OPENED) {
      ReleaseInterrupts();
      if (entry == WORK_NO_MEMORY) throw std::bad_alloc();
      break;
    }
    if (!LockWithin(lock, 0)) {
      // Another live run holds it: the file is that run's, and this run
      // waits for its end with signals free to end it.
      ReleaseInterrupts();
      if (!LockWithin(lock, 1000)) {
        if (!announced) ReportWaiting(state, state.sourcePath);
        announced = true;
        LockWithin(lock, -1);
      }
      HoldInterrupts();
    }
    if (!StillTheEntry(lock, name)) {
      // The run that held it removed it, or a second link stood there.
      ReleaseLock(lock);
      ReleaseInterrupts();
      continue;
    }
    // Now this run's: made anew, or left by a run that was killed.
    if (IsSource(state, QueryPath(name))) {
      ReleaseLock(lock);
      ReleaseInterrupts();
      ReportFileProblem(state, FILE_IS_A_SOURCE, name);
      return false;
    }
    int guard = GuardFile(name);
    std::FILE* stream = guard < 0 ? nullptr : WriteLockedFile(lock);
    if (stream == nullptr) {
      const bool noMemory = guard < 0 || errno == ENOMEM;
      // Another user's file left by a run that ended: made anew as this run's.
      const bool again = !noMemory && errno == EACCES;
      RemoveFile(name.c_str());
      UnguardFile(guard);
      ReleaseLock(lock);
      ReleaseInterrupts();
      if (noMemory) throw std::bad_alloc();
      if (again) continue;
      break;
    }
    state.files.workCreated = true;
    state.files.workGuard = guard;
    state.files.workLock = lock;
    ReleaseInterrupts();
    OutAdopt(out, stream, std::move(outName), std::move(block));
    RemoveStaleTemporaries(state);
    return true;
  }
  ReportFileProblem(state, FILE_CANNOT_CREATE, name);
  return false;
}

void DeleteWorkFile(SharedState& state) {
  RunFiles& files = state.files;
  if (!files.workCreated) return;
  files.workCreated = false;
  bool removed = RemoveFile(files.workName.c_str());
  UnguardFile(files.workGuard);
  files.workGuard = -1;
  if (!removed) ReportFileProblem(state, FILE_CANNOT_DELETE, files.workName);
}

void ReleaseWorkFile(SharedState& state) {
  ReleaseLock(state.files.workLock);
  state.files.workLock = kNoLock;
}

void RemoveStaleWorkFile(SharedState& state, const std::string& name) {
  for (int attempt = 0; attempt < kWorkAttempts; ++attempt) {
    LockHandle lock = kNoLock;
    WorkEntry entry = OpenWorkEntry(name, false, &lock);
    if (entry == WORK_AGAIN) continue;  // a link stood there: removed
    if (entry != WORK_OPENED) return;
    // A live run's work file is that run's to delete; one of the sources is never touched.
    if (LockWithin(lock, 0) && StillTheEntry(lock, name) && !IsSource(state, QueryPath(name))) {
      RemoveFile(name.c_str());
    }
    ReleaseLock(lock);
    return;
  }
}
