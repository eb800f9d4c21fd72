#include "driver/driver.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/interrupt.h"
#include "common/platform.h"
#include "common/run_files.h"
#include "cpu6502/line_processor.h"
#include "driver/command_line.h"
#include "driver/diagnostics.h"
#include "objout/hex_formats.h"
#include "objout/object_file.h"
#include "objout/rom_image.h"
#include "reports/listing.h"
#include "reports/opcode_summary.h"
#include "reports/statistics.h"
#include "common/chars.h"
#include "source/include.h"
#include "source/line_reader.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"

namespace {

constexpr int kPass2ErrorLimit = 5;  // the sixth error halts pass 2
constexpr int kPass4ErrorLimit = 5;

// The work file held in memory for the passes, with a second copy of every
// line's text after its tag, folded to upper case and terminated, which the
// passes hand to the line processor in place (the comment cut it makes is the
// same in every pass).
// What the passes need of each line beyond its text: its length and its
// decoded tag.
struct WorkLineInfo {
  uint32_t length;  // kLongLine when the line is too long to be held here
  int32_t number;
  uint8_t level;
};
constexpr uint32_t kLongLine = UINT32_MAX;

struct WorkFile {
  std::string data;
  std::string folded;
  std::vector<WorkLineInfo> lines;
};



// Length of the work-file line at `begin`, with its "\n" when it has one.
std::size_t WorkLineLength(const char* begin, const char* end) {
  const void* nl = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
  return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) + 1
            : static_cast<std::size_t>(end - begin);
}

void FoldWorkFile(WorkFile& work) {
  work.folded.clear();
  work.lines.clear();
  // Every line holds at least its 8-character tag, so there are at most
  // size / 8 + 1 lines, each adding one terminator.
  work.folded.reserve(work.data.size() + work.data.size() / 8 + 1);
  work.lines.reserve(work.data.size() / 8 + 1);
  const char* end = work.data.data() + work.data.size();
  for (const char* begin = work.data.data(); begin < end;) {
    std::size_t length = WorkLineLength(begin, end);
    std::size_t skip = length < 8 ? length : 8;
    char tag[9] = {};
    std::memcpy(tag, begin, skip);
    LineTagValue value = ReadLineTag(tag);
    work.lines.push_back({length < kLongLine ? static_cast<uint32_t>(length) : kLongLine, value.number,
                          static_cast<uint8_t>(value.level)});
    std::size_t textLength = length - skip;
    std::size_t offset = work.folded.size();
    work.folded.append(begin + skip, textLength);
    work.folded.push_back('\0');
    // Everything from the first ';' on is comment in every pass and is never
    // examined, so folding stops there, and the comment is cut off once here as
    // the line processor would cut it (a ';' in the first column stays).
    char* text = &work.folded[offset];
    char* semicolon = static_cast<char*>(std::memchr(text, ';', textLength));
    FoldToUpper(text, semicolon ? static_cast<std::size_t>(semicolon - text) : textLength);
    if (semicolon == text) semicolon = static_cast<char*>(std::memchr(text + 1, ';', textLength - 1));
    if (semicolon != nullptr) *semicolon = '\0';
    begin += length;
  }
}

// Room for the expansion of a source of this size: its text and a tag per
// line (up to a cap; included files and longer sources grow the buffer).
std::size_t ExpectedWorkSize(const std::string& sourcePath) {
  constexpr uint64_t kCap = uint64_t{64} << 20;
  PathInfo info = QueryPath(sourcePath);
  if (info.kind != PATH_REGULAR || info.size == 0) return 0;
  uint64_t want = info.size + info.size / 2 + 4096;
  return static_cast<std::size_t>(want < kCap ? want : kCap);
}

// Ends a run that fails after the log exists.
int FailRun(AssemblyState& state) {
  CloseOutput(state, state.log);
  DeleteWorkFile(state);
  return 1;
}

