// Allocation failures at every allocation of a run: this program replaces the
// C library's allocator (as the C library allows a program to do), so that
// the allocations of the standard library and of the C library itself (fopen,
// fdopen, the time zone) can be made to fail one at a time, or all of them
// from one on. Each run is a child process, so that an abort shows as one.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>
#include <cstring>

#include "../unit/test_files.h"
#include "driver/driver.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

// While armed, every allocation is counted; the one numbered `failAt` fails,
// and with `failFromThereOn` every later one too.
bool g_armed = false;
long g_calls = 0;
long g_failAt = -1;
bool g_failFromThereOn = false;
// Instead of failing, allocation `failAt` raises this signal first, as if it
// came from outside at exactly that step of the run.
int g_signalAt = 0;

bool Refuse() {
  if (!g_armed) return false;
  const long n = g_calls++;
  if (g_failAt < 0) return false;
  if (g_signalAt != 0) {
    if (n == g_failAt) raise(g_signalAt);
    return false;
  }
  if (n == g_failAt || (g_failFromThereOn && n > g_failAt)) {
    errno = ENOMEM;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) { return Refuse() ? nullptr : __libc_malloc(size); }
void free(void* p) { __libc_free(p); }
void* calloc(std::size_t count, std::size_t size) { return Refuse() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* p, std::size_t size) { return Refuse() ? nullptr : __libc_realloc(p, size); }
void* memalign(std::size_t alignment, std::size_t size) {
  return Refuse() ? nullptr : __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return Refuse() ? nullptr : __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (Refuse()) return ENOMEM;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t size) { return Refuse() ? nullptr : __libc_memalign(4096, size); }
void* pvalloc(std::size_t size) { return Refuse() ? nullptr : __libc_memalign(4096, (size + 4095) & ~std::size_t{4095}); }
}

namespace {

namespace fs = std::filesystem;

// A small run that writes every kind of file: an include, every transfer
// format, the ROM image, the cross-reference and the opcode summary.
const char kProgram[] =
    "        .ORG $C000\n"
    "        .INCLUDE DEFS.INC\n"
    "START   LDA #VALUE\n"
    "@       DEX\n"
    "        BNE @B\n"
    "        JMP START\n"
    "        .FILES INTHEX,MOTSREC,MOSHEX,XREF,BIN=16\n"
    "        .PRINT STATS\n"
    "        .END\n";
const char kDefinitions[] = "VALUE   .EQU 42\n";

struct ChildRun {
  int waitStatus = -1;
  std::string console;
  std::vector<std::string> files;
  long calls = 0;  // allocations the run asked for
};

// Runs the program in-process in a child, in a fresh directory, with the
// allocator armed for the run alone.
// `earlier`: the files the directory starts with (a run of the program
// before); empty for the sources alone.
ChildRun RunWithAllocator(const TempDir& dir, long failAt, bool failFromThereOn, int signalAt = 0,
                          const std::vector<std::pair<std::string, std::string>>& earlier = {}) {
  ChildRun result;
  const std::string consoleName = dir.File("../" + dir.path.filename().string() + ".console");
  const std::string callsName = consoleName + ".calls";
  fs::remove_all(dir.path);
  fs::create_directories(dir.path);
  WriteFile(dir.File("prog.orv"), kProgram);
  WriteFile(dir.File("DEFS.INC"), kDefinitions);
  for (const auto& file : earlier) WriteFile(dir.File(file.first), file.second);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(120);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) signal(s, SIG_DFL);
    g_signalAt = signalAt;
    setenv("SOURCE_DATE_EPOCH", kTestEpoch, 1);
    std::FILE* console = std::fopen(consoleName.c_str(), "wb");
    std::FILE* input = std::fopen("/dev/null", "rb");
    if (console == nullptr || input == nullptr) _exit(121);
    // The streams get their buffers now, so that they ask for none in the run.
    static char consoleBuffer[BUFSIZ];
    std::setvbuf(console, consoleBuffer, _IOFBF, sizeof consoleBuffer);
    const char* argv[] = {"orvik", "prog.orv"};
    g_calls = 0;
    g_failAt = failAt;
    g_failFromThereOn = failFromThereOn;
    g_armed = true;
    int status = RunOrvik(2, argv, input, console);
    g_armed = false;
    std::fclose(console);
    int calls = open(callsName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string count = std::to_string(g_calls);
    if (calls >= 0 && write(calls, count.data(), count.size()) < 0) _exit(122);
    _exit(status);
  }
  waitpid(pid, &result.waitStatus, 0);
  result.console = ReadFile(consoleName);
  const std::string calls = ReadFile(callsName);
  result.calls = calls == "<missing>" ? -1 : std::atol(calls.c_str());
  std::remove(consoleName.c_str());
  std::remove(callsName.c_str());
  for (const auto& e : fs::directory_iterator(dir.path)) result.files.push_back(e.path().filename().string());
  std::sort(result.files.begin(), result.files.end());
  return result;
}

