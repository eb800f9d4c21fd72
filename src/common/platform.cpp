#include "common/platform.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#ifdef _WIN32
#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cerrno>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#include <sys/vfs.h>
#endif
#endif

#ifdef _WIN32

PathInfo QueryPath(const std::string& name) {
  PathInfo info;
  DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Devices such as NUL or CON have no attributes but open all the same.
    HANDLE probe = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return info;
    CloseHandle(probe);
    info.kind = PATH_OTHER;
    return info;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = PATH_DIRECTORY;
    return info;
  }
  HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    info.kind = PATH_REGULAR;  // it exists; its identity cannot be read
    return info;
  }
  BY_HANDLE_FILE_INFORMATION file;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    info.kind = PATH_OTHER;
  } else if (GetFileInformationByHandle(handle, &file)) {
    info.kind = PATH_REGULAR;
    info.identity.device = file.dwVolumeSerialNumber;
    // The high half is widened before the shift so that no bits are lost: a high half of 1 and a
    // low half of 5 give 0x100000005.
    info.identity.file = (static_cast<uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
    info.size = (static_cast<uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
  } else {
    info.kind = PATH_REGULAR;
  }
  CloseHandle(handle);
  return info;
}

CreateResult CreateNewFile(const std::string& name, bool, std::FILE** stream, LockHandle* lock) {
  *stream = nullptr;
  *lock = kNoLock;
  int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    if (errno == EEXIST) return CREATE_EXISTS;
    return errno == ENOMEM ? CREATE_NO_MEMORY : CREATE_FAILED;
  }
  // A file open here cannot be removed by another run: it needs no lock.
  std::FILE* f = _fdopen(fd, "wb");
  if (f == nullptr) {
    int error = errno;
    _close(fd);
    _unlink(name.c_str());
    return error == ENOMEM ? CREATE_NO_MEMORY : CREATE_FAILED;
  }
  *stream = f;
  return CREATE_OK;
}

void ReleaseLock(LockHandle lock) {
  if (lock != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(lock));
}

void RemoveUnheldFile(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return;
  DeleteFileA(name.c_str());  // refused while a live run has it open
}

bool ListDirectory(const std::string& directory, void (*visit)(const char* name, void* context), void* context) {
  std::string pattern = directory.empty() ? std::string("*") : directory + "*";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) throw std::bad_alloc();
    return error == ERROR_FILE_NOT_FOUND;
  }
  std::unique_ptr<void, BOOL (WINAPI*)(HANDLE)> closer(search, FindClose);
  do {
    const char* name = found.cFileName;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    visit(name, context);
  } while (FindNextFileA(search, &found));
  return true;
}

bool PrepareForReplace(std::FILE* stream) {
  // A replace does not wait for the new file's data: it is written out first.
  return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

WorkEntry OpenWorkEntry(const std::string& name, bool create, LockHandle* lock) {
  *lock = kNoLock;
  DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && !create) return WORK_REFUSED;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return DeleteFileA(name.c_str()) ? WORK_AGAIN : WORK_REFUSED;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return WORK_REFUSED;
  }
  // Shared for deleting, so that the run that holds it can delete it while
  // another waits for it.
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) return WORK_NO_MEMORY;
    if (create && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)) {
      // Deleted by a run that still holds it: gone once that run ends.
      Sleep(10);
      return WORK_AGAIN;
    }
    return WORK_REFUSED;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return WORK_REFUSED;
  }
  *lock = reinterpret_cast<LockHandle>(h);
  return WORK_OPENED;
}

bool LockWithin(LockHandle lock, int milliseconds) {
  HANDLE h = reinterpret_cast<HANDLE>(lock);
  // One byte far beyond any content: the lock orders runs and keeps no one
  // from the file's bytes.
  for (int waited = 0;; waited += 10) {
    OVERLAPPED place = {};
    place.OffsetHigh = 0x7FFFFFFF;
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (milliseconds < 0 ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(h, flags, 0, 1, 0, &place)) return true;
    if (GetLastError() != ERROR_LOCK_VIOLATION) return true;
    if (waited >= milliseconds) return false;
    Sleep(10);
  }
}

