// The ROM image: its size checks and the plain binary written from the object dump.
#pragma once

#include <string>

#include "common/state.h"
#include "objout/object_file.h"

inline constexpr int32_t kRomImageCapacity = 32768;

// The log line, the two size warnings (each counted in state.warningCount),
// and the image when the checks pass.
void RunRomStep(SharedState& state, ObjectOutput& object, const std::string& baseName);
