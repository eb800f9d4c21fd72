// Directive handlers and the dispatcher. Every line is given as the line
// processor hands it over: folded to upper case outside quotes, starting at
// the '.', and ending with its line break unless a comment was cut off.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "captured_output.h"
#include "case_names.h"
#include "common/state.h"
#include "directives/control.h"
#include "directives/data.h"
#include "driver/driver.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

// The location from which most cases start. It is not 0, so a handler that leaves the location
// counter alone can be told from one that clears it, and expected movements are written as
// differences from it.
constexpr int32_t kStart = 0x1000;

// Labels as pass 1 and the earlier lines of the pass leave them. LATER stands
// for a label defined further on, still 0 in pass 2.
const struct {
  const char* name;
  // 77 and 88 are results that no .EQU case expects, so LABEL or OTHER still holding its number
  // shows that a directive did not write to it.
  int32_t value;
} kLabels[] = {{"FIVE", 5}, {"WORDV", 0x1234}, {"LATER", 0}, {"LABEL", 77}, {"OTHER", 88}};

AssemblyState NewState(int pass, int32_t location) {
  AssemblyState state;
  ResetSymbols(state.symbols, state.symbols.capacity);
  for (const auto& l : kLabels) {
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a state.
    EXPECT_EQ(DefineSymbol(state.symbols, l.name, 1).code, ERR_NONE) << l.name;
    SetSymbolValue(state.symbols, state.shared, FindSymbol(state.symbols, l.name), l.value);
  }
  EnterPass(state, pass);
  state.shared.locationCounter = location;
  state.shared.lineStartAddress = location;
  // Listing on is the baseline for the option tests: the PRINT and FILES tables give only the
  // options that a line adds to it.
  state.shared.optionFlags = OPT_LIST;
  // Both streams are captured so that .ECHO can be held to the console alone, with the log staying
  // empty.
  CaptureOutput(state.shared.console);
  CaptureOutput(state.shared.log);
  return state;
}

// A symbol's value as the reports read it, from its entry.
uint16_t ValueOf(const AssemblyState& state, const char* name) {
  // The name must be in the table, since the index found is used for the entry without a check.
  return state.symbols.entries[static_cast<std::size_t>(FindSymbol(state.symbols, name))].value;
}

std::vector<int> Repeat(int count, int byte) { return std::vector<int>(static_cast<std::size_t>(count), byte); }

// Copies only the first lineCodeLength elements; what lies behind them in lineCode does not belong
// to the line. As ints, the bytes compare directly with the tables' lists and are printed as
// numbers on a failure.
std::vector<int> Bytes(const AssemblyState& state) {
  return std::vector<int>(state.shared.lineCode.begin(), state.shared.lineCode.begin() + state.shared.lineCodeLength);
}

// The test name of a directive line; every table line starts with the '.',
// which the name leaves out.
std::string LineName(const char* line, bool blanks) {
  return case_names::FromLine(line[0] == '.' ? line + 1 : line, blanks);
}

// At least four digits, and more when the value needs them: 5 gives 0005, and 70000 gives 11170.
// Test names and failure texts use it for locations, which may lie above $FFFF.
std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

// Runs the directive line as the line processor does: looked up, then run.
ErrorCode Dispatch(AssemblyState& state, const std::string& line) {
  // The look-up gives -1 for a name it does not know and that goes into RunDirective like any
  // other index, so ERR_UNKNOWN_DIRECTIVE is the dispatcher's answer and needs no check here. All
  // three arguments taken from the line point into the same string, which lives until the call
  // returns.
  return RunDirective(EvaluationOf(state), TextLine(line.c_str()), LookUpDirective(line.c_str()), line.c_str());
}

// ---------------------------------------------------------------------------
// LookUpDirective

// Every name of the table is a directive the dispatcher runs, in any case.
TEST(LookUpDirective, EveryNameDispatches) {
  for (const char* name : DirectiveNames) {
    SCOPED_TRACE(name);
    std::string lower = name;
    // Shifting by the distance from 'A' to 'a' is right for capital letters only, so it relies on
    // the names in the table holding nothing else.
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    for (const std::string& written : {std::string(".") + name, "." + lower}) {
      AssemblyState state = NewState(3, kStart);
      // Only the unknown-directive code is ruled out, because the operand 1 does not suit every
      // directive: .FILL, for one, wants a second operand and answers ERR_SYNTAX.
      EXPECT_NE(Dispatch(state, written + " 1\n"), ERR_UNKNOWN_DIRECTIVE);
    }
  }
  AssemblyState state = NewState(3, kStart);
  EXPECT_EQ(Dispatch(state, ".XYZ 1\n"), ERR_UNKNOWN_DIRECTIVE);
  EXPECT_EQ(state.shared.lineFlags, 0u);
}

// The names of one directive do the same: the same bytes, location, flags and code.
TEST(LookUpDirective, AliasesGiveTheSameResult) {
  const std::vector<std::vector<const char*>> aliases = {{"BYTE", "BY", "DB"}, {"WORD", "WO", "DW"}, {"TEXT", "STR"}};
  // The operands need not be valid for each group, since only equality with the first name counts.
  // For .TEXT and .STR the third one is even a whole string: F is the delimiter and occurs again
  // at the end of UNDEF, which leaves the ten characters IVE*2,UNDE between them.
  const char* operands[] = {" 1,2,$300\n", " 'AB','C'\n", " FIVE*2,UNDEF\n", "\n"};
  for (const auto& names : aliases) {
    for (const char* operand : operands) {
      SCOPED_TRACE(std::string(names[0]) + operand);
      AssemblyState first = NewState(3, kStart);
      ErrorCode code = Dispatch(first, std::string(".") + names[0] + operand);
      for (std::size_t i = 1; i < names.size(); ++i) {
        // A new state for every alias, or the location counter would carry on from the name before
        // and the comparison would fail.
        AssemblyState other = NewState(3, kStart);
        EXPECT_EQ(Dispatch(other, std::string(".") + names[i] + operand), code) << names[i];
        EXPECT_EQ(Bytes(other), Bytes(first)) << names[i];
        EXPECT_EQ(other.shared.locationCounter, first.shared.locationCounter) << names[i];
        EXPECT_EQ(other.shared.lineFlags, first.shared.lineFlags) << names[i];
      }
    }
  }
}

