// The manual page doc/orvik.1: groff finds nothing to warn about in it, and it
// keeps up with the program: every directive of the dispatcher, every file a
// run writes, the console texts it quotes and the version text of the program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "directives/control.h"
#include "driver/driver.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPage = fs::path(ORVIK_SOURCE_DIR) / "doc" / "orvik.1";

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The arguments of a macro line (".B text"), split as roff splits them:
// at blanks, a double-quoted argument kept whole, an escape kept with its
// character (so "\ " does not split).
std::vector<std::string> MacroArguments(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = line.find_first_of(" \t");
  while (i != std::string::npos && i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    if (line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else {
          arg += line[i];
        }
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
        if (line[i] == '\\' && i + 1 < line.size()) arg += line[i++];
        arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

// The text of a roff fragment as it reads: font changes and zero-width escapes
// dropped, the character escapes that the page uses replaced. An escape not
// listed here stays as written, so that a search for plain text misses it.
std::string PlainText(const std::string& roff) {
  static const struct {
    const char* name;
    const char* text;
  } kCharacters[] = {{"aq", "'"}, {"dq", "\""}, {"lq", "\""}, {"rq", "\""},
                     {"ga", "`"}, {"ha", "^"},  {"ti", "~"}};
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 >= roff.size()) {
      text += roff[i];
      continue;
    }
    char e = roff[++i];
    if (e == 'f') {
      if (i + 1 < roff.size() && roff[i + 1] == '[') {
        i = roff.find(']', i);
        if (i == std::string::npos) i = roff.size();
      } else {
        ++i;
      }
    } else if (e == '&' || e == 'c' || e == '|' || e == '^') {
    } else if (e == 'e') {
      text += '\\';
    } else if (e == '-' || e == ' ') {
      text += e;
    } else if (e == '(' && i + 2 < roff.size()) {
      std::string name = roff.substr(i + 1, 2);
      const char* replacement = nullptr;
      for (const auto& c : kCharacters)
        if (name == c.name) replacement = c.text;
      text += replacement != nullptr ? replacement : "\\(" + name;
      i += 2;
    } else {
      text += '\\';
      text += e;
    }
  }
  return text;
}

// The page as text, one output line per source line: comments dropped, the
// macro name of each macro line dropped and its arguments joined as the macro
// joins them (with no blank for the alternating-font macros such as .BR).
std::string PageText(const std::string& roff) {
  static const std::set<std::string> kAlternating = {"BR", "RB", "BI", "IB", "IR", "RI"};
  std::string text;
  std::size_t start = 0;
  while (start < roff.size()) {
    std::size_t end = roff.find('\n', start);
    if (end == std::string::npos) end = roff.size();
    std::string line = roff.substr(start, end - start);
    start = end + 1;
    if (line.rfind(".\\\"", 0) == 0) continue;
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
      std::string macro = line.substr(1, line.find_first_of(" \t") - 1);
      std::string joined;
      for (const std::string& arg : MacroArguments(line)) {
        if (!joined.empty() && kAlternating.count(macro) == 0) joined += ' ';
        joined += arg;
      }
      line = joined;
    }
    text += PlainText(line);
    text += '\n';
  }
  return text;
}

// Runs the assembler in `dir` with the arguments after the program name and
// `input` on standard input.
OrvikRun RunIn(const fs::path& dir, const std::vector<const char*>& args, const std::string& input) {
  return RunOrvikIn(dir, std::vector<std::string>(args.begin(), args.end()), input);
}

