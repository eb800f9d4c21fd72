#include "source/work_file.h"

#include <cstring>
#include <utility>

#include "common/chars.h"

bool PrepareLineText(const char* from, char* text, std::size_t length, bool* changed) {
  // Everything from the first ';' on is comment and is never examined, so
  // folding stops there.
  // A ';' in the first column is a comment line's own: the cut comes at the
  // next one, and nothing is folded.
  char* semicolon = nullptr;
  bool dot = false;
  bool folded = false;
  if (length != 0 && from[0] == ';') {
    if (text != from) std::memcpy(text, from, length);
    semicolon = length > 1 ? static_cast<char*>(std::memchr(text + 1, ';', length - 1)) : nullptr;
  } else {
    semicolon = FoldToSemicolon(from, text, length, &dot, &folded);
  }
  if (semicolon != nullptr) *semicolon = '\0';
  *changed = folded || semicolon != nullptr;
  return dot;
}

void EnterLine(SharedState& state, const PassLine& line) {
  if (line.level > state.maxIncludeLevel) state.maxIncludeLevel = line.level;
  state.includeLevel = line.level;
  state.levelLineNumbers[line.level] = line.number;
  state.sourceLineNumber = line.number;
}

void ReserveText(TextBuffer& text, std::size_t capacity) {
  if (capacity <= text.capacity) return;
  std::unique_ptr<char[]> owned;
  char* bigger = static_cast<char*>(TakeRunMemory(text.blocks, capacity));
  if (bigger == nullptr) {
    owned.reset(new char[capacity]);
    bigger = owned.get();
  }
  if (text.size != 0) std::memcpy(bigger, text.bytes, text.size);
  text.bytes = bigger;
  text.owned = std::move(owned);
  text.capacity = capacity;
}

char* ExtendText(TextBuffer& text, std::size_t count) {
  if (count > text.capacity - text.size) {
    std::size_t want = text.capacity < 2048 ? 4096 : 2 * text.capacity;
    if (want - text.size < count) want = text.size + count;
    ReserveText(text, want);
  }
  char* at = text.bytes + text.size;
  text.size += count;
  return at;
}

namespace {

// Room for the expansion of `bytes` bytes of source: its text and a tag per
// line, twice (as read and prepared), and an entry per line, assuming lines
// of 20 characters or more (up to a cap: longer sources grow the buffers).
struct WorkRoom {
  std::size_t text;
  std::size_t folded;
  std::size_t lines;
};

WorkRoom RoomFor(uint64_t bytes) {
  constexpr uint64_t kCap = uint64_t{64} << 20;
  const std::size_t size = static_cast<std::size_t>(bytes < kCap ? bytes : kCap);
  return {size + size / 2 + 4096, size + size / 8 + 4096, size / 20 + 256};
}

// At least `more` bytes more room in `text`, growing it twofold at least.
void ReserveMore(TextBuffer& text, std::size_t more) {
  if (text.capacity - text.size >= more) return;
  const std::size_t wanted = text.size + more;
  ReserveText(text, wanted > 2 * text.capacity ? wanted : 2 * text.capacity);
}

}  // namespace

std::size_t WorkFileBytes(uint64_t bytes) {
  const WorkRoom room = RoomFor(bytes);
  return room.text + room.folded + room.lines * sizeof(WorkLine);
}

std::size_t WorkFileLines(uint64_t bytes) { return RoomFor(bytes).lines; }

void StartWorkFile(WorkFile& work, const RunMemory& memory, uint64_t bytes) {
  work.data.blocks = memory.blocks.get();
  work.folded.blocks = memory.blocks.get();
  work.lines = RunVector<WorkLine>(RunAllocator<WorkLine>(memory));
  if (bytes == 0) return;
  const WorkRoom room = RoomFor(bytes);
  ReserveText(work.data, room.text);
  ReserveText(work.folded, room.folded);
  work.lines.reserve(room.lines);
}

