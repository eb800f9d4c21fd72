// The program run as a child process, as a shell or make runs it: signals from
// outside, a console that goes away, a file-size limit, a memory limit, a work
// file that cannot be deleted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Every signal that ends a run from outside, removing what the run made.
constexpr int kRunSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

struct ChildOptions {
  uid_t userId = 0;                        // run as this user (0: as the tests run)
  rlim_t fileSizeLimit = RLIM_INFINITY;
  rlim_t addressSpaceLimit = RLIM_INFINITY;
  bool closedConsole = false;              // the console's reader is gone before the run writes
  std::function<void(pid_t)> whileRunning;  // called once the child has started
};

struct ChildResult {
  int waitStatus = -1;
  std::string console;
  long peakMemoryKb = 0;  // the child's largest resident set
};

// Runs the program in `dir` with `args`, its console on a pipe.
ChildResult RunChild(const fs::path& dir, const std::vector<std::string>& args, const ChildOptions& options = {}) {
  ChildResult result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    struct rlimit limit;
    if (options.fileSizeLimit != RLIM_INFINITY) {
      limit.rlim_cur = limit.rlim_max = options.fileSizeLimit;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.addressSpaceLimit != RLIM_INFINITY) {
      limit.rlim_cur = limit.rlim_max = options.addressSpaceLimit;
      setrlimit(RLIMIT_AS, &limit);
    }
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    // The parent's dispositions are not the run's: start from the defaults.
    for (int s : kRunSignals) signal(s, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    // A signal that dumps core by default leaves no core file here.
    limit.rlim_cur = limit.rlim_max = 0;
    setrlimit(RLIMIT_CORE, &limit);
    if (options.userId != 0) {
      if (setgid(options.userId) != 0 || setuid(options.userId) != 0) _exit(122);
    }
    setenv("SOURCE_DATE_EPOCH", "1735689600", 1);
    std::vector<char*> argv;
    std::string program = ORVIK_BINARY;
    argv.push_back(&program[0]);
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(121);
  }
  close(pipeFds[1]);
  if (options.closedConsole) close(pipeFds[0]);
  if (options.whileRunning) options.whileRunning(pid);
  if (!options.closedConsole) {
    char block[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], block, sizeof block)) > 0) result.console.append(block, static_cast<std::size_t>(n));
    close(pipeFds[0]);
  }
  struct rusage usage {};
  wait4(pid, &result.waitStatus, 0, &usage);
  result.peakMemoryKb = usage.ru_maxrss;
  return result;
}


// Every file in `dir` with its contents.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    files[name] = e.is_regular_file() ? ReadFile(e.path().string()) : "<not a file>";
  }
  return files;
}

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

const char kSmallProgram[] =
    "        .ORG $1000\nSTART   LDA #1\n        JMP START\n        .FILES INTHEX,XREF\n        .END\n";

// A source that takes a while: a million lines, through a file included twenty times.
void WriteLongSource(const fs::path& dir) {
  WriteFile((dir / "BIG.INC").string(), Repeat("        NOP\n", 50000));
  WriteFile((dir / "prog.orv").string(),
            "        .ORG $1000\n" + Repeat("        .INCLUDE BIG.INC\n", 20) + "        .FILES INTHEX,XREF\n        .END\n");
}

