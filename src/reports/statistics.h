// The closing rows of the listing and the statistics of the log.
#pragma once

#include "common/state.h"
#include "cpu6502/encoder.h"
#include "objout/object_file.h"
#include "reports/listing.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"

// What the statistics count: the run's symbols, '@' labels, object code and
// assembled instructions.
struct RunFigures {
  const SymbolTable& symbols;
  const AnonymousLabelTable& anonymous;
  const ObjectOutput& object;
  const OpcodeUsage& usage;
};

// "TITLE: %s\n" in the log with the stored TITLE text, written as data; nothing
// when no TITLE was given.
void WriteTitleLine(SharedState& state);
// Blank row, checksum, symbol count in the listing; the figures in the log; closes the listing.
void WriteRunStatistics(SharedState& state, ListingPages& pages, const RunFigures& figures);
