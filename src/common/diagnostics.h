// Every message of a run, in its console form and its log form: the one place that writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "common/state.h"

// What makes a diagnostic of a line actionable, where the code knows it.
struct LineDetail {
  int32_t column = 0;        // 1-based column of the token it is about; 0 when unknown
  std::string name;          // the symbol it is about, if any
  int32_t branchOffset = 0;  // a branch out of range: its offset
};

// Each function writes one message: the console form to state.console and,
// where the message has one, the log form (a line end and four blanks, then
// the same text) to state.log. Callers decide when a message is due; user
// text (file names, source lines, titles) is always written as data. With
// --diagnostics, each also writes its one-line form (and its notes) to
// state.diagnostics, with the file as it was opened and the line within it.

// --- the command line ---
void WritePrompt(SharedState& state);           // "Assembler filename (*.orv): ", flushed
void ReportUnknownOption(SharedState& state);   // "Unknown option! (Try: -a=500 -s=1000)"
void ReportBadExtension(SharedState& state);    // "Filename extender must be .orv!"
void ReportOptionNeedsValue(SharedState& state, const std::string& option);  // "Option %s needs a value."
void ReportBadDefine(SharedState& state, const std::string& define);         // "Bad define: %s"
void WriteUsage(SharedState& state);            // the --help text
void WriteVersion(SharedState& state);          // "Orvik v.1.00a, Dec 21 2026"

// --- files ---
enum FileProblem : int {
  FILE_CANNOT_OPEN,    // "Unable to open %s."
  FILE_CANNOT_CREATE,  // "Unable to create %s."
  FILE_IS_A_SOURCE,    // "Unable to create %s: it is one of the sources."
  FILE_CANNOT_DELETE,  // "Unable to delete %s."
};
// The message of `problem` with the file's name; it also sets
// state.outputFailed: the run ends with status 1. Its log form is kept for
// LogFileFailures.
void ReportFileProblem(SharedState& state, FileProblem problem, const std::string& name);
// The log form of every file problem of the run so far, at the end of the log.
void LogFileFailures(SharedState& state);
// "Waiting for another run of %s." while another run of the same source holds the work file.
void ReportWaiting(SharedState& state, const std::string& source);

// --- the include expansion (console only: the log does not exist yet) ---
// What stopped the expansion.
enum ExpandFailure : int {
  EXPAND_OK = 0,
  EXPAND_OPEN_FAILED,     // "ERROR! Unable to open %s."
  EXPAND_TOO_DEEP,        // "ERROR! Include files nested too deeply: %s."
  EXPAND_TOO_MANY_LINES,  // "ERROR! Too many lines in %s."
  EXPAND_READ_FAILED,     // "ERROR! Unable to read %s."
  EXPAND_TOO_LARGE,       // "ERROR! Source too large after including %s."
};
// The message of `failure` with the name of the file it concerns; for the
// one-line form, where it lies (an inclusion of the source map, -1 for none,
// with the line and column on it, 0 for none).
void ReportExpandFailure(SharedState& state, ExpandFailure failure, const std::string& name, int32_t inclusion,
                         int32_t line, int32_t column);
// "    Called from: %s, line %d." after the failure of an included file.
void ReportCalledFrom(SharedState& state, const std::string& file, int32_t line);

// --- the passes ---
void AnnouncePass(SharedState& state, int pass);  // "pass %d" (flushed) and "Pass %d: " in the log
void LogPassOk(SharedState& state);               // "OK" ends the pass's log line
void LogPassEnd(SharedState& state);              // "\n": the warnings ended the line already
void LogRunOk(SharedState& state);                // "OK" and an empty line after pass 4
// Every diagnostic of a line names its work-file line (`workLine`, -1 for
// none), where its one-line form finds the file and the includers.
// Pass 1 names no file; `runningLine` is the line within the work file. The
// one-line forms name the label and, for a duplicate, the work-file line of
// the first definition (-1: a name of -D) in a note.
void ReportDuplicateLabel(SharedState& state, int32_t workLine, int32_t definingLine, int32_t runningLine,
                          const std::string& name, int32_t firstLine);
void ReportPass1Error(SharedState& state, int32_t workLine, ErrorCode code, int32_t runningLine);  // " ERROR! %s in line %d"
void ReportPass1Warning(SharedState& state, int32_t workLine, ErrorCode code, int32_t runningLine,
                        const std::string& name);  // " WARNING! %s in line %d"
// Passes 2 to 4: "ERROR! %s in line %d of file %s" and the line's text.
void ReportLineError(SharedState& state, int32_t workLine, ErrorCode code, const std::string& file, int32_t line,
                     const char* text, std::size_t length, const LineDetail& detail);
// Passes 2 to 4: "WARNING! %s in line %d of file %s" and the line's text.
void ReportLineWarning(SharedState& state, int32_t workLine, ErrorCode code, const std::string& file, int32_t line,
                       const char* text, std::size_t length, const LineDetail& detail);
// The indirect operand at the end of a page, with the operand's address.
void ReportPageWarning(SharedState& state, int32_t workLine, const std::string& file, int32_t line, const char* text,
                       std::size_t length, unsigned address, int32_t column);
void ReportPass2Halt(SharedState& state);   // "ASSEMBLY HALTED!  Too many errors."
void ReportPass4Abort(SharedState& state);  // "Aborting assembly. Too many errors." (console only)
void ReportMissingEnd(SharedState& state);
void ReportMissingOrigin(SharedState& state);
void ReportOutOfMemory(SharedState& state);  // "ERROR! Not enough memory.", in the log when it is open

// --- directives and the ROM step ---
void WriteEcho(SharedState& state, const char* text);  // "---> %s", console only
// "ROMSIZE = %d, LOROM = %d, HIROM = %d" in the log.
void LogRomFigures(SharedState& state, int32_t size, int32_t low, int32_t high);
void ReportRomTooLarge(SharedState& state);  // "WARNING! ROM size exceeds 32768."
// The figures on the console, then "WARNING! Program length exceeds ROM size."
void ReportProgramTooLong(SharedState& state, int32_t size, int32_t low, int32_t high);
