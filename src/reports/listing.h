// The paginated listing of pass 4, and the page machinery shared with the cross-reference file.
#pragma once

#include <cstdint>

#include "common/outfile.h"
#include "common/state.h"
#include "expr/lexer.h"
#include "expr/pass_line.h"

// The listing and the cross-reference file, and the page the report being
// written stands on: both are paginated by the same machinery.
struct ListingPages {
  OutFile listing;
  OutFile crossReference;
  OutFile* report = nullptr;  // where the page machinery writes
  int32_t pageNumber = 0;
  int32_t rowCount = 0;       // rows written on the current page
};

// Makes the freshly opened listing the report file, writes titleText and "\n";
// pageRowCount becomes 4. pageNumber and listingLineNumber are the driver's to set.
void StartListing(SharedState& state, ListingPages& pages);
// Writes the rows of the pass-4 line `line` (main row and continuation rows).
void WriteListingLine(const Evaluation& eval, ListingPages& pages, const PassLine& line);
// Counts one row of the current report file; serves PAGE and breaks the page.
void CountListingRow(SharedState& state, ListingPages& pages);
// Fills the last page and writes its footer.
void FinishPage(SharedState& state, ListingPages& pages);
