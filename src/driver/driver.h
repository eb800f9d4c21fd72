// The whole run: command line, include expansion, the four passes and the end-of-run outputs.
#pragma once

#include <cstdio>

#include "common/state.h"

struct AssemblyState;

// Runs the assembler as the program would with these arguments (argv[0] is the
// program name). `input` serves the file-name prompt, `console` takes all
// console output. Returns the exit status.
int RunOrvik(int argc, const char* const* argv, std::FILE* input, std::FILE* console);
// The same, with the one-line diagnostics of --diagnostics going to `errors`
// (RunOrvik sends them to standard error).
int RunOrvikWithErrors(int argc, const char* const* argv, std::FILE* input, std::FILE* console, std::FILE* errors);
// The same run on a state the caller made, its console already attached
// (and state.errorStream set, for --diagnostics).
int RunAssembler(AssemblyState& state, int argc, const char* const* argv, std::FILE* input);
// Makes `pass` (1 to 4) the current pass: its number and the reference mode
// that its rule gives (counted in pass 2, recorded in pass 4, else none).
void EnterPass(AssemblyState& state, int pass);
