// The symbol table's index: names chosen to collide under a fixed hash still spread over the slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/state.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

constexpr uint32_t kMask = (1u << 18) - 1;
constexpr uint32_t kPrime = 16777619u;

uint32_t Fnv1a(const std::string& text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= kPrime;
  }
  return h;
}

// `count` eight-letter names whose FNV-1a hashes share their low 18 bits:
// the low bits of the hash depend only on the low bits of the state, and each
// step is invertible modulo 2^18, so prefixes meet suffixes run backwards.
std::vector<std::string> CollidingNames(std::size_t count) {
  uint32_t inverse = kPrime;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2 - kPrime * inverse;
  std::unordered_map<uint32_t, std::vector<std::string>> byState;
  std::string word(4, 'A');
  auto next = [&word]() {
    for (int i = 3; i >= 0; --i) {
      if (++word[static_cast<std::size_t>(i)] <= 'Z') return true;
      word[static_cast<std::size_t>(i)] = 'A';
    }
    return false;
  };
  do byState[Fnv1a(word) & kMask].push_back(word);
  while (next());
  const uint32_t target = 0x2A5A5 & kMask;
  std::vector<std::string> names;
  word.assign(4, 'A');
  do {
    uint32_t s = target;
    for (int i = 3; i >= 0; --i) s = ((s * inverse) & kMask) ^ static_cast<unsigned char>(word[static_cast<std::size_t>(i)]);
    auto found = byState.find(s);
    if (found == byState.end()) continue;
    for (const std::string& prefix : found->second) {
      names.push_back(prefix + word);
      if (names.size() == count) return names;
    }
  } while (next());
  return names;
}

TEST(SymbolIndex, NamesCollidingUnderAFixedHashSpreadOut) {
  const std::vector<std::string> names = CollidingNames(20000);
  ASSERT_EQ(names.size(), 20000u);
  for (const std::string& n : names) ASSERT_EQ(Fnv1a(n) & kMask, Fnv1a(names[0]) & kMask) << n;

  AssemblyState state;
  state.symbols.capacity = 30000;
  ResetSymbols(state.symbols, state.symbols.capacity);
  for (const std::string& n : names) ASSERT_EQ(DefineSymbol(state.symbols, n.c_str(), 1).code, ERR_NONE) << n;
  for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(FindSymbol(state.symbols, names[i].c_str()), static_cast<int32_t>(i));
  EXPECT_EQ(FindSymbol(state.symbols, "NOTTHERE"), -1);

  // With the index at most half full, the longest run of occupied slots stays
  // short; names that all hashed alike would make one run of 20000.
  const std::vector<uint64_t>& slots = state.symbols.hashSlots;
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < 2 * slots.size(); ++i) {
    run = slots[i % slots.size()] != 0 ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  EXPECT_LT(longest, 200u);
}

// Names of every length up to 16 that differ at each position, from their
// first character on, with characters that order below and above the
// letters, entered in no order, listed by name.
TEST(SymbolIndex, ListingOrderTakesTheNamesByName) {
  const std::string chars = "09?@AMZ_.";
  std::set<std::string> unique;
  uint32_t seed = 12345;
  auto draw = [&seed](std::size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::size_t>(seed >> 8) % n;
  };
  while (unique.size() < 3000) {
    // A shared stem, so that many names agree far into their bytes.
    std::string name = std::string("LOOPVECTOR_TABLE").substr(0, 1 + draw(16));
    for (std::size_t k = 1 + draw(name.size()); k < name.size(); ++k) name[k] = chars[draw(chars.size())];
    if (draw(4) == 0) name[0] = "AMZ"[draw(3)];
    unique.insert(name);
  }
  std::vector<std::string> names(unique.begin(), unique.end());
  for (std::size_t i = names.size(); i > 1; --i) std::swap(names[i - 1], names[draw(i)]);

  AssemblyState state;
  state.symbols.capacity = 4000;
  ResetSymbols(state.symbols, state.symbols.capacity);
  for (const std::string& n : names) ASSERT_EQ(DefineSymbol(state.symbols, n.c_str(), 1).code, ERR_NONE) << n;
  ASSERT_EQ(CountSymbols(state.symbols, true), 3000);

  // The entries stay as they were entered; the listing order takes them by name.
  const std::vector<SymbolEntry>& entries = state.symbols.entries;
  const std::vector<int32_t>& order = ListingOrder(state.symbols);
  ASSERT_EQ(order.size(), names.size());
  auto nameAt = [&](std::size_t k) { return entries[static_cast<std::size_t>(order[k])].name; };
  for (std::size_t k = 1; k < order.size(); ++k) ASSERT_LT(std::strcmp(nameAt(k - 1), nameAt(k)), 0) << k;
  std::vector<bool> seen(entries.size(), false);
  for (int32_t index : order) seen[static_cast<std::size_t>(index)] = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ(FindSymbol(state.symbols, names[i].c_str()), index) << names[i];
    EXPECT_EQ(SymbolIndexOfId(state.symbols, SymbolIdAt(state.symbols, index)), index);
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

}  // namespace
