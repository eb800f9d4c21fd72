#include "common/diagnostics.h"

#include <cstdio>
#include <cstring>

#include "common/title.h"

namespace {

// Writes the same text to the console and, after "\n    ", to the log.
void Both(AssemblyState& state, const char* text) {
  OutPuts(state.console, text);
  OutPuts(state.log, "\n    ");
  OutPuts(state.log, text);
}

void Named(AssemblyState& state, const char* before, const std::string& name, const char* after) {
  OutPuts(state.console, before);
  OutWrite(state.console, name.data(), name.size());
  OutPuts(state.console, after);
}

// " ERROR! %s in line %d\n" (or WARNING) with the running line.
void Pass1Report(AssemblyState& state, const char* kind, ErrorCode code, int32_t runningLine) {
  char text[160];
  std::snprintf(text, sizeof text, "%s! %s in line %d\n", kind, MessageText(code), static_cast<int>(runningLine));
  OutPutc(state.console, ' ');
  Both(state, text);
}

void LineHeading(OutFile& out, const char* kind, ErrorCode code, const std::string& file, int32_t line) {
  OutPrintf(out, "%s! %s in line %d of file ", kind, MessageText(code), static_cast<int>(line));
  OutWrite(out, file.data(), file.size());
  OutPutc(out, '\n');
}

}  // namespace

void WritePrompt(AssemblyState& state) {
  OutPuts(state.console, "Assembler filename (*.orv): ");
  OutFlush(state.console);
}

void ReportUnknownOption(AssemblyState& state) { OutPuts(state.console, "Unknown option! (Try: -a=500 -s=1000)\n"); }

void ReportBadExtension(AssemblyState& state) { OutPuts(state.console, "Filename extender must be .orv!\n"); }

void ReportOptionNeedsValue(AssemblyState& state, const std::string& option) {
  Named(state, "Option ", option, " needs a value.\n");
}

void ReportBadDefine(AssemblyState& state, const std::string& define) { Named(state, "Bad define: ", define, "\n"); }

