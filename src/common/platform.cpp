#include "common/platform.h"

#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#include <sys/syscall.h>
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
    info.identity.file = (static_cast<uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
    info.size = (static_cast<uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
  } else {
    info.kind = PATH_REGULAR;
  }
  CloseHandle(handle);
  return info;
}

std::FILE* CreateNewFile(const std::string& name) {
  int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);
  return stream;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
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
  if (g_savedInt == SIG_IGN) std::signal(SIGINT, SIG_IGN);
  g_savedTerm = std::signal(SIGTERM, handler);
  if (g_savedTerm == SIG_IGN) std::signal(SIGTERM, SIG_IGN);
}

void RestoreRunSignals() {
  std::signal(SIGINT, g_savedInt == SIG_ERR ? SIG_DFL : g_savedInt);
  std::signal(SIGTERM, g_savedTerm == SIG_ERR ? SIG_DFL : g_savedTerm);
}

void RaiseDefaultSignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(3);
}

#else

PathInfo QueryPath(const std::string& name) {
  PathInfo info;
  struct stat status;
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

std::FILE* CreateNewFile(const std::string& name) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
  return stream;
}

bool RenameOver(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(SYS_renameat2)
  // Exchanging the two names and then removing the old file is as atomic as
  // a rename over it, and much cheaper on file systems (ext4) that flush a
  // file renamed over another at once. Where the exchange is refused (no
  // such file yet, a file system without it) the plain rename follows.
  constexpr unsigned kRenameExchange = 2;  // RENAME_EXCHANGE of <linux/fs.h>
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameExchange) == 0) {
    unlink(from.c_str());
    return true;
  }
#endif
  return std::rename(from.c_str(), to.c_str()) == 0;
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

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
struct sigaction g_savedInterrupt[3];
struct sigaction g_savedIgnored[2];

}  // namespace

void InstallRunSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // While one interruption is handled the others wait.
  for (int s : kInterruptSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) {
    sigaction(kInterruptSignals[i], nullptr, &g_savedInterrupt[i]);
    // A signal the process was started with ignored (nohup, a background job) stays ignored.
    if (g_savedInterrupt[i].sa_handler == SIG_IGN) continue;
    sigaction(kInterruptSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kIgnoredSignals[i], &ignore, &g_savedIgnored[i]);
}

void RestoreRunSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &g_savedInterrupt[i], nullptr);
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
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

#endif
