// The memory map: where the code of pass 4 lies in the 64 KiB and what is free, as text and as a picture.
#pragma once

#include <string>

#include "common/state.h"
#include "objout/object_file.h"
#include "symbols/symbols.h"

// Writes `name`: the title line, then each run of consecutive addresses that
// received code, as "$LLLL-$HHHH  N bytes  LABEL" (the label at the run's
// first address or the nearest one before it), then the free ranges within
// $0000-$FFFF, then the totals. Code assembled twice over an address counts once.
void WriteMemoryMap(SharedState& state, const ObjectOutput& object, const SymbolTable& symbols, const std::string& name);

// Writes `name`: the same map as an SVG picture of the 64 KiB, 256 rows of
// 256 bytes (a row a page, $00 at the top), used and free bytes in two
// colours, page numbers along the side, each run's label beside it where
// there is room, and a legend with the totals. Its elements grow with the
// number of runs, not of bytes.
void WriteMemoryMapSvg(SharedState& state, const ObjectOutput& object, const SymbolTable& symbols, const std::string& name);

// The colours of the picture, for those who read it back.
inline constexpr const char* kMapUsedColour = "#1f6fb2";
inline constexpr const char* kMapFreeColour = "#e4e8ee";
// Where the byte at `address` lies in the picture: the centre of its cell.
void MapSvgCell(unsigned address, double* x, double* y);
