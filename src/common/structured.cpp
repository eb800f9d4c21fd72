/*
 * Turns one diagnostic into a single line of gnu, json or github output and traces work-file lines
 * back to the files they came from. A caller first gets a Place and its inclusion from
 * PlaceOfWorkLine, hands the Place to WriteStructured, and can then pass the inclusion to
 * WriteIncludeNotes, which climbs the parent links. The lookups read the source map and the run's
 * file list in the shared state and change neither. Text goes out piece by piece through an
 * escaper chosen by the form, so no message is put together in memory.
 */
#include "common/structured.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Both tables are indexed by Severity, so their order must follow that enum. They differ only in
// the last word, as GitHub's command is "notice".
const char* const kSeverityWords[] = {"error", "warning", "note"};
const char* const kGithubWords[] = {"error", "warning", "notice"};

// A JSON string's characters: quotes, backslashes and control characters
// escaped; a byte of 128 or above stands for the character of that code.
void PutJsonCharacters(OutFile& out, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // Unsigned, so that bytes from 0x80 up compare as 128 to 255 and not as negative values where
    // char is signed.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      OutPutc(out, '\\');
      OutPutc(out, static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      OutPuts(out, escape);
    } else {
      OutPutc(out, static_cast<char>(c));
    }
  }
}

// GitHub's workflow commands: '%', CR and LF escaped in the message, and ':'
// and ',' too in a property.
void PutGithubCharacters(OutFile& out, const char* text, std::size_t length, bool property) {
  // Each character is looked at once, so the '%' of an escape just written is not escaped again.
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '%') {
      OutPuts(out, "%25");
    } else if (c == '\r') {
      OutPuts(out, "%0D");
    } else if (c == '\n') {
      OutPuts(out, "%0A");
    } else if (property && c == ':') {
      OutPuts(out, "%3A");
    } else if (property && c == ',') {
      OutPuts(out, "%2C");
    } else {
      OutPutc(out, c);
    }
  }
}

// The text's pieces through `put`, and line ends within it as blanks (a
// diagnostic is one line).
template <typename Put>
void PutText(const Text& text, Put put) {
  const char* pieces[] = {text.first, text.middle, text.last};
  const std::size_t lengths[] = {std::strlen(text.first), text.middleLength, std::strlen(text.last)};
  for (int k = 0; k < 3; ++k) {
    const char* p = pieces[k];
    std::size_t n = lengths[k];
    // A piece of length 0 is skipped without its pointer being read. "a\nb" gives put("a"), put("
    // "), put("b"); a line end at the very end leaves n at 0 after its blank.
    while (n > 0) {
      const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', n));
      const std::size_t run = lineEnd ? static_cast<std::size_t>(lineEnd - p) : n;
      put(p, run);
      if (lineEnd == nullptr) break;
      put(" ", 1);
      p += run + 1;
      n -= run + 1;
    }
  }
}

void PutNumber(OutFile& out, int32_t n) {
  // The longest value, -2147483648, takes 11 characters and the terminator.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
  OutPuts(out, digits);
}

// The place's line and column, each after its separator, where the place has them.
void PutLineAndColumn(OutFile& out, const Place& place, const char* beforeLine, const char* beforeColumn) {
  // A column is written only after a line, since a column alone would be read as a line number in
  // the gnu form.
  if (place.line <= 0) return;
  OutPuts(out, beforeLine);
  PutNumber(out, place.line);
  if (place.column <= 0) return;
  OutPuts(out, beforeColumn);
  PutNumber(out, place.column);
}

}  // namespace

