// The raw per-line object records of pass 4 and the merged object dump built from them.
#pragma once

#include <cstddef>
#include <string>

#include "common/state.h"

// Starts the object records of pass 4, once state.rawObject is open (or could
// not be created): the rows of the object data start empty, with room for
// the code of about `lines` lines.
void BeginObjectRecords(AssemblyState& state, std::size_t lines);
// The room BeginObjectRecords reserves for `lines` lines, in bytes.
std::size_t ObjectRowBytes(std::size_t lines);
// Closes the raw object file after pass 4, reporting a failed write.
void EndObjectRecords(AssemblyState& state);
// Appends the current line's record to state.rawObject, places its bytes in
// the rows of state.object and keeps codeChecksum, lowestAddress and
// highestAddress. Does nothing for a line without bytes. Past
// state.maxObjectBytes it keeps nothing more and sets state.outOfMemory.
void WriteObjectRecord(AssemblyState& state);
// Writes the object dump, baseName + ".h65", from the rows: each row its
// address and bytes, rows separated by line ends, no line end after the last.
void WriteObjectDump(AssemblyState& state, const std::string& baseName);
