#include "cpu6502/tables.h"

#include <cstddef>

namespace {

constexpr int CountBits(unsigned value) {
  int n = 0;
  for (; value != 0; value &= value - 1) ++n;
  return n;
}

}  // namespace

// Rows in the order of the instruction reference; lookups go by name.
constexpr MnemonicEntry MnemonicTable[kMnemonicCount] = {
    {"ADC", 3, 0x7CE, {0x69, 0x65, 0x75, 0x61, 0x71, 0x6D, 0x7D, 0x79}},
    {"AND", 3, 0x7CE, {0x29, 0x25, 0x35, 0x21, 0x31, 0x2D, 0x3D, 0x39}},
    {"ASL", 3, 0x30D, {0x0A, 0x06, 0x16, 0x0E, 0x1E}},
    {"BCC", 2, 0x800, {0x90}},
    {"BCS", 2, 0x800, {0xB0}},
    {"BEQ", 2, 0x800, {0xF0}},
    {"BNE", 2, 0x800, {0xD0}},
    {"BMI", 2, 0x800, {0x30}},
    {"BPL", 2, 0x800, {0x10}},
    {"BVC", 2, 0x800, {0x50}},
    {"BVS", 2, 0x800, {0x70}},
    {"BIT", 3, 0x104, {0x24, 0x2C}},
    {"BRK", 1, 0x001, {0x00}},
    {"CLC", 1, 0x001, {0x18}},
    {"CLD", 1, 0x001, {0xD8}},
    {"CLI", 1, 0x001, {0x58}},
    {"CLV", 1, 0x001, {0xB8}},
    {"CMP", 3, 0x7CE, {0xC9, 0xC5, 0xD5, 0xC1, 0xD1, 0xCD, 0xDD, 0xD9}},
    {"CPX", 3, 0x106, {0xE0, 0xE4, 0xEC}},
    {"CPY", 3, 0x106, {0xC0, 0xC4, 0xCC}},
    {"DEC", 3, 0x30C, {0xC6, 0xD6, 0xCE, 0xDE}},
    {"DEX", 1, 0x001, {0xCA}},
    {"DEY", 1, 0x001, {0x88}},
    {"EOR", 3, 0x7CE, {0x49, 0x45, 0x55, 0x41, 0x51, 0x4D, 0x5D, 0x59}},
    {"INC", 3, 0x30C, {0xE6, 0xF6, 0xEE, 0xFE}},
    {"INX", 1, 0x001, {0xE8}},
    {"INY", 1, 0x001, {0xC8}},
    {"JMP", 3, 0x120, {0x6C, 0x4C}},
    {"JSR", 3, 0x100, {0x20}},
    {"LDA", 3, 0x7CE, {0xA9, 0xA5, 0xB5, 0xA1, 0xB1, 0xAD, 0xBD, 0xB9}},
    {"LDX", 3, 0x516, {0xA2, 0xA6, 0xB6, 0xAE, 0xBE}},
    {"LDY", 3, 0x30E, {0xA0, 0xA4, 0xB4, 0xAC, 0xBC}},
    {"LSR", 3, 0x30D, {0x4A, 0x46, 0x56, 0x4E, 0x5E}},
    {"NOP", 1, 0x001, {0xEA}},
    {"ORA", 3, 0x7CE, {0x09, 0x05, 0x15, 0x01, 0x11, 0x0D, 0x1D, 0x19}},
    {"PLA", 1, 0x001, {0x68}},
    {"PHA", 1, 0x001, {0x48}},
    {"PLP", 1, 0x001, {0x28}},
    {"PHP", 1, 0x001, {0x08}},
    {"ROL", 3, 0x30D, {0x2A, 0x26, 0x36, 0x2E, 0x3E}},
    {"ROR", 3, 0x30D, {0x6A, 0x66, 0x76, 0x6E, 0x7E}},
    {"RTI", 1, 0x001, {0x40}},
    {"RTS", 1, 0x001, {0x60}},
    {"SBC", 3, 0x7CE, {0xE9, 0xE5, 0xF5, 0xE1, 0xF1, 0xED, 0xFD, 0xF9}},
    {"SEC", 1, 0x001, {0x38}},
    {"SED", 1, 0x001, {0xF8}},
    {"SEI", 1, 0x001, {0x78}},
    {"STA", 3, 0x7CC, {0x85, 0x95, 0x81, 0x91, 0x8D, 0x9D, 0x99}},
    {"STX", 3, 0x114, {0x86, 0x96, 0x8E}},
    {"STY", 3, 0x10C, {0x84, 0x94, 0x8C}},
    {"TAX", 1, 0x001, {0xAA}},
    {"TAY", 1, 0x001, {0xA8}},
    {"TSX", 1, 0x001, {0xBA}},
    {"TXA", 1, 0x001, {0x8A}},
    {"TXS", 1, 0x001, {0x9A}},
    {"TYA", 1, 0x001, {0x98}},
};

