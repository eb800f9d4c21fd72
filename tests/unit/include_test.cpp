#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "captured_output.h"
#include "common/outfile.h"
#include "source/include.h"
#include "line/run_state.h"

namespace fs = std::filesystem;

namespace {

// Runs the expansion of `main` in a scratch directory holding `files`.
class Expansion : public ::testing::Test {
 protected:
  // The process id in the directory name keeps test processes running at the same time apart, and
  // the first remove_all clears leftovers under a reused id. The working directory is saved before
  // it changes, because the tests use bare file names that must resolve inside the scratch
  // directory.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvik-include-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    before_ = fs::current_path();
    fs::current_path(dir_);
    state_ = std::make_unique<AssemblyState>();
    CaptureOutput(state_->shared.console);
  }
  // Leaves the scratch directory before deleting it, since the working directory belongs to the
  // whole process and would otherwise point at a removed path in the next test.
  void TearDown() override {
    fs::current_path(before_);
    fs::remove_all(dir_);
  }
  // Binary mode keeps CR LF, NUL and Ctrl-Z bytes exactly as given. The temporary stream closes at
  // the end of the statement, so the file is complete before an expansion reads it.
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // Starts with an empty work file each time, so WorkText shows only the latest run. The shared
  // state carries over between calls; a test that wants it fresh replaces state_ itself.
  ExpandResult Expand(const std::string& main) {
    work_ = WorkFile{};
    return ExpandIncludes(state_->shared, main, main, 0, work_);
  }
  std::string WorkText() const {
    OutFile out;
    CaptureOutput(out);
    WriteWorkText(out, work_);
    return CapturedText(out);
  }
  // Reads back the console, so it depends on CaptureOutput having been applied to the current
  // state_. A test that replaces state_ must capture again before calling this.
  std::string Report(const ExpandResult& r) {
    ReportExpandFailure(state_->shared, r);
    return CapturedText(state_->shared.console);
  }

  fs::path dir_, before_;
  std::unique_ptr<AssemblyState> state_;
  WorkFile work_;
};

// A main file that ends without a line end keeps it missing in the work text.
TEST_F(Expansion, MainFileTagsAndMissingLastLineEnd) {
  Write("main.orv", "; one\n  NOP\n  .END");
  ASSERT_EQ(Expand("main.orv").failure, EXPAND_OK);
  EXPECT_EQ(WorkText(), " 000001 ; one\n 000002   NOP\n 000003   .END");
}

TEST_F(Expansion, LongLinesStayWhole) {
  const std::string comment = "; " + std::string(300, 'x') + "\n";
  Write("main.orv", comment + "  NOP\n");
  ASSERT_EQ(Expand("main.orv").failure, EXPAND_OK);
  EXPECT_EQ(WorkText(), " 000001 " + comment + " 000002   NOP\n");
}

// The name is folded to upper case before opening: "defs.inc" in the source finds DEFS.INC on
// disk, even where file names are case-sensitive.
TEST_F(Expansion, IncludedLinesFollowTheirIncludeLine) {
  Write("main.orv", "  .INCLUDE defs.inc\nSTART NOP\n");
  Write("DEFS.INC", "ONE .EQU 1\n");
  ASSERT_EQ(Expand("main.orv").failure, EXPAND_OK);
  EXPECT_EQ(WorkText(), " 000001   .INCLUDE defs.inc\ni100001 ONE .EQU 1\n 000002 START NOP\n");
}

TEST_F(Expansion, NestingAndRestartedNumbering) {
  Write("main.orv", "  .INCLUDE A.INC\n  .INCLUDE B.INC\n  NOP\n");
  Write("A.INC", "; a1\n  .include c.inc ; against nothing\n; a3\n");
  Write("C.INC", "; c1\n");
  Write("B.INC", "; b1\n; b2\n");
  ASSERT_EQ(Expand("main.orv").failure, EXPAND_OK);
  EXPECT_EQ(WorkText(),
            " 000001   .INCLUDE A.INC\n"
            "i100001 ; a1\n"
            "i100002   .include c.inc ; against nothing\n"
            "i200001 ; c1\n"
            "i100003 ; a3\n"
            " 000002   .INCLUDE B.INC\n"
            "i100001 ; b1\n"
            "i100002 ; b2\n"
            " 000003   NOP\n");
  // There is one name slot per level. B.INC has replaced A.INC at level 1, while C.INC stays at
  // level 2 because returning from an include does not clear its slot.
  EXPECT_EQ(state_->shared.levelFileNames[0], "main.orv");
  EXPECT_EQ(state_->shared.levelFileNames[1], "B.INC");
  EXPECT_EQ(state_->shared.levelFileNames[2], "C.INC");
}

