#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "common/chars.h"
#include "common/diagnostics.h"
#include "common/interrupt.h"
#include "common/platform.h"
#include "common/run_files.h"
#include "common/structured.h"
#include "common/title.h"
#include "line/line_processor.h"
#include "line/memory_plan.h"
#include "line/strict_checks.h"
#include "driver/command_line.h"
#include "line/program.h"
#include "objout/hex_formats.h"
#include "objout/memory_image.h"
#include "objout/object_file.h"
#include "objout/rom_image.h"
#include "reports/cross_reference.h"
#include "reports/dependencies.h"
#include "reports/label_file.h"
#include "reports/listing.h"
#include "reports/memory_map.h"
#include "reports/opcode_summary.h"
#include "reports/statistics.h"
#include "source/include.h"
#include "source/work_file.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

// The names of -D, as if a line NAME .EQU VALUE stood before the source's
// first line: in passes 2 to 4 each takes its value again, and the last is
// the current label.
void SetCommandLineDefines(AssemblyState& state) {
  for (const CommandLineDefine& define : state.shared.options.defines) {
    int32_t index = FindSymbol(state.symbols, define.name.c_str());
    if (index < 0) continue;
    SetSymbolValue(state.symbols, state.shared, index, define.value);
    state.shared.currentLabel = index;
  }
}

// Everything each pass starts from, by its row's RESET_ bits; a field not
// named for a pass keeps its value from the pass before.
void ResetForPass(AssemblyState& state, int pass) {
  EnterPass(state, pass);
  const uint32_t resets = state.shared.pass->resets;
  state.shared.runningLineNumber = 1;
  for (int32_t& n : state.shared.levelLineNumbers) n = 0;
  state.anonymous.count = 0;
  state.shared.lineFlags = 0;
  if (resets & RESET_SYMBOLS) ResetSymbols(state.symbols, state.symbols.capacity);
  if (resets & RESET_WARNINGS) state.shared.warningCount = 0;
  if (resets & RESET_PAGE_SHAPE) {
    state.shared.listingColumns = kDefaultListingColumns;
    state.shared.listingRows = kDefaultListingRows;
  }
  if (resets & RESET_LOCATION) {
    state.shared.locationCounter = 0;
    state.shared.lineStartAddress = 0;
  }
  if (resets & RESET_TITLE) state.shared.titleDirectiveText.clear();
  if (resets & RESET_SYMBOL_ORDER) state.shared.sortSymbolsByName = kDefaultSortSymbolsByName;
  if (resets & RESET_SOURCE_LINES) state.shared.showSourceLines = kDefaultShowSourceLines;
  if (resets & RESET_OUTPUTS) {
    state.shared.sortOpcodesByCount = kDefaultSortOpcodesByCount;
    state.shared.optionFlags = kPass4OptionFlags;
    state.object.codeChecksum = 0;
    state.object.lowestAddress = kLowestAddressStart;
    state.object.highestAddress = kHighestAddressStart;
    state.pages.pageNumber = 1;
    state.shared.listingLineNumber = 1;
    ClearOpcodeUsage(state.usage);
  }
  if (resets & RESET_DEFINES) SetCommandLineDefines(state);
}

// Ends a run that fails after the log exists; the log is closed last, at the
// end of the run.
int FailRun(AssemblyState& state) {
  DeleteWorkFile(state.shared);
  return 1;
}

// True when the prepared text holds ".END". The comment is already cut off,
// so a ';' can only stand in the first column, where it makes the line empty.
// Most lines that hold a '.' hold one or two: each is looked at.
bool EndsPassOne(const char* text) {
  if (text[0] == ';') return false;
  for (const char* dot = std::strchr(text, '.'); dot != nullptr; dot = std::strchr(dot + 1, '.')) {
    if (dot[1] == 'E' && dot[2] == 'N' && dot[3] == 'D') return true;
  }
  return false;
}