const std::vector<std::string> kAllFiles = {"DEFS.INC", "PROG.bin", "PROG.h65", "PROG.h6x", "PROG.hex", "PROG.log",
                                            "PROG.lst", "PROG.mos", "PROG.mot", "PROG.xrf", "prog.orv"};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What every run must give, whichever allocation failed: status 0 with every
// file, or status 1 with "ERROR! Not enough memory." and nothing left but the
// sources and the log.
void CheckRun(const ChildRun& run, long failAt, bool fromThereOn) {
  SCOPED_TRACE("allocation " + std::to_string(failAt) + (fromThereOn ? " and every one after it" : " alone"));
  ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus) << "\n" << run.console;
  const int status = WEXITSTATUS(run.waitStatus);
  if (status == 0) {
    EXPECT_EQ(run.files, kAllFiles) << run.console;
    return;
  }
  ASSERT_EQ(status, 1) << run.console;
  EXPECT_TRUE(EndsWith(run.console, "ERROR! Not enough memory.\n")) << run.console;
  for (const std::string& f : run.files) {
    EXPECT_TRUE(f == "prog.orv" || f == "DEFS.INC" || f == "PROG.log") << f << " was left\n" << run.console;
  }
}

TEST(AllocationFailure, EveryAllocationOfARun) {
  TempDir dir("orvik-alloc-run-");
  // ORVIK_ALLOCATION=N runs only the run whose allocation N fails (and, with
  // a '+' after it, every one after it): one child, to look at in a debugger.
  if (const char* only = std::getenv("ORVIK_ALLOCATION")) {
    const long n = std::atol(only);
    const bool fromThereOn = std::string(only).find('+') != std::string::npos;
    CheckRun(RunWithAllocator(dir, n, fromThereOn), n, fromThereOn);
    return;
  }
  ChildRun clean = RunWithAllocator(dir, -1, false);
  ASSERT_TRUE(WIFEXITED(clean.waitStatus) && WEXITSTATUS(clean.waitStatus) == 0) << clean.console;
  ASSERT_EQ(clean.files, kAllFiles);
  ASSERT_GT(clean.calls, 10);
  std::printf("a clean run asks for %ld allocations\n", clean.calls);
  for (long n = 0; n < clean.calls; ++n) {
    for (bool fromThereOn : {false, true}) {
      CheckRun(RunWithAllocator(dir, n, fromThereOn), n, fromThereOn);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace

namespace {

std::vector<std::pair<std::string, std::string>> Contents(const TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(dir.path))
    files.emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

// A signal at every step of a run, the steps between a file's creation and
// its guard included: the run ends by that signal, with the files of the
// earlier run exactly as they were and nothing of its own left.
TEST(SignalAtEveryStep, EarlierFilesStayAndNothingIsLeft) {
  TempDir dir("orvik-signal-run-");
  ChildRun earlierRun = RunWithAllocator(dir, -1, false);
  ASSERT_TRUE(WIFEXITED(earlierRun.waitStatus) && WEXITSTATUS(earlierRun.waitStatus) == 0);
  std::vector<std::pair<std::string, std::string>> earlier = Contents(dir);
  // The earlier run's files differ from what this run would write.
  for (auto& file : earlier) {
    if (file.first != "prog.orv" && file.first != "DEFS.INC") file.second = "from an earlier run of " + file.first;
  }
  for (int sig : {SIGTERM, SIGUSR1}) {
    for (long n = 0; n < earlierRun.calls; ++n) {
      SCOPED_TRACE(std::string(strsignal(sig)) + " at allocation " + std::to_string(n));
      ChildRun run = RunWithAllocator(dir, n, false, sig, earlier);
      ASSERT_TRUE(WIFSIGNALED(run.waitStatus)) << "the run was not ended by the signal: " << run.console;
      EXPECT_EQ(WTERMSIG(run.waitStatus), sig);
      EXPECT_TRUE(Contents(dir) == earlier) << "files were changed, added or left behind";
      if (HasFailure()) return;
    }
  }
}

}  // namespace
