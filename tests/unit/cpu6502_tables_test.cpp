/*
 * Checks the opcode and mnemonic tables against the list that LoadReferenceOpcodes returns. Each
 * reference row's mode notation goes through ModeBitOf to a mask bit, and LookUpMnemonic and
 * SelectOpcode must lead from the mnemonic and that bit back to the same opcode. Fixed totals such
 * as 151 opcodes and 56 mnemonics keep a short or empty reference from passing and rule out extra
 * modes and rows. Further cases use literal values and do not need the reference.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu6502/tables.h"
#include "reference_opcodes.h"

namespace {



// Compares the whole string, so "n" cannot match "n,X". An unknown notation gives 0, a mask
// without any mode; the first test stops on it.
AddressingModeMask ModeBitOf(const std::string& mode) {
  static const struct {
    const char* notation;
    AddressingModeMask bit;
  } kModes[] = {{"impl", MODE_IMPLIED},          {"#n", MODE_IMMEDIATE},  {"n", MODE_ZP},
                {"n,X", MODE_ZP_X},              {"n,Y", MODE_ZP_Y},      {"(nn)", MODE_INDIRECT},
                {"(n,X)", MODE_INDEXED_INDIRECT}, {"(n),Y", MODE_INDIRECT_INDEXED},
                {"nn", MODE_ABS},                {"nn,X", MODE_ABS_X},    {"nn,Y", MODE_ABS_Y},
                {"rel", MODE_RELATIVE}};
  for (const auto& m : kModes) {
    if (mode == m.notation) return m.bit;
  }
  return 0;
}

int RowOf(const char* name) { return LookUpMnemonic(name).row; }

TEST(OpcodeInfoTable, AgreesWithReferenceTimingTable) {
  std::vector<ReferenceOpcode> reference = LoadReferenceOpcodes();
  ASSERT_EQ(reference.size(), 151u) << "reference table not found or incomplete";
  std::set<int> defined;
  for (const ReferenceOpcode& r : reference) {
    SCOPED_TRACE(r.mnemonic + " " + r.mode);
    // With 151 rows and no opcode twice, the set holds exactly 151 opcodes, and the loop after
    // this one checks the other 105.
    ASSERT_TRUE(defined.insert(r.opcode).second) << "opcode listed twice";
    AddressingModeMask bit = ModeBitOf(r.mode);
    ASSERT_NE(bit, 0);

    // Display name: mnemonic alone for implied, branches show "n".
    std::string expectedName = r.mnemonic;
    if (r.mode == "rel") expectedName += " n";
    else if (r.mode != "impl") expectedName += " " + r.mode;
    const OpcodeInfo& info = OpcodeInfoTable[r.opcode];
    EXPECT_STREQ(info.displayName, expectedName.c_str());
    EXPECT_EQ(info.cycles, r.cycles);

    // The mnemonic row offers this mode and selects this opcode for it.
    MnemonicLookup m = LookUpMnemonic(r.mnemonic.c_str());
    // Row -1 must stop here: SelectOpcode returns 0 for it, which is also the opcode of BRK.
    ASSERT_GE(m.row, 0);
    EXPECT_NE(m.modes & bit, 0);
    EXPECT_EQ(SelectOpcode(m.row, bit), r.opcode);
    // Implied instructions match neither mask and have no operand byte. The 1 added below is the
    // opcode itself, so LDA nn has 2 + 1 = 3 bytes.
    int operandBytes = (bit & kOneByteOperandModes) ? 1 : (bit & kTwoByteOperandModes) ? 2 : 0;
    EXPECT_EQ(operandBytes + 1, r.bytes);
  }
  for (int op = 0; op < 256; ++op) {
    if (defined.count(op)) continue;
    EXPECT_STREQ(OpcodeInfoTable[op].displayName, "***") << op;
    EXPECT_EQ(OpcodeInfoTable[op].cycles, 0) << op;
    EXPECT_EQ(OpcodeInfoTable[op].markClass, MARK_NONE) << op;
  }
  // No row offers a mode beyond the reference: the rows hold exactly 151 opcodes.
  int modeCount = 0;
  for (const MnemonicEntry& e : MnemonicTable) {
    // Each step clears the lowest set bit, so the loop runs once per mode: LDA's mask 0x7CE counts
    // 8.
    for (unsigned bits = e.modes; bits != 0; bits &= bits - 1) ++modeCount;
  }
  EXPECT_EQ(modeCount, 151);
}

TEST(OpcodeInfoTable, MarkClassesFollowTheTimingRules) {
  // Class 1: reads in nn,X / nn,Y (stores and read-modify-write take the extra
  // cycle always); class 2: branches; class 3: (n),Y reads, not STA.
  const std::set<std::string> fixedTiming = {"STA", "ASL", "LSR", "ROL", "ROR", "INC", "DEC"};
  int counts[4] = {};
  for (const ReferenceOpcode& r : LoadReferenceOpcodes()) {
    int expected = MARK_NONE;
    if ((r.mode == "nn,X" || r.mode == "nn,Y") && !fixedTiming.count(r.mnemonic)) expected = MARK_ABS_INDEXED;
    if (r.mode == "rel") expected = MARK_BRANCH;
    if (r.mode == "(n),Y" && r.mnemonic != "STA") expected = MARK_INDIRECT_Y;
    EXPECT_EQ(OpcodeInfoTable[r.opcode].markClass, expected) << r.mnemonic << " " << r.mode;
    ++counts[expected];
  }
  // The totals fail on an empty or shortened reference, which the loop alone would accept. The 16
  // are seven mnemonics that have both nn,X and nn,Y, plus LDY nn,X and LDX nn,Y.
  EXPECT_EQ(counts[MARK_ABS_INDEXED], 16);
  EXPECT_EQ(counts[MARK_BRANCH], 8);
  EXPECT_EQ(counts[MARK_INDIRECT_Y], 7);
  for (int op : {0x9D, 0x99, 0x1E, 0x3E, 0x5E, 0x7E, 0xDE, 0xFE, 0x91}) {
    EXPECT_EQ(OpcodeInfoTable[op].markClass, MARK_NONE) << op;
  }
  for (int op : {0xBC, 0xBE}) EXPECT_EQ(OpcodeInfoTable[op].markClass, MARK_ABS_INDEXED) << op;
}

// Literal values here catch a mistake that the table and the reference have in common.
TEST(OpcodeInfoTable, TellingCycleCountsAndNames) {
  const struct {
    int opcode;
    int cycles;
    const char* name;
  } kCases[] = {
      {0x00, 7, "BRK"},       {0x20, 6, "JSR nn"},    {0x60, 6, "RTS"},       {0x40, 6, "RTI"},
      {0x4C, 3, "JMP nn"},    {0x6C, 5, "JMP (nn)"},  {0x48, 3, "PHA"},       {0x08, 3, "PHP"},
      {0x68, 4, "PLA"},       {0x28, 4, "PLP"},       {0xA9, 2, "LDA #n"},    {0xE0, 2, "CPX #n"},
      {0xAA, 2, "TAX"},       {0xCA, 2, "DEX"},       {0xA5, 3, "LDA n"},     {0xAD, 4, "LDA nn"},
      {0xBD, 4, "LDA nn,X"},  {0xA1, 6, "LDA (n,X)"}, {0xB1, 5, "LDA (n),Y"}, {0x9D, 5, "STA nn,X"},
      {0x99, 5, "STA nn,Y"},  {0x91, 6, "STA (n),Y"}, {0x06, 5, "ASL n"},     {0x16, 6, "ASL n,X"},
      {0x0E, 6, "ASL nn"},    {0x1E, 7, "ASL nn,X"},  {0xE6, 5, "INC n"},     {0xDE, 7, "DEC nn,X"},
      {0x7E, 7, "ROR nn,X"},  {0x4E, 6, "LSR nn"},    {0x0A, 2, "ASL"},       {0x96, 4, "STX n,Y"},
      {0x01, 6, "ORA (n,X)"}, {0x10, 2, "BPL n"},     {0xBE, 4, "LDX nn,Y"},  {0xB5, 4, "LDA n,X"},
      {0xF0, 2, "BEQ n"},     {0x80, 0, "***"},       {0xFF, 0, "***"},       {0x02, 0, "***"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(OpcodeInfoTable[c.opcode].cycles, c.cycles) << c.name;
    EXPECT_STREQ(OpcodeInfoTable[c.opcode].displayName, c.name);
  }
  for (const OpcodeInfo& info : OpcodeInfoTable) {
    EXPECT_LE(info.cycles, 9) << info.displayName;  // the listing prints one digit
    EXPECT_LE(std::strlen(info.displayName), 9u);
  }
}

// Every row's modes are exactly the modes the reference table lists for its
// mnemonic, and its kind follows from them: 1 implied alone, 2 relative alone.
TEST(MnemonicTable, RowsAgreeWithReferenceTable) {
  std::map<std::string, AddressingModeMask> modes;
  // A new map entry starts at 0, so the bits of one mnemonic add up over its reference rows.
  for (const ReferenceOpcode& r : LoadReferenceOpcodes()) modes[r.mnemonic] |= ModeBitOf(r.mode);
  ASSERT_EQ(modes.size(), 56u) << "reference table not found or incomplete";
  std::set<std::string> rows;
  for (const MnemonicEntry& e : MnemonicTable) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(rows.insert(e.name).second) << "mnemonic listed twice";
    // Must come before modes[e.name] is read, since operator[] would insert an unknown name and
    // change the size compared at the end.
    ASSERT_EQ(modes.count(e.name), 1u) << "not a documented mnemonic";
    EXPECT_EQ(e.modes, modes[e.name]);
    // The mask must equal the single bit: ASL has MODE_IMPLIED among other modes and is therefore
    // kind 3.
    EXPECT_EQ(e.kind, modes[e.name] == MODE_IMPLIED ? 1 : modes[e.name] == MODE_RELATIVE ? 2 : 3);
    EXPECT_EQ(LookUpMnemonic(e.name).modes, modes[e.name]);
  }
  EXPECT_EQ(rows.size(), modes.size());
}

TEST(MnemonicLookup, FirstThreeCharactersExactly) {
  EXPECT_EQ(LookUpMnemonic("NOP").row, RowOf("NOP"));
  EXPECT_EQ(LookUpMnemonic("NOPXYZ 1,2\n").row, RowOf("NOP"));
  EXPECT_EQ(LookUpMnemonic("LDAX").modes, 0x7CE);
  EXPECT_EQ(LookUpMnemonic("LDA#1").row, RowOf("LDA"));
  EXPECT_EQ(std::string(MnemonicTable[RowOf("TYA")].name), "TYA");
  // Lower case misses, so callers have to fold the line first. A name cut short by the end of the
  // string or a line break misses as well.
  for (const char* miss : {"", "L", "LD", "LD\n", "lda", "Lda", "XYZ", " LDA", "@", "LDB"}) {
    MnemonicLookup m = LookUpMnemonic(miss);
    EXPECT_EQ(m.modes, 0) << '"' << miss << '"';
    EXPECT_EQ(m.row, -1) << '"' << miss << '"';
  }
}

// The expected opcode is that of the row's first mode at or above the lowest requested bit. STA
// has no immediate mode, so MODE_IMMEDIATE gives 0x85, STA n. A caller therefore has to test the
// row's modes before asking for an opcode. An empty request gives 0.
TEST(SelectOpcode, LowestRequestedBitCountedInTheRowsOwnModes) {
  const struct {
    const char* mnemonic;
    AddressingModeMask requested;
    int opcode;
  } kCases[] = {
      {"ASL", MODE_ZP, 0x06},
      {"ASL", MODE_IMPLIED, 0x0A},
      {"ASL", MODE_ABS_X, 0x1E},
      {"JMP", MODE_INDIRECT, 0x6C},
      {"JMP", MODE_ABS, 0x4C},
      {"BRK", MODE_IMPLIED, 0x00},
      {"LDA", MODE_ZP | MODE_ABS, 0xA5},          // lowest bit wins
      {"LDA", MODE_ZP_X | MODE_ABS_X, 0xB5},
      {"LDX", MODE_ZP_Y | MODE_ABS_Y, 0xB6},
      {"LDA", MODE_ABS_Y, 0xB9},
      // Bits that are not the row's own modes take the row's next mode above.
      {"STA", MODE_IMMEDIATE, 0x85},
      {"ASL", MODE_IMMEDIATE, 0x06},
      {"JMP", MODE_IMMEDIATE, 0x6C},
      {"JSR", MODE_IMMEDIATE, 0x20},
      {"BNE", MODE_IMMEDIATE, 0xD0},
      {"LDA", 0, 0x00},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SelectOpcode(RowOf(c.mnemonic), c.requested), c.opcode) << c.mnemonic << " " << c.requested;
  }
  // Rows on both sides of the valid range give 0 instead of an entry.
  EXPECT_EQ(SelectOpcode(-1, MODE_ABS), 0);
  EXPECT_EQ(SelectOpcode(kMnemonicCount, MODE_ABS), 0);
}

}  // namespace