namespace {

// Base cycle counts of the NMOS 6502 by opcode value (no taken-branch or
// page-crossing cycle); 0 marks an undefined opcode.
constexpr uint8_t kBaseCycles[256] = {
    7, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 0, 4, 6, 0,  // 00
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 10
    6, 6, 0, 0, 3, 3, 5, 0, 4, 2, 2, 0, 4, 4, 6, 0,  // 20
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 30
    6, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 3, 4, 6, 0,  // 40
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 50
    6, 6, 0, 0, 0, 3, 5, 0, 4, 2, 2, 0, 5, 4, 6, 0,  // 60
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 70
    0, 6, 0, 0, 3, 3, 3, 0, 2, 0, 2, 0, 4, 4, 4, 0,  // 80
    2, 6, 0, 0, 4, 4, 4, 0, 2, 5, 2, 0, 0, 5, 0, 0,  // 90
    2, 6, 2, 0, 3, 3, 3, 0, 2, 2, 2, 0, 4, 4, 4, 0,  // A0
    2, 5, 0, 0, 4, 4, 4, 0, 2, 4, 2, 0, 4, 4, 4, 0,  // B0
    2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // C0
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // D0
    2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // E0
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // F0
};
static_assert(sizeof(kBaseCycles) == 256, "one cycle count per opcode value");

// Reads in absolute,X and absolute,Y mode: stores and read-modify-write
// instructions in those modes always take the extra cycle, so they are not marked.
constexpr uint8_t kAbsIndexedReads[] = {0x19, 0x1D, 0x39, 0x3D, 0x59, 0x5D, 0x79, 0x7D,
                                        0xB9, 0xBC, 0xBD, 0xBE, 0xD9, 0xDD, 0xF9, 0xFD};
constexpr uint8_t kBranches[] = {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0};
// (n),Y reads; STA (n),Y (91) has fixed timing.
constexpr uint8_t kIndirectYReads[] = {0x11, 0x31, 0x51, 0x71, 0xB1, 0xD1, 0xF1};
static_assert(sizeof(kAbsIndexedReads) == 16 && sizeof(kBranches) == 8 && sizeof(kIndirectYReads) == 7,
              "cycle-mark class lists");

// Operand notation of each mode bit, by bit position; implied has none.
constexpr const char* kModeNotation[12] = {
    "",      "#n",    "n",  "n,X",  "n,Y",  "(nn)",  // implied, immediate, zero page..., indirect
    "(n,X)", "(n),Y", "nn", "nn,X", "nn,Y", "n",     // ..., absolute..., relative
};

// Where an opcode stands in MnemonicTable.
struct OpcodePlace {
  int row;  // -1 when the opcode is undefined
  int bit;  // mode bit position
};

constexpr OpcodePlace FindOpcode(int opcode) {
  for (int row = 0; row < kMnemonicCount; ++row) {
    const MnemonicEntry& e = MnemonicTable[row];
    int k = 0;
    for (int bit = 0; bit < 12; ++bit) {
      if ((e.modes & (1u << bit)) == 0) continue;
      if (e.opcodes[k] == opcode) return {row, bit};
      ++k;
    }
  }
  return {-1, 0};
}

constexpr bool Contains(const uint8_t* list, std::size_t size, int opcode) {
  for (std::size_t i = 0; i < size; ++i) {
    if (list[i] == opcode) return true;
  }
  return false;
}

constexpr uint8_t MarkClassOf(int opcode) {
  if (Contains(kAbsIndexedReads, sizeof(kAbsIndexedReads), opcode)) return MARK_ABS_INDEXED;
  if (Contains(kBranches, sizeof(kBranches), opcode)) return MARK_BRANCH;
  if (Contains(kIndirectYReads, sizeof(kIndirectYReads), opcode)) return MARK_INDIRECT_Y;
  return MARK_NONE;
}

// The display name is the mnemonic, then a blank and the operand notation
// unless the mode is implied.
constexpr OpcodeInfo MakeOpcodeInfo(int opcode) {
  OpcodeInfo info{};
  OpcodePlace place = FindOpcode(opcode);
  if (place.row < 0) {
    info.displayName[0] = '*';
    info.displayName[1] = '*';
    info.displayName[2] = '*';
    return info;
  }
  int n = 0;
  for (int i = 0; i < 3; ++i) info.displayName[n++] = MnemonicTable[place.row].name[i];
  const char* notation = kModeNotation[place.bit];
  if (notation[0] != '\0') {
    info.displayName[n++] = ' ';
    for (int i = 0; notation[i] != '\0'; ++i) info.displayName[n++] = notation[i];
  }
  info.cycles = kBaseCycles[opcode];
  info.markClass = MarkClassOf(opcode);
  return info;
}

// Checks of the mnemonic rows: kind agrees with the mask, one opcode per mode
// bit (only BRK's single opcode is 00), 151 opcodes all different, unique names.
constexpr bool MnemonicRowsAreConsistent() {
  int total = 0;
  for (int row = 0; row < kMnemonicCount; ++row) {
    const MnemonicEntry& e = MnemonicTable[row];
    uint16_t kind = e.modes == MODE_IMPLIED ? 1 : e.modes == MODE_RELATIVE ? 2 : 3;
    if (e.kind != kind || e.modes == 0 || (e.modes & ~0xFFFu) != 0) return false;
    int count = CountBits(e.modes);
    if (count > 8) return false;
    for (int k = 0; k < 8; ++k) {
      bool isBrk = row == 12 && k == 0;
      if (k < count && e.opcodes[k] == 0 && !isBrk) return false;
      if (k >= count && e.opcodes[k] != 0) return false;
    }
    for (int other = 0; other < row; ++other) {
      const char* a = e.name;
      const char* b = MnemonicTable[other].name;
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) return false;
    }
    total += count;
  }
  if (total != kDefinedOpcodeCount) return false;
  int defined = 0;
  for (int opcode = 0; opcode < 256; ++opcode) {
    if (FindOpcode(opcode).row >= 0) ++defined;
  }
  return defined == kDefinedOpcodeCount;  // fewer would mean a repeated opcode
}
static_assert(MnemonicTable[12].name[0] == 'B' && MnemonicTable[12].name[1] == 'R' && MnemonicTable[12].opcodes[0] == 0,
              "row 12 is BRK");
