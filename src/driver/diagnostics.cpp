/*
 * Formats error and warning messages and sends each to both the console and the log, where a
 * newline and four spaces set it off from the text before. Pass 1 messages give only the running
 * line number, while line reports name the file at the current include level and repeat the line.
 * Numbers, names and code bytes are read from the shared AssemblyState, so it must still describe
 * the offending line when a report is made. Counting errors and ending the run are left to the
 * caller. The title, version and usage texts are also put together here.
 */
#include "driver/diagnostics.h"

#include <climits>
#include <cstdio>

#include "common/platform.h"

namespace {

// Indexed by tm_wday, where 0 is Sunday; the months go by tm_mon, where 0 is January. Fixed tables
// keep the stamp independent of the locale.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Writes the same diagnostic to the console and, after "\n    ", to the log.
void Both(AssemblyState& state, const char* text) {
  OutPuts(state.console, text);
  OutPuts(state.log, "\n    ");
  OutPuts(state.log, text);
}

// " ERROR! %s in line %d\n" (or WARNING) with the running line: pass 1 names no file.
void Pass1Report(AssemblyState& state, const char* kind, ErrorCode code) {
  char text[160];
  std::snprintf(text, sizeof text, "%s! %s in line %d\n", kind, MessageText(code),
                static_cast<int>(state.runningLineNumber));
  // Only the console form starts with a space, so it is written before Both adds the log's own
  // indent.
  OutPutc(state.console, ' ');
  Both(state, text);
}

// The file name goes out by its length, not through the format.
void LineHeading(AssemblyState& state, OutFile& out, const char* kind, ErrorCode code) {
  const std::string& file = state.levelFileNames[state.includeLevel];
  OutPrintf(out, "%s! %s in line %d of file ", kind, MessageText(code), static_cast<int>(state.sourceLineNumber));
  OutWrite(out, file.data(), file.size());
  OutPutc(out, '\n');
}

}  // namespace

void BuildTitleText(AssemblyState& state, std::time_t when, bool utc) {
  std::tm parts{};
  // An instant beyond what the calendar conversion takes, or whose year
  // passes the range of an int, gives the time of the run instead.
  if (!CalendarTime(when, utc, &parts) || parts.tm_year > INT_MAX - 1900) {
    // The fallback is in local time even when utc is set. The year test above keeps tm_year + 1900
    // from overflowing an int.
    std::time_t now = std::time(nullptr);
    parts = std::tm{};
    CalendarTime(now, false, &parts);
  }
  char stamp[64];
  // The double remainder keeps the index inside the table even for a negative field: -1 % 7 is -1,
  // plus 7 is 6, giving "Sat".
  std::snprintf(stamp, sizeof stamp, "%s %s %02d %02d:%02d:%02d %d", kWeekdays[(parts.tm_wday % 7 + 7) % 7],
                kMonths[(parts.tm_mon % 12 + 12) % 12], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                parts.tm_year + 1900);
  std::string& t = state.titleText;
  // assign drops any earlier title, so a second call starts afresh.
  t.assign(" ");
  t += state.sourcePath;
  t += "   ";
  t += kProgramName;
  t += kVersion;
  t += kReleaseDate;
  t += "  -- ";
  t += stamp;
  t += "\n";
  t += "\n";
}

// Builds its own text because it names two lines, the defining one first.
void ReportDuplicateLabel(AssemblyState& state, int32_t definingLine) {
  char text[160];
  std::snprintf(text, sizeof text, "ERROR! %s in lines %d and %d\n", MessageText(ERR_DUPLICATE_LABEL),
                static_cast<int>(definingLine), static_cast<int>(state.runningLineNumber));
  OutPutc(state.console, ' ');
  Both(state, text);
}

void ReportPass1Error(AssemblyState& state, ErrorCode code) { Pass1Report(state, "ERROR", code); }

void ReportPass1Warning(AssemblyState& state, ErrorCode code) { Pass1Report(state, "WARNING", code); }

// Nothing is written after the line text, so a line end has to come within its length.
void ReportLineError(AssemblyState& state, ErrorCode code, const char* lineText, std::size_t length) {
  LineHeading(state, state.console, "ERROR", code);
  OutWrite(state.console, lineText, length);
  OutPuts(state.log, "\n    ");
  LineHeading(state, state.log, "ERROR", code);
  OutWrite(state.log, lineText, length);
}

void ReportPageWarning(AssemblyState& state, const char* lineText, std::size_t length) {
  // Low byte first: code bytes 6C FF 12 give 255 + 256 * 18 = 4863, printed as $12FF. Without a
  // second byte the address is 0.
  unsigned address = state.lineCodeLength > 1 ? state.lineCode[1] : 0u;
  if (state.lineCodeLength == 3) address += 256u * state.lineCode[2];
  OutFile* outs[] = {&state.console, &state.log};
  for (OutFile* out : outs) {
    if (out == &state.log) OutPuts(*out, "\n    ");
    LineHeading(state, *out, "WARNING", ERR_INDIRECT_CROSSES_PAGE);
    OutWrite(*out, lineText, length);
    OutPrintf(*out, "       ADDRESS = $%X \n", address);
  }
}

// Both is not used, since the console text opens with a newline that would separate the log's
// indent from the message.
void ReportTooManyErrors(AssemblyState& state) {
  OutPuts(state.console, "\nASSEMBLY HALTED!  Too many errors.\n");
  OutPuts(state.log, "\n    ASSEMBLY HALTED!  Too many errors.\n");
}

void ReportMissingEnd(AssemblyState& state) { Both(state, "WARNING! No .END directive. Assuming End-Of-File.\n"); }

void ReportMissingOrigin(AssemblyState& state) { Both(state, "WARNING! No ORG directive.\n"); }

// The spaces and comma are part of kVersion, so the pieces join without separators.
void WriteVersion(OutFile& out) {
  OutPuts(out, kProgramName);
  OutPuts(out, kVersion);
  OutPuts(out, kReleaseDate);
  OutPutc(out, '\n');
}

// The default capacities are plain text here and do not follow the state's values.
void WriteUsage(OutFile& out) {
  OutPuts(out,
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