// The current line of a pass: its folded text (handed to the line processor)
// and its unfolded text after the tag (for diagnostics), and where the next
// line starts in both copies.
struct LineCopy {
  char* folded = nullptr;
  const char* raw = nullptr;
  std::size_t rawLength = 0;
  std::size_t index = 0;           // of the next line
  std::size_t position = 0;        // of the next line in WorkFile::data
  std::size_t foldedPosition = 0;  // of its text in WorkFile::folded
};

void RewindWorkFile(LineCopy& copy) {
  copy.index = 0;
  copy.position = 0;
  copy.foldedPosition = 0;
}

// Makes the next work-file line current: its texts, its tag decoded.
bool NextWorkLine(AssemblyState& state, WorkFile& work, LineCopy& copy) {
  if (copy.index >= work.lines.size()) return false;
  const WorkLineInfo& info = work.lines[copy.index++];
  const char* begin = work.data.data() + copy.position;
  std::size_t length = info.length != kLongLine ? info.length
                                                 : WorkLineLength(begin, work.data.data() + work.data.size());
  std::size_t skip = length < 8 ? length : 8;
  copy.raw = begin + skip;
  copy.rawLength = length - skip;
  copy.folded = &work.folded[copy.foldedPosition];
  ApplyLineTag(state, {info.level, info.number});
  state.workLine = begin;
  state.workLineLength = length;
  copy.position += length;
  copy.foldedPosition += copy.rawLength + 1;
  return true;
}

void ResetLevelLines(AssemblyState& state) {
  for (int32_t& n : state.levelLineNumbers) n = 0;
}

// What every pass does first: its number, its announcements on the console
// and in the log, and the line counters that each pass starts afresh.
void StartPass(AssemblyState& state, int number) {
  state.passNumber = number;
  char text[16];
  std::snprintf(text, sizeof text, "pass %d\n", number);
  OutPuts(state.console, text);
  // A long run shows where it is.
  OutFlush(state.console);
  std::snprintf(text, sizeof text, "Pass %d: ", number);
  OutPuts(state.log, text);
  state.runningLineNumber = 1;
  state.anonymousLabelCount = 0;
  ResetLevelLines(state);
}

// True when the folded text holds ".END" with no ';' before it. The comment
// is already cut off, so a ';' can only stand in the first column.
bool EndsPassOne(const char* text) { return text[0] != ';' && std::strstr(text, ".END") != nullptr; }

// SOURCE_DATE_EPOCH as a number of seconds, with blanks allowed on either side.
bool SourceDateEpoch(std::time_t* when) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long long seconds = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *SkipBlanks(end) != '\0') return false;
  *when = static_cast<std::time_t>(seconds);
  return true;
}

// Pass 1: every label into the symbol table, every '@' line recorded.
bool RunPass1(AssemblyState& state, WorkFile& work, LineCopy& copy) {
  StartPass(state, 1);
  RewindWorkFile(copy);
  while (NextWorkLine(state, work, copy)) {
    const char* text = copy.folded;
    if (IsNameStart(text[0])) {
      DefineResult r = DefineSymbol(state, text, state.sourceLineNumber);
      if (r.code == ERR_DUPLICATE_LABEL) {
        int32_t line = 0;
        SymbolDefiningLine(state, r.duplicateIndex, &line);
        ReportDuplicateLabel(state, line);
        return false;
      }
      if (r.code == ERR_SYMBOL_TABLE_FULL) {
        ReportPass1Error(state, ERR_SYMBOL_TABLE_FULL);
        return false;
      }
      if (r.code == ERR_LABEL_TRUNCATED) {
        ReportPass1Warning(state, ERR_LABEL_TRUNCATED);
        state.lineFlags |= LF_WARNING;
        ++state.warningCount;
      }
    } else if (text[0] == '@') {
      if (!RecordAnonymousLabel(state, state.runningLineNumber)) {
        ReportPass1Error(state, ERR_ANONYMOUS_TABLE_FULL);
        return false;
      }
    }
    if (EndsPassOne(text)) break;
    ++state.runningLineNumber;
  }
  OutPuts(state.log, state.warningCount == 0 ? "OK\n" : "\n");
  return true;
}

