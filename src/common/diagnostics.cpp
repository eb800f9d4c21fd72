/*
 * Turns the events of an assembler run into text: plain wording on the console, much of it also in
 * the log, and a one-line record through WriteStructured for editors and CI. The helpers at the
 * top do the shared work: Both and Named write the plain forms, while LineStructured finds the
 * place of a work-file line and adds notes after its record. SharedState carries the streams, and
 * the log must be read as one growing text: AnnouncePass leaves its line open, and a later call
 * either closes it or breaks away onto an indented line. The reports do not count errors or stop
 * the run; ReportFileProblem alone records a result, in outputFailed and the kept failure texts.
 */
#include "common/diagnostics.h"

#include <cstdio>
#include <cstring>

#include "common/structured.h"
#include "common/title.h"

namespace {

// Writes the same text to the console and, after "\n    ", to the log.
void Both(SharedState& state, const char* text) {
  OutPuts(state.console, text);
  // The line end comes first because AnnouncePass leaves "Pass 2: " open in the log, so a report
  // must start its own line. The fuzz target searches the log for this same prefix followed by
  // "ERROR! ", so changing it would blind that check.
  OutPuts(state.log, "\n    ");
  OutPuts(state.log, text);
}

// Console only. The name is written by its length and never passes through a format, so a '%' in a
// file name or a define comes out as it is and a long name is not cut.
void Named(SharedState& state, const char* before, const std::string& name, const char* after) {
  OutPuts(state.console, before);
  OutWrite(state.console, name.data(), name.size());
  OutPuts(state.console, after);
}

// " ERROR! %s in line %d\n" (or WARNING) with the running line.
void Pass1Report(SharedState& state, const char* kind, ErrorCode code, int32_t runningLine) {
  // snprintf cuts a longer text at 159 characters, and the line end would go first, so the message
  // texts have to stay well below that.
  char text[160];
  std::snprintf(text, sizeof text, "%s! %s in line %d\n", kind, MessageText(code), static_cast<int>(runningLine));
  // The blank indents the console line only; the log gets its own indent from Both.
  OutPutc(state.console, ' ');
  Both(state, text);
}

void LineHeading(OutFile& out, const char* kind, ErrorCode code, const std::string& file, int32_t line) {
  OutPrintf(out, "%s! %s in line %d of file ", kind, MessageText(code), static_cast<int>(line));
  OutWrite(out, file.data(), file.size());
  OutPutc(out, '\n');
}

// The one-line form of a diagnostic of the work-file line being processed,
// then `second` (a note of its own, if any), then a note for each file that
// includes the line's file.
void LineStructured(SharedState& state, int32_t workLine, Severity severity, const char* code, int32_t line, int32_t column,
                    const Text& text, void (*second)(SharedState&, const void*) = nullptr,
                    const void* secondContext = nullptr) {
  // Leaves before the place is looked up, so a run without structured diagnostics does not pay for
  // the search.
  if (!WantsStructured(state)) return;
  Place place;
  int32_t inclusion = -1;
  const bool known = PlaceOfWorkLine(state, workLine, line, &place, &inclusion);
  // Set after the lookup, so that the column of the caller stands whatever PlaceOfWorkLine put
  // into the place.
  place.column = column;
  // A line that cannot be placed is still reported, but with an empty place and without include
  // notes, as `inclusion` then says nothing. The order matters: the diagnostic first, then its own
  // note, then the including files, since notes belong to the record before them.
  WriteStructured(state, severity, code, known ? place : Place{}, text);
  if (second != nullptr) second(state, secondContext);
  if (known) WriteIncludeNotes(state, inclusion);
}

// Where a duplicate label was defined first, for its note.
struct FirstDefinition {
  int32_t workLine;  // -1: a name of -D
  int32_t line;
  // Borrowed from the caller of ReportDuplicateLabel; it is read only while LineStructured runs.
  const std::string* name;
};

// Has the signature that LineStructured expects of `second`; `context` must point to a
// FirstDefinition, as the cast cannot check it.
void NoteFirstDefinition(SharedState& state, const void* context) {
  const FirstDefinition& first = *static_cast<const FirstDefinition*>(context);
  if (first.workLine < 0) {
    WriteStructured(state, SEVERITY_NOTE, nullptr, Place{},
                    NamedText("first defined on the command line (-D ", *first.name, ")"));
    return;
  }
  Place place;
  int32_t inclusion = -1;
  // The note is dropped when the first definition cannot be placed; the error itself has already
  // been written.
  if (!PlaceOfWorkLine(state, first.workLine, first.line, &place, &inclusion)) return;
  WriteStructured(state, SEVERITY_NOTE, nullptr, place, PlainText("first defined here"));
}

// The one-line form of a diagnostic about the whole run, placed at the source.
void RunStructured(SharedState& state, Severity severity, const char* code, const char* text) {
  if (!WantsStructured(state)) return;
  Place place;
  // The first file read stands for the whole run. While none has been read, as after an early
  // failure, sourcePath takes its place, so the record still names a file.
  place.file = state.files.read.empty() ? &state.sourcePath : &state.files.read.front();
  WriteStructured(state, severity, code, place, PlainText(text));
}

}  // namespace

