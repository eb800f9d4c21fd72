// The console and log forms of every diagnostic, and the title text.
#pragma once

#include <cstddef>
#include <ctime>

#include "common/state.h"

inline constexpr const char* kProgramName = "Orvik";
inline constexpr const char* kVersion = " v.1.00a, ";
inline constexpr const char* kReleaseDate = "Dec 21 2026";

// Builds the first form of titleText for the instant `when`, in UTC when
// `utc` is set (SOURCE_DATE_EPOCH), else in local time.
void BuildTitleText(AssemblyState& state, std::time_t when, bool utc);

void ReportDuplicateLabel(AssemblyState& state, int32_t definingLine);
void ReportPass1Error(AssemblyState& state, ErrorCode code);    // " ERROR! %s in line %d"
void ReportPass1Warning(AssemblyState& state, ErrorCode code);  // " WARNING! %s in line %d"
// "ERROR! %s in line %d of file %s" and the line text.
void ReportLineError(AssemblyState& state, ErrorCode code, const char* lineText, std::size_t length);
// The indirect-operand warning with the operand address.
void ReportPageWarning(AssemblyState& state, const char* lineText, std::size_t length);
void ReportTooManyErrors(AssemblyState& state);
void ReportMissingEnd(AssemblyState& state);
void ReportMissingOrigin(AssemblyState& state);
// "Orvik v.1.00a, Dec 21 2026\n", for --version.
void WriteVersion(OutFile& out);
// The usage summary of --help.
void WriteUsage(OutFile& out);