// Waits until `name` exists in `dir` (with `minSize` bytes or more), for at
// most 30 seconds.
bool WaitFor(const fs::path& dir, const char* name, uintmax_t minSize = 0) {
  for (int i = 0; i < 30000; ++i) {
    std::error_code ec;
    if (fs::exists(dir / name) && (minSize == 0 || fs::file_size(dir / name, ec) >= minSize)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A run interrupted from outside removes its temporary files and its work
// file, leaves every file of the earlier run exactly as it was, and ends by
// the signal that interrupted it.
TEST(ChildRun, InterruptedRunLeavesTheEarlierFiles) {
  for (int sig : kRunSignals) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir("orvik-child-");
    WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
    ChildResult first = RunChild(dir.path, {"prog.orv"});
    ASSERT_TRUE(WIFEXITED(first.waitStatus) && WEXITSTATUS(first.waitStatus) == 0) << first.console;
    WriteLongSource(dir.path);
    std::map<std::string, std::string> before = Snapshot(dir.path);
    ASSERT_EQ(before.count("PROG.lst"), 1u);

    bool signalled = false;
    ChildOptions options;
    options.whileRunning = [&](pid_t pid) {
      // The work file appears once the expansion is done: the passes run then.
      if (!WaitFor(dir.path, "PROG.aux")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      signalled = kill(pid, sig) == 0;
    };
    ChildResult run = RunChild(dir.path, {"prog.orv"}, options);
    ASSERT_TRUE(signalled);
    ASSERT_TRUE(WIFSIGNALED(run.waitStatus)) << "the run was not ended by the signal: " << run.console;
    EXPECT_EQ(WTERMSIG(run.waitStatus), sig);
    EXPECT_TRUE(Snapshot(dir.path) == before) << "files were changed, added or left behind";
  }
}

// A console that goes away does not stop the run: its text is dropped, the
// files are written and the status is as it would be.
TEST(ChildRun, ClosedConsoleStopsNothing) {
  TempDir dir("orvik-child-");
  WriteFile((dir.path / "prog.orv").string(),
            "        .ORG $1000\n" + Repeat("        .ECHO a line of console text, long enough\n", 3000) +
                "        NOP\n        .END\n");
  ChildOptions options;
  options.closedConsole = true;
  ChildResult run = RunChild(dir.path, {"prog.orv"}, options);
  ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
  EXPECT_EQ(WEXITSTATUS(run.waitStatus), 0);
  std::map<std::string, std::string> files = Snapshot(dir.path);
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.first);
  EXPECT_EQ(names, (std::vector<std::string>{"PROG.h65", "PROG.h6x", "PROG.log", "PROG.lst", "prog.orv"}));
  EXPECT_EQ(files["PROG.h6x"], " 1000 EA \n");
}

// A file-size limit makes the file that passes it a failed write: reported,
// not committed, the earlier file of that name untouched; the files that
// stayed within it are written.
TEST(ChildRun, FileSizeLimitIsAFailedWrite) {
  TempDir dir("orvik-child-");
  WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
  ChildResult first = RunChild(dir.path, {"prog.orv"});
  ASSERT_TRUE(WIFEXITED(first.waitStatus) && WEXITSTATUS(first.waitStatus) == 0) << first.console;
  const std::string earlierListing = ReadFile((dir.path / "PROG.lst").string());
  // 100 lines of 256 bytes: a listing of about 140 KB, the raw object file and
  // the dump below 90 KB each.
  WriteFile((dir.path / "prog.orv").string(), "        .ORG $1000\n" + Repeat("        .FILL 256,$EA\n", 100) + "        .END\n");
  ChildOptions options;
  options.fileSizeLimit = 120000;
  ChildResult run = RunChild(dir.path, {"prog.orv"}, options);
  ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
  EXPECT_EQ(WEXITSTATUS(run.waitStatus), 1);
  EXPECT_EQ(run.console, "pass 1\npass 2\npass 3\npass 4\nUnable to create PROG.lst.\n");
  std::map<std::string, std::string> files = Snapshot(dir.path);
  EXPECT_EQ(files["PROG.lst"], earlierListing);
  EXPECT_EQ(files["PROG.h6x"].size(), 100u * 16u * 55u);
  EXPECT_EQ(files.count("PROG.aux"), 0u);
  // The log, committed last, names the file that failed, after the statistics.
  const std::string& log = files["PROG.log"];
  const std::string failure = "\n    Unable to create PROG.lst.\n";
  ASSERT_GE(log.size(), failure.size());
  EXPECT_EQ(log.substr(log.size() - failure.size()), failure) << log;
  EXPECT_NE(log.find("NUMBER OF SOURCE LINES"), std::string::npos);
  for (const auto& f : files) EXPECT_EQ(f.first.find(".tmp"), std::string::npos) << f.first;
}

// Running out of memory ends the run with its message: no work file, no
// temporary file, the source untouched. (Not under the sanitizers, which
// reserve more address space than the limit allows.)
TEST(ChildRun, MemoryLimitEndsTheRunCleanly) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  TempDir dir("orvik-child-");
  // 60 MB in 99999 lines: held in memory as read and as prepared, more than
  // the limit allows.
  const std::string source = Repeat("        NOP ; " + std::string(585, 'x') + "\n", 99999);
  WriteFile((dir.path / "prog.orv").string(), source);
  ChildOptions options;
  options.addressSpaceLimit = 100000 * 1024;
  ChildResult run = RunChild(dir.path, {"prog.orv"}, options);
  ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
  EXPECT_EQ(WEXITSTATUS(run.waitStatus), 1);
  const std::string message = "ERROR! Not enough memory.\n";
  ASSERT_GE(run.console.size(), message.size());
  EXPECT_EQ(run.console.substr(run.console.size() - message.size()), message) << run.console;
  std::map<std::string, std::string> files = Snapshot(dir.path);
  for (const auto& f : files) {
    EXPECT_TRUE(f.first == "prog.orv" || f.first == "PROG.log") << f.first << " was left";
  }
  EXPECT_TRUE(files["prog.orv"] == source);
  if (files.count("PROG.log") != 0) {
    EXPECT_NE(files["PROG.log"].find("\n    ERROR! Not enough memory.\n"), std::string::npos);
  }
}

// A work file that cannot be deleted at the end of the run is reported and
// makes the run fail. (Replaced by a directory while the run is stopped.)
TEST(ChildRun, WorkFileThatCannotBeDeleted) {
  TempDir dir("orvik-child-");
  WriteLongSource(dir.path);
  bool replaced = false;
  ChildOptions options;
  options.whileRunning = [&](pid_t pid) {
    // Once the run writes its work file, the file is the run's.
    if (!WaitFor(dir.path, "PROG.aux", 1)) return;
    kill(pid, SIGSTOP);
    std::error_code ec;
    fs::remove(dir.path / "PROG.aux", ec);
    fs::create_directory(dir.path / "PROG.aux", ec);
    WriteFile((dir.path / "PROG.aux" / "keep").string(), "x");
    replaced = !ec;
    kill(pid, SIGCONT);
  };
  ChildResult run = RunChild(dir.path, {"prog.orv"}, options);
  ASSERT_TRUE(replaced);
  ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
  EXPECT_EQ(WEXITSTATUS(run.waitStatus), 1);
  EXPECT_EQ(run.console, "pass 1\npass 2\npass 3\npass 4\nUnable to delete PROG.aux.\n");
  EXPECT_TRUE(fs::is_regular_file(dir.path / "PROG.lst"));
  const std::string log = ReadFile((dir.path / "PROG.log").string());
  const std::string failure = "\n    Unable to delete PROG.aux.\n";
  ASSERT_GE(log.size(), failure.size());
  EXPECT_EQ(log.substr(log.size() - failure.size()), failure);
}

// Two runs of one source started together, as make -j starts them for a rule
// with several targets: both succeed, one after the other, and every output
// is whole.
TEST(ChildRun, TwoRunsOfOneSourceAtOnce) {
  TempDir dir("orvik-child-");
  WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
  ChildResult first = RunChild(dir.path, {"prog.orv"});
  ASSERT_TRUE(WIFEXITED(first.waitStatus) && WEXITSTATUS(first.waitStatus) == 0) << first.console;
  const std::map<std::string, std::string> expected = Snapshot(dir.path);
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    ChildResult other;
    std::thread second([&] { other = RunChild(dir.path, {"prog.orv"}); });
    ChildResult one = RunChild(dir.path, {"prog.orv"});
    second.join();
    for (const ChildResult* r : {&one, &other}) {
      ASSERT_TRUE(WIFEXITED(r->waitStatus)) << "ended by signal " << WTERMSIG(r->waitStatus);
      EXPECT_EQ(WEXITSTATUS(r->waitStatus), 0) << r->console;
      EXPECT_EQ(r->console, "pass 1\npass 2\npass 3\npass 4\n");
    }
    EXPECT_TRUE(Snapshot(dir.path) == expected) << "an output is missing, cut or left over";
  }
}

