// The ROM image: its size checks and the plain binary written from the object dump.
#pragma once

#include <string>

#include "common/state.h"

inline constexpr int32_t kRomImageCapacity = 32768;

// The log line, the two size warnings (each counted in state.warningCount),
// and the image when the checks pass.
void RunRomStep(AssemblyState& state, const std::string& baseName);
// Writes baseName + ".bin" from the rows of the object dump: state.romSize
// bytes (none when it is 0 or less) with index 0 at state.lowestAddress,
// zeros where the dump has no code.
void WriteRomImage(AssemblyState& state, const std::string& baseName);
