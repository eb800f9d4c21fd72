// The 6502 instruction set: addressing modes, the 56 mnemonics and the 256 opcode values.
#pragma once

#include <cstdint>

using AddressingModeMask = uint16_t;

enum : AddressingModeMask {
  MODE_IMPLIED = 0x001,
  MODE_IMMEDIATE = 0x002,
  MODE_ZP = 0x004,
  MODE_ZP_X = 0x008,
  MODE_ZP_Y = 0x010,
  MODE_INDIRECT = 0x020,
  MODE_INDEXED_INDIRECT = 0x040,
  MODE_INDIRECT_INDEXED = 0x080,
  MODE_ABS = 0x100,
  MODE_ABS_X = 0x200,
  MODE_ABS_Y = 0x400,
  MODE_RELATIVE = 0x800,
};

inline constexpr AddressingModeMask kOneByteOperandModes = 0x8DE;
inline constexpr AddressingModeMask kWideValueModes = 0xF20;

struct MnemonicEntry {
  char name[4];
  uint16_t kind;             // 1 implied only, 2 relative only, 3 otherwise
  AddressingModeMask modes;
  uint8_t opcodes[8];        // one per set bit of `modes`, lowest bit first
};

enum CycleMarkClass : uint8_t {
  MARK_NONE = 0,
  MARK_ABS_INDEXED = 1,
  MARK_BRANCH = 2,
  MARK_INDIRECT_Y = 3,
};

struct OpcodeInfo {
  char displayName[10];      // "***" for undefined opcodes
  uint8_t cycles;            // base cycle count; 0 when undefined
  uint8_t markClass;         // CycleMarkClass
};

inline constexpr int kMnemonicCount = 56;
extern const MnemonicEntry MnemonicTable[kMnemonicCount];
extern const OpcodeInfo OpcodeInfoTable[256];

struct MnemonicLookup {
  AddressingModeMask modes;  // 0 when the text names no mnemonic
  int row;                   // index in MnemonicTable, -1 when none
};

// Compares the first three characters of `text` with the 56 names.
MnemonicLookup LookUpMnemonic(const char* text);
// The opcode for the lowest set bit of `requested`, counted in the row's own
// mask; 0 when `requested` is 0.
uint8_t SelectOpcode(int row, AddressingModeMask requested);