bool StillTheEntry(LockHandle lock, const std::string& name) {
  BY_HANDLE_FILE_INFORMATION file;
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(lock), &file)) return false;
  PathInfo info = QueryPath(name);
  FileIdentity mine;
  mine.device = file.dwVolumeSerialNumber;
  mine.file = (static_cast<uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
  if (info.kind != PATH_REGULAR || !(info.identity == mine)) return false;
  if (file.nNumberOfLinks > 1) {
    DeleteFileA(name.c_str());
    return false;
  }
  return true;
}

std::FILE* WriteLockedFile(LockHandle lock) {
  errno = 0;
  HANDLE h = reinterpret_cast<HANDLE>(lock);
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(copy);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "wb");
  if (f == nullptr) _close(fd);
  return f;
}

std::size_t FileNameStart(const std::string& path) {
  std::size_t separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? 0 : separator + 1;
}

bool MakeDirectory(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  return QueryPath(path).kind == PATH_DIRECTORY;
}

std::size_t NameLengthLimit(const std::string&) { return 255; }

bool RemoveFile(const char* name) { return _unlink(name) == 0; }

void AdviseLargePages(void*, std::size_t) {}

bool CalendarTime(std::time_t when, bool utc, std::tm* out) {
  return (utc ? gmtime_s(out, &when) : localtime_s(out, &when)) == 0;
}

namespace {
using Handler = void (*)(int);
Handler g_savedInt = SIG_DFL;
Handler g_savedTerm = SIG_DFL;
}  // namespace

void InstallRunSignals(void (*handler)(int)) {
  g_savedInt = std::signal(SIGINT, handler);
  if (g_savedInt != SIG_DFL && g_savedInt != SIG_ERR) std::signal(SIGINT, g_savedInt);
  g_savedTerm = std::signal(SIGTERM, handler);
  if (g_savedTerm != SIG_DFL && g_savedTerm != SIG_ERR) std::signal(SIGTERM, g_savedTerm);
}

void RestoreRunSignals() {
  // SIG_ERR means that installing failed and no earlier handler is known; the default is used
  // then.
  std::signal(SIGINT, g_savedInt == SIG_ERR ? SIG_DFL : g_savedInt);
  std::signal(SIGTERM, g_savedTerm == SIG_ERR ? SIG_DFL : g_savedTerm);
}

void RaiseDefaultSignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  // Reached only if raise returns; the process must end here all the same, without running exit
  // handlers.
  std::_Exit(3);
}

#else

PathInfo QueryPath(const std::string& name) {
  PathInfo info;
  struct stat status;
  // stat follows links, so a link is judged by its target; any failure, not just a missing name,
  // reads as PATH_MISSING.
  if (stat(name.c_str(), &status) != 0) return info;
  if (S_ISREG(status.st_mode)) {
    info.kind = PATH_REGULAR;
    info.identity.device = static_cast<uint64_t>(status.st_dev);
    info.identity.file = static_cast<uint64_t>(status.st_ino);
    info.size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
  } else if (S_ISDIR(status.st_mode)) {
    info.kind = PATH_DIRECTORY;
  } else {
    info.kind = PATH_OTHER;
  }
  return info;
}

namespace {

// Whether `a` and the directory entry `name` are one file.
bool SameEntry(const struct stat& a, const std::string& name, struct stat* entry) {
  return lstat(name.c_str(), entry) == 0 && entry->st_dev == a.st_dev && entry->st_ino == a.st_ino;
}

// Takes the advisory lock of `fd` without waiting: 1 taken, 0 held by
// another, -1 no such locks here.
int TryLock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
  return errno == EWOULDBLOCK || errno == EAGAIN ? 0 : -1;
}

}  // namespace