// Holds the lock another run would hold on the work file `name` while alive.
struct HeldWorkFile {
  int fd = -1;
  explicit HeldWorkFile(const fs::path& name) {
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~HeldWorkFile() { Release(); }
  void Release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// A run that finds the work file held by a live run waits for it, saying so
// once when the wait passes a second, and then runs.
TEST(ChildRun, WaitsForALiveRunOfTheSameSource) {
  for (int heldMs : {300, 1600}) {
    SCOPED_TRACE(std::to_string(heldMs) + " ms");
    TempDir dir("orvik-child-");
    WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
    HeldWorkFile held(dir.path / "PROG.aux");
    ASSERT_GE(held.fd, 0);
    ChildOptions options;
    options.whileRunning = [&](pid_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
      // Still waiting: nothing of this run is there yet.
      EXPECT_FALSE(fs::exists(dir.path / "PROG.log"));
      EXPECT_FALSE(fs::exists(dir.path / "PROG.lst"));
      held.Release();
    };
    ChildResult run = RunChild(dir.path, {"prog.orv"}, options);
    ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
    EXPECT_EQ(WEXITSTATUS(run.waitStatus), 0) << run.console;
    const std::string waiting = heldMs > 1000 ? "Waiting for another run of prog.orv.\n" : "";
    EXPECT_EQ(run.console, waiting + "pass 1\npass 2\npass 3\npass 4\n");
    EXPECT_FALSE(fs::exists(dir.path / "PROG.aux"));
    EXPECT_TRUE(fs::is_regular_file(dir.path / "PROG.hex"));
  }
}

// Once a run holds the work file, the temporary files that a killed run left
// for its own outputs go; nothing else does, nor one a live run holds.
TEST(ChildRun, TemporaryFilesOfAKilledRunAreRemoved) {
  TempDir dir("orvik-child-");
  WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
  const std::vector<std::string> stale = {"PROG.lst.tmp0123abcd", "PROG.log.tmpffffffff", "PROG.bin.tmp00000000",
                                          "PROG.aux"};
  const std::vector<std::string> kept = {"PROG.lst.tmp0123ABCD", "PROG.lst.tmp0123abc", "PROG.lst.tmp0123abcde",
                                         "OTHER.lst.tmp0123abcd", "PROG.txt.tmp0123abcd", "PROG.lst.tmp"};
  for (const std::string& name : stale) WriteFile((dir.path / name).string(), "left by a killed run");
  for (const std::string& name : kept) WriteFile((dir.path / name).string(), "not the run's");
  // A temporary file that a live run holds is that run's.
  const fs::path live = dir.path / "PROG.h65.tmp12345678";
  WriteFile(live.string(), "a live run's");
  int liveFd = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(liveFd, LOCK_EX), 0);
  ChildResult run = RunChild(dir.path, {"prog.orv"});
  close(liveFd);
  ASSERT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 0) << run.console;
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir.path / name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(ReadFile((dir.path / name).string()), "not the run's") << name;
  EXPECT_EQ(ReadFile(live.string()), "a live run's");
}