// The label at the start of a line, as written, without its final colon.
std::string LabelAsWritten(const char* text) { return std::string(text, LabelLength(text)); }

// Pass 1: every label into the symbol table, every '@' line recorded.
bool RunPass1(AssemblyState& state, const WorkFile& work) {
  ResetForPass(state, 1);
  ExpectSymbols(state.symbols, work.nameLines + state.shared.options.defines.size());
  state.program.labelLines.clear();
  state.program.labelCursor = 0;
  AnnouncePass(state.shared, 1);
  // The names of -D come first, defined on line 0.
  for (const CommandLineDefine& define : state.shared.options.defines) {
    if (DefineSymbol(state.symbols, define.name.c_str(), 0).code == ERR_SYMBOL_TABLE_FULL) {
      ReportPass1Error(state.shared, -1, ERR_SYMBOL_TABLE_FULL, 0);
      return false;
    }
  }
  // With --diagnostics, the work-file line that defined each symbol (by the
  // order of definition; -1 for the names of -D), for the note of a duplicate.
  const bool structured = WantsStructured(state.shared);
  std::vector<int32_t> definedAt(structured ? state.shared.options.defines.size() : 0, -1);
  WorkCursor cursor;
  PassLine line;
  while (NextPassLine(state, work, cursor, line)) {
    const char* text = line.text;
    if (IsNameStart(text[0])) {
      DefineResult r = DefineSymbol(state.symbols, text, state.shared.sourceLineNumber);
      if (r.code == ERR_DUPLICATE_LABEL) {
        int32_t defining = 0;
        SymbolDefiningLine(state.symbols, r.duplicateIndex, &defining);
        std::string name;
        int32_t firstLine = -1;
        if (structured) {
          name = LabelAsWritten(text);
          if (r.duplicateIndex >= 0 && static_cast<std::size_t>(r.duplicateIndex) < state.symbols.entries.size()) {
            const std::size_t id = static_cast<std::size_t>(SymbolIdAt(state.symbols, r.duplicateIndex));
            if (id < definedAt.size()) firstLine = definedAt[id];
          }
        }
        ReportDuplicateLabel(state.shared, line.index, defining, state.shared.runningLineNumber, name, firstLine);
        return false;
      }
      if (r.code == ERR_SYMBOL_TABLE_FULL) {
        ReportPass1Error(state.shared, line.index, ERR_SYMBOL_TABLE_FULL, state.shared.runningLineNumber);
        return false;
      }
      if (structured) definedAt.push_back(line.index);
      NoteLabelLine(state.program, static_cast<int32_t>(state.symbols.entries.size()) - 1, line.index);
      if (r.code == ERR_LABEL_TRUNCATED) {
        ReportPass1Warning(state.shared, line.index, ERR_LABEL_TRUNCATED, state.shared.runningLineNumber,
                           structured ? LabelAsWritten(text) : std::string());
        ++state.shared.warningCount;
      }
    } else if (text[0] == '@') {
      if (!RecordAnonymousLabel(state.anonymous, state.shared, state.shared.runningLineNumber)) {
        ReportPass1Error(state.shared, line.index, ERR_ANONYMOUS_TABLE_FULL, state.shared.runningLineNumber);
        return false;
      }
    }
    if (line.dotted && EndsPassOne(text)) break;
    ++state.shared.runningLineNumber;
  }
  if (state.shared.warningCount == 0) {
    LogPassOk(state.shared);
  } else {
    LogPassEnd(state.shared);
  }
  return true;
}

// The operand address of the page warning: the line's second byte, and its
// third as the high byte of a three-byte line.
unsigned PageWarningAddress(const AssemblyState& state) {
  unsigned address = state.shared.lineCodeLength > 1 ? state.shared.lineCode[1] : 0u;
  if (state.shared.lineCodeLength == 3) address += 256u * state.shared.lineCode[2];
  return address;
}

