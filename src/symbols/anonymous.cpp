#include "symbols/anonymous.h"

#include "common/state.h"

#include <algorithm>
#include <cstdint>

namespace {

// The search key of an entry: the first entry that ends a scan from the
// start is one that is 0 or lies above the location. A 0 gets the largest
// key, so "the first entry whose key lies above the location" finds both.
constexpr int64_t kEmptyKey = INT64_MAX;

int64_t KeyOf(int32_t entry) { return entry == 0 ? kEmptyKey : entry; }

int32_t EntryAt(const AnonymousLabelTable& table, int64_t i) {
  if (i < 0 || i >= static_cast<int64_t>(table.entries.size())) return 0;
  return table.entries[static_cast<std::size_t>(i)];
}

// Makes room in the search tree for index `i`: the leaves double until they
// cover it, and the tree is rebuilt over the entries.
void CoverIndex(AnonymousLabelTable& table, std::size_t i) {
  if (i < table.leafCount) return;
  std::size_t leaves = table.leafCount == 0 ? 64 : table.leafCount;
  while (leaves <= i) leaves *= 2;
  table.leafCount = leaves;
  table.searchTree.assign(2 * leaves, kEmptyKey);
  for (std::size_t k = 0; k < table.entries.size(); ++k) table.searchTree[leaves + k] = KeyOf(table.entries[k]);
  for (std::size_t node = leaves - 1; node >= 1; --node)
    table.searchTree[node] = std::max(table.searchTree[2 * node], table.searchTree[2 * node + 1]);
}

void SetEntry(AnonymousLabelTable& table, std::size_t i, int32_t number) {
  if (i >= table.entries.size()) table.entries.resize(i + 1, 0);
  table.entries[i] = number;
  CoverIndex(table, i);
  std::size_t node = table.leafCount + i;
  table.searchTree[node] = KeyOf(number);
  for (node /= 2; node >= 1; node /= 2)
    table.searchTree[node] = std::max(table.searchTree[2 * node], table.searchTree[2 * node + 1]);
}

// The first index whose entry is 0 or lies above `location`: where a scan
// from the start would stop. Entries beyond those recorded read as 0.
int64_t FirstStop(const AnonymousLabelTable& table, int32_t location) {
  if (table.leafCount == 0) return 0;
  const std::vector<int64_t>& tree = table.searchTree;
  if (tree[1] <= location) return static_cast<int64_t>(table.leafCount);
  std::size_t node = 1;
  while (node < table.leafCount) node = tree[2 * node] > location ? 2 * node : 2 * node + 1;
  return static_cast<int64_t>(node - table.leafCount);
}

// The index of the entry an @F or @B reference finds, or -1.
int64_t FindAnonymousEntry(const AnonymousLabelTable& table, int32_t location, bool forward, int64_t count) {
  const int64_t capacity = table.capacity;
  // A scan from the start steps over the entries that are not 0 and not
  // above the location; the tree finds where it stops in logarithmic time.
  int64_t i = FirstStop(table, location);
  if (i > capacity) i = capacity;
  if (forward) {
    if (i < capacity && location < EntryAt(table, i)) {
      int64_t target = i + count;
      if (target < capacity && EntryAt(table, target) != 0) return target;
    }
    return -1;
  }
  if (count > i - 1) return -1;
  return i - 1 - count;
}

}  // namespace

void ResetAnonymousLabels(AnonymousLabelTable& table, int32_t capacity) {
  table = AnonymousLabelTable{};
  table.capacity = capacity;
}

bool RecordAnonymousLabel(AnonymousLabelTable& table, const SharedState& state, int32_t number) {
  int32_t position = table.count;
  table.lastRecordChanged = false;
  if (position < INT32_MAX) table.count = position + 1;
  if (position < 0 || position >= table.capacity) return false;
  const std::size_t i = static_cast<std::size_t>(position);
  if (state.pass->checksEarlyReads && i < table.readEarly.size() && table.readEarly[i]) {
    table.lastRecordChanged = EntryAt(table, position) != number;
  }
  SetEntry(table, i, number);
  return true;
}

int32_t ResolveAnonymousLabel(const AnonymousLabelTable& table, int32_t location, bool forward, int64_t count) {
  int64_t index = FindAnonymousEntry(table, location, forward, count);
  return index < 0 ? -1 : EntryAt(table, index);
}

int32_t ReadAnonymousLabel(AnonymousLabelTable& table, const SharedState& state, int32_t location, bool forward,
                           int64_t count) {
  int64_t index = FindAnonymousEntry(table, location, forward, count);
  if (index < 0) return -1;
  // An entry this pass has not recorded yet still holds pass 3's address.
  if (state.pass->checksEarlyReads && index >= table.count) {
    const std::size_t i = static_cast<std::size_t>(index);
    if (i >= table.readEarly.size()) table.readEarly.resize(i + 1, false);
    table.readEarly[i] = true;
  }
  return EntryAt(table, index);
}

bool AnonymousChangedAfterEarlyRead(const AnonymousLabelTable& table) { return table.lastRecordChanged; }
