// The decoded program against reading every line afresh: random programs,
// assembled both ways, give the same status, console, diagnostics and files,
// byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

// Random programs of the dialect: labels defined before and after their use,
// every addressing mode, '@' labels and their references, long lists (past
// what a line keeps of its expressions), the option directives, mistakes of
// every pass, and an include.
struct ProgramMaker {
  std::mt19937 random;

  int labels = 1;       // the program defines L0 .. L(labels-1), each once
  int defined = 0;      // the labels defined so far
  bool mnemonicLabel = false;  // the label RTS is defined
  int anonymousLines = 0;      // the '@' lines so far

  explicit ProgramMaker(unsigned seed) : random(seed) {}

  int Pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  template <std::size_t N>
  const char* From(const char* const (&items)[N]) {
    return items[Pick(static_cast<int>(N))];
  }

  // A label the program defines (rarely one it does not).
  std::string Label() { return "L" + std::to_string(Pick(400) == 0 ? labels : Pick(labels)); }
  // The next label to define; empty once all are.
  std::string NewLabel() { return defined < labels ? "L" + std::to_string(defined++) : std::string(); }

  // A value; `bytes` allows the '<' and '>' forms, which ask for an
  // immediate operand.
  std::string Value(bool bytes = true) {
    static const char* const kForms[] = {"$10", "$FF", "$1234", "%1010", "'A'", "300", "-1", "0", "$12345", "7"};
    switch (Pick(bytes ? 7 : 5)) {
      case 0: return From(kForms);
      case 1: return Label();
      case 2: return Label() + "+" + std::to_string(Pick(300));
      case 3: return "2*(" + Label() + "-" + From(kForms) + ")";
      case 4: return Label() + " SHR 1";
      case 5: return "<" + Label();
      default: return ">" + Label();
    }
  }

  // A pointer in page zero, rarely one beyond it.
  std::string Pointer() {
    static const char* const kPointers[] = {"$10", "$FE", "$FF", "$20+1", "2*8", "$80"};
    return Pick(40) == 0 ? Value(false) : From(kPointers);
  }

  std::string List(int items) {
    std::string list;
    for (int i = 0; i < items; ++i) list += (i ? "," : "") + Value();
    return list;
  }

  // An instruction in one of the forms its mnemonic takes; rarely one it
  // does not, or text after the operand.
  std::string Instruction() {
    // The forms: # immediate, a address, x and y indexed, i (n),Y, j (n,X), n (n).
    static const struct {
      const char* mnemonic;
      const char* forms;
    } kInstructions[] = {
        {"LDA", "#axyij"}, {"STA", "axyij"}, {"LDX", "#ay"}, {"LDY", "#ax"}, {"ADC", "#axyij"},
        {"AND", "#axyij"}, {"CMP", "#axyij"}, {"EOR", "#axij"}, {"ORA", "#axyij"}, {"SBC", "#axyij"},
        {"INC", "ax"},     {"ASL", "ax"},    {"LSR", "ax"},    {"BIT", "a"},    {"JMP", "an"},
        {"JSR", "a"},
    };
    static const char* const kImplied[] = {"NOP", "RTS", "TAX", "INX", "CLC", "SEI", "PHA", "ASL"};
    static const char* const kBranches[] = {"BNE", "BEQ", "BCC", "BCS", "BMI", "BPL"};
    static const char* const kJunk[] = {" junk", "h", ",Z", "x10", " NOP", ",Y"};
    const std::string junk = Pick(12) == 0 ? From(kJunk) : Pick(3) == 0 ? " ; comment" : "";
    switch (Pick(8)) {
      case 0: return std::string(From(kImplied)) + junk;
      case 1: return std::string(From(kBranches)) + " " + Label();
      case 2:
        if (Pick(4) == 0) return std::string(From(kBranches)) + " @F";
        if (anonymousLines > 1) return std::string(From(kBranches)) + " @B" + (Pick(3) ? "" : "2");
        if (anonymousLines > 0) return std::string(From(kBranches)) + " @B";
        break;
      default: break;
    }
    const auto& instruction = kInstructions[Pick(sizeof kInstructions / sizeof kInstructions[0])];
    const std::string forms = Pick(30) == 0 ? "#axyijn" : instruction.forms;
    const std::string m = instruction.mnemonic;
    const std::string force = Pick(10) == 0 ? "`" : "";
    switch (forms[static_cast<std::size_t>(Pick(static_cast<int>(forms.size())))]) {
      case '#': return m + " #" + Value() + junk;
      case 'x': return m + " " + force + Value(false) + ",X" + junk;
      case 'y': return m + " " + force + Value(false) + ",Y" + junk;
      case 'i': return m + " (" + Pointer() + "),Y" + junk;
      case 'j': return m + " (" + Pointer() + ",X)" + junk;
      case 'n': return m + " (" + Value(false) + ")" + junk;
      default: return m + " " + force + Value(false) + junk;
    }
  }

