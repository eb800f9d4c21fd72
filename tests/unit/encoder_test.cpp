#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/state.h"
#include "cpu6502/encoder.h"
#include "cpu6502/tables.h"
#include "driver/driver.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

struct NamedValue {
  const char* name;
  int32_t value;
};

// Labels that every case can refer to. Branch targets are given as addresses
// relative to the branch at $1000, whose next instruction is at $1002.
const NamedValue kSymbols[] = {
    {"ZP", 0x42},        {"ABS", 0x1234},    {"TAB", 0x2000},    {"A", 0x10},
    {"X", 0x44},         {"LABEL", 0xABCD},  {"FWD127", 0x1081}, {"FWD128", 0x1082},
    {"BACK128", 0x0F82}, {"BACK129", 0x0F81}, {"P1101", 0x1101},  {"P10E0", 0x10E0},
    {"P1100", 0x1100},   {"ZERO", 0x0000},
};

// Anonymous labels recorded in every case (addresses in the page of $1080).
const int32_t kAnonymousLabels[] = {0x1020, 0x1040, 0x1080, 0x10A0, 0x10C0};

struct EncodedLine {
  ErrorCode code;
  std::vector<int> bytes;
  uint32_t flags;
  int32_t locationCounter;
  bool isInstruction;
  int32_t usageTotal;
};

// Defines the labels and records the anonymous labels in a fresh state.
void SetUpState(AssemblyState& state) {
  ResetSymbols(state.symbols, state.symbols.capacity);
  ResetAnonymousLabels(state.anonymous, state.anonymous.capacity);
  for (const NamedValue& s : kSymbols) {
    ASSERT_EQ(DefineSymbol(state.symbols, s.name, 1).code, ERR_NONE) << s.name;
    SetSymbolValue(state.symbols, state.shared, FindSymbol(state.symbols, s.name), s.value);
  }
  for (int32_t address : kAnonymousLabels) RecordAnonymousLabel(state.anonymous, state.shared, address);
}

// One call of the encoder on `text`, as the line processor makes it.
EncodedLine EncodeOn(AssemblyState& state, const std::string& text, int pass, int32_t location) {
  EnterPass(state, pass);
  state.shared.locationCounter = location;
  state.shared.lineCodeLength = 0;
  state.shared.lineFlags = 0;
  state.shared.lineIsInstruction = false;
  EncodedLine out;
  out.code = RunInstruction(EvaluationOf(state), state.anonymous, state.usage, TextLine(text.c_str()), PlanInstruction(text.c_str()), text.c_str());
  for (int i = 0; i < state.shared.lineCodeLength; ++i) out.bytes.push_back(state.shared.lineCode[static_cast<std::size_t>(i)]);
  out.flags = state.shared.lineFlags;
  out.locationCounter = state.shared.locationCounter;
  out.isInstruction = state.shared.lineIsInstruction;
  out.usageTotal = 0;
  for (int32_t count : state.usage.counts) out.usageTotal += count;
  return out;
}

EncodedLine Encode(const std::string& text, int pass, int32_t location) {
  AssemblyState state;
  SetUpState(state);
  EncodedLine out = EncodeOn(state, text, pass, location);
  if (!out.bytes.empty()) {
    EXPECT_EQ(state.usage.counts[out.bytes[0]], out.usageTotal) << text << ": the count is not the opcode's";
  }
  return out;
}

struct Case {
  const char* text;
  std::vector<int> bytes;
  ErrorCode code;
  uint32_t flags;
  int pass;
  int32_t location;
};

constexpr int32_t kAt = 0x1000;

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" pass " << c.pass << " at $" << std::hex << c.location);
    EncodedLine got = Encode(c.text, c.pass, c.location);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(got.flags, c.flags);
    EXPECT_EQ(got.locationCounter, WrapAdd(c.location, static_cast<int32_t>(c.bytes.size())));
    EXPECT_TRUE(got.isInstruction);
    // One count for every opcode that reached the buffer.
    EXPECT_EQ(got.usageTotal, c.bytes.empty() ? 0 : 1);
  }
}

