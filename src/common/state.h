// The one record of an assembly run: every field that the passes, directives and reports share.
#pragma once

#include <cstddef>
#include <cstdint>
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
#include "expr/lexer.h"
#include "expr/token_cache.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"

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
inline constexpr int32_t kLowestAddressStart = 65535;      // before pass 4's first byte
inline constexpr int32_t kHighestAddressStart = 0;

// One row of the object dump: its address as written (not wrapped at 65536)
// and 1 to 16 bytes.
struct DumpRow {
  int64_t address = 0;
  int count = 0;
  uint8_t bytes[16] = {};
};

// The object code of pass 4 as the object dump arranges it, built record by
// record while pass 4 writes the raw object file: the dump, the transfer
// formats and the ROM image are all written from these rows, so a file that
// fails to be written spoils no other.
struct ObjectData {
  RunVector<DumpRow> rows;
  bool rowOpen = false;   // false while no row is open (the next record starts one)
  int64_t expected = 0;   // the address the next byte of the open row would have
  uint64_t byteCount = 0; // bytes kept in the rows
};
// The most object code a run keeps: beyond it every text made from it would
// pass the size limit of an output many times over.
inline constexpr uint64_t kMaxObjectBytes = uint64_t{512} << 20;

// What an instruction line asks the encoder for, found once from its text:
// the same in every pass. What depends on the pass (the operand's value, the
// anonymous label found, the branch offset) is worked out when it runs.
struct InstructionPlan {
  uint32_t operandOffset = 0;    // where the operand's expression (or an anonymous reference's letter) starts, from the mnemonic
  uint16_t requested = 0;        // the addressing modes the mnemonic and the operand's form allow
  uint8_t failure = ERR_NONE;    // the ErrorCode the encoder fails with whatever the pass
  uint8_t opcode = 0;            // the implied form's opcode
  int8_t row = -1;               // in the MnemonicTable
  bool implied : 1;              // the opcode alone (implied mnemonics, accumulator forms)
  bool immediate : 1;            // '#', or a '<' or '>' prefix
  bool forceAbsolute : 1;        // '`'
  bool anonymous : 1;            // '@F' or '@B'
  bool nameStart : 1;            // the operand starts with a name
  bool trailing : 1;             // with --strict or --warn: text after the operands (also of a .BYTE or .WORD line)
  InstructionPlan()
      : implied(false), immediate(false), forceAbsolute(false), anonymous(false), nameStart(false), trailing(false) {}
};

// What a line of passes 2 to 4 is, found once from its text (the same in
// every pass): its label, what follows the label, and an instruction's plan.
enum LineKind : uint8_t {
  LINE_PENDING,         // not decoded yet: its first reading decodes it
  LINE_EMPTY,           // nothing at all
  LINE_UNKNOWN_LABEL,   // a label that pass 1 did not enter: a syntax error
  LINE_LABEL_ONLY,      // a label or '@' and nothing after it
  LINE_DIRECTIVE,
  LINE_ORIGIN,          // "*= expression"
  LINE_INSTRUCTION,
};
struct DecodedLine {
  int32_t labelId = -1;         // the label's symbol id
  uint32_t restOffset = 0;      // where the directive, origin or instruction starts
  LineKind kind = LINE_PENDING;
  bool anonymousLabel = false;  // the line starts with '@'
  int8_t directive = -1;        // the directive's index, -1 for an unknown name
  InstructionPlan plan;
  KeptExpressions expressions;  // its expressions' tokens, lexed as the line is first read
};
static_assert(sizeof(DecodedLine) <= 28, "a decoded line stays small: there is one per source line");

// The work file's lines as the passes after pass 1 read them: each line's
// decoded form, made the first time the line is read, and the tokens of its
// expressions.
struct DecodedProgram {
  RunVector<DecodedLine> lines;  // by work-file line, as far as lines were read
  std::size_t lineCount = 0;     // the lines that may be kept (0 before pass 1 is over)
  TokenCache tokens;
  // Reads every line afresh, keeping nothing: the same passes by the long
  // way, which a test compares with the kept one.
  bool afresh = false;
};

// What the modules of a run share: its settings and options, the pass and
// the source position, the line being made (its code, its address, its
// status), the listing settings the directives set, the console, the log and
// the run's files. Each module keeps its own data in a part of its own.
struct SharedState {
  // The blocks the run's large buffers take their room from; first, so that
  // they go last, after every buffer that lies in them.
  RunMemory runMemory;

  // --- run settings (command line) ---
  int32_t symbolCapacity = kDefaultSymbolCapacity;
  int32_t anonymousCapacity = kDefaultAnonymousCapacity;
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

struct AssemblyState : SharedState {
  // --- symbols ---
  SymbolTable symbols;
  AnonymousLabelTable anonymous;

  ExprState expr;

  DecodedProgram program;

  // --- opcode usage ---
  int32_t opcodeUsageCounts[256] = {};

  // --- listing and object figures ---
  int32_t pageNumber = 0;
  int32_t pageRowCount = 0;
  int32_t codeChecksum = 0;
  int32_t lowestAddress = kLowestAddressStart;
  int32_t highestAddress = kHighestAddressStart;
  ObjectData object;
  uint64_t maxObjectBytes = kMaxObjectBytes;  // the bound on object.byteCount
  OutFile listing;
  OutFile rawObject;
  OutFile crossReference;
  OutFile* report = nullptr;       // where the page machinery writes
};

// What evaluating an expression of the state's run reads and changes.
inline Evaluation EvaluationOf(AssemblyState& state) { return Evaluation{state, state.symbols, state.expr}; }

// Appends one byte to the LineCodeBuffer (the location counter is not touched).
inline void AppendCodeByte(SharedState& state, uint8_t byte) {
  if (static_cast<std::size_t>(state.lineCodeLength) == state.lineCode.size())
    state.lineCode.resize(state.lineCode.size() * 2);
  state.lineCode[static_cast<std::size_t>(state.lineCodeLength++)] = byte;
}
// Appends one byte and advances the location counter by one.
inline void EmitCodeByte(SharedState& state, uint8_t byte) {
  AppendCodeByte(state, byte);
  state.locationCounter = WrapAdd(state.locationCounter, 1);
}
