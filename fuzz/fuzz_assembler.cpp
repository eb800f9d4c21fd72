// libFuzzer target: one whole assembly run per input, in a fresh directory,
// then the same run reading every line afresh, compared with it;
// each run's buffers split between a block of its memory and the heap.
//
// The input is a source tree. Its bytes are cut at each line "#--FILE--" into
// the main source prog.orv and up to two included files INC1.INC and INC2.INC.
// When the main source names neither of them, lines that include them are put
// in front of it, so that included files are always read. A first line
// "#--OPTIONS-- ..." gives the run options that change what it reads or
// reports: -Ilib (the included files then lie in lib/, found through it),
// -DNAME=VALUE, --diagnostics=FORM, --strict[=LIST] and --warn[=LIST];
// other words are ignored.
//
// After the run the target checks what every run must keep, whatever the input:
//   - the exit status is 0 or 1;
//   - the work file PROG.aux is gone;
//   - the source files are unchanged, byte for byte;
//   - nothing but the sources and PROG.<known extension> is left (no
//     temporary file of an output either);
//   - with status 0, the log, the listing, the raw object file and the dump
//     exist, and the log reports no error (an error in any pass fails the run);
//   - the same run reading every line afresh (keeping no decoded line and no
//     token) gives the same status, console text, diagnostics and files,
//     byte for byte.
// A broken rule aborts, and libFuzzer keeps the input. The sanitizers the target
// is built with catch the rest.
//
// Every file the run writes is limited to kMaxFileSize bytes (RLIMIT_FSIZE,
// with SIGXFSZ ignored): a larger write fails as on a full disk, which the run
// must report with "Unable to create %s." and status 1. So a few lines that
// ask for a huge listing (PRINT ROWS=2147483647) or a tree of includes that
// expands without end stay fast and cannot fill the disk.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "line/run_state.h"

namespace {

// Inputs beyond this size are cut: each run must stay fast.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr rlim_t kMaxFileSize = 16 * 1024 * 1024;
constexpr char kMarker[] = "\n#--FILE--\n";
const char* const kIncludeNames[] = {"INC1.INC", "INC2.INC"};
const char* const kOutputNames[] = {"PROG.log", "PROG.lst", "PROG.h6x", "PROG.h65", "PROG.hex",
                                    "PROG.mot", "PROG.mos", "PROG.bin", "PROG.xrf"};

struct SourceFile {
  std::string name;
  std::string text;
};

constexpr char kOptionsMarker[] = "#--OPTIONS--";

// The options of the input's first line, taken off the input.
std::vector<std::string> TakeOptions(std::string& all, bool* includeFolder) {
  std::vector<std::string> options;
  *includeFolder = false;
  if (all.compare(0, sizeof kOptionsMarker - 1, kOptionsMarker) != 0) return options;
  std::size_t end = all.find('\n');
  std::string line = all.substr(sizeof kOptionsMarker - 1, end == std::string::npos ? std::string::npos : end - (sizeof kOptionsMarker - 1));
  all.erase(0, end == std::string::npos ? all.size() : end + 1);
  std::size_t at = 0;
  while (at < line.size() && options.size() < 8) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::size_t stop = line.find(' ', at);
    std::string word = line.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    at = stop == std::string::npos ? line.size() : stop;
    if (word == "-Ilib") {
      *includeFolder = true;
      options.push_back(word);
    } else if (word.compare(0, 2, "-D") == 0 || word.compare(0, 14, "--diagnostics=") == 0 ||
               word.compare(0, 8, "--strict") == 0 || word.compare(0, 6, "--warn") == 0) {
      options.push_back(word);
    }
  }
  return options;
}

std::string g_root;  // parent of the per-run directories
std::FILE* g_devNull = nullptr;
std::FILE* g_console = nullptr;  // what a run writes to the console
std::FILE* g_errors = nullptr;   // and its diagnostics
unsigned long g_runNumber = 0;

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "orvik_fuzz: invariant broken: %s %s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

bool ReadFile(const std::string& name, std::string& data) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  data.clear();
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) data.append(block, n);
  std::fclose(f);
  return true;
}

void WriteFile(const std::string& name, const std::string& data) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) Fail("cannot write the source", name);
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size()) Fail("short write", name);
  std::fclose(f);
}