TEST_F(Expansion, DetectionRules) {
  // ".INCLUDE" counts anywhere outside a comment, also inside quotes (when written
  // in upper case, since quotes keep their case) and inside a longer word;
  // the name runs to the next blank, so a quote or ';' against it belongs to it.
  const std::map<std::string, std::string> lines = {
      {"LBL.INCLUDE A.INC\n", "A.INC"},
      {"  .BYTE \".INCLUDE Q.INC\"\n", "Q.INC\""},
      {"  .includex foo\n", "X"},
      {"  .include\tdefs.inc;xyz\n", "DEFS.INC;XYZ"},
      {"  .include    tail.inc", "TAIL.INC"},
  };
  // None of the named files exist, so the open failure reveals which name was extracted. In
  // ".includex foo" the name starts right after the directive's letters, giving "X" and not "FOO".
  for (const auto& [line, name] : lines) {
    Write("main.orv", line);
    ExpandResult r = Expand("main.orv");
    EXPECT_EQ(r.failure, EXPAND_OPEN_FAILED) << line;
    EXPECT_EQ(r.level, 1) << line;
    EXPECT_EQ(r.name, name) << line;
  }
  // These lines must not be taken as includes: if one were, opening its absent file would fail and
  // the result would not be EXPAND_OK.
  for (const char* line : {"; .INCLUDE A.INC\n", "  NOP ; .INCLUDE A.INC\n", "  .BYTE '.include q'\n"}) {
    Write("main.orv", line);
    EXPECT_EQ(Expand("main.orv").failure, EXPAND_OK) << line;
  }
}

// Without the added line end, the next main-file tag would run on directly after "ONE .EQU 1".
TEST_F(Expansion, IncludedLastLineGetsItsLineEnd) {
  Write("main.orv", "  .INCLUDE DEFS.INC\n  NOP\n");
  Write("DEFS.INC", "ONE .EQU 1");
  ASSERT_EQ(Expand("main.orv").failure, EXPAND_OK);
  EXPECT_EQ(WorkText(), " 000001   .INCLUDE DEFS.INC\ni100001 ONE .EQU 1\n 000002   NOP\n");
}

TEST_F(Expansion, CrLfAndCtrlZ) {
  Write("main.orv", "  .INCLUDE DEFS.INC\r\n  NOP\x1a  JUNK\r\n  MORE\r\n");
  Write("DEFS.INC", "ONE .EQU 1\r\n\x1aTWO .EQU 2\r\n");
  ASSERT_EQ(Expand("main.orv").failure, EXPAND_OK);
  EXPECT_EQ(WorkText(), " 000001   .INCLUDE DEFS.INC\ni100001 ONE .EQU 1\n 000002   NOP");
}

// The reader looks for NUL and Ctrl-Z bytes block by block: one far into a
// large file, or on a line that spans two blocks, still ends its line or the file.
TEST_F(Expansion, NulAndCtrlZFarIntoALargeFile) {
  const std::string filler = std::string(100, ' ') + "NOP\n";  // 104 bytes a line
  std::string text;
  std::string expected;
  for (int i = 1; i <= 1000; ++i) {
    text += filler;
    char tag[16];
    std::snprintf(tag, sizeof tag, " %06d ", i);
    expected += tag + filler;
  }
  // Line 1001 straddles the end of the second 64 KiB block; its NUL lies in
  // the third, and so does the Ctrl-Z two lines later.
  const std::size_t toBoundary = 2 * 65536 - text.size();
  std::string spanning = std::string(toBoundary - 10, 'A') + std::string(20, 'B') + '\0' + "LOST\n";
  text += spanning;
  expected += " 001001 " + std::string(toBoundary - 10, 'A') + std::string(20, 'B') + "\n";
  text += "  LAST\x1a  NEVER\n  READ\n";
  expected += " 001002   LAST";
  Write("main.orv", text);
  ASSERT_EQ(Expand("main.orv").failure, EXPAND_OK);
  EXPECT_EQ(WorkText(), expected);
}

