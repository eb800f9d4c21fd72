// The paginated listing of pass 4, and the page machinery shared with the cross-reference file.
#pragma once

#include "common/state.h"

// Writes titleText and "\n" to the freshly opened listing; pageRowCount becomes 4.
void StartListing(AssemblyState& state);
// Writes the rows of the current pass-4 line (main row and continuation rows).
void WriteListingLine(AssemblyState& state);
// Counts one row of the current report file; serves PAGE and breaks the page.
void CountListingRow(AssemblyState& state);
// Fills the last page and writes its footer.
void FinishPage(AssemblyState& state);