void WritePrompt(SharedState& state) {
  OutPuts(state.console, "Assembler filename (*.orv): ");
  // The prompt has no line end, so it has to be pushed out before the run waits for an answer.
  OutFlush(state.console);
}

void ReportUnknownOption(SharedState& state) {
  OutPuts(state.console, "Unknown option! (Try: -a=500 -s=1000)\n");
  // Command line problems share the code COMMAND_LINE and an empty place, since no source line is
  // at fault. They are not written to the log.
  WriteStructured(state, SEVERITY_ERROR, "COMMAND_LINE", Place{}, PlainText("Unknown option! (Try: -a=500 -s=1000)"));
}

void ReportBadExtension(SharedState& state) {
  OutPuts(state.console, "Filename extender must be .orv!\n");
  WriteStructured(state, SEVERITY_ERROR, "COMMAND_LINE", Place{}, PlainText("Filename extender must be .orv!"));
}

void ReportOptionNeedsValue(SharedState& state, const std::string& option) {
  Named(state, "Option ", option, " needs a value.\n");
  WriteStructured(state, SEVERITY_ERROR, "COMMAND_LINE", Place{}, NamedText("Option ", option, " needs a value."));
}

void ReportBadDefine(SharedState& state, const std::string& define) {
  Named(state, "Bad define: ", define, "\n");
  WriteStructured(state, SEVERITY_ERROR, "COMMAND_LINE", Place{}, NamedText("Bad define: ", define, ""));
}