static_assert(MnemonicRowsAreConsistent(), "mnemonic table rows");

// Every defined opcode has a single-digit cycle count and every undefined one
// has none; each marked opcode is of the mode its class stands for.
constexpr bool OpcodeFactsAreConsistent() {
  for (int opcode = 0; opcode < 256; ++opcode) {
    OpcodePlace place = FindOpcode(opcode);
    if ((place.row >= 0) != (kBaseCycles[opcode] != 0) || kBaseCycles[opcode] > 9) return false;
    uint8_t mark = MarkClassOf(opcode);
    AddressingModeMask mode = place.row >= 0 ? static_cast<AddressingModeMask>(1u << place.bit) : 0;
    if (mark == MARK_ABS_INDEXED && mode != MODE_ABS_X && mode != MODE_ABS_Y) return false;
    if (mark == MARK_BRANCH && mode != MODE_RELATIVE) return false;
    if (mark == MARK_INDIRECT_Y && mode != MODE_INDIRECT_INDEXED) return false;
    if (mode == MODE_RELATIVE && mark != MARK_BRANCH) return false;
  }
  return true;
}
static_assert(OpcodeFactsAreConsistent(), "cycle counts and mark classes");

}  // namespace

#define ORVIK_OPCODE_INFO_ROW(h)                                                                        \
  MakeOpcodeInfo(h + 0x0), MakeOpcodeInfo(h + 0x1), MakeOpcodeInfo(h + 0x2), MakeOpcodeInfo(h + 0x3),   \
      MakeOpcodeInfo(h + 0x4), MakeOpcodeInfo(h + 0x5), MakeOpcodeInfo(h + 0x6), MakeOpcodeInfo(h + 0x7), \
      MakeOpcodeInfo(h + 0x8), MakeOpcodeInfo(h + 0x9), MakeOpcodeInfo(h + 0xA), MakeOpcodeInfo(h + 0xB), \
      MakeOpcodeInfo(h + 0xC), MakeOpcodeInfo(h + 0xD), MakeOpcodeInfo(h + 0xE), MakeOpcodeInfo(h + 0xF)