TEST(RunInstruction, ModeChoiceByValueAndSyntax) {
  RunCases({
      {"LDA #$1234\n", {0xA9, 0x34}, ERR_NONE, 0, 4, kAt},
      {"LDA #-1\n", {0xA9, 0xFF}, ERR_NONE, 0, 4, kAt},
      {"CPX #$FF\n", {0xE0, 0xFF}, ERR_NONE, 0, 4, kAt},
      {"LDA $10\n", {0xA5, 0x10}, ERR_NONE, 0, 4, kAt},
      {"LDA $0010\n", {0xA5, 0x10}, ERR_NONE, 0, 4, kAt},   // the value decides, not the digits
      {"LDA `$10\n", {0xAD, 0x10, 0x00}, ERR_NONE, 0, 4, kAt},
      {"LDA $FF\n", {0xA5, 0xFF}, ERR_NONE, 0, 4, kAt},
      {"LDA $100\n", {0xAD, 0x00, 0x01}, ERR_NONE, 0, 4, kAt},
      {"LDA $10000\n", {0xAD, 0x00, 0x00}, ERR_NONE, 0, 4, kAt},  // bits 8 to 15 only
      {"LDA -1\n", {0xA5, 0xFF}, ERR_NONE, 0, 4, kAt},             // negative counts as small
      {"LDA -129\n", {0xA5, 0x7F}, ERR_NONE, 0, 4, kAt},
      {"JMP -1\n", {0x4C, 0xFF, 0xFF}, ERR_NONE, 0, 4, kAt},       // JMP has no zero page
      {"JMP `$10\n", {0x4C, 0x10, 0x00}, ERR_NONE, 0, 4, kAt},
      {"JSR $FFFF\n", {0x20, 0xFF, 0xFF}, ERR_NONE, 0, 4, kAt},
      {"LDA ZP\n", {0xA5, 0x42}, ERR_NONE, 0, 4, kAt},
      {"LDA ABS\n", {0xAD, 0x34, 0x12}, ERR_NONE, 0, 4, kAt},
      {"LDA $1000+ABS\n", {0xAD, 0x34, 0x22}, ERR_NONE, 0, 4, kAt},
      {"LDA $12,X\n", {0xB5, 0x12}, ERR_NONE, 0, 4, kAt},
      {"LDA $1234,X\n", {0xBD, 0x34, 0x12}, ERR_NONE, 0, 4, kAt},
      {"LDA `$12,X\n", {0xBD, 0x12, 0x00}, ERR_NONE, 0, 4, kAt},
      {"LDA $12,Y\n", {0xB9, 0x12, 0x00}, ERR_NONE, 0, 4, kAt},    // LDA has no zero page,Y
      {"LDX $12,Y\n", {0xB6, 0x12}, ERR_NONE, 0, 4, kAt},
      {"LDY $FF,X\n", {0xB4, 0xFF}, ERR_NONE, 0, 4, kAt},
      {"LDY $100,X\n", {0xBC, 0x00, 0x01}, ERR_NONE, 0, 4, kAt},
      {"STX $FF,Y\n", {0x96, 0xFF}, ERR_NONE, 0, 4, kAt},
      {"LDA TAB, X\n", {0xAD, 0x00, 0x20}, ERR_NONE, 0, 4, kAt},  // a blank before X: not indexed
      {"LDA ($10,X)\n", {0xA1, 0x10}, ERR_NONE, 0, 4, kAt},
      {"LDA ( ZP ),Y\n", {0xB1, 0x42}, ERR_NONE, 0, 4, kAt},
      {"STA ($FE),Y\n", {0x91, 0xFE}, ERR_NONE, 0, 4, kAt},
      {"JMP ($1234)\n", {0x6C, 0x34, 0x12}, ERR_NONE, 0, 4, kAt},
      {"JMP ($10)\n", {0x6C, 0x10, 0x00}, ERR_NONE, 0, 4, kAt},   // indirect is always two bytes
      {"ASL\n", {0x0A}, ERR_NONE, 0, 4, kAt},
      {"ROR   \n", {0x6A}, ERR_NONE, 0, 4, kAt},
      {"LSR ;\n", {0x4A}, ERR_NONE, 0, 4, kAt},
      {"ASL A\n", {0x06, 0x10}, ERR_NONE, 0, 4, kAt},             // A is a symbol
      {"LDA#1\n", {0xA9, 0x01}, ERR_NONE, 0, 4, kAt},             // no blank needed
      {"LDAX\n", {0xA5, 0x44}, ERR_NONE, 0, 4, kAt},              // LDA with the operand X
  });
}

