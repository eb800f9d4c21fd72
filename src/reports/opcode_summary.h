// The opcode usage summary that ends the log.
#pragma once

#include <cstdint>

#include "common/state.h"
#include "cpu6502/encoder.h"

void ClearOpcodeUsage(OpcodeUsage& usage);
void WriteOpcodeSummary(SharedState& state, const OpcodeUsage& usage);
// Exchange sorts of the order array; their tie order is part of the output.
void SortOpcodesByCount(const OpcodeUsage& usage, uint8_t order[256]);
void SortOpcodesByName(const OpcodeUsage& usage, uint8_t order[256]);
