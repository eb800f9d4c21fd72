#include "reports/memory_map.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/run_files.h"
#include "objout/memory_image.h"

namespace {

// The picture's geometry: a cell of kCell by kCell pixels per byte.
constexpr int kCell = 3;
constexpr int kGridLeft = 56;
constexpr int kGridTop = 30;
constexpr int kGridSize = 256 * kCell;
constexpr int kLabelLeft = kGridLeft + kGridSize + 10;
constexpr int kWidth = kLabelLeft + 210;
constexpr int kHeight = kGridTop + kGridSize + 50;
constexpr int kLineHeight = 11;  // of a label beside the grid

struct AddressLabel {
  uint32_t address;
  const SymbolEntry* entry;
};

// The symbols that are addresses of lines (not values of .EQU), by address
// and then by name.
std::vector<AddressLabel> AddressLabels(const SymbolTable& symbols) {
  std::vector<AddressLabel> labels;
  for (const SymbolEntry& e : symbols.entries) {
    if ((e.marks & SYMBOL_ADDRESS) != 0) labels.push_back({e.value, &e});
  }
  std::sort(labels.begin(), labels.end(), [](const AddressLabel& a, const AddressLabel& b) {
    return a.address != b.address ? a.address < b.address : SymbolNameBefore(*a.entry, *b.entry);
  });
  return labels;
}

// The label at `address`, or the nearest one before it; nullptr for none.
const SymbolEntry* LabelAtOrBefore(const std::vector<AddressLabel>& labels, uint32_t address) {
  auto after = std::upper_bound(labels.begin(), labels.end(), address,
                                [](uint32_t a, const AddressLabel& l) { return a < l.address; });
  if (after == labels.begin()) return nullptr;
  const uint32_t found = (after - 1)->address;
  // Of several labels at that address, the first by name.
  auto first = std::lower_bound(labels.begin(), labels.end(), found,
                                [](const AddressLabel& l, uint32_t a) { return l.address < a; });
  return first->entry;
}

std::vector<CodeRun> FreeRuns(const std::vector<CodeRun>& used) {
  std::vector<CodeRun> free;
  uint32_t next = 0;
  for (const CodeRun& r : used) {
    if (r.first > next) free.push_back({next, r.first - 1});
    next = r.last + 1;
  }
  if (next < kAddressSpace) free.push_back({next, kAddressSpace - 1});
  return free;
}

void PutRange(OutFile& out, const CodeRun& r) {
  OutPrintf(out, "$%04X-$%04X  %u bytes", r.first, r.last, r.last - r.first + 1);
}

// The title line of the run, as the log opens with it.
void PutTitleLine(SharedState& state, OutFile& out) {
  const std::string& title = state.titleText;
  const std::size_t end = title.find('\n');
  OutWrite(out, title.data(), end == std::string::npos ? title.size() : end);
  OutPutc(out, '\n');
}

// Text as XML character data: '&', '<', '>' and '"' as entities.
void PutXmlText(OutFile& out, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '&': OutPuts(out, "&amp;"); break;
      case '<': OutPuts(out, "&lt;"); break;
      case '>': OutPuts(out, "&gt;"); break;
      case '"': OutPuts(out, "&quot;"); break;
      default: OutPutc(out, text[i]);
    }
  }
}

void PutRect(OutFile& out, int x, int y, int width, int height, const char* colour) {
  OutPrintf(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, y, width, height, colour);
}

// The cells of addresses first..last (within one run): a part of a row, whole
// rows, a part of a row, as at most three rectangles.
void PutRunCells(OutFile& out, uint32_t first, uint32_t last) {
  while (first <= last) {
    const uint32_t row = first >> 8;
    const uint32_t column = first & 255;
    if (column == 0 && last - first >= 255) {
      const uint32_t rows = (last - first + 1) / 256;
      PutRect(out, kGridLeft, kGridTop + static_cast<int>(row) * kCell, kGridSize, static_cast<int>(rows) * kCell,
              kMapUsedColour);
      first += rows * 256;
      continue;
    }
    const uint32_t end = std::min(last, (row << 8) | 255);
    PutRect(out, kGridLeft + static_cast<int>(column) * kCell, kGridTop + static_cast<int>(row) * kCell,
            static_cast<int>(end - first + 1) * kCell, kCell, kMapUsedColour);
    first = end + 1;
  }
}

}  // namespace