// The line loop of passes 2 to 4, by the pass's rule. Returns the number of
// errors reported; sets sourceLineCount to the lines processed.
int RunLines(AssemblyState& state, const WorkFile& work, const PassRule& rule) {
  const bool structured = WantsStructured(state.shared);
  const uint8_t strictRules = state.shared.options.strictRules | state.shared.options.warnRules;
  int errors = 0;
  int32_t processed = 0;
  WorkCursor cursor;
  PassLine line;
  // Pass 4 notes the values that do not fit as the code is made.
  state.shared.strictChecks = rule.writesOutputs ? strictRules : 0;
  while (NextPassLine(state, work, cursor, line)) {
    ++processed;
    if (rule.flagsPerLine) state.shared.lineFlags = 0;
    state.shared.strictFinding = ERR_NONE;
    state.shared.lineCodeLength = 0;
    ErrorCode code = ProcessLine(state, line);
    if (rule.endsBeforeItsCode && (state.shared.lineFlags & LF_END_SEEN)) break;
    const std::string& file = state.shared.levelFileNames[state.shared.includeLevel];
    if (code != ERR_NONE && code == rule.warningCode) {
      const int32_t column = structured ? DiagnosticDetail(state, line, code).column : 0;
      ReportPageWarning(state.shared, line.index, file, state.shared.sourceLineNumber, line.raw, line.rawLength, PageWarningAddress(state),
                        column);
      ++state.shared.warningCount;
    } else if (code != ERR_NONE) {
      ReportLineError(state.shared, line.index, code, file, state.shared.sourceLineNumber, line.raw, line.rawLength,
                      structured ? DiagnosticDetail(state, line, code) : LineDetail{});
      ++errors;
    }
    // The rules of --strict and --warn, on a line without a fault of its own.
    if (rule.writesOutputs && code == ERR_NONE && strictRules != 0) {
      const ErrorCode finding = CheckStrictRules(state, line);
      if (finding != ERR_NONE) {
        const LineDetail detail = structured ? DiagnosticDetail(state, line, finding) : LineDetail{};
        if (state.shared.options.strictRules & StrictRuleOf(finding)) {
          ReportLineError(state.shared, line.index, finding, file, state.shared.sourceLineNumber, line.raw, line.rawLength, detail);
          ++errors;
        } else {
          ReportLineWarning(state.shared, line.index, finding, file, state.shared.sourceLineNumber, line.raw, line.rawLength, detail);
          ++state.shared.warningCount;
        }
      }
    }
    // Code built from a value that pass 4 then changes is wrong. Once pass 4
    // has reported an error, such a change may follow from it and is not
    // reported.
    if (rule.checksEarlyReads && errors == 0 && LineChangedAnEarlyValue(state, line, work, cursor)) {
      ReportLineError(state.shared, line.index, ERR_VALUE_CHANGED, file, state.shared.sourceLineNumber, line.raw, line.rawLength,
                      LineDetail{1, std::string(), 0});
      ++errors;
    }
    if (rule.writesOutputs) {
      WriteObjectRecord(state.shared, state.object);
      if (state.shared.outOfMemory) break;
      WriteListingLine(EvaluationOf(state), state.pages, line);
    }
    state.shared.lineStartAddress = state.shared.locationCounter;
    if (!rule.endsBeforeItsCode && (state.shared.lineFlags & LF_END_SEEN)) break;
    if (errors > rule.errorLimit) {
      if (rule.tooManyErrors == TOO_MANY_HALT) ReportPass2Halt(state.shared);
      if (rule.tooManyErrors == TOO_MANY_ABORT) ReportPass4Abort(state.shared);
      break;
    }
    ++state.shared.runningLineNumber;
  }
  state.shared.sourceLineCount = processed;
  return errors;
}

// Starts pass 2 or 3 and runs its lines, noting the warnings counted before
// it; false when the pass reported an error.
bool RunAddressPass(AssemblyState& state, const WorkFile& work, int pass, int32_t* warningsBefore) {
  ResetForPass(state, pass);
  AnnouncePass(state.shared, pass);
  *warningsBefore = state.shared.warningCount;
  return RunLines(state, work, RuleOf(pass)) == 0;
}

