// The closing rows of the listing and the statistics of the log.
#pragma once

#include "common/state.h"

struct AssemblyState;

// "TITLE: %s\n" in the log with the stored TITLE text, written as data; nothing
// when no TITLE was given.
void WriteTitleLine(AssemblyState& state);
// Blank row, checksum, symbol count in the listing; the figures in the log; closes the listing.
void WriteRunStatistics(AssemblyState& state);
