// The dependency file for make: the files a run writes, and the sources they were made from.
#pragma once

#include <string>

#include "common/state.h"

// Writes `name`: one rule whose targets are the files the run writes (its
// completed outputs and the log, not the work file nor `name` itself) and
// whose prerequisites are the source and every file it included, as opened,
// each once, in the order first read; then a rule without prerequisites for
// each included file, so that make does not stop when one is deleted. Names
// are escaped as make reads them.
void WriteDepFile(SharedState& state, const std::string& name);
