// Command line, the source name and the names of every file of the run.
#pragma once

#include <cstddef>
#include <string>

#include "common/state.h"

struct AssemblyState;

// What ParseOptions makes of the arguments.
enum : int {
  kOptionsAccepted = 0,
  kUnknownOption = 1,      // an option it does not know (or a value --diagnostics does not know)
  kNotAName = 2,           // an argument that is neither an option nor a name starting with a letter
  kOptionNeedsValue = 3,   // an option without its value; options.refused holds it as typed
  kBadDefine = 4,          // a -D whose name or value is none; options.refused holds its text
};
// The longest name -D may give: a label's significant length.
inline constexpr std::size_t kMaxDefineName = 16;
// Reads the arguments after the program name: the capacities, the options
// with a value into state.options, and the name. Stops at the first argument
// it refuses.
int ParseOptions(AssemblyState& state, int argc, const char* const* argv);
// Derives sourcePath and baseName; false when the extension is refused.
bool ResolveSourceName(AssemblyState& state, const std::string& typed);
// With -o, the base name's directory part becomes the output folder.
void PlaceInOutputDirectory(AssemblyState& state);
// baseName followed by `extension`.
std::string DerivedName(const AssemblyState& state, const char* extension);