class ManualPage : public ::testing::Test {
 protected:
  void SetUp() override {
    roff = ReadFile(kPage.string());
    ASSERT_NE(roff, "<missing>") << kPage;
    text = PageText(roff);
    dir = fs::temp_directory_path() / ("orvik-manual-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string roff;
  std::string text;
  fs::path dir;
};

TEST_F(ManualPage, GroffReportsNothing) {
  fs::path groff = FindOnPath("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed; the manual page is not checked with it";
  std::string command = ShellQuoted(groff.string()) + " -man -ww -z " + ShellQuoted(kPage.string()) + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << command;
  std::string output;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) output.append(block, n);
  int status = pclose(pipe);
  EXPECT_EQ(output, "") << command;
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 0) << command;
}

// Each directive of the dispatcher's table stands in the page as written in a
// source: a period and the name, not followed by a further letter (so .BYTE
// does not stand for .BY).
TEST_F(ManualPage, NamesEveryDirective) {
  for (const char* name : DirectiveNames) {
    const std::string word = std::string(".") + name;
    bool found = false;
    for (std::size_t at = text.find(word); at != std::string::npos && !found; at = text.find(word, at + 1)) {
      char next = at + word.size() < text.size() ? text[at + word.size()] : '\n';
      found = next < 'A' || next > 'Z';
    }
    EXPECT_TRUE(found) << word << " is not in " << kPage;
  }
}

// A source that asks for every output is assembled; every extension of the
// files that it leaves, and that of the work file it removes, is described
// under FILES (as base.ext), and the version in the title line of its log is
// the page's: in the .TH line (source and date) and in the text (--version).
TEST_F(ManualPage, NamesEveryFileARunWritesAndTheVersionOfTheProgram) {
  WriteFile((dir / "prog.orv").string(),
            "        .ORG $C000\n"
            "        .PRINT XREF\n"
            "        .FILES INTHEX,MOTSREC,MOSHEX,BIN=16\n"
            "START   JMP START\n"
            "        .END\n");
  OrvikRun run = RunIn(dir, {"prog.orv"}, "");
  ASSERT_EQ(run.status, 0) << run.console;

  std::set<std::string> extensions = {".aux"};
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != "prog.orv") extensions.insert(entry.path().extension().string());
  EXPECT_EQ(extensions.size(), 10u) << "the run did not write every kind of file";
  std::size_t files = text.find("\nFILES\n");
  ASSERT_NE(files, std::string::npos) << "no FILES section";
  std::size_t filesEnd = text.find("\nSOURCE LANGUAGE\n", files);
  const std::string section = text.substr(files, filesEnd - files);
  for (const std::string& extension : extensions)
    EXPECT_NE(section.find("\nbase" + extension + "\n"), std::string::npos) << extension << " is not under FILES";

  // " prog.orv   Orvik v.1.00a, Dec 21 2026  -- Thu Jan  1 ..."
  const std::string title = ReadFile((dir / "PROG.log").string());
  const std::string lead = " prog.orv   ";
  ASSERT_EQ(title.compare(0, lead.size(), lead), 0) << title;
  std::size_t stamp = title.find("  -- ");
  ASSERT_NE(stamp, std::string::npos) << title;
  const std::string version = title.substr(lead.size(), stamp - lead.size());
  std::size_t comma = version.find(", ");
  ASSERT_NE(comma, std::string::npos) << version;

  std::size_t th = roff.find(".TH ");
  ASSERT_NE(th, std::string::npos) << "no .TH line";
  std::vector<std::string> header = MacroArguments(roff.substr(th, roff.find('\n', th) - th));
  ASSERT_GE(header.size(), 4u);
  EXPECT_EQ(header[0], "ORVIK");
  EXPECT_EQ(header[1], "1");
  EXPECT_EQ(header[2], version.substr(comma + 2)) << "the date of the .TH line";
  EXPECT_EQ(header[3], version.substr(0, comma)) << "the source of the .TH line";
  EXPECT_NE(text.find("\"" + version + "\""), std::string::npos) << version << " is not quoted in the page";
}

// The texts that the page quotes are the program's, byte for byte: each is
// checked on the console of a run and in the page.
TEST_F(ManualPage, QuotesTheProgramsConsoleTexts) {
  const struct {
    std::vector<const char*> args;
    const char* input;
    const char* quoted;
  } cases[] = {
      {{}, "prog\n", "\"Assembler filename (*.orv): \""},
      {{"-x=5", "prog"}, "", "\"Unknown option! (Try: -a=500 -s=1000)\""},
      {{"-S=5000", "prog"}, "", "\"Unknown option! (Try: -a=500 -s=1000)\""},
      {{"prog.asm"}, "", "\"Filename extender must be .orv!\""},
      {{"../src/prog"}, "", "\"Filename extender must be .orv!\""},
  };
  for (const auto& c : cases) {
    OrvikRun run = RunIn(dir, c.args, c.input);
    std::string message(c.quoted + 1, std::string(c.quoted).size() - 2);
    EXPECT_NE(run.console.find(message), std::string::npos) << message << " is not what the program says:\n"
                                                            << run.console;
    EXPECT_NE(text.find(c.quoted), std::string::npos) << c.quoted << " is not quoted in the page";
  }
}

}  // namespace