bool RunPass2(AssemblyState& state, WorkFile& work, LineCopy& copy) {
  StartPass(state, 2);
  int errors = 0;
  state.lineStartAddress = 0;
  state.locationCounter = 0;
  state.sortSymbolsByName = true;
  state.titleDirectiveText.clear();
  state.lineFlags = 0;
  int32_t warningsBefore = state.warningCount;
  RewindWorkFile(copy);
  while (NextWorkLine(state, work, copy)) {
    state.lineCodeLength = 0;
    ErrorCode code = ProcessLine(state, copy.folded);
    if (state.lineFlags & LF_END_SEEN) break;
    if (code == ERR_BRANCH_RANGE || code == ERR_LABEL_TRUNCATED) code = ERR_NONE;
    if (code != ERR_NONE) {
      ReportLineError(state, code, copy.raw, copy.rawLength);
      state.lineFlags &= ~LF_ERROR;
      if (++errors > kPass2ErrorLimit) {
        ReportTooManyErrors(state);
        break;
      }
    }
    state.lineStartAddress = state.locationCounter;
    ++state.runningLineNumber;
  }
  if (errors != 0) return false;

  if (!(state.lineFlags & LF_END_SEEN)) {
    ReportMissingEnd(state);
    ++state.warningCount;
  }
  state.symbolCount = CountSymbols(state, state.sortSymbolsByName);
  if (!state.titleDirectiveText.empty()) state.titleText += state.titleDirectiveText;
  state.titleText += "\n";
  SetUpReferenceSlots(state);
  if (!(state.lineFlags & LF_ORIGIN_SET)) {
    ReportMissingOrigin(state);
    ++state.warningCount;
  }
  if (state.warningCount == warningsBefore) OutPuts(state.log, "OK\n");
  return true;
}

bool RunPass3(AssemblyState& state, WorkFile& work, LineCopy& copy) {
  StartPass(state, 3);
  state.lineFlags = 0;
  state.lineStartAddress = 0;
  state.locationCounter = 0;
  state.showSourceLines = true;
  int32_t warningsBefore = state.warningCount;
  RewindWorkFile(copy);
  while (NextWorkLine(state, work, copy)) {
    state.lineCodeLength = 0;
    ErrorCode code = ProcessLine(state, copy.folded);
    if (state.lineFlags & LF_END_SEEN) break;
    if (code == ERR_LABEL_TRUNCATED) code = ERR_NONE;
    if (code != ERR_NONE) {
      ReportLineError(state, code, copy.raw, copy.rawLength);
      return false;
    }
    state.lineStartAddress = state.locationCounter;
    ++state.runningLineNumber;
  }
  OutPuts(state.log, state.warningCount == warningsBefore ? "OK\n" : "\n");
  return true;
}

// Returns the number of errors pass 4 reported.
int RunPass4(AssemblyState& state, WorkFile& work, LineCopy& copy) {
  StartPass(state, 4);
  state.pageNumber = 1;
  state.listingLineNumber = 1;
  state.codeChecksum = 0;
  state.locationCounter = 0;
  state.lineStartAddress = 0;
  state.lowestAddress = 65535;
  state.highestAddress = 0;
  state.lineFlags = 0;
  ClearOpcodeUsage(state);
  state.sortOpcodesByCount = true;
  state.optionFlags = OPT_LIST;

  OpenOutput(state, state.listing, DerivedName(state, ".lst"));
  OpenOutput(state, state.rawObject, DerivedName(state, ".h6x"));
  BeginObjectRecords(state);
  StartListing(state);
  state.warningCount = 0;
  int errors = 0;
  int32_t processed = 0;
  RewindWorkFile(copy);
  while (NextWorkLine(state, work, copy)) {
    ++processed;
    state.lineFlags = 0;
    state.lineCodeLength = 0;
    ErrorCode code = ProcessLine(state, copy.folded);
    state.foldedText = copy.folded;
    if (code == ERR_INDIRECT_CROSSES_PAGE) {
      ReportPageWarning(state, copy.raw, copy.rawLength);
      ++state.warningCount;
    } else if (code != ERR_NONE) {
      ReportLineError(state, code, copy.raw, copy.rawLength);
      ++errors;
      state.lineFlags &= ~LF_BRANCH_RANGE;
    }
    WriteObjectRecord(state);
    if (state.outOfMemory) break;
    WriteListingLine(state);
    state.lineStartAddress = state.locationCounter;
    if (state.lineFlags & LF_END_SEEN) break;
    if (errors > kPass4ErrorLimit) {
      OutPuts(state.console, "Aborting assembly. Too many errors.\n");
      break;
    }
    ++state.runningLineNumber;
  }
  state.sourceLineCount = processed;
  return errors;
}