void WriteStructured(SharedState& state, Severity severity, const char* code, const Place& place, const Text& text) {
  if (!WantsStructured(state)) return;
  OutFile& out = state.diagnostics;
  const std::string* file = place.file;
  switch (state.options.diagnostics) {
    case DIAGNOSTICS_GNU:
      if (file != nullptr) {
        OutWrite(out, file->data(), file->size());
      } else {
        OutPuts(out, "orvik");
      }
      // Without a file, a line number would have nothing to refer to, so it is left out even if
      // the place has one.
      if (file != nullptr) PutLineAndColumn(out, place, ":", ":");
      OutPuts(out, ": ");
      OutPuts(out, kSeverityWords[severity]);
      OutPuts(out, ": ");
      PutText(text, [&](const char* p, std::size_t n) { OutWrite(out, p, n); });
      break;
    case DIAGNOSTICS_JSON:
      OutPuts(out, "{\"file\": ");
      if (file != nullptr) {
        OutPutc(out, '"');
        PutJsonCharacters(out, file->data(), file->size());
        OutPutc(out, '"');
      } else {
        OutPuts(out, "null");
      }
      OutPuts(out, ", \"line\": ");
      // The keys are the same for each diagnostic; what is not known is written as null, not
      // dropped.
      if (file != nullptr && place.line > 0) {
        PutNumber(out, place.line);
      } else {
        OutPuts(out, "null");
      }
      OutPuts(out, ", \"column\": ");
      if (file != nullptr && place.line > 0 && place.column > 0) {
        PutNumber(out, place.column);
      } else {
        OutPuts(out, "null");
      }
      OutPuts(out, ", \"severity\": \"");
      OutPuts(out, kSeverityWords[severity]);
      OutPuts(out, "\", \"code\": ");
      if (code != nullptr) {
        OutPutc(out, '"');
        OutPuts(out, code);
        OutPutc(out, '"');
      } else {
        OutPuts(out, "null");
      }
      OutPuts(out, ", \"message\": \"");
      PutText(text, [&](const char* p, std::size_t n) { PutJsonCharacters(out, p, n); });
      OutPuts(out, "\"}");
      break;
    case DIAGNOSTICS_GITHUB:
      OutPuts(out, "::");
      OutPuts(out, kGithubWords[severity]);
      if (file != nullptr) {
        OutPuts(out, " file=");
        PutGithubCharacters(out, file->data(), file->size(), true);
        PutLineAndColumn(out, place, ",line=", ",col=");
      }
      OutPuts(out, "::");
      PutText(text, [&](const char* p, std::size_t n) { PutGithubCharacters(out, p, n, false); });
      break;
    case DIAGNOSTICS_NONE:
      return;
  }
  // Shared by the three forms: one diagnostic, one line.
  OutPutc(out, '\n');
}

// Checks both indices, the inclusion's and its file's. A negative file index turns into a huge
// unsigned one and fails the size test. The result points into the run's list, so it holds only
// while that entry stays in place.
const std::string* FileOfInclusion(const SharedState& state, int32_t inclusion) {
  const SourceMap& map = state.sourceMap;
  if (inclusion < 0 || static_cast<std::size_t>(inclusion) >= map.inclusions.size()) return nullptr;
  const std::size_t file = static_cast<std::size_t>(map.inclusions[static_cast<std::size_t>(inclusion)].file);
  return file < state.files.read.size() ? &state.files.read[file] : nullptr;
}

bool PlaceOfWorkLine(const SharedState& state, int32_t workLine, int32_t line, Place* place, int32_t* inclusion) {
  const SourceMap& map = state.sourceMap;
  if (workLine < 0 || map.spans.empty()) return false;
  // The last stretch that starts at or before the line.
  auto after = std::upper_bound(map.spans.begin(), map.spans.end(), static_cast<uint32_t>(workLine),
                                [](uint32_t l, const SourceSpan& s) { return l < s.firstLine; });
  // The line lies before the first stretch, so there is no element to step back to.
  if (after == map.spans.begin()) return false;
  *inclusion = (after - 1)->inclusion;
  place->file = FileOfInclusion(state, *inclusion);
  place->line = line;
  place->column = 0;
  return place->file != nullptr;
}

bool IncludingPlace(const SharedState& state, int32_t inclusion, Place* place, int32_t* parent) {
  const SourceMap& map = state.sourceMap;
  if (inclusion < 0 || static_cast<std::size_t>(inclusion) >= map.inclusions.size()) return false;
  const Inclusion& in = map.inclusions[static_cast<std::size_t>(inclusion)];
  // The source has no parent, which is what ends the climb in WriteIncludeNotes.
  if (in.parent < 0) return false;
  *parent = in.parent;
  place->file = FileOfInclusion(state, in.parent);
  place->line = in.line;
  place->column = 0;
  return place->file != nullptr;
}

// Goes up one parent per round and stops at the source or at a parent whose file is unknown. For
// the source itself nothing is written.
void WriteIncludeNotes(SharedState& state, int32_t inclusion) {
  Place place;
  int32_t parent = -1;
  while (IncludingPlace(state, inclusion, &place, &parent)) {
    WriteStructured(state, SEVERITY_NOTE, nullptr, place, PlainText("included from here"));
    inclusion = parent;
  }
}