bool IsRegularFile(const std::string& name) {
  struct stat info;
  return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Removes a directory tree (the run may leave subdirectories only if it
// created them, which it must not; they are removed all the same).
void RemoveTree(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir != nullptr) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string child = path + "/" + name;
      struct stat info;
      if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        RemoveTree(child);
      } else {
        unlink(child.c_str());
      }
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The pseudo-files of /proc and /sys are regular files that can block or
// change from one read to the next; an include of one is not a property of
// the assembler under test. (Devices and pipes the assembler refuses itself.)
bool NamesPseudoFiles(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded.find("/PROC") != std::string::npos || folded.find("/SYS") != std::string::npos;
}

std::vector<SourceFile> SplitInput(const uint8_t* data, std::size_t size, std::vector<std::string>* options) {
  std::string all(reinterpret_cast<const char*>(data), size);
  bool includeFolder = false;
  *options = TakeOptions(all, &includeFolder);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 2) {
    std::size_t at = all.find(kMarker, start);
    if (at == std::string::npos) break;
    parts.push_back(all.substr(start, at + 1 - start));  // keeps the line end before the marker
    start = at + sizeof kMarker - 1;
  }
  parts.push_back(all.substr(start));

  std::vector<SourceFile> files;
  std::string main = parts[0];
  std::string prefix;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const char* name = kIncludeNames[i - 1];
    std::string folded = main;
    for (char& c : folded) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (folded.find(name) == std::string::npos) prefix += std::string(" .INCLUDE ") + name + "\n";
    files.push_back({includeFolder ? std::string("lib/") + name : std::string(name), parts[i]});
  }
  files.insert(files.begin(), {"prog.orv", prefix + main});
  return files;
}

// The whole text of a stream the run wrote, from its start.
std::string StreamText(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  return text;
}

void EmptyStream(std::FILE* f) {
  std::fflush(f);
  if (ftruncate(fileno(f), 0) != 0) Fail("ftruncate", "");
  std::rewind(f);
}

// What one run gave: its status, its console and diagnostics, and every file
// it left, by name.
struct RunResult {
  int status = 0;
  std::string console;
  std::string errors;
  std::vector<std::pair<std::string, std::string>> files;
};

