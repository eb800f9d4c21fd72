#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_output.h"
#include "common/state.h"
#include "reports/opcode_summary.h"
#include "line/run_state.h"

namespace {

const char kColumns[] =
    "\nMNEMONIC OPCODE COUNT      MNEMONIC OPCODE COUNT      MNEMONIC OPCODE COUNT\n"
    "---------------------      ---------------------      ---------------------\n";
const char kByCount[] = "\nOPCODE USAGE SUMMARY (SORTED BY OPCODE COUNT):\n";
const char kByName[] = "\nOPCODE USAGE SUMMARY (SORTED ALPHABETICALLY):\n";

struct Summary {
  AssemblyState state;
  Summary() { CaptureOutput(state.shared.log); }
  std::string Write() {
    WriteOpcodeSummary(state.shared, state.usage);
    return CapturedText(state.shared.log);
  }
};

// Equal counts come out in the order the exchange sort leaves them.
TEST(OpcodeSummary, ByCountKeepsTheExchangeOrder) {
  Summary s;
  s.state.usage.counts[0xA9] = 2;  // LDA #n
  s.state.usage.counts[0x20] = 1;  // JSR nn
  s.state.usage.counts[0x60] = 1;  // RTS
  EXPECT_EQ(s.Write(), std::string(kByCount) + kColumns +
                           "LDA #n     A9    0002      "
                           "RTS        60    0001      "
                           "JSR nn     20    0001      \n");
}

// Four entries: a full line and one entry without a line end; five digits widen the count.
TEST(OpcodeSummary, ByNameInByteOrder) {
  Summary s;
  s.state.shared.sortOpcodesByCount = false;
  s.state.usage.counts[0x65] = 7;      // ADC n
  s.state.usage.counts[0x71] = 12345;  // ADC (n),Y
  s.state.usage.counts[0x69] = 1;      // ADC #n
  s.state.usage.counts[0x60] = 3;      // RTS
  EXPECT_EQ(s.Write(), std::string(kByName) + kColumns +
                           "ADC #n     69    0001      "
                           "ADC (n),Y  71    12345      "
                           "ADC n      65    0007      \n"
                           "RTS        60    0003      ");
}

TEST(OpcodeSummary, ClearedCountersGiveNoEntries) {
  Summary s;
  s.state.usage.counts[0xEA] = 4;
  s.state.usage.counts[0xFF] = 1;
  ClearOpcodeUsage(s.state.usage);
  for (int32_t count : s.state.usage.counts) ASSERT_EQ(count, 0);
  EXPECT_EQ(s.Write(), std::string(kByCount) + kColumns);
  ClearCaptured(s.state.shared.log);
  s.state.shared.sortOpcodesByCount = false;
  EXPECT_EQ(s.Write(), std::string(kByName) + kColumns);
}

std::vector<int> UsedInOrder(const AssemblyState& state, const uint8_t order[256]) {
  std::vector<int> used;
  for (int i = 0; i < 256; ++i)
    if (state.usage.counts[order[i]] != 0) used.push_back(order[i]);
  return used;
}

// Ties by count keep the order the exchanges leave (ASL before ASL n, BRK
// before JMP nn); by name the used opcodes follow the byte order of their
// names, wherever the unused ones stand between them.
TEST(OpcodeSummary, SortOrders) {
  AssemblyState state;
  state.usage.counts[0x00] = 1;  // BRK
  state.usage.counts[0x06] = 5;  // ASL n
  state.usage.counts[0x0A] = 5;  // ASL
  state.usage.counts[0x4C] = 1;  // JMP nn
  state.usage.counts[0x6C] = 2;  // JMP (nn)
  state.usage.counts[0xFE] = 9;  // INC nn,X

  uint8_t order[256];
  for (int i = 0; i < 256; ++i) order[i] = static_cast<uint8_t>(i);
  SortOpcodesByCount(state.usage, order);
  EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{0xFE, 0x0A, 0x06, 0x6C, 0x00, 0x4C}));

  for (int i = 0; i < 256; ++i) order[i] = static_cast<uint8_t>(i);
  SortOpcodesByName(state.usage, order);
  EXPECT_EQ(UsedInOrder(state, order), (std::vector<int>{0x0A, 0x06, 0x00, 0xFE, 0x6C, 0x4C}));
}

}  // namespace
