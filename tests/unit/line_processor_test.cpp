// The line processor: label and anonymous label definition, origin
// assignment and the hand-over to directives and the encoder. Lines are
// prepared as the work file prepares them (folded, comment cut), ending with
// the line break.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "captured_output.h"
#include "case_names.h"
#include "common/state.h"
#include "line/line_processor.h"
#include "line/program.h"
#include "driver/driver.h"
#include "source/work_file.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

constexpr int32_t kStart = 0x1000;

// The labels that pass 1 entered; START and TARGET carry values from an earlier pass.
const struct {
  const char* name;
  int32_t value;
} kLabels[] = {{"LOOP", 0}, {"NOP", 0}, {"START", 0xC000}, {"TARGET", 0x0FF0},
               {"_X", 0},   {"VALUE", 0}, {"ABCDEFGHIJKLMNOPQRST", 0}};

AssemblyState NewState(int pass) {
  AssemblyState state;
  ResetSymbols(state.symbols, state.symbols.capacity);
  ResetAnonymousLabels(state.anonymous, state.anonymous.capacity);
  for (const auto& l : kLabels) {
    DefineResult r = DefineSymbol(state.symbols, l.name, 1);
    EXPECT_TRUE(r.code == ERR_NONE || r.code == ERR_LABEL_TRUNCATED) << l.name;
    SetSymbolValue(state.symbols, state.shared, FindSymbol(state.symbols, l.name), l.value);
  }
  EnterPass(state, pass);
  state.shared.locationCounter = kStart;
  state.shared.lineStartAddress = kStart;
  state.shared.optionFlags = OPT_LIST;
  state.shared.sourceLineNumber = 7;
  state.shared.listingLineNumber = 42;
  CaptureOutput(state.shared.console);
  CaptureOutput(state.shared.log);
  return state;
}

std::vector<int> Bytes(const AssemblyState& state) {
  return std::vector<int>(state.shared.lineCode.begin(), state.shared.lineCode.begin() + state.shared.lineCodeLength);
}

// A symbol's value as the reports read it, from its entry.
uint16_t ValueAt(const AssemblyState& state, int32_t index) {
  return state.symbols.entries[static_cast<std::size_t>(index)].value;
}

// Hands one line to ProcessLine, prepared as the work file prepares it.
ErrorCode Process(AssemblyState& state, const std::string& line) {
  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  bool changed = false;
  PrepareLineText(text.data(), text.data(), line.size(), &changed);
  state.shared.lineCodeLength = 0;
  return ProcessLine(state, TextLine(text.data()));
}

constexpr uint32_t SHOW = LF_SHOW_ADDRESS;
constexpr uint32_t ORIGIN = LF_ORIGIN_SET;

struct LineCase {
  const char* line;
  ErrorCode code;
  std::vector<int> bytes;
  int32_t location;   // afterwards
  uint32_t flags;     // LineFlags afterwards, starting from 0
  const char* label;  // the label the line defines, or nullptr
  int anonymous;      // anonymous labels recorded
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << case_names::Quoted(c.line); }

class Line : public ::testing::TestWithParam<LineCase> {};

TEST_P(Line, Outcome) {
  const LineCase& c = GetParam();
  AssemblyState state = NewState(3);
  state.shared.lineIsInstruction = true;
  const int32_t before = state.shared.currentLabel;
  EXPECT_EQ(Process(state, c.line), c.code);
  EXPECT_EQ(Bytes(state), c.bytes);
  EXPECT_EQ(state.shared.locationCounter, c.location);
  EXPECT_EQ(state.shared.lineFlags, c.flags);
  EXPECT_EQ(state.shared.lineStartAddress, kStart);  // only ORG and ALIGN move it
  EXPECT_EQ(state.anonymous.count, c.anonymous);
  if (c.anonymous > 0) {
    EXPECT_EQ(state.anonymous.entries[0], kStart);
  }
  if (c.label != nullptr) {
    int32_t index = FindSymbol(state.symbols, c.label);
    ASSERT_GE(index, 0);
    EXPECT_EQ(state.shared.currentLabel, index);
    EXPECT_EQ(ValueAt(state, index), kStart);  // the location from before the line
    EXPECT_EQ(state.symbols.entries[static_cast<std::size_t>(index)].sourceLine, 7);
    EXPECT_EQ(state.symbols.entries[static_cast<std::size_t>(index)].listingLine, 42);
  } else {
    EXPECT_EQ(state.shared.currentLabel, before);
    for (const auto& l : kLabels) EXPECT_EQ(ValueAt(state, FindSymbol(state.symbols, l.name)), l.value & 0xFFFF) << l.name;
  }
}

