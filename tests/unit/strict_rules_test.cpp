// --strict and --warn: each case the rules report, with the line they report
// and the bytes that are still produced, and the cases they must leave alone;
// without either option no byte of any output or of the console changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace {

struct StrictCase {
  std::string line;     // the program's second line
  std::string message;  // what --strict and --warn report; empty for nothing
  std::string code;     // the raw object records of the line
};

const std::string kPasses = "pass 1\npass 2\npass 3\npass 4\n";

struct Assembled {
  int status;
  std::string console;
  std::string records;
  std::string log;
};

Assembled Assemble(const std::string& line, const std::vector<std::string>& options) {
  TempDir dir("orvik-strict-");
  WriteFile(dir.File("prog.orv"), "        .ORG $1000\n" + line + "\n        .END\n");
  std::vector<std::string> args = options;
  args.push_back("prog.orv");
  // Two or more arguments: the options, or a capacity that changes nothing.
  if (options.empty()) args.insert(args.begin(), "-s=10");
  OrvikRun run = RunOrvikIn(dir.path, args);
  return {run.status, run.console, ReadFile(dir.File("PROG.h6x")), ReadFile(dir.File("PROG.log"))};
}

TEST(StrictRules, EachCaseWithStrictWithWarnAndWithout) {
  const StrictCase cases[] = {
      // A value cut to fit.
      {"        LDA #$1234", "Value does not fit in a byte", " 1000 A9 34 \n"},
      {"        .BYTE 300", "Value does not fit in a byte", " 1000 2C \n"},
      {"        .WORD $12345", "Value does not fit in a word", " 1000 45 23 \n"},
      {"        LDX #-129", "Value does not fit in a byte", " 1000 A2 7F \n"},
      {"        LDA -200", "Value does not fit in a byte", " 1000 A5 38 \n"},
      {"        STA $12345", "Value does not fit in a word", " 1000 8D 45 23 \n"},
      {"        .BYTE 1,2,256", "Value does not fit in a byte", " 1000 01 02 00 \n"},
      // Text left after an operand.
      {"        LDA #0x10", "Unexpected text after the operand", " 1000 A9 00 \n"},
      {"        LDA #10h", "Unexpected text after the operand", " 1000 A9 0A \n"},
      {"        LDA #%102", "Unexpected text after the operand", " 1000 A9 06 \n"},
      {"        LDA $10,Z", "Unexpected text after the operand", " 1000 A5 10 \n"},
      {"        LDA $1234,Z", "Unexpected text after the operand", " 1000 AD 34 12 \n"},
      {"        NOP NOP", "Unexpected text after the operand", " 1000 EA \n"},
      {"        .BYTE 1 2", "Unexpected text after the operand", " 1000 01 \n"},
      // A mnemonic in the label column.
      {"RTS", "Mnemonic in the label column", ""},
      {"tax ; the label TAX, no code", "Mnemonic in the label column", ""},
      // What the rules leave alone: a byte chosen on purpose, a branch's
      // offset, the index and parentheses of a mode, a comment, a name.
      {"        LDA #<$1234", "", " 1000 A9 34 \n"},
      {"        LDA #>$1234", "", " 1000 A9 12 \n"},
      {"        LDA >$1234", "", " 1000 A9 12 \n"},
      {"@       BNE @B", "", " 1000 D0 FE \n"},
      {"@       BNE @B junk", "Unexpected text after the operand", " 1000 D0 FE \n"},
      {"        LDA ($10),Y", "", " 1000 B1 10 \n"},
      {"        LDA ($10,X)", "", " 1000 A1 10 \n"},
      {"        JMP ($1234)", "", " 1000 6C 34 12 \n"},
      {"        LDA $FF,X ; the last byte of page zero", "", " 1000 B5 FF \n"},
      {"        LDA -5", "", " 1000 A5 FB \n"},
      {"        LDA #'a'", "", " 1000 A9 61 \n"},
      {"        LDA #(1+2)*3", "", " 1000 A9 09 \n"},
      {"        .BYTE 255,-128,'z'", "", " 1000 FF 80 7A \n"},
      {"        .WORD $FFFF,-32768", "", " 1000 FF FF 00 80 \n"},
      {"        ASL", "", " 1000 0A \n"},
      {"LOOP    NOP", "", " 1000 EA \n"},
      {"RTS:    NOP", "Mnemonic in the label column", " 1000 EA \n"},
  };
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(c.line);
    const Assembled plain = Assemble(c.line, {});
    const Assembled strict = Assemble(c.line, {"--strict"});
    const Assembled warn = Assemble(c.line, {"--warn"});
    // Without either option: today's bytes and texts.
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.console, kPasses);
    EXPECT_EQ(plain.records, c.code);
    // The code is the same with them.
    EXPECT_EQ(strict.records, c.code);
    EXPECT_EQ(warn.records, c.code);
    if (c.message.empty()) {
      EXPECT_EQ(strict.status, 0);
      EXPECT_EQ(strict.console, kPasses);
      EXPECT_EQ(warn.console, kPasses);
      EXPECT_EQ(strict.log, plain.log);
      continue;
    }
    const std::string where = " in line 2 of file prog.orv\n" + c.line + "\n";
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.console, kPasses + "ERROR! " + c.message + where);
    EXPECT_NE(strict.log.find("\n    ERROR! " + c.message + where), std::string::npos);
    EXPECT_EQ(warn.status, 0);
    EXPECT_EQ(warn.console, kPasses + "WARNING! " + c.message + where);
    EXPECT_NE(warn.log.find("NUMBER OF ASSEMBLER WARNINGS: 1\n"), std::string::npos);
  }
}

