// The title that opens the log, every listing page and every cross-reference page, and the instant it shows.
#pragma once

#include <ctime>

#include "common/state.h"

inline constexpr const char* kProgramName = "Orvik";
inline constexpr const char* kVersion = " v.1.00a, ";
inline constexpr const char* kReleaseDate = "Dec 21 2026";

// The instant of SOURCE_DATE_EPOCH when it holds a number of seconds (blanks
// around it allowed); false when it is unset or holds anything else.
bool SourceDateEpoch(std::time_t* when);
// Builds the first form of titleText for the instant `when`, in UTC when
// `utc` is set (SOURCE_DATE_EPOCH), else in local time. An instant the
// calendar cannot show, or whose year an int cannot hold, gives the time of the run.
void BuildTitleText(SharedState& state, std::time_t when, bool utc);