TEST(LookUpDirective, LetterRunMatchedExactly) {
  const struct {
    const char* text;
    // The expected numbers are fixed: 2 for BYTE, 9 for STR, 10 for STRZ, and -1 when nothing
    // matches. A change to the order of the directives that moves one of these has to be followed
    // here.
    int index;
  } cases[] = {
      {".byte 1", 2},          // letters are compared without regard to case
      {"BYTE 1", 2},           // the '.' is optional
      {".BYTE2", 2},           // the run of letters ends at the digit
      {".BYTE,1", 2},
      {".BYTE\n", 2},
      {".BYTE", 2},
      {".BYTES 1", -1},        // no prefix match
      {".BYT 1", -1},
      {".B", -1},
      {"..BYTE", -1},          // only one '.' is skipped
      {". BYTE", -1},
      {".", -1},
      {"", -1},
      {"._BYTE", -1},          // '_' is no letter
      {".STR", 9},
      {".STRZ", 10},
      {".STRZZ", -1},
      {".NOLISTNOLIST", -1},   // 12 letters
      {".INCLUDEABCD", -1},    // 12 letters beginning with a name
      {".ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ", -1},
      {".XYZ", -1},
  };
  // The text is shown in quotes because one of the cases is empty and others differ only by a
  // blank or a line break.
  for (const auto& c : cases) EXPECT_EQ(LookUpDirective(c.text), c.index) << '"' << c.text << '"';
}

// ---------------------------------------------------------------------------
// Data directives, through the dispatcher and through their handler

struct DataCase {
  // Only a pointer is kept. Literals live for the whole run, but a line built at run time needs a
  // string object that outlives the table.
  const char* line;
  ErrorCode code;
  // What the line has stored, also after an error. A list that breaks off keeps its earlier bytes,
  // as .BYTE 1,UNDEF,3 leaves 1 and 0.
  std::vector<int> bytes;
  int32_t advance;  // change of the location counter
  uint32_t flags;   // LineFlags afterwards, starting from 0
  // The pass decides how a count below 1 is treated: .FILL 0,1 stores one byte in pass 2 and is
  // ERR_WRONG_SIZE in passes 3 and 4.
  int pass;
};

// GoogleTest finds this function through the type's namespace. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const DataCase& c, std::ostream* os) { *os << case_names::Quoted(c.line) << " in pass " << c.pass; }

constexpr uint32_t SHOW = LF_SHOW_ADDRESS;

class DataDirective : public ::testing::TestWithParam<DataCase> {};

// Runs one line on a new state and checks every result a data directive can leave. The line start
// must stay where it was, since the stored bytes stand at the old address and only the location
// counter moves past them.
TEST_P(DataDirective, BytesLocationFlagsAndCode) {
  const DataCase& c = GetParam();
  AssemblyState state = NewState(c.pass, kStart);
  std::string line = c.line;
  EXPECT_EQ(Dispatch(state, line), c.code);
  EXPECT_EQ(Bytes(state), c.bytes);
  // Checked apart from the number of bytes, because the two can differ: .DS 10 moves by 10 and
  // stores nothing, and .BYTE UNDEF,2 moves by 2 although its first item fails before a byte is
  // stored.
  EXPECT_EQ(state.shared.locationCounter - kStart, c.advance);
  EXPECT_EQ(state.shared.lineFlags, c.flags);
  EXPECT_EQ(state.shared.lineStartAddress, kStart);
  EXPECT_FALSE(state.shared.lineIsInstruction);
}

