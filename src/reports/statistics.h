// The closing rows of the listing, the statistics of the log, and the cross-reference file.
#pragma once

#include "common/state.h"

// "TITLE: %s\n" in the log with the stored TITLE text, written as data; nothing
// when no TITLE was given.
void WriteTitleLine(AssemblyState& state);
// Blank row, checksum, symbol count in the listing; the figures in the log; closes the listing.
void WriteRunStatistics(AssemblyState& state);
// Writes baseName + ".xrf". Reports "Unable to create %s.\n" and sets
// state.outputFailed when it cannot be written.
void WriteCrossReference(AssemblyState& state);
