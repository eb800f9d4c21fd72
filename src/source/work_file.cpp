#include "source/work_file.h"

#include <cstring>

#include "common/chars.h"

void WriteLineTag(char* tag, int level, int32_t number) {
  int32_t n = number;
  if (level == 0) {
    // " %.6d "
    tag[0] = ' ';
    for (int i = 6; i >= 1; --i) {
      tag[i] = static_cast<char>('0' + n % 10);
      n /= 10;
    }
  } else {
    // "i%1d%.5d "
    tag[0] = 'i';
    tag[1] = static_cast<char>('0' + level);
    for (int i = 6; i >= 2; --i) {
      tag[i] = static_cast<char>('0' + n % 10);
      n /= 10;
    }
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

void PrepareLineText(char* text, std::size_t length) {
  // Everything from the first ';' on is comment and is never examined, so
  // folding stops there.
  char* semicolon = static_cast<char*>(std::memchr(text, ';', length));
  FoldToUpper(text, semicolon ? static_cast<std::size_t>(semicolon - text) : length);
  if (semicolon == text) semicolon = length > 1 ? static_cast<char*>(std::memchr(text + 1, ';', length - 1)) : nullptr;
  if (semicolon != nullptr) *semicolon = '\0';
}

namespace {

// Length of the work-file line at `begin`, with its "\n" when it has one.
std::size_t LineLength(const char* begin, const char* end) {
  const void* nl = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
  return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) + 1
            : static_cast<std::size_t>(end - begin);
}

std::size_t TagPart(std::size_t length) { return length < kLineTagLength ? length : kLineTagLength; }

void ApplyLineTag(AssemblyState& state, LineTagValue tag) {
  if (tag.level > state.maxIncludeLevel) state.maxIncludeLevel = tag.level;
  state.includeLevel = tag.level;
  state.levelLineNumbers[tag.level] = tag.number;
  state.sourceLineNumber = tag.number;
}

}  // namespace

void IndexWorkFile(WorkFile& work) {
  work.folded.clear();
  work.lines.clear();
  // Every line holds at least its tag, so there are at most size / tag + 1
  // lines, each adding one terminator.
  work.folded.reserve(work.data.size() + work.data.size() / kLineTagLength + 1);
  work.lines.reserve(work.data.size() / kLineTagLength + 1);
  const char* end = work.data.data() + work.data.size();
  for (const char* begin = work.data.data(); begin < end;) {
    // The expansion is bounded at 256 MiB, so a line's length fits 32 bits.
    std::size_t length = LineLength(begin, end);
    LineTagValue tag = ReadLineTag(begin, length);
    work.lines.push_back({static_cast<uint32_t>(length), tag.number, static_cast<uint8_t>(tag.level)});
    std::size_t skip = TagPart(length);
    std::size_t offset = work.folded.size();
    work.folded.append(begin + skip, length - skip);
    work.folded.push_back('\0');
    PrepareLineText(&work.folded[offset], length - skip);
    begin += length;
  }
}

bool NextWorkLine(AssemblyState& state, const WorkFile& work, WorkCursor& cursor, PassLine& line) {
  if (cursor.index >= work.lines.size()) return false;
  state.lineIndex = static_cast<int32_t>(cursor.index);
  const WorkLine& info = work.lines[cursor.index++];
  const char* begin = work.data.data() + cursor.position;
  const std::size_t length = info.length;
  const std::size_t skip = TagPart(length);
  line.raw = begin + skip;
  line.rawLength = length - skip;
  line.text = work.folded.data() + cursor.foldedPosition;
  ApplyLineTag(state, {info.level, info.number});
  state.workLine = begin;
  state.workLineLength = length;
  state.foldedText = line.text;
  cursor.position += length;
  cursor.foldedPosition += line.rawLength + 1;
  return true;
}