// The length counts the characters between the delimiters. They are lower-case, as text inside
// quotes reaches a handler unfolded.
std::string Quoted(char delimiter, int length) {
  return std::string(1, delimiter) + std::string(static_cast<std::size_t>(length), 'a') + delimiter;
}
// 255 characters are the longest string accepted. With 256 the code is ERR_STRING_TOO_LONG, yet
// all 256 bytes are stored. These lines are objects at namespace scope, defined above the table,
// because the table keeps pointers into them: they must be constructed before it and live as long
// as it does.
const std::string kString255 = ".STR " + Quoted('\'', 255) + "\n";
const std::string kString256 = ".STR " + Quoted('\'', 256) + "\n";
const std::string kStringZ255 = ".STRZ " + Quoted('"', 255) + "\n";
const std::string kStringZ256 = ".STRZ " + Quoted('"', 256) + ",'B'\n";

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A byte list moves the location counter by one more than its commas outside quotes, whatever gets
// stored: .BYTE 1,2, has two commas and moves by 3, and an empty .BYTE still moves by 1. A word
// list goes on after a bad item, so .WORD 1,UNDEF,3 gives all six bytes. Numbers are cut to their
// low bits: $12345 becomes $2345 and is stored as 45 23. .STRX sets the top bit of the last
// character, which turns B, $42, into $C2. The evaluator's value survives its error, so 7/0 stores
// 7.
const DataCase kDataCases[] = {
    // byte lists: the location counter moves by the item count first
    {".BYTE 1,2,3\n", ERR_NONE, {1, 2, 3}, 3, SHOW, 3},
    {".BY 300\n", ERR_NONE, {0x2C}, 1, SHOW, 3},
    {".DB -1\n", ERR_NONE, {0xFF}, 1, SHOW, 3},
    {".BYTE 'A',0\n", ERR_NONE, {0x41, 0x00}, 2, SHOW, 3},
    {".BYTE 'a'\n", ERR_NONE, {0x61}, 1, SHOW, 3},
    {".BYTE ',',1\n", ERR_NONE, {0x2C, 0x01}, 2, SHOW, 3},
    {".BYTE 1, ','\n", ERR_NONE, {0x01, 0x2C}, 2, SHOW, 3},
    {".BYTE 7,\"A,B\"\n", ERR_SYNTAX, {7, 0}, 2, SHOW, 3},  // no comma counted inside quotes
    {".BYTE FIVE*2,<WORDV,>WORDV\n", ERR_NONE, {0x0A, 0x34, 0x12}, 3, SHOW, 3},
    {".BYTE2\n", ERR_NONE, {0x02}, 1, SHOW, 3},
    {".BYTE 1,2", ERR_NONE, {1, 2}, 2, SHOW, 3},  // a comment was cut after the list
    {".BYTE\n", ERR_SYNTAX, {}, 1, SHOW, 3},
    {".BYTE", ERR_SYNTAX, {}, 1, SHOW, 3},
    {".BYTE UNDEF,2\n", ERR_SYNTAX, {}, 2, SHOW, 3},        // first item: nothing stored
    {".BYTE 1,UNDEF,3\n", ERR_SYNTAX, {1, 0}, 3, SHOW, 3},  // later item: its byte stored, list stops
    {".BYTE 1,2+UNDEF,3\n", ERR_SYNTAX, {1, 2}, 3, SHOW, 3},  // with the value given back
    {".BYTE 1,,3\n", ERR_SYNTAX, {1, 0}, 3, SHOW, 3},
    {".BYTE 1,2,\n", ERR_SYNTAX, {1, 2, 0}, 3, SHOW, 2},
    {".BYTE 9,7/0\n", ERR_SYNTAX, {9, 7}, 2, SHOW, 3},     // ERR_SYNTAX whatever the evaluator said

    // word lists: every item stored, little-endian
    {".WORD $1234,5\n", ERR_NONE, {0x34, 0x12, 0x05, 0x00}, 4, SHOW, 3},
    {".WO -1\n", ERR_NONE, {0xFF, 0xFF}, 2, SHOW, 3},
    {".DW $12345\n", ERR_NONE, {0x45, 0x23}, 2, SHOW, 3},
    {".WORD ',',1\n", ERR_NONE, {0x2C, 0x00, 0x01, 0x00}, 4, SHOW, 3},
    {".WORD WORDV+1\n", ERR_NONE, {0x35, 0x12}, 2, SHOW, 3},
    {".WORD 1,UNDEF,3\n", ERR_SYNTAX, {1, 0, 0, 0, 3, 0}, 6, SHOW, 3},
    {".WORD $100+UNDEF,$203\n", ERR_SYNTAX, {0x00, 0x01, 0x03, 0x02}, 4, SHOW, 3},
    {".WORD UNDEF\n", ERR_SYNTAX, {0, 0}, 2, SHOW, 3},
    {".WORD\n", ERR_SYNTAX, {0, 0}, 2, SHOW, 3},

    // strings: any delimiter, no escape, endings per variant
    {".STR 'Hi'\n", ERR_NONE, {0x48, 0x69}, 2, SHOW, 3},
    {".STR /HI/\n", ERR_NONE, {0x48, 0x49}, 2, SHOW, 3},  // /Hi/ arrives folded
    {".TEXT \"a'b\"\n", ERR_NONE, {0x61, 0x27, 0x62}, 3, SHOW, 3},
    {".TEXT XABX\n", ERR_NONE, {0x41, 0x42}, 2, SHOW, 3},
    {".STR'AB'\n", ERR_NONE, {0x41, 0x42}, 2, SHOW, 3},
    {".STR ''\n", ERR_NONE, {}, 0, SHOW, 3},
    {".STRZ 'AB','C'\n", ERR_NONE, {0x41, 0x42, 0x00, 0x43, 0x00}, 5, SHOW, 3},
    {".STRZ ''\n", ERR_NONE, {0x00}, 1, SHOW, 3},
    {".STRA 'AB'\n", ERR_NONE, {0x41, 0x42, 0x0D, 0x0A}, 4, SHOW, 3},
    {".STRA 'A','B'\n", ERR_NONE, {0x41, 0x0D, 0x0A, 0x42, 0x0D, 0x0A}, 6, SHOW, 3},
    {".STRX 'AB','C'\n", ERR_NONE, {0x41, 0xC2, 0xC3}, 3, SHOW, 3},
    {".STRX '','C'\n", ERR_NONE, {0xC3}, 1, SHOW, 3},  // an empty first string marks nothing
    {".STRX 'a'\n", ERR_NONE, {0xE1}, 1, SHOW, 3},
    {".STR 'AB' ,'C'\n", ERR_NONE, {0x41, 0x42}, 2, SHOW, 3},  // a blank before the comma ends the list
    {".STR 'AB'X,'C'\n", ERR_NONE, {0x41, 0x42}, 2, SHOW, 3},
    {".STR 'AB', 'C'\n", ERR_NONE, {0x41, 0x42, 0x43}, 3, SHOW, 3},  // blanks after the comma are skipped
    {".STR 'AB',\n", ERR_SYNTAX, {0x41, 0x42}, 2, SHOW, 3},
    {".STR 'AB\n", ERR_SYNTAX, {0x41, 0x42, 0x0A}, 3, SHOW, 3},  // the line break is read as text
    {".STR 'AB", ERR_SYNTAX, {0x41, 0x42}, 2, SHOW, 3},
    {".STRZ 'A','B\n", ERR_SYNTAX, {0x41, 0x00, 0x42, 0x0A}, 4, SHOW, 3},  // no ending after the broken one
    {".STRA 'AB\n", ERR_SYNTAX, {0x41, 0x42, 0x0A}, 3, SHOW, 3},
    {".STRX 'AB\n", ERR_SYNTAX, {0x41, 0x42, 0x0A}, 3, SHOW, 3},
    {".STR\n", ERR_SYNTAX, {}, 0, SHOW, 3},
    {".STR", ERR_SYNTAX, {}, 0, SHOW, 3},
    {kString255.c_str(), ERR_NONE, Repeat(255, 'a'), 255, SHOW, 3},
    {kStringZ255.c_str(), ERR_NONE, Join(Repeat(255, 'a'), {0}), 256, SHOW, 3},
    {kString256.c_str(), ERR_STRING_TOO_LONG, Repeat(256, 'a'), 256, SHOW, 3},
    {kStringZ256.c_str(), ERR_STRING_TOO_LONG, Repeat(256, 'a'), 256, SHOW, 3},  // no ending, list stops

    // reserved space: no byte, the flag only on success
    {".DS 10\n", ERR_NONE, {}, 10, SHOW, 3},
    {".DS FIVE*2\n", ERR_NONE, {}, 10, SHOW, 3},
    {".DS -4\n", ERR_NONE, {}, -4, SHOW, 3},
    {".DS UNDEF\n", ERR_SYNTAX, {}, 0, 0, 3},
    {".DS 7/0\n", ERR_SYNTAX, {}, 0, 0, 3},
    {".DS\n", ERR_SYNTAX, {}, 0, 0, 3},

    // fills
    {".FILL 3,$EA\n", ERR_NONE, {0xEA, 0xEA, 0xEA}, 3, SHOW, 3},
    {".FILL 2,$1FF\n", ERR_NONE, {0xFF, 0xFF}, 2, SHOW, 3},
    {".FILL FIVE , 'X'\n", ERR_NONE, Repeat(5, 'X'), 5, SHOW, 3},
    {".FILL 256,0\n", ERR_NONE, Repeat(256, 0), 256, SHOW, 4},
    {".FILL 257,0\n", ERR_WRONG_SIZE, {}, 0, SHOW, 3},
    {".FILL 257,0\n", ERR_WRONG_SIZE, {}, 0, SHOW, 2},
    {".FILL 0,1\n", ERR_NONE, {0x01}, 1, SHOW, 2},  // pass 2: a count below 1 is 1
    {".FILL -5,1\n", ERR_NONE, {0x01}, 1, SHOW, 2},
    {".FILL LATER,7\n", ERR_NONE, {0x07}, 1, SHOW, 2},
    {".FILL 0,1\n", ERR_WRONG_SIZE, {}, 0, SHOW, 3},
    {".FILL 0,1\n", ERR_WRONG_SIZE, {}, 0, SHOW, 4},
    {".FILL LATER,7\n", ERR_WRONG_SIZE, {}, 0, SHOW, 3},
    {".FILL 3\n", ERR_SYNTAX, {}, 0, SHOW, 3},
    {".FILL UNDEF,1\n", ERR_SYMBOL_NOT_FOUND, {}, 0, SHOW, 3},  // the evaluator's own code
    {".FILL (2,1\n", ERR_UNMATCHED_PARENS, {}, 0, SHOW, 3},
    {".FILL\n", ERR_SYNTAX, {}, 0, SHOW, 3},
    {".FILL 2,UNDEF\n", ERR_SYMBOL_NOT_FOUND, {0, 0}, 2, SHOW, 3},  // the bytes are stored anyway
    {".FILL 2,1+UNDEF\n", ERR_SYMBOL_NOT_FOUND, {1, 1}, 2, SHOW, 3},
    {".FILL 2,7/0\n", ERR_DIVIDE_BY_ZERO, {7, 7}, 2, SHOW, 3},
    {".FILL 2,\n", ERR_SYNTAX, {0, 0}, 2, SHOW, 3},

    // skips
    {".SKIPB\n", ERR_NONE, {0x24}, 1, SHOW, 3},
    {".SKIPW\n", ERR_NONE, {0x2C}, 1, SHOW, 3},
    {".SKIPW $1234,X\n", ERR_NONE, {0x2C}, 1, SHOW, 3},  // whatever follows is ignored
};