const LineCase kLineCases[] = {
    // nothing to do
    {"\n", ERR_NONE, {}, kStart, 0, nullptr, 0},
    {"", ERR_NONE, {}, kStart, 0, nullptr, 0},
    {"   \t \n", ERR_NONE, {}, kStart, 0, nullptr, 0},
    {"; LOOP LDA #1\n", ERR_NONE, {}, kStart, 0, nullptr, 0},
    {"    ; LDA #1\n", ERR_NONE, {}, kStart, 0, nullptr, 0},
    {";\n", ERR_NONE, {}, kStart, 0, nullptr, 0},

    // label lines
    {"LOOP LDA #1\n", ERR_NONE, {0xA9, 0x01}, kStart + 2, SHOW, "LOOP", 0},
    {"LOOP: LDA #1\n", ERR_NONE, {0xA9, 0x01}, kStart + 2, SHOW, "LOOP", 0},
    {"LOOP:\tLDA #1 ; load one\n", ERR_NONE, {0xA9, 0x01}, kStart + 2, SHOW, "LOOP", 0},
    {"LOOP\n", ERR_NONE, {}, kStart, SHOW, "LOOP", 0},
    {"LOOP:\n", ERR_NONE, {}, kStart, SHOW, "LOOP", 0},
    {"LOOP;comment\n", ERR_NONE, {}, kStart, SHOW, "LOOP", 0},
    {"LOOP", ERR_NONE, {}, kStart, SHOW, "LOOP", 0},
    {"_X NOP\n", ERR_NONE, {0xEA}, kStart + 1, SHOW, "_X", 0},
    {"NOP\n", ERR_NONE, {}, kStart, SHOW, "NOP", 0},  // a mnemonic in column 1 is a label
    {"ABCDEFGHIJKLMNOPQRST INX\n", ERR_NONE, {0xE8}, kStart + 1, SHOW, "ABCDEFGHIJKLMNOPQ", 0},
    {"LOOP .BYTE 1,2\n", ERR_NONE, {1, 2}, kStart + 2, SHOW, "LOOP", 0},
    {"LOOP .XYZ\n", ERR_UNKNOWN_DIRECTIVE, {}, kStart, SHOW, "LOOP", 0},
    {"LOOP ZZZ\n", ERR_INVALID_OPCODE, {}, kStart, SHOW, "LOOP", 0},

    // a label that pass 1 did not enter: nothing else on the line happens
    {"UNKNOWN LDA #1\n", ERR_SYNTAX, {}, kStart, 0, nullptr, 0},
    {"UNKNOWN *=$C000\n", ERR_SYNTAX, {}, kStart, 0, nullptr, 0},
    {"UNKNOWN .ORG $C000\n", ERR_SYNTAX, {}, kStart, 0, nullptr, 0},
    {"LOOP:LDA #1\n", ERR_SYNTAX, {}, kStart, 0, nullptr, 0},  // one name: LOOP:LDA
    {"LOOPX\n", ERR_SYNTAX, {}, kStart, 0, nullptr, 0},

    // instructions and directives without label
    {" LDA #1\n", ERR_NONE, {0xA9, 0x01}, kStart + 2, 0, nullptr, 0},
    {"\tNOP\n", ERR_NONE, {0xEA}, kStart + 1, 0, nullptr, 0},
    {" NOP;comment\n", ERR_NONE, {0xEA}, kStart + 1, 0, nullptr, 0},
    {" .BYTE 1,2 ; 3,4\n", ERR_NONE, {1, 2}, kStart + 2, SHOW, nullptr, 0},
    {".BYTE 1,2\n", ERR_NONE, {1, 2}, kStart + 2, SHOW, nullptr, 0},
    {" .STR 'A;B'\n", ERR_SYNTAX, {0x41}, kStart + 1, SHOW, nullptr, 0},  // a ';' in quotes cuts too
    {" ZZZ\n", ERR_INVALID_OPCODE, {}, kStart, 0, nullptr, 0},
    {"1ABC NOP\n", ERR_INVALID_OPCODE, {}, kStart, 0, nullptr, 0},  // no label: a digit
    {"\xC1 NOP\n", ERR_INVALID_OPCODE, {}, kStart, 0, nullptr, 0},   // nor a byte above 127

    // origin assignment: the label keeps the old location; the flag set also on failure
    {"START *=$C000\n", ERR_NONE, {}, 0xC000, ORIGIN | SHOW, "START", 0},
    {" *=$C000\n", ERR_NONE, {}, 0xC000, ORIGIN | SHOW, nullptr, 0},
    {"*=$C000\n", ERR_NONE, {}, 0xC000, ORIGIN | SHOW, nullptr, 0},
    {" * = $C000\n", ERR_NONE, {}, 0xC000, ORIGIN | SHOW, nullptr, 0},
    {" *=*+$100\n", ERR_NONE, {}, kStart + 0x100, ORIGIN | SHOW, nullptr, 0},
    {" *= * + $100\n", ERR_NONE, {}, kStart + 0x100, ORIGIN | SHOW, nullptr, 0},
    {" *=*\n", ERR_NONE, {}, kStart, ORIGIN | SHOW, nullptr, 0},
    {" *=2**\n", ERR_SYNTAX, {}, 2, ORIGIN | SHOW, nullptr, 0},  // only a leading '*' is the location
    {" *=START\n", ERR_NONE, {}, 0xC000, ORIGIN | SHOW, nullptr, 0},
    {" *=TARGET-$10 ; back\n", ERR_NONE, {}, 0x0FE0, ORIGIN | SHOW, nullptr, 0},
    {" *=UNDEF\n", ERR_SYMBOL_NOT_FOUND, {}, 0, ORIGIN | SHOW, nullptr, 0},
    {" *=2+UNDEF\n", ERR_SYMBOL_NOT_FOUND, {}, 2, ORIGIN | SHOW, nullptr, 0},
    {" *=7/0\n", ERR_DIVIDE_BY_ZERO, {}, 7, ORIGIN | SHOW, nullptr, 0},
    {" *=(3\n", ERR_UNMATCHED_PARENS, {}, 3, ORIGIN | SHOW, nullptr, 0},
    {" *=\n", ERR_SYNTAX, {}, 0, ORIGIN | SHOW, nullptr, 0},
    {" *$C000\n", ERR_SYNTAX, {}, kStart, 0, nullptr, 0},
    {" *\n", ERR_SYNTAX, {}, kStart, 0, nullptr, 0},
    {"LOOP *$C000\n", ERR_SYNTAX, {}, kStart, SHOW, "LOOP", 0},  // SHOW from the label only

    // anonymous labels
    {"@ NOP\n", ERR_NONE, {0xEA}, kStart + 1, 0, nullptr, 1},
    {"@NOP\n", ERR_NONE, {0xEA}, kStart + 1, 0, nullptr, 1},
    {"@\tLDA #1\n", ERR_NONE, {0xA9, 0x01}, kStart + 2, 0, nullptr, 1},
    {"@\n", ERR_NONE, {}, kStart, 0, nullptr, 1},
    {"@;comment\n", ERR_NONE, {}, kStart, 0, nullptr, 1},
    {"@ .BYTE 9\n", ERR_NONE, {9}, kStart + 1, SHOW, nullptr, 1},
    {"@ *=$C000\n", ERR_NONE, {}, 0xC000, ORIGIN | SHOW, nullptr, 1},
    {"@LOOP NOP\n", ERR_INVALID_OPCODE, {}, kStart, 0, nullptr, 1},  // the name is no label
    {" @ NOP\n", ERR_INVALID_OPCODE, {}, kStart, 0, nullptr, 0},     // '@' not in column 1
};

