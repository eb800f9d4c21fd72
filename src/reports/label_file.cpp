/*
 * Sorts pointers to the symbol entries, leaving the table itself in its own order, then formats
 * each entry into a small buffer and writes it as one line.
 */
#include "reports/label_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/digits.h"
#include "common/run_files.h"

void WriteLabelFile(SharedState& state, const SymbolTable& table, const std::string& name) {
  std::vector<const SymbolEntry*> symbols;
  symbols.reserve(table.entries.size());
  for (const SymbolEntry& e : table.entries) symbols.push_back(&e);
  std::sort(symbols.begin(), symbols.end(), [](const SymbolEntry* a, const SymbolEntry* b) {
    return a->value != b->value ? a->value < b->value : SymbolNameBefore(*a, *b);
  });
  OutFile out;
  if (!OpenOutput(state, out, name)) return;
  for (const SymbolEntry* e : symbols) {
    // The fixed parts take 5 + 4 + 2 + 1 = 12 bytes, so 28 remain for the name.
    char line[40] = "al C:";
    char* p = PutHex(line + 5, e->value, 4);
    *p++ = ' ';
    *p++ = '.';
    std::memcpy(p, e->name, e->nameLength);
    p += e->nameLength;
    *p++ = '\n';
    OutWrite(out, line, static_cast<std::size_t>(p - line));
  }
  CloseOutput(state, out);
}
