// Include expansion: the source and every file it includes copied into the tagged work file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/diagnostics.h"
#include "common/state.h"
#include "source/work_file.h"

inline constexpr int32_t kMaxLinesPerFile = 99999;
// The directive word a line is searched for, and its length.
inline constexpr char kIncludeWord[] = ".INCLUDE";
inline constexpr std::size_t kIncludeWordLength = sizeof kIncludeWord - 1;
// The expanded source, all files together, holds at most this many lines and bytes.
inline constexpr uint32_t kMaxExpandedLines = 16777215;
inline constexpr std::size_t kMaxExpandedBytes = std::size_t{256} << 20;

struct ExpandResult {
  ExpandFailure failure = EXPAND_OK;
  int level = 0;     // level of the file that failed
  std::string name;  // its name, as diagnostics show it
  // Where the failure lies, as far as it is known: the inclusion of the file
  // (the including one, when a file cannot be opened or nests too deeply),
  // the line in that file and the column of the name on it (0 when none).
  int32_t inclusion = -1;
  int32_t line = 0;
  int32_t column = 0;
};

// Copies file `name` (at `level`) and every file it includes into `work`,
// line by line, and records the identity of every file read as a source.
// `writtenName` is the name as written on the .INCLUDE line; it is tried when
// `name` (folded to upper case) cannot be opened. An included file that is
// found in neither form relative to the current directory is looked for in
// both forms beside the file that includes it (unless its name is absolute).
[[nodiscard]] ExpandResult ExpandIncludes(SharedState& state, const std::string& name, const std::string& writtenName,
                                          int level, WorkFile& work);
// Writes the two-line console report of a failed expansion.
void ReportExpandFailure(SharedState& state, const ExpandResult& result);
// Stores the name of an .INCLUDE line for the next level's diagnostics.
void RecordIncludeName(SharedState& state, const char* operand);
