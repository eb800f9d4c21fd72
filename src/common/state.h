// What the modules of an assembly run share: its settings, the pass, the source position, the line being made and the open files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/outfile.h"
#include "common/passes.h"
#include "common/platform.h"
#include "common/options.h"
#include "common/run_files.h"
#include "common/run_memory.h"
#include "common/source_map.h"
#include "common/wrapping.h"

// Status bits of the current line (pass 4) or of the pass so far (passes 2 and 3).
enum : uint32_t {
  LF_ORIGIN_SET = 0x01,
  LF_END_SEEN = 0x02,
  LF_SHOW_ADDRESS = 0x10,
  LF_BRANCH_PAGE_CROSS = 0x40,
};

// Listing and output options set by LIST, NOLIST, PAGE, PRINT and FILES.
enum : uint32_t {
  OPT_LIST = 0x001,
  OPT_CYCLES = 0x002,
  OPT_XREF = 0x004,
  OPT_INTHEX = 0x020,
  OPT_MOTSREC = 0x040,
  OPT_CHKSUM = 0x080,
  OPT_STATS = 0x100,
  OPT_ROM = 0x200,
  OPT_PAGE = 0x400,
  OPT_MOSHEX = 0x800,
};

inline constexpr int kMaxIncludeLevel = 9;
inline constexpr int kIncludeLevels = kMaxIncludeLevel + 1;
// Initial size of the LineCodeBuffer. Instructions, FILL and strings stay
// within 256 bytes; long byte lists and ALIGN fills make it grow.
inline constexpr int kLineCodeCapacity = 256;
// Longest fill that ALIGN produces: a whole 64 KiB address space.
inline constexpr int32_t kMaxAlignFill = 65536;

// What the passes start from (the driver's ResetForPass sets them).
inline constexpr int32_t kDefaultListingColumns = 78;  // COLS, set once before pass 1
inline constexpr int32_t kDefaultListingRows = 60;     // ROWS, set once before pass 1
inline constexpr bool kDefaultSortSymbolsByName = true;    // SSORT, at the start of pass 2
inline constexpr bool kDefaultShowSourceLines = true;      // SRCLINES, at the start of pass 3
inline constexpr bool kDefaultSortOpcodesByCount = true;   // CSORT, at the start of pass 4
inline constexpr uint32_t kPass4OptionFlags = OPT_LIST;    // every other option is given again in pass 4

// What the modules of a run share: its settings and options, the pass and
// the source position, the line being made (its code, its address, its
// status), the listing settings the directives set, the console, the log and
// the run's files. Each module keeps its own data in a part of its own.
struct SharedState {
  // The blocks the run's large buffers take their room from; first, so that
  // they go last, after every buffer that lies in them.
  RunMemory runMemory;

  // --- run settings (command line) ---
  std::string commandLineName;
  RunOptions options;
  std::string sourcePath;
  std::string baseName;

  // --- pass control (driver) ---
  const PassRule* pass = &kPassRules[0];  // the current pass's row, set by the pass driver only
  ReferenceMode referenceMode = REF_NONE;  // set by the pass driver; the listing suspends it
  int32_t runningLineNumber = 0;   // line within the work file, per pass
  uint32_t lineFlags = 0;          // LF_ bits
  int32_t warningCount = 0;
  int32_t sourceLineCount = 0;     // lines processed by pass 4
  std::string titleText;

  // --- source position (include expansion and line tags) ---
  int includeLevel = 0;
  int maxIncludeLevel = 0;
  int32_t levelLineNumbers[kIncludeLevels] = {};
  std::string levelFileNames[kIncludeLevels];
  int32_t sourceLineNumber = 0;
  int32_t listingLineNumber = 0;   // the listing's line, which references record with SRCLINES off
  SourceMap sourceMap;

  // --- the line being made (line processor, encoder, directives) ---
  int32_t locationCounter = 0;
  int32_t lineStartAddress = 0;
  std::vector<uint8_t> lineCode = std::vector<uint8_t>(kLineCodeCapacity);  // LineCodeBuffer
  int32_t lineCodeLength = 0;
  bool lineIsInstruction = false;
  int32_t currentLabel = -1;       // index of the most recent label line's symbol
  int32_t branchOffset = 0;        // the offset of the last branch found out of range
  // Pass 4 with the range rule of --strict or --warn: the rules checked as
  // the code is made, and the line's first finding.
  uint8_t strictChecks = 0;
  uint8_t strictFinding = ERR_NONE;

  // --- options (PRINT, FILES and friends) ---
  uint32_t optionFlags = 0;        // OPT_ bits
  int32_t romSize = 0;             // ROMSIZE
  int32_t listingColumns = kDefaultListingColumns;
  int32_t listingRows = kDefaultListingRows;
  bool sortSymbolsByName = kDefaultSortSymbolsByName;
  bool showSourceLines = kDefaultShowSourceLines;
  bool sortOpcodesByCount = kDefaultSortOpcodesByCount;
  std::string titleDirectiveText;

  // --- open files (owned by the driver) ---
  OutFile console;
  OutFile diagnostics;             // standard error, with --diagnostics
  std::FILE* errorStream = nullptr;  // where the diagnostics go when asked for
  OutFile log;
  bool outputFailed = false;       // a file of the run could not be written, committed or deleted
  bool outOfMemory = false;        // the run met its memory bound and ends at once
  RunFiles files;
};

// Appends one byte to the LineCodeBuffer (the location counter is not touched).
inline void AppendCodeByte(SharedState& state, uint8_t byte) {
  if (static_cast<std::size_t>(state.lineCodeLength) == state.lineCode.size())
    state.lineCode.resize(state.lineCode.size() * 2);
  state.lineCode[static_cast<std::size_t>(state.lineCodeLength++)] = byte;
}
// Appends `count` bytes to the LineCodeBuffer (the location counter is not touched).
inline void AppendCodeBytes(SharedState& state, const uint8_t* bytes, std::size_t count) {
  if (count == 0) return;  // `bytes` may then be no address at all (an empty store's)
  const std::size_t length = static_cast<std::size_t>(state.lineCodeLength);
  if (state.lineCode.size() < length + count) state.lineCode.resize(std::max(length + count, 2 * state.lineCode.size()));
  std::memcpy(state.lineCode.data() + length, bytes, count);
  state.lineCodeLength = static_cast<int32_t>(length + count);
}
// Appends one byte and advances the location counter by one.
inline void EmitCodeByte(SharedState& state, uint8_t byte) {
  AppendCodeByte(state, byte);
  state.locationCounter = WrapAdd(state.locationCounter, 1);
}
