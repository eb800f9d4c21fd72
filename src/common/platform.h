// The operating-system calls the assembler cannot do without, one small function each, for POSIX and Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// What a name stands for, after following links.
enum PathKind : int {
  PATH_MISSING = 0,  // nothing of that name (or a link that leads nowhere)
  PATH_REGULAR,
  PATH_DIRECTORY,
  PATH_OTHER,        // a FIFO, a device, a socket
};

// Which file a name leads to: two names with equal identities are one file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.file == b.file;
}

struct PathInfo {
  PathKind kind = PATH_MISSING;
  FileIdentity identity;  // valid for PATH_REGULAR
  uint64_t size = 0;      // valid for PATH_REGULAR
};

// The status of `name` after following links. Never opens a FIFO or a device for reading or writing.
PathInfo QueryPath(const std::string& name);

// Creates `name` as a new, empty file for writing in binary mode; fails (nullptr)
// when anything of that name exists, a dangling link included.
std::FILE* CreateNewFile(const std::string& name);

// Renames `from` over `to`, replacing a file or a link of that name (the link
// itself, not what it points to). False when the rename fails.
bool RenameOver(const std::string& from, const std::string& to);

// The longest file name (one path component) the file system holding
// `directory` takes; 255 where it does not say.
std::size_t NameLengthLimit(const std::string& directory);

// Removes the directory entry `name` (a link, not its target). Safe to call
// from a signal handler. False when it cannot be removed.
bool RemoveFile(const char* name);

// Asks the system to back the memory at `block` (`size` bytes, aligned to
// large pages) with large pages where it can: one first touch then readies
// a large page at once. Only a hint: nothing happens where there is no such
// request.
void AdviseLargePages(void* block, std::size_t size);

// The calendar fields of `when`, in UTC or local time. False when the
// conversion cannot represent the instant.
bool CalendarTime(std::time_t when, bool utc, std::tm* out);

// Installs `handler` for the signals that interrupt a run from outside
// (SIGINT, SIGTERM and, where it exists, SIGHUP), keeping any that the process
// was started with ignored, and ignores SIGPIPE and SIGXFSZ where they exist,
// so that a closed console or a file-size limit shows up as a failed write.
void InstallRunSignals(void (*handler)(int));
// Puts back what InstallRunSignals replaced.
void RestoreRunSignals();
// Ends the process by `signal` with its default action. Safe in a signal handler.
[[noreturn]] void RaiseDefaultSignal(int signal);
