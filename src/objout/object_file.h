// The raw per-line object records of pass 4 and the merged object dump built from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/state.h"
#include "source/line_reader.h"

// Reads the raw object file and the dump the way a fixed 80-character line
// buffer does: a text line longer than 79 characters arrives in pieces of at
// most 79, and every piece counts as a line of its own.
struct ObjectTextReader {
  LineReader lines;
  std::string name;
  std::size_t used = 0;  // characters of the current line already handed out
  const std::vector<DumpRow>* rows = nullptr;  // the dump's rows, when kept in memory
  std::size_t nextRow = 0;
};

// The longest piece of a line that one read takes.
inline constexpr std::size_t kObjectReadLimit = 79;

// Starts the raw object records of pass 4, once state.rawObject is open (or
// could not be created).
void BeginObjectRecords(AssemblyState& state);
// Closes the raw object file after pass 4, reporting a failed write.
void EndObjectRecords(AssemblyState& state);
// Appends the current line's record to state.rawObject and keeps codeChecksum,
// lowestAddress and highestAddress. Does nothing for a line without bytes.
void WriteObjectRecord(AssemblyState& state);
// Merges baseName + ".h6x" into baseName + ".h65". Reports a file that cannot
// be opened or created on the console and sets state.outputFailed.
void ConvertRawObjectFile(AssemblyState& state, const std::string& baseName);
// Opens baseName + ".h65" for the writers; reports "Unable to open %s.\n" on failure.
bool OpenDump(AssemblyState& state, const std::string& baseName, ObjectTextReader& reader);
// The next row of the dump; false at its end. Lines with fewer than two
// numbers are skipped.
bool ReadDumpRow(ObjectTextReader& reader, DumpRow& row);
// Closes the dump; reports it as unreadable when reading it failed.
void CloseDump(AssemblyState& state, ObjectTextReader& reader);

