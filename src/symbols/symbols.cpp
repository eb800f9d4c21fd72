#include "symbols/symbols.h"

#include "common/state.h"

#include <algorithm>
#include <cstring>

#include "common/random.h"
#include "common/chars.h"

namespace {

// `b` must lie from 1 to 63: with 0 the right shift would be by 64 bits, which is undefined.
uint64_t RotateLeft(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1;
  v1 = RotateLeft(v1, 13);
  v1 ^= v0;
  v0 = RotateLeft(v0, 32);
  v2 += v3;
  v3 = RotateLeft(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = RotateLeft(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = RotateLeft(v1, 17);
  v1 ^= v2;
  v2 = RotateLeft(v2, 32);
}

// SipHash-1-3 of the name under the table's key. The key is drawn afresh for
// every run, so no source can choose names that fall into one probe run.
uint64_t HashName(const SymbolTable& table, const char* name, int length) {
  uint64_t v0 = table.hashKey[0] ^ 0x736F6D6570736575ull;
  uint64_t v1 = table.hashKey[1] ^ 0x646F72616E646F6Dull;
  uint64_t v2 = table.hashKey[0] ^ 0x6C7967656E657261ull;
  uint64_t v3 = table.hashKey[1] ^ 0x7465646279746573ull;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  int n = length;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t m = 0;
    // The first byte of the name lands in the low bits whatever the byte order of the host.
    for (int i = 7; i >= 0; --i) m = (m << 8) | p[i];
    v3 ^= m;
    SipRound(v0, v1, v2, v3);
    v0 ^= m;
  }
  // The 0 to 7 bytes left over share the last word with the length, which takes the top byte.
  uint64_t last = static_cast<uint64_t>(length & 0xFF) << 56;
  for (int i = n - 1; i >= 0; --i) last |= static_cast<uint64_t>(p[i]) << (8 * i);
  v3 ^= last;
  SipRound(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xFF;
  SipRound(v0, v1, v2, v3);
  SipRound(v0, v1, v2, v3);
  SipRound(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

bool NameEquals(const SymbolEntry& e, const char* name, int length) {
  return e.nameLength == length && std::memcmp(e.name, name, static_cast<std::size_t>(length)) == 0;
}

// A slot of the index: the entry's index + 1 in the low half (0: empty) and
// the low 32 bits of its name's hash in the high half.
uint64_t Slot(int32_t index, uint32_t hash) { return (uint64_t{hash} << 32) | static_cast<uint32_t>(index + 1); }
int32_t SlotIndex(uint64_t slot) { return static_cast<int32_t>(static_cast<uint32_t>(slot)) - 1; }
uint32_t SlotHash(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }

void PlaceInIndex(std::vector<uint64_t>& slots, uint64_t slot) {
  const std::size_t mask = slots.size() - 1;
  std::size_t at = SlotHash(slot) & mask;
  while (slots[at] != 0) at = (at + 1) & mask;
  slots[at] = slot;
}

// Makes the index at least twice as large as the table: the slots move to
// their places in the larger index by the hash bits they keep.
void GrowIndex(SymbolTable& table, std::size_t entries) {
  std::size_t want = table.hashSlots.empty() ? 64 : table.hashSlots.size();
  while (want < entries * 2 + 2) want *= 2;
  if (want == table.hashSlots.size()) return;
  std::vector<uint64_t> slots(want, 0);
  for (uint64_t slot : table.hashSlots)
    if (slot != 0) PlaceInIndex(slots, slot);
  table.hashSlots.swap(slots);
}

// The index of the entry with this significant name and hash, or -1.
int32_t FindHashedName(const SymbolTable& table, const char* name, int length, uint32_t hash) {
  const std::size_t mask = table.hashSlots.size() - 1;
  std::size_t at = hash & mask;
  for (uint64_t slot; (slot = table.hashSlots[at]) != 0; at = (at + 1) & mask) {
    if (SlotHash(slot) != hash) continue;
    const int32_t index = SlotIndex(slot);
    if (NameEquals(table.entries[static_cast<std::size_t>(index)], name, length)) return index;
  }
  return -1;
}

// The index of the entry with this significant name, or -1.
int32_t FindName(const SymbolTable& table, const char* name, int length) {
  if (table.hashSlots.empty() || length == 0) return -1;
  return FindHashedName(table, name, length, static_cast<uint32_t>(HashName(table, name, length)));
}

// The name's first 16 bytes as two numbers in the order of the bytes: with
// the bytes after a name all 0, the numbers order names as the characters do.
struct NameKey {
  uint64_t high;
  uint64_t low;
  int32_t index;  // of its entry
};
uint64_t BigEndianWord(const char* p) {
  uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = (word << 8) | static_cast<unsigned char>(p[i]);
  return word;
}

// Sorts the keys by name, `high` then `low` (no two are equal: every name
// is stored once). A table of some size is sorted a byte at a time, the
// last byte first, by counting: one stable pass for each byte position at
// which the keys differ, and no comparison, whose outcome a processor cannot
// foresee.
void SortNameKeys(std::vector<NameKey>& keys) {
  const std::size_t count = keys.size();
  if (count < 256) {
    std::sort(keys.begin(), keys.end(), [](const NameKey& a, const NameKey& b) {
      return a.high != b.high ? a.high < b.high : a.low < b.low;
    });
    return;
  }
  // How many keys have each value at each byte position: 0 to 7 the bytes
  // of `low` from its lowest, 8 to 15 those of `high`.
  std::vector<uint32_t> counts(16 * 256, 0);
  for (const NameKey& key : keys) {
    for (int b = 0; b < 8; ++b) {
      ++counts[static_cast<std::size_t>(b * 256) + ((key.low >> (8 * b)) & 0xFF)];
      ++counts[static_cast<std::size_t>((8 + b) * 256) + ((key.high >> (8 * b)) & 0xFF)];
    }
  }
  std::vector<NameKey> moved(count);
  for (int b = 0; b < 16; ++b) {
    uint32_t* at = counts.data() + b * 256;
    const int shift = 8 * (b % 8);
    const bool inLow = b < 8;
    auto byteOf = [shift, inLow](const NameKey& key) {
      return static_cast<std::size_t>(((inLow ? key.low : key.high) >> shift) & 0xFF);
    };
    // A byte that every key has alike leaves the order as it is.
    if (at[byteOf(keys[0])] == count) continue;
    uint32_t start = 0;
    for (int v = 0; v < 256; ++v) {
      const uint32_t n = at[v];
      at[v] = start;
      start += n;
    }
    for (const NameKey& key : keys) moved[at[byteOf(key)]++] = key;
    keys.swap(moved);
  }
}

int SignificantLength(const char* text, bool* truncated) {
  const std::size_t run = LabelLength(text);
  if (truncated != nullptr) *truncated = run > kSignificantNameLength;
  return static_cast<int>(std::min<std::size_t>(run, kSignificantNameLength));
}

int SignificantName(const char* text, char name[kSignificantNameLength + 1], bool* truncated) {
  int kept = SignificantLength(text, truncated);
  std::memcpy(name, text, static_cast<std::size_t>(kept));
  name[kept] = '\0';
  return kept;
}

}  // namespace

void ResetSymbols(SymbolTable& table, int32_t capacity) {
  table.capacity = capacity;
  table.hashKey[0] = RandomValue();
  table.hashKey[1] = RandomValue();
  table.entries.clear();
  table.listingOrder.clear();
  table.referenceList.clear();
  table.hashSlots.clear();
  GrowIndex(table, 0);
  // Room for the entries the table may take, up to a bound: the memory is
  // touched only as entries are entered, and no entry moves as they are.
  constexpr int32_t kReservedEntries = 1 << 17;
  table.entries.reserve(static_cast<std::size_t>(std::max(0, std::min(capacity, kReservedEntries))));
}

void ExpectSymbols(SymbolTable& table, std::size_t names) {
  const std::size_t room = static_cast<std::size_t>(std::max(0, table.capacity));
  GrowIndex(table, std::min(names, room));
}

DefineResult DefineSymbol(SymbolTable& table, const char* text, int32_t sourceLine) {
  char name[kSignificantNameLength + 1];
  bool truncated = false;
  int length = SignificantName(text, name, &truncated);
  const uint32_t hash = static_cast<uint32_t>(HashName(table, name, length));
  int32_t existing = length == 0 ? -1 : FindHashedName(table, name, length, hash);
  if (existing >= 0) return {ERR_DUPLICATE_LABEL, existing};
  if (static_cast<int64_t>(table.entries.size()) >= table.capacity) return {ERR_SYMBOL_TABLE_FULL, -1};
  // An empty name equals the first free entry's empty name: a duplicate, nothing stored.
  if (length == 0) return {ERR_DUPLICATE_LABEL, static_cast<int32_t>(table.entries.size())};
  // Made where it is kept: an entry made aside and copied whole would be
  // read back while its name was still being stored.
  table.entries.emplace_back();
  SymbolEntry& entry = table.entries.back();
  std::memcpy(entry.name, name, static_cast<std::size_t>(length) + 1);
  entry.nameLength = static_cast<uint8_t>(length);
  entry.sourceLine = sourceLine;
  GrowIndex(table, table.entries.size());
  PlaceInIndex(table.hashSlots, Slot(static_cast<int32_t>(table.entries.size() - 1), hash));
  return {truncated ? ERR_LABEL_TRUNCATED : ERR_NONE, -1};
}

int32_t FindSymbol(const SymbolTable& table, const char* text) {
  // The significant name is the start of the text itself: no copy is needed.
  return FindName(table, text, SignificantLength(text, nullptr));
}

int32_t LookUpSymbol(SymbolTable& table, const SharedState& state, const char* text, int32_t* value) {
  int32_t index = FindSymbol(table, text);
  if (index < 0) {
    *value = 0;
    return -1;
  }
  ReferenceSymbol(table, state, index, value);
  return index;
}

int32_t SymbolIdAt(const SymbolTable&, int32_t index) {
  return index;
}

int32_t SymbolIndexOfId(const SymbolTable&, int32_t id) {
  return id;
}

void ReferenceSymbol(SymbolTable& table, const SharedState& state, int32_t index, int32_t* value) {
  SymbolEntry& e = table.entries[static_cast<std::size_t>(index)];
  *value = e.value;
  if (state.referenceMode == REF_COUNT) {
    ++e.refSlot;
  } else if (state.referenceMode == REF_RECORD) {
    // Read before its line in pass 4: the code is built from pass 3's value.
    if ((e.marks & SYMBOL_SET_IN_PASS4) == 0) e.marks |= SYMBOL_READ_EARLY;
    // The slots fill from the start of the range, so the first empty slot is
    // the one after those already filled (a line number of 0 leaves it empty).
    uint32_t first = 0;
    uint32_t end = 0;
    SymbolReferenceRange(table, index, &first, &end);
    int32_t line = state.showSourceLines ? state.sourceLineNumber : state.listingLineNumber;
    uint64_t slot = static_cast<uint64_t>(first) + e.refFilled;
    if (slot < end && slot < table.referenceList.size()) {
      table.referenceList[static_cast<std::size_t>(slot)] = line;
      if (line != 0) ++e.refFilled;
    }
  }
}

bool SymbolDefiningLine(const SymbolTable& table, int32_t index, int32_t* line) {
  if (index < 0 || index >= table.capacity) return false;
  if (static_cast<std::size_t>(index) >= table.entries.size()) {
    *line = 0;
  } else {
    *line = table.entries[static_cast<std::size_t>(index)].sourceLine;
  }
  return true;
}

void SetSymbolValue(SymbolTable& table, const SharedState& state, int32_t index, int32_t value) {
  SymbolEntry& e = table.entries[static_cast<std::size_t>(index)];
  const uint16_t stored = static_cast<uint16_t>(value);
  if (state.pass->checksEarlyReads) {
    if ((e.marks & SYMBOL_SET_IN_PASS4) == 0) {
      e.pass3Value = e.value;
      e.marks |= SYMBOL_SET_IN_PASS4;
    }
    if ((e.marks & SYMBOL_READ_EARLY) != 0 && stored != e.pass3Value) table.changedAfterEarlyRead = true;
  }
  e.value = stored;
  e.marks &= static_cast<uint8_t>(~SYMBOL_ADDRESS);
}

void SetSymbolAddress(SymbolTable& table, const SharedState& state, int32_t index, int32_t address) {
  SetSymbolValue(table, state, index, address);
  table.entries[static_cast<std::size_t>(index)].marks |= SYMBOL_ADDRESS;
}

bool SymbolChangedAfterEarlyRead(const SymbolTable& table, int32_t index) {
  const SymbolEntry& e = table.entries[static_cast<std::size_t>(index)];
  return (e.marks & SYMBOL_READ_EARLY) != 0 && (e.marks & SYMBOL_SET_IN_PASS4) != 0 &&
         e.value != e.pass3Value;
}

int32_t CountSymbols(SymbolTable& table, bool sort) {
  table.listByName = sort;
  table.listingOrder.clear();
  return static_cast<int32_t>(table.entries.size());
}

const std::vector<int32_t>& ListingOrder(SymbolTable& table) {
  const std::vector<SymbolEntry>& entries = table.entries;
  const std::size_t count = entries.size();
  std::vector<int32_t>& order = table.listingOrder;
  if (order.size() == count) return order;
  order.resize(count);
  if (!table.listByName) {
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<int32_t>(i);
    return order;
  }
  // By keys made once per name; the entries stay where they are.
  std::vector<NameKey> keys(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = entries[i].name;
    keys[i] = NameKey{BigEndianWord(name), BigEndianWord(name + 8), static_cast<int32_t>(i)};
  }
  SortNameKeys(keys);
  for (std::size_t k = 0; k < count; ++k) order[k] = keys[k].index;
  return order;
}

void SetUpReferenceSlots(SymbolTable& table) {
  uint32_t total = 0;
  int32_t unreferenced = 0;
  for (SymbolEntry& e : table.entries) {
    uint32_t count = e.refSlot;
    e.refSlot = total;
    e.refFilled = 0;
    total += count;
    if (count == 0) ++unreferenced;
  }
  table.referenceList.assign(total, 0);
  table.referenceCount = static_cast<int32_t>(total);
  table.unreferencedCount = unreferenced;
}

void SymbolReferenceRange(const SymbolTable& table, int32_t index, uint32_t* first, uint32_t* end) {
  std::size_t i = static_cast<std::size_t>(index);
  *first = table.entries[i].refSlot;
  *end = i + 1 < table.entries.size() ? table.entries[i + 1].refSlot
                                      : static_cast<uint32_t>(table.referenceList.size());
}

void ReleaseReferenceList(SymbolTable& table) {
  table.referenceList.clear();
  table.referenceList.shrink_to_fit();
}
