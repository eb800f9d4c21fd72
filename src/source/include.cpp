#include "source/include.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/chars.h"
#include "common/diagnostics.h"
#include "common/run_files.h"
#include "source/line_reader.h"
#include "source/work_file.h"

namespace {

// True when ".INCLUDE" could occur in the folded line: some '.' is followed
// by INCLUDE in any case. Folding only changes case, so a line without such a
// place cannot include a file, and most lines are passed over without a fold.
bool MayInclude(const char* text, std::size_t length) {
  const char* end = text + length;
  for (const char* p = text; p + kIncludeWordLength <= end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '.', static_cast<std::size_t>(end - p)));
    if (p == nullptr || p + kIncludeWordLength > end) return false;
    std::size_t i = 1;
    while (i < kIncludeWordLength && (p[i] & ~0x20) == kIncludeWord[i]) ++i;
    if (i == kIncludeWordLength) return true;
  }
  return false;
}

// The text of a file that was included before, as the line reader gave it
// (CR LF read as LF, up to a Ctrl-Z), split into lines: a file included many
// times is read from disk twice at most.
struct SourceText {
  std::string text;
  std::vector<std::size_t> lineStarts;  // where each line starts; text.size() ends the last
  bool readError = false;               // reading stopped at an error after these lines
  bool tooLarge = false;                // reading stopped at the bound of the expanded source
};

// A line of a file may add no more than this to the expanded source so far
// (`used` bytes), one carriage return that is dropped allowed for.
std::size_t LineRoom(std::size_t used) {
  return used + kLineTagLength < kMaxExpandedBytes ? kMaxExpandedBytes - used - kLineTagLength + 1 : 1;
}

// What is known of a name tried: it cannot be opened, it was read once, or
// its text is kept (the index in ExpandContext::texts).
constexpr int kNotOpened = -2;
constexpr int kReadOnce = -1;

struct ExpandContext {
  uint32_t lines = 0;  // lines in the work file
  std::unordered_map<std::string, int> byName;
  std::vector<std::unique_ptr<SourceText>> texts;
  std::unordered_map<std::string, int> readIndex;  // a name opened: its index in RunFiles::read
};

// The lines of one file being expanded: from the file the first time it is
// included, from memory after that.
struct LineSource {
  std::string path;  // the name it was opened under
  LineReader reader;
  const SourceText* text = nullptr;
  std::size_t next = 0;

  ~LineSource() { LineReaderClose(reader); }

  // The next line; *mayHoldNul false when it surely holds no NUL byte.
  // `used` is the size of the expanded source so far.
  bool Next(std::size_t used, const char** data, std::size_t* size, bool* mayHoldNul) {
    if (text == nullptr) {
      reader.maxLineBytes = LineRoom(used);
      if (!LineReaderNext(reader)) return false;
      *data = reader.lineData;
      *size = reader.lineSize;
      *mayHoldNul = reader.lineMayHoldNul;
      return true;
    }
    *mayHoldNul = true;
    if (next >= text->lineStarts.size()) return false;
    const std::size_t begin = text->lineStarts[next];
    const std::size_t end = next + 1 < text->lineStarts.size() ? text->lineStarts[next + 1] : text->text.size();
    ++next;
    *data = text->text.data() + begin;
    *size = end - begin;
    return true;
  }

  bool ReadFailed() const { return text != nullptr ? text->readError : reader.readError; }
  bool TooLarge() const { return text != nullptr ? text->tooLarge : reader.tooLong; }
};

// Reads the whole file `reader` has open into memory.
std::unique_ptr<SourceText> ReadWhole(LineReader& reader) {
  auto source = std::make_unique<SourceText>();
  // Past either bound the expansion fails anyway, so no more is read.
  while (source->lineStarts.size() <= static_cast<std::size_t>(kMaxLinesPerFile) &&
         source->text.size() <= kMaxExpandedBytes) {
    reader.maxLineBytes = LineRoom(source->text.size());
    if (!LineReaderNext(reader)) break;
    source->lineStarts.push_back(source->text.size());
    source->text.append(reader.lineData, reader.lineSize);
  }
  source->readError = reader.readError;
  source->tooLarge = reader.tooLong;
  return source;
}

