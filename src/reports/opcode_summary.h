// The opcode usage summary that ends the log.
#pragma once

#include <cstdint>

#include "common/state.h"

struct AssemblyState;

void ClearOpcodeUsage(AssemblyState& state);
void WriteOpcodeSummary(AssemblyState& state);
// Exchange sorts of the order array; their tie order is part of the output.
void SortOpcodesByCount(const AssemblyState& state, uint8_t order[256]);
void SortOpcodesByName(const AssemblyState& state, uint8_t order[256]);