// Pass 2, then what follows it: the END and ORG warnings, the symbols
// counted and their listing order chosen, their reference slots, the title completed.
bool RunPass2(AssemblyState& state, const WorkFile& work) {
  int32_t warningsBefore = 0;
  if (!RunAddressPass(state, work, 2, &warningsBefore)) return false;
  if (!(state.shared.lineFlags & LF_END_SEEN)) {
    ReportMissingEnd(state.shared);
    ++state.shared.warningCount;
  }
  state.symbols.count = CountSymbols(state.symbols, state.shared.sortSymbolsByName);
  if (!state.shared.titleDirectiveText.empty()) state.shared.titleText += state.shared.titleDirectiveText;
  state.shared.titleText += "\n";
  SetUpReferenceSlots(state.symbols);
  if (!(state.shared.lineFlags & LF_ORIGIN_SET)) {
    ReportMissingOrigin(state.shared);
    ++state.shared.warningCount;
  }
  // The warnings' log forms ended the pass's line already.
  if (state.shared.warningCount == warningsBefore) LogPassOk(state.shared);
  return true;
}

bool RunPass3(AssemblyState& state, const WorkFile& work) {
  int32_t warningsBefore = 0;
  if (!RunAddressPass(state, work, 3, &warningsBefore)) return false;
  if (state.shared.warningCount == warningsBefore) {
    LogPassOk(state.shared);
  } else {
    LogPassEnd(state.shared);
  }
  return true;
}

// Pass 4 opens the listing and the raw object file first. Returns the number
// of errors it reported.
int RunPass4(AssemblyState& state, const WorkFile& work) {
  ResetForPass(state, 4);
  AnnouncePass(state.shared, 4);
  OpenOutput(state.shared, state.pages.listing, DerivedName(state, ".lst"));
  OpenOutput(state.shared, state.object.rawFile, DerivedName(state, ".h6x"));
  BeginObjectRecords(state.shared, state.object, work.lines.size());
  StartListing(state.shared, state.pages);
  return RunLines(state, work, RuleOf(4));
}

// The end of a completed run, in its fixed order. "OK" closes pass 4 in the
// log only when it reported neither a warning nor an error.
void FinishRun(AssemblyState& state, int pass4Errors) {
  EndObjectRecords(state.shared, state.object);
  if (state.shared.warningCount == 0 && pass4Errors == 0) LogRunOk(state.shared);
  WriteTitleLine(state.shared);
  WriteObjectDump(state.shared, state.object, state.shared.baseName);
  if (state.shared.optionFlags & OPT_INTHEX) WriteIntelHexFile(state.shared, state.object, state.shared.baseName);
  if (state.shared.optionFlags & OPT_MOTSREC) WriteMotorolaFile(state.shared, state.object, state.shared.baseName);
  if (state.shared.optionFlags & OPT_MOSHEX) WriteMosTechnologyFile(state.shared, state.object, state.shared.baseName);
  if (state.shared.optionFlags & OPT_ROM) RunRomStep(state.shared, state.object, state.shared.baseName);
  // The files the command line asks for.
  const RunOptions& options = state.shared.options;
  if (!options.prgFile.empty()) WritePrgFile(state.shared, state.object, options.prgFile);
  if (!options.mapFile.empty()) WriteMemoryMap(state.shared, state.object, state.symbols, options.mapFile);
  if (!options.mapSvgFile.empty()) WriteMemoryMapSvg(state.shared, state.object, state.symbols, options.mapSvgFile);
  if (!options.labelsFile.empty()) WriteLabelFile(state.shared, state.symbols, options.labelsFile);
  DeleteWorkFile(state.shared);
  WriteRunStatistics(state.shared, state.pages, RunFigures{state.symbols, state.anonymous, state.object, state.usage});
  if (state.shared.optionFlags & OPT_XREF) WriteCrossReference(state.shared, state.pages, state.symbols);
  ReleaseReferenceList(state.symbols);
  if (state.shared.optionFlags & OPT_STATS) WriteOpcodeSummary(state.shared, state.usage);
}