INSTANTIATE_TEST_SUITE_P(Table, Line, ::testing::ValuesIn(kLineCases),
                         case_names::Names(kLineCases, [](const LineCase& c, bool blanks) {
                           return case_names::FromLine(c.line, blanks);
                         }));

// Reads the first line of `work` through the program's cursor and processes it.
PassLine RunFirstWorkLine(AssemblyState& state, const WorkFile& work) {
  WorkCursor cursor;
  PassLine line;
  EXPECT_TRUE(NextPassLine(state, work, cursor, line));
  state.shared.lineCodeLength = 0;
  EXPECT_EQ(ProcessLine(state, line), ERR_NONE);
  return line;
}

// A line read through the program's cursor keeps its decoded form and is
// run from it on its next reading; a text given any other way is processed
// as it is, also once a work-file line of the same index is decoded.
TEST(LineProcessor, ProcessesTheTextItIsGiven) {
  AssemblyState state = NewState(2);
  WorkFile work;
  AppendWorkLine(work, 0, 1, " LDA #$12\n", 10);
  EndWorkLines(work);
  StartProgram(state, work.lines.size());
  for (int reading = 0; reading < 2; ++reading) {
    const PassLine line = RunFirstWorkLine(state, work);
    EXPECT_EQ(Bytes(state), (std::vector<int>{0xA9, 0x12}));
    ASSERT_NE(KeptLineOf(state.program, line), nullptr);
    EXPECT_EQ(KeptLineOf(state.program, line)->kind, LINE_INSTRUCTION);
  }
  PassLine other = TextLine(" NOP");
  other.index = 0;
  state.shared.lineCodeLength = 0;
  EXPECT_EQ(ProcessLine(state, other), ERR_NONE);
  EXPECT_EQ(Bytes(state), (std::vector<int>{0xEA}));
  EXPECT_EQ(Process(state, " NOP\n"), ERR_NONE);
  EXPECT_EQ(Bytes(state), (std::vector<int>{0xEA}));
}