// Test names must be unique within a suite, and the line alone is not: .FILL 0,1 stands in the
// table for passes 2, 3 and 4. The second function therefore supplies the pass.
INSTANTIATE_TEST_SUITE_P(Table, DataDirective, ::testing::ValuesIn(kDataCases),
                         case_names::Names(
                             kDataCases, [](const DataCase& c, bool blanks) { return LineName(c.line, blanks); },
                             [](const DataCase& c) { return "pass" + std::to_string(c.pass); }));

// Each skip puts one byte into the code, but as data: the line must not be marked as an
// instruction, and the opcode statistics must not move.
TEST(DataDirective, SkipsAreNoInstructions) {
  AssemblyState state = NewState(4, kStart);
  ASSERT_EQ(Dispatch(state, ".SKIPB\n"), ERR_NONE);
  ASSERT_EQ(Dispatch(state, ".SKIPW\n"), ERR_NONE);
  EXPECT_FALSE(state.shared.lineIsInstruction);
  // All 256 counters are read, so a byte counted under any opcode would show.
  for (int op = 0; op < 256; ++op) EXPECT_EQ(state.usage.counts[op], 0) << op;
}

// ---------------------------------------------------------------------------
// EQU

struct EquCase {
  const char* line;
  // Wider than an address on purpose: one case starts at 70000 to show that the symbol gets only
  // the low 16 bits, 70000 - 65536 = 4464, while the location counter itself stays at 70000.
  int32_t location;
  ErrorCode code;
  uint16_t value;  // of LABEL afterwards
};

void PrintTo(const EquCase& c, std::ostream* os) { *os << case_names::Quoted(c.line) << " at $" << Hex(c.location); }

class Equ : public ::testing::TestWithParam<EquCase> {};

TEST_P(Equ, SetsTheCurrentLabelWhateverTheCode) {
  const EquCase& c = GetParam();
  AssemblyState state = NewState(3, c.location);
  // Dispatch runs the directive alone, without the step that reads the label in front of it, so
  // the test has to name the current label itself.
  state.shared.currentLabel = FindSymbol(state.symbols, "LABEL");
  state.shared.lineFlags = LF_SHOW_ADDRESS | LF_ORIGIN_SET;  // as the label line and an earlier ORG left them
  EXPECT_EQ(Dispatch(state, c.line), c.code);
  EXPECT_EQ(ValueOf(state, "LABEL"), c.value);
  // A second label is watched to show that the write goes to the current one only.
  EXPECT_EQ(ValueOf(state, "OTHER"), 88);
  EXPECT_EQ(state.shared.lineFlags, LF_ORIGIN_SET);  // the listing shows the value, not an address
  EXPECT_EQ(state.shared.locationCounter, c.location);
  EXPECT_EQ(state.shared.lineCodeLength, 0);
}