// The end of every run that got as far as its outputs: every completed
// output takes its place, then the log, which is closed last so that it can
// name each file that failed; then another run of the source may start.
// With --depfile, once every source is known, the dependency file is written
// first, naming the files of the run.
void EndRun(AssemblyState& state, bool withDepfile) {
  if (withDepfile && state.shared.files.expanded && !state.shared.options.depFile.empty()) WriteDepFile(state.shared, state.shared.options.depFile);
  // From the first rename to the log's, a signal waits: the run commits its
  // files together, the log with them.
  HoldInterrupts();
  CommitOutputs(state.shared);
  if (OutIsOpen(state.shared.log)) {
    LogFileFailures(state.shared);
    CloseOutput(state.shared, state.shared.log);
    CommitOutputs(state.shared);
  }
  ReleaseWorkFile(state.shared);
  ReleaseInterrupts();
}

// Ends a run that ran out of memory: the message on the console and in the
// log, the log committed, every other file of the run removed. Nothing here
// needs memory: what it writes has its room already.
int EndOutOfMemory(AssemblyState& state) {
  ReleaseRunBuffers(state);
  ReportOutOfMemory(state.shared);
  OutDiscard(state.pages.listing);
  OutDiscard(state.object.rawFile);
  OutDiscard(state.pages.crossReference);
  DiscardOutputs(state.shared);
  DeleteWorkFile(state.shared);
  EndRun(state, false);
  return 1;
}

// Everything from the include expansion to the last output; the outputs
// then wait for the commit.
int Assemble(AssemblyState& state) {
  WorkFile work;
  const std::string workName = DerivedName(state, ".aux");

  // The expansion is gathered in memory, written to the work file whole, and
  // kept for the passes, which need not read the file back. The work file is
  // created once the expansion knows every file it read, so that it can never
  // replace one of them.
  state.shared.includeLevel = 0;
  state.shared.maxIncludeLevel = 0;
  for (int32_t& n : state.shared.levelLineNumbers) n = 0;
  if (!CheckWorkFileName(state.shared, workName)) return 1;
  PlanRunMemory(state, work, state.shared.sourcePath);
  ExpandResult expanded = ExpandIncludes(state.shared, state.shared.sourcePath, state.shared.sourcePath, 0, work);
  if (expanded.failure != EXPAND_OK) {
    ReportExpandFailure(state.shared, expanded);
    // No work file is left, not even one that a killed run left.
    RemoveStaleWorkFile(state.shared, workName);
    return 1;
  }
  state.shared.files.expanded = true;
  OutFile workOut;
  if (!CreateWorkFile(state.shared, workOut, workName)) return 1;
  WriteWorkText(workOut, work);
  if (!OutClose(workOut)) {
    ReportFileProblem(state.shared, FILE_CANNOT_CREATE, workName);
    DeleteWorkFile(state.shared);
    return 1;
  }
  EndWorkLines(work);

  if (!OpenOutput(state.shared, state.shared.log, DerivedName(state, ".log"))) {
    DeleteWorkFile(state.shared);
    return 1;
  }
  std::time_t when = 0;
  bool fixed = SourceDateEpoch(&when);
  if (!fixed) when = std::time(nullptr);
  BuildTitleText(state.shared, when, fixed);
  OutWrite(state.shared.log, state.shared.titleText.data(), state.shared.titleText.size());

  if (!RunPass1(state, work)) return FailRun(state);
  // Every symbol is entered now: a line decoded once and an expression lexed
  // once serve every later pass.
  StartProgram(state, work.lines.size());
  if (!RunPass2(state, work)) return FailRun(state);
  if (!RunPass3(state, work)) return FailRun(state);
  int pass4Errors = RunPass4(state, work);
  if (state.shared.outOfMemory) return EndOutOfMemory(state);
  FinishRun(state, pass4Errors);
  // A completed run whose pass 4 reported an error did not succeed, although
  // every output is written.
  return state.shared.outputFailed || pass4Errors > 0 ? 1 : 0;
}

