// The symbol table: labels entered in pass 1, their values, and the references counted and recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/errors.h"

struct SharedState;

inline constexpr int kSignificantNameLength = 16;
// The symbols a table holds unless the command line gives another capacity (-s).
inline constexpr int32_t kDefaultSymbolCapacity = 2000;

// One named label of the program.
struct SymbolEntry {
  char name[17] = {};       // significant name, upper case; empty = free entry
  uint8_t nameLength = 0;
  uint16_t value = 0;
  int32_t sourceLine = 0;   // defining line within its own file
  int32_t listingLine = 0;  // listing line of the defining line, set in pass 4
  uint32_t refSlot = 0;     // pass 2: references counted; later: first ReferenceList slot
  uint32_t refFilled = 0;   // pass 4: leading slots of the range already filled
  uint16_t pass3Value = 0;  // pass 4: the value pass 3 left, kept when the label is first set
  uint8_t marks = 0;        // SYMBOL_ bits
};
// What the passes have seen of a symbol.
enum : uint8_t {
  SYMBOL_SET_IN_PASS4 = 0x01,  // pass 4: its line (or an .EQU after it) gave it its pass-4 value
  SYMBOL_READ_EARLY = 0x02,    // pass 4: a line read it before that, getting what pass 3 left
  SYMBOL_ADDRESS = 0x04,       // its value is the address of its line, not that of an .EQU
};

// The used entries of the table, an unbroken run from index 0 in the order
// they were entered, with a hash index beside them. The array grows as labels
// are entered (an entry never moves); `capacity` is the limit.
struct SymbolTable {
  std::vector<SymbolEntry> entries;
  // Open addressing, at most half full: each slot the entry's index + 1 (0:
  // empty) and, above it, the low 32 bits of the name's hash.
  std::vector<uint64_t> hashSlots;
  uint64_t hashKey[2] = {};        // drawn at random for every run
  int32_t capacity = kDefaultSymbolCapacity;
  std::vector<int32_t> referenceList;  // line numbers, one slot per pass-2 reference
  // Chosen after pass 2: the reports list the symbols by name (else as
  // entered); the entries' indices in that order, once ListingOrder made it.
  bool listByName = true;
  std::vector<int32_t> listingOrder;
  // Pass 4: a symbol read early was just given another value than pass 3 left.
  bool changedAfterEarlyRead = false;
  // Counted after pass 2: the symbols, the references, the labels never referenced.
  int32_t count = 0;
  int32_t referenceCount = 0;
  int32_t unreferencedCount = 0;
};

// True when `a`'s name comes before `b`'s in the order of their characters
// (a name before every longer one it begins).
inline bool SymbolNameBefore(const SymbolEntry& a, const SymbolEntry& b) {
  const int c = std::memcmp(a.name, b.name, std::min(a.nameLength, b.nameLength));
  return c != 0 ? c < 0 : a.nameLength < b.nameLength;
}

// Result of DefineSymbol: the code (ERR_NONE, ERR_LABEL_TRUNCATED,
// ERR_DUPLICATE_LABEL or ERR_SYMBOL_TABLE_FULL) and, for a duplicate, the
// index of the entry that already holds the name.
struct DefineResult {
  ErrorCode code;
  int32_t duplicateIndex;
};

// Makes every entry free and sizes the table for `capacity` entries.
void ResetSymbols(SymbolTable& table, int32_t capacity);
// Makes the index large enough for `names` names (at most the capacity), so
// that it need not grow as they are entered.
void ExpectSymbols(SymbolTable& table, std::size_t names);
// Enters the label at the start of `text` (pass 1).
[[nodiscard]] DefineResult DefineSymbol(SymbolTable& table, const char* text, int32_t sourceLine);
// The index of the entry named by the start of `text`, or -1. No side effects.
int32_t FindSymbol(const SymbolTable& table, const char* text);
// As FindSymbol, and writes the value (0 when not found). By state.referenceMode
// it counts the reference (REF_COUNT) or records the referencing line
// (REF_RECORD: sourceLineNumber, or listingLineNumber with SRCLINES off).
int32_t LookUpSymbol(SymbolTable& table, const SharedState& state, const char* text, int32_t* value);
// The same for the entry at `index`, found before: writes its value and
// counts or records the reference.
void ReferenceSymbol(SymbolTable& table, const SharedState& state, int32_t index, int32_t* value);
// A symbol's id is the order of its definition, by which a line decoded once
// names its symbols. As entries never move, it is also the entry's index.
int32_t SymbolIdAt(const SymbolTable& table, int32_t index);
int32_t SymbolIndexOfId(const SymbolTable& table, int32_t id);
// The entry's defining line; false when the index is not below the capacity.
bool SymbolDefiningLine(const SymbolTable& table, int32_t index, int32_t* line);

// Keeps the low 16 bits. The first store of pass 4 also keeps the value pass
// 3 left; a store of pass 4 that gives a symbol read early another value sets
// state.symbols.changedAfterEarlyRead.
void SetSymbolValue(SymbolTable& table, const SharedState& state, int32_t index, int32_t value);
// The same for a label line: the value is the line's address.
void SetSymbolAddress(SymbolTable& table, const SharedState& state, int32_t index, int32_t address);
// True when pass 4 read the symbol before its line gave it its pass-4 value
// and that value now differs from the one pass 3 left, which was read.
bool SymbolChangedAfterEarlyRead(const SymbolTable& table, int32_t index);

// Number of used entries. The reports list them by name in byte order when
// `sort` is set, else as they were entered.
int32_t CountSymbols(SymbolTable& table, bool sort);
// The entries' indices in the order the reports list them, each symbol's
// number there its position. Made when first asked for: a run that writes
// no such report does not sort.
const std::vector<int32_t>& ListingOrder(SymbolTable& table);
// Turns the pass-2 counts into slot starts, creates the ReferenceList, and sets
// referenceCount and unreferencedCount.
void SetUpReferenceSlots(SymbolTable& table);
// The slot range [first, end) of the entry at `index` in the ReferenceList.
void SymbolReferenceRange(const SymbolTable& table, int32_t index, uint32_t* first, uint32_t* end);
void ReleaseReferenceList(SymbolTable& table);