// The option names and the default capacities are plain text here, so a change to either has to be
// repeated by hand.
void WriteUsage(SharedState& state) {
  OutPuts(state.console,
          "Usage: orvik [-a=N] [-s=N] [option...] name[.orv]\n"
          "       orvik name\n"
          "       orvik\n"
          "       orvik --help | --version\n"
          "Assembles a MOS 6502 source file written in Orvik's dialect.\n"
          "\n"
          "  name    the source file; \".orv\" is added to a name without an extension,\n"
          "          and a name with any other extension is refused\n"
          "  -s=N    raises the symbol table capacity (default 2000)\n"
          "  -a=N    raises the anonymous label capacity (default 1000)\n"
          "          (/s and /a work too; the separator is optional: -s5000)\n"
          "  -I DIR, --include-dir=DIR\n"
          "          looks for included files in DIR too, after the current folder\n"
          "          and the including file's folder (-I lib)\n"
          "  -D NAME[=VALUE], --define=NAME[=VALUE]\n"
          "          gives NAME the value (1 without one) before the first line\n"
          "          (-D ROMBASE=$E000)\n"
          "  -o DIR, --output-dir=DIR\n"
          "          writes every file of the run into DIR (-o build)\n"
          "  -M FILE, --depfile=FILE\n"
          "          writes a make rule: the run's files from its sources\n"
          "          (--depfile=build/PROG.d)\n"
          "  --diagnostics=gnu|json|github\n"
          "          also writes each diagnostic to standard error as one line\n"
          "          that an editor or a CI run reads (--diagnostics=gnu)\n"
          "  --labels=FILE   a VICE label file of every symbol (--labels=PROG.lbl)\n"
          "  --map=FILE      a memory map: the code and the free ranges (--map=PROG.map)\n"
          "  --map-svg=FILE  the memory map as an SVG picture (--map-svg=PROG.svg)\n"
          "  --prg=FILE      a Commodore program file (--prg=PROG.prg)\n"
          "  --strict[=LIST], --warn[=LIST]\n"
          "          reports as errors (or warnings) what Orvik accepts in silence:\n"
          "          range (a value cut to fit a byte or a word), trailing (text\n"
          "          left after an operand), label (a mnemonic in the label column);\n"
          "          all three without a LIST (--strict=range,label)\n"
          "  An option takes its value after '=', in the next argument, or joined\n"
          "  (-Ilib); the options work with two or more arguments.\n"
          "  With one argument, that argument is the file name, whatever it looks like.\n"
          "  With none, the file name is asked for.\n"
          "\n"
          "The files go next to the source, named after it in upper case without\n"
          "\".orv\": .log, .lst, .h6x and .h65 always; .xrf, .hex, .mot, .mos and .bin\n"
          "when the source asks for them (PRINT and FILES).\n"
          "\n"
          "Exit status: 0 when pass 4 was completed without errors and every file was\n"
          "written, 1 otherwise.\n");
}

void WriteVersion(SharedState& state) {
  // The three parts are written with nothing between them, so any blank that separates them must
  // be in the constants.
  OutPuts(state.console, kProgramName);
  OutPuts(state.console, kVersion);
  OutPuts(state.console, kReleaseDate);
  OutPutc(state.console, '\n');
}

// `problem` is the index into three tables, so their entries must keep the order of the
// FileProblem values.
void ReportFileProblem(SharedState& state, FileProblem problem, const std::string& name) {
  // The texts around the name, by problem.
  static constexpr const char* kTexts[][2] = {
      {"Unable to open ", ".\n"},
      {"Unable to create ", ".\n"},
      {"Unable to create ", ": it is one of the sources.\n"},
      {"Unable to delete ", ".\n"},
  };
  Named(state, kTexts[problem][0], name, kTexts[problem][1]);
  static constexpr const char* kCodes[] = {"FILE_CANNOT_OPEN", "FILE_CANNOT_CREATE", "FILE_IS_A_SOURCE",
                                           "FILE_CANNOT_DELETE"};
  // The ends of kTexts without their line end, because a structured record is a single line.
  static constexpr const char* kEnds[] = {".", ".", ": it is one of the sources.", "."};
  Place place;
  place.file = &name;
  WriteStructured(state, SEVERITY_ERROR, kCodes[problem], place, NamedText(kTexts[problem][0], name, kEnds[problem]));
  // Set for each of the four problems, a failed open or delete included, not just for a failed
  // write.
  state.outputFailed = true;
  // Kept for the end of the log, within the room had for it: this may be
  // the end of a run that has no memory left.
  std::string& failures = state.files.failures;
  // The 5 counts the "\n    " put in front. For "Unable to create PROG.lst.\n" the sum is 5 + 17 +
  // 8 + 2 = 32.
  const std::size_t length = 5 + std::strlen(kTexts[problem][0]) + name.size() + std::strlen(kTexts[problem][1]);
  // Appending within the capacity cannot allocate, so this works even with memory exhausted. A
  // text that does not fit is left out whole, never cut; the console has shown it already. The
  // room must therefore be reserved before the first failure.
  if (failures.size() + length <= failures.capacity()) {
    failures += "\n    ";
    failures += kTexts[problem][0];
    failures += name;
    failures += kTexts[problem][1];
  }
}

