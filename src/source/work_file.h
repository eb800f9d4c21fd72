// The expanded source in memory: each line with its tag and, where it differs, its text folded with the comment cut; the cursor every pass reads it with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/digits.h"
#include "common/outfile.h"
#include "common/state.h"
#include "expr/pass_line.h"

// Every work-file line starts with a tag of this many characters: a blank,
// six digits and a blank for the main file; 'i', the level and five digits
// and a blank for a file included at that level.
inline constexpr std::size_t kLineTagLength = 8;

// Writes the tag of line `number` at `level` into tag[0..kLineTagLength).
// Every line of the work file and of the listing gets one: it is made in
// place, its digits two at a time.
inline void WriteLineTag(char* tag, int level, int32_t number) {
  // Line numbers count from 1; the tag holds their last six (or five) digits.
  const uint32_t n = static_cast<uint32_t>(number) % 1000000;
  const char* low = digits::kPairs.dec[n % 100];
  const char* middle = digits::kPairs.dec[n / 100 % 100];
  const uint32_t high = n / 10000;
  if (level == 0) {
    // " %.6d "
    tag[0] = ' ';
    tag[1] = digits::kPairs.dec[high][0];
    tag[2] = digits::kPairs.dec[high][1];
  } else {
    // "i%1d%.5d "
    tag[0] = 'i';
    tag[1] = static_cast<char>('0' + level);
    tag[2] = static_cast<char>('0' + high % 10);
  }
  tag[3] = middle[0];
  tag[4] = middle[1];
  tag[5] = low[0];
  tag[6] = low[1];
  tag[7] = ' ';
}
// Makes a line's text what the passes read: folded to upper case outside
// quotes, and cut at the comment, the first ';' after the first character
// (a ';' in the first column stays: the line is then empty). The text read
// is the `length` characters at `from`; the prepared text is written to
// `text` (which may be `from` itself), where a terminator must follow them.
// True when the prepared text may hold a directive word: some '.' stands in
// it (a line that is a comment from its first column never does). *changed
// tells whether the prepared text differs from the text given (a letter
// folded, a comment cut).
bool PrepareLineText(const char* from, char* text, std::size_t length, bool* changed);

// One line of the work file.
struct WorkLine {
  uint32_t length;       // with its tag and its line end
  int32_t number : 24;   // from the tag: at most 99999
  uint32_t level : 4;    // from the tag: 0 to 9
  uint32_t dotted : 1;   // its prepared text holds a '.' (see PrepareLineText)
  uint32_t ownText : 1;  // its prepared text differs from the text as read and stands in WorkFile::folded
};
static_assert(sizeof(WorkLine) == 8, "one per line of the work file");

// Text that grows at its end. Appending copies the new bytes and nothing
// else: no terminator is kept and no byte is cleared beforehand.
// Its room comes from the run's blocks first when it has them, from the heap
// otherwise.
struct TextBuffer {
  char* bytes = nullptr;          // `owned`, or a piece of a block of the run
  std::unique_ptr<char[]> owned;  // the room taken from the heap, if any
  std::size_t size = 0;
  std::size_t capacity = 0;
  RunBlocks* blocks = nullptr;
};
// Makes room for `capacity` bytes in all.
void ReserveText(TextBuffer& text, std::size_t capacity);
// Makes room for `count` more bytes, counts them in, and returns where they go.
char* ExtendText(TextBuffer& text, std::size_t count);

// Most lines are already what the passes read (no lower-case letter outside
// quotes, no comment): the passes read those in the work file's own text,
// and only the others keep a prepared copy.
struct WorkFile {
  TextBuffer data;    // the work file's text, tags and all; then each line's text terminated in place (EndWorkLines)
  TextBuffer folded;  // the prepared text of each line that has its own, terminated, one after another
  RunVector<WorkLine> lines;
  bool lineOpen = false;  // the last line lacks its line end
  std::size_t nameLines = 0;  // lines that start with a name: pass 1 enters at most so many labels
};

// The room StartWorkFile reserves for a source of `bytes` bytes, in bytes,
// and the lines it expects such a source to have.
std::size_t WorkFileBytes(uint64_t bytes);
std::size_t WorkFileLines(uint64_t bytes);
// Makes the work file take its room from `memory`, with room for the
// expansion of a source of `bytes` bytes.
void StartWorkFile(WorkFile& work, const RunMemory& memory, uint64_t bytes);
// Makes room for `bytes` more bytes of source (a file about to be included),
// growing each buffer at least twofold when it grows.
void ExpectWorkText(WorkFile& work, uint64_t bytes);

// Appends line `number` of a file at include level `level`, whose text is
// `length` characters: its tag and text to `data`, its prepared text to
// `folded` when it differs, its entry to `lines`. A line that lacks its line
// end gets one when a line follows it, so that no two lines merge.
void AppendWorkLine(WorkFile& work, int level, int32_t number, const char* text, std::size_t length);

// Writes the work file's text.
void WriteWorkText(OutFile& out, const WorkFile& work);
// Once the text is written and no line is appended any more: ends each
// line's text with a terminator, in place of the next line's tag (whose
// level and number the line entries keep), so that the passes can read it
// where it stands.
void EndWorkLines(WorkFile& work);

// Where a pass stands in the work file.
struct WorkCursor {
  std::size_t index = 0;           // of the next line
  std::size_t position = 0;        // of the next line in WorkFile::data
  std::size_t foldedPosition = 0;  // of the next prepared copy in WorkFile::folded
};

// Makes the next line `line`: its index, its texts and its tag; nothing is
// kept for it (see PassLine). False at the end. A pass starts with a new
// cursor, on lines ended by EndWorkLines.
bool NextWorkLine(const WorkFile& work, WorkCursor& cursor, PassLine& line);
// Makes the line's tag the state's source position: includeLevel,
// maxIncludeLevel, levelLineNumbers and sourceLineNumber.
void EnterLine(SharedState& state, const PassLine& line);