// The end of a completed run. "OK" closes pass 4 in the log only when it
// reported neither a warning nor an error.
void FinishRun(AssemblyState& state, int pass4Errors) {
  EndObjectRecords(state);
  if (state.warningCount == 0 && pass4Errors == 0) OutPuts(state.log, "OK\n\n");
  WriteTitleLine(state);
  ConvertRawObjectFile(state, state.baseName);
  if (state.optionFlags & OPT_INTHEX) WriteIntelHexFile(state, state.baseName);
  if (state.optionFlags & OPT_MOTSREC) WriteMotorolaFile(state, state.baseName);
  if (state.optionFlags & OPT_MOSHEX) WriteMosTechnologyFile(state, state.baseName);
  if (state.optionFlags & OPT_ROM) RunRomStep(state, state.baseName);
  DeleteWorkFile(state);
  WriteRunStatistics(state);
  if (state.optionFlags & OPT_XREF) WriteCrossReference(state);
  ReleaseReferenceList(state);
  if (state.optionFlags & OPT_STATS) WriteOpcodeSummary(state);
  CloseOutput(state, state.log);
}

}  // namespace

namespace {

// Frees what the run holds in memory, so that the end of a run that ran out
// of it can still report and commit its log.
void ReleaseRunMemory(AssemblyState& state) {
  state.symbols = SymbolTable{};
  state.anonymous = AnonymousLabelTable{};
  state.object = ObjectData{};
  state.lineCode.clear();
  state.lineCode.shrink_to_fit();
}

// Ends a run that ran out of memory: the message on the console and in the
// log, the log committed, every other file of the run removed.
int EndOutOfMemory(AssemblyState& state) {
  ReleaseRunMemory(state);
  OutPuts(state.console, "ERROR! Not enough memory.\n");
  OutDiscard(state.listing);
  OutDiscard(state.rawObject);
  OutDiscard(state.crossReference);
  DiscardOutputs(state);
  if (OutIsOpen(state.log)) {
    OutPuts(state.log, "\n    ERROR! Not enough memory.\n");
    CloseOutput(state, state.log);
  }
  DeleteWorkFile(state);
  CommitOutputs(state);
  return 1;
}

// Everything from the include expansion to the last output; the outputs
// then wait for the commit.
int Assemble(AssemblyState& state) {
  WorkFile work;
  const std::string workName = DerivedName(state, ".aux");

  // Expansion into the work file. The expansion is gathered in memory, written
  // to the work file whole, and kept for the passes, which need not read the
  // file back. The work file is created once the expansion knows every file
  // it read, so that it can never replace one of them.
  state.includeLevel = 0;
  state.maxIncludeLevel = 0;
  ResetLevelLines(state);
  if (!CheckWorkFileName(state, workName)) return 1;
  OutFile expandedText;
  OutMemory(expandedText);
  expandedText.buffer.reserve(ExpectedWorkSize(state.sourcePath));
  ExpandResult expanded = ExpandIncludes(state, state.sourcePath, state.sourcePath, 0, expandedText);
  if (expanded.failure != EXPAND_OK) {
    ReportExpandFailure(state, expanded);
    return 1;
  }
  OutFile workOut;
  if (!CreateWorkFile(state, workOut, workName)) return 1;
  OutWrite(workOut, expandedText.buffer.data(), expandedText.buffer.size());
  if (!OutClose(workOut)) {
    ReportCannotCreate(state, workName);
    DeleteWorkFile(state);
    return 1;
  }
  work.data.swap(expandedText.buffer);
  FoldWorkFile(work);
  ResetSymbols(state);
  state.lineFlags = 0;
  state.warningCount = 0;
  state.listingColumns = 78;
  state.listingRows = 60;

  if (!OpenOutput(state, state.log, DerivedName(state, ".log"))) {
    DeleteWorkFile(state);
    return 1;
  }
  std::time_t when = 0;
  bool fixed = SourceDateEpoch(&when);
  if (!fixed) when = std::time(nullptr);
  BuildTitleText(state, when, fixed);
  OutWrite(state.log, state.titleText.data(), state.titleText.size());

  LineCopy copy;
  if (!RunPass1(state, work, copy)) return FailRun(state);
  if (!RunPass2(state, work, copy)) return FailRun(state);
  if (!RunPass3(state, work, copy)) return FailRun(state);
  int pass4Errors = RunPass4(state, work, copy);
  if (state.outOfMemory) return EndOutOfMemory(state);
  FinishRun(state, pass4Errors);
  // A completed run whose pass 4 reported an error did not succeed, although
  // every output is written.
  return state.outputFailed || pass4Errors > 0 ? 1 : 0;
}

}  // namespace

