// The one-line diagnostics of --diagnostics, read as the tools that use them
// read them: each gnu line by the pattern of VS Code's $gcc problem matcher,
// each json line by a JSON parser, and each place opened where it points.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

// Errors in the main file, in a file included two levels down, and a branch
// out of range (pass 4).
void WriteSources(const TempDir& dir) {
  std::filesystem::create_directories(dir.path / "LIB");
  WriteFile(dir.File("prog.orv"),
            "        .ORG $C000\n        .INCLUDE UTIL.INC\n        JSR PRINTIT\n        LDA MISSING+1\n        .END\n");
  WriteFile(dir.File("UTIL.INC"), "        .INCLUDE LIB/PRINT.INC\nUTIL    NOP\n");
  WriteFile(dir.File("LIB/PRINT.INC"), "PRINT   LDA #1\n        LDA UNDEF,X\n        RTS\n");
}

// Line `n` (from 1) of a file.
std::string LineOf(const std::string& path, int n) {
  std::vector<std::string> lines = Lines(ReadFile(path));
  return n >= 1 && static_cast<std::size_t>(n) <= lines.size() ? lines[static_cast<std::size_t>(n) - 1] : "";
}

TEST(DiagnosticsForms, GnuLinesReadAsVsCodeReadsThem) {
  TempDir dir("orvik-diag-");
  WriteSources(dir);
  OrvikRun run = RunOrvikIn(dir.path, {"--diagnostics=gnu", "prog.orv"});
  EXPECT_EQ(run.status, 1);
  // VS Code's $gcc problem matcher.
  const std::regex gcc(R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)");
  int errors = 0;
  for (const std::string& line : Lines(run.errors)) {
    std::smatch m;
    if (line.find(": note: ") != std::string::npos) continue;
    ASSERT_TRUE(std::regex_match(line, m, gcc)) << line;
    ++errors;
    // The place opens as it stands, and holds the name the message gives.
    const std::string file = m[1];
    const int number = std::stoi(m[2]);
    const std::string text = LineOf(dir.File(file), number);
    ASSERT_FALSE(text.empty()) << line;
    const std::string message = m[5];
    const std::string name = message.substr(message.find(": ") + 2);
    ASSERT_FALSE(m[3].str().empty()) << line;
    EXPECT_EQ(text.substr(static_cast<std::size_t>(std::stoi(m[3])) - 1, name.size()), name) << line;
  }
  EXPECT_EQ(errors, 3) << run.errors;
  EXPECT_EQ(Lines(run.errors),
            (std::vector<std::string>{"LIB/PRINT.INC:2:13: error: Symbol not found: UNDEF",
                                      "UTIL.INC:1: note: included from here", "prog.orv:2: note: included from here",
                                      "prog.orv:3:13: error: Symbol not found: PRINTIT",
                                      "prog.orv:4:13: error: Symbol not found: MISSING"}));
}

TEST(DiagnosticsForms, JsonLinesParse) {
  TempDir dir("orvik-diag-");
  WriteSources(dir);
  OrvikRun run = RunOrvikIn(dir.path, {"--diagnostics=json", "prog.orv"});
  ASSERT_EQ(Lines(run.errors).size(), 5u) << run.errors;
  const std::filesystem::path python = FindOnPath("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed: the JSON lines are not parsed";
  WriteFile(dir.File("lines.json"), run.errors);
  WriteFile(dir.File("check.py"),
            "import json, sys\n"
            "for text in open(sys.argv[1]):\n"
            "    d = json.loads(text)\n"
            "    assert set(d) == {'file', 'line', 'column', 'severity', 'code', 'message'}, d\n"
            "    assert d['severity'] in ('error', 'warning', 'note'), d\n"
            "    if d['severity'] == 'error':\n"
            "        line = open(d['file']).read().split('\\n')[d['line'] - 1]\n"
            "        name = d['message'].split(': ')[1]\n"
            "        assert line[d['column'] - 1:].startswith(name), (d, line)\n"
            "        assert d['code'] == 'ERR_SYMBOL_NOT_FOUND', d\n");
  const std::string command =
      "cd " + dir.path.string() + " && " + python.string() + " check.py lines.json";
  EXPECT_EQ(std::system(command.c_str()), 0) << run.errors;
}

TEST(DiagnosticsForms, GithubCommandsEscapeTheirText) {
  TempDir dir("orvik-diag-");
  // A file name with a comma and a colon, which a property must escape.
  WriteFile(dir.File("prog.orv"), "        .ORG $C000\n        .INCLUDE A,B:C.INC\n        .END\n");
  WriteFile(dir.File("A,B:C.INC"), "        JMP NOWHERE\n");
  OrvikRun run = RunOrvikIn(dir.path, {"--diagnostics=github", "prog.orv"});
  EXPECT_EQ(run.errors,
            "::error file=A%2CB%3AC.INC,line=1,col=13::Symbol not found: NOWHERE\n"
            "::notice file=prog.orv,line=2::included from here\n");
}

TEST(DiagnosticsForms, WithoutTheOptionNothingGoesToStandardError) {
  TempDir dir("orvik-diag-");
  WriteSources(dir);
  OrvikRun run = RunOrvikIn(dir.path, {"prog.orv"});
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.console.find("ERROR! Symbol not found in line 2 of file LIB/PRINT.INC"), std::string::npos);
}

TEST(DiagnosticsForms, VimDefaultErrorformatFindsEveryError) {
  const std::filesystem::path vim = FindOnPath("vim");
  if (vim.empty()) GTEST_SKIP() << "vim is not installed: its errorformat is not tried";
  TempDir dir("orvik-diag-");
  WriteSources(dir);
  OrvikRun run = RunOrvikIn(dir.path, {"--diagnostics=gnu", "prog.orv"});
  WriteFile(dir.File("errors.txt"), run.errors);
  // :cgetfile with the default errorformat; each valid entry's file and line.
  const std::string command = "cd " + dir.path.string() + " && " + vim.string() +
                              " -u NONE -es -c 'cgetfile errors.txt' -c 'redir! > found.txt' "
                              "-c 'for e in getqflist() | if e.valid | echo bufname(e.bufnr) . \":\" . e.lnum | "
                              "endif | endfor' -c 'redir END' -c 'qa!'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> found;
  for (const std::string& line : Lines(ReadFile(dir.File("found.txt")))) {
    if (!line.empty()) found.push_back(line);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"LIB/PRINT.INC:2", "UTIL.INC:1", "prog.orv:2", "prog.orv:3",
                                             "prog.orv:4"}));
}

}  // namespace
