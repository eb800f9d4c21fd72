// End-to-end fixtures: each folder under tests/fixtures is one run of the assembler.
//
//   args          arguments after the program name, one per line (default: prog.orv)
//   stdin         optional text for the file-name prompt
//   src/          the files the run starts with (sources and includes)
//   expect/console, expect/status, expect/files (every file left, one per line)
//   expect/stderr what the run writes to standard error (--diagnostics); none when absent
//   expect/<name> the expected contents of an output file, byte for byte
//                 (expect/<dir>/<name> for a file written in a subdirectory)
//
// With ORVIK_FIXTURE_ACTUAL=DIR set, the actual files of each run are copied to
// DIR/<case>/ for review.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "unit/test_files.h"

namespace fs = std::filesystem;

namespace {

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return getpid();
#endif
}

std::string ReadFile(const fs::path& path) {  // a missing file reads as empty
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ORVIK_FIXTURE_DIR)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(entry.path(), root).generic_string();
    files.push_back(entry.is_directory() ? rel + "/" : rel);
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, OutputsMatch) {
  const fs::path dir = fs::path(ORVIK_FIXTURE_DIR) / GetParam();
  const fs::path expect = dir / "expect";
  ASSERT_TRUE(fs::exists(expect / "status")) << "fixture without expect/status";

  fs::path work = fs::temp_directory_path() / ("orvik-fixture-" + GetParam() + "-" + std::to_string(ProcessId()));
  fs::remove_all(work);
  fs::create_directories(work);
  if (fs::exists(dir / "src")) fs::copy(dir / "src", work, fs::copy_options::recursive);

  std::vector<std::string> args;
  if (fs::exists(dir / "args")) {
    for (const std::string& a : Lines(ReadFile(dir / "args"))) args.push_back(a);
  } else {
    args.push_back("prog.orv");
  }
  const std::string input = fs::exists(dir / "stdin") ? ReadFile(dir / "stdin") : std::string();
  OrvikRun run = RunOrvikIn(work, args, input);
  const int status = run.status;
  const std::string& consoleText = run.console;

  if (const char* actual = std::getenv("ORVIK_FIXTURE_ACTUAL")) {
    fs::path out = fs::path(actual) / GetParam();
    fs::remove_all(out);
    fs::create_directories(out);
    fs::copy(work, out, fs::copy_options::recursive);
    std::ofstream(out / "console", std::ios::binary) << consoleText;
    std::ofstream(out / "stderr", std::ios::binary) << run.errors;
    std::ofstream(out / "status") << status << "\n";
  }

  EXPECT_EQ(std::to_string(status) + "\n", ReadFile(expect / "status"));
  EXPECT_EQ(consoleText, ReadFile(expect / "console"));
  EXPECT_EQ(run.errors, ReadFile(expect / "stderr"));
  std::vector<std::string> left = FilesUnder(work);
  EXPECT_EQ(left, Lines(ReadFile(expect / "files")));
  // Expected files may stand in subfolders of expect/ for outputs written
  // next to a source in a subdirectory.
  for (const auto& entry : fs::recursive_directory_iterator(expect)) {
    if (entry.is_directory()) continue;
    std::string name = fs::relative(entry.path(), expect).generic_string();
    if (name == "console" || name == "status" || name == "files" || name == "stderr") continue;
    ASSERT_TRUE(fs::is_regular_file(work / name)) << name << " was not written";
    EXPECT_EQ(ReadFile(work / name), ReadFile(entry.path())) << "contents of " << name;
  }
  fs::remove_all(work);
}

// Each case is named after its folder, with every character that a test name
// cannot hold (such as '-') made '_'.
INSTANTIATE_TEST_SUITE_P(Cases, Fixture, ::testing::ValuesIn(FixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
