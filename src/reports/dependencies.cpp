/*
 * Collects the names of the run's finished outputs and its open log, then writes them as one make
 * rule over the sources read, with an empty rule after it for each included file.
 */
#include "reports/dependencies.h"

#include <vector>

#include "common/run_files.h"

namespace {

// A file name as make reads it in a rule: a blank, '#' and ':' after a
// backslash, '$' doubled.
void PutMakeName(OutFile& out, const std::string& name) {
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '#' || c == ':') OutPutc(out, '\\');
    if (c == '$') OutPutc(out, '$');
    OutPutc(out, c);
  }
}

}  // namespace

void WriteDepFile(SharedState& state, const std::string& name) {
  std::vector<const std::string*> targets;
  for (const FinishedOutput& f : state.files.finished) targets.push_back(&f.name);
  if (OutIsOpen(state.log)) targets.push_back(&state.log.name);
  OutFile out;
  if (!OpenOutput(state, out, name)) return;
  bool first = true;
  for (const std::string* target : targets) {
    if (!first) OutPutc(out, ' ');
    PutMakeName(out, *target);
    first = false;
  }
  OutPutc(out, ':');
  for (const std::string& source : state.files.read) {
    OutPutc(out, ' ');
    PutMakeName(out, source);
  }
  OutPutc(out, '\n');
  // Element 0 is the source the run was started on, so the empty rules begin at 1: sources A and B
  // with target X give "X: A B" and then "B:".
  for (std::size_t i = 1; i < state.files.read.size(); ++i) {
    PutMakeName(out, state.files.read[i]);
    OutPuts(out, ":\n");
  }
  CloseOutput(state, out);
}
