// The symbol table: labels entered in pass 1, their values, and the references counted and recorded.
#pragma once

#include <cstdint>

#include "common/state.h"

inline constexpr int kSignificantNameLength = 16;

// Result of DefineSymbol: the code (ERR_NONE, ERR_LABEL_TRUNCATED,
// ERR_DUPLICATE_LABEL or ERR_SYMBOL_TABLE_FULL) and, for a duplicate, the
// index of the entry that already holds the name.
struct DefineResult {
  ErrorCode code;
  int32_t duplicateIndex;
};

// Makes every entry free and sizes the table for `symbolCapacity` entries.
void ResetSymbols(AssemblyState& state);
// Enters the label at the start of `text` (pass 1).
[[nodiscard]] DefineResult DefineSymbol(AssemblyState& state, const char* text, int32_t sourceLine);
// The index of the entry named by the start of `text`, or -1. No side effects.
int32_t FindSymbol(const AssemblyState& state, const char* text);
// As FindSymbol, and writes the value (0 when not found). By state.referenceMode
// it counts the reference (REF_COUNT) or records the referencing line
// (REF_RECORD: sourceLineNumber, or listingLineNumber with SRCLINES off).
int32_t LookUpSymbol(AssemblyState& state, const char* text, int32_t* value);
// The same for the entry at `index`, found before: writes its value and
// counts or records the reference.
void ReferenceSymbol(AssemblyState& state, int32_t index, int32_t* value);
// A symbol's id is the order of its definition. Ids stay the same when the
// table is sorted after pass 2, so a line decoded once can name its symbols by id.
int32_t SymbolIdAt(const AssemblyState& state, int32_t index);
int32_t SymbolIndexOfId(const AssemblyState& state, int32_t id);
// The entry's defining line; false when the index is not below the capacity.
bool SymbolDefiningLine(const AssemblyState& state, int32_t index, int32_t* line);

// Keeps the low 16 bits. The first store of pass 4 also keeps the value pass
// 3 left; a store of pass 4 that gives a symbol read early another value sets
// state.symbols.changedAfterEarlyRead.
void SetSymbolValue(AssemblyState& state, int32_t index, int32_t value);
// The same for a label line: the value is the line's address.
void SetSymbolAddress(AssemblyState& state, int32_t index, int32_t address);
// True when pass 4 read the symbol before its line gave it its pass-4 value
// and that value now differs from the one pass 3 left, which was read.
bool SymbolChangedAfterEarlyRead(const AssemblyState& state, int32_t index);

// Number of used entries; sorts them by name in byte order first when `sort` is set.
int32_t CountSymbols(AssemblyState& state, bool sort);
// Turns the pass-2 counts into slot starts, creates the ReferenceList, and sets
// referenceCount and unreferencedLabelCount.
void SetUpReferenceSlots(AssemblyState& state);
// The slot range [first, end) of the entry at `index` in the ReferenceList.
void SymbolReferenceRange(const AssemblyState& state, int32_t index, uint32_t* first, uint32_t* end);
void ReleaseReferenceList(AssemblyState& state);
