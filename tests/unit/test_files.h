// Helpers shared by the tests that run the assembler on real files: reading and writing files, running it in a directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "driver/driver.h"
#include "line/run_state.h"

// The whole file, byte for byte; "<missing>" when it cannot be opened, so that
// a missing file never passes for an empty one.
inline std::string ReadFile(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A new, empty directory in the system's temporary directory, named after
// `prefix`, removed with everything in it when the test is over (after its
// permissions are given back, so that a test may take them away).
struct TempDir {
  std::filesystem::path path;

  explicit TempDir(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(random()));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) path = candidate;
    }
  }
  ~TempDir() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The name of `file` in the directory.
  std::string File(const std::string& file) const { return (path / file).string(); }
  // The names of the directory's entries, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The executable `tool` on PATH, or an empty path.
inline std::filesystem::path FindOnPath(const std::string& tool) {
  namespace fs = std::filesystem;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::istringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    fs::path candidate = fs::path(dir) / tool;
    std::error_code ec;
    fs::file_status st = fs::status(candidate, ec);
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (!ec && fs::is_regular_file(st) && (st.permissions() & exec) != fs::perms::none) return candidate;
  }
  return {};
}

// The time stamp every run of the tests shows: Wed Jan 01 00:00:00 2025 UTC.
inline constexpr const char* kTestEpoch = "1735689600";

inline void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

struct OrvikRun {
  int status = -1;
  std::string console;
  std::string errors;  // what --diagnostics wrote to standard error
};

// Runs the assembler in process, in `dir`, with `args` after the program name
// and `input` on standard input (for the prompt); SOURCE_DATE_EPOCH is set to
// `epoch`. Returns the exit status and everything written to the console.
// With `afresh`, the run reads every line of the program afresh, keeping no
// decoded line and no token.
inline OrvikRun RunOrvikIn(const std::filesystem::path& dir, const std::vector<std::string>& args,
                           const std::string& input = std::string(), const char* epoch = kTestEpoch,
                           bool afresh = false) {
  namespace fs = std::filesystem;
  std::vector<const char*> argv = {"orvik"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  // Both streams go to files beside the directory, so that they are not in it.
  const std::string inName = dir.string() + ".stdin";
  const std::string consoleName = dir.string() + ".console";
  const std::string errorsName = dir.string() + ".errors";
  std::FILE* in = std::fopen(inName.c_str(), "w+b");
  std::FILE* console = std::fopen(consoleName.c_str(), "w+b");
  std::FILE* errors = std::fopen(errorsName.c_str(), "w+b");
  OrvikRun run;
  if (in == nullptr || console == nullptr || errors == nullptr) {
    ADD_FAILURE() << "cannot create " << inName << ", " << consoleName << " or " << errorsName;
    if (in != nullptr) std::fclose(in);
    if (console != nullptr) std::fclose(console);
    if (errors != nullptr) std::fclose(errors);
    return run;
  }
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  SetEnvironment("SOURCE_DATE_EPOCH", epoch);
  if (afresh) {
    auto state = std::make_unique<AssemblyState>();
    state->program.afresh = true;
    OutAttach(state->shared.console, console);
    state->shared.errorStream = errors;
    run.status = RunAssembler(*state, static_cast<int>(argv.size()), argv.data(), in);
    OutClose(state->shared.console);
    OutClose(state->shared.diagnostics);
  } else {
    run.status = RunOrvikWithErrors(static_cast<int>(argv.size()), argv.data(), in, console, errors);
  }
  SetEnvironment("SOURCE_DATE_EPOCH", kTestEpoch);
  fs::current_path(before);
  std::rewind(console);
  char block[65536];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, console)) > 0) run.console.append(block, n);
  std::fclose(console);
  std::rewind(errors);
  while ((n = std::fread(block, 1, sizeof block, errors)) > 0) run.errors.append(block, n);
  std::fclose(errors);
  std::remove(errorsName.c_str());
  std::fclose(in);
  std::remove(consoleName.c_str());
  std::remove(inName.c_str());
  return run;
}