void LogFileFailures(SharedState& state) {
  // Each kept text brings its own line end and indent, so the block goes out as it is.
  OutWrite(state.log, state.files.failures.data(), state.files.failures.size());
}

void ReportWaiting(SharedState& state, const std::string& source) {
  Named(state, "Waiting for another run of ", source, ".\n");
  // Flushed so that the message shows during the wait and not after it.
  OutFlush(state.console);
}

void ReportExpandFailure(SharedState& state, ExpandFailure failure, const std::string& name, int32_t inclusion,
                         int32_t line, int32_t column) {
  static constexpr const char* kTexts[] = {
      "",
      "ERROR! Unable to open ",
      "ERROR! Include files nested too deeply: ",
      "ERROR! Too many lines in ",
      "ERROR! Unable to read ",
      "ERROR! Source too large after including ",
  };
  static constexpr const char* kCodes[] = {"",
                                           "EXPAND_OPEN_FAILED",
                                           "EXPAND_TOO_DEEP",
                                           "EXPAND_TOO_MANY_LINES",
                                           "EXPAND_READ_FAILED",
                                           "EXPAND_TOO_LARGE"};
  // Entry 0 of both tables is only a filler. Without this return the `+ 7` below would step past
  // the end of its empty text.
  if (failure == EXPAND_OK) return;
  Named(state, kTexts[failure], name, ".\n");
  if (!WantsStructured(state)) return;
  // The failure lies on the including line, or in the file itself.
  Place place;
  place.file = FileOfInclusion(state, inclusion);
  if (place.file == nullptr && inclusion < 0 && line == 0) place.file = &name;
  place.line = line;
  place.column = column;
  // Skips the seven characters of "ERROR! ", which the severity already says; every text but the
  // filler must begin with them.
  WriteStructured(state, SEVERITY_ERROR, kCodes[failure], place, NamedText(kTexts[failure] + 7, name, "."));
  WriteIncludeNotes(state, inclusion);
}

void ReportCalledFrom(SharedState& state, const std::string& file, int32_t line) {
  // The line number follows the name, so the tail is empty here and OutPrintf ends the line.
  // Structured output has WriteIncludeNotes for the same chain.
  Named(state, "    Called from: ", file, "");
  OutPrintf(state.console, ", line %d.\n", static_cast<int>(line));
}

void AnnouncePass(SharedState& state, int pass) {
  char text[16];
  std::snprintf(text, sizeof text, "pass %d\n", pass);
  OutPuts(state.console, text);
  // A long run shows where it is.
  OutFlush(state.console);
  // No line end: LogPassOk, LogPassEnd or LogRunOk closes this line, or a report breaks it with
  // its own line end.
  std::snprintf(text, sizeof text, "Pass %d: ", pass);
  OutPuts(state.log, text);
}

void LogPassOk(SharedState& state) { OutPuts(state.log, "OK\n"); }

void LogPassEnd(SharedState& state) { OutPuts(state.log, "\n"); }

void LogRunOk(SharedState& state) { OutPuts(state.log, "OK\n\n"); }

// `firstLine` is the work line of the first definition and `definingLine` the line number shown
// for it. A negative `firstLine` means the name came from -D, and the note then says so instead of
// giving a place.
void ReportDuplicateLabel(SharedState& state, int32_t workLine, int32_t definingLine, int32_t runningLine, const std::string& name,
                          int32_t firstLine) {
  char text[160];
  std::snprintf(text, sizeof text, "ERROR! %s in lines %d and %d\n", MessageText(ERR_DUPLICATE_LABEL),
                static_cast<int>(definingLine), static_cast<int>(runningLine));
  OutPutc(state.console, ' ');
  Both(state, text);
  const FirstDefinition first = {firstLine, definingLine, &name};
  // The console and log text give the two line numbers but not the label, which only this record
  // names. Its own line comes from state.sourceLineNumber, which must still be that of the line
  // being reported.
  LineStructured(state, workLine, SEVERITY_ERROR, ErrorCodeNames[ERR_DUPLICATE_LABEL], state.sourceLineNumber, 1,
                 NamedText("Duplicate label: ", name, ""), NoteFirstDefinition, &first);
}

