/*
 * Writes the cross-reference file: a title with column headers, then one row per symbol in listing
 * order with its value, defining line and references. WriteCrossReference sets up the page state
 * that WriteSymbolRow advances through CountListingRow, once for each text line, and FinishPage
 * ends the last page before the file is closed.
 */
#include "reports/cross_reference.h"

#include <cstring>

#include "common/digits.h"
#include "common/run_files.h"
#include "reports/listing.h"
#include "symbols/symbols.h"

namespace {

// The row of the symbol at `index`, number `number` in the listing order:
// number, name, value, defining line and its references, five to a text line.
void WriteSymbolRow(SharedState& state, ListingPages& pages, const SymbolTable& table, OutFile& out, int32_t number,
                    int32_t index) {
  const SymbolEntry& entry = table.entries[static_cast<std::size_t>(index)];
  // " %05d  %-10.10s = %-5u ($%04X) " then " %5u*  "
  char row[96];
  char* p = row;
  *p++ = ' ';
  p = PutSigned(p, number, 5);
  *p++ = ' ';
  *p++ = ' ';
  std::size_t nameLength = std::strlen(entry.name);
  // Longer names are cut to 10 characters and shorter ones padded, which keeps the columns in
  // line.
  if (nameLength > 10) nameLength = 10;
  p = PutText(p, entry.name, nameLength);
  for (std::size_t i = nameLength; i < 10; ++i) *p++ = ' ';
  p = PutText(p, " = ", 3);
  p = PutUnsignedPadded(p, entry.value, 5, true);
  p = PutText(p, " ($", 3);
  p = PutHex(p, entry.value, 4);
  p = PutText(p, ") ", 2);
  int32_t defined = state.showSourceLines ? entry.sourceLine : entry.listingLine;
  *p++ = ' ';
  p = PutUnsignedPadded(p, static_cast<uint32_t>(defined), 5, false);
  p = PutText(p, "*  ", 3);
  OutWrite(out, row, static_cast<std::size_t>(p - row));

  uint32_t first = 0;
  uint32_t end = 0;
  SymbolReferenceRange(table, index, &first, &end);
  uint32_t slots = static_cast<uint32_t>(table.referenceList.size());
  // Both clamps keep the loop inside referenceList; a range that starts past its end becomes empty
  // and prints as dashes.
  if (end > slots) end = slots;
  if (first > end) first = end;

  uint32_t written = 0;
  for (uint32_t slot = first; slot < end; ++slot, ++written) {
    // Breaks the line before the 6th, 11th and each further fifth reference, so a full last line
    // leaves no empty one after it. With 12 references the loop counts two text lines and the end
    // of the function counts the third.
    if (written > 0 && written % 5 == 0) {
      CountListingRow(state, pages);
      OutPuts(out, "\n                                            ");
    }
    char ref[16];
    char* q = ref;
    *q++ = ' ';
    q = PutUnsignedPadded(q, static_cast<uint32_t>(table.referenceList[slot]), 5, true);
    OutWrite(out, ref, static_cast<std::size_t>(q - ref));
  }
  if (first == end) OutPuts(out, " ---");
  OutPutc(out, '\n');
  CountListingRow(state, pages);
}

}  // namespace

void WriteCrossReference(SharedState& state, ListingPages& pages, SymbolTable& symbols) {
  OutFile& out = pages.crossReference;
  if (!OpenOutput(state, out, state.baseName + ".xrf")) return;
  // CountListingRow and FinishPage receive pages but not the file, so this is set before either is
  // called.
  pages.report = &out;
  pages.rowCount = 4;
  pages.pageNumber = 1;

  // Every page of the file starts with the title and these column headers.
  state.titleText += state.showSourceLines ? " SYMBOL SYMBOL       SYMBOL       SRC LINE   CROSS\n"
                                           : " SYMBOL SYMBOL       SYMBOL      LIST LINE   CROSS\n";
  // The headers are added to the shared titleText itself and stay there after this function
  // returns.
  state.titleText += " NUMBER NAME         VALUE         DEFINED   REFERENCES\n\n";
  OutWrite(out, state.titleText.data(), state.titleText.size());
  pages.rowCount += 5;

  const std::vector<int32_t>& order = ListingOrder(symbols);
  const SymbolTable& table = symbols;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t index = static_cast<std::size_t>(order[k]);
    if (static_cast<int64_t>(k) >= table.capacity || index >= table.entries.size()) break;
    // An empty name ends the whole listing rather than skipping one entry.
    if (table.entries[index].name[0] == '\0') break;
    WriteSymbolRow(state, pages, table, out, static_cast<int32_t>(k), static_cast<int32_t>(index));
  }

  FinishPage(state, pages);
  CloseOutput(state, out);
}