// A failed expansion leaves no work file, not even a stale one; a live run's
// work file is that run's.
TEST(ChildRun, FailedExpansionLeavesNoWorkFile) {
  TempDir dir("orvik-child-");
  WriteFile((dir.path / "prog.orv").string(), "        .INCLUDE MISSING.INC\n        .END\n");
  WriteFile((dir.path / "PROG.aux").string(), "left by a killed run");
  ChildResult run = RunChild(dir.path, {"prog.orv"});
  ASSERT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 1) << run.console;
  EXPECT_EQ(run.console, "ERROR! Unable to open MISSING.INC.\n    Called from: prog.orv, line 1.\n");
  EXPECT_FALSE(fs::exists(dir.path / "PROG.aux"));

  HeldWorkFile held(dir.path / "PROG.aux");
  ASSERT_GE(held.fd, 0);
  run = RunChild(dir.path, {"prog.orv"});
  ASSERT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 1) << run.console;
  EXPECT_TRUE(fs::exists(dir.path / "PROG.aux"));
}

// The bound on the expanded source holds for the bytes as they are read: a
// file of 1 GiB or 4 GiB (sparse, of NUL bytes, one line) ends quickly with
// its message, having held no more than the bound (256 MiB) in memory.
TEST(ChildRun, HugeSourceEndsAtTheBound) {
  for (uintmax_t size : {uintmax_t{1} << 30, uintmax_t{4} << 30}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    TempDir dir("orvik-child-");
    WriteFile((dir.path / "prog.orv").string(), "");
    fs::resize_file(dir.path / "prog.orv", size);
    const auto start = std::chrono::steady_clock::now();
    ChildResult run = RunChild(dir.path, {"prog.orv"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(run.peakMemoryKb, 400L << 10);
    ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
    EXPECT_EQ(WEXITSTATUS(run.waitStatus), 1);
    EXPECT_EQ(run.console, "ERROR! Source too large after including prog.orv.\n");
    EXPECT_LT(took, std::chrono::seconds(20));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"prog.orv"});
  }
}

