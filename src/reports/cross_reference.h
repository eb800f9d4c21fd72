// The cross-reference file: every symbol with its value, its defining line and the lines that refer to it.
#pragma once

#include "common/state.h"
#include "reports/listing.h"
#include "symbols/symbols.h"

// Writes baseName + ".xrf", paginated like the listing, with the column
// headers added to titleText. Reports "Unable to create %s.\n" and sets
// state.outputFailed when it cannot be written.
void WriteCrossReference(SharedState& state, ListingPages& pages, SymbolTable& symbols);