// A leading * is replaced by the location before the rest is evaluated: at $1000, *+2 is read as
// 4096+2 and gives 4098, and *+ is read as 4096+, which is a syntax error that still stores 4096.
// Further on in the operand * multiplies. Unlike .ORG, which turns every failure into ERR_SYNTAX,
// .EQU passes on the evaluator's own code.
const EquCase kEquCases[] = {
    {".EQU 5\n", kStart, ERR_NONE, 5},
    {".EQU *+2\n", kStart, ERR_NONE, kStart + 2},
    {".EQU*+2\n", kStart, ERR_NONE, kStart + 2},
    {".EQU   * - 1\n", kStart, ERR_NONE, kStart - 1},
    {".EQU *\n", 70000, ERR_NONE, 70000 & 0xFFFF},  // the location in decimal, then its low 16 bits
    {".EQU 3*2\n", kStart, ERR_NONE, 6},            // only a leading '*' is the location
    {".EQU FIVE*FIVE\n", kStart, ERR_NONE, 25},
    {".EQU $12345\n", kStart, ERR_NONE, 0x2345},
    {".EQU -1\n", kStart, ERR_NONE, 0xFFFF},
    {".EQU 2+UNDEF\n", kStart, ERR_SYMBOL_NOT_FOUND, 2},  // the value given back is stored
    {".EQU UNDEF\n", kStart, ERR_SYMBOL_NOT_FOUND, 0},
    {".EQU 7/0\n", kStart, ERR_DIVIDE_BY_ZERO, 7},
    {".EQU (1\n", kStart, ERR_UNMATCHED_PARENS, 1},
    {".EQU 4 #\n", kStart, ERR_SYNTAX, 4},
    {".EQU\n", kStart, ERR_SYNTAX, 0},
    {".EQU *+\n", kStart, ERR_SYNTAX, kStart},
};

// Two of the lines, with and without a blank after .EQU, are otherwise the same and run at the
// same location, so the names have to be able to show blanks to stay unique.
INSTANTIATE_TEST_SUITE_P(Table, Equ, ::testing::ValuesIn(kEquCases),
                         case_names::Names(
                             kEquCases, [](const EquCase& c, bool blanks) { return LineName(c.line, blanks); },
                             [](const EquCase& c) { return "at_" + Hex(c.location); }));

// The current label outlives its line. A .EQU that stands without a label therefore changes the
// value of whichever label came last, here OTHER from 88 to 9.
TEST(EquDirective, OnALineWithoutLabelSetsTheMostRecentLabel) {
  AssemblyState state = NewState(3, kStart);
  state.shared.currentLabel = FindSymbol(state.symbols, "OTHER");
  EXPECT_EQ(Dispatch(state, ".EQU 9\n"), ERR_NONE);
  EXPECT_EQ(ValueOf(state, "OTHER"), 9);
  EXPECT_EQ(ValueOf(state, "LABEL"), 77);
}

TEST(EquDirective, BeforeAnyLabelLineSetsNothing) {
  AssemblyState state = NewState(2, kStart);
  // -1 means that no label line has been read yet. It is no index into the entries, so the handler
  // has to answer with an error before it stores anything.
  ASSERT_EQ(state.shared.currentLabel, -1);
  EXPECT_EQ(Dispatch(state, ".EQU 9\n"), ERR_SYNTAX);
  for (const auto& l : kLabels) EXPECT_EQ(ValueOf(state, l.name), l.value) << l.name;
  EXPECT_EQ(state.shared.locationCounter, kStart);
}

// ---------------------------------------------------------------------------
// ORG and ALIGN

struct LocationCase {
  const char* line;
  int pass;
  int32_t start;  // lineStartAddress and locationCounter before the line
  ErrorCode code;
  // Differs from the location afterwards only when .ALIGN stores fill bytes. These belong to the
  // line, so it keeps its old address: .ALIGN 4,$EA at $1001 fills $1001 to $1003 and leaves the
  // location counter at $1004.
  int32_t lineStart;
  int32_t location;
  std::vector<int> bytes;
  uint32_t flags;
};

void PrintTo(const LocationCase& c, std::ostream* os) {
  *os << case_names::Quoted(c.line) << " in pass " << c.pass << " at $" << Hex(c.start);
}

class Location : public ::testing::TestWithParam<LocationCase> {};

TEST_P(Location, AddressesBytesAndFlags) {
  const LocationCase& c = GetParam();
  AssemblyState state = NewState(c.pass, c.start);
  EXPECT_EQ(Dispatch(state, c.line), c.code);
  EXPECT_EQ(state.shared.lineStartAddress, c.lineStart);
  EXPECT_EQ(state.shared.locationCounter, c.location);
  EXPECT_EQ(Bytes(state), c.bytes);
  EXPECT_EQ(state.shared.lineFlags, c.flags);
}

constexpr uint32_t ORIGIN = LF_ORIGIN_SET;