void ReportPass1Error(SharedState& state, int32_t workLine, ErrorCode code, int32_t runningLine) {
  Pass1Report(state, "ERROR", code, runningLine);
  LineStructured(state, workLine, SEVERITY_ERROR, ErrorCodeNames[code], state.sourceLineNumber, 0, PlainText(MessageText(code)));
}

void ReportPass1Warning(SharedState& state, int32_t workLine, ErrorCode code, int32_t runningLine, const std::string& name) {
  Pass1Report(state, "WARNING", code, runningLine);
  // The third value is the length of the separator: 0 for an empty name, so that no ": " is left
  // hanging after the message.
  LineStructured(state, workLine, SEVERITY_WARNING, ErrorCodeNames[code], state.sourceLineNumber, 1,
                 Text{MessageText(code), ": ", name.empty() ? 0u : 2u, name.c_str()});
}

namespace {

// A diagnostic of a source line on the console and in the log: its heading
// and the line as read.
void LineReport(SharedState& state, const char* kind, ErrorCode code, const std::string& file, int32_t line, const char* text,
                std::size_t length) {
  LineHeading(state.console, kind, code, file, line);
  // Nothing is added after the text, so the line end has to be among its `length` characters.
  OutWrite(state.console, text, length);
  OutPuts(state.log, "\n    ");
  LineHeading(state.log, kind, code, file, line);
  OutWrite(state.log, text, length);
}

}  // namespace

void ReportLineError(SharedState& state, int32_t workLine, ErrorCode code, const std::string& file, int32_t line, const char* text,
                     std::size_t length, const LineDetail& detail) {
  LineReport(state, "ERROR", code, file, line, text, length);
  if (!WantsStructured(state)) return;
  const char* message = MessageText(code);
  // An offset of 0 stands for "not given": it lies within reach, so it can never be a real range
  // error. `detail` changes only the structured record, and a branch distance goes before a name.
  if (code == ERR_BRANCH_RANGE && detail.branchOffset != 0) {
    // How far the target lies beyond the reach of a branch (-128 to 127).
    const int64_t offset = detail.branchOffset;
    // An offset of 130 gives 130 - 127 = 3 bytes, and -129 gives -128 + 129 = 1, written "1 byte".
    // The count makes sense only for offsets outside -128 to 127.
    const int64_t beyond = offset > 127 ? offset - 127 : -128 - offset;
    char far[64];
    std::snprintf(far, sizeof far, ": %lld byte%s too far", static_cast<long long>(beyond), beyond == 1 ? "" : "s");
    LineStructured(state, workLine, SEVERITY_ERROR, ErrorCodeNames[code], line, detail.column, Text{message, far, std::strlen(far), ""});
  } else if (!detail.name.empty()) {
    LineStructured(state, workLine, SEVERITY_ERROR, ErrorCodeNames[code], line, detail.column,
                   Text{message, ": ", 2, detail.name.c_str()});
  } else {
    LineStructured(state, workLine, SEVERITY_ERROR, ErrorCodeNames[code], line, detail.column, PlainText(message));
  }
}

void ReportLineWarning(SharedState& state, int32_t workLine, ErrorCode code, const std::string& file, int32_t line, const char* text,
                       std::size_t length, const LineDetail& detail) {
  LineReport(state, "WARNING", code, file, line, text, length);
  // Of `detail` only the column is used; a name or a branch offset in it is not shown for a
  // warning.
  LineStructured(state, workLine, SEVERITY_WARNING, ErrorCodeNames[code], line, detail.column, PlainText(MessageText(code)));
}