// Opens the file `name` as the lines of `source`; false when it cannot be opened.
bool OpenSource(SharedState& state, ExpandContext& ctx, const std::string& name, LineSource& source) {
  auto known = ctx.byName.find(name);
  int seen = known == ctx.byName.end() ? kNotOpened - 1 : known->second;
  if (seen == kNotOpened) return false;
  if (seen >= 0) {
    source.path = name;
    source.text = ctx.texts[static_cast<std::size_t>(seen)].get();
    return true;
  }
  if (!LineReaderOpen(source.reader, name)) {
    ctx.byName[name] = kNotOpened;
    return false;
  }
  source.path = name;
  if (seen == kReadOnce) {
    // Included a second time: kept from now on.
    ctx.texts.push_back(ReadWhole(source.reader));
    LineReaderClose(source.reader);
    ctx.byName[name] = static_cast<int>(ctx.texts.size() - 1);
    source.text = ctx.texts.back().get();
    return true;
  }
  RecordSourceFile(state, source.reader.identity);
  ctx.readIndex[name] = static_cast<int>(state.files.read.size());
  state.files.read.push_back(name);
  ctx.byName[name] = kReadOnce;
  return true;
}

bool IsAbsolutePath(const std::string& name) {
#ifdef _WIN32
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') return true;
  if (!name.empty() && name[0] == '\\') return true;
#endif
  return !name.empty() && name[0] == '/';
}

// The directory part of `path`, with its final separator; empty for a bare name.
std::string DirectoryOf(const std::string& path) { return path.substr(0, FileNameStart(path)); }

// A folder's name with a separator at its end, to put a file name after it.
std::string WithSeparator(const std::string& folder) {
  if (folder.empty() || FileNameStart(folder) == folder.size()) return folder;
  return folder + "/";
}

// Opens `name` in `directory` (empty: the current one), upper-cased and then as written.
bool OpenIn(SharedState& state, ExpandContext& ctx, const std::string& directory, const std::string& name,
            const std::string& writtenName, LineSource& source) {
  if (OpenSource(state, ctx, directory + name, source)) return true;
  return writtenName != name && OpenSource(state, ctx, directory + writtenName, source);
}

// Opens an included file: relative to the current directory, upper-cased and
// then as written; failing that, beside the file that includes it, in the
// same two forms; failing that, in each folder of -I in turn, in the same two
// forms. The source itself (`level` 0) is opened as named.
bool OpenIncluded(SharedState& state, ExpandContext& ctx, const std::string& name, const std::string& writtenName,
                  const std::string& includerDirectory, int level, LineSource& source) {
  if (OpenIn(state, ctx, std::string(), name, writtenName, source)) return true;
  if (level == 0 || IsAbsolutePath(name)) return false;
  if (!includerDirectory.empty() && OpenIn(state, ctx, includerDirectory, name, writtenName, source)) return true;
  for (const std::string& folder : state.options.includeDirectories) {
    if (OpenIn(state, ctx, WithSeparator(folder), name, writtenName, source)) return true;
  }
  return false;
}

// Notes where the lines that follow in the work file come from.
void StartSpan(SharedState& state, const WorkFile& work, int32_t inclusion) {
  SourceMap& map = state.sourceMap;
  const uint32_t first = static_cast<uint32_t>(work.lines.size());
  if (!map.spans.empty() && map.spans.back().firstLine == first) map.spans.pop_back();
  map.spans.push_back({first, inclusion});
}

