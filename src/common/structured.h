// The one-line forms of the diagnostics that --diagnostics writes to standard error: gnu, json and github.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/state.h"

enum Severity : int { SEVERITY_ERROR, SEVERITY_WARNING, SEVERITY_NOTE };

// Where a diagnostic lies: a file as it was opened (nullptr: none), the line
// within it and the 1-based column (0: none).
struct Place {
  const std::string* file = nullptr;
  int32_t line = 0;
  int32_t column = 0;
};

// The text of a diagnostic in up to three pieces, written one after the
// other, so that no memory is needed to put it together.
struct Text {
  const char* first = "";
  const char* middle = "";
  std::size_t middleLength = 0;
  const char* last = "";
};
inline Text PlainText(const char* text) { return Text{text, "", 0, ""}; }
inline Text NamedText(const char* before, const std::string& name, const char* after) {
  return Text{before, name.data(), name.size(), after};
}

// True when the run writes diagnostics in one of the forms.
inline bool WantsStructured(const SharedState& state) { return state.options.diagnostics != DIAGNOSTICS_NONE; }

// Writes one diagnostic (`code` is the name of its kind, nullptr for a note).
void WriteStructured(SharedState& state, Severity severity, const char* code, const Place& place, const Text& text);

// The place of the work-file line `workLine` (its file as opened and its
// line number `line`), and its inclusion; false when the source map does not
// know it.
bool PlaceOfWorkLine(const SharedState& state, int32_t workLine, int32_t line, Place* place, int32_t* inclusion);
// The place where inclusion `inclusion` was included from; false for the source.
bool IncludingPlace(const SharedState& state, int32_t inclusion, Place* place, int32_t* parent);
// A note "included from here" for each file that includes inclusion `inclusion`, innermost first.
void WriteIncludeNotes(SharedState& state, int32_t inclusion);
// The file of inclusion `inclusion` as it was opened; nullptr when unknown.
const std::string* FileOfInclusion(const SharedState& state, int32_t inclusion);