TEST(RunInstruction, ImpliedOnlyMnemonicsIgnoreTheRestOfTheLine) {
  RunCases({
      {"BRK\n", {0x00}, ERR_NONE, 0, 4, kAt},
      {"RTS\n", {0x60}, ERR_NONE, 0, 4, kAt},
      {"NOPXYZ 1,2\n", {0xEA}, ERR_NONE, 0, 4, kAt},
      {"NOP #5\n", {0xEA}, ERR_NONE, 0, 4, kAt},
      {"CLC (((\n", {0x18}, ERR_NONE, 0, 2, kAt},
      {"TYA", {0x98}, ERR_NONE, 0, 3, kAt},
  });
}

TEST(RunInstruction, LowAndHighBytePrefixesRequestImmediate) {
  RunCases({
      {"LDA <LABEL\n", {0xA9, 0xCD}, ERR_NONE, 0, 4, kAt},
      {"LDA >LABEL\n", {0xA9, 0xAB}, ERR_NONE, 0, 4, kAt},
      {"LDA #<LABEL\n", {0xA9, 0xCD}, ERR_NONE, 0, 4, kAt},
      {"STA <LABEL\n", {0x85, 0xCD}, ERR_NONE, 0, 4, kAt},       // STA's next mode: zero page
      {"ASL >LABEL\n", {0x06, 0xAB}, ERR_NONE, 0, 4, kAt},
      {"LDX <LABEL,Y\n", {0xA2, 0xCD}, ERR_NONE, 0, 4, kAt},     // replaces what ",Y" offered
      {"BNE <LABEL\n", {0xD0, 0xCD}, ERR_NONE, 0, 4, kAt},
      // JMP and JSR would get 6C or 20 with a single operand byte: refused.
      {"JMP <LABEL\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"JSR >LABEL\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"JMP >LABEL\n", {}, ERR_INVALID_OPCODE, 0, 2, kAt},
  });
}

TEST(RunInstruction, BranchOffsetsRangeAndPageCrossing) {
  RunCases({
      {"BNE FWD127\n", {0xD0, 0x7F}, ERR_NONE, 0, 4, kAt},
      {"BNE BACK128\n", {0xD0, 0x80}, ERR_NONE, LF_BRANCH_PAGE_CROSS, 4, kAt},
      // 130 bytes ahead of the branch: out of range in pass 4 only.
      {"BNE FWD128\n", {0xD0, 0x80}, ERR_BRANCH_RANGE, 0, 4, kAt},
      {"BNE FWD128\n", {0xD0, 0x80}, ERR_NONE, LF_BRANCH_PAGE_CROSS, 2, kAt},
      {"BNE FWD128\n", {0xD0, 0x80}, ERR_NONE, LF_BRANCH_PAGE_CROSS, 3, kAt},
      {"BMI BACK129\n", {0x30, 0x7F}, ERR_BRANCH_RANGE, 0, 4, kAt},
      // The page is compared with that of the next instruction.
      {"BEQ P1101\n", {0xF0, 0x02}, ERR_NONE, LF_BRANCH_PAGE_CROSS, 4, 0x10FD},
      {"BEQ P10E0\n", {0xF0, 0xEE}, ERR_NONE, 0, 4, 0x10F0},
      {"BCC P1100\n", {0x90, 0x00}, ERR_NONE, 0, 4, 0x10FE},
      // The location counter is not wrapped at 65536: $0000 is far behind $10000.
      {"BPL ZERO\n", {0x10, 0x00}, ERR_BRANCH_RANGE, 0, 4, 0xFFFE},
      {"BVC FWD127\n", {0x50, 0x81}, ERR_BRANCH_RANGE, 0, 4, INT32_MAX - 1},
      // A "#" offset is the byte itself, without range or page checks.
      {"BNE #5\n", {0xD0, 0x05}, ERR_NONE, 0, 4, kAt},
      {"BNE #-2\n", {0xD0, 0xFE}, ERR_NONE, 0, 4, kAt},
      {"BNE #$7F\n", {0xD0, 0x7F}, ERR_NONE, 0, 4, 0x10F0},
      // A numeric target is refused after the opcode was appended and counted.
      {"BNE $1234\n", {0xD0}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"BCS 5\n", {0xB0}, ERR_INVALID_OPCODE, 0, 2, kAt},
      // An undefined target reads 0; in pass 4 the range check then decides the code.
      {"BNE Q\n", {0xD0, 0xFE}, ERR_BRANCH_RANGE, 0, 4, kAt},
  });
}