TEST_F(Expansion, MissingIncludeReport) {
  Write("main.orv", "; 1\n  .INCLUDE A.INC\n  .END\n");
  Write("A.INC", "; a1\n; a2\n  .include gone.inc\n; a4\n");
  ExpandResult r = Expand("main.orv");
  EXPECT_EQ(r.failure, EXPAND_OPEN_FAILED);
  // The level is that of the file that could not be opened, one deeper than A.INC, which the
  // report names as the caller.
  EXPECT_EQ(r.level, 2);
  EXPECT_EQ(Report(r), "ERROR! Unable to open GONE.INC.\n    Called from: A.INC, line 3.\n");
  // The work file holds the lines written up to the failing include line.
  EXPECT_EQ(WorkText(), " 000001 ; 1\n 000002   .INCLUDE A.INC\ni100001 ; a1\ni100002 ; a2\ni100003   .include gone.inc\n");
}

TEST_F(Expansion, NestingBeyondNineIsRefused) {
  Write("main.orv", "  .INCLUDE L1.INC\n");
  for (int k = 1; k <= 9; ++k) {
    Write("L" + std::to_string(k) + ".INC", "; level " + std::to_string(k) + "\n  .INCLUDE L" +
                                                std::to_string(k + 1) + ".INC\n");
  }
  // L10.INC exists, so the refusal can only come from the depth and not from a failed open.
  Write("L10.INC", "  NOP\n");
  ExpandResult r = Expand("main.orv");
  EXPECT_EQ(r.failure, EXPAND_TOO_DEEP);
  EXPECT_EQ(Report(r), "ERROR! Include files nested too deeply: L10.INC.\n    Called from: L9.INC, line 2.\n");

  // Nine levels are fine.
  Write("L9.INC", "  NOP\n");
  state_ = std::make_unique<AssemblyState>();
  ASSERT_EQ(Expand("main.orv").failure, EXPAND_OK);
  EXPECT_NE(WorkText().find("i900001   NOP\n"), std::string::npos);
}

// The limit is 99999 lines per file, the most that the five digits of an included line's tag can
// hold. The main file has the same limit, although its tag has six digits.
TEST_F(Expansion, TooManyLines) {
  std::string lines;
  for (int i = 0; i < 99999; ++i) lines += ";\n";
  Write("FULL.INC", lines);
  Write("main.orv", "  .INCLUDE FULL.INC\n");
  ExpandResult r = Expand("main.orv");
  ASSERT_EQ(r.failure, EXPAND_OK);
  EXPECT_NE(WorkText().find("i199999 ;\n"), std::string::npos);

  Write("FULL.INC", lines + ";\n");
  r = Expand("main.orv");
  EXPECT_EQ(r.failure, EXPAND_TOO_MANY_LINES);
  EXPECT_EQ(WorkText().find("i100000"), std::string::npos);  // line 100000 is never written
  EXPECT_EQ(Report(r), "ERROR! Too many lines in FULL.INC.\n    Called from: main.orv, line 1.\n");

  // For the main file there is no including line to name.
  Write("big.orv", lines + ";\n");
  state_ = std::make_unique<AssemblyState>();
  CaptureOutput(state_->shared.console);
  r = Expand("big.orv");
  EXPECT_EQ(r.failure, EXPAND_TOO_MANY_LINES);
  EXPECT_EQ(Report(r), "ERROR! Too many lines in big.orv.\n");
}

TEST(RecordIncludeName, NameUpToTheNextBlank) {
  auto state = std::make_unique<AssemblyState>();
  // The name goes into the slot one level below the including file, so level 1 writes slot 2 and
  // leaves slot 1 untouched. Leading blanks are skipped, and the end of the text ends a name just
  // as a blank does.
  state->shared.includeLevel = 1;
  RecordIncludeName(state->shared, "  DEFS.INC ; X\n");
  EXPECT_EQ(state->shared.levelFileNames[2], "DEFS.INC");
  RecordIncludeName(state->shared, " LAST.INC");
  EXPECT_EQ(state->shared.levelFileNames[2], "LAST.INC");
  EXPECT_EQ(state->shared.levelFileNames[1], "");
}

}  // namespace
