// Anonymous '@' labels: recorded per pass and found forward or backward from a branch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SharedState;

// The '@' labels a table holds unless the command line gives another capacity (-a).
inline constexpr int32_t kDefaultAnonymousCapacity = 1000;

// Recorded anonymous labels; entries past `entries.size()` read as 0. Beside
// them a tree of maxima over their search keys finds where a scan from the
// start would stop without scanning.
struct AnonymousLabelTable {
  std::vector<int32_t> entries;
  std::vector<int64_t> searchTree;  // node k holds the larger key of nodes 2k and 2k+1; leaves from leafCount
  std::size_t leafCount = 0;
  int32_t capacity = kDefaultAnonymousCapacity;
  // Pass 4: the entries a branch read before their '@' line was reached (so
  // it read pass 3's address), and whether the '@' line recorded last then
  // gave such an entry another address.
  std::vector<bool> readEarly;
  bool lastRecordChanged = false;
  int32_t count = 0;  // the '@' lines recorded in the pass so far
};

// Makes every entry 0; `capacity` is the limit.
void ResetAnonymousLabels(AnonymousLabelTable& table, int32_t capacity);
// Stores `number` at position `count` and counts it. Returns false,
// storing nothing, when the position is not below the capacity (the count still moves).
bool RecordAnonymousLabel(AnonymousLabelTable& table, const SharedState& state, int32_t number);
// The entry that an @F (forward) or @B reference with `count` finds from
// `location`, or -1 when there is none.
int32_t ResolveAnonymousLabel(const AnonymousLabelTable& table, int32_t location, bool forward, int64_t count);
// The same for a branch of the pass being run: in pass 4 an entry found
// before its '@' line was reached is noted as read early.
int32_t ReadAnonymousLabel(AnonymousLabelTable& table, const SharedState& state, int32_t location, bool forward, int64_t count);
// After RecordAnonymousLabel in pass 4: true when that entry was read early
// and the line gave it another address than pass 3 did.
bool AnonymousChangedAfterEarlyRead(const AnonymousLabelTable& table);