CreateResult CreateNewFile(const std::string& name, bool locked, std::FILE** stream, LockHandle* lock) {
  *stream = nullptr;
  *lock = kNoLock;
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return CREATE_EXISTS;
    return errno == ENOMEM ? CREATE_NO_MEMORY : CREATE_FAILED;
  }
  int keep = -1;
  if (locked) {
    struct stat mine;
    struct stat entry;
    // Taken and still under its name: a run that clears what killed runs left
    // may have found it between the create and the lock.
    int taken = TryLock(fd);
    if (taken == 0 || fstat(fd, &mine) != 0 || !SameEntry(mine, name, &entry)) {
      close(fd);
      return CREATE_EXISTS;
    }
    if (taken == 1) keep = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (taken == 1 && keep < 0) {
      int error = errno;
      close(fd);
      unlink(name.c_str());
      return error == ENOMEM ? CREATE_NO_MEMORY : CREATE_FAILED;
    }
  }
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) {
    int error = errno;
    close(fd);
    if (keep >= 0) close(keep);
    unlink(name.c_str());
    return error == ENOMEM ? CREATE_NO_MEMORY : CREATE_FAILED;
  }
  *stream = f;
  *lock = keep;
  return CREATE_OK;
}

void ReleaseLock(LockHandle lock) {
  if (lock != kNoLock) close(static_cast<int>(lock));
}

void RemoveUnheldFile(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat mine;
  struct stat entry;
  if (fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode) && TryLock(fd) == 1 && SameEntry(mine, name, &entry)) {
    unlink(name.c_str());
  }
  close(fd);
}

bool ListDirectory(const std::string& directory, void (*visit)(const char* name, void* context), void* context) {
  errno = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()), closedir);
  if (dir == nullptr) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return false;
  }
  while (const struct dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    visit(name, context);
  }
  return true;
}

bool PrepareForReplace(std::FILE* stream) {
#ifdef __linux__
  // ext4 (and ext3) and btrfs write a file's data before a rename over an
  // existing file takes effect; tmpfs keeps nothing over a crash anyway.
  constexpr long kExt4 = 0xEF53;
  constexpr long kBtrfs = 0x9123683E;
  constexpr long kTmpfs = 0x01021994;
  struct statfs fs;
  if (fstatfs(fileno(stream), &fs) == 0) {
    long type = static_cast<long>(fs.f_type);
    if (type == kExt4 || type == kBtrfs || type == kTmpfs) return true;
  }
  return fdatasync(fileno(stream)) == 0;
#else
  return fsync(fileno(stream)) == 0;
#endif
}

bool RenameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

WorkEntry OpenWorkEntry(const std::string& name, bool create, LockHandle* lock) {
  *lock = kNoLock;
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0);
  int fd = open(name.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ELOOP) return unlink(name.c_str()) == 0 ? WORK_AGAIN : WORK_REFUSED;
    if (errno == ENOMEM) return WORK_NO_MEMORY;
    if (errno == ENOENT) return WORK_REFUSED;
    if (errno == EACCES || errno == EPERM) {
      // A file this user may not write: a live run of another user holds
      // it (this run waits for it, on a handle that can read it), or it is
      // stale and is replaced when the directory allows it.
      int readOnly = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (readOnly >= 0) {
        if (TryLock(readOnly) == 0) {
          *lock = readOnly;
          return WORK_OPENED;
        }
        close(readOnly);
      }
      if (unlink(name.c_str()) == 0) return WORK_AGAIN;
    }
    return WORK_REFUSED;
  }
  struct stat mine;
  if (fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
    close(fd);
    return WORK_REFUSED;
  }
  *lock = fd;
  return WORK_OPENED;
}

