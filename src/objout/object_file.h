// The raw per-line object records of pass 4 and the merged object dump built from them.
#pragma once

#include <cstdint>
#include <string>

#include "common/state.h"
#include "source/line_reader.h"

struct DumpRow {
  int64_t address = 0;
  int count = 0;
  uint8_t bytes[16] = {};
};

// Appends the current line's record to state.rawObject and keeps codeChecksum,
// lowestAddress and highestAddress. Does nothing for a line without bytes.
void WriteObjectRecord(AssemblyState& state);
// Merges baseName + ".h6x" into baseName + ".h65". Reports a file that cannot
// be opened or created on the console and sets state.outputFailed.
void ConvertRawObjectFile(AssemblyState& state, const std::string& baseName);
// Opens baseName + ".h65" for the writers; reports "Unable to open %s.\n" on failure.
bool OpenDump(AssemblyState& state, const std::string& baseName, LineReader& reader);
// The next row of the dump; false at its end.
bool ReadDumpRow(LineReader& reader, DumpRow& row);
