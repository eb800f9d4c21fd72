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

// A handle that keeps an advisory lock on a file while it is open (a file
// descriptor on POSIX, a HANDLE on Windows); kNoLock for none.
using LockHandle = intptr_t;
inline constexpr LockHandle kNoLock = -1;

enum CreateResult : int {
  CREATE_OK = 0,
  CREATE_EXISTS,     // something of that name exists, a dangling link included
  CREATE_FAILED,     // any other failure; nothing of that name was made
  CREATE_NO_MEMORY,  // the system had no memory for it; nothing of that name was made
};
// Creates `name` as a new, empty file for writing in binary mode. With
// `locked`, the file also carries an advisory lock, held by `*lock` until
// ReleaseLock, so that no other run takes it for one a killed run left (on
// systems without such locks `*lock` stays kNoLock). On any failure after
// the file was made, it is removed again.
CreateResult CreateNewFile(const std::string& name, bool locked, std::FILE** stream, LockHandle* lock);
// Closes a lock handle (kNoLock: nothing).
void ReleaseLock(LockHandle lock);
// Removes `name`, a temporary file that a run which is no longer alive left:
// nothing happens when a live run holds it, or when it is not a regular file.
void RemoveUnheldFile(const std::string& name);

// Calls `visit` with the name of every entry of `directory` (empty: the
// current directory), "." and ".." left out. False when the directory cannot
// be read; throws std::bad_alloc when the system has no memory to read it.
bool ListDirectory(const std::string& directory, void (*visit)(const char* name, void* context), void* context);

// Asks for the data written to `stream` to reach the disk before a rename
// over an existing file, where the file system would not order it so by
// itself (ext4 and btrfs do; elsewhere the data is written out first).
// False when that fails.
bool PrepareForReplace(std::FILE* stream);
// Renames `from` over `to`, replacing a file or a link of that name (the link
// itself, not what it points to): one rename, so that a crash leaves `to`
// with its earlier or its new content. False when the rename fails.
bool RenameOver(const std::string& from, const std::string& to);

// The work file's lock: one run of a source at a time.
enum WorkEntry : int {
  WORK_OPENED = 0,  // opened (created when missing); *lock holds it, not locked yet
  WORK_AGAIN,       // a link stood in its place and was removed: try again
  WORK_REFUSED,     // not a regular file, or it cannot be opened
  WORK_NO_MEMORY,
};
// Opens the work file `name` for locking, creating it when it is missing
// and `create` is set (WORK_REFUSED when it is missing otherwise). A link of
// that name is removed, never followed.
WorkEntry OpenWorkEntry(const std::string& name, bool create, LockHandle* lock);
// Locks the file `lock` holds, waiting at most `milliseconds` (-1: as long as
// it takes). True once locked; also true where the file system has no such
// locks, which then leaves runs unordered as they always were.
bool LockWithin(LockHandle lock, int milliseconds);
// After LockWithin: true when `name` still is the locked file and its only
// name. Otherwise the entry changed meanwhile: a second link of that name is
// removed, and false tells the caller to start again.
bool StillTheEntry(LockHandle lock, const std::string& name);
// Empties the locked file and gives a stream that writes it from its start;
// nullptr when that fails (errno ENOMEM: for lack of memory; EACCES: the
// handle may only read it, a file of another user).
std::FILE* WriteLockedFile(LockHandle lock);

// Where the file name in `path` starts: after its last '/' (on Windows also
// after a '\\' or a drive's ':'); 0 for a name without a directory part.
std::size_t FileNameStart(const std::string& path);

// Makes the directory `path` (its parent must exist). True when it is a
// directory afterwards, made now or before.
bool MakeDirectory(const std::string& path);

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

// Installs `handler` for every signal that would end the process and can be
// caught (SIGINT, SIGTERM and, where they exist, SIGHUP, SIGQUIT, SIGALRM,
// SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM and SIGPROF), keeping any that the
// process was started with ignored and any that already has a handler (that
// of a program which runs the assembler in its own process), and ignores
// SIGPIPE and SIGXFSZ where they exist, so that a closed console or a
// file-size limit shows up as a failed write.
void InstallRunSignals(void (*handler)(int));
// Puts back what InstallRunSignals replaced.
void RestoreRunSignals();
// Ends the process by `signal` with its default action. Safe in a signal handler.
[[noreturn]] void RaiseDefaultSignal(int signal);