int RunPasses(AssemblyState& state) {
  int status = Assemble(state);
  CommitOutputs(state);
  return status;
}

namespace {

// One word from the prompt's input: leading blanks skipped, up to the next blank.
std::string ReadPromptWord(std::FILE* input) {
  std::string word;
  if (input == nullptr) return word;
  int c;
  while ((c = std::fgetc(input)) != EOF && IsBlank(static_cast<char>(c))) {
  }
  while (c != EOF && !IsBlank(static_cast<char>(c))) {
    word.push_back(static_cast<char>(c));
    c = std::fgetc(input);
  }
  return word;
}

// Only a regular file is a source: a directory, a device or a pipe is refused
// as a file that cannot be opened (a device such as /dev/zero never ends).
// The source is remembered, so that no output is ever written onto it.
bool SourceReadable(AssemblyState& state, const std::string& path) {
  PathInfo info = QueryPath(path);
  if (info.kind != PATH_REGULAR) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  RecordSourceFile(state, info.identity);
  return true;
}

int RunWithState(AssemblyState& state, int argc, const char* const* argv, std::FILE* input) {
  std::string name;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    WriteUsage(state.console);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    WriteVersion(state.console);
    return 0;
  }
  if (argc <= 1) {
    OutPuts(state.console, "Assembler filename (*.orv): ");
    OutFlush(state.console);
    name = ReadPromptWord(input);
  } else if (argc == 2) {
    name = argv[1];
  } else {
    if (ParseOptions(state, argc, argv) != 0) {
      OutPuts(state.console, "Unknown option! (Try: -a=500 -s=1000)\n");
      return 1;
    }
    name = state.commandLineName;
  }
  if (!ResolveSourceName(state, name)) {
    OutPuts(state.console, "Filename extender must be .orv!\n");
    return 1;
  }
  if (!SourceReadable(state, state.sourcePath)) {
    ReportCannotOpen(state, state.sourcePath);
    return 1;
  }
  state.symbols.capacity = state.symbolCapacity;
  ResetSymbols(state);
  ResetAnonymousLabels(state);
  return RunPasses(state);
}

}  // namespace

int RunAssembler(AssemblyState& state, int argc, const char* const* argv, std::FILE* input) {
  BeginGuardedRun();
  int status = 1;
  // Allocation failures are the standard library's: they are caught here,
  // once, and end the run cleanly with its message.
  try {
    status = RunWithState(state, argc, argv, input);
  } catch (const std::bad_alloc&) {
    status = EndOutOfMemory(state);
  } catch (const std::length_error&) {
    status = EndOutOfMemory(state);
  }
  OutFlush(state.console);
  EndGuardedRun();
  return status;
}

int RunOrvik(int argc, const char* const* argv, std::FILE* input, std::FILE* console) {
  std::unique_ptr<AssemblyState> state(new AssemblyState());
  OutAttach(state->console, console);
  int status = RunAssembler(*state, argc, argv, input);
  OutClose(state->console);
  return status;
}
