// The source map: which file each stretch of the work file comes from, kept by the include expansion for the diagnostics that name each file as it was opened.
#pragma once

#include <cstdint>
#include <vector>

// Where the work file's lines come from, kept by the include expansion for
// diagnostics that name each file as it was opened (only with --diagnostics).
struct Inclusion {
  int32_t file = 0;     // the file, an index in RunFiles::read
  int32_t parent = -1;  // the inclusion whose .INCLUDE line brought it in; -1 for the source
  int32_t line = 0;     // the number of that .INCLUDE line in its file
};
struct SourceSpan {
  uint32_t firstLine = 0;  // the work-file line where the stretch starts
  int32_t inclusion = 0;   // where its lines come from
};
struct SourceMap {
  bool kept = false;
  std::vector<Inclusion> inclusions;
  std::vector<SourceSpan> spans;  // in the order of the work file
};