  std::string Directive() {
    switch (Pick(17)) {
      case 0: return ".BYTE " + List(1 + Pick(Pick(4) ? 4 : 80));
      case 1: return ".WORD " + List(1 + Pick(Pick(4) ? 3 : 70));
      case 2: return Pick(2) ? ".TEXT \"abc\",'d'" : ".STRZ \"hi\"";
      case 3: return ".DS " + std::to_string(Pick(20));
      case 4: return ".FILL " + std::to_string(Pick(6)) + "," + Value();
      case 5: return ".ALIGN " + std::to_string(1 << Pick(5)) + (Pick(2) ? "," + Value() : "");
      case 6: return Pick(2) ? ".ORG " + Value() : "*= " + Value();
      case 7: return ".PRINT CYCLES XREF STATS";
      case 8: return ".PRINT COLS=" + std::to_string(40 + Pick(60)) + " ROWS=" + std::to_string(10 + Pick(50));
      case 9: return ".FILES INTHEX MOTSREC MOSHEX BIN=" + std::to_string(Pick(3) ? 4096 : 4);
      case 10: return Pick(2) ? ".NOLIST" : ".LIST";
      case 11: return ".PAGE";
      case 12: return Pick(2) ? ".SKIPB" : ".SKIPW";
      case 13: return ".ECHO now " + Value();
      case 14: return ".TITLE random";
      case 15: return ".PRINT SRCLINES=N SSORT=L CSORT=A";
      default: return Pick(8) ? ".BYTE " + Value() + " " + Value() : ".BOGUS 1";
    }
  }

  std::string Line() {
    const int kind = Pick(9);
    const std::string label = kind <= 1 ? NewLabel() : std::string();
    if (kind <= 1 && label.empty()) return "        " + Instruction();
    switch (kind) {
      case 0: return label + " .EQU " + (Pick(3) ? Value() : "*+" + std::to_string(Pick(9)));
      case 1: return label + (Pick(2) ? "  " : ": ") + Instruction();
      case 2: ++anonymousLines; return "@       " + Instruction();
      case 3: return "        " + Directive();
      case 4: return Pick(4) ? "; a comment" : "";
      case 5:
        if (Pick(3) != 0 || mnemonicLabel) return "        lda #" + Value() + " ; lower case";
        mnemonicLabel = true;
        return "RTS";
      default: return "        " + Instruction();
    }
  }

  // A program of about `lines` lines defining labels L(first) on. The
  // labels it does not get to are defined at its end.
  std::string Program(int lines, int first, int count) {
    labels = first + count;
    defined = first;
    std::string text = "        .ORG $" + std::string(Pick(2) ? "C000" : "00F0") + "\n";
    for (int i = 0; i < lines; ++i) text += Line() + "\n";
    while (defined < labels) text += NewLabel() + "   NOP\n";
    if (Pick(8)) text += "        .END\n";
    return text;
  }
};