// `includer` is the inclusion of the file whose .INCLUDE line names this
// one (-1 for the source), and `column` where the name stands on that line.
ExpandResult Expand(SharedState& state, ExpandContext& ctx, const std::string& name,
                    const std::string& writtenName, const std::string& includerDirectory, int level,
                    WorkFile& work, int32_t includer, int32_t column) {
  state.levelLineNumbers[level] = 1;
  state.levelFileNames[level] = name;
  const int32_t includeLine = level > 0 ? state.levelLineNumbers[level - 1] - 1 : 0;
  LineSource source;
  if (!OpenIncluded(state, ctx, name, writtenName, includerDirectory, level, source)) {
    return {EXPAND_OPEN_FAILED, level, name, includer, includeLine, column};
  }
  // The run's memory and the work file's room grow with each included file
  // before its lines come (the source's own are planned before the expansion).
  if (level > 0) {
    const uint64_t bytes = source.text != nullptr ? source.text->text.size() : source.reader.size;
    ExpectSource(state.runMemory, bytes);
    ExpectWorkText(work, bytes);
  }
  int32_t inclusion = -1;
  SourceMap& map = state.sourceMap;
  if (map.kept) {
    inclusion = static_cast<int32_t>(map.inclusions.size());
    map.inclusions.push_back({ctx.readIndex[source.path], includer, includeLine});
    StartSpan(state, work, inclusion);
  }
  const std::string directory = DirectoryOf(source.path);
  std::string folded;
  const char* data = nullptr;
  std::size_t size = 0;
  bool mayHoldNul = true;
  while (source.Next(work.data.size, &data, &size, &mayHoldNul)) {
    if (state.levelLineNumbers[level] > kMaxLinesPerFile) return {EXPAND_TOO_MANY_LINES, level, name, inclusion};
    // The line is text: it ends at its line end, or at a NUL byte if one comes first.
    const char* line = data;
    const void* nul = mayHoldNul ? std::memchr(line, '\0', size) : nullptr;
    std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line) : size;
    if (ctx.lines >= kMaxExpandedLines || work.data.size + 1 + kLineTagLength + length > kMaxExpandedBytes)
      return {EXPAND_TOO_LARGE, level, name, inclusion};
    ++ctx.lines;
    AppendWorkLine(work, level, state.levelLineNumbers[level], line, length);
    ++state.levelLineNumbers[level];

    // ".INCLUDE" counts before the comment only, where the prepared text
    // shows whether a '.' stands at all.
    if (work.lines.back().dotted == 0 || !MayInclude(line, length)) continue;
    folded.assign(line, length);
    FoldToUpper(&folded[0]);
    const char* text = folded.c_str();
    const char* include = std::strstr(text, kIncludeWord);
    if (include == nullptr) continue;
    const char* semicolon = std::strchr(text, ';');
    if (semicolon != nullptr && semicolon < include) continue;
    const char* start = SkipBlanks(include + kIncludeWordLength);
    const char* end = start;
    while (*end != '\0' && !IsBlank(*end)) ++end;
    std::size_t offset = static_cast<std::size_t>(start - text);
    std::size_t count = static_cast<std::size_t>(end - start);
    std::string includeName(start, count);
    std::string asWritten(line + offset, count);
    const int32_t nameColumn = static_cast<int32_t>(offset) + 1;
    if (level + 1 > kMaxIncludeLevel) {
      return {EXPAND_TOO_DEEP, level + 1, includeName, inclusion, state.levelLineNumbers[level] - 1, nameColumn};
    }
    ExpandResult inner =
        Expand(state, ctx, includeName, asWritten, directory, level + 1, work, inclusion, nameColumn);
    if (inner.failure != EXPAND_OK) return inner;
    if (map.kept) StartSpan(state, work, inclusion);
  }
  if (source.ReadFailed()) return {EXPAND_READ_FAILED, level, name, inclusion};
  if (source.TooLarge()) return {EXPAND_TOO_LARGE, level, name, inclusion};
  return {EXPAND_OK, level, name};
}

}  // namespace

ExpandResult ExpandIncludes(SharedState& state, const std::string& name, const std::string& writtenName,
                            int level, WorkFile& work) {
  ExpandContext ctx;
  state.sourceMap.kept = state.options.diagnostics != DIAGNOSTICS_NONE;
  return Expand(state, ctx, name, writtenName, std::string(), level, work, -1, 0);
}

void ReportExpandFailure(SharedState& state, const ExpandResult& result) {
  if (result.failure == EXPAND_OK) return;
  ReportExpandFailure(state, result.failure, result.name, result.inclusion, result.line, result.column);
  // An included file names the line that included it.
  int caller = result.level - 1;
  if (caller < 0 || caller > kMaxIncludeLevel) return;
  ReportCalledFrom(state, state.levelFileNames[caller], state.levelLineNumbers[caller] - 1);
}

void RecordIncludeName(SharedState& state, const char* operand) {
  int level = state.includeLevel + 1;
  if (level > kMaxIncludeLevel) return;
  const char* start = SkipBlanks(operand);
  const char* end = start;
  while (*end != '\0' && !IsBlank(*end)) ++end;
  state.levelFileNames[level].assign(start, static_cast<std::size_t>(end - start));
}