// A list that reads no name keeps its bytes on its first reading and makes
// them again from there, moving the location counter as far; a list that
// reads a name is run every time, and so is a kept list under the range rule.
TEST(LineProcessor, ListsThatReadNoNameKeepTheirBytes) {
  const struct {
    const char* line;
    bool keeps;
    std::vector<int> bytes;
  } cases[] = {
      {" .BYTE 1,$FF,'A',%101\n", true, {0x01, 0xFF, 0x41, 0x05}},
      {" .WORD $1234,2\n", true, {0x34, 0x12, 0x02, 0x00}},
      {" .STRX \"AB\"\n", true, {0x41, 0xC2}},
      {" .STR \"\"\n", true, {}},  // no bytes to keep, none stored yet
      {" .BYTE 1,START\n", false, {0x01, 0x00}},
      {" .WORD TARGET\n", false, {0xF0, 0x0F}},
  };
  for (const auto& c : cases) {
    AssemblyState state = NewState(2);
    WorkFile work;
    AppendWorkLine(work, 0, 1, c.line, std::strlen(c.line));
    EndWorkLines(work);
    StartProgram(state, work.lines.size());
    for (int reading = 0; reading < 3; ++reading) {
      if (reading == 2) state.shared.strictChecks = STRICT_RANGE;
      state.shared.locationCounter = kStart + reading;
      const PassLine line = RunFirstWorkLine(state, work);
      EXPECT_EQ(Bytes(state), c.bytes) << c.line << " reading " << reading;
      EXPECT_EQ(state.shared.locationCounter, kStart + reading + static_cast<int32_t>(c.bytes.size())) << c.line;
      EXPECT_NE(state.shared.lineFlags & LF_SHOW_ADDRESS, 0u) << c.line;
      EXPECT_EQ(KeptLineOf(state.program, line)->fixedList != 0, c.keeps) << c.line;
    }
  }
}

// Read afresh, the program keeps no decoded line and no token: every reading
// decodes and lexes the line again, with the same result.
TEST(LineProcessor, AProgramReadAfreshKeepsNothing) {
  AssemblyState state = NewState(2);
  state.program.afresh = true;
  WorkFile work;
  AppendWorkLine(work, 0, 1, " LDA #1+2\n", 10);
  EndWorkLines(work);
  StartProgram(state, work.lines.size());
  for (int reading = 0; reading < 2; ++reading) {
    EXPECT_EQ(RunFirstWorkLine(state, work).kept, nullptr);
    EXPECT_EQ(Bytes(state), (std::vector<int>{0xA9, 0x03}));
  }
  EXPECT_TRUE(state.program.lines.empty());
  EXPECT_TRUE(state.program.tokens.tokens.empty());
  EXPECT_TRUE(state.program.tokens.expressions.empty());
}

TEST(LineProcessor, EquLineShowsTheValueNotTheAddress) {
  AssemblyState state = NewState(3);
  EXPECT_EQ(Process(state, "VALUE .EQU *+2\n"), ERR_NONE);
  EXPECT_EQ(ValueAt(state, FindSymbol(state.symbols, "VALUE")), kStart + 2);
  EXPECT_EQ(state.shared.currentLabel, FindSymbol(state.symbols, "VALUE"));
  EXPECT_EQ(state.shared.lineFlags, 0u);
}