void ReportPageWarning(SharedState& state, int32_t workLine, const std::string& file, int32_t line, const char* text,
                       std::size_t length, unsigned address, int32_t column) {
  LineReport(state, "WARNING", ERR_INDIRECT_CROSSES_PAGE, file, line, text, length);
  // A line of its own after the source line, in upper-case hexadecimal without leading zeros:
  // 0x10FF gives $10FF and 0xFF gives $FF. The structured record puts the address into its message
  // instead.
  OutPrintf(state.console, "       ADDRESS = $%X \n", address);
  OutPrintf(state.log, "       ADDRESS = $%X \n", address);
  if (!WantsStructured(state)) return;
  char where[32];
  std::snprintf(where, sizeof where, ": $%X", address);
  LineStructured(state, workLine, SEVERITY_WARNING, ErrorCodeNames[ERR_INDIRECT_CROSSES_PAGE], line, column,
                 Text{MessageText(ERR_INDIRECT_CROSSES_PAGE), where, std::strlen(where), ""});
}

void ReportPass2Halt(SharedState& state) {
  OutPuts(state.console, "\nASSEMBLY HALTED!  Too many errors.\n");
  OutPuts(state.log, "\n    ASSEMBLY HALTED!  Too many errors.\n");
  // Worded anew, since a record can hold neither the leading line end nor the two sentences'
  // layout of the console.
  RunStructured(state, SEVERITY_ERROR, "TOO_MANY_ERRORS", "Assembly halted: too many errors.");
}

void ReportPass4Abort(SharedState& state) {
  // Unlike the halt in pass 2, this one writes nothing to the log.
  OutPuts(state.console, "Aborting assembly. Too many errors.\n");
  RunStructured(state, SEVERITY_ERROR, "TOO_MANY_ERRORS", "Aborting assembly: too many errors.");
}

void ReportMissingEnd(SharedState& state) {
  Both(state, "WARNING! No .END directive. Assuming End-Of-File.\n");
  // The record drops "WARNING! ", as its severity says that.
  RunStructured(state, SEVERITY_WARNING, ErrorCodeNames[ERR_NO_END], "No .END directive. Assuming End-Of-File.");
}

void ReportMissingOrigin(SharedState& state) {
  Both(state, "WARNING! No ORG directive.\n");
  RunStructured(state, SEVERITY_WARNING, "NO_ORIGIN", "No ORG directive.");
}

void ReportOutOfMemory(SharedState& state) {
  OutPuts(state.console, "ERROR! Not enough memory.\n");
  // Memory can run out before the log is opened, hence the test. The texts are literals, so no
  // string is built here.
  if (OutIsOpen(state.log)) OutPuts(state.log, "\n    ERROR! Not enough memory.\n");
  WriteStructured(state, SEVERITY_ERROR, "NOT_ENOUGH_MEMORY", Place{}, PlainText("Not enough memory."));
}

void WriteEcho(SharedState& state, const char* text) {
  OutPuts(state.console, "---> ");
  // No line end is added; the text has to bring one.
  OutPuts(state.console, text);
}

void LogRomFigures(SharedState& state, int32_t size, int32_t low, int32_t high) {
  OutPrintf(state.log, "ROMSIZE = %d, LOROM = %d, HIROM = %d\n", size, low, high);
}

void ReportRomTooLarge(SharedState& state) {
  OutPuts(state.console, "WARNING! ROM size exceeds 32768.\n");
  OutPuts(state.log, "\n    WARNING! ROM size exceeds 32768.\n");
  RunStructured(state, SEVERITY_WARNING, "ROM_TOO_LARGE", "ROM size exceeds 32768.");
}

void ReportProgramTooLong(SharedState& state, int32_t size, int32_t low, int32_t high) {
  // The same figures as LogRomFigures, but on the console; the log receives only the warning from
  // here.
  OutPrintf(state.console, "ROMSIZE = %d, LOROM = %d, HIROM = %d\n", size, low, high);
  OutPuts(state.console, "WARNING! Program length exceeds ROM size.\n");
  OutPuts(state.log, "\n    WARNING! Program length exceeds ROM size.\n");
  RunStructured(state, SEVERITY_WARNING, "PROGRAM_TOO_LONG", "Program length exceeds ROM size.");
}