// Under any address-space limit from the least that lets the program start,
// a run ends with its result or with "ERROR! Not enough memory.": never an
// abort, and never a file left behind.
TEST(ChildRun, EveryAddressSpaceLimit) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  TempDir dir("orvik-child-");
  WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
  bool completed = false;
  for (rlim_t limit = rlim_t{512} << 10; limit < (rlim_t{64} << 20) && !completed; limit += rlim_t{16} << 10) {
    SCOPED_TRACE(std::to_string(limit) + " bytes of address space");
    ChildOptions options;
    options.addressSpaceLimit = limit;
    ChildResult run = RunChild(dir.path, {"prog.orv"}, options);
    std::map<std::string, std::string> files = Snapshot(dir.path);
    if (WIFSIGNALED(run.waitStatus)) {
      // The system could not start the program: it never reached its code.
      EXPECT_NE(WTERMSIG(run.waitStatus), SIGABRT) << run.console;
      EXPECT_EQ(run.console, "");
      EXPECT_EQ(files.size(), 1u);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(run.waitStatus));
    if (WEXITSTATUS(run.waitStatus) == 0) {
      completed = true;
      continue;
    }
    // 127: the C library could not set the program up before it started.
    if (WEXITSTATUS(run.waitStatus) == 127 && run.console.empty()) continue;
    EXPECT_EQ(WEXITSTATUS(run.waitStatus), 1);
    const std::string message = "ERROR! Not enough memory.\n";
    ASSERT_GE(run.console.size(), message.size()) << run.console;
    EXPECT_EQ(run.console.substr(run.console.size() - message.size()), message);
    for (const auto& f : files) EXPECT_TRUE(f.first == "prog.orv" || f.first == "PROG.log") << f.first << " was left";
  }
  EXPECT_TRUE(completed);
}