// The passes and outputs, once sourcePath and baseName are set; then every
// file written completely is committed. The status comes last: an output
// that did not take its place fails the run.
int RunPasses(AssemblyState& state) {
  int status = Assemble(state);
  EndRun(state, true);
  return state.shared.outputFailed ? 1 : status;
}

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
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // Without memory to open it, the file is there all the same.
  if (f == nullptr && errno == ENOMEM) throw std::bad_alloc();
  if (f == nullptr) return false;
  std::fclose(f);
  RecordSourceFile(state.shared, info.identity);
  return true;
}

int RunWithState(AssemblyState& state, int argc, const char* const* argv, std::FILE* input) {
  std::string name;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    WriteUsage(state.shared);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    WriteVersion(state.shared);
    return 0;
  }
  if (argc <= 1) {
    WritePrompt(state.shared);
    name = ReadPromptWord(input);
  } else if (argc == 2) {
    name = argv[1];
  } else {
    const int parsed = ParseOptions(state, argc, argv);
    if (parsed == kOptionNeedsValue) {
      ReportOptionNeedsValue(state.shared, state.shared.options.refused);
      return 1;
    }
    if (parsed == kBadDefine) {
      ReportBadDefine(state.shared, state.shared.options.refused);
      return 1;
    }
    // The one-line diagnostics go to standard error from here on.
    if (state.shared.options.diagnostics != DIAGNOSTICS_NONE) OutAttach(state.shared.diagnostics, state.shared.errorStream);
    if (parsed != kOptionsAccepted) {
      ReportUnknownOption(state.shared);
      return 1;
    }
    name = state.shared.commandLineName;
  }
  if (!ResolveSourceName(state, name)) {
    ReportBadExtension(state.shared);
    return 1;
  }
  ReserveRunFiles(state.shared);
  if (!SourceReadable(state, state.shared.sourcePath)) {
    ReportFileProblem(state.shared, FILE_CANNOT_OPEN, state.shared.sourcePath);
    return 1;
  }
  // -o: every file of the run goes into that folder, made when missing.
  if (!state.shared.options.outputDirectory.empty()) {
    PlaceInOutputDirectory(state);
    ReserveRunFiles(state.shared);
    if (!CreateOutputDirectory(state.shared, state.shared.options.outputDirectory)) return 1;
  }
  ResetAnonymousLabels(state.anonymous, state.anonymous.capacity);
  return RunPasses(state);
}

}  // namespace

void EnterPass(AssemblyState& state, int pass) {
  state.shared.pass = &RuleOf(pass);
  state.shared.referenceMode = state.shared.pass->references;
}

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
  OutFlush(state.shared.console);
  OutFlush(state.shared.diagnostics);
  EndGuardedRun();
  return status;
}

int RunOrvik(int argc, const char* const* argv, std::FILE* input, std::FILE* console) {
  return RunOrvikWithErrors(argc, argv, input, console, stderr);
}

int RunOrvikWithErrors(int argc, const char* const* argv, std::FILE* input, std::FILE* console, std::FILE* errors) {
  // The state's own memory is the run's first allocation: without it the
  // run ends as any run without memory does (no file exists yet).
  try {
    std::unique_ptr<AssemblyState> state(new AssemblyState());
    OutAttach(state->shared.console, console);
    state->shared.errorStream = errors;
    int status = RunAssembler(*state, argc, argv, input);
    OutClose(state->shared.console);
    OutClose(state->shared.diagnostics);
    return status;
  } catch (const std::bad_alloc&) {
    std::fputs("ERROR! Not enough memory.\n", console);
    std::fflush(console);
    return 1;
  }
}
