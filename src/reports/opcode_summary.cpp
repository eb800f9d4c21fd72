/*
 * Prints to the log how often each opcode was used, three entries to a line. WriteOpcodeSummary
 * starts from the opcodes in numeric order, has one of the two sorts rearrange that array in
 * place, and then skips the opcodes with a count of zero while printing.
 */
#include "reports/opcode_summary.h"

#include <cstring>

#include "cpu6502/tables.h"

void ClearOpcodeUsage(OpcodeUsage& usage) {
  for (int32_t& count : usage.counts) count = 0;
}

// Equal counts are not swapped with each other, yet a swap with a third entry can reverse them:
// opcodes 0, 1, 2 with counts 1, 1, 2 come out as 2, 1, 0.
void SortOpcodesByCount(const OpcodeUsage& usage, uint8_t order[256]) {
  const int32_t* counts = usage.counts;
  for (int i = 0; i < 255; ++i) {
    for (int j = i + 1; j < 256; ++j) {
      if (counts[order[j]] > counts[order[i]]) {
        uint8_t t = order[i];
        order[i] = order[j];
        order[j] = t;
      }
    }
  }
}

void SortOpcodesByName(const OpcodeUsage& usage, uint8_t order[256]) {
  const int32_t* counts = usage.counts;
  for (int i = 0; i < 255; ++i) {
    for (int j = i + 1; j < 256; ++j) {
      const char* candidate = OpcodeInfoTable[order[j]].displayName;
      // Only a used opcode whose name does not begin with '*' is pulled forward; the rest move
      // only when one displaces them.
      if (candidate[0] != '*' && counts[order[j]] != 0 &&
          std::strcmp(candidate, OpcodeInfoTable[order[i]].displayName) < 0) {
        uint8_t t = order[i];
        order[i] = order[j];
        order[j] = t;
      }
    }
  }
}

void WriteOpcodeSummary(SharedState& state, const OpcodeUsage& usage) {
  OutFile& log = state.log;
  OutPuts(log, "\nOPCODE USAGE SUMMARY ");

  uint8_t order[256];
  for (int i = 0; i < 256; ++i) order[i] = static_cast<uint8_t>(i);
  if (state.sortOpcodesByCount) {
    OutPuts(log, "(SORTED BY OPCODE COUNT):\n");
    SortOpcodesByCount(usage, order);
  } else {
    OutPuts(log, "(SORTED ALPHABETICALLY):\n");
    SortOpcodesByName(usage, order);
  }

  OutPuts(log, "\nMNEMONIC OPCODE COUNT      MNEMONIC OPCODE COUNT      MNEMONIC OPCODE COUNT\n");
  OutPuts(log, "---------------------      ---------------------      ---------------------\n");

  // Three 27-character entries to a line; the last line is not ended when it
  // holds fewer than three.
  int entries = 0;
  for (int i = 0; i < 256; ++i) {
    int opcode = order[i];
    int32_t count = usage.counts[opcode];
    if (count == 0) continue;
    OutPrintf(log, "%-10.10s %2.2X    %4.4d      ", OpcodeInfoTable[opcode].displayName,
              static_cast<unsigned>(opcode), count);
    ++entries;
    if (entries % 3 == 0) OutPutc(log, '\n');
  }
}