TEST(LineProcessor, LabelOnAnOrgLineGetsTheOldLocation) {
  AssemblyState state = NewState(3);
  EXPECT_EQ(Process(state, "START .ORG $C000\n"), ERR_NONE);
  EXPECT_EQ(ValueAt(state, FindSymbol(state.symbols, "START")), kStart);
  EXPECT_EQ(state.shared.lineStartAddress, 0xC000);  // ORG moves the line's address, "*=" does not
}

TEST(LineProcessor, CurrentLabelOutlivesItsLineForEqu) {
  AssemblyState state = NewState(3);
  ASSERT_EQ(Process(state, "LOOP NOP\n"), ERR_NONE);
  ASSERT_EQ(Process(state, " NOP\n"), ERR_NONE);
  ASSERT_EQ(Process(state, "UNKNOWN NOP\n"), ERR_SYNTAX);  // a label not found changes nothing
  EXPECT_EQ(Process(state, " .EQU 99\n"), ERR_NONE);
  EXPECT_EQ(ValueAt(state, FindSymbol(state.symbols, "LOOP")), 99);
}

TEST(LineProcessor, LabelKeepsTheLow16BitsOfTheLocation) {
  AssemblyState state = NewState(4);
  state.shared.locationCounter = 0x12345;
  EXPECT_EQ(Process(state, "LOOP\n"), ERR_NONE);
  EXPECT_EQ(ValueAt(state, FindSymbol(state.symbols, "LOOP")), 0x2345);
  EXPECT_EQ(state.shared.locationCounter, 0x12345);
}

TEST(LineProcessor, InstructionFlagIsResetOnEveryLine) {
  AssemblyState state = NewState(3);
  ASSERT_EQ(Process(state, " NOP\n"), ERR_NONE);
  EXPECT_TRUE(state.shared.lineIsInstruction);
  for (const char* line : {"\n", "LOOP\n", " .BYTE 1\n", " *=$C000\n", "UNKNOWN NOP\n"}) {
    state.shared.lineIsInstruction = true;
    Process(state, line);
    EXPECT_FALSE(state.shared.lineIsInstruction) << line;
  }
}

// The comment is never read: ECHO's text ends before it, without a line end;
// a line with ';' in the first column is empty.
TEST(LineProcessor, CommentIsNeverRead) {
  AssemblyState state = NewState(2);
  EXPECT_EQ(Process(state, " .ECHO HI ; THERE\n"), ERR_NONE);
  EXPECT_EQ(CapturedText(state.shared.console), "--->  HI ");
  EXPECT_EQ(Process(state, "; .ECHO A;B\n"), ERR_NONE);
  EXPECT_EQ(CapturedText(state.shared.console), "--->  HI ");
}

TEST(LineProcessor, AnonymousLabelsAreRecordedInOrderAndFoundByBranches) {
  AssemblyState state = NewState(3);
  // A loop: the first '@' line is the branch target of @B, the last that of @F.
  const char* lines[] = {"@ LDX #3\n", "@ DEX\n", " BNE @B\n", " BEQ @F\n", " NOP\n", "@ RTS\n"};
  std::vector<int> all;
  // Pass 3 records the addresses that the forward reference of pass 4 finds.
  for (int pass = 3; pass <= 4; ++pass) {
    EnterPass(state, pass);
    state.anonymous.count = 0;
    state.shared.locationCounter = kStart;
    all.clear();
    for (const char* line : lines) {
      state.shared.lineStartAddress = state.shared.locationCounter;
      state.shared.lineFlags = 0;
      ASSERT_EQ(Process(state, line), ERR_NONE) << line << " pass " << pass;
      std::vector<int> bytes = Bytes(state);
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
  }
  EXPECT_EQ(state.anonymous.count, 3);
  EXPECT_EQ(state.anonymous.entries[0], kStart);
  EXPECT_EQ(state.anonymous.entries[1], kStart + 2);
  EXPECT_EQ(state.anonymous.entries[2], kStart + 8);
  // LDX #3; DEX; BNE back to DEX (-3); BEQ over the NOP (+1); NOP; RTS
  EXPECT_EQ(all, (std::vector<int>{0xA2, 0x03, 0xCA, 0xD0, 0xFD, 0xF0, 0x01, 0xEA, 0x60}));
}

}  // namespace