TEST(ProgramPaths, KeptAndAfreshGiveTheSameRun) {
  static const char* const kOptions[][3] = {
      {"-s=100", "", ""},        {"--strict", "", ""}, {"--warn", "--diagnostics=json", ""},
      {"--strict=trailing", "--diagnostics=gnu", ""}, {"-DL99=$44", "--warn=range,label", ""},
      {"-a=20", "-s=30", ""},
  };
  ProgramMaker maker(6502);
  int outcomes[3] = {};  // succeeded; failed in pass 4; failed before it
  for (int n = 0; n < 600; ++n) {
    maker.mnemonicLabel = false;
    maker.anonymousLines = 0;
    std::string include = maker.Program(maker.Pick(8), 0, 2);
    const std::string end = "        .END\n";  // the main program's to give
    if (include.size() >= end.size() && include.compare(include.size() - end.size(), end.size(), end) == 0)
      include.resize(include.size() - end.size());
    const std::string program = maker.Program(10 + maker.Pick(60), 2, 1 + maker.Pick(10));
    std::vector<std::string> args;
    for (const char* option : kOptions[maker.Pick(6)]) {
      if (*option != '\0') args.push_back(option);
    }
    if (args.size() == 1) args.push_back("-s=2000");
    args.push_back("prog.orv");
    SCOPED_TRACE("program " + std::to_string(n) + ":\n" + program);

    TempDir kept("orvik-kept-");
    TempDir afresh("orvik-afresh-");
    for (const TempDir* dir : {&kept, &afresh}) {
      WriteFile(dir->File("prog.orv"), "        .INCLUDE INC.INC\n" + program);
      WriteFile(dir->File("INC.INC"), include);
    }
    const OrvikRun a = RunOrvikIn(kept.path, args);
    const OrvikRun b = RunOrvikIn(afresh.path, args, std::string(), kTestEpoch, true);
    ++outcomes[a.status == 0 ? 0 : a.console.find("pass 4") != std::string::npos ? 1 : 2];
    ASSERT_EQ(a.status, b.status);
    ASSERT_EQ(a.console, b.console);
    ASSERT_EQ(a.errors, b.errors);
    ASSERT_EQ(kept.Names(), afresh.Names());
    for (const std::string& name : kept.Names()) {
      ASSERT_EQ(ReadFile(kept.File(name)), ReadFile(afresh.File(name))) << name;
    }
  }
  // The programs reach every end a run has.
  EXPECT_GT(outcomes[0], 30);
  EXPECT_GT(outcomes[1], 30);
  EXPECT_GT(outcomes[2], 30);
}

// One source, prog.orv, run kept and read afresh, each in a folder of its own.
struct BothRuns {
  OrvikRun kept;
  OrvikRun afresh;
};
BothRuns RunBothWays(const std::string& program, const std::vector<std::string>& args) {
  TempDir kept("orvik-kept-");
  TempDir afresh("orvik-afresh-");
  WriteFile(kept.File("prog.orv"), program);
  WriteFile(afresh.File("prog.orv"), program);
  return {RunOrvikIn(kept.path, args), RunOrvikIn(afresh.path, args, std::string(), kTestEpoch, true)};
}

// The trailing rule holds for what an evaluation reads: a binary number with
// digits above 1 in text that no expression reads (after an .ORG operand,
// which the rule does not look past) is no finding, kept or read afresh;
// one an instruction reads is.
TEST(ProgramPaths, TrailingDigitsCountWhereTheyAreRead) {
  const struct {
    const char* line;
    int status;
  } cases[] = {{"        .ORG $0300  LDA %1234\n", 0}, {"        .ORG $0300\n        LDA %1234\n", 1}};
  for (const auto& c : cases) {
    const std::string program = std::string(c.line) + "        NOP\n        .END\n";
    const BothRuns runs = RunBothWays(program, {"--strict=trailing", "prog.orv"});
    const OrvikRun& a = runs.kept;
    const OrvikRun& b = runs.afresh;
    EXPECT_EQ(a.status, c.status) << c.line << a.console;
    EXPECT_EQ(a.status, b.status) << c.line;
    EXPECT_EQ(a.console, b.console) << c.line;
  }
}

// A label on the line that ends the program gets its last value there: an
// .EQU after the end, which no pass runs, does not set it again. Read early
// by the line before (through FT) and changed, it is an error on its own
// line, kept or read afresh.
TEST(ProgramPaths, NoLineAfterTheEndSetsALabelAgain) {
  const std::string program =
      "        .ORG $1000\n        LDX FT\nNEXT    NOP\nFT      .EQU TG\nTG      .END\n        .EQU $1234\n";
  const BothRuns runs = RunBothWays(program, {"prog.orv"});
  const OrvikRun& a = runs.kept;
  const OrvikRun& b = runs.afresh;
  EXPECT_EQ(a.status, 1) << a.console;
  EXPECT_NE(a.console.find("ERROR! Value changed after pass 3 in line 5 of file prog.orv"), std::string::npos) << a.console;
  EXPECT_EQ(b.status, a.status);
  EXPECT_EQ(b.console, a.console);
}

}  // namespace
