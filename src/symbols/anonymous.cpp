#include "symbols/anonymous.h"

namespace {
int32_t EntryAt(const AnonymousLabelTable& table, int64_t i) {
  if (i < 0 || i >= static_cast<int64_t>(table.entries.size())) return 0;
  return table.entries[static_cast<std::size_t>(i)];
}
}  // namespace

void ResetAnonymousLabels(AssemblyState& state) {
  state.anonymous.entries.clear();
  state.anonymous.capacity = state.anonymousCapacity;
}

bool RecordAnonymousLabel(AssemblyState& state, int32_t number) {
  AnonymousLabelTable& table = state.anonymous;
  int32_t position = state.anonymousLabelCount;
  if (position < INT32_MAX) state.anonymousLabelCount = position + 1;
  if (position < 0 || position >= table.capacity) return false;
  std::size_t index = static_cast<std::size_t>(position);
  if (index >= table.entries.size()) table.entries.resize(index + 1, 0);
  table.entries[index] = number;
  return true;
}

int32_t ResolveAnonymousLabel(const AssemblyState& state, int32_t location, bool forward, int64_t count) {
  const AnonymousLabelTable& table = state.anonymous;
  int64_t capacity = table.capacity;
  int64_t i = 0;
  while (i < capacity) {
    int32_t entry = EntryAt(table, i);
    if (forward && location < entry) {
      int64_t target = i + count;
      if (target < capacity && EntryAt(table, target) != 0) return EntryAt(table, target);
      return -1;
    }
    if (entry != 0 && entry <= location) {
      ++i;
    } else {
      break;
    }
  }
  if (forward) return -1;
  if (count > i - 1) return -1;
  return EntryAt(table, i - 1 - count);
}