void WriteUsage(AssemblyState& state) {
  OutPuts(state.console,
          "Usage: orvik [-a=N] [-s=N] name[.orv]\n"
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

void WriteVersion(AssemblyState& state) {
  OutPuts(state.console, kProgramName);
  OutPuts(state.console, kVersion);
  OutPuts(state.console, kReleaseDate);
  OutPutc(state.console, '\n');
}

void ReportFileProblem(AssemblyState& state, FileProblem problem, const std::string& name) {
  // The texts around the name, by problem.
  static constexpr const char* kTexts[][2] = {
      {"Unable to open ", ".\n"},
      {"Unable to create ", ".\n"},
      {"Unable to create ", ": it is one of the sources.\n"},
      {"Unable to delete ", ".\n"},
  };
  Named(state, kTexts[problem][0], name, kTexts[problem][1]);
  state.outputFailed = true;
  // Kept for the end of the log, within the room had for it: this may be
  // the end of a run that has no memory left.
  std::string& failures = state.files.failures;
  const std::size_t length = 5 + std::strlen(kTexts[problem][0]) + name.size() + std::strlen(kTexts[problem][1]);
  if (failures.size() + length <= failures.capacity()) {
    failures += "\n    ";
    failures += kTexts[problem][0];
    failures += name;
    failures += kTexts[problem][1];
  }
}

void LogFileFailures(AssemblyState& state) {
  OutWrite(state.log, state.files.failures.data(), state.files.failures.size());
}

void ReportWaiting(AssemblyState& state, const std::string& source) {
  Named(state, "Waiting for another run of ", source, ".\n");
  OutFlush(state.console);
}

void ReportExpandFailure(AssemblyState& state, ExpandFailure failure, const std::string& name) {
  static constexpr const char* kTexts[] = {
      "",
      "ERROR! Unable to open ",
      "ERROR! Include files nested too deeply: ",
      "ERROR! Too many lines in ",
      "ERROR! Unable to read ",
      "ERROR! Source too large after including ",
  };
  if (failure == EXPAND_OK) return;
  Named(state, kTexts[failure], name, ".\n");
}

void ReportCalledFrom(AssemblyState& state, const std::string& file, int32_t line) {
  Named(state, "    Called from: ", file, "");
  OutPrintf(state.console, ", line %d.\n", static_cast<int>(line));
}

void AnnouncePass(AssemblyState& state, int pass) {
  char text[16];
  std::snprintf(text, sizeof text, "pass %d\n", pass);
  OutPuts(state.console, text);
  // A long run shows where it is.
  OutFlush(state.console);
  std::snprintf(text, sizeof text, "Pass %d: ", pass);
  OutPuts(state.log, text);
}

void LogPassOk(AssemblyState& state) { OutPuts(state.log, "OK\n"); }

void LogPassEnd(AssemblyState& state) { OutPuts(state.log, "\n"); }

void LogRunOk(AssemblyState& state) { OutPuts(state.log, "OK\n\n"); }

void ReportDuplicateLabel(AssemblyState& state, int32_t definingLine, int32_t runningLine) {
  char text[160];
  std::snprintf(text, sizeof text, "ERROR! %s in lines %d and %d\n", MessageText(ERR_DUPLICATE_LABEL),
                static_cast<int>(definingLine), static_cast<int>(runningLine));
  OutPutc(state.console, ' ');
  Both(state, text);
}

void ReportPass1Error(AssemblyState& state, ErrorCode code, int32_t runningLine) {
  Pass1Report(state, "ERROR", code, runningLine);
}

void ReportPass1Warning(AssemblyState& state, ErrorCode code, int32_t runningLine) {
  Pass1Report(state, "WARNING", code, runningLine);
}

void ReportLineError(AssemblyState& state, ErrorCode code, const std::string& file, int32_t line, const char* text,
                     std::size_t length) {
  LineHeading(state.console, "ERROR", code, file, line);
  OutWrite(state.console, text, length);
  OutPuts(state.log, "\n    ");
  LineHeading(state.log, "ERROR", code, file, line);
  OutWrite(state.log, text, length);
}

void ReportPageWarning(AssemblyState& state, const std::string& file, int32_t line, const char* text,
                       std::size_t length, unsigned address) {
  OutFile* outs[] = {&state.console, &state.log};
  for (OutFile* out : outs) {
    if (out == &state.log) OutPuts(*out, "\n    ");
    LineHeading(*out, "WARNING", ERR_INDIRECT_CROSSES_PAGE, file, line);
    OutWrite(*out, text, length);
    OutPrintf(*out, "       ADDRESS = $%X \n", address);
  }
}

void ReportPass2Halt(AssemblyState& state) {
  OutPuts(state.console, "\nASSEMBLY HALTED!  Too many errors.\n");
  OutPuts(state.log, "\n    ASSEMBLY HALTED!  Too many errors.\n");
}

void ReportPass4Abort(AssemblyState& state) { OutPuts(state.console, "Aborting assembly. Too many errors.\n"); }

void ReportMissingEnd(AssemblyState& state) { Both(state, "WARNING! No .END directive. Assuming End-Of-File.\n"); }

void ReportMissingOrigin(AssemblyState& state) { Both(state, "WARNING! No ORG directive.\n"); }

void ReportOutOfMemory(AssemblyState& state) {
  OutPuts(state.console, "ERROR! Not enough memory.\n");
  if (OutIsOpen(state.log)) OutPuts(state.log, "\n    ERROR! Not enough memory.\n");
}

void WriteEcho(AssemblyState& state, const char* text) {
  OutPuts(state.console, "---> ");
  OutPuts(state.console, text);
}

void LogRomFigures(AssemblyState& state, int32_t size, int32_t low, int32_t high) {
  OutPrintf(state.log, "ROMSIZE = %d, LOROM = %d, HIROM = %d\n", size, low, high);
}

void ReportRomTooLarge(AssemblyState& state) {
  OutPuts(state.console, "WARNING! ROM size exceeds 32768.\n");
  OutPuts(state.log, "\n    WARNING! ROM size exceeds 32768.\n");
}

void ReportProgramTooLong(AssemblyState& state, int32_t size, int32_t low, int32_t high) {
  OutPrintf(state.console, "ROMSIZE = %d, LOROM = %d, HIROM = %d\n", size, low, high);
  OutPuts(state.console, "WARNING! Program length exceeds ROM size.\n");
  OutPuts(state.log, "\n    WARNING! Program length exceeds ROM size.\n");
}
