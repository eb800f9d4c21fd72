// Anonymous '@' labels: recorded per pass and found forward or backward from a branch.
#pragma once

#include <cstdint>

#include "common/state.h"

// Makes every entry 0; `anonymousCapacity` is the limit.
void ResetAnonymousLabels(AssemblyState& state);
// Stores `number` at position anonymousLabelCount and counts it. Returns false,
// storing nothing, when the position is not below the capacity (the count still moves).
bool RecordAnonymousLabel(AssemblyState& state, int32_t number);
// The entry that an @F (forward) or @B reference with `count` finds from
// `location`, or -1 when there is none.
int32_t ResolveAnonymousLabel(const AssemblyState& state, int32_t location, bool forward, int64_t count);
// The same for a branch of the pass being run: in pass 4 an entry found
// before its '@' line was reached is noted as read early.
int32_t ReadAnonymousLabel(AssemblyState& state, int32_t location, bool forward, int64_t count);
// After RecordAnonymousLabel in pass 4: true when that entry was read early
// and the line gave it another address than pass 3 did.
bool AnonymousChangedAfterEarlyRead(const AssemblyState& state);