// Built at compile time from the mnemonic rows, the cycle counts and the mark lists.
constexpr OpcodeInfo OpcodeInfoTable[256] = {
    ORVIK_OPCODE_INFO_ROW(0x00), ORVIK_OPCODE_INFO_ROW(0x10), ORVIK_OPCODE_INFO_ROW(0x20),
    ORVIK_OPCODE_INFO_ROW(0x30), ORVIK_OPCODE_INFO_ROW(0x40), ORVIK_OPCODE_INFO_ROW(0x50),
    ORVIK_OPCODE_INFO_ROW(0x60), ORVIK_OPCODE_INFO_ROW(0x70), ORVIK_OPCODE_INFO_ROW(0x80),
    ORVIK_OPCODE_INFO_ROW(0x90), ORVIK_OPCODE_INFO_ROW(0xA0), ORVIK_OPCODE_INFO_ROW(0xB0),
    ORVIK_OPCODE_INFO_ROW(0xC0), ORVIK_OPCODE_INFO_ROW(0xD0), ORVIK_OPCODE_INFO_ROW(0xE0),
    ORVIK_OPCODE_INFO_ROW(0xF0),
};

#undef ORVIK_OPCODE_INFO_ROW

static_assert(sizeof(OpcodeInfoTable) / sizeof(OpcodeInfoTable[0]) == 256, "one entry per opcode value");
static_assert(OpcodeInfoTable[0x6C].displayName[4] == '(' && OpcodeInfoTable[0x6C].cycles == 5,
              "JMP (nn) sits at 6C");
static_assert(OpcodeInfoTable[0x00].cycles == 7 && OpcodeInfoTable[0x20].cycles == 6 &&
                  OpcodeInfoTable[0x91].markClass == MARK_NONE && OpcodeInfoTable[0xB1].markClass == MARK_INDIRECT_Y,
              "BRK, JSR and the (n),Y marks");

namespace {

// Row of every three-letter name, indexed by its letters (A..Z each); -1 when none.
struct MnemonicIndex {
  int8_t rows[26 * 26 * 26];
};

constexpr MnemonicIndex MakeMnemonicIndex() {
  MnemonicIndex index{};
  for (int8_t& r : index.rows) r = -1;
  for (int row = 0; row < kMnemonicCount; ++row) {
    const char* name = MnemonicTable[row].name;
    index.rows[((name[0] - 'A') * 26 + (name[1] - 'A')) * 26 + (name[2] - 'A')] = static_cast<int8_t>(row);
  }
  return index;
}

constexpr MnemonicIndex kMnemonicIndex = MakeMnemonicIndex();

constexpr bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

MnemonicLookup LookUpMnemonic(const char* text) {
  // Each character is read only when the one before it is a letter, so a
  // shorter text is never read past its terminator.
  if (!IsUpperLetter(text[0]) || !IsUpperLetter(text[1]) || !IsUpperLetter(text[2])) return {0, -1};
  int row = kMnemonicIndex.rows[((text[0] - 'A') * 26 + (text[1] - 'A')) * 26 + (text[2] - 'A')];
  if (row < 0) return {0, -1};
  return {MnemonicTable[row].modes, row};
}

uint8_t SelectOpcode(int row, AddressingModeMask requested) {
  if (requested == 0 || row < 0 || row >= kMnemonicCount) return 0;
  const MnemonicEntry& e = MnemonicTable[row];
  unsigned lowest = requested & (0u - requested);
  int k = CountBits(e.modes & (lowest - 1u));
  return k < 8 ? e.opcodes[k] : 0;
}