TEST(StrictRules, ListsChooseTheRules) {
  // Only the rules named are checked; a rule of --strict is an error, one of
  // --warn a warning.
  EXPECT_EQ(Assemble("        LDA #0x10", {"--strict=range,label"}).console, kPasses);
  EXPECT_EQ(Assemble("        LDA #$1234", {"--strict=trailing"}).console, kPasses);
  Assembled both = Assemble("        LDA #$1234", {"--strict=label", "--warn=range"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.console,
            kPasses + "WARNING! Value does not fit in a byte in line 2 of file prog.orv\n        LDA #$1234\n");
  Assembled label = Assemble("RTS", {"--strict=label"});
  EXPECT_EQ(label.status, 1);
  // An unknown rule is an unknown option.
  TempDir dir("orvik-strict-");
  WriteFile(dir.File("prog.orv"), "        .END\n");
  EXPECT_EQ(RunOrvikIn(dir.path, {"--strict=spelling", "prog.orv"}).console, "Unknown option! (Try: -a=500 -s=1000)\n");
}

TEST(StrictRules, TheDiagnosticsFormsCarryThem) {
  TempDir dir("orvik-strict-");
  WriteFile(dir.File("prog.orv"), "        .ORG $1000\n        LDA #$1234\nRTS\n        .END\n");
  OrvikRun run = RunOrvikIn(dir.path, {"--strict", "--diagnostics=gnu", "prog.orv"});
  EXPECT_EQ(run.errors,
            "prog.orv:2:13: error: Value does not fit in a byte\nprog.orv:3:1: error: Mnemonic in the label column\n");
}

TEST(StrictRules, TheExampleProgramPasses) {
  TempDir dir("orvik-strict-");
  for (const char* name : {"monitor.orv", "io.orv", "math.orv"})
    WriteFile(dir.File(name), ReadFile(std::string(ORVIK_SOURCE_DIR) + "/examples/" + name));
  OrvikRun run = RunOrvikIn(dir.path, {"--strict", "monitor.orv"});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console, kPasses);
}

// The programs of the fixtures that assemble without a fault pass --strict,
// but one: xref-references lists label addresses with .BYTE, which keeps
// their low bytes (a test of references, whose bytes nobody runs).
TEST(StrictRules, TheFixturesPrograms) {
  namespace fs = std::filesystem;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(ORVIK_SOURCE_DIR) / "tests" / "fixtures")) {
    const fs::path dir = entry.path();
    const std::string name = dir.filename().string();
    if (fs::exists(dir / "args") || ReadFile((dir / "expect" / "status").string()) != "0\n") continue;
    SCOPED_TRACE(name);
    TempDir work("orvik-strict-");
    fs::copy(dir / "src", work.path, fs::copy_options::recursive);
    OrvikRun run = RunOrvikIn(work.path, {"--strict", "prog.orv"});
    if (name == "xref-references") {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.console.find("ERROR! Value does not fit in a byte in line 20"), std::string::npos);
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.console.find("ERROR!"), std::string::npos) << run.console;
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

}  // namespace