// ORIGIN is set even when the operand fails, while SHOW needs a success without a fill value. The
// .ALIGN 3 rows come from the mask 2: $1001 & 2 is 0, so the address stays; $1002 & 2 is not, and
// ($1002 + 3) & ~2 is $1005. The fill value is evaluated even if nothing has to be filled, hence
// the error of .ALIGN 4,7/0 at $1004, which is already aligned. The length of a fill is the
// distance covered: $1200 - $10FF is 257 bytes.
const LocationCase kLocationCases[] = {
    {".ORG $C000\n", 3, kStart, ERR_NONE, 0xC000, 0xC000, {}, ORIGIN | SHOW},
    {".ORG FIVE+$FF00\n", 3, kStart, ERR_NONE, 0xFF05, 0xFF05, {}, ORIGIN | SHOW},
    {".ORG $10000\n", 3, kStart, ERR_NONE, 0x10000, 0x10000, {}, ORIGIN | SHOW},  // not wrapped
    {".ORG 0\n", 3, kStart, ERR_NONE, 0, 0, {}, ORIGIN | SHOW},
    {".ORG UNDEF\n", 3, kStart, ERR_SYNTAX, kStart, kStart, {}, ORIGIN},  // ERR_SYNTAX whatever the cause
    {".ORG 7/0\n", 3, kStart, ERR_SYNTAX, kStart, kStart, {}, ORIGIN},
    {".ORG\n", 3, kStart, ERR_SYNTAX, kStart, kStart, {}, ORIGIN},

    {".ALIGN 256\n", 3, 0x1234, ERR_NONE, 0x1300, 0x1300, {}, ORIGIN | SHOW},
    {".ALIGN 256\n", 3, 0x1300, ERR_NONE, 0x1300, 0x1300, {}, ORIGIN | SHOW},
    {".ALIGN 2\n", 4, 0x1001, ERR_NONE, 0x1002, 0x1002, {}, ORIGIN | SHOW},
    {".ALIGN 1\n", 3, 0x1001, ERR_NONE, 0x1001, 0x1001, {}, ORIGIN | SHOW},
    // A count that is no power of two works on the mask count - 1.
    {".ALIGN 3\n", 3, 0x1001, ERR_NONE, 0x1001, 0x1001, {}, ORIGIN | SHOW},
    {".ALIGN 3\n", 3, 0x1002, ERR_NONE, 0x1005, 0x1005, {}, ORIGIN | SHOW},
    {".ALIGN UNDEF\n", 3, 0x1001, ERR_SYNTAX, 0x1001, 0x1001, {}, ORIGIN},
    {".ALIGN 7/0\n", 3, 0x1001, ERR_SYNTAX, 0x1001, 0x1001, {}, ORIGIN},
    // A count below 1: 1 in pass 2, where a label defined further on may still read 0.
    {".ALIGN 0\n", 2, 0x1001, ERR_NONE, 0x1001, 0x1001, {}, ORIGIN | SHOW},
    {".ALIGN LATER\n", 2, 0x1001, ERR_NONE, 0x1001, 0x1001, {}, ORIGIN | SHOW},
    {".ALIGN -4,$EA\n", 2, 0x1001, ERR_NONE, 0x1001, 0x1001, {}, ORIGIN},
    {".ALIGN 0\n", 3, 0x1001, ERR_WRONG_SIZE, 0x1001, 0x1001, {}, ORIGIN},
    {".ALIGN LATER\n", 4, 0x1001, ERR_WRONG_SIZE, 0x1001, 0x1001, {}, ORIGIN},
    {".ALIGN -4,$EA\n", 3, 0x1001, ERR_WRONG_SIZE, 0x1001, 0x1001, {}, ORIGIN},

    // with a fill value: the bytes stand at the old address, no SHOW flag
    {".ALIGN 4,$EA\n", 3, 0x1001, ERR_NONE, 0x1001, 0x1004, {0xEA, 0xEA, 0xEA}, ORIGIN},
    {".ALIGN 4,$EA\n", 3, 0x1004, ERR_NONE, 0x1004, 0x1004, {}, ORIGIN},
    {".ALIGN 4 , $1FF\n", 3, 0x1003, ERR_NONE, 0x1003, 0x1004, {0xFF}, ORIGIN},
    {".ALIGN 4,UNDEF\n", 3, 0x1001, ERR_SYNTAX, 0x1001, 0x1001, {}, ORIGIN},
    {".ALIGN 4,\n", 3, 0x1001, ERR_SYNTAX, 0x1001, 0x1001, {}, ORIGIN},
    {".ALIGN 4,7/0\n", 3, 0x1004, ERR_SYNTAX, 0x1004, 0x1004, {}, ORIGIN},
    // Fills longer than 256 bytes are produced in full.
    {".ALIGN 512,0\n", 3, 0x10FF, ERR_NONE, 0x10FF, 0x1200, Repeat(257, 0), ORIGIN},
    {".ALIGN 4096,$FF\n", 3, 0x1001, ERR_NONE, 0x1001, 0x2000, Repeat(4095, 0xFF), ORIGIN},
    {".ALIGN $8000,$55\n", 4, 0x0001, ERR_NONE, 0x0001, 0x8000, Repeat(0x7FFF, 0x55), ORIGIN},
};

INSTANTIATE_TEST_SUITE_P(Table, Location, ::testing::ValuesIn(kLocationCases),
                         case_names::Names(
                             kLocationCases,
                             [](const LocationCase& c, bool blanks) { return LineName(c.line, blanks); },
                             [](const LocationCase& c) {
                               // Both parts are needed for unique names: .ALIGN 0 is run in passes
                               // 2 and 3 from one address, .ALIGN 256 in one pass from two
                               // addresses.
                               return "pass" + std::to_string(c.pass) + "_at_" + Hex(c.start);
                             }));

// ---------------------------------------------------------------------------
// TITLE, END, INCLUDE, ECHO, LIST, NOLIST, PAGE

TEST(ControlDirective, LeaveTheAddressFlagAsItWas) {
  const char* lines[] = {".TITLE X\n",    ".END\n",         ".PRINT CYCLES\n", ".INCLUDE SUB.ORV\n",
                         ".ECHO HI\n",    ".LIST\n",        ".NOLIST\n",       ".FILES INTHEX\n",
                         ".PAGE\n"};
  // Each line runs once with the flag clear and once with it set; with a single starting value, a
  // handler that always clears it or always sets it could go unnoticed.
  for (uint32_t before : {0u, static_cast<uint32_t>(LF_SHOW_ADDRESS)}) {
    for (const char* line : lines) {
      AssemblyState state = NewState(3, kStart);
      state.shared.lineFlags = before;
      EXPECT_EQ(Dispatch(state, line), ERR_NONE) << line;
      // LF_END_SEEN is masked out because .END is among the lines and has to set it.
      EXPECT_EQ(state.shared.lineFlags & ~static_cast<uint32_t>(LF_END_SEEN), before) << line;
      EXPECT_EQ(state.shared.locationCounter, kStart) << line;
      EXPECT_EQ(state.shared.lineCodeLength, 0) << line;
    }
  }
}

// The text is kept raw, with its leading blanks and its line break, if there is one. Each
// directive replaces it as a whole, so an empty .TITLE does not keep the old title but leaves just
// a line break.
TEST(ControlDirective, TitleKeepsTheOperandTextAndIsReplacedByALaterOne) {
  AssemblyState state = NewState(2, kStart);
  EXPECT_EQ(Dispatch(state, ".TITLE MY PROGRAM\n"), ERR_NONE);
  EXPECT_EQ(state.shared.titleDirectiveText, " MY PROGRAM\n");
  EXPECT_EQ(Dispatch(state, ".TITLE  'a b' 100%\n"), ERR_NONE);
  EXPECT_EQ(state.shared.titleDirectiveText, "  'a b' 100%\n");
  EXPECT_EQ(Dispatch(state, ".TITLE CUT "), ERR_NONE);  // a comment was cut: no line break
  EXPECT_EQ(state.shared.titleDirectiveText, " CUT ");
  EXPECT_EQ(Dispatch(state, ".TITLE\n"), ERR_NONE);
  EXPECT_EQ(state.shared.titleDirectiveText, "\n");
}

TEST(ControlDirective, EndSetsItsFlagAndIgnoresTheRest) {
  AssemblyState state = NewState(3, kStart);
  // The operand would be a syntax error in an expression; ERR_NONE shows that it is not evaluated.
  EXPECT_EQ(Dispatch(state, ".END START+(\n"), ERR_NONE);
  EXPECT_EQ(state.shared.lineFlags, static_cast<uint32_t>(LF_END_SEEN));
}

