/*
 * Closes the listing and gives the log its title and figures. WriteRunStatistics sends the last
 * rows through the listing's page machinery, which also advances the line number reported in the
 * log, so the figures come after those rows and the listing is closed last.
 */
#include "reports/statistics.h"

#include <cstring>

#include "common/digits.h"
#include "common/run_files.h"
#include "reports/listing.h"
#include "symbols/symbols.h"

namespace {

// Sum of the 256 opcode usage counters, with 32-bit wrap-around.
int32_t InstructionCount(const OpcodeUsage& usage) {
  // Summed unsigned because signed overflow is undefined: 2147483647 + 1 wraps and comes back as
  // -2147483648.
  uint32_t sum = 0;
  for (int32_t count : usage.counts) sum += static_cast<uint32_t>(count);
  return static_cast<int32_t>(sum);
}

}  // namespace

void WriteTitleLine(SharedState& state) {
  if (state.titleDirectiveText.empty()) return;
  OutPuts(state.log, "TITLE: ");
  OutWrite(state.log, state.titleDirectiveText.data(), state.titleDirectiveText.size());
  OutPutc(state.log, '\n');
}

void WriteRunStatistics(SharedState& state, ListingPages& pages, const RunFigures& figures) {
  OutFile& listing = pages.listing;
  OutFile& log = state.log;
  // CountListingRow and FinishPage write to the file this points at, so it is set before either is
  // called.
  pages.report = &listing;

  OutPutc(listing, '\n');
  CountListingRow(state, pages);

  if ((state.optionFlags & OPT_CHKSUM) != 0) {
    // Keeps the low 16 bits, so 0x12345 prints as 0x2345.
    unsigned checksum = static_cast<uint32_t>(figures.object.codeChecksum) & 0xFFFFu;
    OutPrintf(listing, "CODE CHECKSUM: 0x%04X\n", checksum);
    OutPrintf(log, "CODE CHECKSUM: 0x%04X\n", checksum);
    CountListingRow(state, pages);
  }

  // The symbol count closes the listing's text and is not a counted row.
  OutPrintf(listing, "NUMBER OF SYMBOLS: %d\n", figures.symbols.count);

  OutPrintf(log, "NUMBER OF SOURCE LINES: %d\n", state.sourceLineCount);
  // listingLineNumber started at 1 and moved once per counted row.
  OutPrintf(log, "NUMBER OF LISTING LINES: %d\n", WrapSub(state.listingLineNumber, 2));
  OutPrintf(log, "NUMBER OF SYMBOLS: %d\n", figures.symbols.count);
  OutPrintf(log, "NUMBER OF UNREFERENCED LABELS: %d\n", figures.symbols.unreferencedCount);
  OutPrintf(log, "NUMBER OF REFERENCES: %d\n", figures.symbols.referenceCount);
  OutPrintf(log, "NUMBER OF ANONYMOUS LABELS: %d\n", figures.anonymous.count);
  OutPrintf(log, "NUMBER OF ASSEMBLER WARNINGS: %d\n", state.warningCount);
  OutPrintf(log, "MAX. INCLUDE FILE NESTING LEVEL: %d\n", state.maxIncludeLevel);
  OutPrintf(log, "NUMBER OF CPU INSTRUCTIONS: %d\n", InstructionCount(figures.usage));

  // Pads the page and writes its footer, so it has to come before the listing is closed.
  FinishPage(state, pages);
  CloseOutput(state, listing);
}