bool LockWithin(LockHandle lock, int milliseconds) {
  const int fd = static_cast<int>(lock);
  for (int waited = 0;; waited += 10) {
    int taken = TryLock(fd);
    if (taken != 0) return true;
    if (milliseconds >= 0 && waited >= milliseconds) return false;
    if (milliseconds < 0) {
      // Waits for the other run to end; an interruption meanwhile ends this run.
      while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return true;
      }
      return true;
    }
    struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

bool StillTheEntry(LockHandle lock, const std::string& name) {
  struct stat mine;
  struct stat entry;
  if (fstat(static_cast<int>(lock), &mine) != 0 || !SameEntry(mine, name, &entry)) return false;
  if (mine.st_nlink > 1) {
    // Another name of the same file: emptying it would write through that
    // name. The entry is removed and made anew.
    unlink(name.c_str());
    return false;
  }
  return true;
}

std::FILE* WriteLockedFile(LockHandle lock) {
  const int fd = static_cast<int>(lock);
  // Held for reading only (another user's file): it cannot be written.
  const int mode = fcntl(fd, F_GETFL);
  if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) {
    errno = EACCES;
    return nullptr;
  }
  // Only a file that holds something is emptied: ext4 writes out a file
  // that was truncated when it is closed, and a new work file is empty.
  struct stat status;
  if (fstat(fd, &status) != 0) return nullptr;
  if (status.st_size != 0 && ftruncate(fd, 0) != 0) return nullptr;
  if (lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  // The stream is unbuffered; its writes may block like any file's.
  int flags = fcntl(copy, F_GETFL);
  if (flags >= 0) fcntl(copy, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = fdopen(copy, "wb");
  if (f == nullptr) {
    int error = errno;
    close(copy);
    errno = error;
  }
  return f;
}

std::size_t FileNameStart(const std::string& path) {
  std::size_t separator = path.rfind('/');
  return separator == std::string::npos ? 0 : separator + 1;
}

bool MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  return QueryPath(path).kind == PATH_DIRECTORY;
}

std::size_t NameLengthLimit(const std::string& directory) {
  long limit = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

bool RemoveFile(const char* name) { return unlink(name) == 0; }

void AdviseLargePages(void* block, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(block, size, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

bool CalendarTime(std::time_t when, bool utc, std::tm* out) {
  return (utc ? gmtime_r(&when, out) : localtime_r(&when, out)) != nullptr;
}

namespace {

// Every signal whose default action ends the process and that can be caught.
constexpr int kInterruptSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGALRM,
                                     SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr int kInterruptCount = sizeof kInterruptSignals / sizeof kInterruptSignals[0];
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
struct sigaction g_savedInterrupt[kInterruptCount];
struct sigaction g_savedIgnored[2];

}  // namespace

void InstallRunSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // While one interruption is handled the others wait.
  for (int s : kInterruptSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;
  for (int i = 0; i < kInterruptCount; ++i) {
    sigaction(kInterruptSignals[i], nullptr, &g_savedInterrupt[i]);
    // A signal the process was started with ignored (nohup, a background
    // job) stays ignored; one that a program running the assembler in its
    // own process handles (a fuzzer's timer, say) keeps its handler.
    if ((g_savedInterrupt[i].sa_flags & SA_SIGINFO) != 0 || g_savedInterrupt[i].sa_handler != SIG_DFL) continue;
    sigaction(kInterruptSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kIgnoredSignals[i], &ignore, &g_savedIgnored[i]);
}

void RestoreRunSignals() {
  for (int i = 0; i < kInterruptCount; ++i) sigaction(kInterruptSignals[i], &g_savedInterrupt[i], nullptr);
  for (int i = 0; i < 2; ++i) sigaction(kIgnoredSignals[i], &g_savedIgnored[i], nullptr);
}

void RaiseDefaultSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  // Inside its own handler a signal is blocked, and raise would merely leave it pending;
  // unblocking it lets the default action take effect at once.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Should raise return, the exit status follows the shell convention: SIGINT, which is 2, gives
  // 130.
  _exit(128 + signal);
}

#endif