TEST(ControlDirective, IncludeRecordsTheNameForTheNextLevel) {
  AssemblyState state = NewState(3, kStart);
  state.shared.includeLevel = 1;
  EXPECT_EQ(Dispatch(state, ".INCLUDE  LIB/IO.ORV\n"), ERR_NONE);
  // The name goes one level above the current one, from level 1 into entry 2, so the name of the
  // file being read stays in place. The blanks before it and the line break after it are dropped.
  EXPECT_EQ(state.shared.levelFileNames[2], "LIB/IO.ORV");
}

TEST(ControlDirective, EchoWritesToTheConsoleInPassTwoOnly) {
  const struct {
    const char* line;
    std::string console;
  } cases[] = {
      {".ECHO HELLO\n", "--->  HELLO\n"},
      {".ECHO 'Mixed' 100%S %D\n", "--->  'Mixed' 100%S %D\n"},  // written as text, not as a format
      {".ECHO HI ", "--->  HI "},                                 // comment cut: the line stays open
      {".ECHO\n", "---> \n"},
  };
  for (const auto& c : cases) {
    // All three passes run the directive on the same line, so the text would come out three times
    // if the handler did not look at the pass.
    for (int pass = 2; pass <= 4; ++pass) {
      AssemblyState state = NewState(pass, kStart);
      EXPECT_EQ(Dispatch(state, c.line), ERR_NONE);
      EXPECT_EQ(CapturedText(state.shared.console), pass == 2 ? c.console : std::string()) << c.line << " pass " << pass;
      EXPECT_EQ(CapturedText(state.shared.log), "") << c.line;
    }
  }
}

// The lines share one state to show that only the directive's own bit changes: OPT_CYCLES stays
// throughout, and a second .NOLIST clears the listing bit again instead of toggling it.
TEST(ControlDirective, ListNolistAndPageSetTheirOptions) {
  AssemblyState state = NewState(4, kStart);
  state.shared.optionFlags = OPT_LIST | OPT_CYCLES;
  EXPECT_EQ(Dispatch(state, ".NOLIST\n"), ERR_NONE);
  EXPECT_EQ(state.shared.optionFlags, static_cast<uint32_t>(OPT_CYCLES));
  EXPECT_EQ(Dispatch(state, ".NOLIST\n"), ERR_NONE);
  EXPECT_EQ(state.shared.optionFlags, static_cast<uint32_t>(OPT_CYCLES));
  EXPECT_EQ(Dispatch(state, ".LIST ANYTHING\n"), ERR_NONE);
  EXPECT_EQ(state.shared.optionFlags, static_cast<uint32_t>(OPT_LIST | OPT_CYCLES));
  EXPECT_EQ(Dispatch(state, ".PAGE\n"), ERR_NONE);
  EXPECT_EQ(state.shared.optionFlags, static_cast<uint32_t>(OPT_LIST | OPT_CYCLES | OPT_PAGE));
}

TEST(ControlDirective, UnknownNameChangesNothing) {
  // Near misses as well as a plain unknown name: a longer run of letters that begins with a
  // directive's name, a blank after the '.', and no letters at all. None may reach a handler, not
  // even far enough to set a flag.
  for (const char* line : {".XYZ 1\n", ".BYTES 1\n", ". BYTE 1\n", ".\n", ".INCLUDEFILE X\n", ".PRINTCYCLES\n"}) {
    AssemblyState state = NewState(3, kStart);
    EXPECT_EQ(Dispatch(state, line), ERR_UNKNOWN_DIRECTIVE) << line;
    EXPECT_EQ(state.shared.lineFlags, 0u) << line;
    EXPECT_EQ(state.shared.locationCounter, kStart) << line;
    EXPECT_EQ(state.shared.lineCodeLength, 0) << line;
  }
}

// ---------------------------------------------------------------------------
// PRINT

struct PrintCase {
  const char* line;
  uint32_t options;  // added to OPT_LIST
  int32_t columns;
  int32_t rows;
  // This setting and the two after it start as true, with 78 columns and 60 rows; the bare .PRINT
  // row shows these defaults.
  bool sortSymbolsByName;
  bool showSourceLines;
  bool sortOpcodesByCount;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << case_names::Quoted(c.line); }

class Print : public ::testing::TestWithParam<PrintCase> {};

// The code is ERR_NONE for every row, so a bad number in .PRINT is not reported and shows only in
// a setting that keeps its old value.
TEST_P(Print, Settings) {
  const PrintCase& c = GetParam();
  AssemblyState state = NewState(4, kStart);
  EXPECT_EQ(Dispatch(state, c.line), ERR_NONE);
  EXPECT_EQ(state.shared.optionFlags, OPT_LIST | c.options);
  EXPECT_EQ(state.shared.listingColumns, c.columns);
  EXPECT_EQ(state.shared.listingRows, c.rows);
  EXPECT_EQ(state.shared.sortSymbolsByName, c.sortSymbolsByName);
  EXPECT_EQ(state.shared.showSourceLines, c.showSourceLines);
  EXPECT_EQ(state.shared.sortOpcodesByCount, c.sortOpcodesByCount);
  EXPECT_EQ(state.shared.lineFlags, 0u);
}

