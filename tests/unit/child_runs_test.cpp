// The program run as a child process, as a shell or make runs it: signals from
// outside, a console that goes away, a file-size limit, a memory limit, a work
// file that cannot be deleted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

struct ChildOptions {
  rlim_t fileSizeLimit = RLIM_INFINITY;
  rlim_t addressSpaceLimit = RLIM_INFINITY;
  bool closedConsole = false;              // the console's reader is gone before the run writes
  std::function<void(pid_t)> whileRunning;  // called once the child has started
};

struct ChildResult {
  int waitStatus = -1;
  std::string console;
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
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) signal(s, SIG_DFL);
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
  waitpid(pid, &result.waitStatus, 0);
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

// Waits until `name` exists in `dir`, for at most 30 seconds.
bool WaitFor(const fs::path& dir, const char* name) {
  for (int i = 0; i < 30000; ++i) {
    if (fs::exists(dir / name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A run interrupted from outside removes its temporary files and its work
// file, leaves every file of the earlier run exactly as it was, and ends by
// the signal that interrupted it.
TEST(ChildRun, InterruptedRunLeavesTheEarlierFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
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
  for (const auto& f : files) EXPECT_EQ(f.first.find(".tmp"), std::string::npos) << f.first;
}

// Running out of memory ends the run with its message: no work file, no
// temporary file, the source untouched. (Not under the sanitizers, which
// reserve more address space than the limit allows.)
TEST(ChildRun, MemoryLimitEndsTheRunCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
#endif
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
    if (!WaitFor(dir.path, "PROG.aux")) return;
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
}

}  // namespace