TEST(RunInstruction, AnonymousReferences) {
  // Labels at 1020 1040 1080 10A0 10C0; the branch stands at 1080, next 1082.
  const int32_t at = 0x1080;
  RunCases({
      {"BNE @B\n", {0xD0, 0xFE}, ERR_NONE, 0, 4, at},   // the label on the branch's own line
      {"BNE @B1\n", {0xD0, 0xBE}, ERR_NONE, 0, 4, at},
      {"BNE @B2\n", {0xD0, 0x9E}, ERR_NONE, 0, 4, at},
      {"BNE @F\n", {0xD0, 0x1E}, ERR_NONE, 0, 4, at},
      {"BNE @F1\n", {0xD0, 0x3E}, ERR_NONE, 0, 4, at},
      {"BNE @FX\n", {0xD0, 0x1E}, ERR_NONE, 0, 4, at},  // the rest after the letter is ignored
      {"BNE @B3\n", {}, ERR_SYMBOL_NOT_FOUND, 0, 4, at},
      {"BNE @F2\n", {}, ERR_SYMBOL_NOT_FOUND, 0, 4, at},
      // Before pass 4 a missing label is the value -1, and nothing is reported.
      {"BNE @F2\n", {0xD0, 0x7D}, ERR_NONE, 0, 3, at},
      {"BNE @X\n", {}, ERR_BAD_OPERATION, 0, 4, at},
      {"BNE @ F\n", {}, ERR_BAD_OPERATION, 0, 4, at},
      {"BNE @\n", {}, ERR_BAD_OPERATION, 0, 4, at},
      {"BNE @", {}, ERR_SYNTAX, 0, 4, at},       // the text ends (a comment was cut)
      {"JMP @F\n", {}, ERR_INVALID_OPCODE, 0, 4, at},
      {"LDA @B\n", {}, ERR_INVALID_OPCODE, 0, 4, at},
      {"LDA #@F\n", {0xA9, 0x00}, ERR_SYNTAX, 0, 4, at},  // '@' is a bad character there
  });
}

TEST(RunInstruction, IndirectOperandAtTheEndOfAPageWarnsInPassFourOnly) {
  RunCases({
      {"JMP ($12FF)\n", {0x6C, 0xFF, 0x12}, ERR_INDIRECT_CROSSES_PAGE, 0, 4, kAt},
      {"JMP ($12FF)\n", {0x6C, 0xFF, 0x12}, ERR_NONE, 0, 2, kAt},
      {"JMP ($12FF)\n", {0x6C, 0xFF, 0x12}, ERR_NONE, 0, 3, kAt},
      {"LDA ($FF),Y\n", {0xB1, 0xFF}, ERR_INDIRECT_CROSSES_PAGE, 0, 4, kAt},
      {"STA ($FF),Y\n", {0x91, 0xFF}, ERR_INDIRECT_CROSSES_PAGE, 0, 4, kAt},
      {"LDA ($FF),Y\n", {0xB1, 0xFF}, ERR_NONE, 0, 3, kAt},
      {"LDA ($FF,X)\n", {0xA1, 0xFF}, ERR_NONE, 0, 4, kAt},
      {"JMP $12FF\n", {0x4C, 0xFF, 0x12}, ERR_NONE, 0, 4, kAt},
      {"LDA $FF,Y\n", {0xB9, 0xFF, 0x00}, ERR_NONE, 0, 4, kAt},
  });
}