// Keywords are searched for anywhere in the operand, in any order, and each is handled on its own:
// COLS=UNDEF keeps 78, yet the ROWS=66 behind it still counts. Only the first occurrence is looked
// at, so in COLS,COLS=100 the first COLS has no = and the second is not tried. The sort settings
// take the next letter after an optional = and blanks, which is why SSORT='L', with a quote there,
// changes nothing.
const PrintCase kPrintCases[] = {
    {".PRINT CYCLES,COLS=100,ROWS=66,SSORT=L,CSORT=A\n", OPT_CYCLES, 100, 66, false, true, false},
    {".PRINT XREF CHKSUM STATS\n", OPT_XREF | OPT_CHKSUM | OPT_STATS, 78, 60, true, true, true},
    {".PRINT\n", 0, 78, 60, true, true, true},
    {".PRINT NOCYCLESX,XREFS\n", OPT_CYCLES | OPT_XREF, 78, 60, true, true, true},  // substrings count
    // COLS and ROWS need their '='
    {".PRINT COLS 100\n", 0, 78, 60, true, true, true},
    {".PRINT COLS = 100, ROWS=FIVE*2\n", 0, 100, 10, true, true, true},
    {".PRINT COLS=0 ROWS=-5\n", 0, 0, -5, true, true, true},  // any value is taken
    {".PRINT COLS=UNDEF,ROWS=66\n", 0, 78, 66, true, true, true},
    {".PRINT COLS=(1\n", 0, 78, 60, true, true, true},
    {".PRINT COLS,COLS=100\n", 0, 78, 60, true, true, true},  // only the first occurrence
    {".PRINT COLS=90,COLS=100\n", 0, 90, 60, true, true, true},
    // SSORT, SRCLINES and CSORT: the '=' is optional, the letter decides
    {".PRINT SSORT L\n", 0, 78, 60, false, true, true},
    {".PRINT SSORT = L\n", 0, 78, 60, false, true, true},
    {".PRINT SSORTL\n", 0, 78, 60, false, true, true},
    {".PRINT SSORT=N\n", 0, 78, 60, true, true, true},
    {".PRINT SSORT=A,SSORT=L\n", 0, 78, 60, true, true, true},
    {".PRINT SSORT='L'\n", 0, 78, 60, true, true, true},
    {".PRINT SRCLINES=N\n", 0, 78, 60, true, false, true},
    {".PRINT SRCLINES NO\n", 0, 78, 60, true, false, true},
    {".PRINT SRCLINES=Y\n", 0, 78, 60, true, true, true},
    {".PRINT CSORT A\n", 0, 78, 60, true, true, false},
    {".PRINT CSORT=L\n", 0, 78, 60, true, true, true},
    {".PRINT CSORT=A SSORT=L SRCLINES=N CHKSUM\n", OPT_CHKSUM, 78, 60, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, Print, ::testing::ValuesIn(kPrintCases),
                         case_names::Names(kPrintCases,
                                           [](const PrintCase& c, bool blanks) { return LineName(c.line, blanks); }));

// The letters that differ from L, N and A do not switch back: once a line has turned a setting
// off, a later .PRINT in the same run of lines cannot turn it on again.
TEST(PrintDirective, SettingsAreOnlyTurnedOff) {
  AssemblyState state = NewState(3, kStart);
  ASSERT_EQ(Dispatch(state, ".PRINT SSORT=L SRCLINES=N CSORT=A\n"), ERR_NONE);
  ASSERT_EQ(Dispatch(state, ".PRINT SSORT=N SRCLINES=Y CSORT=C\n"), ERR_NONE);
  EXPECT_FALSE(state.shared.sortSymbolsByName);
  EXPECT_FALSE(state.shared.showSourceLines);
  EXPECT_FALSE(state.shared.sortOpcodesByCount);
}

// ---------------------------------------------------------------------------
// FILES

struct FilesCase {
  const char* line;
  ErrorCode code;
  uint32_t options;  // added to OPT_LIST
  int32_t romSize;   // ROMSIZE starts at 777
  uint32_t flags;
};

void PrintTo(const FilesCase& c, std::ostream* os) { *os << case_names::Quoted(c.line); }

class Files : public ::testing::TestWithParam<FilesCase> {};

TEST_P(Files, OptionsAndRomSize) {
  const FilesCase& c = GetParam();
  AssemblyState state = NewState(4, kStart);
  // A size that no row asks for, which tells the two outcomes without a number apart: 777 is left
  // alone when neither ROM nor BIN is named, and becomes 0 when one is named without a usable
  // size.
  state.shared.romSize = 777;
  EXPECT_EQ(Dispatch(state, c.line), c.code);
  EXPECT_EQ(state.shared.optionFlags, OPT_LIST | c.options);
  EXPECT_EQ(state.shared.romSize, c.romSize);
  EXPECT_EQ(state.shared.lineFlags, c.flags);
}

// Naming ROM or BIN sets OPT_ROM even if the size is bad, and the error does not stop the other
// words from being read: BIN,INTHEX reports ERR_BAD_EXPRESSION and sets both options. The size is
// an expression, so FIVE*1024 gives 5120. H65 and H6X are accepted without adding an option, and
// words need no separator, as H6XINTHEX still turns on INTHEX.
const FilesCase kFilesCases[] = {
    {".FILES INTHEX,BIN=$2000\n", ERR_NONE, OPT_INTHEX | OPT_ROM, 8192, 0},
    {".FILES ROM 4096\n", ERR_NONE, OPT_ROM, 4096, 0},
    {".FILES BIN = FIVE*1024\n", ERR_NONE, OPT_ROM, 5120, 0},
    {".FILES BIN=40000\n", ERR_NONE, OPT_ROM, 40000, 0},  // no range here; the ROM step checks
    {".FILES ROM=1024,BIN=2048\n", ERR_NONE, OPT_ROM, 2048, 0},  // the first BIN wins over ROM
    {".FILES BIN=1024,BIN=2048\n", ERR_NONE, OPT_ROM, 1024, 0},
    {".FILES BIN\n", ERR_BAD_EXPRESSION, OPT_ROM, 0, 0},
    {".FILES BIN=\n", ERR_BAD_EXPRESSION, OPT_ROM, 0, 0},
    {".FILES ROM=UNDEF\n", ERR_BAD_EXPRESSION, OPT_ROM, 0, 0},
    {".FILES BIN,INTHEX\n", ERR_BAD_EXPRESSION, OPT_ROM | OPT_INTHEX, 0, 0},
    {".FILES MOTSREC MOSHEX XREF H65 H6X\n", ERR_NONE,
     OPT_MOTSREC | OPT_MOSHEX | OPT_XREF, 777, 0},
    {".FILES H6XINTHEX\n", ERR_NONE, OPT_INTHEX, 777, 0},
    {".FILES\n", ERR_NONE, 0, 777, 0},
};

// No second name function here: the lines of this table all differ, so each is enough to name its
// test.
INSTANTIATE_TEST_SUITE_P(Table, Files, ::testing::ValuesIn(kFilesCases),
                         case_names::Names(kFilesCases,
                                           [](const FilesCase& c, bool blanks) { return LineName(c.line, blanks); }));

}  // namespace
