// The expanded source in memory: each line with its tag, its text folded with the comment cut, and the cursor every pass reads it with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/state.h"

// Every work-file line starts with a tag of this many characters: a blank,
// six digits and a blank for the main file; 'i', the level and five digits
// and a blank for a file included at that level.
inline constexpr std::size_t kLineTagLength = 8;

// What a tag says: the include level and the line number in its file.
struct LineTagValue {
  int level;
  int32_t number;
};

// Writes the tag of line `number` at `level` into tag[0..kLineTagLength).
void WriteLineTag(char* tag, int level, int32_t number);
// Reads the tag at the start of a work-file line of `length` characters
// (a line shorter than a tag reads as far as it goes).
LineTagValue ReadLineTag(const char* line, std::size_t length);

// Makes a line's text what the passes read: folded to upper case outside
// quotes, and cut at the comment, the first ';' after the first character
// (a ';' in the first column stays: the line is then empty). The text is
// `length` characters and must be followed by a terminator. True when the
// prepared text may hold a directive word: some '.' stands in it (a line that
// is a comment from its first column never does).
bool PrepareLineText(char* text, std::size_t length);

// One line of the work file.
struct WorkLine {
  uint32_t length;      // with its tag and its line end
  int32_t number : 24;  // from the tag: at most 99999
  uint32_t level : 4;   // from the tag: 0 to 9
  uint32_t dotted : 1;  // its prepared text holds a '.' (see PrepareLineText)
};
static_assert(sizeof(WorkLine) == 8, "one per line of the work file");

// Text that grows at its end. Appending copies the new bytes and nothing
// else: no terminator is kept and no byte is cleared beforehand.
struct TextBuffer {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t capacity = 0;
};
// Makes room for `capacity` bytes in all.
void ReserveText(TextBuffer& text, std::size_t capacity);
// Makes room for `count` more bytes, counts them in, and returns where they go.
char* ExtendText(TextBuffer& text, std::size_t count);

struct WorkFile {
  TextBuffer data;    // the work file's text, tags and all
  TextBuffer folded;  // every line's text after its tag, prepared and terminated, one after another
  std::vector<WorkLine> lines;
  bool lineOpen = false;  // the last line lacks its line end
};

// Appends line `number` of a file at include level `level`, whose text is
// `length` characters: its tag and text to `data`, its prepared text to
// `folded`, its entry to `lines`. A line that lacks its line end gets one
// when a line follows it, so that no two lines merge.
void AppendWorkLine(WorkFile& work, int level, int32_t number, const char* text, std::size_t length);

// Where a pass stands in the work file.
struct WorkCursor {
  std::size_t index = 0;           // of the next line
  std::size_t position = 0;        // of the next line in WorkFile::data
  std::size_t foldedPosition = 0;  // of its text in WorkFile::folded
};

// The current line of a pass.
struct PassLine {
  const char* text = nullptr;  // prepared (folded, comment cut), terminated
  bool dotted = false;         // the prepared text holds a '.': it may hold .END
  const char* raw = nullptr;   // as read, after the tag, with its line end
  std::size_t rawLength = 0;
};

// Makes the next line current: `line`; its tag's level and number the
// state's (includeLevel, maxIncludeLevel, levelLineNumbers, sourceLineNumber);
// state.workLine/workLineLength/foldedText for the listing; its index
// state.lineIndex. False at the end.
// A pass starts with a new cursor.
bool NextWorkLine(AssemblyState& state, const WorkFile& work, WorkCursor& cursor, PassLine& line);