TEST(RunInstruction, FailureTable) {
  RunCases({
      // Not a mnemonic.
      {"XYZ\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"LD\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"@F\n", {}, ERR_INVALID_OPCODE, 0, 2, kAt},
      // An operand form that the mnemonic lacks.
      {"LDX $12,X\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"LDA (1+2)*3\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"LDA\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"INC\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"STA #1\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"JSR ($1234)\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"BNE (ZP)\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      // No mode left once the value needs 16 bits, or absolute is forced.
      {"LDA ($1234,X)\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"LDA ($1234),Y\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"STX $100,Y\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      {"STX `$10,Y\n", {}, ERR_INVALID_OPCODE, 0, 4, kAt},
      // Nothing follows the prefix: the text ends there.
      {"LDA #", {}, ERR_SYNTAX, 0, 4, kAt},
      {"LDA `", {}, ERR_SYNTAX, 0, 4, kAt},
      {"JMP (", {}, ERR_SYNTAX, 0, 4, kAt},
      // The evaluator fails: the instruction is built from the value it gives back.
      {"LDA #\n", {0xA9, 0x00}, ERR_SYNTAX, 0, 4, kAt},
      {"LDA Q\n", {0xA5, 0x00}, ERR_SYMBOL_NOT_FOUND, 0, 4, kAt},
      {"JMP Q\n", {0x4C, 0x00, 0x00}, ERR_SYMBOL_NOT_FOUND, 0, 2, kAt},
      {"ASL Q,X\n", {0x16, 0x00}, ERR_SYMBOL_NOT_FOUND, 0, 4, kAt},
      {"LDA 1/0\n", {0xA5, 0x01}, ERR_DIVIDE_BY_ZERO, 0, 4, kAt},
      {"LDA #(1\n", {0xA9, 0x01}, ERR_UNMATCHED_PARENS, 0, 4, kAt},
      {"LDA ABS+Q\n", {0xAD, 0x34, 0x12}, ERR_SYMBOL_NOT_FOUND, 0, 4, kAt},
  });
}

TEST(RunInstruction, LocationCounterWrapsWithoutOverflow) {
  RunCases({
      {"NOP\n", {0xEA}, ERR_NONE, 0, 4, INT32_MAX},
      {"LDA $1234\n", {0xAD, 0x34, 0x12}, ERR_NONE, 0, 4, INT32_MAX - 1},
      {"LDA #1\n", {0xA9, 0x01}, ERR_NONE, 0, 4, 0xFFFF},  // goes on past $FFFF
  });
  EXPECT_EQ(Encode("LDA #1\n", 4, 0xFFFF).locationCounter, 0x10001);
  EXPECT_EQ(Encode("NOP\n", 4, INT32_MAX).locationCounter, INT32_MIN);
}

TEST(RunInstruction, UsageCountsAccumulateOverLines) {
  AssemblyState state;
  SetUpState(state);
  std::vector<std::string> lines = {"LDA #1\n", "LDA #2\n", "NOP\n", "BNE $1234\n", "LDA ($1234,X)\n",
                                    "LDA $10\n", "XYZ\n"};
  int32_t location = 0x2000;
  for (const std::string& line : lines) location = EncodeOn(state, line, 2, location).locationCounter;
  EXPECT_EQ(state.usage.counts[0xA9], 2);
  EXPECT_EQ(state.usage.counts[0xEA], 1);
  EXPECT_EQ(state.usage.counts[0xD0], 1);  // counted though the target was refused
  EXPECT_EQ(state.usage.counts[0xA5], 1);
  EXPECT_EQ(state.usage.counts[0xA1], 0);
  int32_t total = 0;
  for (int32_t count : state.usage.counts) total += count;
  EXPECT_EQ(total, 5);
  EXPECT_EQ(location, 0x2000 + 2 + 2 + 1 + 1 + 2);
}

TEST(EncoderOperandSyntax, WrittenFormsOfTheOperand) {
  const struct {
    const char* text;
    AddressingModeMask modes;
  } kCases[] = {
      {"", MODE_IMPLIED},
      {"\n", MODE_IMPLIED},
      {" \t;,X\n", MODE_IMPLIED},
      {" #1\n", MODE_IMMEDIATE | MODE_RELATIVE},
      {"#1,X\n", MODE_IMMEDIATE | MODE_RELATIVE},
      {"@F\n", MODE_RELATIVE},
      {" ($10,X)\n", MODE_INDEXED_INDIRECT},
      {"($10),Y\n", MODE_INDIRECT_INDEXED},
      {"($10)\n", MODE_INDIRECT},
      {"(1+2)*3\n", MODE_INDIRECT},
      {"($10), Y\n", MODE_INDIRECT},  // no blank allowed inside the searched piece
      {"($10, X)\n", MODE_INDIRECT},
      {"($10 ,X)\n", MODE_INDEXED_INDIRECT},
      {"(A,X),Y\n", MODE_INDEXED_INDIRECT},
      {"$10,X\n", MODE_ZP_X | MODE_ABS_X},
      {"$10,Y\n", MODE_ZP_Y | MODE_ABS_Y},
      {"$10,X,Y\n", MODE_ZP_X | MODE_ABS_X},
      {"TAB, X\n", MODE_ZP | MODE_ABS | MODE_RELATIVE},
      {"$10 ;,X\n", MODE_ZP | MODE_ABS | MODE_RELATIVE},
      {"($10 ;,X)\n", MODE_INDIRECT},
      {"`$10,Y\n", MODE_ZP_Y | MODE_ABS_Y},
      {"<LABEL\n", MODE_ZP | MODE_ABS | MODE_RELATIVE},
      {"X\n", MODE_ZP | MODE_ABS | MODE_RELATIVE},
  };
  for (const auto& c : kCases) EXPECT_EQ(OperandSyntaxModes(c.text), c.modes) << '"' << c.text << '"';
}

}  // namespace