void MapSvgCell(unsigned address, double* x, double* y) {
  *x = kGridLeft + kCell * (address & 255) + kCell / 2.0;
  *y = kGridTop + kCell * ((address >> 8) & 255) + kCell / 2.0;
}

void WriteMemoryMap(SharedState& state, const ObjectOutput& object, const SymbolTable& symbols, const std::string& name) {
  const MemoryImage image = BuildMemoryImage(object);
  const std::vector<CodeRun> used = CodeRuns(image);
  const std::vector<AddressLabel> labels = AddressLabels(symbols);
  OutFile out;
  if (!OpenOutput(state, out, name)) return;
  PutTitleLine(state, out);
  OutPuts(out, "\nCode:\n");
  for (const CodeRun& r : used) {
    PutRange(out, r);
    if (const SymbolEntry* label = LabelAtOrBefore(labels, r.first)) {
      OutPuts(out, "  ");
      OutWrite(out, label->name, label->nameLength);
    }
    OutPutc(out, '\n');
  }
  OutPuts(out, "Free:\n");
  for (const CodeRun& r : FreeRuns(used)) {
    PutRange(out, r);
    OutPutc(out, '\n');
  }
  OutPrintf(out, "Total: %u bytes used, %u bytes free\n", image.usedCount, kAddressSpace - image.usedCount);
  CloseOutput(state, out);
}

void WriteMemoryMapSvg(SharedState& state, const ObjectOutput& object, const SymbolTable& symbols, const std::string& name) {
  const MemoryImage image = BuildMemoryImage(object);
  const std::vector<CodeRun> used = CodeRuns(image);
  const std::vector<AddressLabel> labels = AddressLabels(symbols);
  OutFile out;
  if (!OpenOutput(state, out, name)) return;
  OutPrintf(out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
            "font-family=\"monospace\" font-size=\"10\">\n",
            kWidth, kHeight, kWidth, kHeight);
  PutRect(out, 0, 0, kWidth, kHeight, "#ffffff");
  OutPrintf(out, "<text x=\"%d\" y=\"%d\" font-size=\"12\">Memory map of ", kGridLeft, kGridTop - 12);
  PutXmlText(out, state.sourcePath.data(), state.sourcePath.size());
  OutPuts(out, "</text>\n");
  PutRect(out, kGridLeft, kGridTop, kGridSize, kGridSize, kMapFreeColour);
  for (const CodeRun& r : used) PutRunCells(out, r.first, r.last);
  // Every sixteenth page is numbered along the side.
  for (int page = 0; page < 256; page += 16) {
    OutPrintf(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">$%02X00</text>\n", kGridLeft - 4,
              kGridTop + page * kCell + 8, page);
  }
  // Each run's label beside the row where it starts, where it does not run
  // into the one above.
  int free = kGridTop;
  for (const CodeRun& r : used) {
    const int y = kGridTop + static_cast<int>(r.first >> 8) * kCell + kCell;
    const int baseline = std::max(y + 3, free + kLineHeight - 2);
    if (baseline > kGridTop + kGridSize + 6) break;
    if (baseline - y > 3 * kLineHeight) continue;  // too far from its row: no room
    OutPrintf(out, "<text x=\"%d\" y=\"%d\">$%04X", kLabelLeft, baseline, r.first);
    if (const SymbolEntry* label = LabelAtOrBefore(labels, r.first)) {
      OutPutc(out, ' ');
      PutXmlText(out, label->name, label->nameLength);
    }
    OutPuts(out, "</text>\n");
    free = baseline;
  }
  // The legend with the totals.
  const int legend = kGridTop + kGridSize + 18;
  PutRect(out, kGridLeft, legend - 9, 10, 10, kMapUsedColour);
  OutPrintf(out, "<text x=\"%d\" y=\"%d\">used: %u bytes</text>\n", kGridLeft + 14, legend, image.usedCount);
  PutRect(out, kGridLeft + 200, legend - 9, 10, 10, kMapFreeColour);
  OutPrintf(out, "<text x=\"%d\" y=\"%d\">free: %u bytes</text>\n", kGridLeft + 214, legend,
            kAddressSpace - image.usedCount);
  OutPuts(out, "</svg>\n");
  CloseOutput(state, out);
}
