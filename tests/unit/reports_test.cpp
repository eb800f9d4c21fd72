// The reports change no object byte: every source assembled with and without
// the listing and report options gives the same raw object file, dump, hex
// files and ROM image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Every report option, with the listing switched off as well: CYCLES, XREF,
// STATS, CHKSUM, page size, line numbers and both sort orders.
const char kReportLines[] =
    "        .PRINT CYCLES,XREF,STATS,CHKSUM,COLS=40,ROWS=20,SRCLINES=N,SSORT=L,CSORT=A\n"
    "        .NOLIST\n";

const char* const kObjectFiles[] = {".h6x", ".h65", ".hex", ".mot", ".mos", ".bin"};

struct Source {
  std::string name;  // the fixture folder or the example
  fs::path tree;     // the sources
  std::string main;  // the main source in it
  std::string base;  // the base name of the outputs
};

std::vector<Source> Sources() {
  std::vector<Source> sources = {{"example", fs::path(ORVIK_SOURCE_DIR) / "examples", "monitor.orv", "MONITOR"}};
  for (const auto& entry : fs::directory_iterator(fs::path(ORVIK_SOURCE_DIR) / "tests" / "fixtures")) {
    // Fixtures that call the program in their own way are left out.
    if (!fs::exists(entry.path() / "src" / "prog.orv") || fs::exists(entry.path() / "args")) continue;
    sources.push_back({entry.path().filename().string(), entry.path() / "src", "prog.orv", "PROG"});
  }
  return sources;
}

TEST(Reports, ChangeNoObjectByte) {
  const fs::path root = fs::temp_directory_path() / ("orvik-reports-" + std::to_string(getpid()));
  int compared = 0;
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    fs::remove_all(root);
    const fs::path plain = root / "plain";
    const fs::path reports = root / "reports";
    for (const fs::path& dir : {plain, reports}) {
      fs::create_directories(dir);
      fs::copy(source.tree, dir, fs::copy_options::recursive);
    }
    const std::string main = (reports / source.main).string();
    WriteFile(main, kReportLines + ReadFile(main));
    RunOrvikIn(plain, {source.main});
    RunOrvikIn(reports, {source.main});
    if (!fs::exists(plain / (source.base + ".h6x"))) continue;  // a run that ended before pass 4
    ++compared;
    for (const char* extension : kObjectFiles) {
      const fs::path a = plain / (source.base + extension);
      const fs::path b = reports / (source.base + extension);
      ASSERT_EQ(fs::exists(a), fs::exists(b)) << extension;
      if (fs::exists(a)) {
        EXPECT_TRUE(ReadFile(a.string()) == ReadFile(b.string())) << extension << " differs";
      }
    }
  }
  fs::remove_all(root);
  EXPECT_GT(compared, 20) << "too few sources reached pass 4";
}

}  // namespace
