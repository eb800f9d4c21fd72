// The 6502 instruction set: addressing modes, the 56 mnemonics and the 256 opcode values.
#pragma once

#include <cstdint>

// A set of addressing modes. The bit order is the order in which each mnemonic
// lists its opcodes, and the encoder picks the lowest permitted bit.
using AddressingModeMask = uint16_t;

enum : AddressingModeMask {
  MODE_IMPLIED = 0x001,           // no operand; also the accumulator form of ASL, LSR, ROL, ROR
  MODE_IMMEDIATE = 0x002,         // #n
  MODE_ZP = 0x004,                // n
  MODE_ZP_X = 0x008,              // n,X
  MODE_ZP_Y = 0x010,              // n,Y
  MODE_INDIRECT = 0x020,          // (nn)
  MODE_INDEXED_INDIRECT = 0x040,  // (n,X)
  MODE_INDIRECT_INDEXED = 0x080,  // (n),Y
  MODE_ABS = 0x100,               // nn
  MODE_ABS_X = 0x200,             // nn,X
  MODE_ABS_Y = 0x400,             // nn,Y
  MODE_RELATIVE = 0x800,          // branch target
};

// Modes whose operand is one byte.
inline constexpr AddressingModeMask kOneByteOperandModes = 0x8DE;
// Modes whose operand is two bytes.
inline constexpr AddressingModeMask kTwoByteOperandModes = 0x720;
// Modes left when the operand value needs 16 bits (or absolute is forced).
inline constexpr AddressingModeMask kWideValueModes = 0xF20;

struct MnemonicEntry {
  char name[4];              // three upper-case letters
  uint16_t kind;             // 1 implied only, 2 relative only, 3 otherwise
  AddressingModeMask modes;
  uint8_t opcodes[8];        // one per set bit of `modes`, lowest bit first; rest 0
};

enum CycleMarkClass : uint8_t {
  MARK_NONE = 0,          // fixed timing
  MARK_ABS_INDEXED = 1,   // read in nn,X / nn,Y: one more cycle on a page crossing
  MARK_BRANCH = 2,        // one more when taken, one more when the target is in another page
  MARK_INDIRECT_Y = 3,    // (n),Y: one more cycle when the indexed address crosses a page
};

struct OpcodeInfo {
  char displayName[10];      // "LDA (n),Y", "ASL", ...; "***" for undefined opcodes
  uint8_t cycles;            // base cycle count (a single digit); 0 when undefined
  uint8_t markClass;         // CycleMarkClass; MARK_NONE when undefined
};

inline constexpr int kMnemonicCount = 56;
inline constexpr int kDefinedOpcodeCount = 151;
extern const MnemonicEntry MnemonicTable[kMnemonicCount];
extern const OpcodeInfo OpcodeInfoTable[256];

struct MnemonicLookup {
  AddressingModeMask modes;  // 0 when the text names no mnemonic
  int row;                   // index in MnemonicTable, -1 when none
};

// Compares the first three characters of `text` exactly (case-sensitively) with
// the 56 names; whatever follows them is ignored. A shorter text matches nothing.
MnemonicLookup LookUpMnemonic(const char* text);
// The opcode for the lowest set bit of `requested`, taken at the position that
// counts the row's own modes below that bit, also when the bit is not one of
// the row's modes. 0 when `requested` is 0 or `row` is out of range.
uint8_t SelectOpcode(int row, AddressingModeMask requested);