// An output that cannot take its place ends the run with status 1 and its
// message, in the log as well; the earlier file stays. A file that is a mount
// point cannot be renamed over (only root can make one).
TEST(ChildRun, AnOutputThatCannotTakeItsPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file over an output";
  TempDir dir("orvik-child-");
  WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
  WriteFile((dir.path / "PROG.h65").string(), "the earlier dump\n");
  WriteFile((dir.path / "mounted").string(), "what is mounted over it\n");
  if (mount((dir.path / "mounted").c_str(), (dir.path / "PROG.h65").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "a bind mount is not allowed here";
  ChildResult run = RunChild(dir.path, {"prog.orv"});
  umount((dir.path / "PROG.h65").c_str());
  ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
  EXPECT_EQ(WEXITSTATUS(run.waitStatus), 1);
  EXPECT_EQ(run.console, "pass 1\npass 2\npass 3\npass 4\nUnable to create PROG.h65.\n");
  std::map<std::string, std::string> files = Snapshot(dir.path);
  EXPECT_EQ(files["PROG.h65"], "the earlier dump\n");
  EXPECT_NE(files["PROG.log"].find("\n    Unable to create PROG.h65.\n"), std::string::npos);
  for (const auto& f : files) EXPECT_EQ(f.first.find(".tmp"), std::string::npos) << f.first;
  EXPECT_EQ(files.count("PROG.aux"), 0u);
}

// In a sticky folder, an earlier output that belongs to another user cannot be
// replaced: the run says so and ends with status 1 (only root can set it up).
TEST(ChildRun, EarlierOutputOfAnotherUserInAStickyFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users";
  TempDir dir("orvik-child-");
  const uid_t owner = 1;     // the earlier run's user
  const uid_t runner = 65534;  // this run's
  WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
  WriteFile((dir.path / "PROG.lst").string(), "the earlier listing\n");
  ASSERT_EQ(chown((dir.path / "PROG.lst").c_str(), owner, owner), 0);
  ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
  ChildOptions options;
  options.userId = runner;
  ChildResult run = RunChild(dir.path, {"prog.orv"}, options);
  ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
  EXPECT_EQ(WEXITSTATUS(run.waitStatus), 1) << run.console;
  EXPECT_EQ(run.console, "pass 1\npass 2\npass 3\npass 4\nUnable to create PROG.lst.\n");
  std::map<std::string, std::string> files = Snapshot(dir.path);
  EXPECT_EQ(files["PROG.lst"], "the earlier listing\n");
  EXPECT_NE(files["PROG.log"].find("\n    Unable to create PROG.lst.\n"), std::string::npos);
  for (const auto& f : files) EXPECT_EQ(f.first.find(".tmp"), std::string::npos) << f.first;
}

// Runs a shell command; true when it succeeds.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// The output of a shell command, or empty when it fails.
std::string CommandOutput(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char block[256];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
  if (pclose(pipe) != 0) return std::string();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A power loss a few seconds after a run: the disk image of an ext4 file
// system (default options) is copied while it is still mounted, as the disk
// would be found after the loss, repaired with e2fsck and read. Every output
// has its earlier or its new content, never none (only root can mount one).
TEST(ChildRun, PowerLossLeavesEveryOutputOldOrNew) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system image";
  if (!Shell("command -v mkfs.ext4 e2fsck losetup >/dev/null 2>&1"))
    GTEST_SKIP() << "needs mkfs.ext4, e2fsck and losetup";
  TempDir dir("orvik-power-");
  const fs::path image = dir.path / "disk.img";
  const fs::path copy = dir.path / "copy.img";
  const fs::path mounted = dir.path / "mnt";
  const fs::path expected1 = dir.path / "run1";
  const fs::path expected2 = dir.path / "run2";
  for (const fs::path& d : {mounted, expected1, expected2}) fs::create_directory(d);
  {
    std::ofstream(image, std::ios::binary).close();
  }
  fs::resize_file(image, 64 << 20);
  if (!Shell("mkfs.ext4 -q -F " + image.string() + " >/dev/null 2>&1"))
    GTEST_SKIP() << "mkfs.ext4 failed";
  const std::string device = CommandOutput("losetup -f --show " + image.string());
  if (device.empty()) GTEST_SKIP() << "no loop device";
  if (mount(device.c_str(), mounted.c_str(), "ext4", 0, nullptr) != 0) {
    Shell("losetup -d " + device);
    GTEST_SKIP() << "the image cannot be mounted here";
  }
  // A program whose outputs take a few MB.
  std::string program = "        .ORG $C000\n";
  for (int i = 0; i < 20000; ++i) program += "        LDA #" + std::to_string(i % 256) + "\n        STA $0200,X\n";
  program += "        .FILES INTHEX,MOTSREC,MOSHEX,XREF\n        .END\n";
  std::string changed = program;
  for (std::size_t at = changed.find("LDA #"); at != std::string::npos; at = changed.find("LDA #", at)) changed[at + 2] = 'X';
  WriteFile((expected1 / "prog.orv").string(), program);
  WriteFile((expected2 / "prog.orv").string(), changed);
  WriteFile((mounted / "prog.orv").string(), program);
  bool ran = true;
  for (const fs::path& d : {expected1, expected2, mounted}) {
    ChildResult run = RunChild(d, {"prog.orv"});
    ran = ran && WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 0;
  }
  sync();
  WriteFile((mounted / "prog.orv").string(), changed);
  sync();
  ChildResult second = RunChild(mounted, {"prog.orv"});
  ran = ran && WIFEXITED(second.waitStatus) && WEXITSTATUS(second.waitStatus) == 0;
  // The journal commits within five seconds; the copy is taken after that,
  // without unmounting.
  std::this_thread::sleep_for(std::chrono::seconds(7));
  fs::copy_file(image, copy);
  umount(mounted.c_str());
  Shell("losetup -d " + device);
  ASSERT_TRUE(ran) << "a run failed";

  // e2fsck replays the journal, as mounting after the loss would.
  Shell("e2fsck -fy " + copy.string() + " >/dev/null 2>&1");
  const std::string copyDevice = CommandOutput("losetup -f --show " + copy.string());
  ASSERT_FALSE(copyDevice.empty());
  ASSERT_EQ(mount(copyDevice.c_str(), mounted.c_str(), "ext4", MS_RDONLY, nullptr), 0);
  int renewed = 0;
  for (const auto& e : fs::directory_iterator(expected1)) {
    const std::string name = e.path().filename().string();
    if (name == "prog.orv") continue;
    const std::string found = ReadFile((mounted / name).string());
    const bool earlier = found == ReadFile(e.path().string());
    const bool later = found == ReadFile((expected2 / name).string());
    EXPECT_TRUE(earlier || later) << name << " has neither its earlier nor its new content (" << found.size()
                                  << " bytes)";
    if (later) ++renewed;
  }
  umount(mounted.c_str());
  Shell("losetup -d " + copyDevice);
  std::printf("%d outputs found with their new content, the others with their earlier one\n", renewed);
}

// make with the dependency file: a touched include makes it run Orvik again,
// and a deleted include, whose line is gone from the source too, does not
// stop it.
TEST(ChildRun, MakeFollowsTheDependencyFile) {
  const fs::path make = FindOnPath("make");
  if (make.empty()) GTEST_SKIP() << "make is not installed";
  TempDir dir("orvik-make-");
  WriteFile((dir.path / "prog.orv").string(), "        .ORG $C000\n        .INCLUDE DEFS.INC\n        LDA #VALUE\n        .END\n");
  WriteFile((dir.path / "DEFS.INC").string(), "VALUE   .EQU 7\n");
  WriteFile((dir.path / "Makefile").string(), std::string(".DELETE_ON_ERROR:\n"
                                                          "PROG.h65: prog.orv\n"
                                                          "\t") + ORVIK_BINARY +
                                                  " --depfile=PROG.d prog.orv > /dev/null\n"
                                                  "-include PROG.d\n");
  auto runMake = [&]() {
    return CommandOutput("cd " + dir.path.string() + " && " + make.string() + " -s --no-print-directory 2>&1 && echo made");
  };
  auto dumpTime = [&]() { return fs::last_write_time(dir.path / "PROG.h65"); };
  ASSERT_EQ(runMake(), "made");
  ASSERT_TRUE(fs::exists(dir.path / "PROG.d"));
  auto first = dumpTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(runMake(), "made");
  EXPECT_EQ(dumpTime(), first) << "make ran Orvik although nothing changed";
  // A touched include: Orvik runs again.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteFile((dir.path / "DEFS.INC").string(), "VALUE   .EQU 9\n");
  ASSERT_EQ(runMake(), "made");
  EXPECT_NE(dumpTime(), first) << "make did not run Orvik after the include changed";
  EXPECT_EQ(ReadFile((dir.path / "PROG.h65").string()), "C000 A9 09 ");
  // An include deleted, and its line with it: make goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fs::remove(dir.path / "DEFS.INC");
  WriteFile((dir.path / "prog.orv").string(), "        .ORG $C000\n        LDA #5\n        .END\n");
  ASSERT_EQ(runMake(), "made");
  EXPECT_EQ(ReadFile((dir.path / "PROG.h65").string()), "C000 A9 05 ");
}

// A work file of another user: while that user's run holds it this run
// waits, and one that run left is made anew (only root can set it up).
TEST(ChildRun, WorkFileOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users";
  TempDir dir("orvik-child-");
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  WriteFile((dir.path / "prog.orv").string(), kSmallProgram);
  const fs::path work = dir.path / "PROG.aux";
  ChildOptions options;
  options.userId = 65534;
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by a live run" : "left by a run that ended");
    for (const char* extension : {".log", ".lst", ".h6x", ".h65", ".hex", ".xrf"}) fs::remove(dir.path / ("PROG" + std::string(extension)));
    WriteFile(work.string(), "another user's work file");
    ASSERT_EQ(chown(work.c_str(), 1, 1), 0);
    ASSERT_EQ(chmod(work.c_str(), 0644), 0);
    HeldWorkFile lock(work);
    if (!held) lock.Release();
    ChildOptions o = options;
    o.whileRunning = [&](pid_t) {
      if (!held) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1300));
      EXPECT_FALSE(fs::exists(dir.path / "PROG.lst")) << "ran while the other run held its work file";
      lock.Release();
    };
    ChildResult run = RunChild(dir.path, {"prog.orv"}, o);
    ASSERT_TRUE(WIFEXITED(run.waitStatus)) << "ended by signal " << WTERMSIG(run.waitStatus);
    EXPECT_EQ(WEXITSTATUS(run.waitStatus), 0) << run.console;
    EXPECT_EQ(run.console, std::string(held ? "Waiting for another run of prog.orv.\n" : "") +
                               "pass 1\npass 2\npass 3\npass 4\n");
    EXPECT_FALSE(fs::exists(work));
  }
}

}  // namespace