// One run in a fresh directory `dir`, checked against every rule above; the
// directory is removed after. With `afresh`, the run reads every line of the
// program afresh, keeping no decoded line and no token.
RunResult RunOnce(const std::string& dir, const std::vector<SourceFile>& files, const std::vector<const char*>& argv,
                  std::size_t size, bool afresh) {
  if (mkdir(dir.c_str(), 0700) != 0) Fail("cannot create", dir);
  char previous[4096];
  if (getcwd(previous, sizeof previous) == nullptr) Fail("getcwd", "");
  if (chdir(dir.c_str()) != 0) Fail("cannot enter", dir);

  for (const SourceFile& f : files) {
    if (f.name.compare(0, 4, "lib/") == 0 && mkdir("lib", 0700) != 0 && errno != EEXIST) Fail("cannot create", "lib");
    WriteFile(f.name, f.text);
  }

  EmptyStream(g_console);
  EmptyStream(g_errors);
  // Sources this small get no block of the run's memory; one is made here,
  // of a size that follows the input, so that the run's buffers lie partly
  // in it and partly on the heap, as in a large run whose estimates fall short.
  RunResult result;
  {
    AssemblyState state;
    state.program.afresh = afresh;
    const std::size_t blockSize = 64 + size * 3 % (256 * 1024);
    if (!MakeRunBlock(state.shared.runMemory, blockSize)) Fail("no block of the run's memory", std::to_string(blockSize));
    OutAttach(state.shared.console, g_console);
    state.shared.errorStream = g_errors;
    result.status = RunAssembler(state, static_cast<int>(argv.size()), argv.data(), g_devNull);
    OutClose(state.shared.console);
    OutClose(state.shared.diagnostics);
  }
  result.console = StreamText(g_console);
  result.errors = StreamText(g_errors);
  const int status = result.status;

  if (status != 0 && status != 1) Fail("exit status", std::to_string(status));
  if (access("PROG.aux", F_OK) == 0) Fail("work file left:", "PROG.aux");
  for (const SourceFile& f : files) {
    std::string now;
    if (!ReadFile(f.name, now)) Fail("source removed:", f.name);
    if (now != f.text) Fail("source changed:", f.name);
  }
  std::vector<std::string> names = ListDirectory(".");
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    bool known = false;
    for (const SourceFile& f : files) known = known || name == f.name;
    for (const char* out : kOutputNames) known = known || name == out;
    if (name == "lib" && files.size() > 1 && files[1].name.compare(0, 4, "lib/") == 0) {
      for (const std::string& inside : ListDirectory("lib")) {
        bool source = false;
        for (const SourceFile& f : files) source = source || "lib/" + inside == f.name;
        if (!source) Fail("unexpected file left:", "lib/" + inside);
      }
      continue;
    }
    if (!known) Fail("unexpected file left:", name);
    if (!IsRegularFile(name)) Fail("not a regular file:", name);
    std::string text;
    if (!ReadFile(name, text)) Fail("cannot read", name);
    result.files.emplace_back(name, text);
  }
  if (status == 0) {
    for (const char* out : {"PROG.log", "PROG.lst", "PROG.h6x", "PROG.h65"}) {
      if (!IsRegularFile(out)) Fail("completed run without", out);
    }
    std::string log;
    if (ReadFile("PROG.log", log) && log.find("\n    ERROR! ") != std::string::npos)
      Fail("status 0 after an error in", "PROG.log");
  }

  if (chdir(previous) != 0) Fail("cannot leave", dir);
  RemoveTree(dir);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SOURCE_DATE_EPOCH", "1735689600", 1);
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  std::string pattern = base + "/orvik-fuzz-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) Fail("cannot create the work root", pattern);
  g_root = buffer.data();
  // The root goes at a normal exit; after an abort the run's directory stays for a look.
  std::atexit([] { RemoveTree(g_root); });
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) Fail("getrlimit", "");
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kMaxFileSize) {
    limit.rlim_cur = kMaxFileSize;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) Fail("setrlimit", "");
  }
  g_devNull = std::fopen("/dev/null", "w+");
  if (g_devNull == nullptr) Fail("cannot open", "/dev/null");
  g_console = std::tmpfile();
  g_errors = std::tmpfile();
  if (g_console == nullptr || g_errors == nullptr) Fail("cannot create", "the console's files");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // libFuzzer installs its own SIGXFSZ handler after the initialisation; a
  // write beyond the file size limit must fail instead of ending the process.
  static bool xfszIgnored = false;
  if (!xfszIgnored) {
    std::signal(SIGXFSZ, SIG_IGN);
    xfszIgnored = true;
  }
  if (size > kMaxInput) size = kMaxInput;
  std::vector<std::string> options;
  std::vector<SourceFile> files = SplitInput(data, size, &options);
  for (const SourceFile& f : files) {
    if (NamesPseudoFiles(f.text)) return -1;  // not added to the corpus
  }

  std::vector<const char*> argv = {"orvik"};
  for (const std::string& o : options) argv.push_back(o.c_str());
  argv.push_back("prog.orv");
  ++g_runNumber;
  const RunResult kept = RunOnce(g_root + "/run" + std::to_string(g_runNumber), files, argv, size, false);
  // The same run reading every line afresh gives the same bytes everywhere.
  const RunResult afresh = RunOnce(g_root + "/afresh" + std::to_string(g_runNumber), files, argv, size, true);
  if (afresh.status != kept.status) Fail("read afresh, another status:", std::to_string(afresh.status));
  if (afresh.console != kept.console) Fail("read afresh, another console text", "");
  if (afresh.errors != kept.errors) Fail("read afresh, other diagnostics", "");
  if (afresh.files.size() != kept.files.size()) Fail("read afresh, other files", "");
  for (std::size_t i = 0; i < kept.files.size(); ++i) {
    if (afresh.files[i].first != kept.files[i].first) Fail("read afresh, another file:", afresh.files[i].first);
    if (afresh.files[i].second != kept.files[i].second) Fail("read afresh, other bytes in", kept.files[i].first);
  }
  return 0;
}
