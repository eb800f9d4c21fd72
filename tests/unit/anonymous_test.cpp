// Anonymous labels: the search finds exactly what a scan of the table from its start finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "common/state.h"
#include "symbols/anonymous.h"
#include "line/run_state.h"

namespace {

// The search as the language defines it: a scan from entry 0 over the
// capacity, entries past those recorded reading 0.
int32_t ScanReference(const std::vector<int32_t>& entries, int64_t capacity, int32_t location, bool forward,
                      int64_t count) {
  auto at = [&](int64_t i) -> int32_t {
    return i >= 0 && i < static_cast<int64_t>(entries.size()) ? entries[static_cast<std::size_t>(i)] : 0;
  };
  int64_t i = 0;
  while (i < capacity) {
    int32_t entry = at(i);
    if (forward && location < entry) {
      int64_t target = i + count;
      return target < capacity && at(target) != 0 ? at(target) : -1;
    }
    if (entry != 0 && entry <= location) {
      ++i;
    } else {
      break;
    }
  }
  if (forward) return -1;
  if (count > i - 1) return -1;
  return at(i - 1 - count);
}

// Tables as the passes leave them: rising addresses, ORGs back, labels at
// address 0 or below, and a later pass part-way over an earlier one.
TEST(AnonymousLabels, SearchAgreesWithAScanFromTheStart) {
  std::mt19937 random(6502);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    AssemblyState state;
    state.anonymous.capacity = 1 + static_cast<int32_t>(random() % 300);
    ResetAnonymousLabels(state.anonymous, state.anonymous.capacity);
    std::vector<int32_t> model;
    for (int pass = 0; pass < 3; ++pass) {
      state.anonymous.count = 0;
      int labels = static_cast<int>(random() % 320);
      int32_t address = static_cast<int32_t>(random() % 200) - 100;
      for (int k = 0; k < labels; ++k) {
        switch (random() % 10) {
          case 0: address -= static_cast<int32_t>(random() % 50); break;  // origin moved back
          case 1: address = 0; break;
          case 2: break;                                                  // two labels at one address
          default: address += static_cast<int32_t>(random() % 8); break;
        }
        int32_t position = state.anonymous.count;
        bool stored = RecordAnonymousLabel(state.anonymous, state.shared, address);
        EXPECT_EQ(stored, position < state.anonymous.capacity);
        if (stored) {
          if (static_cast<std::size_t>(position) >= model.size()) model.resize(static_cast<std::size_t>(position) + 1, 0);
          model[static_cast<std::size_t>(position)] = address;
        }
        // Query part-way through the pass, as the encoder does.
        for (int q = 0; q < 3; ++q) {
          int32_t location = static_cast<int32_t>(random() % 700) - 200;
          bool forward = random() % 2 == 0;
          int64_t count = random() % 4 == 0 ? static_cast<int64_t>(random()) : static_cast<int64_t>(random() % 4);
          ASSERT_EQ(ResolveAnonymousLabel(state.anonymous, location, forward, count),
                    ScanReference(model, state.anonymous.capacity, location, forward, count))
              << "location " << location << (forward ? " @F" : " @B") << count;
        }
      }
    }
  }
}

TEST(AnonymousLabels, EmptyTable) {
  AssemblyState state;
  ResetAnonymousLabels(state.anonymous, state.anonymous.capacity);
  EXPECT_EQ(ResolveAnonymousLabel(state.anonymous, 0x1000, true, 0), -1);
  EXPECT_EQ(ResolveAnonymousLabel(state.anonymous, 0x1000, false, 0), -1);
  EXPECT_EQ(ResolveAnonymousLabel(state.anonymous, -5, true, 0), -1);
}

}  // namespace
