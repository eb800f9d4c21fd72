/*
 * Writes the console lines for files that cannot be created or opened and marks the run as failed;
 * names go out by length through OutWrite, so a percent sign stays plain text.
 */
#include "common/file_errors.h"

void ReportCannotCreate(AssemblyState& state, const std::string& name) {
  OutPuts(state.console, "Unable to create ");
  OutWrite(state.console, name.data(), name.size());
  OutPuts(state.console, ".\n");
  state.outputFailed = true;
}

void ReportCannotOpen(AssemblyState& state, const std::string& name) {
  OutPuts(state.console, "Unable to open ");
  OutWrite(state.console, name.data(), name.size());
  OutPuts(state.console, ".\n");
  state.outputFailed = true;
}

void CloseOutput(AssemblyState& state, OutFile& out) {
  if (!OutIsOpen(out)) return;
  std::string name = out.name;
  if (!OutClose(out)) ReportCannotCreate(state, name);
}