void ExpectWorkText(WorkFile& work, uint64_t bytes) {
  const WorkRoom room = RoomFor(bytes);
  ReserveMore(work.data, room.text);
  ReserveMore(work.folded, room.folded);
  if (work.lines.capacity() - work.lines.size() < room.lines) {
    const std::size_t wanted = work.lines.size() + room.lines;
    work.lines.reserve(wanted > 2 * work.lines.capacity() ? wanted : 2 * work.lines.capacity());
  }
}

void AppendWorkLine(WorkFile& work, int level, int32_t number, const char* text, std::size_t length) {
  if (work.lineOpen) {
    // The line before gets the line end it lacked: in the work file, in its
    // own prepared text if it has one (where the terminator stood, after a
    // cut comment, where no pass looks), and in its length.
    WorkLine& before = work.lines.back();
    *ExtendText(work.data, 1) = '\n';
    if (before.ownText != 0) {
      work.folded.bytes[work.folded.size - 1] = '\n';
      *ExtendText(work.folded, 1) = '\0';
    }
    ++before.length;
  }
  char* line = ExtendText(work.data, kLineTagLength + length);
  WriteLineTag(line, level, number);
  std::memcpy(line + kLineTagLength, text, length);
  // The prepared text is made at the end of `folded`, as the text is read
  // for it, and kept there only when it differs from the text as read.
  char* prepared = ExtendText(work.folded, length + 1);
  prepared[length] = '\0';
  bool own = false;
  const bool dotted = PrepareLineText(text, prepared, length, &own);
  if (!own) work.folded.size -= length + 1;
  // The expansion is bounded at 256 MiB, so a line's length fits 32 bits.
  // The entry is made where it is kept: one made aside and copied whole would
  // be read back while its bits were still being stored.
  work.lines.emplace_back();
  WorkLine& entry = work.lines.back();
  entry.length = static_cast<uint32_t>(kLineTagLength + length);
  entry.number = number;
  entry.level = static_cast<uint32_t>(level);
  entry.dotted = dotted ? 1 : 0;
  entry.ownText = own ? 1 : 0;
  if (length != 0 && IsNameStart(text[0])) ++work.nameLines;
  work.lineOpen = length == 0 || text[length - 1] != '\n';
}

void WriteWorkText(OutFile& out, const WorkFile& work) {
  if (work.data.size != 0) OutWrite(out, work.data.bytes, work.data.size);  // an empty source has no text at all
}

void EndWorkLines(WorkFile& work) {
  // Each line's terminator takes the first character of the next line's tag;
  // the last line's is added after it.
  *ExtendText(work.data, 1) = '\0';
  char* at = work.data.bytes;
  for (const WorkLine& info : work.lines) {
    at += info.length;
    *at = '\0';
  }
}

bool NextWorkLine(const WorkFile& work, WorkCursor& cursor, PassLine& line) {
  if (cursor.index >= work.lines.size()) return false;
  line.index = static_cast<int32_t>(cursor.index);
  const WorkLine& info = work.lines[cursor.index++];
  // Every work-file line has its tag, of which only the level and the number count now.
  const char* raw = work.data.bytes + cursor.position + kLineTagLength;
  const std::size_t rawLength = info.length - kLineTagLength;
  line.raw = raw;
  line.rawLength = rawLength;
  // Lines with and without a copy of their own mix in any order: the choice
  // is made without a branch.
  const bool own = info.ownText != 0;
  line.text = own ? work.folded.bytes + cursor.foldedPosition : raw;
  line.textLength = rawLength;
  cursor.foldedPosition += own ? rawLength + 1 : 0;
  line.dotted = info.dotted != 0;
  line.level = static_cast<int>(info.level);
  line.number = info.number;
  line.cache = nullptr;
  line.kept = nullptr;
  line.labelId = -1;
  cursor.position += info.length;
  return true;
}
