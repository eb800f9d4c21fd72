#include "source/work_file.h"

#include <cstring>
#include <utility>

#include "common/chars.h"

namespace {

// "00" to "99": a tag's digits are written two at a time.
struct DigitPairs {
  char text[200];
};

constexpr DigitPairs MakeDigitPairs() {
  DigitPairs t{};
  for (int i = 0; i < 100; ++i) {
    t.text[2 * i] = static_cast<char>('0' + i / 10);
    t.text[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}

constexpr DigitPairs kDigitPairs = MakeDigitPairs();

void WritePair(char* at, uint32_t n) {
  at[0] = kDigitPairs.text[2 * n];
  at[1] = kDigitPairs.text[2 * n + 1];
}

}  // namespace

void WriteLineTag(char* tag, int level, int32_t number) {
  // Line numbers count from 1; the tag holds their last six (or five) digits.
  const uint32_t n = static_cast<uint32_t>(number) % 1000000;
  WritePair(tag + 5, n % 100);
  WritePair(tag + 3, n / 100 % 100);
  if (level == 0) {
    // " %.6d "
    tag[0] = ' ';
    WritePair(tag + 1, n / 10000);
  } else {
    // "i%1d%.5d "
    tag[0] = 'i';
    tag[1] = static_cast<char>('0' + level);
    tag[2] = static_cast<char>('0' + n / 10000 % 10);
  }
  tag[7] = ' ';
}

LineTagValue ReadLineTag(const char* line, std::size_t length) {
  char tag[kLineTagLength + 1] = {};
  std::memcpy(tag, line, length < kLineTagLength ? length : kLineTagLength);
  int level = 0;
  if (tag[0] == 'i') level = IsDigit(tag[1]) ? tag[1] - '0' : 0;
  // The number from the third character on: blanks skipped, digits to the first non-digit.
  int32_t number = 0;
  if (tag[0] != '\0' && tag[1] != '\0') {
    const char* p = SkipBlanks(tag + 2);
    while (IsDigit(*p) && number < 100000000) number = number * 10 + (*p++ - '0');
  }
  return {level, number};
}

bool PrepareLineText(char* text, std::size_t length) {
  // Everything from the first ';' on is comment and is never examined, so
  // folding stops there.
  // A ';' in the first column is a comment line's own: the cut comes at the
  // next one, and nothing is folded.
  char* semicolon = nullptr;
  bool dot = false;
  if (length != 0 && text[0] == ';') {
    semicolon = length > 1 ? static_cast<char*>(std::memchr(text + 1, ';', length - 1)) : nullptr;
  } else {
    semicolon = FoldToSemicolon(text, length, &dot);
  }
  if (semicolon != nullptr) *semicolon = '\0';
  return dot;
}

namespace {

std::size_t TagPart(std::size_t length) { return length < kLineTagLength ? length : kLineTagLength; }

void ApplyLineTag(AssemblyState& state, LineTagValue tag) {
  if (tag.level > state.maxIncludeLevel) state.maxIncludeLevel = tag.level;
  state.includeLevel = tag.level;
  state.levelLineNumbers[tag.level] = tag.number;
  state.sourceLineNumber = tag.number;
}

}  // namespace

void ReserveText(TextBuffer& text, std::size_t capacity) {
  if (capacity <= text.capacity) return;
  std::unique_ptr<char[]> bigger(new char[capacity]);
  if (text.size != 0) std::memcpy(bigger.get(), text.bytes.get(), text.size);
  text.bytes = std::move(bigger);
  text.capacity = capacity;
}

char* ExtendText(TextBuffer& text, std::size_t count) {
  if (count > text.capacity - text.size) {
    std::size_t want = text.capacity < 2048 ? 4096 : 2 * text.capacity;
    if (want - text.size < count) want = text.size + count;
    ReserveText(text, want);
  }
  char* at = text.bytes.get() + text.size;
  text.size += count;
  return at;
}

void AppendWorkLine(WorkFile& work, int level, int32_t number, const char* text, std::size_t length) {
  if (work.lineOpen) {
    // The line before gets the line end it lacked: in the work file, in its
    // prepared text (where it stands before the terminator) and in its length.
    *ExtendText(work.data, 1) = '\n';
    work.folded.bytes[work.folded.size - 1] = '\n';
    *ExtendText(work.folded, 1) = '\0';
    ++work.lines.back().length;
  }
  char* line = ExtendText(work.data, kLineTagLength + length);
  WriteLineTag(line, level, number);
  std::memcpy(line + kLineTagLength, text, length);
  char* prepared = ExtendText(work.folded, length + 1);
  std::memcpy(prepared, text, length);
  prepared[length] = '\0';
  const bool dotted = PrepareLineText(prepared, length);
  // The expansion is bounded at 256 MiB, so a line's length fits 32 bits. The
  // tag read back gives the level and the number again (at most 99999 lines a file).
  WorkLine entry;
  entry.length = static_cast<uint32_t>(kLineTagLength + length);
  entry.number = number;
  entry.level = static_cast<uint32_t>(level);
  entry.dotted = dotted ? 1 : 0;
  work.lines.push_back(entry);
  work.lineOpen = length == 0 || text[length - 1] != '\n';
}

bool NextWorkLine(AssemblyState& state, const WorkFile& work, WorkCursor& cursor, PassLine& line) {
  if (cursor.index >= work.lines.size()) return false;
  state.lineIndex = static_cast<int32_t>(cursor.index);
  const WorkLine& info = work.lines[cursor.index++];
  const char* begin = work.data.bytes.get() + cursor.position;
  const std::size_t length = info.length;
  const std::size_t skip = TagPart(length);
  line.raw = begin + skip;
  line.rawLength = length - skip;
  line.text = work.folded.bytes.get() + cursor.foldedPosition;
  line.dotted = info.dotted != 0;
  ApplyLineTag(state, {static_cast<int>(info.level), info.number});
  state.workLine = begin;
  state.workLineLength = length;
  state.foldedText = line.text;
  cursor.position += length;
  cursor.foldedPosition += line.rawLength + 1;
  return true;
}
